#pragma once
// What holds note text besides the category file (the crash journal, the search index,
// temporary files, backups and copies) is the user's alone: such folders are 0700 and such
// files are created 0600, whatever the umask. Widget-free; safe on any thread.
#include <QByteArray>
#include <QString>

namespace storage {

// The process's file creation mask, read without changing it (changing it for a moment would
// give a file another thread creates meanwhile the wrong mode).
unsigned processUmask();
// The mode a new file gets from the umask: 0666 less it.
unsigned newFileMode();

// What makePrivateFolder found.
enum class FolderCheck {
    Private,       // the user's own folder, closed to everyone else (made so if it was not)
    Missing,       // not there and could not be created
    NotAFolder,    // something else has the name
    OtherOwner,    // it belongs to another user: nothing of the user's goes there
    StaysOpen,     // the user's, but its mode cannot be narrowed (a file system without modes)
};

// Creates folder with its missing parents (those with the umask's modes, the folder itself
// 0700); an existing folder of the user's is narrowed to 0700. A symbolic link to a folder
// counts as that folder (the checks apply to it).
FolderCheck makePrivateFolder(const QString &folder);

// Reads size bytes from the start of the open file fd into out; false when the memory cannot be
// had or the file ends or fails before size bytes.
bool readWhole(int fd, qint64 size, QByteArray &out);

} // namespace storage
