// Keys and the element menu on a real main window whose first field holds about 100 KB of
// formatted text: the program's own handling of a typed key (the window's key handler, the
// field's key handler and the change test), the same key through Qt including the insertion,
// an arrow key at the end of the text (the caret's line is looked up), and opening the menu.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "editing/KeyboardCommands.h"
#include "editing/RichTextCommands.h"
#include "platform/RichEdit.h"
#include "tests/support/ScriptedDialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<MainWindow> g_window;

// 100 KB of text (about 1350 paragraphs) with bold, italic and coloured runs.
QByteArray formattedText()
{
    QByteArray r = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green112\\blue192;}"
                   "\\f0\\fs20 ";
    for (int i = 0, chars = 0; chars < 100 * 1024; ++i) {
        const QByteArray number = QByteArray::number(i);
        r += "\\cf" + QByteArray::number(i % 3) + " Line " + number
            + " of the notes with a \\b bold\\b0  word and an \\i italic\\i0  one, then more text.\\par\r\n";
        chars += 70 + int(number.size());
    }
    r += "}";
    return r;
}

MainWindow &window()
{
    if (g_window)
        return *g_window;
    g_window = std::make_unique<MainWindow>();
    MainWindow &f = *g_window;
    f.resize(1280, 800);
    f.show();
    QCoreApplication::processEvents();
    f.part<PageStack>().resetPages();
    WindowTestPeer(f).layoutWindow();
    RichEdit *t = f.part<PageStack>().getTextField(1, 1);
    t->loadContent(formattedText());
    f.part<CategorySession>().setModified(true); // the lock of the first change is a file operation, not measured here
    f.activateWindow();
    QCoreApplication::processEvents();
    t->setFocus();
    QCoreApplication::processEvents();
    return f;
}

RichEdit *field()
{
    return window().part<PageStack>().getTextField(1, 1);
}

void BM_KeyHandlersAndChangeTest100KB(benchmark::State &state)
{
    MainWindow &f = window();
    RichEdit *t = field();
    t->setSelection(t->textLength() / 2, 0);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    for (auto _ : state) {
        bool consumed = f.part<KeyboardCommands>().handleWindowKey(&key);
        consumed = consumed || f.part<KeyboardCommands>().elementKeyPressed(t, &key);
        consumed = consumed || f.part<KeyboardCommands>().handleWindowCharacter(&key);
        f.part<KeyboardCommands>().elementChanged(t);
        benchmark::DoNotOptimize(consumed);
    }
    state.counters["chars"] = t->textLength();
}
BENCHMARK(BM_KeyHandlersAndChangeTest100KB)->Unit(benchmark::kMicrosecond);

void BM_TypedCharacterThroughQt100KB(benchmark::State &state)
{
    RichEdit *t = field();
    t->setSelection(t->textLength() / 2, 0);
    for (auto _ : state) {
        QTest::sendKeyEvent(QTest::Press, t, Qt::Key_A, QStringLiteral("a"), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, t, Qt::Key_A, QStringLiteral("a"), Qt::NoModifier);
    }
}
BENCHMARK(BM_TypedCharacterThroughQt100KB)->Unit(benchmark::kMillisecond);

void BM_BoldKeyThroughQt100KB(benchmark::State &state)
{
    RichEdit *t = field();
    t->setSelection(t->textLength() / 2, 40);
    for (auto _ : state)
        QTest::sendKeyEvent(QTest::Click, t, Qt::Key_B, QString(QChar(2)), Qt::ControlModifier);
}
BENCHMARK(BM_BoldKeyThroughQt100KB)->Unit(benchmark::kMillisecond);

void BM_ArrowKeyHandlersAtTheEnd100KB(benchmark::State &state)
{
    MainWindow &f = window();
    RichEdit *t = field();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    for (auto _ : state) {
        state.PauseTiming();
        t->setSelection(t->textLength(), 0);
        state.ResumeTiming();
        bool consumed = f.part<KeyboardCommands>().handleWindowKey(&key);
        consumed = consumed || f.part<KeyboardCommands>().elementKeyPressed(t, &key);
        benchmark::DoNotOptimize(consumed);
    }
}
BENCHMARK(BM_ArrowKeyHandlersAtTheEnd100KB)->Unit(benchmark::kMicrosecond);

void BM_OpenElementMenu(benchmark::State &state)
{
    MainWindow &f = window();
    RichEdit *t = field();
    const QPoint at = t->mapToGlobal(QPoint(20, 20));
    for (auto _ : state) {
        f.part<RichTextCommands>().popup(t, at, false);
        QCoreApplication::processEvents();
        state.PauseTiming();
        f.part<RichTextCommands>().menu()->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenElementMenu)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform says on every menu that it cannot grab the keyboard.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            fprintf(stderr, "%s\n", qPrintable(message));
        Q_UNUSED(type);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv); // the program's own text settings
    ScriptedDialogs::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
