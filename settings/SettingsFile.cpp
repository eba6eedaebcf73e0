/*
 * Turns a TUser record into the settings file's bytes and back. formatUserFile converts paths to
 * stored form, chooses the encoding and has LineWriter emit every block in a fixed order.
 * writeUserFile hands those bytes to replaceUserFile, which writes a file beside the target and
 * renames it over the target; withOneRetry gives it a second attempt. writeUserChanges runs the
 * same replacement under a folder lock, after rereading the file and merging with
 * mergeUserChanges, so that only fields this instance changed overwrite the file. readUserFile
 * sets defaults and loads the tagged lines, then UserReader reads each value at a fixed distance
 * from its block's opening line.
 */
#include "settings/SettingsFile.h"

#include "storage/RealPath.h"

#include "storage/StorageMessages.h"
#include "storage/TextEncoding.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage;

namespace {

// --- Writing ---------------------------------------------------------------------------------

// One value line: head, value, tail.
struct ValueLine {
    const char *head;
    const char *tail;
};

// Each head ends with the value's opening quote and each tail begins with its closing quote, so
// number and text only have to put the value between them; the blanks are part of the exact bytes
// written.
constexpr ValueLine kLeft{"        <userFormPositionLeft>      = \"", "\" </userFormPositionLeft>"};
constexpr ValueLine kTop{"        <userFormPositionTop>       = \"", "\" </userFormPositionTop>"};
constexpr ValueLine kZoomH{"        <userZoomWindowHorizontal>  = \"", "\" </userZoomWindowHorizontal>"};
constexpr ValueLine kZoomV{"        <userZoomWindowVertical>    = \"", "\" </userZoomWindowVertical>"};
constexpr ValueLine kPagesHeight{"        <userZoomPagesHeight>       = \"", "\" </userZoomPagesHeight>"};
constexpr ValueLine kHotkey{"        <userHotkey>               = \"", "\" </userHotkey>"};
constexpr ValueLine kFontMain{"        <userFontMain>                = \"", "\" </userFontMain>"};
constexpr ValueLine kFontText{"        <userFontSizeTextFields>      = \"", "\" </userFontSizeTextFields>"};
// Five blanks before "=": this line's "=" stands one column further right than its neighbours'.
constexpr ValueLine kFontDesc{"        <userFontSizeDescriptions>     = \"", "\" </userFontSizeDescriptions>"};
constexpr ValueLine kFontTabs{"        <userFontSizePageTabs>        = \"", "\" </userFontSizePageTabs>"};
constexpr ValueLine kSelectedPage{"        <userSelectedPage>     = \"", "\" </userSelectedPage>"};
constexpr ValueLine kLastFile{"        <userLastSelectedFileAndPath>     = \"", "\" </userLastSelectedFileAndPath>"};
constexpr ValueLine kTempPath{"        <userTempPath>                    = \"", "\" </userTempPath>"};
constexpr ValueLine kHistoryMax{"        <historyMaximumEntries>           = \"", "\" </historyMaximumEntries>"};
constexpr ValueLine kHistoryCount{"        <historyEntriesCount>             = \"", "\" </historyEntriesCount>"};
// The value here is the entry's number, and the tail closes the opening tag, so this line opens a
// block that a separate fixed line closes.
constexpr ValueLine kEntryOpen{"        <HistoryEntry id = \"", "\" >"};
constexpr ValueLine kEntryFile{"            <FileAndPath>  = \"", "\" </FileAndPath>"};
constexpr ValueLine kEntryPage{"            <SelectedPage> = \"", "\" </SelectedPage>"};
// Same tags as the history entry lines, but indented four columns less.
constexpr ValueLine kHomeFile{"        <FileAndPath>  = \"", "\" </FileAndPath>"};
constexpr ValueLine kHomePage{"        <SelectedPage> = \"", "\" </SelectedPage>"};
// The autosave block follows the last block of the classic layout: readers that do not know it
// find every block by its opening line and pass over it.
constexpr ValueLine kAutosave{"        <userAutosaveSeconds>             = \"", "\" </userAutosaveSeconds>"};

// A boolean is written as one of two complete fixed lines, so its text never passes through the
// encoder.
const char *booleanLine(bool value, const char *ifTrue, const char *ifFalse)
{
    return value ? ifTrue : ifFalse;
}

// Collects the whole file in memory. The encoding chosen at construction applies only to text
// values; heads, tails, numbers and fixed lines are appended as the bytes given.
class LineWriter {
public:
    explicit LineWriter(TextEncoding encoding) : m_encoding(encoding)
    {
        // Only UTF-8 output starts with a byte-order mark; Windows-1252 output has no marker.
        if (encoding == TextEncoding::Utf8)
            m_out.append(utf8Bom);
    }
    void line(const char *text)
    {
        m_out.append(text);
        // Every line, the last one included, ends in CR LF.
        m_out.append("\r\n", 2);
    }
    void number(const ValueLine &l, qint64 value)
    {
        m_out.append(l.head);
        // Decimal digits with a leading '-' for negatives, e.g. -20 gives "-20".
        m_out.append(QByteArray::number(value));
        m_out.append(l.tail);
        m_out.append("\r\n", 2);
    }
    // A value never spans lines: line breaks and NULs become blanks.
    void text(const ValueLine &l, const QString &value)
    {
        // Works on a copy, so the caller's string is left unchanged; "a\r\nb" is written as "a
        // b".
        QString clean = value;
        for (QChar &c : clean)
            if (c == u'\r' || c == u'\n' || c == u'\0')
                c = u' ';
        m_out.append(l.head);
        appendText(clean, m_encoding, m_out);
        m_out.append(l.tail);
        m_out.append("\r\n", 2);
    }
    // Moves the buffer out; called once, after the last line.
    QByteArray take() { return std::move(m_out); }

private:
    TextEncoding m_encoding;
    QByteArray m_out;
};

// Clamps EntriesCount to 0..kHistorySlots, so a negative count writes no entries. formatUserFile
// and sameHistory both use it, so the comparison sees exactly the entries the file would hold.
int historyCountToWrite(const TBrowserFilesList &history)
{
    return qBound(0, history.EntriesCount, kHistorySlots);
}

// --- Stored paths ----------------------------------------------------------------------------

// Device of the path's nearest existing ancestor (the path may not exist yet).
bool deviceOf(const QString &path, dev_t &device)
{
    // Cleaning removes "." and ".." steps and trailing slashes, so walking up through parents
    // reaches the root.
    QString p = QDir::cleanPath(path);
    for (;;) {
        struct stat st;
        // stat follows symbolic links, so the device is that of the place the path leads to.
        if (::stat(QFile::encodeName(p).constData(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        // Steps to the parent, e.g. "/mnt/x/new/file" then "/mnt/x/new" then "/mnt/x", until
        // something exists.
        const QString parent = QFileInfo(p).path();
        // The root is its own parent, so a path with no existing ancestor ends here rather than
        // looping.
        if (parent == p || parent.isEmpty())
            return false;
        p = parent;
    }
}

bool onSameFileSystem(const QString &a, const QString &b)
{
    // False when either path has no existing ancestor, which keeps such a path absolute.
    dev_t da = 0, db = 0;
    return deviceOf(a, da) && deviceOf(b, db) && da == db;
}

} // namespace

// --- Stored paths ----------------------------------------------------------------------------

QString storedPath(const QString &path, bool portable, const QString &programFolder)
{
    // Non-portable mode, empty text, AUTOMATIC and paths that are already relative are stored as
    // given.
    if (!portable || path.isEmpty() || isAutomatic(path) || !QDir::isAbsolutePath(path))
        return path;
    // A path on another file system (another drive, a network share) keeps its absolute form:
    // relative steps out of the program's drive would lead elsewhere once the drive moves.
    if (!onSameFileSystem(path, programFolder))
        return path;
    QString relative = makePathRelativeIfPortable(path, true, programFolder);
    // An empty or bare "/" result is stored as "./", so the stored text is not empty.
    if (relative.isEmpty() || relative == u"/")
        relative = QStringLiteral("./");
    return relative;
}

QString resolvedPath(const QString &path, const QString &programFolder)
{
    return makePathAbsolute(path, programFolder);
}

TUserFileSources userFileSources(StorageLocations &locations, const QString &programFolder)
{
    TUserFileSources s;
    s.isPortable = locations.isPortable;
    s.programFolder = programFolder;
    const QString current = locations.getEDITORCategoryFileAndPath();
    // The error path that getEDITORCategoryFileAndPath can return becomes empty text, so it is
    // never written as a file name.
    s.categoryFileAndPath = current == QString::fromUtf16(errorPath) ? QString() : current;
    s.tempPathIsAutomatic = locations.isTempPathAutomatic();
    return s;
}

// --- Writing ---------------------------------------------------------------------------------

QByteArray formatUserFile(const TUser &user, const TUserFileSources &sources, const QString &versionText)
{
    const auto stored = [&](const QString &path) {
        return storedPath(path, sources.isPortable, sources.programFolder);
    };
    const TBrowserFilesList &history = user.userBrowserFilesList;
    // Computed once; the entry paths, the count line and the entry loop all use this same number.
    const int entries = historyCountToWrite(history);

    const QString lastFile = stored(sources.categoryFileAndPath);
    const QString tempPath = stored(user.userTempPath);
    const QString homeFile = stored(user.userHomeFileAndPath);
    QStringList entryFiles;
    // History slots are numbered from 1; slot 0 is not written.
    for (int r = 1; r <= entries; ++r)
        entryFiles.append(stored(history.BrowserFilesList[size_t(r)].FileAndPath));

    // Windows-1252 is chosen only when every text that will be written fits; a single path outside
    // the code page makes the whole file UTF-8. The temp path counts only when it is written as a
    // path rather than AUTOMATIC.
    bool fits = fitsWindows1252(versionText) && fitsWindows1252(user.userFontMain) && fitsWindows1252(lastFile) &&
                fitsWindows1252(homeFile) && (sources.tempPathIsAutomatic || fitsWindows1252(tempPath));
    for (const QString &f : std::as_const(entryFiles))
        fits = fits && fitsWindows1252(f);

    LineWriter w(fits ? TextEncoding::Windows1252 : TextEncoding::Utf8);
    w.line("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The version goes through text(), so line breaks in it become blanks and it is encoded like
    // the other texts.
    w.text({"<!-- UserEditor.xml created with Quillory Editor ", " - Do not change! -->"}, versionText);
    w.line("<QuilloryUser>");
    w.line("    <Layout>");
    w.line(booleanLine(user.userWordWrap, "        <userWordWrap>              = \"TRUE\" </userWordWrap>",
                       "        <userWordWrap>              = \"FALSE\" </userWordWrap>"));
    // Line order inside each block must match the offsets UserReader reads at (Layout: at + 1 for
    // word wrap, at + 2 for left, ...); inserting a line shifts every later value in that block.
    w.number(kLeft, user.userFormPositionLeft);
    w.number(kTop, user.userFormPositionTop);
    w.number(kZoomH, user.userZoomWindowHorizontal);
    w.number(kZoomV, user.userZoomWindowVertical);
    w.number(kPagesHeight, user.userZoomPagesHeight);
    w.line("    </Layout>");
    w.line("    <Configuration>");
    w.line(booleanLine(user.userWindowStayOnTop, "        <userWindowStayOnTop>  = \"TRUE\" </userWindowStayOnTop>",
                       "        <userWindowStayOnTop>  = \"FALSE\" </userWindowStayOnTop>"));
    w.line(booleanLine(user.userStartOneInstance, "        <userStartOneInstance> = \"TRUE\" </userStartOneInstance>",
                       "        <userStartOneInstance> = \"FALSE\" </userStartOneInstance>"));
    w.line("    </Configuration>");
    w.line("    <Usability>");
    w.line(booleanLine(user.userClosingWithESC, "        <userClosingWithESC>       = \"TRUE\" </userClosingWithESC>",
                       "        <userClosingWithESC>       = \"FALSE\" </userClosingWithESC>"));
    w.number(kHotkey, user.userHotkey);
    w.line("    </Usability>");
    w.line("    <Fonts>");
    w.text(kFontMain, user.userFontMain);
    w.number(kFontText, user.userFontSizeTextFields);
    w.number(kFontDesc, user.userFontSizeDescriptions);
    w.number(kFontTabs, user.userFontSizePageTabs);
    w.line("    </Fonts>");
    w.line("    <Columns>");
    // The last page goes into the Columns block under the tag userSelectedPage.
    w.number(kSelectedPage, user.userLastPage);
    w.line("    </Columns>");
    w.line("    <Sources>");
    w.text(kLastFile, lastFile);
    // AUTOMATIC is written literally, without storedPath.
    if (sources.tempPathIsAutomatic)
        w.line("        <userTempPath>                    = \"AUTOMATIC\" </userTempPath>");
    else
        w.text(kTempPath, tempPath);
    // The mode line comes from sources, not from the record's userSourceModeType.
    w.line(sources.isPortable ? "        <userSourceMode>                  = \"PORTABLE\" </userSourceMode>"
                              : "        <userSourceMode>                  = \"DEFAULT\" </userSourceMode>");
    w.line("    </Sources>");
    w.line("    <History>");
    w.number(kHistoryMax, history.maximumEntries);
    w.number(kHistoryCount, entries);
    // Each entry takes four lines: opening, file, page, closing. With History at line h, entry r's
    // file lands at h + 4r and its page at h + 4r + 1, which is where readHistory looks.
    for (int r = 1; r <= entries; ++r) {
        w.number(kEntryOpen, r);
        w.text(kEntryFile, entryFiles[r - 1]);
        w.number(kEntryPage, history.BrowserFilesList[size_t(r)].SelectedPage);
        w.line("        </HistoryEntry>");
    }
    w.line("    </History>");
    w.line("    <Home>");
    w.text(kHomeFile, homeFile);
    w.number(kHomePage, user.userHomeSelectedPage);
    w.line("    </Home>");
    w.line("    <Recovery>");
    w.number(kAutosave, user.userAutosaveSeconds);
    w.line("    </Recovery>");
    w.line("</QuilloryUser>");
    return w.take();
}

namespace {

// One attempt to write content as the settings file at path: the lines go into a new file beside
// it, which then replaces it in one rename; until then the old file stays whole.
bool replaceUserFile(SaveFileSystem &fs, const QString &path, const QByteArray &content)
{
    // A settings file that is a symbolic link (or a chain of them) keeps its links: the file
    // they lead to is replaced, in its own folder. Links in a loop lead nowhere.
    const QString target = resolveRealPath(path);
    // Empty when the links cannot be resolved (a loop, for instance); the attempt fails and may be
    // retried.
    if (target.isEmpty())
        return false;
    // The temporary file goes into the target's own folder, so the rename stays inside one folder
    // and replaces the target in one step.
    QString folder = QFileInfo(target).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString temp = folder + generateTemporaryFilename(u"QuilloryTempFile");
    // The existing target is passed as permissionsOf; on a first write it is empty text.
    const QString permissionsOf = QFileInfo::exists(target) ? target : QString();
    if (!writeNewFile(fs, SaveStep::Write, temp, content, permissionsOf))
        return false;
    // When the rename fails, the temporary file is removed and the old target is left as it was.
    if (fs.rename(SaveStep::MoveIntoPlace, temp, target) != 0) {
        fs.remove(SaveStep::Cleanup, temp);
        return false;
    }
    // The rename is done; a folder that cannot be synced does not undo it.
    fs.syncFolder(SaveStep::SyncFolder, folder);
    return true;
}

// Tries attempt; when it fails, waits settingsWriteRetryMs (unless a failure was reported
// before) and tries once more. 0 on success, 1 when both failed.
int withOneRetry(const std::function<bool()> &attempt, bool saveErrorReported, const TUserFileWriting &writing)
{
    // Returns at once when the first attempt succeeds, without any wait.
    if (attempt())
        return 0;
    // After an earlier reported failure, or when no wait function is set, the second attempt
    // follows immediately.
    if (!saveErrorReported && writing.wait)
        writing.wait(settingsWriteRetryMs);
    return attempt() ? 0 : 1;
}

} // namespace

int writeUserFile(const TUser &user, const QString &path, bool saveErrorReported, const QString &versionText,
                  const TUserFileSources &sources, const TUserFileWriting &writing)
{
    // Tests can inject a file system; otherwise the real one is used.
    SaveFileSystem &fs = writing.fileSystem ? *writing.fileSystem : realFileSystem();
    // Formatted once, so both attempts write identical bytes.
    const QByteArray content = formatUserFile(user, sources, versionText);
    return withOneRetry([&] { return replaceUserFile(fs, path, content); }, saveErrorReported, writing);
}

// --- Several instances on one settings file --------------------------------------------------

namespace {

// How long a writer waits for another instance's write of the same settings folder to end. A
// write takes milliseconds (a slow stick perhaps a second); after this the write goes ahead
// without the lock.
constexpr int kFolderLockPatienceMs = 5000;

// An exclusive lock on a folder, held while the object lives (none when the folder cannot be
// locked, or not within the patience).
class FolderLock
{
public:
    FolderLock(const QString &folder, int patienceMs)
    {
        // O_DIRECTORY makes the open fail unless the path is a folder; O_CLOEXEC keeps child
        // processes from inheriting the descriptor, and with it the lock.
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Without a descriptor there is no lock, and the caller's write goes ahead unlocked.
        if (m_fd < 0)
            return;
        QDeadlineTimer patience(patienceMs);
        // Polls a non-blocking lock every 10 ms, about 500 tries within 5000 ms. A held lock
        // (EWOULDBLOCK) or an interrupted call (EINTR) keeps polling until the patience ends; any
        // other error gives up at once.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || patience.hasExpired()) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            ::usleep(10 * 1000);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    // Copying is deleted because two objects would close the same descriptor.
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// Equal when the maxima match, the clamped counts match, and each written entry has the same file
// and page; slots beyond the count do not count, because they are not written.
bool sameHistory(const TBrowserFilesList &a, const TBrowserFilesList &b)
{
    const int count = historyCountToWrite(a);
    if (a.maximumEntries != b.maximumEntries || count != historyCountToWrite(b))
        return false;
    for (int r = 1; r <= count; ++r) {
        const THistoryEntry &x = a.BrowserFilesList[size_t(r)];
        const THistoryEntry &y = b.BrowserFilesList[size_t(r)];
        if (x.FileAndPath != y.FileAndPath || x.SelectedPage != y.SelectedPage)
            return false;
    }
    return true;
}

// The members given go from ours into merged together when any of them differs between
// inFile and ours.
template <typename... Members>
void takeChanged(TUser &merged, const TUser &inFile, const TUser &ours, Members... members)
{
    // The fold copies every listed member once any one of them differs. If only Left went from 20
    // to 40, then Left, Top and both zoom sizes all come from ours, replacing a size another
    // instance wrote.
    if (((inFile.*members != ours.*members) || ...))
        ((merged.*members = ours.*members), ...);
}

} // namespace

TUser userAsWritten(const TUser &user, const TUserFileSources &sources)
{
    TUser u = user;
    // The current category file, already absolute in sources, replaces the record's own.
    u.userLastSelectedFileAndPath = sources.categoryFileAndPath;
    // The temp path is made absolute unless it is AUTOMATIC, in the same form as userAsRead
    // produces.
    u.userTempPath = sources.tempPathIsAutomatic ? QStringLiteral("AUTOMATIC")
                                                 : resolvedPath(user.userTempPath, sources.programFolder);
    u.userSourceModeType = sources.isPortable ? PORTABLE : DEFAULT;
    // Set to the state a successful read leaves.
    u.userInternalLoadSaveState = RESULT_LOADSAVEOKAY;
    return u;
}

// Only these two are resolved here; UserReader already makes the history and home paths absolute.
TUser userAsRead(const TUser &user, const QString &programFolder)
{
    TUser u = user;
    u.userLastSelectedFileAndPath = resolvedPath(user.userLastSelectedFileAndPath, programFolder);
    u.userTempPath = resolvedPath(user.userTempPath, programFolder);
    return u;
}

TUser mergeUserChanges(const TUser &inFile, const TUser &ours, const TUser &onDisk)
{
    // Starts from the file's current content, so every field this instance left unchanged keeps
    // whatever another instance wrote.
    TUser merged = onDisk;
    takeChanged(merged, inFile, ours, &TUser::userWordWrap);
    // The window's place and size are one picture of one window.
    takeChanged(merged, inFile, ours, &TUser::userFormPositionLeft, &TUser::userFormPositionTop,
                &TUser::userZoomWindowHorizontal, &TUser::userZoomWindowVertical);
    takeChanged(merged, inFile, ours, &TUser::userZoomPagesHeight);
    takeChanged(merged, inFile, ours, &TUser::userWindowStayOnTop);
    takeChanged(merged, inFile, ours, &TUser::userStartOneInstance);
    takeChanged(merged, inFile, ours, &TUser::userClosingWithESC);
    takeChanged(merged, inFile, ours, &TUser::userHotkey);
    takeChanged(merged, inFile, ours, &TUser::userFontMain);
    takeChanged(merged, inFile, ours, &TUser::userFontSizeTextFields);
    takeChanged(merged, inFile, ours, &TUser::userFontSizeDescriptions);
    takeChanged(merged, inFile, ours, &TUser::userFontSizePageTabs);
    // The page belongs to the category it was selected in.
    takeChanged(merged, inFile, ours, &TUser::userLastSelectedFileAndPath, &TUser::userLastPage);
    takeChanged(merged, inFile, ours, &TUser::userTempPath);
    takeChanged(merged, inFile, ours, &TUser::userSourceModeType);
    // The history is compared and taken as a whole, never entry by entry.
    if (!sameHistory(inFile.userBrowserFilesList, ours.userBrowserFilesList))
        merged.userBrowserFilesList = ours.userBrowserFilesList;
    takeChanged(merged, inFile, ours, &TUser::userHomeFileAndPath, &TUser::userHomeSelectedPage);
    takeChanged(merged, inFile, ours, &TUser::userAutosaveSeconds);
    // The merged record is marked as a good load and save state.
    merged.userInternalLoadSaveState = RESULT_LOADSAVEOKAY;
    return merged;
}

int writeUserChanges(const TUser &user, const std::optional<TUser> &inFile, const QString &path,
                     bool saveErrorReported, const QString &versionText, const TUserFileSources &sources,
                     const TUserFileWriting &writing)
{
    // With no known earlier content there is nothing to merge against, so the whole record is
    // written.
    if (!inFile)
        return writeUserFile(user, path, saveErrorReported, versionText, sources, writing);
    SaveFileSystem &fs = writing.fileSystem ? *writing.fileSystem : realFileSystem();
    // Computed once; the file is reread on each attempt.
    const TUser ours = userAsWritten(user, sources);
    const auto attempt = [&] {
        const QString target = resolveRealPath(path);
        // Locks the folder of the link target, where replaceUserFile writes; the path's own folder
        // is used when the links cannot be resolved. The lock lasts until the lambda returns,
        // covering the read, the merge and the rename, and it is released before the retry wait.
        const FolderLock lock(QFileInfo(target.isEmpty() ? path : target).absolutePath(), kFolderLockPatienceMs);
        TUser onDisk;
        // The wait passed here does nothing, so any wait the read asks for takes no time while the
        // lock is held.
        readUserFile(onDisk, path, sources.programFolder, [](int) {});
        // When the current file cannot be read whole, this instance's full record is written with
        // its own sources.
        if (onDisk.userInternalLoadSaveState != RESULT_LOADSAVEOKAY)
            return replaceUserFile(fs, path, formatUserFile(user, sources, versionText));
        // The file's record is made absolute so that its fields compare with inFile and ours.
        const TUser merged = mergeUserChanges(*inFile, ours, userAsRead(onDisk, sources.programFolder));
        TUserFileSources mergedSources = sources;
        // The sources are rebuilt from the merged record, so a last file or temp path kept from
        // another instance is written instead of this instance's.
        mergedSources.categoryFileAndPath = merged.userLastSelectedFileAndPath;
        mergedSources.tempPathIsAutomatic = isAutomatic(merged.userTempPath);
        return replaceUserFile(fs, path, formatUserFile(merged, mergedSources, versionText));
    };
    return withOneRetry(attempt, saveErrorReported, writing);
}

// --- Reading ---------------------------------------------------------------------------------

namespace {

// Holds references to the record, the lines and the program folder, so all three must outlive the
// reader; run() overwrites only the fields it finds.
class UserReader {
public:
    UserReader(TUser &user, const TaggedLines &lines, const QString &programFolder)
        : u(user), m_lines(lines), m_programFolder(programFolder)
    {
    }

    void run()
    {
        // Each lambda reads values at fixed distances from the opening line, with a default and
        // range passed on; the window's left position, for instance, defaults to 20 and stays
        // within -2000..10000.
        block("    <Layout>", true, [this](qsizetype at) {
            u.userWordWrap = boolean(at + 1, true);
            u.userFormPositionLeft = number(at + 2, 20, -2000, 10000);
            u.userFormPositionTop = number(at + 3, 20, -2000, 10000);
            u.userZoomWindowHorizontal = number(at + 4, 9000, 1000, 100000);
            u.userZoomWindowVertical = number(at + 5, 9000, 1000, 100000);
            // The range 30..150 fits in quint8, so the cast keeps the value.
            u.userZoomPagesHeight = quint8(number(at + 6, 50, 30, 150));
        });
        block("    <Configuration>", true, [this](qsizetype at) {
            u.userWindowStayOnTop = boolean(at + 1, false);
            u.userStartOneInstance = boolean(at + 2, true);
        });
        block("    <Usability>", true, [this](qsizetype at) {
            u.userClosingWithESC = boolean(at + 1, false);
            u.userHotkey = quint8(number(at + 2, 12, 0, 69));
        });
        block("    <Fonts>", true, [this](qsizetype at) {
            u.userFontMain = text(at + 1, QStringLiteral("Times New Roman"));
            u.userFontSizeTextFields = quint8(number(at + 2, 0, 0, 26));
            u.userFontSizeDescriptions = quint8(number(at + 3, 0, 0, 26));
            u.userFontSizePageTabs = quint8(number(at + 4, 0, 0, 26));
        });
        block("    <Columns>", true, [this](qsizetype at) { u.userLastPage = quint8(number(at + 1, 1, 1, 50)); });
        block("    <Sources>", true, [this](qsizetype at) {
            u.userLastSelectedFileAndPath = text(at + 1, QString());
            u.userTempPath = text(at + 2, QStringLiteral("AUTOMATIC"));
            // Any text other than exactly PORTABLE, a missing line included, gives DEFAULT.
            u.userSourceModeType = text(at + 3, QStringLiteral("DEFAULT")) == u"PORTABLE" ? PORTABLE : DEFAULT;
        });
        readHistory();
        // Home is optional, so a file without it is not a parse error.
        const bool hasHome = block("    <Home>", false, [this](qsizetype at) {
            u.userHomeFileAndPath = resolvedPath(text(at + 1, QString()), m_programFolder);
            u.userHomeSelectedPage = quint8(number(at + 2, 1, 1, 50));
        });
        // Without a Home block the home fields stay as they were; the page must still be one.
        if (!hasHome && (u.userHomeSelectedPage < 1 || u.userHomeSelectedPage > 50))
            u.userHomeSelectedPage = 1;
        // Files written before autosave existed have no Recovery block: the default stands.
        block("    <Recovery>", false,
              [this](qsizetype at) { u.userAutosaveSeconds = number(at + 1, 30, 0, 3600); });
    }

private:
    // Only records the error; later blocks are still read, so every value found is kept.
    void parseError() { u.userInternalLoadSaveState = RESULT_ERRORPARSE; }

    // Finds the block's opening line and reads its values; a value line beyond the end of the
    // file ends the block with a parse error. Returns whether the block exists.
    template <typename Body>
    bool block(const char *opening, bool required, Body &&body)
    {
        // Negative when no line matches the opening text exactly.
        const qsizetype at = findExactLine(m_lines, QByteArrayView(opening));
        if (at < 0) {
            if (required)
                parseError();
            return false;
        }
        // A value line past the end throws, which marks a parse error and skips the rest of this
        // block only.
        guarded([&] { body(at); });
        return true;
    }

    template <typename Body>
    void guarded(Body &&body)
    {
        try {
            body();
        } catch (const LineIndexError &) {
            parseError();
        }
    }

    void readHistory()
    {
        TBrowserFilesList &h = u.userBrowserFilesList;
        const qsizetype at = findExactLine(m_lines, QByteArrayView("    <History>"));
        if (at < 0)
            return; // no history yet: the defaults stand
        bool countRead = false;
        guarded([&] {
            h.maximumEntries = number(at + 1, 8, 0, kHistorySlots);
            // The count is bounded by the maximum just read plus one and by kHistorySlots - 1.
            h.EntriesCount = number(at + 2, 0, 0, qMin(h.maximumEntries + 1, kHistorySlots - 1));
            countRead = true;
        });
        // Without a readable count no entries are read, and the history keeps its defaults for
        // them.
        if (!countRead)
            return;
        // Each entry is guarded on its own, so an entry that runs past the end marks a parse error
        // while the entries before it stay read.
        for (int r = 1; r <= h.EntriesCount; ++r) {
            THistoryEntry &entry = h.BrowserFilesList[size_t(r)];
            guarded([&] {
                // For r = 2 the file is at History + 8 and the page at History + 9, matching the
                // writer's four-line entries.
                entry.FileAndPath = resolvedPath(text(at + 4 * r, QString()), m_programFolder);
                entry.SelectedPage = quint8(number(at + 4 * r + 1, 1, 1, 50));
            });
        }
    }

    bool boolean(qsizetype i, bool def) const { return getBooleanValue(m_lines, i, def); }
    int number(qsizetype i, int def, int min, int max) const { return getIntegerValue(m_lines, i, def, min, max); }
    QString text(qsizetype i, const QString &def) const { return getStringValue(m_lines, i, def); }

    TUser &u;
    const TaggedLines &m_lines;
    const QString &m_programFolder;
};

} // namespace

void readUserLines(TUser &user, const TaggedLines &lines, const QString &programFolder)
{
    UserReader(user, lines, programFolder).run();
}

void readUserFile(TUser &user, const QString &path, const QString &programFolder, const RetryWait &wait,
                  ReadFailure *failure)
{
    // Defaults first, so a file that cannot be loaded leaves a complete default record.
    setUserDefaults(user);
    const TaggedFile file = loadTaggedFile(path, userRootTag, settingsReadRetryMs, wait);
    user.userInternalLoadSaveState = file.state;
    if (failure)
        *failure = file.failure;
    // When loading fails, the lines are not parsed and the record keeps its defaults.
    if (file.state != RESULT_LOADSAVEOKAY)
        return;
    readUserLines(user, file.lines, programFolder);
}

// --- Start-up and reset ----------------------------------------------------------------------

void resetUserToDefaults(TUser &user, const QString &currentCategoryFile)
{
    // The home is set after the defaults, so it overrides the default home.
    setUserDefaults(user);
    user.userHomeFileAndPath = currentCategoryFile;
    user.userHomeSelectedPage = 1;
}

QString applyStorageSettings(const TUser &user, StorageLocations &locations, const QString &programFolder)
{
    locations.isPortable = user.userSourceModeType == PORTABLE;
    QString message;
    const QString last = resolvedPath(user.userLastSelectedFileAndPath, programFolder);
    // An empty last file leaves the current file alone and gives no message.
    if (!last.isEmpty()) {
        // The location of the file must be there (a removable drive may not be mounted); the
        // file itself may be missing, loading deals with that.
        if (QDir::isAbsolutePath(last) && QFileInfo(QFileInfo(last).absolutePath()).isDir())
            locations.setEDITORCategoryFileAndPath(last);
        else
            message = messages::loadNotFound(last);
    }
    // The temp path is always set; resolvedPath leaves AUTOMATIC as it is.
    locations.setTempPath(resolvedPath(user.userTempPath, programFolder));
    return message;
}

// --- Texts -----------------------------------------------------------------------------------

QString settingsLockedText(const QString &path)
{
    return messages::loadLocked(path);
}

QString settingsNotFoundText()
{
    return QStringLiteral("Exception in Load Settings! File not found! ");
}

const char *settingsRepairFormat()
{
    // The caller fills the two %s: first the file name, then the error found.
    return "File \"%s\" holds the settings of Quillory Editor: window layout, fonts, controls, storage places and the "
           "history of your categories. It holds none of your notes.\r\n\r\nThis error has been found:\r\n%s";
}
