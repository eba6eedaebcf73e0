#pragma once
// A category or settings file that cannot be read as a whole: the user is told what was found
// and may have it moved aside (into the temp folder), so that an empty one takes its place.
#include "storage/TagReader.h"

#include <QString>

class Messages;

namespace storage {

// format holds two "%s": the file's display name, then the error found. True when the file was
// moved aside; false when it stays (declined, or the move failed): the program must end then.
bool offerRepair(Messages &boxes, const QString &path, const QString &displayName, const QString &kind,
                 TInternalLoadSaveState state, const QString &format, const QString &tempPath);

// Opens the file manager on path's folder (a wait cursor meanwhile).
void showFileInFileManager(const QString &path);

} // namespace storage
