// What the window remembers from one run to the next: the folder each kind
// of file dialog last chose a file in, and the data files opened last. Kept
// with QSettings in an INI file of the user's (never in the registry).
#pragma once

#include <QString>
#include <QStringList>

namespace quillon::ui {

enum class FileFolder {
    Data, // data files opened
    Configuration, // configuration files loaded
    Output, // files saved by both exports
};

class UserSettings {
public:
    static constexpr int kMaxRecentFiles = 8;

    // The folder a dialog of this kind starts in; empty before the first use.
    QString Folder(FileFolder kind) const;
    // Remembers the folder of a file chosen in a dialog of this kind.
    void RememberFolder(FileFolder kind, const QString& fileName);

    // Full paths, the most recently opened first; at most kMaxRecentFiles.
    QStringList RecentFiles() const;
    // Puts the file first, removing an older entry of the same name.
    void AddRecentFile(const QString& fileName);
    void RemoveRecentFile(const QString& fileName);
};

} // namespace quillon::ui
