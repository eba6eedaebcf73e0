#include "app/Application.h"
#include "app/HandOffRecord.h"
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "app/StartupCategory.h"
#include "platform/SingleInstance.h"
#include "platform/StartupNotification.h"
#include "platform/UnixSignals.h"
#include "storage/CategoryPrefetch.h"
#include "storage/Paths.h"

#include <QFileInfo>

#include <cstdio>

namespace {

QString helpText()
{
    return QStringLiteral(
               "Usage: quillory [FILE.qlw ...]\n"
               "       quillory --toggle\n"
               "       quillory --help | --version\n"
               "\n"
               "%1: a notes manager. Each FILE is a category file; the last one that exists\n"
               "is opened. When \"Allow Only One Instance\" is on and the program already runs on\n"
               "this display, the running window comes to the front and opens the files instead.\n"
               "\n"
               "Options:\n"
               "  --toggle   Bring the running window to the front, or minimize it when it is the\n"
               "             active window, as the global hotkey does. On desktops without global\n"
               "             hotkeys (Wayland), bind \"quillory --toggle\" to a key in the desktop's\n"
               "             keyboard settings. Ends with code 1 when no running window answers.\n"
               "  --help     Show this text and exit.\n"
               "  --version  Show the version and exit.\n"
               "  -m, -r     Accepted and ignored.\n")
        .arg(Identity::instanceSearchText());
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The parameters as the running window gets them: file paths made absolute against this
// process's start folder. When they do not fit into one record, the last ones are sent (the
// last file opened is the one that stays on screen).
QByteArray handOffRecord(const QStringList &parameters)
{
    QStringList sent;
    qint64 bytes = 2; // the list's terminator
    for (qsizetype i = parameters.size() - 1; i >= 0; --i) {
        QString p = parameters.at(i);
        if (!p.isEmpty() && !handoff::isIgnoredSwitch(p) && p != QLatin1String("--toggle"))
            p = QFileInfo(p).absoluteFilePath();
        bytes += 2 * (qint64(p.size()) + 1);
        if (bytes > qint64(handoff::maximumBlockSize))
            break;
        sent.prepend(p);
    }
    return handoff::encodeRecord(sent);
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing here touches the settings or the display before the program knows it will run.
    QStringList parameters;
    for (int i = 1; i < argc; ++i)
        parameters.append(QString::fromLocal8Bit(argv[i]));
    if (parameters.contains(QLatin1String("--help")) || parameters.contains(QLatin1String("-h"))) {
        print(stdout, helpText());
        return 0;
    }
    if (parameters.contains(QLatin1String("--version"))) {
        print(stdout, Identity::instanceSearchText() + u'\n');
        return 0;
    }

    // A window of this user on this display that allows only one instance takes the parameters.
    const bool toggle = parameters.contains(QLatin1String("--toggle"));
    const QString socket = SingleInstance::socketPath();
    if (!socket.isEmpty()) {
        const QStringList sent = toggle ? QStringList{QStringLiteral("--toggle")} : parameters;
        switch (SingleInstance::send(socket, handOffRecord(sent))) {
        case SingleInstance::SendResult::Handled:
            // The running window shows the result; this start's launch is over.
            StartupNotification::completeLaunch();
            return 0;
        case SingleInstance::SendResult::Refused:
            print(stderr, QStringLiteral("%1: the running window refused the parameters.\n").arg(Identity::applicationTitle()));
            StartupNotification::completeLaunch();
            return 1;
        case SingleInstance::SendResult::NotAnswering:
            print(stderr, QStringLiteral("%1: the running window does not answer.\n").arg(Identity::applicationTitle()));
            break;
        case SingleInstance::SendResult::NoInstance:
            break;
        }
    }
    if (toggle) {
        print(stderr, QStringLiteral("%1: no running window to show or hide (\"Allow Only One Instance\" must be on).\n")
                          .arg(Identity::applicationTitle()));
        StartupNotification::completeLaunch();
        return 1;
    }

    QuilloryApplication app(argc, argv);
    QApplication::setApplicationName(Identity::applicationTitle());
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The category the window will show is read while the window is being built.
    const QStringList windowParameters = QApplication::arguments().mid(1);
    storage::prefetch::start(likelyStartCategory(windowParameters, storage::getProgramFolder()));
    MainWindow form(windowParameters);
    // A logout or shutdown (SIGTERM, SIGHUP) and Ctrl+C end the program like its Exit command.
    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::terminationRequested, &form, [&form](int) { form.exitApplication(); });
    form.startUp();
    if (form.hasQuit())
        return 0;
    return QApplication::exec();
}
