#pragma once
// Moving a file to the desktop's trash as freedesktop.org describes it: the file goes to
// "files/" of a trash folder and a "<name>.trashinfo" file in "info/" records where it came from
// and when, so the file manager can put it back. Files on the home's file system go to the home
// trash ($XDG_DATA_HOME/Trash); files on another mount to that mount's "$topdir/.Trash/$uid" or
// "$topdir/.Trash-$uid". A trash folder is used only when it is a real folder (no symbolic
// link) of the user's own, on a shared drive also closed to everyone else, and "$topdir/.Trash"
// only with its sticky bit: other users must not read or delete what the user throws away. The
// file is only ever renamed, never copied or deleted: when no trash on its own file system can
// take it, it stays where it is, and the error says which trash folders were refused and why.
// Widget-free.
#include <QDateTime>
#include <QString>

namespace platform {

struct TrashResult {
    bool ok = false;
    QString trashedPath; // where the file is now
    QString infoPath;    // its .trashinfo file
    QString error;       // why it stayed, for the user
};

// homeTrash: the home trash folder (empty: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash).
TrashResult moveToTrash(const QString &path, const QString &homeTrash = QString(),
                        const QDateTime &when = QDateTime::currentDateTime());

} // namespace platform
