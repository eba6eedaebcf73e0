#pragma once
// The desktop's shell: opening files, folders and addresses, and showing a file in the
// file manager.
#include <QString>

namespace Shell {
// Shows the file selected in the desktop's file manager (FileManager1 over D-Bus), or opens
// its folder where no such file manager runs. False when neither worked.
bool showFileInFileManager(const QString &path);
} // namespace Shell
