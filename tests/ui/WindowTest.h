// The main window under test: a fresh window on a scripted seam, a scratch
// folder with copies of the fixture files, and the steps a user takes.
#pragma once

#include "MainWindow.h"
#include "ScriptedSeam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStringEncoder>
#include <QTableWidget>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

// A failing comparison of texts prints them as text, not as UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quillon::ui::test {

using quillon::test::ReadFileBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

// UTF-8 text in code page 932 bytes, as the files hold it.
inline std::string Sjis(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline std::string Sjis(const char* utf8)
{
    return Sjis(QString::fromUtf8(utf8));
}

inline std::filesystem::path Fixture(const char* name)
{
    return std::filesystem::path(QUILLON_FIXTURES) / "ui" / name;
}

inline QString Q(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

inline QString Cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Forgets what an earlier test's window remembered (folders, recent files).
inline bool ForgetSettings()
{
    QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillon"), QStringLiteral("Quillon"))
        .clear();
    return true;
}

// A screen as large as the users' (the offscreen platform's is 800 x 600).
inline const QRect kLargeScreen(0, 0, 1920, 1040);

class WindowTest : public testing::Test {
protected:
    WindowTest()
        : form(std::make_unique<MainWindow>(seam))
    {
        form->FitScreen(kLargeScreen);
    }

    // A copy of a fixture file in the scratch folder; exports write beside it.
    std::filesystem::path Copy(const char* name)
    {
        const std::filesystem::path target = dir / name;
        std::filesystem::copy_file(Fixture(name), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // The open command as the user runs it, answering its dialog with `path`.
    void Open(const std::filesystem::path& path)
    {
        seam.openAnswers.push_back(Q(path));
        form->OnOpenData();
    }

    // Opens a fixture copy and forgets the dialog request.
    std::filesystem::path OpenCopy(const char* name)
    {
        const std::filesystem::path path = Copy(name);
        Open(path);
        EXPECT_TRUE(seam.warnings.empty()) << seam.warnings.front().text.toStdString();
        seam.ClearRecords();
        return path;
    }

    void LoadConfiguration(const std::filesystem::path& path)
    {
        seam.openAnswers.push_back(Q(path));
        form->OnLoadConfiguration();
    }

    // The messages shown, as "title|text" for whole-list comparisons.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> shown;
        for (const ScriptedSeam::Shown& warning : seam.warnings)
            shown.push_back((warning.title + u'|' + warning.text).toStdString());
        return shown;
    }

    static std::string Expected(const Message& message) { return message.title + "|" + message.text; }

    TempDir dir;
    ScriptedSeam seam;
    bool settingsForgotten = ForgetSettings();
    std::unique_ptr<MainWindow> form;
};

} // namespace quillon::ui::test
