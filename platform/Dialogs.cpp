/*
 * Keeps one process-wide Dialogs implementation behind a function-local pointer, which is created
 * as QtDialogs on first use unless one was installed. QtDialogs shows the standard Qt boxes and
 * file dialogs, and every message text passes through displayText first.
 */
#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
std::unique_ptr<Dialogs> &current()
{
    // A static local is built on the first call, so the order of static initialisation across
    // files does not matter.
    static std::unique_ptr<Dialogs> dialogs;
    return dialogs;
}

// Message texts use CR LF line ends; Qt shows a CR as a visible box on some styles.
QString displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}
} // namespace

Dialogs &Dialogs::instance()
{
    // Also reached after install(nullptr), which brings back the Qt dialogs on the next call.
    if (!current())
        current() = std::make_unique<QtDialogs>();
    return *current();
}

void Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    // The implementation in use before is destroyed here.
    current() = std::move(dialogs);
}

void QtDialogs::message(Kind kind, const QString &text, QWidget *parent)
{
    QMessageBox box(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    kind == Kind::Error ? QMessageBox::tr("Error") : QMessageBox::tr("Information"),
                    displayText(text), QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::askYesNo(const QString &text, QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QMessageBox::tr("Confirm"), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::askOkIgnore(const QString &text, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QMessageBox::tr("Confirm"), displayText(text),
                    QMessageBox::Ok | QMessageBox::Ignore, parent);
    // Any result other than Ignore gives false.
    return box.exec() == QMessageBox::Ignore;
}

QString QtDialogs::openFileName(QWidget *parent, const QString &title, const QString &folder,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtDialogs::existingFolder(QWidget *parent, const QString &title, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

QString QtDialogs::newFileName(QWidget *parent, const QString &title, const QString &acceptLabel,
                               const QString &folder, const QString &initialName, const QString &filter)
{
    QFileDialog dialog(parent, title, folder, filter);
    // AcceptOpen with AnyFile lets a name that does not exist yet be typed and accepted, without
    // the overwrite question that a save dialog asks.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("File name:"));
    dialog.selectFile(initialName);
    // A cancelled dialog, or an accepted one with no file chosen, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
