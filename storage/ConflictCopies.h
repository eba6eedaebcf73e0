#pragma once
// Conflict copies of a category: the files a sync service (Syncthing, Nextcloud, ownCloud,
// Dropbox and others) leaves beside a file when two machines changed it, and the copies this
// program writes itself when a save could not go to the category ("Name (conflict ...).qlw",
// "Name (unsaved ...).qlw", see writeCopyBeside). Widget-free.
#include <QString>
#include <QStringList>

#include <optional>

namespace storage {

enum class ConflictCopyKind {
    Syncthing,  // "name.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.qlw"
    Nextcloud,  // "name (conflicted copy ...).qlw" (Nextcloud, ownCloud) and Dropbox's
                // "name (<device>'s conflicted copy ...).qlw"
    Underscore, // "name_conflict-....qlw" (older ownCloud, Seafile and others)
    OwnConflict, // "Name (conflict YYYY-MM-DD HH-MM-SS).qlw" of this program
    OwnUnsaved,  // "Name (unsaved YYYY-MM-DD HH-MM-SS).qlw" of this program
};

struct ConflictCopyName {
    ConflictCopyKind kind;
    QString originalName; // the category's file name the copy belongs to, with ".qlw"
};

// What a file name is a conflict copy of; nothing for any other name. The extension is
// matched in any letter case; the original keeps the copy's.
std::optional<ConflictCopyName> parseConflictCopyName(const QString &fileName);

// A short description of the kind for the user ("Syncthing", "this program's unsaved changes", ...).
QString conflictCopyKindText(ConflictCopyKind kind);

struct ConflictCopy {
    QString path;
    ConflictCopyKind kind = ConflictCopyKind::Syncthing;
    bool isOriginal = false; // the category the copy on screen was made of
};

// The conflict copies of the category at categoryPath in its folder, by name: one listing of
// the folder, no file is opened. Only regular files and links to them are listed. When the
// category is itself a conflict copy, its original comes first (isOriginal), then the other
// copies of that original.
QList<ConflictCopy> findConflictCopies(const QString &categoryPath);

} // namespace storage
