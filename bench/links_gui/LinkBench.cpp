// A double click on a link in a line of 256 K characters (a pasted log or a description line
// filled by a script): the link finder on its own, the window's double-click handler of a
// description line and of a text field, and a real mouse double click through Qt on both. The
// line holds thousands of paths, paths followed by thousands of single-blank words (every blank
// a possible end of a path with blanks) and mail addresses; the caret stands in its middle, on a
// text file in a folder with a blank in its name, which is looked up and opened. Nothing is launched: the desktop's openers are
// replaced by a recorder. The goal is 50 ms per double click.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "editing/links/LinkActivation.h"
#include "editing/links/LinkExtraction.h"
#include "layout/PageStack.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowTestPeer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

class Recorder : public QObject
{
    Q_OBJECT
public:
    int opened = 0;
public Q_SLOTS:
    void open(const QUrl &) { ++opened; }
};

namespace {

constexpr int kLineLength = 256 * 1024;

std::unique_ptr<MainWindow> g_window;
std::unique_ptr<QTemporaryDir> g_dir;
Recorder g_recorder;
QString g_line;
int g_caret = 0; // 0-based position of the caret in g_line
int g_looks = 0; // existence tests of the last extraction

// The folder with a blank that the caret stands on.
QString folder()
{
    return g_dir->filePath(QStringLiteral("My Notes"));
}

QString hostileLine()
{
    const QString unit = QStringLiteral("see /srv/share/x.txt and C:\\Data\\old file word word word mail bob@x.org \\\\srv\\s ");
    QString line;
    while (line.size() < kLineLength / 2)
        line += unit;
    // The caret on the blank of "My Notes".
    g_caret = int(line.size() + folder().size()) - 6;
    line += folder() + QStringLiteral("/plan.txt");
    while (line.size() < kLineLength)
        line += QStringLiteral(" word");
    return line;
}

MainWindow &window()
{
    if (g_window)
        return *g_window;
    g_dir = std::make_unique<QTemporaryDir>();
    QDir(g_dir->path()).mkpath(QStringLiteral("My Notes"));
    QFile plan(folder() + QStringLiteral("/plan.txt"));
    if (plan.open(QIODevice::WriteOnly))
        plan.write("the plan\n");
    plan.close();
    g_line = hostileLine();
    for (const char *s : {"file", "http", "https", "ftp", "mailto", "smb", "news"})
        QDesktopServices::setUrlHandler(QLatin1String(s), &g_recorder, "open");
    g_window = std::make_unique<MainWindow>();
    MainWindow &f = *g_window;
    f.resize(1280, 800);
    f.show();
    QCoreApplication::processEvents();
    f.part<PageStack>().resetPages();
    f.part<PageStack>().makePageDesign(1, 2); // one field
    WindowTestPeer(f).layoutWindow();
    f.part<PageStack>().getDescriptionLine(1, 1)->setText(g_line);
    f.part<PageStack>().getTextField(1, 1)->setPlainText(g_line);
    QCoreApplication::processEvents();
    return f;
}

bool existsOnDisk(const QString &written)
{
    ++g_looks;
    return QFileInfo::exists(links::localPathOf(written));
}

void BM_ExtractLinkAtCaret256K(benchmark::State &state)
{
    window();
    links::LinkAtCaret link;
    for (auto _ : state) {
        g_looks = 0;
        link = links::extractLinkAtCaret(g_line, g_caret + 1, existsOnDisk);
        benchmark::DoNotOptimize(link);
    }
    state.counters["chars"] = double(g_line.size());
    state.counters["looks"] = g_looks;
    if (link.text != folder() + QStringLiteral("/plan.txt"))
        state.SkipWithError("the link under the caret was not found");
}
BENCHMARK(BM_ExtractLinkAtCaret256K)->Unit(benchmark::kMillisecond);

void BM_DescriptionLineHandler256K(benchmark::State &state)
{
    MainWindow &f = window();
    SingleLineEdit *line = f.part<PageStack>().getDescriptionLine(1, 1);
    const int before = g_recorder.opened;
    for (auto _ : state) {
        line->setCursorPosition(g_caret);
        f.part<LinkActivation>().descriptionDoubleClicked(line);
    }
    state.counters["chars"] = double(line->text().size());
    if (g_recorder.opened == before)
        state.SkipWithError("nothing was opened");
}
BENCHMARK(BM_DescriptionLineHandler256K)->Unit(benchmark::kMillisecond);

void BM_FieldHandler256K(benchmark::State &state)
{
    MainWindow &f = window();
    RichEdit *t = f.part<PageStack>().getTextField(1, 1);
    const int before = g_recorder.opened;
    for (auto _ : state) {
        t->setSelection(g_caret, 0);
        f.part<LinkActivation>().fieldDoubleClicked(t);
    }
    state.counters["chars"] = t->textLength();
    if (g_recorder.opened == before)
        state.SkipWithError("nothing was opened");
}
BENCHMARK(BM_FieldHandler256K)->Unit(benchmark::kMillisecond);

// A real double click where the caret stands, as the platform delivers it: press and release
// (the first click), then the double click and its release, through Qt's own handling (cursor
// placement and word selection) and the window's handler. Measured are the whole gesture and
// the double-click event alone (the first click then goes untimed).
enum class Timed { WholeGesture, DoubleClickEvent };

void doubleClickAtCaret(benchmark::State &state, QWidget *target, const QPoint &at, Timed timed)
{
    if (timed == Timed::DoubleClickEvent)
        state.PauseTiming();
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    if (timed == Timed::DoubleClickEvent)
        state.ResumeTiming();
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

void BM_DescriptionLineMouse256K(benchmark::State &state)
{
    MainWindow &f = window();
    SingleLineEdit *line = f.part<PageStack>().getDescriptionLine(1, 1);
    const int before = g_recorder.opened;
    for (auto _ : state) {
        state.PauseTiming();
        line->setFocus();
        line->setCursorPosition(g_caret);
        const QPoint at = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        state.ResumeTiming();
        doubleClickAtCaret(state, line, at, Timed(state.range(0)));
    }
    state.counters["chars"] = double(line->text().size());
    if (g_recorder.opened == before)
        state.SkipWithError("nothing was opened");
}
BENCHMARK(BM_DescriptionLineMouse256K)
    ->ArgName("doubleClickEventOnly")
    ->Arg(int(Timed::WholeGesture))
    ->Arg(int(Timed::DoubleClickEvent))
    ->Unit(benchmark::kMillisecond);

void BM_FieldMouse256K(benchmark::State &state)
{
    MainWindow &f = window();
    RichEdit *t = f.part<PageStack>().getTextField(1, 1);
    const int before = g_recorder.opened;
    for (auto _ : state) {
        state.PauseTiming();
        t->setFocus();
        t->setSelection(g_caret, 0);
        t->scrollCaretIntoView();
        QCoreApplication::processEvents();
        const QPoint at = t->cursorRect().center();
        state.ResumeTiming();
        doubleClickAtCaret(state, t->viewport(), at, Timed(state.range(0)));
    }
    state.counters["chars"] = t->textLength();
    if (g_recorder.opened == before)
        state.SkipWithError("nothing was opened");
}
BENCHMARK(BM_FieldMouse256K)
    ->ArgName("doubleClickEventOnly")
    ->Arg(int(Timed::WholeGesture))
    ->Arg(int(Timed::DoubleClickEvent))
    ->Unit(benchmark::kMillisecond);

} // namespace

#include "LinkBench.moc"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv);
    ScriptedDialogs::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_window.reset();
    g_dir.reset();
    benchmark::Shutdown();
    return 0;
}
