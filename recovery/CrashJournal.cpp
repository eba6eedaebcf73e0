/*
 * Keeps a journal of the unsaved state of the category on screen and offers it back after a crash.
 * Edits mark pages dirty and start an idle timer; when it fires, writeNow binds the lock for the
 * category's resolved path and hands a snapshot to the writer, where changed pages are written
 * whole and unchanged ones only refer to their position in the base file (m_origin). Loads and
 * saves reset that base, and a save removes the journal. offer() reads an existing journal, checks
 * it against the file's path, stamp, size and checksum, composes the category and, if the user
 * agrees, applies it as modified.
 */
#include "recovery/CrashJournal.h"

#include "layout/Coordinates.h"
#include "layout/PageDesigns.h"
#include "layout/PageStack.h"
#include "layout/PageModes.h"
#include "platform/AfterFirstPaint.h"
#include "platform/Messages.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "recovery/Autosave.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "storage/CategorySession.h"
#include "storage/RealPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace recovery;

namespace {

QString restoreQuestion(const QString &time)
{
    return QStringLiteral("Quillory found unsaved notes of this category from %1. Restore them?").arg(time);
}

QString damagedText(const QString &keptAs)
{
    return QStringLiteral("Quillory found unsaved notes of this category, but the file that holds them is damaged "
                          "(it may have been cut short). Nothing of it was applied; it has been kept as:\r\n%1")
        .arg(QDir::toNativeSeparators(keptAs));
}

QString foreignText(const QString &category, const QString &keptAs)
{
    return QStringLiteral("Quillory found unsaved notes for %1, but they were taken from another version of the "
                          "category file, or from another file. Nothing of them was applied; they have been kept "
                          "as:\r\n%2")
        .arg(QDir::toNativeSeparators(category), QDir::toNativeSeparators(keptAs));
}

// The whole file, or nothing when it is not a regular file of a sensible size.
bool readSmallFile(const QString &path, QByteArray &out)
{
    const QFileInfo info(path);
    // A folder, a missing path or a file above storage::kMaxTaggedFileBytes gives false without
    // reading anything.
    if (!info.isFile() || info.size() > storage::kMaxTaggedFileBytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = f.readAll();
    // A read error that left only part of the bytes in out also gives false.
    return f.error() == QFileDevice::NoError;
}

} // namespace

CrashJournal::CrashJournal(CategorySession &session, PageStack &pages, PageModes &modes, Messages &messages,
                           Autosave &autosave, QWidget &window, WindowActivity activity)
    : m_session(session), m_pages(pages), m_modes(modes), m_messages(messages), m_autosave(autosave), m_window(window),
      m_activity(std::move(activity)), m_idle(RecoveryClock::instance().createTimer()), m_writer(std::make_unique<JournalWriter>())
{
    m_idle->timeout = [this] { writeNow(); };
}

CrashJournal::~CrashJournal() = default;

QString CrashJournal::journalPath() const
{
    // Empty while no lock is held, e.g. for a category without a path.
    return m_lock.isHeld() ? m_lock.journalPath() : QString();
}

QString CrashJournal::timeText(qint64 writtenMs)
{
    // writtenMs is milliseconds since the epoch; it is shown in local time.
    return QDateTime::fromMSecsSinceEpoch(writtenMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool CrashJournal::bindToCurrentCategory()
{
    const QString path = m_session.currentCategoryPath();
    // The lock and journal follow the path resolved by storage::resolveRealPath, not the path as
    // the session spells it.
    const QString real = path.isEmpty() ? QString() : storage::resolveRealPath(path);
    if (real.isEmpty()) {
        m_lock.release();
        m_categoryPath.clear();
        return false;
    }
    // Same category and lock still held: the lock is kept rather than released and taken again.
    if (m_lock.isHeld() && m_categoryPath == real)
        return true;
    m_lock.release();
    m_categoryPath = real;
    // False when the lock cannot be taken; then nothing is written or offered for this category.
    return m_lock.acquire(journalPathFor(real));
}

// m_origin[N] is the 1-based place of page N in the file on disk, 0 for none. After a load the
// file holds pages in page order (origin[N] = N); after a save, in tab order: tabs showing pages
// 3, 1, 2 give origin[3] = 1, origin[1] = 2, origin[2] = 3.
void CrashJournal::resetBase(bool fromTabs)
{
    m_dirty.fill(false);
    m_origin.fill(0);
    for (int t = 0; t < m_pages.pageCount() && t < kMaxPages; ++t)
        m_origin[size_t(fromTabs ? m_pages.tabToPage(t) + 1 : t + 1)] = t + 1;
}

void CrashJournal::noteEdit(int N)
{
    // 0 stands for the page on screen.
    if (N == 0)
        N = m_pages.currentPage();
    if (N >= 1 && N <= kMaxPages)
        m_dirty[size_t(N)] = true;
    // The page stays marked, but no write is scheduled before the category counts as changed.
    if (!m_session.isModified())
        return;
    const qint64 now = RecoveryClock::instance().nowMs();
    if (m_burstStartMs < 0)
        m_burstStartMs = now;
    // The write comes kIdleMs after the last edit, but no later than kMaxDelayMs after the first
    // edit of the burst: once the rest of kMaxDelayMs is shorter than kIdleMs it is used, and once
    // it is used up the timer fires at once (0).
    const qint64 left = kMaxDelayMs - (now - m_burstStartMs);
    m_idle->start(int(std::clamp<qint64>(left, 0, kIdleMs)));
}

QByteArray CrashJournal::contentOf(RichEdit *field)
{
    // A field as it was loaded gives back what it was loaded from: nothing to write anew, and
    // no long text to wait for while it is still being read.
    if (QByteArray loaded = field->contentAsLoaded(); !loaded.isEmpty())
        return loaded;
    const QTextDocument *doc = field->document();
    CachedContent &c = m_contents[field];
    // The cache is per field; it is rebuilt when the field has another document, when the
    // document's revision moved on, or when its default font changed.
    if (c.document != doc || c.revision != doc->revision() || c.font != doc->defaultFont()) {
        c.rtf = field->saveContent();
        c.document = doc;
        c.revision = doc->revision();
        c.font = doc->defaultFont();
    }
    return c.rtf;
}

storage::CategoryPage CrashJournal::pageModel(int tab)
{
    // As PageStack::pageModelFromWindow builds it; only the RTF of unchanged fields is reused.
    const int N = m_pages.tabToPage(tab) + 1;
    // A page whose elements are not built yet is left to PageStack to describe.
    if (m_pages.isPagePending(N))
        return m_pages.pageModelFromWindow(tab);
    storage::CategoryPage page;
    page.caption = m_pages.tabs()->caption(tab);
    if (SingleLineEdit *title = m_pages.getTitleLine(N)) {
        page.titleVisible = !title->isHidden();
        page.titleText = title->text();
        page.titleTextColor = storage::colorValueFromQColor(title->fontColor());
        page.titleBackgroundColor = storage::colorValueFromQColor(title->backgroundColor());
    }
    page.design = quint8(m_pages.getPageDesign(N));
    // At least field 1 is looked at even when the design reports no fields; the loop ends at the
    // first field number that has no field.
    const int maximum = std::max(1, PageDesigns::getNumberOfFields(page.design));
    const bool freeform = page.design == PageDesigns::FREEFORM;
    for (int m = 1; m <= maximum; ++m) {
        RichEdit *t = m_pages.findPageTextField(N, m);
        if (!t)
            break;
        if (t->isHidden())
            continue;
        storage::CategoryField f;
        if (auto *d = qobject_cast<SingleLineEdit *>(m_pages.getDescriptionLineOfElement(t))) {
            f.descriptionVisible = !d->isHidden();
            f.descriptionText = d->text();
            f.descriptionTextColor = storage::colorValueFromQColor(d->fontColor());
            f.descriptionBackgroundColor = storage::colorValueFromQColor(d->backgroundColor());
        }
        f.backgroundColor = storage::colorValueFromQColor(t->palette().color(QPalette::Base));
        if (freeform) {
            // Freeform positions are kept relative to the container's current size.
            f.rect = Coordinates::pixelToRelativeRect(t->geometry(), m_pages.container()->width(), m_pages.container()->height(),
                                                      true);
            f.hasPosition = true;
        }
        // An empty field carries no content, so its text is never serialized.
        f.isEmpty = m_pages.isTextFieldEmpty(t);
        if (!f.isEmpty)
            f.content = contentOf(t);
        page.fields.push_back(std::move(f));
    }
    return page;
}

JournalSnapshot CrashJournal::snapshot()
{
    JournalSnapshot s;
    s.journalPath = m_lock.journalPath();
    s.categoryPath = m_categoryPath;
    s.baseStamp = m_session.stamp();
    s.writtenMs = RecoveryClock::instance().nowMs();
    s.information = m_session.information();
    // Commands that change a page without an element's help (a design, a new page) work on
    // the page on screen.
    const int shown = m_pages.currentPage();
    // The page on screen is always written in full.
    if (shown >= 1 && shown <= kMaxPages)
        m_dirty[size_t(shown)] = true;
    for (int t = 0; t < m_pages.pageCount() && t < kMaxPages; ++t) {
        const int N = m_pages.tabToPage(t) + 1;
        const QString caption = m_pages.tabs()->caption(t);
        // A page that is not in the base file (origin 0) can only be written in full. A dirty tab
        // 0 gives {true, 1, caption} with its page in s.pages; a clean tab with origin 2 gives
        // {false, 2, caption}.
        if (m_dirty[size_t(N)] || m_origin[size_t(N)] == 0) {
            s.pages.push_back(pageModel(t));
            s.tabs.push_back({true, int(s.pages.size()), caption});
        } else {
            s.tabs.push_back({false, m_origin[size_t(N)], caption});
        }
    }
    return s;
}

void CrashJournal::writeNow()
{
    // The burst ends here whether or not anything is written.
    m_burstStartMs = -1;
    if (!m_session.isModified() || m_activity.isExiting())
        return;
    if (m_session.isLoading() || m_session.isSaving() || m_modes.isFreeformActive()) {
        // Retried after kIdleMs, so the state that is still unsaved afterwards reaches the
        // journal.
        m_idle->start(kIdleMs); // after the load, save or mode, whatever is still unsaved
        return;
    }
    // Without a category path or the lock there is no journal to write.
    if (!bindToCurrentCategory())
        return;
    m_writer->write(snapshot());
}

void CrashJournal::writePending()
{
    if (!m_idle->isActive())
        return;
    m_idle->stop();
    writeNow();
}

void CrashJournal::waitForWriter()
{
    m_writer->waitForIdle();
}

void CrashJournal::categoryLoaded()
{
    m_idle->stop();
    m_burstStartMs = -1;
    // The file as just loaded holds the pages in page order.
    resetBase(false);
    if (!bindToCurrentCategory())
        return;
    // Taking the checksum reads the whole file: at start the window is drawn first.
    if (m_activity.isStarting())
        m_learnAfterStart = true;
    else
        m_writer->learnBase(m_categoryPath, m_session.stamp());
    // A load while offer() is running does not start another offer.
    if (m_offering)
        return;
    if (m_activity.isStarting()) {
        m_offerAfterStart = true;
        return;
    }
    offer();
}

void CrashJournal::offerAfterStart()
{
    if (std::exchange(m_learnAfterStart, false)) {
        // Path and stamp are taken now, so the file that was loaded at start is the one measured
        // after the paint.
        AfterFirstPaint::run(&m_window, [this, path = m_categoryPath, stamp = m_session.stamp()] {
            m_writer->learnBase(path, stamp);
        });
    }
    // std::exchange clears the flag, so the offer after start happens at most once.
    if (!std::exchange(m_offerAfterStart, false) || m_activity.isExiting())
        return;
    offer();
}

void CrashJournal::categorySaved()
{
    m_idle->stop();
    m_burstStartMs = -1;
    // After a save the file holds the pages in tab order.
    resetBase(true);
    if (!bindToCurrentCategory())
        return;
    // The saved file now holds everything, so the journal goes and the new file becomes the base.
    m_writer->remove(m_lock.journalPath());
    m_writer->learnBase(m_categoryPath, m_session.stamp());
}

void CrashJournal::finishBeforeExit()
{
    m_idle->stop();
    // The last unsaved state is written before waitForIdle, so it is on disk when this returns.
    if (m_session.isModified() && !m_session.isLoading() && !m_activity.isExiting() && bindToCurrentCategory())
        m_writer->write(snapshot());
    m_writer->waitForIdle();
}

void CrashJournal::offer()
{
    if (!m_lock.isHeld())
        return;
    const QString journal = m_lock.journalPath();
    // A dangling symbolic link still counts as a journal; readSmallFile then rejects it and it is
    // set aside as damaged.
    if (!QFileInfo::exists(journal) && !QFileInfo(journal).isSymLink())
        return;
    // Whatever was written for this category before is finished first.
    m_writer->waitForIdle();
    m_offering = true;
    // m_offering is cleared on every return below, including the early ones.
    const auto done = qScopeGuard([this] { m_offering = false; });

    QByteArray bytes;
    JournalReadResult read;
    if (!readSmallFile(journal, bytes) || (read = readJournal(bytes)).problem != JournalProblem::None) {
        // setJournalAside gives the new name, or empty when it failed; the message then names the
        // journal where it is.
        const QString kept = setJournalAside(journal, u"damaged");
        m_messages.showErrorMessage(damagedText(kept.isEmpty() ? journal : kept));
        return;
    }
    const Journal &j = read.journal;
    const QString category = m_categoryPath;
    const auto foreign = [&] {
        const QString kept = setJournalAside(journal, u"foreign");
        m_messages.showErrorMessage(foreignText(category, kept.isEmpty() ? journal : kept));
    };
    if (QDir::cleanPath(j.categoryPath) != category) {
        foreign();
        return;
    }
    const storage::FileStamp stamp = storage::getFileTimestamp(category);
    // The window shows another state of the file than the disk: the journal is left for a later
    // load.
    if (!stamp.exists || stamp != m_session.stamp())
        return; // the window does not show the file as it is now; the next load looks again
    // Saved after the journal was written: what it holds reached the file, or was given up.
    if (j.writtenMs * 1000000 <= stamp.modifiedNs) {
        setJournalAside(journal, u"older");
        return;
    }
    QByteArray file;
    // The journal's unchanged pages point into the file it was built on; a different size or
    // checksum makes those references meaningless.
    if (!readSmallFile(category, file) || file.size() != j.baseSize || contentChecksum(file) != j.baseChecksum) {
        foreign();
        return;
    }
    storage::CategoryLoadResult base = storage::readCategoryBytes(file);
    storage::Category composed;
    // A base that does not read as a category, or pages the journal cannot be composed with, count
    // as damage.
    if (base.state != storage::RESULT_LOADSAVEOKAY || !composeCategory(j, base.category, composed)) {
        const QString kept = setJournalAside(journal, u"damaged");
        m_messages.showErrorMessage(damagedText(kept.isEmpty() ? journal : kept));
        return;
    }
    if (!m_messages.askYesNo(restoreQuestion(timeText(j.writtenMs)))) {
        setJournalAside(journal, u"declined");
        return;
    }
    apply(j, std::move(composed));
}

bool CrashJournal::apply(const Journal &journal, storage::Category composed)
{
    const QString path = m_session.currentCategoryPath();
    // The window that wrote the journal has ended (its lock is ours now): a write mark it
    // left on the file is stale.
    if (storage::isWriteProtected(path))
        storage::clearWriteProtection(path);
    if (!m_session.lockActualCategory())
        return false; // the journal stays for the next load
    // The tab is noted before showCategory and put back only when that number is still a valid tab
    // after the load.
    const int tab = m_pages.tabs()->tabIndex();
    m_session.showCategory(std::move(composed));
    if (tab >= 0 && tab < m_pages.pageCount() && tab != m_pages.tabs()->tabIndex()) {
        m_pages.tabs()->setTabIndex(tab);
        m_pages.showSelectedPage();
    }
    // Pages from the base keep their place in the file; the journal's own pages are new to it.
    m_dirty.fill(false);
    m_origin.fill(0);
    // A journal tab {false, 2} at position 0 gives m_origin[1] = 2; the tabs with fromJournal left
    // 0, so the next snapshot writes them in full.
    for (size_t t = 0; t < journal.tabs.size() && t < size_t(kMaxPages); ++t)
        if (!journal.tabs[t].fromJournal)
            m_origin[t + 1] = journal.tabs[t].page;
    // The restored notes are unsaved: they count as modified, autosave starts its pause, and the
    // journal schedules a write of the page on screen.
    m_session.setModified(true);
    m_autosave.noteEdit();
    noteEdit(0);
    return true;
}
