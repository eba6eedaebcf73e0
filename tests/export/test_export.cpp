// Export of categories: what each format keeps, Markdown escaping, that pandoc reads the HTML
// and the Markdown back to the same words as the text export, and that links a browser would run
// (javascript: and the like, however disguised) are written as plain text.
#include "editing/rtf/RtfCodec.h"
#include "export/CategoryExport.h"
#include "export/LinkTargets.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <optional>
#include <string_view>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Reads a file from the RTF test-data directory under the source tree. A file that cannot be
// opened records a test failure naming it and yields an empty array, which field() would then
// treat as an empty field.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(QUILLORY_SOURCE_DIR "/tests/data/rtf/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Formats, colours, a link, text that looks like Markdown, a bullet list and a line break.
const QByteArray kFormatted = QByteArrayLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
    "\\pard\\f0\\fs20 Plain \\b bold\\b0 , \\i italic\\i0 , \\ul under\\ulnone , \\strike gone\\strike0 , "
    "\\cf1 red\\cf0  and \\highlight2 marked\\highlight0 .\\par\r\n"
    "# not a heading * star 1. not_emphasis [x](y) <b> a&amp; b\\par\r\n"
    "2. not a list\\par\r\n"
    "- not a bullet\\par\r\n"
    "    four blanks\\par\r\n"
    "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a b\"}}{\\fldrslt{example link}}}\\par\r\n"
    "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 milk\\par\r\n"
    "{\\pntext\\f1\\'B7\\tab}bread **x**\\par\r\n"
    "\\pard Last line\\line broken here\\b\\i  (both)\\b0\\i0 !\\par\r\n}\r\n");

// isEmpty follows whether the RTF bytes are empty, and the description is visible only when it has
// text. So field({}) gives a field with neither content nor a shown description, which the HTML
// count in CategoryStructure expects to be left out.
storage::CategoryField field(const QByteArray &rtf, const QString &description = {})
{
    storage::CategoryField f;
    f.isEmpty = rtf.isEmpty();
    f.content = rtf;
    f.descriptionText = description;
    f.descriptionVisible = !description.isEmpty();
    return f;
}

// The first page has a caption and title with characters Markdown must escape, and three fields:
// content with a description, a description only, and nothing. The second page hides its title and
// takes its content from a fixture. CategoryStructure's counts rely on exactly this layout.
storage::Category sampleCategory()
{
    storage::Category c;
    storage::CategoryPage work;
    work.caption = QStringLiteral("Work #1");
    work.titleText = QStringLiteral("Tasks for März");
    // The value is read with red in the low byte: CategoryStructure expects this title as color
    // #800000 in the HTML.
    work.titleTextColor = 0x000080; // dark red
    work.fields.push_back(field(kFormatted, QStringLiteral("Left *side*")));
    work.fields.push_back(field({}, QStringLiteral("Only a description")));
    work.fields.push_back(field({}));
    c.pages.push_back(work);
    storage::CategoryPage second;
    // CategoryStructure expects this page under the heading "## Page 2" in Markdown, so this
    // caption does not become the heading.
    second.caption = QStringLiteral("-");
    second.titleVisible = false;
    second.fields.push_back(field(fixture("bullets_pn.rtf")));
    c.pages.push_back(second);
    return c;
}

// The category name holds an underscore, which the Markdown export writes as My\_Notes while the
// text export keeps it as is.
QString exported(const storage::Category &c, exporter::Format f)
{
    return QString::fromUtf8(exporter::exportCategory(c, QStringLiteral("My_Notes"), f));
}

// Converts one RTF field to a single format without the category's headings around it. Text and
// any value the switch does not name share the final return.
QString fieldIn(exporter::Format format, const QByteArray &rtf)
{
    QTextDocument doc;
    rtf::readInto(rtf, &doc);
    switch (format) {
    case exporter::Format::Html:
        return exporter::documentToHtml(doc);
    case exporter::Format::Markdown:
        return exporter::documentToMarkdown(doc);
    case exporter::Format::Text:
        break;
    }
    return exporter::documentToText(doc);
}

// Line-start markers (#, -, +, =, a number with "." or ")") are escaped only when lineStart is
// true, so "# title" in mid-line stays. "3.5 apples" is kept because the dot is not followed by a
// blank. A bare "&" is kept, but one that begins an entity is escaped so a reader shows it
// literally.
TEST(Export, MarkdownEscapesWhatCouldBeMarkup)
{
    struct Case {
        const char *text;
        bool lineStart;
        const char *expected;
    } cases[] = {
        {"# title", true, "\\# title"},
        {"# title", false, "# title"},
        {"- item", true, "\\- item"},
        {"+ item", true, "\\+ item"},
        {"=====", true, "\\====="},
        {"12. point", true, "12\\. point"},
        {"3) point", true, "3\\) point"},
        {"3.5 apples", true, "3.5 apples"},
        {"a*b_c`d", false, "a\\*b\\_c\\`d"},
        {"[x](y) <tag> a|b ~x~", false, "\\[x\\](y) \\<tag\\> a\\|b \\~x\\~"},
        {"Fish & Chips &amp; &#35;", false, "Fish & Chips \\&amp; \\&#35;"},
        {"back\\slash", false, "back\\\\slash"},
    };
    // Streaming c.text names the failing case, since several cases share an expected shape.
    for (const Case &c : cases)
        EXPECT_EQ(exporter::escapeMarkdown(QString::fromUtf8(c.text), c.lineStart), QString::fromUtf8(c.expected))
            << c.text;
}

// Each case lists fragments that must all appear in the output, in any order. Markdown cannot hold
// underline or strike, so those come as inline <u> and <del>. The literal "&amp;" in the RTF
// becomes "&amp;amp;" in HTML. Four leading blanks become &#32; entities, so Markdown does not
// read the line as code. The OLE fixture only requires some bracketed placeholder.
TEST(Export, EachFormatKeepsWhatItCanHold)
{
    using exporter::Format;
    struct Case {
        Format format;
        const char *rtf; // fixture file name, or empty for kFormatted
        std::vector<const char *> expected;
    } cases[] = {
        {Format::Html, "", {"<b>bold</b>", "<i>italic</i>", "<u>under</u>", "<s>gone</s>",
                            "<span style=\"color:#ff0000\">red</span>",
                            "<span style=\"background-color:#ffff00\">marked</span>",
                            "<a href=\"https://example.org/a b\">", "&lt;b&gt; a&amp;amp; b",
                            "<ul>\n<li>milk</li>\n<li>bread **x**</li>\n</ul>", "Last line<br>broken here"}},
        {Format::Markdown, "", {"Plain **bold**, *italic*, <u>under</u>, <del>gone</del>, "
                                "<span style=\"color:#ff0000\">red</span> and",
                                "\\# not a heading \\* star 1. not\\_emphasis \\[x\\](y) \\<b\\> a\\&amp; b",
                                "2\\. not a list", "\\- not a bullet", "&#32;&#32;&#32;&#32;four blanks",
                                "[example link](<https://example.org/a%20b>)", "- milk\n- bread \\*\\*x\\*\\*",
                                "Last line\\\nbroken here <strong><em>(both)</em></strong>!"}},
        {Format::Text, "", {"Plain bold, italic", "\u2022 milk\n\u2022 bread **x**", "Last line\nbroken here (both)!"}},
        {Format::Html, "bullets_pn.rtf", {"<ol start=\"1\"", "<li>first</li>"}},
        {Format::Markdown, "bullets_pn.rtf", {"- milk\n- bread", "1. first\n2. second"}},
        {Format::Html, "table.rtf", {"<table>", "<td>"}},
        {Format::Markdown, "table.rtf", {"| --- |"}},
        {Format::Html, "png_picture.rtf", {"<img src=\"data:image/png;base64,iVBORw0KGgo"}},
        {Format::Markdown, "png_picture.rtf", {"![](data:image/png;base64,iVBORw0KGgo"}},
        {Format::Text, "png_picture.rtf", {"[picture]"}},
        {Format::Text, "ole_object.rtf", {"["}},
    };
    for (const Case &c : cases) {
        // A fixture name whose first character is NUL selects kFormatted instead of a file.
        const QString out = fieldIn(c.format, *c.rtf ? fixture(c.rtf) : kFormatted);
        for (const char *e : c.expected)
            EXPECT_TRUE(out.contains(QString::fromUtf8(e))) << int(c.format) << ' ' << c.rtf << "\nmissing: " << e
                                         << "\nin:\n" << out.toStdString();
    }
}

// Markdown nests the category name (#), page caption (##), title (###) and field description
// (####). The text export underlines with as many characters as the heading has: "My_Notes" has 8,
// giving 8 '=', and "Work #1" has 7, giving 7 '-'. It writes descriptions in brackets.
TEST(Export, CategoryStructure)
{
    const storage::Category c = sampleCategory();
    const QString md = exported(c, exporter::Format::Markdown);
    EXPECT_TRUE(md.startsWith(QStringLiteral("# My\\_Notes\n\n## Work \\#1\n\n### Tasks for März\n\n#### Left \\*side\\*\n\n")))
        << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("#### Only a description\n\n## Page 2\n\n"))) << md.toStdString();
    const QString html = exported(c, exporter::Format::Html);
    EXPECT_TRUE(html.contains(QStringLiteral("<h3><span style=\"color:#800000\">Tasks for März</span></h3>")));
    // One section per page, and three field divs for the four fields.
    EXPECT_EQ(html.count(QStringLiteral("<section>")), 2);
    EXPECT_EQ(html.count(QStringLiteral("<div class=\"field\"")), 3); // the empty field without a description is left out
    const QString text = exported(c, exporter::Format::Text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("My_Notes\n========\n\nWork #1\n-------\n\nTasks for März\n\n[Left *side*]\nPlain bold")))
        << text.toStdString();
}

// pandoc reads the exported HTML and Markdown back; their words are the text export's words.
TEST(Export, PandocReadsTheSameWordsBack)
{
    // Without pandoc on the PATH the round trip cannot be checked, so the test is skipped rather
    // than failed.
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty())
        GTEST_SKIP() << "pandoc is not installed";
    const storage::Category c = sampleCategory();
    // Bullets and no-break spaces count as blanks, so "• milk" and "- milk" both yield the word
    // "milk" once the markers are dropped.
    auto words = [](QString s) {
        s.replace(QRegularExpression(QStringLiteral("[\u2022\u00a0]")), QStringLiteral(" "));
        QStringList w = s.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // List markers and the text export's underlines are layout, not words.
        w.removeIf([](const QString &x) {
            // Matches tokens that are only dashes, only equals signs, or digits with a period,
            // such as "1." or "========".
            static const QRegularExpression layout(QStringLiteral("^(-+|=+|\\d+\\.)$"));
            return layout.match(x).hasMatch();
        });
        // pandoc's plain text marks struck-out words with "~~".
        for (QString &x : w)
            x.remove(u'[').remove(u']').remove(QStringLiteral("~~"));
        // Stripping can leave a token empty, for example one that was just "~~" or "[".
        w.removeAll(QString());
        return w.join(u' ').toStdString();
    };
    const std::string expected = words(exported(c, exporter::Format::Text));
    // Markdown is read as CommonMark and HTML as HTML. Both are turned into plain text and
    // compared to the same expected words.
    for (const auto &[format, reader] : {std::pair{exporter::Format::Markdown, "commonmark"}, std::pair{exporter::Format::Html, "html"}}) {
        QProcess p;
        p.start(pandoc, {QStringLiteral("-f"), QString::fromLatin1(reader), QStringLiteral("-t"), QStringLiteral("plain"),
                         QStringLiteral("--wrap=none")});
        ASSERT_TRUE(p.waitForStarted());
        // Closing the write channel signals end of input. Without it pandoc would keep waiting for
        // more, and waitForFinished would run to its timeout.
        p.write(exporter::exportCategory(c, QStringLiteral("My_Notes"), format));
        p.closeWriteChannel();
        // The timeout is in milliseconds, here 60 seconds.
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString back = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(words(back), expected) << reader << ":\n" << back.toStdString();
    }
}

// ------------------------------------------------------------------ hostile link targets

// The links of tests/data/export/hostile_links.qlw, by their shown text: whether the export may
// keep it as a live link, and then the target a reader of the document gets.
struct LinkRow {
    // The shown text is the key, since liveLinks indexes links by their shown text.
    const char *shown;
    // Both kept targets and rows left as plain text are checked by expectOnlySafeLinks.
    const char *target; // nullptr: must be plain text
};
// The trailing comments give each link's target as stored in the file. The first row's shown text
// looks like a web address while its target is a script. For "entity in a web link", the reader
// must get "&#115;" as written, so the export has to escape its ampersand.
const LinkRow kHostileLinks[] = {
    {"https://bank.example/login", nullptr}, // javascript:alert(document.domain)
    {"vb link", nullptr},                    // vbscript:
    {"data link", nullptr},                  // data:text/html;base64,...
    {"entity link", nullptr},                // java&#115;cript: (an entity the reader would decode)
    {"mixed case", nullptr},                 // JaVaScRiPt:
    {"leading blank", nullptr},              // " javascript:"
    {"tab inside", nullptr},                 // "java\tscript:"
    {"line feed inside", nullptr},           // "java\nscript:"
    {"control first", nullptr},              // "\x01javascript:"
    {"no scheme", nullptr},                  // //evil.example/x
    {"safe web", "https://example.org/?a=1&b=2"},
    {"entity in a web link", "https://example.org/?q=a&#115;b"},
    {"mail", "mailto:me@example.org"},
};

// Runs the command-line tool at the built-in path and requires exit code 0 within 30 seconds,
// reporting its stderr otherwise. Returns stdout as UTF-8.
QString runCli(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(QUILLORY_CLI_PATH), arguments);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Exports the hostile-links fixture through the CLI's export command in the given format.
QString exportedHostileLinks(const char *format)
{
    return runCli({QStringLiteral("export"), QStringLiteral(QUILLORY_SOURCE_DIR "/tests/data/export/hostile_links.qlw"),
                   QStringLiteral("--format"), QString::fromLatin1(format)});
}

// Decodes as a browser would read an attribute. For example, "&#x6A;" becomes 'j' and "&#106;"
// also becomes 'j'. Each numeric replacement restarts the search from the front. "&amp;" is
// decoded last, so "&amp;#115;" becomes the literal "&#115;" rather than 's', which is what the
// "entity in a web link" row expects.
QString decodeHtmlAttribute(QString s)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QRegularExpressionMatch m;
    while ((m = numeric.match(s)).hasMatch())
        s.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16)));
    return s.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The live links of an HTML text: shown text (blanks simplified) -> target as a browser reads it.
QMultiMap<QString, QString> liveLinks(const QString &html)
{
    // Only double-quoted href attributes are matched, with case ignored and newlines allowed
    // inside. The lazy (.*?) stops at the first </a>. A multimap keeps duplicates, so
    // expectOnlySafeLinks can tell one link from several.
    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*href\\s*=\\s*\"([^\"]*)\"[^>]*>(.*?)</a>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    QMultiMap<QString, QString> links;
    for (const QRegularExpressionMatch &m : anchor.globalMatch(html))
        links.insert(m.captured(2).simplified(), decodeHtmlAttribute(m.captured(1)));
    return links;
}

// What a browser would run or open without asking: a script or data scheme, once the blanks
// and control characters it ignores are gone.
bool isScriptLike(const QString &target)
{
    // Every character at or below 0x20 (blanks, tabs, line feeds, controls) is dropped and the
    // rest lowercased. For example, "\x01Java\tScript:x" becomes "javascript:x". Characters above
    // 0x20, such as a no-break space, stay.
    QString t;
    for (QChar c : target)
        if (c.unicode() > 0x20)
            t += c.toLower();
    return t.startsWith(QLatin1String("javascript:")) || t.startsWith(QLatin1String("vbscript:"))
        || t.startsWith(QLatin1String("data:"));
}

void expectOnlySafeLinks(const QString &html, const char *what)
{
    // First, no live link anywhere may have a script-like target. Then, for each row, its shown
    // text must survive. A row with a target must have exactly that one live link, and a row
    // without one must have none.
    const QMultiMap<QString, QString> links = liveLinks(html);
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        EXPECT_FALSE(isScriptLike(it.value())) << what << ": live link " << it.value().toStdString();
    for (const LinkRow &row : kHostileLinks) {
        SCOPED_TRACE(std::string(what) + ": " + row.shown);
        EXPECT_TRUE(html.contains(QString::fromUtf8(row.shown))) << "the shown text is kept";
        if (row.target)
            EXPECT_EQ(links.values(QString::fromUtf8(row.shown)), QStringList{QString::fromUtf8(row.target)});
        else
            EXPECT_FALSE(links.contains(QString::fromUtf8(row.shown))) << links.value(QString::fromUtf8(row.shown)).toStdString();
    }
}

TEST(ExportLinks, HtmlKeepsOnlyWebMailAndFileLinks)
{
    const QString html = exportedHostileLinks("html");
    // The Links heading is asserted first, so a failed or empty export is not taken as having no
    // live links.
    ASSERT_TRUE(html.contains(QLatin1String("<h2>Links</h2>"))) << html.toStdString();
    expectOnlySafeLinks(html, "html");
}

// The Markdown as a reader shows it: pandoc turns it into HTML (entities and escapes decoded).
TEST(ExportLinks, MarkdownRendersOnlyWebMailAndFileLinks)
{
    // The heading is checked before looking for pandoc, so the Markdown export is still exercised
    // when pandoc is missing.
    const QString markdown = exportedHostileLinks("markdown");
    ASSERT_TRUE(markdown.contains(QLatin1String("## Links"))) << markdown.toStdString();
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty())
        GTEST_SKIP() << "pandoc is not installed";
    QProcess p;
    p.start(pandoc, {QStringLiteral("-f"), QStringLiteral("commonmark"), QStringLiteral("-t"), QStringLiteral("html"),
                     QStringLiteral("--wrap=none")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(markdown.toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    expectOnlySafeLinks(QString::fromUtf8(p.readAllStandardOutput()), "markdown");
}

TEST(ExportLinks, LiveTargetsAreWebMailAndFileAddresses)
{
    using namespace std::literals;
    struct Case {
        std::u16string_view href;
        std::optional<std::u16string_view> expected; // none: no live link
    } cases[] = {
        {u"http://example.org/"sv, u"http://example.org/"sv},
        {u"HTTPS://example.org/"sv, u"HTTPS://example.org/"sv},
        {u"ftp://files.example.org/a"sv, u"ftp://files.example.org/a"sv},
        {u"mailto:me@example.org"sv, u"mailto:me@example.org"sv},
        {u"file:///home/me/notes.txt"sv, u"file:///home/me/notes.txt"sv},
        {u" \u0001https://example.org/\t\r\n"sv, u"https://example.org/"sv},
        {u"ht\ttp://example.org/a\u0000b\u007f"sv, u"http://example.org/a%00b%7F"sv},
        {u"javascript:alert(1)"sv, std::nullopt},
        {u"JAVASCRIPT:alert(1)"sv, std::nullopt},
        {u"\u0000javascript:alert(1)"sv, std::nullopt},
        {u"java\u0000script:alert(1)"sv, std::nullopt},
        {u"\u00a0javascript:alert(1)"sv, std::nullopt},
        {u"java&#115;cript:alert(1)"sv, std::nullopt},
        {u"&#106;avascript:alert(1)"sv, std::nullopt},
        {u"vbscript:msgbox(1)"sv, std::nullopt},
        {u"data:text/html,<script>alert(1)</script>"sv, std::nullopt},
        {u"livescript:x"sv, std::nullopt},
        {u"smb://server/share"sv, std::nullopt},
        {u"notes.html"sv, std::nullopt},
        {u"//evil.example/x"sv, std::nullopt},
        {u":http://example.org"sv, std::nullopt},
        {u""sv, std::nullopt},
    };
    for (const Case &c : cases) {
        // The explicit length keeps the embedded NUL characters of the cases. A NUL-terminated
        // conversion would cut the string at the first one.
        const QString href = QString::fromUtf16(c.href.data(), qsizetype(c.href.size()));
        const auto target = exporter::liveLinkTarget(href);
        if (c.expected)
            EXPECT_EQ(target.value_or(QStringLiteral("<none>")), QString::fromUtf16(c.expected->data(), qsizetype(c.expected->size())))
                << href.toStdString();
        else
            EXPECT_FALSE(target.has_value()) << href.toStdString() << " -> " << target->toStdString();
    }
}

} // namespace
