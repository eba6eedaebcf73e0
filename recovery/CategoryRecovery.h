#pragma once
// Autosave and the crash journal of the category on screen, as the window uses them: the edits
// it reports, the autosave interval, and the hooks of loading, saving, start and exit. Both are
// made when first needed (the first load), not while the program starts.
#include "recovery/WindowActivity.h"

#include <QObject>
#include <memory>

class Autosave;
class CategorySession;
class CrashJournal;
class Messages;
class PageStack;
class PageModes;
class UserSettings;
class QWidget;

class CategoryRecovery final : public QObject
{
    Q_OBJECT
public:
    // window: the window the pages are shown in.
    CategoryRecovery(CategorySession &session, PageStack &pages, UserSettings &settings, PageModes &modes,
                     Messages &messages, QWidget &window, WindowActivity activity);
    ~CategoryRecovery() override;

    Autosave &autosave();
    CrashJournal &crashJournal();

    // An element changed (nullptr: a command changed the page on screen): the autosave pause
    // and the journal's burst of edits start again.
    void noteEdit(QWidget *element);
    // The autosave pause in seconds (0 is off), kept in the settings.
    void setAutosaveInterval(int seconds);
    // The window shows for the first time: a journal of the category loaded at start is offered.
    void offerAfterStart();
    // The last unsaved state reaches the journal, and every write is finished.
    void finishBeforeExit();

private:
    void categoryLoaded(); // a journal of it is offered
    void categorySaved();  // its journal goes

    CategorySession &m_session;
    PageStack &m_pages;
    UserSettings &m_settings;
    PageModes &m_modes;
    Messages &m_messages;
    QWidget &m_window;
    WindowActivity m_activity;
    std::unique_ptr<Autosave> m_autosave;
    std::unique_ptr<CrashJournal> m_crashJournal;
};
