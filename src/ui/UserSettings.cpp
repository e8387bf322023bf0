/*
 * Stores dialog folders and a recent-files list in a per-user INI file. No state is held between
 * calls: each method opens its own store, so the next call reads what the last one wrote. Changes
 * to the list start from the cleaned result of RecentFiles and write the whole list back.
 */
#include "UserSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace quillon::ui {

namespace {

QString FolderKey(FileFolder kind)
{
    switch (kind) {
    case FileFolder::Data:
        return QStringLiteral("folders/data");
    case FileFolder::Configuration:
        return QStringLiteral("folders/configuration");
    case FileFolder::Output:
        return QStringLiteral("folders/output");
    }
    return {};
}

const QString kRecentFilesKey = QStringLiteral("recentFiles");

// The user's own settings file; tests point QSettings' user scope elsewhere.
QSettings Store()
{
    return QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillon"), QStringLiteral("Quillon"));
}

} // namespace

QString UserSettings::Folder(FileFolder kind) const
{
    return Store().value(FolderKey(kind)).toString();
}

void UserSettings::RememberFolder(FileFolder kind, const QString& fileName)
{
    Store().setValue(FolderKey(kind), QFileInfo(fileName).absolutePath());
}

QStringList UserSettings::RecentFiles() const
{
    QStringList files = Store().value(kRecentFilesKey).toStringList();
    // Blank entries go before the cut, so they take none of the eight places.
    files.removeAll(QString());
    if (files.size() > kMaxRecentFiles)
        files.resize(kMaxRecentFiles);
    return files;
}

void UserSettings::AddRecentFile(const QString& fileName)
{
    QStringList files = RecentFiles();
    files.removeAll(fileName);
    // With eight entries stored, a new name makes nine and the last drops out; a name already
    // listed just moves up.
    files.prepend(fileName);
    if (files.size() > kMaxRecentFiles)
        files.resize(kMaxRecentFiles);
    Store().setValue(kRecentFilesKey, files);
}

void UserSettings::RemoveRecentFile(const QString& fileName)
{
    QStringList files = RecentFiles();
    files.removeAll(fileName);
    Store().setValue(kRecentFilesKey, files);
}

} // namespace quillon::ui
