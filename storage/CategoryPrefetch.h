#pragma once
// A category file read and parsed ahead of its load, on a thread of its own: at start the
// category the window will show is read while the window is being built.
//
// The load takes the result only for the same path and only when the file was read whole and
// parsed; anything else (another path, an error) is dropped and the load reads the file as
// always, with its retries and messages. The result is what a load at the moment of the read
// would have given: the file's stamp tells the version read, as for every load.
#include "storage/CategoryFormat.h"

#include <optional>

namespace storage::prefetch {

// Starts reading path (an absolute, clean path); an earlier prefetch not taken is dropped.
void start(const QString &path);
// The prefetch of path, waiting for it to end; nothing when none was started for path or it
// did not give a parsed category. Whatever was read is handed over or dropped: the prefetch is
// over after this call.
std::optional<CategoryLoadResult> take(const QString &path);

} // namespace storage::prefetch
