/*
 * Assembles the shared message texts. showException passes its text to the implementing class's
 * showErrorMessage, so the box itself comes from the subclass.
 */
#include "platform/Messages.h"

#include "app/Identity.h"

void Messages::showException(const QString &operation, const QString &separator)
{
    showErrorMessage(exceptionText(operation, separator));
}

QString Messages::exceptionText(const QString &operation, const QString &separator)
{
    return QStringLiteral("Exception in ") + operation + separator + Identity::bugReportSuffix();
}

QString Messages::fileNotFoundText(const QString &path)
{
    // The path gets a line of its own between the CRLF breaks.
    return QStringLiteral("Load Error! File not found:\r\n%1\r\nYou can try to reload the file or get a backup. "
                          "If you are working in a network or from a USB stick, check the connection.")
        .arg(path);
}
