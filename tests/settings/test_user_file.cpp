// The settings file: exact bytes, reading with ranges and defaults, stored paths, the writer's
// replace-by-rename with its retry, and a write that keeps another instance's changes.
#include "settings/SettingsFile.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace settingstest;

namespace {

// Passed as the version argument to every format and write call in this file, so outputs compared
// with the fixtures or with each other all come from the same version text.
const QString kVersion = QStringLiteral("2.6 Editor English (64bit)");

// Wait callback that returns at once and ignores the requested delay, so reads and writes that
// pause before a retry run without sleeping.
void noWait(int) {}

// Every field as "name=value", for comparing whole records.
QStringList dump(const TUser &u)
{
    QStringList d;
    // Each field becomes one "name=value" string, so when two dumps differ the test failure names
    // the field rather than a position in the list.
    const auto add = [&d](const char *name, const QString &value) { d << QString::fromLatin1(name) + u'=' + value; };
    // Every numeric and boolean field goes through qint64, so booleans print as 0 or 1 and signed
    // values keep their sign, for example "userFormPositionLeft=-15".
    const auto num = [](qint64 v) { return QString::number(v); };
    add("userWordWrap", num(u.userWordWrap));
    add("userFormPositionLeft", num(u.userFormPositionLeft));
    add("userFormPositionTop", num(u.userFormPositionTop));
    add("userZoomWindowHorizontal", num(u.userZoomWindowHorizontal));
    add("userZoomWindowVertical", num(u.userZoomWindowVertical));
    add("userZoomPagesHeight", num(u.userZoomPagesHeight));
    add("userWindowStayOnTop", num(u.userWindowStayOnTop));
    add("userStartOneInstance", num(u.userStartOneInstance));
    add("userClosingWithESC", num(u.userClosingWithESC));
    add("userHotkey", num(u.userHotkey));
    add("userFontMain", u.userFontMain);
    add("userFontSizeTextFields", num(u.userFontSizeTextFields));
    add("userFontSizeDescriptions", num(u.userFontSizeDescriptions));
    add("userFontSizePageTabs", num(u.userFontSizePageTabs));
    add("userLastPage", num(u.userLastPage));
    add("userLastSelectedFileAndPath", u.userLastSelectedFileAndPath);
    add("userTempPath", u.userTempPath);
    add("userSourceModeType", num(u.userSourceModeType));
    // History slots are read from index 1 up to EntriesCount, the same 1-based indexing the tests
    // use when they fill the list, so slots beyond the count never make two records differ.
    const TBrowserFilesList &h = u.userBrowserFilesList;
    add("maximumEntries", num(h.maximumEntries));
    add("EntriesCount", num(h.EntriesCount));
    for (int r = 1; r <= h.EntriesCount; ++r)
        add("entry", h.BrowserFilesList[size_t(r)].FileAndPath + u'#' + num(h.BrowserFilesList[size_t(r)].SelectedPage));
    add("userHomeFileAndPath", u.userHomeFileAndPath);
    add("userHomeSelectedPage", num(u.userHomeSelectedPage));
    add("userAutosaveSeconds", num(u.userAutosaveSeconds));
    // The load/save result is part of the dump, so two records compare equal only when their reads
    // also ended in the same state.
    add("state", num(u.userInternalLoadSaveState));
    return d;
}

// The record of the fixture UserEditor_full.xml.
TUser fullRecord()
{
    // Starts from a default record, so userSourceModeType and the load/save state keep their
    // defaults and only the fields set below differ from them.
    TUser u;
    u.userWordWrap = false;
    // A negative left position, still inside the lower bound of -2000 that the clamping test
    // expects.
    u.userFormPositionLeft = -15;
    u.userFormPositionTop = 33;
    u.userZoomWindowHorizontal = 8123;
    u.userZoomWindowVertical = 7456;
    u.userZoomPagesHeight = 64;
    u.userWindowStayOnTop = true;
    u.userStartOneInstance = false;
    u.userClosingWithESC = true;
    u.userHotkey = 27;
    u.userFontMain = QStringLiteral("DejaVu Sans");
    u.userFontSizeTextFields = 11;
    u.userFontSizeDescriptions = 12;
    u.userFontSizePageTabs = 13;
    u.userLastPage = 4;
    // The accented letter checks that non-ASCII text survives the file's single-byte encoding in
    // both directions.
    u.userLastSelectedFileAndPath = QStringLiteral("/data/notes/Caf\u00e9.qlw");
    u.userTempPath = QStringLiteral("/var/tmp/quillory/");
    // Three history entries in slots 1 to 3; page 50 in the third is the highest page the reader
    // keeps, since the clamping test expects 77 to read as 50.
    u.userBrowserFilesList.maximumEntries = 10;
    u.userBrowserFilesList.EntriesCount = 3;
    u.userBrowserFilesList.BrowserFilesList[1] = {QStringLiteral("/data/notes/Caf\u00e9.qlw"), 4};
    u.userBrowserFilesList.BrowserFilesList[2] = {QStringLiteral("/data/notes/Work.qlw"), 2};
    u.userBrowserFilesList.BrowserFilesList[3] = {QStringLiteral("/data/archive/Old notes.qlw"), 50};
    u.userHomeFileAndPath = QStringLiteral("/data/notes/Home.qlw");
    u.userHomeSelectedPage = 2;
    u.userAutosaveSeconds = 120;
    return u;
}

// Sources for a non-portable write under a fixed program folder; the written file takes its last
// selected file from categoryFileAndPath, not from the record, so callers pass the path they want
// stored there.
TUserFileSources defaultSources(const QString &category, bool tempAutomatic)
{
    TUserFileSources s;
    s.programFolder = QStringLiteral("/opt/quillory/");
    s.categoryFileAndPath = category;
    s.tempPathIsAutomatic = tempAutomatic;
    return s;
}

// Writes the bytes to UserEditor.xml in a fresh temporary folder, reads it back with no waiting,
// and returns the record; the folder and file are removed when the function returns. The default
// program folder matches defaultSources, so relative paths resolve the same way in both.
TUser readBytes(const QByteArray &bytes, const QString &programFolder = QStringLiteral("/opt/quillory/"))
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
    writeAll(path, bytes);
    TUser u;
    readUserFile(u, path, programFolder, noWait);
    return u;
}

// The fixture with the value of the first line starting with head replaced.
QByteArray withValue(QByteArray bytes, const QByteArray &head, const QByteArray &value)
{
    // The head is searched after a CRLF, so it must begin a line in the fixture's CRLF text and
    // must carry its exact indentation; an 8-space head never matches a 12-space line.
    const qsizetype at = bytes.indexOf(QByteArray("\r\n" + head));
    // A head that is not found is reported as a failure, but the test keeps going.
    EXPECT_GE(at, 0) << head.constData();
    // The value starts right after the three characters `= "`; for `<userHotkey>   = "27"
    // </userHotkey>` the bytes between the quotes, 27, are replaced.
    const qsizetype from = bytes.indexOf("= \"", at) + 3;
    // The value ends at the closing quote followed by a space and `<`, so a value containing
    // quotes is replaced only up to that sequence.
    const qsizetype to = bytes.indexOf("\" <", from);
    return bytes.replace(from, to - from, value);
}

QByteArray withoutLine(QByteArray bytes, const QByteArray &head)
{
    // The same line search as in withValue; the line is found together with the line break before
    // it.
    const qsizetype at = bytes.indexOf(QByteArray("\r\n" + head));
    EXPECT_GE(at, 0) << head.constData();
    // Searching from at + 2 skips the CRLF found at `at`, so `end` is the line break that closes
    // the line being removed.
    const qsizetype end = bytes.indexOf("\r\n", at + 2);
    // Removes the leading CRLF and the line's text but keeps the CRLF after it, so the lines on
    // either side stay separated by exactly one line break.
    return bytes.remove(at, end - at);
}

} // namespace

TEST(UserFile, WritesTheFixtureByteForByte)
{
    // The formatter alone must reproduce the full fixture exactly; the category passed in is the
    // record's last file, because that is where the written last-file line comes from.
    const TUser full = fullRecord();
    EXPECT_EQ(formatUserFile(full, defaultSources(full.userLastSelectedFileAndPath, false), kVersion),
              readAll(dataPath("UserEditor_full.xml")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
    TUser defaults;
    // The third argument false means no save error was reported before this write; a result of 0
    // is success, while the failure tests below expect 1.
    ASSERT_EQ(writeUserFile(defaults, path, false, kVersion,
                            defaultSources(QStringLiteral("/home/user/Documents/Quillory Editor/New Quillory Category.qlw"),
                                           true)),
              0);
    // A default record with an automatic temp path must match the defaults fixture byte for byte,
    // which also checks that writing through a file creates a new file correctly.
    EXPECT_EQ(readAll(path), readAll(dataPath("UserEditor_defaults.xml")));
}

TEST(UserFile, ReadsTheFixture)
{
    TUser expected = fullRecord();
    TUser read;
    // Reading the fixture must give fullRecord exactly; because the dump includes the state, the
    // read must also end in the same state a default record holds.
    readUserFile(read, dataPath("UserEditor_full.xml"), QStringLiteral("/opt/quillory/"), noWait);
    EXPECT_EQ(dump(read), dump(expected));
}

TEST(UserFile, RoundTripOfAFullRecordInBothModes)
{
    QTemporaryDir dir;
    // folder() returns a path ending in a separator, since file names are appended to it directly.
    const QString program = folder(dir.filePath(QStringLiteral("prog")));
    for (const bool portable : {false, true}) {
        TUser u = fullRecord();
        // DEFAULT stores absolute paths and PORTABLE stores paths relative to the program folder,
        // so both loops must produce the same record after reading.
        u.userSourceModeType = portable ? PORTABLE : DEFAULT;
        u.userFontMain = QStringLiteral("Noto Sans \u4e2d\u6587"); // outside the single-byte code page
        // The last file and the temp path lie under the program folder, so in portable mode they
        // are written as "Database/Work.qlw" and "Temp/".
        u.userLastSelectedFileAndPath = program + QStringLiteral("Database/Work.qlw");
        u.userTempPath = program + QStringLiteral("Temp/");
        // A maximum of 30 with 29 entries is the fullest history the reader keeps; the clamping
        // test expects no count above 29 whatever the maximum is.
        u.userBrowserFilesList.maximumEntries = 30;
        u.userBrowserFilesList.EntriesCount = 29;
        // Each entry gets its own page, 1 to 29, so an entry written to or read from the wrong
        // slot shows up in the comparison.
        for (int r = 1; r <= 29; ++r)
            u.userBrowserFilesList.BrowserFilesList[size_t(r)] = {program + QStringLiteral("Database/C%1.qlw").arg(r),
                                                                  quint8(r)};
        // The home file lies outside the program folder; in portable mode it is stored with a
        // climb out of it, here "../elsewhere/Home.qlw" from the folder prog/.
        u.userHomeFileAndPath = dir.filePath(QStringLiteral("elsewhere/Home.qlw"));

        TUserFileSources sources;
        sources.isPortable = portable;
        sources.programFolder = program;
        // The writer takes the last file from sources, so it is set to the record's value for the
        // round trip to compare equal.
        sources.categoryFileAndPath = u.userLastSelectedFileAndPath;
        sources.tempPathIsAutomatic = false;
        const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
        ASSERT_EQ(writeUserFile(u, path, false, kVersion, sources), 0);

        TUser read;
        // History entries and the home file come back resolved against the program folder passed
        // here, as the next test also shows, so only the two fields below need resolving by hand.
        readUserFile(read, path, program, noWait);
        // Last file and temp path come back in stored form; they are resolved when applied.
        read.userLastSelectedFileAndPath = resolvedPath(read.userLastSelectedFileAndPath, program);
        read.userTempPath = resolvedPath(read.userTempPath, program);
        EXPECT_EQ(dump(read), dump(u)) << (portable ? "PORTABLE" : "DEFAULT");
    }
}

TEST(UserFile, WritingTwiceGivesIdenticalFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.xml"));
    const QString b = dir.filePath(QStringLiteral("b.xml"));
    const TUser u = fullRecord();
    const TUserFileSources s = defaultSources(u.userLastSelectedFileAndPath, false);
    // Writing the same record to a new file b and twice to a must give identical bytes, so the
    // output depends neither on an existing file nor on when it was written.
    ASSERT_EQ(writeUserFile(u, a, false, kVersion, s), 0);
    ASSERT_EQ(writeUserFile(u, b, false, kVersion, s), 0);
    const QByteArray first = readAll(a);
    ASSERT_EQ(writeUserFile(u, a, false, kVersion, s), 0);
    EXPECT_EQ(readAll(a), first);
    EXPECT_EQ(readAll(b), first);
}

TEST(UserFile, ValuesAreClampedToTheirRanges)
{
    struct Case {
        const char *head;
        const char *value;
        const char *field;
        const char *expected;
    };
    // Each case puts one raw value into the full fixture, reads it back, and looks up one field in
    // the dump by its "name=" prefix; a text value that is no number, such as "left", reads as 20,
    // the same left position seen when the layout block is absent.
    const Case cases[] = {
        {"        <userFormPositionLeft>", "-5000", "userFormPositionLeft", "-2000"},
        {"        <userFormPositionLeft>", "20000", "userFormPositionLeft", "10000"},
        {"        <userFormPositionLeft>", "left", "userFormPositionLeft", "20"},
        {"        <userFormPositionTop>", "-2001", "userFormPositionTop", "-2000"},
        {"        <userZoomWindowHorizontal>", "999", "userZoomWindowHorizontal", "1000"},
        {"        <userZoomWindowVertical>", "100001", "userZoomWindowVertical", "100000"},
        {"        <userZoomPagesHeight>", "10", "userZoomPagesHeight", "30"},
        {"        <userZoomPagesHeight>", "999", "userZoomPagesHeight", "150"},
        {"        <userHotkey>", "70", "userHotkey", "69"},
        {"        <userHotkey>", "-1", "userHotkey", "0"},
        {"        <userFontSizeTextFields>", "27", "userFontSizeTextFields", "26"},
        {"        <userFontSizeDescriptions>", "300", "userFontSizeDescriptions", "26"},
        {"        <userFontSizePageTabs>", "12pt", "userFontSizePageTabs", "0"},
        {"        <userSelectedPage>", "0", "userLastPage", "1"},
        {"        <userSelectedPage>", "51", "userLastPage", "50"},
        {"        <historyMaximumEntries>", "99", "maximumEntries", "30"},
        {"        <historyMaximumEntries>", "1", "EntriesCount", "2"}, // at most the maximum + 1
        {"        <historyEntriesCount>", "-3", "EntriesCount", "0"},
        {"            <SelectedPage>", "77", "entry", "/data/notes/Caf\u00e9.qlw#50"},
        {"        <userSourceMode>", "portable", "userSourceModeType", "0"}, // exactly "PORTABLE" only
    };
    // Every case starts again from the unchanged fixture, so each one changes exactly one line.
    const QByteArray fixture = readAll(dataPath("UserEditor_full.xml"));
    for (const Case &c : cases) {
        const TUser u = readBytes(withValue(fixture, c.head, c.value));
        const QString prefix = QString::fromLatin1(c.field) + u'=';
        const QStringList d = dump(u);
        // The "entry=" prefix matches the first history entry, which is the entry the 12-space
        // SelectedPage head changes, because withValue picks the first matching line.
        const auto it = std::find_if(d.begin(), d.end(), [&](const QString &s) { return s.startsWith(prefix); });
        ASSERT_NE(it, d.end());
        EXPECT_EQ(*it, prefix + QString::fromUtf8(c.expected)) << c.head << " = " << c.value;
        // Clamped or unreadable values do not make the read fail; the state stays
        // RESULT_LOADSAVEOKAY in every case.
        EXPECT_EQ(u.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
    }

    // The count never exceeds 29, whatever the maximum.
    QByteArray many = withValue(fixture, "        <historyMaximumEntries>", "30");
    many = withValue(many, "        <historyEntriesCount>", "30");
    EXPECT_EQ(readBytes(many).userBrowserFilesList.EntriesCount, 29);
}

TEST(UserFile, MissingHotkeyLineReadsTheClosingLineAsDefault)
{
    const QByteArray fixture = readAll(dataPath("UserEditor_full.xml"));
    // Removing the hotkey line must change only the hotkey, to 12; the lines after it, such as the
    // Esc option and the main font, are still read from the fixture.
    const TUser u = readBytes(withoutLine(fixture, "        <userHotkey>"));
    EXPECT_EQ(u.userHotkey, 12);
    EXPECT_TRUE(u.userClosingWithESC);
    EXPECT_EQ(u.userFontMain, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(u.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
}

TEST(UserFile, BooleansOnlyInCapitals)
{
    QByteArray bytes = readAll(dataPath("UserEditor_full.xml"));
    // The fixture holds the opposite of every default; in lower case each reads as its default.
    bytes = withValue(bytes, "        <userWordWrap>", "false");
    bytes = withValue(bytes, "        <userWindowStayOnTop>", "true");
    bytes = withValue(bytes, "        <userStartOneInstance>", "false");
    bytes = withValue(bytes, "        <userClosingWithESC>", "True");
    // "false", "true" and "True" are not recognised, so each of the four fields reads as its
    // default instead of the value in the text.
    const TUser u = readBytes(bytes);
    const TUser defaults;
    EXPECT_EQ(u.userWordWrap, defaults.userWordWrap);
    EXPECT_EQ(u.userWindowStayOnTop, defaults.userWindowStayOnTop);
    EXPECT_EQ(u.userStartOneInstance, defaults.userStartOneInstance);
    EXPECT_EQ(u.userClosingWithESC, defaults.userClosingWithESC);
}

TEST(UserFile, DamagedFilesAndMissingBlocks)
{
    const QByteArray fixture = readAll(dataPath("UserEditor_full.xml"));
    // A minimal prolog and opening tag used to build the small broken files below.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<QuilloryUser>\r\n";

    // A missing required block: the others are still read.
    TUser u = readBytes(withoutLine(fixture, "    <Layout>"));
    // Without the opening Layout line the state becomes RESULT_ERRORPARSE and the left position
    // falls back to 20, while the hotkey of 27 from another block is still read.
    EXPECT_EQ(u.userInternalLoadSaveState, RESULT_ERRORPARSE);
    EXPECT_EQ(u.userFormPositionLeft, 20);
    EXPECT_EQ(u.userHotkey, 27);

    // A block that runs past the end of the file keeps what was read before.
    u = readBytes(head + "    <Layout>\r\n        <userWordWrap>              = \"FALSE\" </userWordWrap>\r\n"
                         "</QuilloryUser>\r\n");
    EXPECT_EQ(u.userInternalLoadSaveState, RESULT_ERRORPARSE);
    // The block is never closed, yet the word-wrap value read before the end of the file stays in
    // the record.
    EXPECT_FALSE(u.userWordWrap);

    // No History block: no error, the history keeps its defaults.
    QByteArray noHistory = fixture;
    // Cuts out everything from the History line up to the Home line, so the whole History block is
    // gone and the Home block follows Layout's neighbour directly.
    noHistory.remove(noHistory.indexOf("    <History>"),
                     noHistory.indexOf("    <Home>") - noHistory.indexOf("    <History>"));
    u = readBytes(noHistory);
    EXPECT_EQ(u.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
    // 8 and 0 are the history values of a default record, so a read without a History block leaves
    // the history as it was.
    EXPECT_EQ(u.userBrowserFilesList.maximumEntries, 8);
    EXPECT_EQ(u.userBrowserFilesList.EntriesCount, 0);

    // No Home block: the home fields stay as they were, the storage mode is not touched.
    QByteArray noHome = fixture;
    // Cuts from the Home line up to the closing root tag, removing the Home block and any lines
    // after it in the fixture.
    noHome.remove(noHome.indexOf("    <Home>"), noHome.indexOf("</QuilloryUser>") - noHome.indexOf("    <Home>"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
    writeAll(path, noHome);
    TUser zero;
    // The page is set to 0 before reading; the read is expected to leave it at 1, to leave the
    // home path empty and to keep the storage mode at DEFAULT.
    zero.userHomeSelectedPage = 0;
    readUserFile(zero, path, QStringLiteral("/opt/quillory/"), noWait);
    EXPECT_EQ(zero.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
    EXPECT_EQ(zero.userHomeFileAndPath, QString());
    EXPECT_EQ(zero.userHomeSelectedPage, 1);
    EXPECT_EQ(zero.userSourceModeType, DEFAULT);

    // Results of the tag reader pass through, with the defaults in place.
    struct Case {
        QByteArray bytes;
        TInternalLoadSaveState state;
    };
    // An empty root reports RESULT_ERROREMPTY; an unclosed block or a closing tag before the
    // opening one reports RESULT_ERRORINDEX.
    const Case cases[] = {
        {"<QuilloryUser>\r\n</QuilloryUser>\r\n", RESULT_ERROREMPTY},
        {head + "    <Layout>\r\n", RESULT_ERRORINDEX},
        {"</QuilloryUser>\r\n" + head, RESULT_ERRORINDEX},
    };
    for (const Case &c : cases) {
        u = readBytes(c.bytes);
        EXPECT_EQ(u.userInternalLoadSaveState, c.state) << c.bytes.constData();
        // The first 20 dump lines run from userWordWrap to EntriesCount, so the check covers every
        // setting and the history count but leaves out entries, home, autosave and the state.
        EXPECT_EQ(dump(u).mid(0, 20), dump(TUser{}).mid(0, 20));
    }
    TUser missing;
    // A path with no file behind it reports RESULT_ERRORNOTEXISTS.
    readUserFile(missing, dir.filePath(QStringLiteral("none.xml")), QStringLiteral("/opt/quillory/"), noWait);
    EXPECT_EQ(missing.userInternalLoadSaveState, RESULT_ERRORNOTEXISTS);
}

TEST(UserFile, PortablePathsAreRelativeToTheProgramFolder)
{
    QTemporaryDir dir;
    // root ends with a separator, so folder names can be appended to it directly.
    const QString root = dir.path() + u'/';
    const QString program = folder(root + QStringLiteral("E/Quillory"));
    struct Case {
        QString path;
        bool portable;
        QString stored;
    };
    // A path under the program folder loses that prefix; a path beside it climbs out, so
    // root/notes/deep/Other.qlw seen from root/E/Quillory/ becomes "../../notes/deep/Other.qlw";
    // the program folder itself becomes "./"; AUTOMATIC in any case and the empty string stay as
    // they are; a non-portable path stays absolute.
    const Case cases[] = {
        {program + QStringLiteral("Database/Work.qlw"), true, QStringLiteral("Database/Work.qlw")},
        {program + QStringLiteral("Temp/"), true, QStringLiteral("Temp/")},
        {root + QStringLiteral("notes/deep/Other.qlw"), true, QStringLiteral("../../notes/deep/Other.qlw")},
        {program, true, QStringLiteral("./")},
        {QStringLiteral("AUTOMATIC"), true, QStringLiteral("AUTOMATIC")},
        {QStringLiteral("automatic"), true, QStringLiteral("automatic")},
        {QString(), true, QString()},
        {program + QStringLiteral("Database/Work.qlw"), false, program + QStringLiteral("Database/Work.qlw")},
    };
    for (const Case &c : cases) {
        const QString stored = storedPath(c.path, c.portable, program);
        EXPECT_EQ(stored, c.stored) << c.path.toStdString();
        // Every stored form must resolve back to exactly the path it came from.
        EXPECT_EQ(resolvedPath(stored, program), c.path) << c.path.toStdString();
    }

    // The program folder moved to another place (another drive letter elsewhere): relative
    // paths follow it, absolute ones and "AUTOMATIC" stay.
    const QString moved = folder(root + QStringLiteral("F/Quillory"));
    // A relative stored path is joined to whatever program folder is passed in, so the same file
    // text follows the folder from E to F.
    EXPECT_EQ(resolvedPath(QStringLiteral("Database/Work.qlw"), moved), moved + QStringLiteral("Database/Work.qlw"));
    EXPECT_EQ(resolvedPath(QStringLiteral("/srv/notes/A.qlw"), moved), QStringLiteral("/srv/notes/A.qlw"));
    EXPECT_EQ(resolvedPath(QStringLiteral("AUTOMATIC"), moved), QStringLiteral("AUTOMATIC"));

    // A path on another file system keeps its absolute form.
    if (QFileInfo(QStringLiteral("/proc/version")).exists()) {
        const QString other = QStringLiteral("/proc/version");
        // A path on another file system is stored whole even in portable mode.
        EXPECT_EQ(storedPath(other, true, program), other);
    }
}

TEST(UserFile, PortableFileStoresRelativePathsAndResolvesThemFromAnotherFolder)
{
    QTemporaryDir dir;
    const QString programE = folder(dir.filePath(QStringLiteral("E/Quillory")));
    const QString programF = folder(dir.filePath(QStringLiteral("F/Quillory")));
    TUser u;
    u.userSourceModeType = PORTABLE;
    // With tempPathIsAutomatic set and the record's temp path "AUTOMATIC", that word is what the
    // file must hold.
    u.userTempPath = QStringLiteral("AUTOMATIC");
    u.userBrowserFilesList.EntriesCount = 1;
    u.userBrowserFilesList.BrowserFilesList[1] = {programE + QStringLiteral("Database/A.qlw"), 3};
    u.userHomeFileAndPath = programE + QStringLiteral("Database/Home.qlw");
    TUserFileSources s;
    s.isPortable = true;
    s.programFolder = programE;
    s.categoryFileAndPath = programE + QStringLiteral("Database/A.qlw");
    s.tempPathIsAutomatic = true;
    const QByteArray bytes = formatUserFile(u, s, kVersion);
    // The last file line comes from sources.categoryFileAndPath, because the record's last file is
    // left empty here.
    EXPECT_TRUE(bytes.contains("        <userLastSelectedFileAndPath>     = \"Database/A.qlw\" "));
    EXPECT_TRUE(bytes.contains("        <userTempPath>                    = \"AUTOMATIC\" </userTempPath>\r\n"));
    EXPECT_TRUE(bytes.contains("        <userSourceMode>                  = \"PORTABLE\" </userSourceMode>\r\n"));
    EXPECT_TRUE(bytes.contains("            <FileAndPath>  = \"Database/A.qlw\" </FileAndPath>\r\n"));
    // The home entry uses 8 spaces and the history entry 12, which is how withValue tells the two
    // FileAndPath lines apart.
    EXPECT_TRUE(bytes.contains("        <FileAndPath>  = \"Database/Home.qlw\" </FileAndPath>\r\n"));

    // Read against folder F: history and home come back resolved under F, while the last file and
    // the temp path stay in stored form.
    const TUser read = readBytes(bytes, programF);
    EXPECT_EQ(read.userSourceModeType, PORTABLE);
    EXPECT_EQ(read.userBrowserFilesList.BrowserFilesList[1].FileAndPath, programF + QStringLiteral("Database/A.qlw"));
    EXPECT_EQ(read.userHomeFileAndPath, programF + QStringLiteral("Database/Home.qlw"));
    EXPECT_EQ(read.userLastSelectedFileAndPath, QStringLiteral("Database/A.qlw"));
    EXPECT_EQ(read.userTempPath, QStringLiteral("AUTOMATIC"));

    // Applying the storage settings resolves the last file and the temp path.
    QDir().mkpath(programF + QStringLiteral("Database"));
    storage::StorageLocations locations;
    // An empty message means the settings were applied; the category is the stored relative path
    // resolved under F.
    EXPECT_EQ(applyStorageSettings(read, locations, programF), QString());
    EXPECT_TRUE(locations.isPortable);
    EXPECT_EQ(locations.categoryFileAndPath, programF + QStringLiteral("Database/A.qlw"));

    // A last file whose folder is gone is reported and not made current.
    TUser gone = read;
    gone.userLastSelectedFileAndPath = dir.filePath(QStringLiteral("unmounted/stick/B.qlw"));
    storage::StorageLocations fresh;
    // The last file's folder does not exist, so the message begins with the load error text and
    // the category stays empty.
    const QString message = applyStorageSettings(gone, fresh, programF);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Load Error! File not found:\r\n"))) << message.toStdString();
    EXPECT_TRUE(fresh.categoryFileAndPath.isEmpty());
}

// --- Writing through a file beside the old one ---------------------------------------------------

namespace {

// Fails the first `failures` renames into place.
class FlakyRename : public storage::SaveFileSystem {
public:
    // Number of MoveIntoPlace renames still to fail; each failure counts it down by one.
    int failures = 1;
    int rename(storage::SaveStep step, const QString &from, const QString &to) override
    {
        // Only the rename that moves the new file into place fails; renames for any other step go
        // through to the base class.
        if (step == storage::SaveStep::MoveIntoPlace && failures > 0) {
            --failures;
            // The rename reports failure by returning an error number, here EIO.
            return EIO;
        }
        return SaveFileSystem::rename(step, from, to);
    }
};

QStringList entries(const QString &folder)
{
    // Hidden files are listed too, so a leftover new file beside the settings file shows up even
    // if its name starts with a dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(UserFile, FailedWritesKeepTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
    const QByteArray old = readAll(dataPath("UserEditor_defaults.xml"));
    const TUser u = fullRecord();
    const TUserFileSources s = defaultSources(u.userLastSelectedFileAndPath, false);

    struct Case {
        const char *name;
        std::function<void(storage::FaultyFileSystem &)> setUp;
    };
    // Disk full after 100 bytes of writing, failure to create the new file, and failure to move it
    // into place cover each step where a write can stop.
    const Case cases[] = {
        {"disk full while writing", [](storage::FaultyFileSystem &fs) { fs.runOutOfSpaceAfter(storage::SaveStep::Write, 100); }},
        {"creating fails", [](storage::FaultyFileSystem &fs) { fs.failAt(storage::SaveStep::Write); }},
        {"rename fails", [](storage::FaultyFileSystem &fs) { fs.failAt(storage::SaveStep::MoveIntoPlace); }},
    };
    for (const Case &c : cases) {
        // Each case starts from the defaults fixture, so the check below can see whether that file
        // was touched.
        writeAll(path, old);
        storage::FaultyFileSystem fs;
        c.setUp(fs);
        QList<int> waits;
        // The writing setup holds the wait callback and the file system to use; the callback here
        // records each requested delay.
        TUserFileWriting writing{[&waits](int ms) { waits << ms; }, &fs};
        EXPECT_EQ(writeUserFile(u, path, false, kVersion, s, writing), 1) << c.name;
        // Exactly one wait of settingsWriteRetryMs is recorded before the write returns 1, so the
        // writer tries again once after that pause.
        EXPECT_EQ(waits, QList<int>{settingsWriteRetryMs}) << c.name;
        EXPECT_EQ(readAll(path), old) << c.name;
        // After a failure only the settings file is left in the folder, with its old bytes.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("UserEditor.xml")}) << c.name;

        // After a reported save error there is no wait before the second attempt.
        waits.clear();
        // With the error flag true the write still returns 1, but no wait is requested.
        EXPECT_EQ(writeUserFile(u, path, true, kVersion, s, writing), 1) << c.name;
        EXPECT_TRUE(waits.isEmpty()) << c.name;
    }

    // One failure, then the retry succeeds.
    FlakyRename flaky;
    int waited = 0;
    // The first move into place fails and the retry succeeds: one wait, result 0, the full fixture
    // in place and no leftover file.
    EXPECT_EQ(writeUserFile(u, path, false, kVersion, s, {[&waited](int) { ++waited; }, &flaky}), 0);
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(readAll(path), readAll(dataPath("UserEditor_full.xml")));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("UserEditor.xml")});
}

TEST(UserFile, AWriteProtectedFileIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
    writeAll(path, readAll(dataPath("UserEditor_defaults.xml")));
    // Owner and group may read but not write; replacing the file by rename needs write permission
    // on the folder, not on the file itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const TUser u = fullRecord();
    // Passing nullptr as the file system object means no faults are injected into this write.
    ASSERT_EQ(writeUserFile(u, path, false, kVersion, defaultSources(u.userLastSelectedFileAndPath, false),
                            {noWait, nullptr}),
              0);
    EXPECT_EQ(readAll(path), readAll(dataPath("UserEditor_full.xml")));
    // The new file carries owner write permission, so it does not keep the read-only bits of the
    // file it replaced.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

namespace {

// The target a symbolic link holds, as written.
QString linkText(const QString &link)
{
    // readlink writes no terminating zero, so only the n bytes it returns are used; an error gives
    // an empty string.
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, n));
}

} // namespace

TEST(UserFile, SymbolicLinksStayLinksAndTheRealFileGetsTheContent)
{
    // Each case builds its folders and links below a fresh folder (paths relative to it; an
    // absolute target is written with a leading "/" and gets the folder put before it). The
    // settings path is the first link; `real` is the file the links lead to.
    struct Link {
        const char *path;
        const char *target;
    };
    struct Case {
        const char *name;
        QList<const char *> folders;
        QList<Link> links;
        const char *real;
        bool realExists;
    };
    // Absolute targets begin with "/" and are placed under the case folder; relative targets are
    // written to the link exactly as given.
    const Case cases[] = {
        {"one absolute link", {"config", "real"}, {{"config/UserEditor.xml", "/real/UserEditor.xml"}},
         "real/UserEditor.xml", true},
        {"one relative link", {"config", "real"}, {{"config/UserEditor.xml", "../real/UserEditor.xml"}},
         "real/UserEditor.xml", true},
        {"chain of absolute links",
         {"config", "middle", "real"},
         {{"config/UserEditor.xml", "/middle/settings.xml"}, {"middle/settings.xml", "/real/UserEditor.xml"}},
         "real/UserEditor.xml", true},
        {"chain of relative links",
         {"config", "middle", "real"},
         {{"config/UserEditor.xml", "../middle/settings.xml"},
          {"middle/settings.xml", "link-in-the-same-folder.xml"},
          {"middle/link-in-the-same-folder.xml", "../real/UserEditor.xml"}},
         "real/UserEditor.xml", true},
        // The settings folder is reached through a linked folder: ".." in a relative target
        // counts from the folder the link really lies in, not from the path it was reached by.
        {"relative link in a linked folder",
         {"home", "dotfiles/config/Quillory Editor", "dotfiles/shared"},
         {{"home/Quillory Editor/UserEditor.xml", "../../shared/UserEditor.xml"},
          {"home/Quillory Editor", "/dotfiles/config/Quillory Editor"}},
         "dotfiles/shared/UserEditor.xml", true},
        {"link to a file not written yet", {"config", "real"}, {{"config/UserEditor.xml", "../real/UserEditor.xml"}},
         "real/UserEditor.xml", false},
    };
    const TUser u = fullRecord();
    const TUserFileSources s = defaultSources(u.userLastSelectedFileAndPath, false);
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString root = dir.path();
        // Every folder is created first, so links and the real file can be placed inside them.
        for (const char *f : c.folders)
            ASSERT_TRUE(QDir().mkpath(root + u'/' + QString::fromUtf8(f))) << c.name;
        const QString real = root + u'/' + QString::fromUtf8(c.real);
        // In the last case the real file does not exist yet, and the write must create it at the
        // end of the link.
        if (c.realExists)
            writeAll(real, readAll(dataPath("UserEditor_defaults.xml")));
        // Folder links first (the last entries), so every link is made in a folder that exists.
        for (auto it = c.links.crbegin(); it != c.links.crend(); ++it) {
            QString target = QString::fromUtf8(it->target);
            // An absolute target is placed under the temporary folder, so the test never touches
            // paths outside it.
            if (target.startsWith(u'/'))
                target = root + target;
            const QString link = root + u'/' + QString::fromUtf8(it->path);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
                << c.name << ": " << it->path;
        }
        // The settings path is the first link, which is also the last one created.
        const QString settings = root + u'/' + QString::fromUtf8(c.links.first().path);

        // In the linked-folder case the first link's "../../shared/UserEditor.xml" is counted from
        // root/dotfiles/config/<folder>, so it leads to root/dotfiles/shared/UserEditor.xml, which
        // is what `real` names.
        ASSERT_EQ(writeUserFile(u, settings, false, kVersion, s, {noWait, nullptr}), 0) << c.name;
        EXPECT_EQ(readAll(real), readAll(dataPath("UserEditor_full.xml"))) << c.name;
        for (const Link &l : c.links) {
            const QString link = root + u'/' + QString::fromUtf8(l.path);
            // Every link, including the folder link, must still be a link after the write, with
            // its target text unchanged.
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name << ": " << l.path << " is no link any more";
            QString target = QString::fromUtf8(l.target);
            if (target.startsWith(u'/'))
                target = root + target;
            EXPECT_EQ(linkText(link), target) << c.name << ": " << l.path;
        }
        // The real file's folder holds only that file afterwards, so no new file is left beside
        // it.
        EXPECT_EQ(entries(QFileInfo(real).absolutePath()), QStringList{QFileInfo(real).fileName()})
            << c.name << ": nothing else beside the real file";
    }
}

TEST(UserFile, ALoopOfLinksIsNotWritten)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("UserEditor.xml"));
    const QString other = dir.filePath(QStringLiteral("other.xml"));
    // Each link points at the other by a relative name, so following either one never reaches a
    // file.
    ASSERT_TRUE(QFile::link(QStringLiteral("other.xml"), settings));
    ASSERT_TRUE(QFile::link(QStringLiteral("UserEditor.xml"), other));
    const TUser u = fullRecord();
    // The loop makes the write return 1; with the error flag true it does so without waiting.
    EXPECT_EQ(writeUserFile(u, settings, true, kVersion, defaultSources(u.userLastSelectedFileAndPath, false),
                            {noWait, nullptr}),
              1);
    EXPECT_TRUE(QFileInfo(settings).isSymLink());
    EXPECT_TRUE(QFileInfo(other).isSymLink());
    // Broken links count as system entries.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("other.xml"), QStringLiteral("UserEditor.xml")}));
}

TEST(UserFile, ResetKeepsTheCurrentCategoryAsHome)
{
    TUser u = fullRecord();
    // Reset must bring every field back to its default except the home file, which becomes the
    // category passed in.
    resetUserToDefaults(u, QStringLiteral("/data/notes/Now.qlw"));
    TUser expected;
    expected.userHomeFileAndPath = QStringLiteral("/data/notes/Now.qlw");
    EXPECT_EQ(dump(u), dump(expected));
}

// Two instances on one settings file: another instance wrote the file after this one read it.
// This one's write keeps what the other changed and puts in only what it changed itself.
TEST(UserFile, AWriteKeepsWhatAnotherInstanceWroteMeanwhile)
{
    // Each row lists the lines the other instance changes in the fixture, the changes this
    // instance makes to its record or sources, and how the fixture's record must look afterwards.
    const QByteArray full = readAll(dataPath("UserEditor_full.xml"));
    const QString cafe = QStringLiteral("/data/notes/Caf\u00e9.qlw");
    const QString work = QStringLiteral("/data/notes/Work.qlw");
    struct Row {
        const char *name;
        std::vector<std::pair<QByteArray, QByteArray>> other; // lines the other instance wrote: head, value
        std::function<void(TUser &, TUserFileSources &)> ours; // what this instance changed
        std::function<void(TUser &)> expected;                 // the fixture's record changed so
    };
    const Row rows[] = {
        {"font there, hotkey here",
         {{"        <userFontMain>", "Arial"}},
         [](TUser &u, TUserFileSources &) { u.userHotkey = 5; },
         [](TUser &u) {
             u.userFontMain = QStringLiteral("Arial");
             u.userHotkey = 5;
         }},
        {"the same setting in both: the later write wins",
         {{"        <userFontMain>", "Arial"}},
         [](TUser &u, TUserFileSources &) { u.userFontMain = QStringLiteral("Verdana"); },
         [](TUser &u) { u.userFontMain = QStringLiteral("Verdana"); }},
        {"options there, history here",
         {{"        <userWordWrap>", "TRUE"}, {"        <userStartOneInstance>", "TRUE"}, {"        <userClosingWithESC>", "FALSE"}},
         [&](TUser &u, TUserFileSources &) {
             u.userBrowserFilesList.EntriesCount = 4;
             u.userBrowserFilesList.BrowserFilesList[4] = {QStringLiteral("/data/notes/New.qlw"), 7};
         },
         [&](TUser &u) {
             u.userWordWrap = true;
             u.userStartOneInstance = true;
             u.userClosingWithESC = false;
             u.userBrowserFilesList.EntriesCount = 4;
             u.userBrowserFilesList.BrowserFilesList[4] = {QStringLiteral("/data/notes/New.qlw"), 7};
         }},
        {"home there, another category and page here",
         {{"        <FileAndPath>", "/data/notes/Other.qlw"}},
         [&](TUser &u, TUserFileSources &s) {
             s.categoryFileAndPath = work;
             u.userLastPage = 2;
         },
         [&](TUser &u) {
             u.userHomeFileAndPath = QStringLiteral("/data/notes/Other.qlw");
             u.userLastSelectedFileAndPath = work;
             u.userLastPage = 2;
         }},
        {"page there, category here: the page goes with the category",
         {{"        <userSelectedPage>", "9"}},
         [&](TUser &, TUserFileSources &s) { s.categoryFileAndPath = work; },
         [&](TUser &u) { u.userLastSelectedFileAndPath = work; }},
        {"window moved there, autosave here",
         {{"        <userFormPositionLeft>", "500"}, {"        <userFormPositionTop>", "600"}},
         [](TUser &u, TUserFileSources &) { u.userAutosaveSeconds = 60; },
         [](TUser &u) {
             u.userFormPositionLeft = 500;
             u.userFormPositionTop = 600;
             u.userAutosaveSeconds = 60;
         }},
        {"window moved there, resized here: one picture of one window",
         {{"        <userFormPositionLeft>", "500"}, {"        <userFormPositionTop>", "600"}},
         [](TUser &u, TUserFileSources &) { u.userZoomWindowHorizontal = 9000; },
         [](TUser &u) { u.userZoomWindowHorizontal = 9000; }},
        {"temp path there, font sizes here",
         {{"        <userTempPath>", "/srv/tmp/"}},
         [](TUser &u, TUserFileSources &) {
             u.userFontSizeTextFields = 20;
             u.userFontSizePageTabs = 0;
         },
         [](TUser &u) {
             u.userTempPath = QStringLiteral("/srv/tmp/");
             u.userFontSizeTextFields = 20;
             u.userFontSizePageTabs = 0;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
        // This instance starts: it reads the file.
        writeAll(path, full);
        TUser read;
        // The read must match fullRecord exactly before anything else happens, so every row starts
        // from the same known record.
        readUserFile(read, path, QStringLiteral("/opt/quillory/"), noWait);
        ASSERT_EQ(dump(read), dump(fullRecord()));
        TUserFileSources sources = defaultSources(cafe, false);
        // A snapshot of what the file held when this instance read it, in the form used to compare
        // it with the file on disk.
        const std::optional<TUser> inFile = userAsRead(read, sources.programFolder);
        // The other instance writes its changes.
        QByteArray other = full;
        // The other instance's changes are written straight into the file bytes, after this
        // instance's snapshot was taken.
        for (const auto &[head, value] : row.other)
            other = withValue(other, head, value);
        writeAll(path, other);
        // This instance writes its own.
        TUser ours = read;
        row.ours(ours, sources);
        // writeUserChanges compares this record with the snapshot to find what this instance
        // changed, and merges those fields into the file that is on disk now.
        ASSERT_EQ(writeUserChanges(ours, inFile, path, true, kVersion, sources, {noWait, nullptr}), 0);
        TUser expected = fullRecord();
        row.expected(expected);
        TUser written;
        readUserFile(written, path, QStringLiteral("/opt/quillory/"), noWait);
        // The result is read back and must equal the fixture's record with both instances' changes
        // applied.
        EXPECT_EQ(dump(written), dump(expected));
    }
}

// Where the file's content is not known (first start, after a reset) or cannot be read whole,
// the whole record is written.
TEST(UserFile, WithoutAFileToMergeWithTheWholeRecordIsWritten)
{
    const QByteArray full = readAll(dataPath("UserEditor_full.xml"));
    const QString cafe = QStringLiteral("/data/notes/Caf\u00e9.qlw");
    struct Row {
        const char *name;
        bool known;           // this instance knows what the file held
        // When contents is null the file holds the fixture with a different main font, so a merge
        // would keep that font, while a whole write puts back this record's font.
        const char *contents; // nullptr: the fixture with another font; "-": no file
    } rows[] = {
        {"not known", false, nullptr},
        {"file gone", true, "-"},
        {"file damaged", true, "<?xml version=\"1.0\"?>\r\n<QuilloryUser>\r\n    <Layout>\r\n"},
        {"file empty", true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserEditor.xml"));
        const TUserFileSources sources = defaultSources(cafe, false);
        std::optional<TUser> inFile;
        // An empty snapshot means this instance does not know what the file held, so nothing can
        // be merged.
        if (row.known)
            inFile = userAsRead(fullRecord(), sources.programFolder);
        if (!row.contents)
            writeAll(path, withValue(full, "        <userFontMain>", "Arial"));
        else if (QByteArrayView(row.contents) != "-")
            writeAll(path, row.contents);
        TUser ours = fullRecord();
        ours.userHotkey = 5;
        // In every row the record written must be exactly this instance's, hotkey 5 included,
        // whatever the file held before.
        ASSERT_EQ(writeUserChanges(ours, inFile, path, true, kVersion, sources, {noWait, nullptr}), 0);
        TUser written;
        readUserFile(written, path, QStringLiteral("/opt/quillory/"), noWait);
        EXPECT_EQ(dump(written), dump(ours));
    }
}
