#pragma once
// Fixed identity texts of the program.
#include <QString>

namespace Identity {
inline QString applicationTitle() { return QStringLiteral("Quillory Editor"); }
inline QString versionText() { return QStringLiteral("2.6 Editor English (64bit)"); }
// Must occur in the caption of a running main window for the single-instance hand-off.
inline QString instanceSearchText() { return applicationTitle() + u' ' + versionText(); }
inline QString supportAddress() { return QStringLiteral("support@quillory.org"); }
// Fixed tail of every internal-error message.
inline QString bugReportSuffix()
{
    return QStringLiteral("This is - likely - an undiscovered bug!\r\nPlease report the bug to the Quillory team at:\r\n")
        + supportAddress() + QStringLiteral("    Thank you!");
}
} // namespace Identity
