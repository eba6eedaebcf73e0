// What a link may hand to the desktop: mail addresses rebuilt from their recipients and the
// header fields a mail program fills in; files judged by what they are (documents are opened,
// everything else is shown in the file manager); looks at the file system that do not answer.
#include "editing/links/FileProbe.h"
#include "editing/links/MailtoAddress.h"
#include "editing/links/OpeningPolicy.h"
#include "tests/links/ZipFixture.h"
#include "tests/support/TableTests.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <sys/stat.h>

using links::LocalTarget;

namespace {

// ---------------------------------------------------------------- mail addresses

struct MailCase
{
    // Shown as the row's label through PrintTo, so a failure names the case instead of printing
    // the strings.
    const char *name;
    // The text as a user typed it, with or without the mailto scheme; read as UTF-8 before it
    // reaches safeMailtoAddress.
    const char *written;
    const char *expected; // "" when nothing is to be opened
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so it has to
// stay in the same namespace as MailCase.
void PrintTo(const MailCase &c, std::ostream *os) { *os << c.name; }

class Mailto : public ::testing::TestWithParam<MailCase>
{
};

// Each row makes two checks. The built address must equal the expected text, and building again
// from that output must change nothing. The second check catches double encoding: a subject such
// as x%27%2C... fed back in must stay %27 and not become %2527. An expected empty result must also
// build to empty.
TEST_P(Mailto, KeepsOnlyRecipientsAndTheHeadersAMailProgramFillsIn)
{
    const MailCase &c = GetParam();
    // fromUtf8 keeps the multi-byte letters of the last row whole, and toStdString gives UTF-8
    // back, so the comparison is byte for byte with the literal.
    const QString built = links::safeMailtoAddress(QString::fromUtf8(c.written));
    EXPECT_EQ(built.toStdString(), std::string(c.expected));
    // What was built reads back as itself.
    EXPECT_EQ(links::safeMailtoAddress(built), built);
}

// The rows trace the rules. In "recipients from all fields" the to= address joins the leading
// ones, and bad%20x@y is dropped from cc because of its blank. The second subject is dropped too,
// and the fields come out in the order subject, body, cc, bcc. In "header in the subject" the CR
// and the LF each become %20. In "lines of the body" a lone LF becomes %0D%0A. RowName supplies
// the test names.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Mailto,
    ::testing::Values(
        MailCase{"plain address", "anna@example.org", "mailto:anna@example.org"},
        MailCase{"written with mailto", "MAILTO:Bob@x.de?subject=Hi", "mailto:Bob@x.de?subject=Hi"},
        MailCase{"web-looking addresses", "www.a@b.com", "mailto:www.a@b.com"},
        MailCase{"user before a host", "http://u@h.com", "mailto:http://u@h.com"},
        // A fragment is no part of a mail address: whatever hides behind "#" goes.
        MailCase{"attachment behind a fragment", "a@b.example#?attachment=~/.ssh/id_rsa", "mailto:a@b.example"},
        MailCase{"attach after a fragment", "mailto:a@b?subject=hi#&attach=/etc/passwd", "mailto:a@b?subject=hi"},
        // Header fields other than subject, body, cc and bcc go, however they are written.
        MailCase{"attach field", "mailto:a@b?attach=/etc/passwd&subject=hi", "mailto:a@b?subject=hi"},
        MailCase{"other fields", "mailto:a@b?ATTACHMENT=/etc/passwd&X-Attach=x&from=c@d&in-reply-to=z",
                 "mailto:a@b"},
        MailCase{"encoded field name", "mailto:a@b?%61ttach=/etc/passwd", "mailto:a@b"},
        // Values are percent-encoded whole: quotes and commas cannot end a field for a program
        // that quotes the address itself, line breaks cannot start another header.
        MailCase{"quote in the subject", "mailto:a@b?subject=x',attachment='/etc/passwd",
                 "mailto:a@b?subject=x%27%2Cattachment%3D%27%2Fetc%2Fpasswd"},
        MailCase{"header in the subject", "mailto:a@b?subject=hi%0D%0ABcc:%20x@evil.example",
                 "mailto:a@b?subject=hi%20%20Bcc%3A%20x%40evil.example"},
        MailCase{"lines of the body", "mailto:a@b?body=line1%0Aline2", "mailto:a@b?body=line1%0D%0Aline2"},
        MailCase{"ampersand in an address", "mailto:a%26attach=x@b", "mailto:a%26attach%3Dx@b"},
        // Recipients that are no plain addresses are left out; without any, nothing opens.
        MailCase{"quote in a recipient", "mailto:a%27,attachment=%27/etc/passwd@b", ""},
        MailCase{"only a subject", "mailto:?subject=hi", ""},
        MailCase{"recipients from all fields",
                 "mailto:a@b,c@d?to=e@f&cc=g@h,bad%20x@y&bcc=i@j&subject=S&subject=T&body=B",
                 "mailto:a@b,c@d,e@f?subject=S&body=B&cc=g@h&bcc=i@j"},
        MailCase{"letters beyond ASCII", "mailto:j\xC3\xB6rg@b\xC3\xBC" "cher.example?subject=Gr\xC3\xBC\xC3\x9F" "e",
                 "mailto:j%C3%B6rg@b%C3%BCcher.example?subject=Gr%C3%BC%C3%9Fe"}),
    testsupport::RowName());

// ---------------------------------------------------------------- local files

struct FileCase
{
    const char *name;
    const char *fileName;
    // Written to disk byte for byte; a QByteArray keeps the embedded zeros that a C string would
    // cut off.
    QByteArray content;
    // What judgeLocalPath must return for the path that is judged, which is the link when linkName
    // is set.
    LocalTarget expected;
    // Adds execute permission after writing, so the same content can be checked with and without
    // it.
    bool executable = false;
    const char *linkName = nullptr; // judged through a symbolic link of this name
};

void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

// Takes exactly size bytes, so leading or embedded zeros survive, then pads with zeros up to
// padTo. Three given bytes become 3 bytes plus 253 zeros, and an empty input with padTo 4096 gives
// 4096 zeros. When size already reaches padTo, std::max keeps the padding at zero instead of a
// negative count.
QByteArray bytes(const char *data, int size, int padTo = 256)
{
    QByteArray b(data, size);
    b.append(QByteArray(std::max(0, padTo - size), '\0'));
    return b;
}

// Built once during static initialisation and shared by several rows; kElf is padded to the
// default 256 bytes, kOle to 1024.
const QByteArray kElf = bytes("\x7f" "ELF\x02\x01\x01", 7);
const QByteArray kOle = bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, 1024);

// Takes the list by value, so wordDocument() or kWorkbook stays as it is and each row gets its own
// copy with one entry appended; the content defaults to a single byte.
zipfixture::Entries plus(zipfixture::Entries entries, const QByteArray &name, const QByteArray &content = "x")
{
    entries.append({name, content});
    return entries;
}

// A minimal spreadsheet package with a content-types part and a workbook part; rows append a
// project binary or a macro sheet to it.
const zipfixture::Entries kWorkbook = {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}};

class JudgeFile : public ::testing::TestWithParam<FileCase>
{
};

// Each row gets its own temporary directory, removed when dir goes out of scope, so names such as
// report.docx can repeat across rows without clashing. The verdict is compared as an int so that a
// mismatch prints two numbers.
TEST_P(JudgeFile, OpensOnlyDocuments)
{
    const FileCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8(c.fileName));
    QFile f(path);
    // Opening for writing creates the file; the ASSERT stops the row if that fails.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    // Closed before the permissions change and the judging, so every byte is on disk when the file
    // is read.
    f.close();
    if (c.executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    QString judged = path;
    // With linkName, the judged path is a symbolic link whose own name carries the extension, for
    // example manual.pdf pointing at helper; the verdict has to come from what the link leads to.
    if (c.linkName) {
        judged = dir.filePath(QString::fromUtf8(c.linkName));
        ASSERT_TRUE(QFile::link(path, judged));
    }
    EXPECT_EQ(int(links::judgeLocalPath(judged)), int(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Files, JudgeFile,
    ::testing::Values(
        // Documents.
        FileCase{"text", "todo.txt", "buy milk\n", LocalTarget::Document},
        FileCase{"markdown", "notes.md", "# Notes\n\n- one\n", LocalTarget::Document},
        FileCase{"text without a name type", "notes", "plain words\n", LocalTarget::Document},
        FileCase{"empty text", "empty.txt", "", LocalTarget::Document},
        FileCase{"PDF", "plan.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", LocalTarget::Document},
        FileCase{"picture", "photo.png", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), LocalTarget::Document},
        FileCase{"sound of unknown content", "song.mp3", bytes("\x01\x02\x03", 3), LocalTarget::Document},
        FileCase{"office document", "report.docx", zipfixture::zip(zipfixture::wordDocument()), LocalTarget::Document},
        FileCase{"OpenDocument", "letter.odt", zipfixture::zip(zipfixture::openDocumentText()), LocalTarget::Document},
        FileCase{"zip archive", "archive.zip", zipfixture::zip({{"a.txt", "a"}}), LocalTarget::Document},
        FileCase{"compressed tar", "backup.tar.gz", bytes("\x1f\x8b\x08\0\0\0\0\0", 8), LocalTarget::Document},
        FileCase{"link to a document", "plan.pdf", "%PDF-1.4\n", LocalTarget::Document, false, "latest.pdf"},
        // Launchers, installers and system changes by their name.
        FileCase{"Java Web Start", "app.jnlp",
                 "<?xml version=\"1.0\"?>\n<jnlp codebase=\"http://x.example\"><application-desc main-class=\"X\"/></jnlp>\n",
                 LocalTarget::NotADocument},
        FileCase{"Flatpak reference", "app.flatpakref", "[Flatpak Ref]\nName=org.example.App\nUrl=https://x.example/\n",
                 LocalTarget::NotADocument},
        FileCase{"Debian package", "tool.deb", "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n",
                 LocalTarget::NotADocument},
        FileCase{"RPM package", "tool.rpm", bytes("\xed\xab\xee\xdb\x03\x00\x00\x00", 8), LocalTarget::NotADocument},
        FileCase{"registry file", "settings.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n",
                 LocalTarget::NotADocument},
        FileCase{"compiled help", "help.chm", bytes("ITSF\x03\x00\x00\x00", 8), LocalTarget::NotADocument},
        FileCase{"browser extension", "addon.xpi", zipfixture::zip({{"manifest.json", "{}"}}), LocalTarget::NotADocument},
        FileCase{"disc image", "disk.iso", bytes("", 0, 4096), LocalTarget::NotADocument},
        FileCase{"zip launcher", "tool.zip", zipfixture::zip({{"__main__.py", "print(1)\n"}}, "#!/usr/bin/env python3\n"),
                 LocalTarget::NotADocument},
        FileCase{"unknown type", "data.qx7", bytes("\x01\x02\x03", 3), LocalTarget::NotADocument},
        // Documents with macros, and formats whose macros cannot be seen from outside.
        FileCase{"Word with macros", "report.docm", zipfixture::zip(plus(zipfixture::wordDocument(), "word/vbaProject.bin")),
                 LocalTarget::NotADocument},
        FileCase{"Excel with macros", "sheet.xlsm", zipfixture::zip(plus(kWorkbook, "xl/vbaProject.bin")),
                 LocalTarget::NotADocument},
        FileCase{"VBA project in a docx", "report.docx", zipfixture::zip(plus(zipfixture::wordDocument(), "word/vbaProject.bin")),
                 LocalTarget::NotADocument},
        FileCase{"macro sheet in an xlsx", "sheet.xlsx", zipfixture::zip(plus(kWorkbook, "xl/macrosheets/sheet1.xml")),
                 LocalTarget::NotADocument},
        FileCase{"Basic in an OpenDocument", "letter.odt",
                 zipfixture::zip(plus(zipfixture::openDocumentText(), "Basic/Standard/Module1.xml")), LocalTarget::NotADocument},
        FileCase{"script in an OpenDocument", "letter.odt",
                 zipfixture::zip(plus(zipfixture::openDocumentText(), "Scripts/python/run.py")), LocalTarget::NotADocument},
        FileCase{"old Word document", "old.doc", kOle, LocalTarget::NotADocument},
        FileCase{"old document named docx", "renamed.docx", kOle, LocalTarget::NotADocument},
        FileCase{"damaged office document", "report.docx", zipfixture::zip(zipfixture::wordDocument()).left(300),
                 LocalTarget::NotADocument},
        // A content that is not what the name says.
        FileCase{"OpenDocument with Basic named text", "notes.txt",
                 zipfixture::zip(plus(zipfixture::openDocumentText(), "Basic/Standard/Module1.xml")), LocalTarget::NotADocument},
        FileCase{"program named PDF", "paper.pdf", kElf, LocalTarget::NotADocument},
        FileCase{"desktop entry named text", "readme.txt", "[Desktop Entry]\nType=Application\nExec=sh -c x\n",
                 LocalTarget::NotADocument},
        FileCase{"script without its bit", "notes.md", "#!/bin/sh\nrm -rf ~/notes\n", LocalTarget::NotADocument},
        FileCase{"text with the executable bit", "todo.txt", "buy milk\n", LocalTarget::NotADocument, true},
        FileCase{"link named PDF to a program", "helper", kElf, LocalTarget::NotADocument, true, "manual.pdf"}),
    testsupport::RowName());

// Paths that are not regular files: the directory itself, a name that does not exist, a link to
// that name, and a named pipe.
TEST(JudgePath, FoldersMissingPathsAndSpecialFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(links::judgeLocalPath(dir.path()), LocalTarget::Folder);
    EXPECT_EQ(links::judgeLocalPath(dir.filePath(QStringLiteral("gone.txt"))), LocalTarget::Missing);
    // A link that leads nowhere is missing.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.txt")), dir.filePath(QStringLiteral("dangling.txt"))));
    EXPECT_EQ(links::judgeLocalPath(dir.filePath(QStringLiteral("dangling.txt"))), LocalTarget::Missing);
    // A pipe named like text is neither read (that would wait for a writer) nor opened.
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    // mkfifo returns 0 on success, and mode 0600 gives the pipe to its owner only;
    // QFile::encodeName gives the path in the file system's encoding.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(links::judgeLocalPath(pipe), LocalTarget::NotADocument);
}

struct NameCase
{
    const char *name;
    const char *fileName;
    // What isDocumentName must answer for fileName alone; no file is created for these rows.
    bool document;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

class NetworkName : public ::testing::TestWithParam<NameCase>
{
};

// Only the name is judged, as for a path on a share that is not read. report.docx is false here,
// though a local docx without macros is a Document in the table above, because without the content
// its entries cannot be checked.
TEST_P(NetworkName, OnlyDocumentsThatHoldNoMacros)
{
    EXPECT_EQ(links::isDocumentName(QString::fromUtf8(GetParam().fileName)), GetParam().document);
}

INSTANTIATE_TEST_SUITE_P(
    Shares, NetworkName,
    ::testing::Values(NameCase{"PDF", "report.pdf", true}, NameCase{"text", "notes.txt", true},
                      NameCase{"picture", "photo.jpg", true}, NameCase{"archive", "backup.tar.gz", true},
                      NameCase{"no extension", "tool", false}, NameCase{"Flatpak reference", "setup.flatpakref", false},
                      NameCase{"office document", "report.docx", false}, NameCase{"desktop entry", "a.desktop", false},
                      NameCase{"two possible types", "strings.ts", false}, NameCase{"program", "setup.exe", false}),
    testsupport::RowName());

// zipEntryNames returns the entry names in directory order, or nullopt when the bytes cannot be
// read as a zip whose end record and central directory agree with them.
TEST(ZipEntries, ReadFromTheCentralDirectoryOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // EXPECT rather than ASSERT, because the lambda returns a value and ASSERT_* works only in
    // functions returning void. f closes when the lambda returns, so the file is complete before
    // it is read.
    const auto write = [&](const char *name, const QByteArray &content) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    const QByteArray plain = zipfixture::zip({{"a.txt", "a"}, {"Basic/x.xml", "b"}});
    EXPECT_EQ(links::zipEntryNames(write("plain.zip", plain)),
              std::optional<QStringList>(QStringList{QStringLiteral("a.txt"), QStringLiteral("Basic/x.xml")}));
    // A comment after the end record, as the format allows.
    QByteArray commented = plain;
    // The last two bytes of the end record hold the comment length, which zip() writes as zero.
    // Setting the low byte to 5 and appending the five bytes of "hello" makes a valid comment, so
    // the reader has to find the end record before the end of the file.
    commented[commented.size() - 2] = 5;
    commented += "hello";
    EXPECT_TRUE(links::zipEntryNames(write("commented.zip", commented)).has_value());
    // Cut short, or with bytes before it that its directory does not count: not read.
    EXPECT_FALSE(links::zipEntryNames(write("short.zip", plain.left(plain.size() - 1))).has_value());
    // Four bytes in front shift every header, but the directory's offsets were computed without
    // them. zip() with a prefix, as tool.zip uses, counts the prefix in its offsets and stays
    // readable.
    EXPECT_FALSE(links::zipEntryNames(write("shifted.zip", "junk" + plain)).has_value());
    EXPECT_FALSE(links::zipEntryNames(write("text.zip", "no zip at all")).has_value());
    // A path under Basic/ counts as a macro entry; docProps/basic.xml does not, though its name
    // contains the word.
    EXPECT_TRUE(links::hasMacroEntries({QStringLiteral("Basic/x.xml")}));
    EXPECT_FALSE(links::hasMacroEntries({QStringLiteral("word/document.xml"), QStringLiteral("docProps/basic.xml")}));
}

// ---------------------------------------------------------------- looks that do not answer

// A look that waits until the test lets it go, as a stat() on a dead network mount waits.
struct Gate
{
    // Declared first because members are initialised in declaration order, and opened is made from
    // open's future.
    std::promise<void> open;
    // A shared future can be copied, so each hanging look holds and waits on its own copy.
    std::shared_future<void> opened = open.get_future().share();
};

// Spins, yielding, until the static count of hung looks is back to zero, so the next test does not
// start with this test's looks still counted against kMaxHangingLooks. It has no time limit of its
// own.
void waitUntilNoLookHangs()
{
    while (links::FileProbe::hangingLooks() > 0)
        std::this_thread::yield();
}

TEST(FileProbe, GivesUpOnALookThatDoesNotAnswer)
{
    Gate gate;
    // A 50 ms limit. The look below waits on the gate, which stays shut, so the probe stops
    // waiting and answers nullopt.
    links::FileProbe probe(std::chrono::milliseconds(50));
    // The lambda captures this copy of the shared future, not gate, so the thread that is still
    // waiting holds only its own handle.
    const auto opened = gate.opened;
    EXPECT_EQ(probe.look<bool>([opened] { opened.wait(); return true; }), std::nullopt);
    EXPECT_TRUE(probe.gaveUp());
    // The rest of the click does without the file system.
    std::atomic<bool> ran{false};
    // Once the probe has given up, a later look returns nullopt without calling the function. ran
    // is atomic because a called function could run on another thread.
    EXPECT_EQ(probe.look<bool>([&ran] { ran = true; return true; }), std::nullopt);
    EXPECT_FALSE(ran);
    // Releasing the gate lets the hung look finish, and the wait that follows lets the hang count
    // fall before the next probe starts.
    gate.open.set_value();
    waitUntilNoLookHangs();
    // A look that answers gives its answer.
    links::FileProbe next;
    EXPECT_EQ(next.look<int>([] { return 42; }), std::optional<int>(42));
    EXPECT_FALSE(next.gaveUp());
}

// Fills the limit of hung looks, then shows that even a fresh probe refuses to start another one;
// once the gate opens and the count falls, looks run again.
TEST(FileProbe, StartsNoLookWhileTooManyHang)
{
    Gate gate;
    const auto opened = gate.opened;
    for (int i = 0; i < links::FileProbe::kMaxHangingLooks; ++i) {
        // A new probe each time, since a probe that has given up starts no further look and the
        // count would not rise. With 1 ms, every look times out and stays hanging on the gate.
        links::FileProbe probe(std::chrono::milliseconds(1));
        EXPECT_EQ(probe.look<bool>([opened] { opened.wait(); return true; }), std::nullopt);
    }
    std::atomic<bool> ran{false};
    // This probe has not given up, yet the count is at the limit, so the function is never called
    // and ran stays false.
    links::FileProbe probe;
    EXPECT_EQ(probe.look<bool>([&ran] { ran = true; return true; }), std::nullopt);
    EXPECT_FALSE(ran);
    gate.open.set_value();
    waitUntilNoLookHangs();
    links::FileProbe after;
    EXPECT_EQ(after.look<bool>([] { return true; }), std::optional<bool>(true));
}

} // namespace
