#pragma once
// The desktop's shell: opening files, folders and addresses, and showing a file in the
// file manager.
//
// Whatever a note names is handed to the desktop as one address (QDesktopServices, which asks
// the desktop's opener without a shell in between); nothing in it can add to or change the
// command. Only documents are opened with their program (see editing/links/OpeningPolicy.h):
// a file that is not known to be one (a program, a script, a desktop entry, an installer
// package, a document with macros, an unknown type) is shown in the file manager instead.
#include "editing/links/OpeningPolicy.h"

#include <QString>

class QUrl;

namespace Shell {
// Shows the file selected in the desktop's file manager (FileManager1 over D-Bus), or opens
// its folder where no such file manager runs. Waits for the file manager's answer (at most
// three seconds). False when neither worked.
bool showFileInFileManager(const QString &path);
// The same without waiting: the item (a local file or a network address) is handed to the file
// manager, and its folder opened only when the file manager says no or none runs.
bool revealInFileManager(const QUrl &item);

// Whether a local file would run as a program when opened (links::isRunnableFile).
bool isRunnableFile(const QString &path);
// The same judged by the name alone, for files that cannot be looked into (network shares).
bool isRunnableName(const QString &fileName);

// Opens a local path as judged before (links::judgeLocalPath, which may be run where a hanging
// mount does not hold up the window): a document with its program, a folder in the file
// manager, anything else shown in the file manager. False for a missing path or when the
// desktop refused.
bool openJudgedLocalPath(const QString &path, links::LocalTarget judged);
// Judges and opens an existing local file or folder in one go.
bool openLocalPath(const QString &path);
// Opens a network file or folder ("smb://server/share/..."): a share, a folder address (ending
// in "/") or a document by its name is opened; anything else, a name without a type too, is
// shown in the file manager. False when the desktop refused.
bool openNetworkUrl(const QUrl &url);
// Opens a web or mail address: only the schemes http, https, ftp, news and mailto; a "mailto:"
// address is rebuilt from its recipients, subject, body, cc and bcc (links::safeMailtoAddress);
// a "file:" address goes through openLocalPath. False for anything else.
bool openAddress(const QUrl &url);
} // namespace Shell
