// A second start of the program with the path of the "big" category (50 pages x 9 fields) that
// the running window shows, measured from outside:
//   BM_SecondStartProcess  the whole second process, from its start until it has ended; it ends
//                          once the running window has handled the path (goal: <= 150 ms);
//   BM_HandOffAnswer       only the exchange on the socket, from connecting until the running
//                          window answered; the difference to the first is what the second
//                          process needs to start and to end (goal for ending: <= 100 ms).
// The running window is the real program on the offscreen platform, in a home of its own.
#include "app/HandOffRecord.h"
#include "platform/SingleInstance.h"
#include "settings/SettingsFile.h"
#include "storage/CategoryFormat.h"
#include "tests/support/GeneratedCategory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <signal.h>

namespace {

QTemporaryDir *g_dir = nullptr;
QString g_big;
QString g_socket;
QProcessEnvironment g_env;

bool startRunningWindow(QProcess &running)
{
    const QString documents = g_dir->filePath(QStringLiteral("Documents/Quillory Editor"));
    const QString runtime = g_dir->filePath(QStringLiteral("run"));
    QDir().mkpath(documents);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    g_big = documents + QStringLiteral("/Big.qlw");
    QFile category(g_big);
    category.open(QIODevice::WriteOnly);
    category.write(storage::serializeCategory(generated::makeCategory(9)));
    category.close();

    const QString settings = g_dir->filePath(QStringLiteral("config/Quillory Editor/UserEditor.xml"));
    QDir().mkpath(QFileInfo(settings).path());
    TUser user;
    user.userHotkey = 0;
    user.userHomeFileAndPath = g_big;
    TUserFileSources sources;
    sources.categoryFileAndPath = g_big;
    QFile file(settings);
    file.open(QIODevice::WriteOnly);
    file.write(formatUserFile(user, sources, QStringLiteral("2.6 Editor English (64bit)")));
    file.close();

    g_env = QProcessEnvironment::systemEnvironment();
    g_env.insert(QStringLiteral("HOME"), g_dir->path());
    g_env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_dir->filePath(QStringLiteral("config")));
    g_env.insert(QStringLiteral("XDG_CONFIG_DIRS"), g_dir->filePath(QStringLiteral("etc")));
    g_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    g_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    g_socket = runtime + QStringLiteral("/quillory-editor-offscreen");
    running.setProcessEnvironment(g_env);
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(QStringLiteral(QUILLORY_BINARY), {});
    for (int i = 0; i < 200; ++i) {
        QLocalSocket probe;
        probe.connectToServer(g_socket);
        if (probe.waitForConnected(50))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void BM_SecondStartProcess(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess second;
        second.setProcessEnvironment(g_env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(QUILLORY_BINARY), {g_big});
        if (!second.waitForFinished(10000) || second.exitCode() != 0)
            state.SkipWithError("the second start did not end with code 0");
    }
}

void BM_HandOffAnswer(benchmark::State &state)
{
    const QByteArray record = handoff::encodeRecord({g_big});
    for (auto _ : state) {
        if (SingleInstance::send(g_socket, record) != SingleInstance::SendResult::Handled)
            state.SkipWithError("the running window did not answer");
    }
}

} // namespace

BENCHMARK(BM_SecondStartProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandOffAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    QProcess running;
    if (!startRunningWindow(running)) {
        std::fprintf(stderr, "the running window did not start listening\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::kill(pid_t(running.processId()), SIGTERM);
    running.waitForFinished(10000);
    return 0;
}
