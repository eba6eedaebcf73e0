// Reading in steps: whatever the steps, the document ends as one read at once makes it; a read
// in progress goes when its document is read anew, cleared, changed or destroyed.
#include "RtfTestSupport.h"
#include "editing/rtf/RtfReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

QByteArray repeat(const char *s, int n) { return QByteArray(s).repeated(n); }

struct Input {
    std::string name;
    QByteArray data;
};

// Lists as the RichEdit control writes them (\pn bullets) and as word processors do
// (\listtable and \ls), with formatted runs.
QByteArray listsRtf(int paragraphs)
{
    // The header declares a symbol font for the bullet, two colours after the empty default entry,
    // and list 7 with two levels, which \ls1 refers to through the override table.
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Segoe UI;}"
                   "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green112\\blue192;}\r\n"
                   "{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc4}}}"
                   "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\\viewkind4\\uc1\r\n";
    // The paragraph shape cycles with i % 3: i = 0, 3, 6 get the \pn bullet, i = 1, 4, 7 use \ls1
    // with \ilvl alternating as i % 2 (1 for i = 1, 0 for i = 4), and i = 2, 5, 8 are centred with
    // space before.
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 3 == 0)
            r += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 ";
        else if (i % 3 == 1)
            r += "\\pard\\ls1\\ilvl" + QByteArray::number(i % 2) + " ";
        else
            r += "\\pard\\qc\\sb120 ";
        // \cf takes i % 3, so colour 0 (the empty default entry), 1 and 2 rotate; for i = 4 the
        // text is Item 4 in colour 1, with a bold and an italic run.
        r += "\\cf" + QByteArray::number(i % 3) + "\\f0\\fs20 Item " + QByteArray::number(i) + " \\b plan\\b0  the \\i next\\i0  step\\par\r\n";
    }
    return r + "}\r\n";
}

// Inputs of every kind the reader knows, and hostile ones.
std::vector<Input> inputs()
{
    // Besides well-formed inputs these hold groups left open at the end, a \bin length far beyond
    // what follows, more closing braces than opening ones and data without an RTF header; the
    // stepped read must end in the same state as the one-shot read on each of them.
    std::vector<Input> all = {
        {"lists", listsRtf(40)},
        {"groups across steps", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}"
                                "{\\colortbl;\\red0\\green0\\blue255;}\\f0 a{\\b bold {\\i both {\\f1\\cf1 deep}} b} c"
                                "{\\*\\unknown skip {nested}} d\\par{\\ul under\\par}e}"},
        {"unicode", "{\\rtf1\\ansi\\uc1 euro \\u8364? surrogates \\u-10179?\\u-8704? \\uc2 two\\u20320\\'c4\\'e3 "
                    "\\uc0\\u26085\\u26412 end\\line next\\tab tab\\~nbsp\\emdash\\par}"},
        {"double-byte code page", "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 "
                                  "\\'82\\'a0\\'82\\'a2\\'82\\'a4 text \\'93\\'fa\\'96\\'7b{\\'82}\\'a0\\par}"},
        {"table", "{\\rtf1\\ansi before\\par\\trowd\\cellx1000\\cellx2000\\cellx3000"
                  + repeat("\\intbl one\\cell two {\\b bold}\\cell three\\par more\\cell\\row ", 12)
                  + "\\pard after\\par}"},
        {"field and notes", "{\\rtf1\\ansi see {\\field{\\*\\fldinst HYPERLINK \"https://example.org/a\"}"
                            "{\\fldrslt {\\ul link}}} and{\\footnote\\pard note {\\b text}} also"
                            "{\\*\\annotation comment} end\\par}"},
        {"opaque objects", "{\\rtf1\\ansi a{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102ab}} b"
                           "{\\*\\do\\dobxcolumn drawing} c{\\pict\\wbitmap0 ffff} d\\par}"},
        {"truncated", "{\\rtf1\\ansi abc{\\b def {\\i ghi"},
        {"truncated in a picture", "{\\rtf1 a{\\pict\\pngblip 89504e47"},
        {"truncated in a note", "{\\rtf1 a{\\footnote b {\\i c"},
        {"extra closing braces", "{\\rtf1 a}}}} b"},
        {"bin past end", "{\\rtf1 a\\bin999999999 xyz"},
        {"plain text", "not rtf at all\r\nsecond line\r\n"},
    };
    // Adds every readable file of a folder as an input named after the file; files that cannot be
    // opened are skipped, and a folder that does not exist adds nothing.
    auto addDir = [&all](const QString &path) {
        const QDir dir(path);
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
            all.push_back({name.toStdString(), data});
            // Data the reader does not take as RTF gets a second entry with an RTF header in front
            // and no closing brace, so its bytes are also read as the body of an open RTF group.
            if (!rtf::isRtf(data))
                all.push_back({name.toStdString() + " behind a header", "{\\rtf1\\ansi " + data});
        }
    };
    addDir(dataDir());
    addDir(dataDir() + QStringLiteral("/regress"));
    return all;
}

// Both the one-shot and the stepped document get the same default font, so any difference between
// them comes from the reading alone.
std::unique_ptr<QTextDocument> newDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    return doc;
}

// Compares the text, the RTF written back and the block count, then requires the stepped document
// to look freshly loaded: not modified, no undo step and no read still running.
void expectSame(const QTextDocument &once, const QTextDocument &steps)
{
    EXPECT_EQ(steps.toPlainText(), once.toPlainText());
    EXPECT_EQ(rtf::write(&steps), rtf::write(&once));
    EXPECT_EQ(steps.blockCount(), once.blockCount());
    EXPECT_FALSE(steps.isModified());
    EXPECT_FALSE(steps.isUndoAvailable());
    EXPECT_FALSE(rtf::isReading(&steps));
}

// Reads data in steps of `step` bytes, the first of them with nothing read at once.
std::unique_ptr<QTextDocument> readInSteps(const QByteArray &data, qsizetype step, int firstChars = 0)
{
    auto doc = newDocument();
    rtf::readIntoInSteps(data, doc.get(), firstChars);
    // Calls readOn until it returns true; the bound of data.size() + 2 calls covers even a step of
    // 1 byte and keeps a read that never ends from hanging the test, which expectSame then reports
    // through isReading.
    for (qsizetype i = 0; i <= data.size() + 1 && !rtf::readOn(doc.get(), step); ++i) {
    }
    return doc;
}

TEST(RtfSteps, EveryStepSizeGivesTheDocumentOfOneRead)
{
    for (const Input &in : inputs()) {
        SCOPED_TRACE(in.name);
        auto once = newDocument();
        rtf::readInto(in.data, once.get());
        for (qsizetype step : {1, 2, 7, 64, 1000}) {
            SCOPED_TRACE(step);
            expectSame(*once, *readInSteps(in.data, step));
        }
    }
}

TEST(RtfSteps, LongAndHostileInputsInSteps)
{
    // The cases go past the reader's limits: nesting deeper than MaxGroupDepth, rows of 80 cells
    // repeated 20000 times, and 5000 open groups before text that follows their closing.
    const Input big[] = {
        {"long lists", listsRtf(3000)},
        {"nested deeper than the limit", "{\\rtf1 x" + repeat("{", rtf::MaxGroupDepth + 5) + "y"},
        {"a group deeper than the limit, then text", "{\\rtf1 Anfang " + repeat("{\\b ", rtf::MaxGroupDepth + 5) + "x"
                                                         + repeat("}", rtf::MaxGroupDepth + 5) + " Ende\\par}"},
        {"rows past the cell limit", "{\\rtf1\\trowd" + repeat("\\cellx1", 80) + repeat("\\intbl a\\cell\\row", 20000) + "}"},
        {"deep then text", "{\\rtf1 " + repeat("{", 5000) + "deep" + repeat("}", 5000) + " after}"},
    };
    for (const Input &in : big) {
        SCOPED_TRACE(in.name);
        auto once = newDocument();
        rtf::readInto(in.data, once.get());
        for (qsizetype step : {509, 4096}) {
            SCOPED_TRACE(step);
            // 300 characters are read at once and the rest in steps; 509 is prime, so its cuts do
            // not fall on the same offset of each repeated unit.
            expectSame(*once, *readInSteps(in.data, step, 300));
        }
    }
}

TEST(RtfSteps, EventLoopReadsTheRestQuietly)
{
    const QByteArray data = listsRtf(2000);
    auto once = newDocument();
    rtf::readInto(data, once.get());
    auto doc = newDocument();
    doc->setTextWidth(300);
    int changes = 0;
    QObject::connect(doc.get(), &QTextDocument::contentsChange, [&changes] { ++changes; });
    rtf::readIntoInSteps(data, doc.get(), 500);
    ASSERT_TRUE(rtf::isReading(doc.get()));
    EXPECT_GT(doc->characterCount(), 500);
    // The first part must hold more than the 500 characters asked for but less than a quarter of
    // the whole text, so most of it is left to the event loop.
    EXPECT_LT(doc->characterCount(), once->characterCount() / 4) << "only the beginning is read at once";
    const int byTheLoad = changes;
    EXPECT_EQ(rtf::readsInProgress(), 1);
    // Runs the event loop until the read ends, bounded at 100000 rounds so a stalled read fails
    // the test instead of hanging it.
    for (int i = 0; i < 100000 && rtf::isReading(doc.get()); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(changes, byTheLoad) << "the steps tell nobody";
    EXPECT_EQ(rtf::readsInProgress(), 0);
    expectSame(*once, *doc);
}

TEST(RtfSteps, FinishingAtAnyPointGivesTheSameDocument)
{
    // Finishing with most of the text unread reads it anew; with little left, reads on.
    const QByteArray data = listsRtf(300);
    auto once = newDocument();
    rtf::readInto(data, once.get());
    // 0 to 40 steps of 1024 bytes stop the read at different points before finishReading takes
    // over.
    for (int steps : {0, 1, 5, 20, 40}) {
        SCOPED_TRACE(steps);
        auto doc = newDocument();
        doc->setTextWidth(300);
        rtf::readIntoInSteps(data, doc.get(), 200);
        doc->setModified(true); // kept by the finishing
        for (int i = 0; i < steps; ++i)
            rtf::readOn(doc.get(), 1024);
        rtf::finishReading(doc.get());
        // finishReading must keep the modified flag that was set before; it is cleared again
        // because expectSame requires it false.
        EXPECT_TRUE(doc->isModified());
        doc->setModified(false);
        expectSame(*once, *doc);
    }
}

TEST(RtfSteps, ANewReadOrAClearReplacesTheReadInProgress)
{
    const QByteArray first = listsRtf(500);
    const QByteArray second = "{\\rtf1\\ansi second {\\b text}\\par}";
    const QByteArray third = listsRtf(450);
    auto expected = [](const QByteArray &data) {
        auto doc = newDocument();
        rtf::readInto(data, doc.get());
        return doc;
    };
    auto settle = [] {
        for (int i = 0; i < 100000 && rtf::readsInProgress() > 0; ++i)
            QCoreApplication::processEvents();
    };

    auto doc = newDocument();
    rtf::readIntoInSteps(first, doc.get(), 100);
    rtf::readOn(doc.get(), 2000);
    // A one-shot read into the same document ends the stepped read at once, before any event is
    // processed.
    rtf::readInto(second, doc.get());
    EXPECT_FALSE(rtf::isReading(doc.get()));
    settle();
    expectSame(*expected(second), *doc);

    rtf::readIntoInSteps(first, doc.get(), 100);
    rtf::readIntoInSteps(third, doc.get(), 100);
    // Starting another stepped read on the same document replaces the first one instead of adding
    // a second.
    EXPECT_EQ(rtf::readsInProgress(), 1);
    settle();
    expectSame(*expected(third), *doc);

    // Dropped: what was read stays, nothing more arrives.
    rtf::readIntoInSteps(first, doc.get(), 100);
    const QString partial = doc->toPlainText();
    rtf::stopReading(doc.get());
    settle();
    EXPECT_EQ(doc->toPlainText(), partial);
    // The partial text is shorter than the full one, so the stop came before the end and nothing
    // was added after it.
    EXPECT_LT(partial.size(), expected(first)->toPlainText().size());
}

TEST(RtfSteps, DocumentsThatGoOrChangeMeanwhileAreLetGo)
{
    const QByteArray data = listsRtf(800);
    auto once = newDocument();
    rtf::readInto(data, once.get());
    auto gone = newDocument();
    auto changed = newDocument();
    auto kept = newDocument();
    for (QTextDocument *doc : {gone.get(), changed.get(), kept.get()})
        rtf::readIntoInSteps(data, doc, 100);
    EXPECT_EQ(rtf::readsInProgress(), 3);
    QCoreApplication::processEvents();
    gone.reset();
    // Destroying a document removes its read right away, without another event round.
    EXPECT_EQ(rtf::readsInProgress(), 2);
    // A change nobody should make while the text arrives: the rest is dropped, not added to
    // a text it no longer belongs to.
    QTextCursor(changed.get()).insertText(QStringLiteral("typed"));
    for (int i = 0; i < 100000 && rtf::readsInProgress() > 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(rtf::isReading(changed.get()));
    // The cursor is placed at position 0, so the typed text stands at the start of what was read.
    EXPECT_TRUE(changed->toPlainText().startsWith(u"typed"));
    expectSame(*once, *kept);
}

} // namespace
