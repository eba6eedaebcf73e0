// Interchange with LibreOffice: it reads what we write, and we read what it writes;
// and the RTF that LibreOffice, AbiWord and pandoc write gives the words LibreOffice's
// own text export gives. Skipped when a program is not installed.
#include "RtfTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

// Fixture for the interchange tests: finds libreoffice, else soffice, on the PATH and owns a
// temporary directory holding inputs, a LibreOffice profile and conversion output.
class LibreOffice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_exe = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (m_exe.isEmpty())
            m_exe = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // GTEST_SKIP in SetUp keeps the test body from running, so every test on this fixture,
        // including those derived from it, is skipped without LibreOffice.
        if (m_exe.isEmpty())
            GTEST_SKIP() << "libreoffice is not installed; interchange tests skipped";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Converts file with LibreOffice; returns the converted file's content.
    QByteArray convert(const QString &file, const QString &to, const QStringList &extra = {})
    {
        QProcess p;
        // -env:UserInstallation points LibreOffice at a profile inside the temporary directory, so
        // the run neither needs nor changes the user's own profile.
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile"))};
        args << extra << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir")
             << m_dir.filePath(QStringLiteral("out")) << file;
        p.start(m_exe, args);
        // Waits up to 180 s. On timeout the process is killed and an empty result is returned with
        // a non-fatal failure, so the caller's checks then fail on empty data.
        if (!p.waitForFinished(180000)) {
            p.kill();
            ADD_FAILURE() << "libreoffice did not finish";
            return {};
        }
        // LibreOffice names its output after the input's complete base name with the extension
        // taken from before the first colon of to. For example "txt:Text (encoded):UTF8" and
        // ours.rtf give out/ours.txt.
        const QString ext = to.section(u':', 0, 0);
        QFile f(m_dir.filePath(QStringLiteral("out/") + QFileInfo(file).completeBaseName() + u'.' + ext));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no output: " << p.readAllStandardError().constData();
            return {};
        }
        return f.readAll();
    }

    // Writes data under name in the temporary directory and returns the full path for use as a
    // converter input.
    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    QString m_exe;
    QTemporaryDir m_dir;
};

// Builds a document with bold, coloured and highlighted, linked and centred text, several scripts,
// braces and a backslash. It writes the document as RTF and requires LibreOffice's UTF-8 text
// export to equal toPlainText.
TEST_F(LibreOffice, ReadsOurRtf)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setBackground(Qt::yellow);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/"));
    c.insertText(QStringLiteral("Plain "));
    c.insertText(QStringLiteral("bold"), bold);
    // An empty char format ends the bold run, so " and " is written plain.
    c.insertText(QStringLiteral(" and "), QTextCharFormat());
    c.insertText(QStringLiteral("red"), red);
    c.insertBlock();
    c.insertText(QStringLiteral("Gr\u00fc\u00dfe \u20ac \u0160\u010d \u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \u2014 {braces} \\slash"),
                 QTextCharFormat());
    c.insertBlock();
    // Two block inserts in a row leave an empty paragraph, which must also come through the
    // export.
    c.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("see "));
    c.insertText(QStringLiteral("the site"), link);
    const QString path = writeFile(QStringLiteral("ours.rtf"), rtf::write(&doc));

    QString text = QString::fromUtf8(convert(path, QStringLiteral("txt:Text (encoded):UTF8")));
    // The text export may carry a leading byte-order mark, CRLF line ends and trailing newlines;
    // these are normalised before the comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    EXPECT_EQ(text, doc.toPlainText());
}

// LibreOffice turns an HTML page into RTF through its HTML (StarWriter) import. The reader must
// then recover the text, bold and italic, a two-item list, a 2x2 table and a link, and keep the
// text through its own round trip.
TEST_F(LibreOffice, WeReadItsRtf)
{
    const QString html = writeFile(QStringLiteral("theirs.html"), QByteArrayLiteral(
        "<html><head><meta charset=\"utf-8\"></head><body>"
        "<p>Hello <b>bold</b> and <i>italic</i> \xe2\x82\xac \xc5\xa0 \xd0\x9f \xe6\x97\xa5</p>"
        "<ul><li>one</li><li>two</li></ul>"
        "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
        "<p><a href=\"https://example.org/x\">link</a> end</p></body></html>"));
    const QByteArray rtfData = convert(html, QStringLiteral("rtf"), {QStringLiteral("--infilter=HTML (StarWriter)")});
    ASSERT_TRUE(rtf::isRtf(rtfData));
    const auto doc = read(rtfData);
    EXPECT_EQ(rtf::plainText(rtfData), doc->toPlainText());
    const QString text = doc->toPlainText();
    // The first paragraph must end in a newline that separates it from the list.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hello bold and italic \u20ac \u0160 \u041f \u65e5\n"))) << qPrintable(text);
    EXPECT_EQ(rtf::countEmbeddedObjects(doc.get()), 0) << qPrintable(text);

    QTextCursor b = doc->find(QStringLiteral("bold"));
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.charFormat().fontWeight(), QFont::Bold);
    QTextCursor i = doc->find(QStringLiteral("italic"));
    ASSERT_FALSE(i.isNull());
    EXPECT_TRUE(i.charFormat().fontItalic());
    QTextCursor one = doc->find(QStringLiteral("one"));
    ASSERT_FALSE(one.isNull());
    ASSERT_TRUE(one.block().textList());
    // Both items must be in the same QTextList, not in one list each.
    EXPECT_EQ(one.block().textList(), doc->find(QStringLiteral("two")).block().textList());
    QTextTable *table = nullptr;
    // Keeps the first child frame that is a QTextTable; later frames don't replace it.
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(f);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    QTextCursor l = doc->find(QStringLiteral("link"));
    ASSERT_FALSE(l.isNull());
    EXPECT_EQ(l.charFormat().anchorHref(), QStringLiteral("https://example.org/x"));
    // And it survives our round trip.
    EXPECT_EQ(roundTrip(*doc)->toPlainText(), text);
}

// A note with lists, a table, a link, formatting and German, Cyrillic and Japanese text.
const char kNoteHtml[] =
    "<html><head><meta charset=\"utf-8\"></head><body>\n"
    "<p>Einkaufsliste f\xc3\xbcr die <b>Woche</b>: Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln, <i>sch\xc3\xb6ne</i> Stra\xc3\x9f" "e.</p>\n"
    "<ul><li>\xc3\x84pfel und Birnen</li><li>Brot vom B\xc3\xa4" "cker<ul><li>Roggen</li></ul></li></ul>\n"
    "<ol><li>\xd0\xbf\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9 \xd0\xbf\xd1\x83\xd0\xbd\xd0\xba\xd1\x82</li>"
    "<li>\xd0\xb2\xd1\x82\xd0\xbe\xd1\x80\xd0\xbe\xd0\xb9 \xd0\xbf\xd1\x83\xd0\xbd\xd0\xba\xd1\x82</li></ol>\n"
    "<table border=\"1\"><tr><td>Name</td><td>Wert</td></tr>"
    "<tr><td>\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0</td><td>\xe6\x9d\xb1\xe4\xba\xac</td></tr></table>\n"
    "<p>Siehe <a href=\"https://example.org/notiz\">die Notizseite</a> f\xc3\xbcr mehr.</p>\n"
    "<p>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80! "
    "\xd0\xad\xd1\x82\xd0\xbe \xd0\xb7\xd0\xb0\xd0\xbc\xd0\xb5\xd1\x82\xd0\xba\xd0\xb0.</p>\n"
    "<p>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88"
    "\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xa7\xe4\xbc\x9a\xe3\x81\x84"
    "\xe3\x81\xbe\xe3\x81\x97\xe3\x82\x87\xe3\x81\x86\xe3\x80\x82</p>\n"
    "</body></html>\n";

// The words of a text, without list labels ("\u2022", "1.", "a)", "iv." and the like).
QStringList wordsOf(QString text)
{
    // Static so each pattern is compiled once. The label pattern only matches a whole word: a
    // bullet sign, one to three digits with "." or ")" and an optional "(", a single letter with
    // "." or ")", or up to six Roman-numeral letters with "." or ")".
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression label(
        QStringLiteral("^([\u2022\u25e6\u25aa\u25cf\u25cb\u00b7\u2013*-]|\\(?[0-9]{1,3}[.)]|[a-zA-Z][.)]|[ivxlcIVXLC]{1,6}[.)])$"));
    // Byte-order marks are removed wherever they occur, not only at the start.
    text.remove(QChar(0xFEFF));
    QStringList words = text.split(space, Qt::SkipEmptyParts);
    words.removeIf([](const QString &w) { return label.match(w).hasMatch(); });
    return words;
}

// Runs a program to the end; its standard output, or a failure.
QByteArray runTool(const QString &exe, const QStringList &args)
{
    // Waits up to 120 s. After a kill it waits again so the process is reaped before the failure
    // is reported.
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << qPrintable(exe) << " did not finish";
        return {};
    }
    // A non-zero exit code is reported with the program's standard error, but its standard output
    // is still returned.
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(exe) << ": " << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

// Parameterised by the name of the program that writes the RTF. Because it derives from
// LibreOffice, every case needs LibreOffice for the reference text export.
class OtherWriters : public LibreOffice, public ::testing::WithParamInterface<const char *>
{
};

// The note goes through each program's RTF; quillory-cli rtf-text of that RTF must give
// the words of LibreOffice's text export of the same RTF.
TEST_P(OtherWriters, RtfTextGivesTheWordsOfLibreOfficesTextExport)
{
    const QString writer = QString::fromLatin1(GetParam());
    const QString html = writeFile(QStringLiteral("note.html"), QByteArray(kNoteHtml));
    const QString rtfPath = m_dir.filePath(QStringLiteral("note-%1.rtf").arg(writer));
    // LibreOffice's RTF comes back through convert and is stored under rtfPath. The other programs
    // write rtfPath themselves.
    if (writer == u"libreoffice") {
        writeFile(QFileInfo(rtfPath).fileName(), convert(html, QStringLiteral("rtf"), {QStringLiteral("--infilter=HTML (StarWriter)")}));
    } else {
        const QString exe = QStandardPaths::findExecutable(writer);
        if (exe.isEmpty())
            GTEST_SKIP() << qPrintable(writer) << " is not installed; the comparison of its RTF is skipped";
        // abiword takes the output path in --to-name. pandoc gets -s so it writes a complete RTF
        // document rather than a fragment.
        if (writer == u"abiword")
            runTool(exe, {QStringLiteral("--to=rtf"), QStringLiteral("--to-name=") + rtfPath, html});
        else
            runTool(exe, {QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"), QStringLiteral("rtf"),
                          QStringLiteral("-s"), QStringLiteral("-o"), rtfPath, html});
    }
    QFile rtfFile(rtfPath);
    ASSERT_TRUE(rtfFile.open(QIODevice::ReadOnly)) << qPrintable(rtfPath);
    // Fails here when the program wrote nothing or something other than RTF.
    ASSERT_TRUE(rtf::isRtf(rtfFile.readAll()));

    const QString theirs = QString::fromUtf8(convert(rtfPath, QStringLiteral("txt:Text (encoded):UTF8")));
    // QUILLORY_CLI_PATH is a build-time macro naming the command-line tool, whose rtf-text command
    // prints the text on standard output.
    const QString ours = QString::fromUtf8(runTool(QStringLiteral(QUILLORY_CLI_PATH), {QStringLiteral("rtf-text"), rtfPath}));
    const QStringList expected = wordsOf(theirs);
    // Requiring at least 30 words keeps an empty or failed export from matching an empty result.
    ASSERT_GE(expected.size(), 30) << qPrintable(theirs);
    // Joining with single spaces compares the words and their order while ignoring line breaks and
    // spacing.
    EXPECT_EQ(wordsOf(ours).join(u' '), expected.join(u' '));
}

// Each instance is named after its program, for example
// Rtf/OtherWriters.RtfTextGivesTheWordsOfLibreOfficesTextExport/pandoc.
INSTANTIATE_TEST_SUITE_P(Rtf, OtherWriters, ::testing::Values("libreoffice", "abiword", "pandoc"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
