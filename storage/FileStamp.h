#pragma once
// The change mark of a file: its modification time at full (nanosecond) precision together
// with its size and inode number (a save replaces the file by a new one, so two saves within
// one clock tick still differ). A missing file has the stamp {exists = false}.
#include <QString>
#include <QtGlobal>

namespace storage {

struct FileStamp {
    bool exists = false;
    qint64 modifiedNs = 0; // nanoseconds since the epoch
    qint64 size = 0;
    quint64 inode = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// Stamp of path (following symbolic links); {exists = false} when it cannot be read.
FileStamp getFileTimestamp(const QString &path);
// Stamp of an open file descriptor.
FileStamp fileTimestampOf(int fd);

} // namespace storage
