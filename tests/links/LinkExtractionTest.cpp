// The link under the caret of a line: web, network, local and mail links between other words,
// paths with blanks, Windows and Linux paths, and the joining of wrapped lines.
#include "editing/links/LinkExtraction.h"

#include "tests/support/TableTests.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QDir>
#include <QSet>

using links::LinkKind;

namespace {

struct ExtractCase
{
    const char *name;
    const char *line;
    const char *caretAt; // the caret stands on the first character of this text in the line
    int caretOffset;     // ... moved by this many characters
    const char *expected;
    LinkKind kind;
    links::LinkPlace place = links::LinkPlace::Line; // where the line is written
};

void PrintTo(const ExtractCase &c, std::ostream *os) { *os << c.name; }

// Files and folders that exist for the table: everything else does not.
const QSet<QString> kExisting{
    QStringLiteral("/home/anna/My Notes/plan.txt"),
    QStringLiteral("/home/anna/report.txt"),
    QStringLiteral("/srv/tools/run.sh"),
    QStringLiteral("C:\\Temp\\x.txt"),
};

bool exists(const QString &path) { return kExisting.contains(path); }

class Extract : public ::testing::TestWithParam<ExtractCase>
{
};

TEST_P(Extract, TakesTheLinkUnderTheCaret)
{
    const ExtractCase &c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    const int at = int(line.indexOf(QString::fromUtf8(c.caretAt)));
    ASSERT_GE(at, 0) << "caret text not in the line";
    const links::LinkAtCaret link = links::extractLinkAtCaret(line, at + c.caretOffset + 1, exists, c.place);
    EXPECT_EQ(link.text.toStdString(), std::string(c.expected));
    EXPECT_EQ(int(link.kind), int(c.kind));
    if (*c.expected)
        EXPECT_EQ(line.mid(link.start, link.text.size()), link.text);
}


INSTANTIATE_TEST_SUITE_P(
    Lines, Extract,
    ::testing::Values(
        // Web addresses between words end at single blanks; punctuation around them stays out.
        ExtractCase{"web between words", "see www.example.com today", "www", 0, "www.example.com", LinkKind::Web},
        ExtractCase{"web in brackets", "(see http://example.com/a?b=1).", "http", 3,
                    "http://example.com/a?b=1", LinkKind::Web},
        ExtractCase{"ftp and news", "get ftp.example.org now", "ftp", 0, "ftp.example.org", LinkKind::Web},
        // A path with single blanks is taken whole; two blanks or a tab end it.
        ExtractCase{"Windows path with blanks", "Report C:\\My Files\\a.txt  more words", "Files", 0,
                    "C:\\My Files\\a.txt", LinkKind::LocalPath},
        ExtractCase{"path ends at a tab", "C:\\My Files\\a.txt\tnext", "next", 0, "next", LinkKind::None},
        // The selection of a double click may start on the drive letter, the colon or the backslash.
        ExtractCase{"on the drive letter", "the file C:\\Temp\\x.txt is new", "C:", 0, "C:\\Temp\\x.txt",
                    LinkKind::LocalPath},
        ExtractCase{"on the colon", "the file C:\\Temp\\x.txt is new", "C:", 1, "C:\\Temp\\x.txt", LinkKind::LocalPath},
        ExtractCase{"on the backslash", "the file C:\\Temp\\x.txt is new", "C:", 2, "C:\\Temp\\x.txt",
                    LinkKind::LocalPath},
        // A caret on a blank inside a path keeps the blank; words after an existing path are not in it.
        ExtractCase{"caret on a blank in a path", "open /home/anna/My Notes/plan.txt soon", "My", 2,
                    "/home/anna/My Notes/plan.txt", LinkKind::LocalPath},
        ExtractCase{"words after the path", "/home/anna/report.txt is ready", "report", 0, "/home/anna/report.txt",
                    LinkKind::LocalPath},
        ExtractCase{"word after the path", "/home/anna/report.txt is ready", "ready", 0, "ready", LinkKind::None},
        // Other links on a line with a path keep their own boundaries.
        ExtractCase{"web after a path", "C:\\Temp\\x.txt see www.a.com now", "www", 0, "www.a.com", LinkKind::Web},
        ExtractCase{"mail after a network path", "\\\\srv\\share mail bob@x.org today", "bob", 0, "bob@x.org",
                    LinkKind::Mail},
        // Network paths: from their two backslashes on, also after other words.
        ExtractCase{"network after words", "on the server \\\\srv\\share\\dir", "srv", 0, "\\\\srv\\share\\dir",
                    LinkKind::NetworkPath},
        ExtractCase{"network at the start", "\\\\srv\\share\\dir", "share", 0, "\\\\srv\\share\\dir",
                    LinkKind::NetworkPath},
        ExtractCase{"Linux network", "at //srv/share/x.odt", "srv", 0, "//srv/share/x.odt", LinkKind::NetworkPath},
        ExtractCase{"smb address", "at smb://srv/share", "smb", 0, "smb://srv/share", LinkKind::NetworkPath},
        // Linux local paths.
        ExtractCase{"home path", "todo in ~/notes/todo.txt.", "notes", 0, "~/notes/todo.txt", LinkKind::LocalPath},
        ExtractCase{"two paths with one blank", "/a/b /c/d", "/c", 0, "/c/d", LinkKind::LocalPath},
        ExtractCase{"script path", "run /srv/tools/run.sh now", "tools", 0, "/srv/tools/run.sh", LinkKind::LocalPath},
        ExtractCase{"lone slash is no path", "and / or", "/", 0, "/", LinkKind::None},
        ExtractCase{"slash inside a word", "and/or", "or", 0, "and/or", LinkKind::None},
        // Mail: an at sign after the first character.
        ExtractCase{"mail", "Write to anna@example.org.", "anna", 2, "anna@example.org", LinkKind::Mail},
        ExtractCase{"at sign first", "meet @home", "@home", 0, "@home", LinkKind::None},
        ExtractCase{"mailto kept", "MAILTO:Bob@x.de", "Bob", 0, "MAILTO:Bob@x.de", LinkKind::Mail},
        // The caret right after a word counts as on it; on a blank between words it finds nothing.
        ExtractCase{"caret at the end", "see www.a.com", "com", 3, "www.a.com", LinkKind::Web},
        ExtractCase{"caret between blanks", "a  b", " ", 1, "", LinkKind::None},
        // A text field has no web kind: its own link click opens web addresses. A web-looking
        // word with an at sign is a mail address there, one without is a plain word.
        ExtractCase{"web with an at sign in a line", "see www.a@b.com now", "www", 0, "www.a@b.com", LinkKind::Web},
        ExtractCase{"web with an at sign in a field", "see www.a@b.com now", "www", 0, "www.a@b.com", LinkKind::Mail,
                    links::LinkPlace::TextField},
        ExtractCase{"http with a user in a field", "ask http://u@h.com.", "h.com", 0, "http://u@h.com", LinkKind::Mail,
                    links::LinkPlace::TextField},
        // An at sign after the host is part of the address the field opens itself: no mail.
        ExtractCase{"web with an at sign in its path in a field", "see https://h.org/@u/p now", "h.org", 0,
                    "https://h.org/@u/p", LinkKind::None, links::LinkPlace::TextField},
        ExtractCase{"www with an at sign in its path in a field", "see www.h.org/@u now", "@u", 0, "www.h.org/@u",
                    LinkKind::None, links::LinkPlace::TextField},
        ExtractCase{"web in a field", "see www.example.com today", "example", 0, "www.example.com", LinkKind::None,
                    links::LinkPlace::TextField},
        ExtractCase{"mail in a field", "Write to anna@example.org.", "anna", 2, "anna@example.org", LinkKind::Mail,
                    links::LinkPlace::TextField},
        ExtractCase{"path in a field", "the file C:\\Temp\\x.txt is new", "C:", 0, "C:\\Temp\\x.txt",
                    LinkKind::LocalPath, links::LinkPlace::TextField},
        ExtractCase{"network path in a field", "at //srv/share/x.odt", "srv", 0, "//srv/share/x.odt",
                    LinkKind::NetworkPath, links::LinkPlace::TextField}),
    testsupport::RowName());

TEST(Extract, PathNotFoundIsTakenToItsEnd)
{
    // Nothing of it exists: the whole run up to the two blanks is the path, as written.
    const auto link = links::extractLinkAtCaret(u"D:\\Old Stuff\\gone.txt  x", 1, exists);
    EXPECT_EQ(link.text, QStringLiteral("D:\\Old Stuff\\gone.txt"));
    EXPECT_EQ(link.kind, LinkKind::LocalPath);
    // Words without a folder separator after a missing path are not part of it.
    EXPECT_EQ(links::extractLinkAtCaret(u"old C:\\Gone\\x.txt here", 6, exists).text, QStringLiteral("C:\\Gone\\x.txt"));
    const auto word = links::extractLinkAtCaret(u"old C:\\Gone\\x.txt here", 20, exists);
    EXPECT_EQ(word.text, QStringLiteral("here"));
    EXPECT_EQ(word.kind, LinkKind::None);
}

// Lines far longer than any link (a pasted log, a description line of 64 K characters): the
// link under the caret is found with a handful of looks at the file system, none of them at a
// text longer than a link can be, however long the line and however many blanks and paths it has.
struct LongLineCase
{
    const char *name;
    const char *head;    // written once at the start
    const char *repeat;  // then written this often
    int times;
    const char *tail;    // and once at the end
    const char *caretAt; // the caret stands on the first character of this text
    const char *expected;
    LinkKind kind;
};

void PrintTo(const LongLineCase &c, std::ostream *os) { *os << c.name; }

class LongLine : public ::testing::TestWithParam<LongLineCase>
{
};

TEST_P(LongLine, LooksOnlyAroundTheCaretAndAsksTheFileSystemAFewTimes)
{
    const LongLineCase &c = GetParam();
    QString line = QString::fromUtf8(c.head);
    const QString unit = QString::fromUtf8(c.repeat);
    for (int i = 0; i < c.times; ++i)
        line += unit;
    line += QString::fromUtf8(c.tail);
    ASSERT_GT(line.size(), 4 * links::kLinkReach);
    const int at = int(line.indexOf(QString::fromUtf8(c.caretAt)));
    ASSERT_GE(at, 0) << "caret text not in the line";

    int asked = 0;
    qsizetype longestAsked = 0;
    const auto countingExists = [&](const QString &path) {
        ++asked;
        longestAsked = std::max(longestAsked, path.size());
        return exists(path);
    };
    const links::LinkAtCaret link = links::extractLinkAtCaret(line, at + 1, countingExists);
    EXPECT_EQ(link.text.toStdString(), std::string(c.expected));
    EXPECT_EQ(int(link.kind), int(c.kind));
    EXPECT_LE(asked, links::kMaxExistenceTests);
    EXPECT_LE(longestAsked, qsizetype(links::kLinkReach));
}

INSTANTIATE_TEST_SUITE_P(
    HostileLines, LongLine,
    ::testing::Values(
        // A drive path followed by thousands of single-blank words: every blank is a possible end.
        LongLineCase{"drive path before many words", "C:\\Temp\\x.txt", " word", 5000, "", "C:", "C:\\Temp\\x.txt",
                     LinkKind::LocalPath},
        // The same with the caret far along the line, on a word after it.
        LongLineCase{"word far after a path", "C:\\Temp\\x.txt", " word", 5000, " last", "last", "last",
                     LinkKind::None},
        // A folder with a blank whose existing end comes before thousands of words.
        LongLineCase{"path with a blank before many words", "open /home/anna/My Notes/plan.txt", " and", 5000, "",
                     "Notes", "/home/anna/My Notes/plan.txt", LinkKind::LocalPath},
        // Thousands of paths on one line: only the one under the caret is looked up.
        LongLineCase{"many paths", "", "/srv/tools/run.sh ", 1500, "/home/anna/report.txt", "/home/anna",
                     "/home/anna/report.txt", LinkKind::LocalPath},
        // A mail address after a very long stretch of blanks and words.
        LongLineCase{"mail at the end", "", "a  ", 8000, "write bob@x.org", "bob", "bob@x.org", LinkKind::Mail},
        // One word of 20 000 characters is longer than any link: no link, nothing looked up.
        LongLineCase{"one endless path", "/", "abcd", 5000, "", "abcd", "", LinkKind::None}),
    testsupport::RowName());

struct JoinCase
{
    const char *name;
    std::vector<const char *> lines;
    const char *expected;
};

void PrintTo(const JoinCase &c, std::ostream *os) { *os << c.name; }

class Join : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(Join, JoinsOnlyLinesThatContinueTheLink)
{
    QStringList lines;
    for (const char *l : GetParam().lines)
        lines << QString::fromUtf8(l);
    EXPECT_EQ(links::joinLinkLines(lines).toStdString(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    WrappedLines, Join,
    ::testing::Values(
        JoinCase{"path over two lines", {"C:\\Temp\\My ", "Folder\\x.txt"}, "C:\\Temp\\My Folder\\x.txt"},
        JoinCase{"at most two more lines", {"a ", "b ", "c ", "d"}, "a b c "},
        JoinCase{"second network path", {"\\\\srv\\a ", "\\\\srv\\b"}, "\\\\srv\\a "},
        JoinCase{"second drive path", {"C:\\a ", "D:\\b"}, "C:\\a "},
        JoinCase{"second Linux path", {"/home/a ", "/home/b"}, "/home/a "},
        JoinCase{"Linux network path", {"/home/a ", "//srv/b"}, "/home/a "},
        JoinCase{"web address", {"C:\\a ", "www.x.org"}, "C:\\a "},
        JoinCase{"numbered item", {"C:\\a ", "(1) first"}, "C:\\a "},
        JoinCase{"bracket item", {"C:\\a ", "[12] first"}, "C:\\a "},
        JoinCase{"bracket far away", {"C:\\a ", "(a long remark) x"}, "C:\\a (a long remark) x"},
        JoinCase{"mail address", {"C:\\a ", "to bob@x.org"}, "C:\\a "},
        JoinCase{"stops at the first", {"C:\\a ", "(1) x", "y"}, "C:\\a "}),
    testsupport::RowName());

TEST(LinkPaths, MapToTheLocalFileSystemAndNetworkAddresses)
{
    EXPECT_EQ(links::localPathOf(u"~/a b/c.txt"), QDir::homePath() + QStringLiteral("/a b/c.txt"));
    EXPECT_EQ(links::localPathOf(u"file:///tmp/x%20y.txt"), QStringLiteral("/tmp/x y.txt"));
    EXPECT_EQ(links::localPathOf(u"C:\\x"), QStringLiteral("C:\\x"));
    EXPECT_EQ(links::networkUrlOf(u"\\\\srv\\share\\a b.odt"), QStringLiteral("smb://srv/share/a b.odt"));
    EXPECT_EQ(links::networkUrlOf(u"//srv/share"), QStringLiteral("smb://srv/share"));
    EXPECT_EQ(links::networkUrlOf(u"SMB://srv/share"), QStringLiteral("smb://srv/share"));
}

} // namespace
