/*
 * Reads and writes the journal file format and manages journal files and their locks.
 * formatJournal lays out the header lines and the pages, then closes the file with a SHA-256 of
 * every byte before it. parse checks that closing checksum first, then walks the header with
 * HeaderReader in a fixed key order and refuses any deviation. composeCategory rebuilds a category
 * by taking each tab's page from the journal's own pages or from the base's pages. On the file
 * side, journalPathFor names a journal, writeJournalFile replaces it through a temporary file,
 * setJournalAside moves it to a free name, and JournalLock holds an flock on a sibling lock file.
 */
#include "recovery/JournalFormat.h"

#include "storage/CategoryFormat.h"
#include "storage/Paths.h"
#include "storage/SafeSave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

constexpr QByteArrayView kMagic("Quillory journal 1");
constexpr QByteArrayView kCrLf("\r\n");
constexpr QByteArrayView kChecksumHead("checksum: ");
constexpr int kMaxTabs = 50;

QByteArray encoded(const QString &text)
{
    // Percent-encoding turns spaces, CR and LF into escapes, so a path, information text or
    // caption can neither end a header line early nor add a field to the space-split tab line.
    return QUrl::toPercentEncoding(text);
}

QString decoded(QByteArrayView text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toByteArray()));
}

void appendLine(QByteArray &out, QByteArrayView key, QByteArrayView value)
{
    out.append(key);
    out.append(": ");
    out.append(value);
    out.append(kCrLf);
}

// Reads the header lines one by one; any surprise marks the journal damaged.
class HeaderReader {
public:
    explicit HeaderReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool line(QByteArrayView &out)
    {
        // Returns the text up to the next CR LF, without it, and moves past it; with no CR LF left
        // it returns false, which parse treats as damage.
        const qsizetype end = m_bytes.indexOf(kCrLf, m_at);
        if (end < 0)
            return false;
        out = m_bytes.sliced(m_at, end - m_at);
        m_at = end + 2;
        return true;
    }
    // "key: value"
    bool value(QByteArrayView key, QByteArrayView &out)
    {
        QByteArrayView l;
        // Needs the exact "key: " prefix: for key "path", the line "pathx: a" fails because the
        // two bytes after the key are "x:".
        if (!line(l) || !l.startsWith(key) || l.size() < key.size() + 2 || l.sliced(key.size(), 2) != ": ")
            return false;
        out = l.sliced(key.size() + 2);
        return true;
    }
    bool number(QByteArrayView key, qint64 &out, qint64 minimum, qint64 maximum)
    {
        QByteArrayView v;
        if (!value(key, v))
            return false;
        bool ok = false;
        out = v.toLongLong(&ok);
        // toLongLong fails on empty or non-numeric text; a number outside minimum..maximum is
        // refused like unreadable text.
        return ok && out >= minimum && out <= maximum;
    }
    qsizetype position() const { return m_at; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool isHexChecksum(QByteArrayView v)
{
    // Exactly 64 lowercase hex digits, the form toHex gives a SHA-256; uppercase digits are
    // refused.
    if (v.size() != 64)
        return false;
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool parse(QByteArrayView bytes, Journal &j)
{
    // The checksum line closes the file: everything before it is what it sums.
    if (!bytes.endsWith(kCrLf))
        return false;
    // The last "checksum: " is taken, so the same text inside the pages cannot be mistaken for it.
    // For "<body>\r\nchecksum: <64 hex>\r\n", the sum spans size − 2 − sumAt − 10 bytes, which is
    // 64 only when the line is well formed.
    const qsizetype sumAt = bytes.lastIndexOf(kChecksumHead);
    // sumAt < 2 keeps the two-byte slice before it in range.
    if (sumAt < 2 || bytes.sliced(sumAt - 2, 2) != kCrLf)
        return false;
    const QByteArrayView sum = bytes.sliced(sumAt + kChecksumHead.size(),
                                            bytes.size() - 2 - sumAt - kChecksumHead.size());
    // The body leaves out the CR LF before the checksum line, matching formatJournal, which sums
    // before appending it.
    const QByteArrayView body = bytes.first(sumAt - 2);
    if (!isHexChecksum(sum) || contentChecksum(body) != sum)
        return false;

    HeaderReader r(body);
    QByteArrayView l;
    if (!r.line(l) || l != kMagic)
        return false;
    QByteArrayView v;
    if (!r.value("path", v))
        return false;
    j.categoryPath = decoded(v);
    if (!r.number("base-size", j.baseSize, 0, std::numeric_limits<qint64>::max()))
        return false;
    if (!r.value("base-checksum", v) || !isHexChecksum(v))
        return false;
    j.baseChecksum = v.toByteArray();
    if (!r.number("written", j.writtenMs, 0, std::numeric_limits<qint64>::max()))
        return false;
    if (!r.value("information", v))
        return false;
    j.information = decoded(v);
    qint64 tabs = 0;
    // A journal must name at least one tab.
    if (!r.number("tabs", tabs, 1, kMaxTabs))
        return false;
    for (qint64 t = 0; t < tabs; ++t) {
        if (!r.value("tab", v))
            return false;
        // Exactly three parts, because the encoded caption holds no space; whether the page exists
        // is checked later by composeCategory.
        const QList<QByteArray> parts = v.toByteArray().split(' ');
        if (parts.size() != 3 || (parts[0] != "J" && parts[0] != "F"))
            return false;
        bool ok = false;
        const int page = parts[1].toInt(&ok);
        if (!ok || page < 1 || page > kMaxTabs)
            return false;
        j.tabs.push_back({parts[0] == "J", page, decoded(parts[2])});
    }
    qint64 pagesSize = 0;
    // pages-size can never exceed the body; the empty line and the exact byte count below mean
    // extra or missing page bytes count as damage.
    if (!r.number("pages-size", pagesSize, 0, body.size()))
        return false;
    if (!r.line(l) || !l.isEmpty())
        return false;
    if (body.size() - r.position() != pagesSize)
        return false;
    j.pages = body.sliced(r.position()).toByteArray();
    return true;
}

} // namespace

QByteArray contentChecksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool contentChecksumOf(QIODevice &device, QByteArray &checksum, qint64 &size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The buffer is left uninitialized because only the n bytes each read returns are hashed.
    QByteArray piece(kChecksumPieceBytes, Qt::Uninitialized);
    size = 0;
    for (;;) {
        const qint64 n = device.read(piece.data(), piece.size());
        // A negative read means failure and zero means the end; size counts only from where the
        // device stood.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), n));
        size += n;
    }
    checksum = hash.result().toHex();
    return true;
}

QByteArray journalPages(const std::vector<storage::CategoryPage> &pages)
{
    QByteArray out;
    // When every tab comes from the base there are no own pages, so the journal carries no page
    // bytes and composeCategory skips reading them.
    if (pages.empty())
        return out;
    storage::Category c;
    c.pages = pages;
    storage::writeCategoryContent(c, out);
    return out;
}

QByteArray formatJournal(const Journal &j)
{
    QByteArray out;
    out.reserve(j.pages.size() + 1024);
    out.append(kMagic);
    out.append(kCrLf);
    appendLine(out, "path", encoded(j.categoryPath));
    appendLine(out, "base-size", QByteArray::number(j.baseSize));
    appendLine(out, "base-checksum", j.baseChecksum);
    appendLine(out, "written", QByteArray::number(j.writtenMs));
    appendLine(out, "information", encoded(j.information));
    appendLine(out, "tabs", QByteArray::number(qsizetype(j.tabs.size())));
    for (const JournalTab &t : j.tabs)
        appendLine(out, "tab", QByteArray(QByteArray(t.fromJournal ? "J " : "F ") + QByteArray::number(t.page) + ' '
                                              + encoded(t.caption)));
    appendLine(out, "pages-size", QByteArray::number(j.pages.size()));
    out.append(kCrLf);
    out.append(j.pages);
    // The checksum covers everything up to here, before the separating CR LF, which is exactly the
    // body parse recomputes.
    const QByteArray sum = contentChecksum(out);
    out.append(kCrLf);
    out.append(kChecksumHead);
    out.append(sum);
    out.append(kCrLf);
    return out;
}

JournalReadResult readJournal(QByteArrayView bytes)
{
    JournalReadResult result;
    if (!parse(bytes, result.journal)) {
        result.problem = JournalProblem::Damaged;
        // A partly filled journal is cleared so callers never see fields from a failed parse.
        result.journal = Journal();
    }
    return result;
}

bool composeCategory(const Journal &journal, const storage::Category &base, storage::Category &out)
{
    std::vector<storage::CategoryPage> own;
    if (!journal.pages.isEmpty()) {
        // The journal's pages are read as a complete category file; any failure rejects the whole
        // journal.
        storage::CategoryLoadResult r = storage::readCategoryBytes(journal.pages);
        if (r.state != storage::RESULT_LOADSAVEOKAY)
            return false;
        own = std::move(r.category.pages);
    }
    out = storage::Category();
    out.information = journal.information;
    for (const JournalTab &t : journal.tabs) {
        const std::vector<storage::CategoryPage> &from = t.fromJournal ? own : base.pages;
        if (t.page < 1 || size_t(t.page) > from.size())
            return false;
        // tab.page is 1-based: "F 3" copies base.pages[2], then the tab's caption replaces the
        // page's own.
        storage::CategoryPage page = from[size_t(t.page - 1)];
        page.caption = t.caption;
        out.pages.push_back(std::move(page));
    }
    return !out.pages.empty();
}

// --- Files ---------------------------------------------------------------------------------

QString journalFolder()
{
    return storage::privateStateFolder(u"Journal");
}

QString journalPathFor(const QString &categoryRealPath, const QString &folder)
{
    // The path is made absolute and cleaned first, so two spellings of one file give the same
    // journal name.
    const QString cleaned = QDir::cleanPath(QFileInfo(categoryRealPath).absoluteFilePath());
    // The first 16 hex digits of the SHA-256 of the encoded path; "/a/Notes.cat" becomes "Notes
    // <16 hex>.journal".
    const QByteArray hash = contentChecksum(QFile::encodeName(cleaned)).left(16);
    return QDir(folder).filePath(QFileInfo(cleaned).completeBaseName() + u' ' + QString::fromLatin1(hash)
                                 + QStringLiteral(".journal"));
}

QString setAsidePathFor(const QString &journalPath, QStringView label, const QDateTime &when)
{
    const QFileInfo info(journalPath);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(" (") + label.toString() + u' '
                                             + when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    QString candidate = stem + QStringLiteral(").journal");
    // Tries suffixes " 2", " 3" and so on; the isSymLink check also skips a dangling link, which
    // exists() reports as missing.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = stem + QStringLiteral(" %1).journal").arg(n);
    return candidate;
}

QString setJournalAside(const QString &journalPath, QStringView label, const QDateTime &when)
{
    const QString target = setAsidePathFor(journalPath, label, when);
    // rename() would replace a file that appeared meanwhile; a link never replaces anything.
    if (::link(QFile::encodeName(journalPath).constData(), QFile::encodeName(target).constData()) != 0)
        return QString();
    ::unlink(QFile::encodeName(journalPath).constData());
    return target;
}

bool writeJournalFile(const QString &journalPath, QByteArrayView bytes)
{
    storage::SaveFileSystem &fs = storage::realFileSystem();
    const QString folder = QFileInfo(journalPath).absolutePath();
    // The temporary name sits in the same folder as the journal, so the rename stays within one
    // file system.
    const QString temp = journalPath + QStringLiteral(".new-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    if (!storage::writeNewFile(fs, storage::SaveStep::Write, temp, bytes, QString(), nullptr,
                               storage::NewFileMode::Private))
        return false;
    // When the rename fails the temporary file is removed and the previous journal stays in place.
    if (fs.rename(storage::SaveStep::MoveIntoPlace, temp, journalPath) != 0) {
        fs.remove(storage::SaveStep::Cleanup, temp);
        return false;
    }
    // Syncing the folder makes the rename itself durable; its result is the overall result.
    return fs.syncFolder(storage::SaveStep::SyncFolder, folder);
}

// --- Lock ----------------------------------------------------------------------------------

bool JournalLock::acquire(const QString &journalPath)
{
    // Releasing first means one JournalLock holds at most one lock.
    release();
    const QString lockPath = journalPath + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lockPath);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link at the lock path; a new lock file gets mode 0600.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        // LOCK_NB makes a lock held elsewhere fail at once rather than wait.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The holder before may have removed the file between our open and our lock: the
        // lock counts only when the name still leads to the file locked.
        struct stat held, named;
        // When the name now leads to another file, the loop closes this one and tries again, at
        // most three times.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_journal = journalPath;
            m_lockPath = lockPath;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void JournalLock::release()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_fd);
    m_fd = -1;
    m_journal.clear();
    m_lockPath.clear();
}

} // namespace recovery
