#pragma once
// The file a path really names, through any number of symbolic links.
#include <QString>

namespace storage {

// Links followed before a path counts as a loop (the kernel's own limit).
inline constexpr int maximumLinkLevels = 40;

// The path of the file that path leads to: every symbolic link on the way is followed (also a
// chain of links, and relative targets, which count from the folder the link really lies in),
// and the folders are given without links. The file itself need not exist: a link to a file
// not written yet leads to that file. A relative path counts from the current folder. Empty
// when the links form a loop or go deeper than maximumLinkLevels.
QString resolveRealPath(const QString &path);

} // namespace storage
