#pragma once
// The crash journal of the category on screen. After a burst of edits (kIdleMs without one,
// or at the latest kMaxDelayMs after its first edit) the pages that changed are taken from the
// window as the category file would hold them and written to the category's journal on the
// writer's thread; the pages that did not change are named by their place in the file. A
// successful save removes the journal.
//
// When a category is loaded (and at start, once the window shows), a journal newer than the
// category file that builds on the file as it is now is offered for restoring; a journal that
// is damaged or belongs to another file or version is kept aside with a message, and one the
// user declines is kept aside silently. Journals are never deleted except by a save.
//
// While a window has a category open it holds the journal's lock: a second instance opening
// the same category neither offers nor writes that journal.
#include "model/ElementNames.h"
#include "recovery/JournalFormat.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryClock.h"
#include "recovery/WindowActivity.h"

#include <QFont>
#include <QString>
#include <array>
#include <memory>
#include <unordered_map>

class Autosave;
class CategorySession;
class Messages;
class PageStack;
class QTextDocument;
class QWidget;
class RichEdit;
class PageModes;

class CrashJournal
{
public:
    static constexpr int kIdleMs = 2000;
    static constexpr int kMaxDelayMs = 10000;

    // window: the window the pages are shown in (the base of the first load is learnt once it
    // has been drawn); autosave starts its pause again when a journal is restored.
    CrashJournal(CategorySession &session, PageStack &pages, PageModes &modes, Messages &messages, Autosave &autosave,
                 QWidget &window, WindowActivity activity);
    ~CrashJournal();

    // An edit of page N (container page, 1-based; 0 for the page on screen).
    void noteEdit(int N);
    // After every load of a category: the file is the new base. Offers a journal at once,
    // except at start, where offerAfterStart does once the window shows (and has the base's
    // checksum taken once the window is drawn).
    void categoryLoaded();
    void offerAfterStart();
    // After a successful save (or a conflict copy holding the changes): the journal goes.
    void categorySaved();
    // Before the program ends: the latest unsaved state is written, and every write finished.
    void finishBeforeExit();

    // Takes the snapshot now and hands it to the writer (the idle timer's work). While
    // freeform mode is on it waits: the mode's changes are tentative until OK (Cancel puts
    // the page back as it was), so the journal never holds them half done.
    void writeNow();
    // What waits for the pause after the last edits is written at once (before freeform
    // mode holds the journal back).
    void writePending();
    // Waits until the writer has done everything handed to it.
    void waitForWriter();
    // The journal of the category on screen; empty when this window does not hold it.
    QString journalPath() const;
    // The time the question names, as shown.
    static QString timeText(qint64 writtenMs);

private:
    bool bindToCurrentCategory();
    void offer();
    bool apply(const recovery::Journal &journal, storage::Category composed);
    void resetBase(bool fromTabs);
    recovery::JournalSnapshot snapshot();
    // The page at tab position tab as the category file would hold it (what the save writes),
    // serializing only the fields whose text changed since the last snapshot.
    storage::CategoryPage pageModel(int tab);
    QByteArray contentOf(RichEdit *field);

    CategorySession &m_session;
    PageStack &m_pages;
    PageModes &m_modes;
    Messages &m_messages;
    Autosave &m_autosave;
    QWidget &m_window;
    WindowActivity m_activity;
    std::unique_ptr<recovery::RecoveryTimer> m_idle;
    recovery::JournalLock m_lock;
    QString m_categoryPath;      // real path of the category the lock is for
    std::unique_ptr<recovery::JournalWriter> m_writer;
    // By container page (index 1..kMaxPages): changed since the base, and its place in the
    // base file (0: none, a page that is new or was reused).
    std::array<bool, kMaxPages + 1> m_dirty{};
    std::array<int, kMaxPages + 1> m_origin{};
    qint64 m_burstStartMs = -1;
    bool m_offerAfterStart = false;
    bool m_learnAfterStart = false; // the base of the first load is learnt once the window is drawn
    bool m_offering = false;
    // A field's content as last serialized, valid while its document has the same revision
    // (which grows with every change, undo included) and default font.
    struct CachedContent {
        const QTextDocument *document = nullptr;
        int revision = -1;
        QFont font;
        QByteArray rtf;
    };
    std::unordered_map<const RichEdit *, CachedContent> m_contents;
};
