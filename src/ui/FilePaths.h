// File names between the window (QString) and the core (std::filesystem::path).
// Both sides hold the name in Unicode, so no name passes through a narrow
// code page on the way (UTF-16 on Windows, UTF-8 bytes here).
#pragma once

#include <QDir>
#include <QString>

#include <filesystem>

namespace quillon::ui {

inline std::filesystem::path ToPath(const QString& name)
{
    return std::filesystem::path(name.toStdU16String());
}

inline QString FromPath(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// The name as the user reads it in a label: the platform's separators.
inline QString ShownPath(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

// The file dialogs' filter for data files, wherever data files are chosen
// (opened, saved as extracted, added to a batch): file type first, then all
// files.
inline QString DataFileFilter()
{
    return QStringLiteral("CSVファイル(*.csv);;すべて(*.*)");
}

} // namespace quillon::ui
