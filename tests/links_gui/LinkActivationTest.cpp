// Double clicks on links in title lines, description lines and text fields of a real window:
// what is handed to the desktop (recorded through Qt's URL handlers instead of starting
// programs), the colours of the links, the messages, and that a script is never opened.
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "editing/EditingSession.h"
#include "editing/RichTextCommands.h"
#include "editing/links/LinkActivation.h"
#include "platform/RichEdit.h"
#include "platform/Shell.h"
#include "platform/SingleLineEdit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TableTests.h"
#include "tests/links/ZipFixture.h"

#include <QDesktopServices>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

// Receives what would go to the desktop. QDesktopServices::setUrlHandler makes openUrl call the
// open slot with the URL, so no program is started. The slot needs Q_OBJECT, which is why the file
// includes its own moc output.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // Every URL in the order it was handed over; tests clear it between steps and index it by that
    // order.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// Each scheme is routed to OpenedUrls in SetUp and released in TearDown; a URL whose scheme is not
// listed here would go to the real desktop.
const char *const kSchemes[] = {"file", "http", "https", "ftp", "mailto", "smb", "news"};

class LinkActivation : public ::testing::Test
{
protected:
    // The order matters. Dialogs are scripted and URL handlers set before the window exists, then
    // the window is shown and exposed before its pages are reset to one page with a single field.
    // Messages recorded up to that point are cleared, so each test sees only its own.
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        for (const char *s : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(s), &opened, "open");
        form = std::make_unique<MainWindow>();
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        // A size-move still running when the window appears is ended before the pages are rebuilt.
        if (form->part<PageStack>().isSizing())
            WindowTestPeer(*form).exitSizeMove();
        form->part<PageStack>().resetPages();
        form->part<PageStack>().makePageDesign(1, 2); // one field
        dialogs->shown.clear();
        // Checked last, but an ASSERT in SetUp still skips the test body when the directory could
        // not be made.
        ASSERT_TRUE(dir.isValid());
    }

    // The handlers are removed here. form is destroyed afterwards with the fixture, and before
    // opened, because members are destroyed in reverse order of declaration.
    void TearDown() override
    {
        for (const char *s : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(s));
    }

    // Writes a file into the test's directory and returns its path; only ExeOwner is added to its
    // permissions. EXPECT rather than ASSERT, since the function returns a value.
    QString makeFile(const QString &name, const QByteArray &content, bool executable)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // Double-clicks the description line after putting the caret on the first character of `on`.
    void doubleClickLine(SingleLineEdit *line, const QString &text, const QString &on)
    {
        // The text is set first and then `on` is selected with its length, which is what a word
        // double click leaves; the handler is called directly, without mouse events.
        line->setText(text);
        line->setSelection(int(text.indexOf(on)), int(on.size()));
        form->part<::LinkActivation>().descriptionDoubleClicked(line);
    }

    RichEdit *fieldWith(const QString &text)
    {
        // Field (1, 1) is the only field of the page design made in SetUp; setPlainText replaces
        // the previous text and its formats.
        RichEdit *t = form->part<PageStack>().getTextField(1, 1);
        t->setPlainText(text);
        return t;
    }

    // Double-clicks the field with the word `on` selected, as a double click leaves it.
    void doubleClickField(RichEdit *t, const QString &on)
    {
        // Selects the first occurrence of `on` in the whole text, so the word a row clicks must
        // appear before any other copy of it.
        t->setSelection(int(t->toPlainText().indexOf(on)), int(on.size()));
        form->part<::LinkActivation>().fieldDoubleClicked(t);
    }

    // Reads the foreground colour of the one character at position; the cursor selects from
    // position to position + 1 before the format is read.
    QColor colourAt(RichEdit *t, int position)
    {
        QTextCursor c(t->document());
        c.setPosition(position);
        c.setPosition(position + 1, QTextCursor::KeepAnchor);
        return c.charFormat().foreground().color();
    }

    // Set by ScriptedDialogs::install; its shown list records the messages the window puts up.
    ScriptedDialogs *dialogs = nullptr;
    OpenedUrls opened;
    QTemporaryDir dir;
    // Declared last, so it is destroyed first, before dir and opened.
    std::unique_ptr<MainWindow> form;
};

TEST_F(LinkActivation, WebAddressInADescriptionLineOpensCutAtItsBlanks)
{
    SingleLineEdit *d = form->part<PageStack>().getDescriptionLine(1, 1);
    doubleClickLine(d, QStringLiteral("see www.example.com today"), QStringLiteral("example"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("http://www.example.com")));
    EXPECT_EQ(d->selectedText(), QStringLiteral("www.example.com"));
}

// A real mouse double click at the line's centre through QTest; only the last URL handed over is
// checked.
TEST_F(LinkActivation, RealDoubleClickOnATitleLineOpensTheAddress)
{
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(1);
    title->setText(QStringLiteral("https://example.org/x"));
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(title->width() / 2, title->height() / 2));
    ASSERT_FALSE(opened.urls.isEmpty());
    EXPECT_EQ(opened.urls.last(), QUrl(QStringLiteral("https://example.org/x")));
}

// The blank inside "My Notes" does not end the path. Clicking "Notes" opens and selects the whole
// folder path, colours it green (0x008000), shows no message and leaves the category modified.
TEST_F(LinkActivation, ExistingFolderWithBlanksOpensAndTurnsGreenInAField)
{
    QDir(dir.path()).mkpath(QStringLiteral("My Notes"));
    const QString folder = dir.filePath(QStringLiteral("My Notes"));
    RichEdit *t = fieldWith(QStringLiteral("Look in ") + folder + QStringLiteral(" for it"));
    doubleClickField(t, QStringLiteral("Notes"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(folder));
    EXPECT_EQ(t->textCursor().selectedText(), folder);
    EXPECT_EQ(colourAt(t, int(t->toPlainText().indexOf(folder))), QColor(0x00, 0x80, 0x00));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(form->part<CategorySession>().isModified());
}

// A drive-letter path that does not exist opens nothing. Its first character, at position 4 after
// "old ", turns red (0xFF0000), and exactly one message names the path.
TEST_F(LinkActivation, MissingPathTurnsRedAndSaysSo)
{
    RichEdit *t = fieldWith(QStringLiteral("old C:\\Gone\\x.txt here"));
    doubleClickField(t, QStringLiteral("Gone"));
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(colourAt(t, 4), QColor(0xFF, 0x00, 0x00));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text,
              QStringLiteral("Cannot start the file or folder C:\\Gone\\x.txt \r\nPlease make sure that it exists and "
                             "the path is valid!"));
}

// Shell::isRunnableFile holds each of these files runnable for a different reason. A double click
// on the file's name must hand over exactly one URL, its folder, and never the file itself.
// notes.txt holds a program's bytes, so its .txt name does not make it a document.
TEST_F(LinkActivation, ScriptsAndProgramsAreShownInTheirFolderNeverOpened)
{
    // A script without the executable bit, one with it, a desktop entry and a program by content.
    const QString scripts[] = {
        makeFile(QStringLiteral("install.sh"), "#!/bin/sh\ntouch ran\n", false),
        makeFile(QStringLiteral("tool"), "#!/bin/sh\ntouch ran\n", true),
        makeFile(QStringLiteral("start.desktop"), "[Desktop Entry]\nType=Application\nExec=touch ran\n", false),
        makeFile(QStringLiteral("notes.txt"), QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(120, '\0'), false),
    };
    for (const QString &script : scripts) {
        SCOPED_TRACE(script.toStdString());
        EXPECT_TRUE(Shell::isRunnableFile(script));
        opened.urls.clear();
        RichEdit *t = fieldWith(QStringLiteral("run ") + script);
        doubleClickField(t, QFileInfo(script).fileName());
        for (const QUrl &u : opened.urls)
            EXPECT_NE(u, QUrl::fromLocalFile(script));
        // Without a file manager on the session bus, the folder opens.
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(dir.path()));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ran"))));
    // A plain text file opens as itself.
    const QString text = makeFile(QStringLiteral("todo.txt"), "buy milk\n", false);
    // The counter-check: a plain text file is not runnable and opens as itself.
    EXPECT_FALSE(Shell::isRunnableFile(text));
    opened.urls.clear();
    doubleClickField(fieldWith(text), QStringLiteral("todo"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(text));
}

// Three description-line clicks hand over two URLs. The full stop after anna's address is left
// out, the attach field is removed from Bob's, and "@home", with nothing before the at sign, opens
// nothing. The field click then makes the third URL and colours the address blue (0x0000FF) from
// position 3, where "bob" starts.
TEST_F(LinkActivation, MailAddressesOpenAsMailtoWithoutAttachments)
{
    SingleLineEdit *d = form->part<PageStack>().getDescriptionLine(1, 1);
    doubleClickLine(d, QStringLiteral("Write to anna@example.org."), QStringLiteral("anna"));
    doubleClickLine(d, QStringLiteral("MAILTO:Bob@x.de?subject=Hi&attach=/etc/passwd"), QStringLiteral("Bob"));
    doubleClickLine(d, QStringLiteral("meet @home"), QStringLiteral("@home"));
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0].toString(), QStringLiteral("mailto:anna@example.org"));
    EXPECT_EQ(opened.urls[1].toString(), QStringLiteral("mailto:Bob@x.de?subject=Hi"));

    RichEdit *t = fieldWith(QStringLiteral("to bob@example.org"));
    doubleClickField(t, QStringLiteral("bob"));
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_EQ(opened.urls[2].toString(), QStringLiteral("mailto:bob@example.org"));
    EXPECT_EQ(colourAt(t, 3), QColor(0x00, 0x00, 0xFF));
}

TEST_F(LinkActivation, WebLookingWordsWithAnAtSignAreMailAddressesInAField)
{
    // A field opens web addresses on its own click, so a double click there takes them as mail
    // addresses when they hold an at sign; a description line opens them as web addresses.
    RichEdit *t = fieldWith(QStringLiteral("write www.a@b.com or http://u@h.com."));
    // Both clicks fall inside words that a description line would open on the web; in the field
    // each becomes a mailto with the word as written, scheme and all.
    doubleClickField(t, QStringLiteral("a@b"));
    doubleClickField(t, QStringLiteral("u@h"));
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0].toString(), QStringLiteral("mailto:www.a@b.com"));
    EXPECT_EQ(opened.urls[1].toString(), QStringLiteral("mailto:http://u@h.com"));
    // The selection grows to the whole word but leaves out the full stop after it.
    EXPECT_EQ(t->textCursor().selectedText(), QStringLiteral("http://u@h.com"));
    EXPECT_EQ(colourAt(t, int(t->toPlainText().indexOf(QStringLiteral("www")))), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(colourAt(t, int(t->toPlainText().indexOf(QStringLiteral("http")))), QColor(0x00, 0x00, 0xFF));
    EXPECT_TRUE(dialogs->shown.isEmpty());

    SingleLineEdit *d = form->part<PageStack>().getDescriptionLine(1, 1);
    doubleClickLine(d, QStringLiteral("write www.a@b.com"), QStringLiteral("a@b"));
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_EQ(opened.urls[2].scheme(), QStringLiteral("http"));
    EXPECT_EQ(opened.urls[2].host(), QStringLiteral("b.com"));

    // With the mouse: the field shows no link there, so its first click opens nothing and the
    // double click writes a mail.
    opened.urls.clear();
    t = fieldWith(QStringLiteral("write www.a@b.com now"));
    t->setFocus();
    QCoreApplication::processEvents();
    QTextCursor at(t->document());
    at.setPosition(int(t->toPlainText().indexOf(QStringLiteral("a@b"))));
    // Two pixels right of the caret rectangle's centre, so the press lands on the character after
    // position.
    const QPoint on = t->cursorRect(at).center() + QPoint(2, 0);
    // As the platform delivers a double click: press, release, double click, release.
    QTest::mousePress(t->viewport(), Qt::LeftButton, {}, on);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, on);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, on);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, on);
    // One URL only: the first press and release opened nothing, so the mailto comes from the
    // double click.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(), QStringLiteral("mailto:www.a@b.com"));
    // An "@" after the host leaves a web link, which a click opens.
    t->setPlainText(QStringLiteral("see https://h.org/@u/p"));
    at.setPosition(int(t->toPlainText().indexOf(QStringLiteral("h.org"))));
    // A single click is enough here because the field shows this address as a link.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->cursorRect(at).center() + QPoint(2, 0));
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[1], QUrl(QStringLiteral("https://h.org/@u/p")));
}

// The folder path is long enough to wrap at 160 pixels; the ASSERT makes sure the layout really
// broke it, or the joining would go untested.
TEST_F(LinkActivation, PathBrokenByWordWrapIsJoinedButNotANumberedLine)
{
    QDir(dir.path()).mkpath(QStringLiteral("a folder with a rather long name/and more of it"));
    const QString folder = dir.filePath(QStringLiteral("a folder with a rather long name/and more of it"));
    RichEdit *t = form->part<PageStack>().getTextField(1, 1);
    t->setWordWrap(true);
    t->resize(160, 300);
    t->setPlainText(folder + QStringLiteral("  (1) next"));
    QCoreApplication::processEvents();
    ASSERT_GT(t->document()->firstBlock().layout()->lineCount(), 1);
    t->setSelection(0, 1);
    int column = -1;
    // getLinkLine returns the text around the selection and, through column, where the selection
    // starts in it; here that is 0, the path's first character.
    const QString line = form->part<::LinkActivation>().getLinkLine(t, &column);
    EXPECT_TRUE(line.startsWith(folder)) << line.toStdString();
    EXPECT_EQ(column, 0);
    // The URL is exactly the folder, so the two blanks and "(1) next" that follow stay out of the
    // path.
    form->part<::LinkActivation>().fieldDoubleClicked(t);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(folder));
}

TEST_F(LinkActivation, WebAddressesShowAsLinksWithoutChangingTheText)
{
    RichEdit *t = form->part<PageStack>().getTextField(1, 1);
    t->loadContent(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 see www.example.com now\\par}"));
    const QByteArray saved = t->saveContent();
    t->repaint();
    QCoreApplication::processEvents();
    // The underline is a layout format, not a document format, so it shows when the field is drawn
    // and is never written to the field's content.
    const QList<QTextLayout::FormatRange> formats = t->document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].start, 4);
    EXPECT_EQ(formats[0].length, 15);
    EXPECT_TRUE(formats[0].format.fontUnderline());
    // What is stored stays as it was: no underline, no colour, no change of the category.
    EXPECT_EQ(t->saveContent(), saved);
    EXPECT_FALSE(saved.contains("\\ul"));
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    // No undo step either: showing the link did not edit the document.
    EXPECT_FALSE(t->document()->isUndoAvailable());

    // A user name before the host makes a mail address of the word, no link; an "@" after the
    // host is part of the address.
    t->setPlainText(QStringLiteral("a www.a@b.com b http://u@h.com c https://h.org/@u/p d mailto:x@y.z e"));
    t->repaint();
    QCoreApplication::processEvents();
    QStringList links;
    for (const QTextLayout::FormatRange &f : t->document()->firstBlock().layout()->formats())
        links << t->toPlainText().mid(f.start, f.length);
    EXPECT_EQ(links, (QStringList{QStringLiteral("https://h.org/@u/p"), QStringLiteral("mailto:x@y.z")}));
}

TEST_F(LinkActivation, LinkClickOpensOnlyKnownAddressKinds)
{
    RichEdit *t = form->part<PageStack>().getTextField(1, 1);
    form->part<::LinkActivation>().openFieldLink(t, QStringLiteral("https://example.org/a"), Qt::LeftButton);
    form->part<::LinkActivation>().openFieldLink(t, QStringLiteral("javascript:alert(1)"), Qt::LeftButton);
    form->part<::LinkActivation>().openFieldLink(t, QStringLiteral("file://") + makeFile(QStringLiteral("x.sh"), "echo\n", true), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("https://example.org/a")));
    EXPECT_EQ(opened.urls[1], QUrl::fromLocalFile(dir.path()));
}

// ---------------------------------------------------------------- hostile mail addresses

enum class Where { DescriptionLine, FieldDoubleClick, FieldLinkClick };

struct MailRow
{
    const char *name;
    // Which of the three ways the text reaches the opener. FieldLinkClick passes the whole text as
    // the clicked link and ignores on.
    Where where;
    const char *text;
    const char *on;       // the double click's word starts here
    const char *expected; // what reaches the mail program, "" for nothing
};

void PrintTo(const MailRow &r, std::ostream *os) { *os << r.name; }

// Each row gets a fresh window and fresh handlers through the LinkActivation fixture, plus its
// MailRow.
class HostileMail : public LinkActivation, public ::testing::WithParamInterface<MailRow>
{
};

TEST_P(HostileMail, ReachesTheMailProgramOnlyWithRecipientsAndHeaders)
{
    const MailRow &r = GetParam();
    const QString text = QString::fromUtf8(r.text);
    switch (r.where) {
    case Where::DescriptionLine:
        doubleClickLine(form->part<PageStack>().getDescriptionLine(1, 1), text, QString::fromUtf8(r.on));
        break;
    case Where::FieldDoubleClick:
        doubleClickField(fieldWith(text), QString::fromUtf8(r.on));
        break;
    case Where::FieldLinkClick:
        form->part<::LinkActivation>().openFieldLink(fieldWith(text), text, Qt::LeftButton);
        break;
    }
    QStringList handedOver;
    for (const QUrl &u : opened.urls)
        handedOver << u.toString(QUrl::FullyEncoded);
    // An empty expected string, tested by its first character, means that no URL may be handed
    // over at all.
    const QStringList expected = *r.expected ? QStringList{QString::fromUtf8(r.expected)} : QStringList{};
    EXPECT_EQ(handedOver, expected);
    // None of these rows may show a message, including the one that opens nothing.
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// The addresses of the safeMailtoAddress table, here sent through each way a click reaches the
// opener; the row with a quote in its recipient hands over nothing.
INSTANTIATE_TEST_SUITE_P(
    Addresses, HostileMail,
    ::testing::Values(
        MailRow{"attachment behind a fragment", Where::DescriptionLine,
                "write a@b.example#?attachment=~/.ssh/id_rsa today", "a@b", "mailto:a@b.example"},
        MailRow{"attach after a fragment", Where::DescriptionLine, "mailto:a@b?subject=hi#&attach=/etc/passwd", "a@b",
                "mailto:a@b?subject=hi"},
        MailRow{"quotes and commas in the subject", Where::DescriptionLine,
                "MAILTO:a@b?subject=x',attachment='/etc/passwd", "a@b",
                "mailto:a@b?subject=x%27%2Cattachment%3D%27%2Fetc%2Fpasswd"},
        MailRow{"header in the subject", Where::DescriptionLine, "mailto:a@b?subject=hi%0D%0ABcc:x@evil.example", "a@b",
                "mailto:a@b?subject=hi%20%20Bcc%3Ax%40evil.example"},
        MailRow{"quote in a recipient", Where::DescriptionLine, "mailto:a%27,attachment=%27/etc/passwd@b", "a%27", ""},
        MailRow{"fragment in a field", Where::FieldDoubleClick, "write a@b.example#?attachment=~/.ssh/id_rsa now", "a@b",
                "mailto:a@b.example"},
        MailRow{"fragment in a link click", Where::FieldLinkClick, "mailto:a@b?subject=hi#&attach=/etc/passwd", "",
                "mailto:a@b?subject=hi"},
        MailRow{"attach field in a link click", Where::FieldLinkClick, "mailto:a@b?attach=/etc/passwd&body=x", "",
                "mailto:a@b?body=x"}),
    testsupport::RowName());

// ---------------------------------------------------------------- files that are no documents

struct FileRow
{
    const char *name;
    const char *fileName;
    QByteArray content;
    bool opened; // opened with its program; otherwise shown in the file manager
};

void PrintTo(const FileRow &r, std::ostream *os) { *os << r.name; }

class LinkedFile : public LinkActivation, public ::testing::WithParamInterface<FileRow>
{
};

// The path stands between "see " and two blanks, and the double click is on the file name.
TEST_P(LinkedFile, IsOpenedOnlyWhenItIsADocument)
{
    const FileRow &r = GetParam();
    const QString path = makeFile(QString::fromUtf8(r.fileName), r.content, false);
    doubleClickField(fieldWith(QStringLiteral("see ") + path + QStringLiteral("  now")), QString::fromUtf8(r.fileName));
    // Without a file manager on the session bus, a file that is shown opens its folder.
    ASSERT_EQ(opened.urls.size(), 1);
    // A file that is shown hands over its directory; a file that is opened hands over itself.
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(r.opened ? path : dir.path()));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// Built once by a lambda that is called at once. The same contents back both report.docm and
// report.docx, and both are shown rather than opened, whichever extension they carry.
const zipfixture::Entries kWordWithMacros = [] {
    zipfixture::Entries e = zipfixture::wordDocument();
    e.append(qMakePair(QByteArray("word/vbaProject.bin"), QByteArray("VBA")));
    return e;
}();

const zipfixture::Entries kTextWithBasic = [] {
    zipfixture::Entries e = zipfixture::openDocumentText();
    e.append(qMakePair(QByteArray("Basic/Standard/Module1.xml"), QByteArray("<script:module/>")));
    return e;
}();

// The unknown-type content is an 8-byte pattern repeated 8 times, 64 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    Files, LinkedFile,
    ::testing::Values(
        FileRow{"Java Web Start", "app.jnlp", "<?xml version=\"1.0\"?>\n<jnlp><application-desc main-class=\"X\"/></jnlp>\n",
                false},
        FileRow{"Flatpak reference", "app.flatpakref", "[Flatpak Ref]\nName=org.example.App\n", false},
        FileRow{"Debian package", "tool.deb", "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n",
                false},
        FileRow{"RPM package", "tool.rpm", QByteArray("\xed\xab\xee\xdb\x03\x00\x00\x00", 8) + QByteArray(120, '\0'), false},
        FileRow{"registry file", "settings.reg", "Windows Registry Editor Version 5.00\r\n", false},
        FileRow{"compiled help", "help.chm", QByteArray("ITSF\x03\x00\x00\x00", 8) + QByteArray(120, '\0'), false},
        FileRow{"browser extension", "addon.xpi", zipfixture::zip({{"manifest.json", "{}"}}), false},
        FileRow{"Word with macros", "report.docm", zipfixture::zip(kWordWithMacros), false},
        FileRow{"VBA project in a docx", "report.docx", zipfixture::zip(kWordWithMacros), false},
        FileRow{"Basic in an OpenDocument", "letter.odt", zipfixture::zip(kTextWithBasic), false},
        FileRow{"unknown type", "data.qx7", QByteArray("QX7\0\x05\x06\x07\x08", 8).repeated(8), false},
        FileRow{"text", "todo.txt", "buy milk\n", true},
        FileRow{"PDF", "plan.pdf", "%PDF-1.4\n", true},
        FileRow{"office document", "report.docx", zipfixture::zip(zipfixture::wordDocument()), true},
        FileRow{"OpenDocument", "letter.odt", zipfixture::zip(zipfixture::openDocumentText()), true}),
    testsupport::RowName());

struct ShareRow
{
    const char *name;
    const char *written;
    // Compared with QUrl's default string form, with scheme and slashes as written in the row.
    const char *handedOver;
};

void PrintTo(const ShareRow &r, std::ostream *os) { *os << r.name; }

class SharedFile : public LinkActivation, public ::testing::WithParamInterface<ShareRow>
{
};

// Share paths are not read, so each is judged by its name. Paths written with backslashes or
// forward slashes become smb URLs, and a non-document hands over its folder with a trailing slash.
// A share or a folder opens as itself. The click is on "srv", near the start of the path.
TEST_P(SharedFile, IsOpenedOnlyWhenItsNameIsADocumentsName)
{
    const QString written = QString::fromUtf8(GetParam().written);
    doubleClickLine(form->part<PageStack>().getDescriptionLine(1, 1), written, QStringLiteral("srv"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(), QString::fromUtf8(GetParam().handedOver));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Shares, SharedFile,
    ::testing::Values(
        // What cannot be looked into is shown in its folder (without a file manager on the bus).
        ShareRow{"file without an extension", "\\\\srv\\share\\tools\\setup", "smb://srv/share/tools/"},
        ShareRow{"Flatpak reference", "\\\\srv\\share\\app.flatpakref", "smb://srv/share/"},
        ShareRow{"Java Web Start", "smb://srv/share/app.jnlp", "smb://srv/share/"},
        ShareRow{"office document", "//srv/share/report.docx", "smb://srv/share/"},
        ShareRow{"PDF", "\\\\srv\\share\\report.pdf", "smb://srv/share/report.pdf"},
        ShareRow{"share", "\\\\srv\\share", "smb://srv/share"},
        ShareRow{"folder", "\\\\srv\\share\\tools\\", "smb://srv/share/tools/"}),
    testsupport::RowName());

} // namespace

#include "LinkActivationTest.moc"

namespace {

// A copied format is applied once: the next plain double click takes it and clears it, and the one
// after changes nothing. Without a copied format, a double click on a web address changes nothing
// and opens nothing; with one, the address takes the format instead.
TEST_F(LinkActivation, PlainWordTakesACopiedFormatOnce)
{
    RichEdit *t = fieldWith(QStringLiteral("alpha beta gamma www.example.com"));
    const int web = int(t->toPlainText().indexOf(QStringLiteral("example")));
    // With no selection, the cursor at position + 1 reports the format of the character before it,
    // which is the character at position.
    auto boldAt = [&](int position) {
        QTextCursor c(t->document());
        c.setPosition(position + 1);
        return c.charFormat().fontWeight() >= QFont::Bold;
    };
    // Copy Format from the bold word "beta".
    auto copyBoldFormat = [&] {
        // Positions 6 to 9 are "beta". It is made bold, selected again and copied through the
        // popup menu, and the menu is then closed.
        t->setSelection(6, 4);
        RichEdit::CharFormat bold;
        bold.style = RichEdit::Bold;
        t->setSelectionCharFormat(bold, RichEdit::FieldStyle);
        t->setSelection(6, 4);
        form->part<RichTextCommands>().popup(t, t->mapToGlobal(QPoint(5, 5)), false);
        form->part<RichTextCommands>().copyFormat();
        form->part<RichTextCommands>().menu()->close();
        ASSERT_TRUE(form->part<EditingSession>().formatCopied());
    };
    // Without a copied format a plain word stays as it is; so does a web address, which the
    // field opens on its own click, not on a double click.
    doubleClickField(t, QStringLiteral("alpha"));
    doubleClickField(t, QStringLiteral("example"));
    EXPECT_FALSE(boldAt(0));
    EXPECT_FALSE(boldAt(web));
    // With one, the next plain double click takes it, the one after does not.
    copyBoldFormat();
    doubleClickField(t, QStringLiteral("alpha"));
    EXPECT_TRUE(boldAt(0));
    EXPECT_FALSE(form->part<EditingSession>().formatCopied());
    doubleClickField(t, QStringLiteral("gamma"));
    // "gamma" starts at 11 and stays plain, because the copied format was used up on "alpha".
    EXPECT_FALSE(boldAt(11));
    // A web address takes it like a plain word.
    copyBoldFormat();
    doubleClickField(t, QStringLiteral("example"));
    EXPECT_TRUE(boldAt(web));
    EXPECT_FALSE(form->part<EditingSession>().formatCopied());
    // Across the whole test no URL reaches the desktop and no message appears.
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

} // namespace
