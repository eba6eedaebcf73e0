#pragma once
// The desktop's shell: opening files, folders and addresses, and showing a file in the
// file manager.
//
// Whatever a note names is handed to the desktop as one address (QDesktopServices, which asks
// the desktop's opener without a shell in between); nothing in it can add to or change the
// command. A file that would run as a program (executable, script, desktop entry, Windows
// program) is never opened: it is shown in the file manager instead.
#include <QString>

class QUrl;

namespace Shell {
// Shows the file selected in the desktop's file manager (FileManager1 over D-Bus), or opens
// its folder where no such file manager runs. False when neither worked.
bool showFileInFileManager(const QString &path);

// Whether a local file would run as a program when opened: the executable bit, or a program,
// script or desktop-entry type by its content or its name.
bool isRunnableFile(const QString &path);
// The same judged by the name alone, for files that cannot be looked into (network shares).
bool isRunnableName(const QString &fileName);

// Opens an existing local file or folder with its default program; a runnable file is shown
// in the file manager. False when the desktop refused.
bool openLocalPath(const QString &path);
// Opens a network file or folder ("smb://server/share/..."); a runnable file's folder is
// opened instead of the file.
bool openNetworkUrl(const QUrl &url);
// Opens a web or mail address: only the schemes http, https, ftp, news and mailto; a "mailto:"
// address is rebuilt from its recipients, subject, body, cc and bcc (links::safeMailtoAddress);
// a "file:" address goes through openLocalPath. False for anything else.
bool openAddress(const QUrl &url);
} // namespace Shell
