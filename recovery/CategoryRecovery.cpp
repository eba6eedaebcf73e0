/*
 * Holds the autosave and the crash journal of the category on screen and routes the window's edits
 * and the session's load, save and lock signals to both. autosave() and crashJournal() make their
 * object on first call; crashJournal() calls autosave() first because the journal keeps a
 * reference to it. Loads and saves stop a pending autosave and reset the journal's base; an edit
 * reaches both only once the category is marked modified.
 */
#include "recovery/CategoryRecovery.h"

#include "layout/PageStack.h"
#include "recovery/Autosave.h"
#include "recovery/CrashJournal.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"

#include <algorithm>

CategoryRecovery::CategoryRecovery(CategorySession &session, PageStack &pages, UserSettings &settings, PageModes &modes,
                                   Messages &messages, QWidget &window, WindowActivity activity)
    : m_session(session), m_pages(pages), m_settings(settings), m_modes(modes), m_messages(messages), m_window(window),
      m_activity(std::move(activity))
{
    connect(&m_session, &CategorySession::loaded, this, &CategoryRecovery::categoryLoaded);
    connect(&m_session, &CategorySession::saved, this, &CategoryRecovery::categorySaved);
    // Taking the lock is treated as an edit of the page on screen (nullptr gives page 0).
    connect(&m_session, &CategorySession::locked, this, [this] { noteEdit(nullptr); });
}

CategoryRecovery::~CategoryRecovery() = default;

Autosave &CategoryRecovery::autosave()
{
    // Made on first use with the window's isBusy check, which the autosave calls before every
    // save.
    if (!m_autosave)
        m_autosave = std::make_unique<Autosave>(m_session, m_settings, m_activity.isBusy);
    return *m_autosave;
}

CrashJournal &CategoryRecovery::crashJournal()
{
    // autosave() is called here, so the autosave always exists before the journal that refers to
    // it.
    if (!m_crashJournal)
        m_crashJournal = std::make_unique<CrashJournal>(m_session, m_pages, m_modes, m_messages, autosave(), m_window, m_activity);
    return *m_crashJournal;
}

void CategoryRecovery::setAutosaveInterval(int seconds)
{
    // Stored clamped to 0..3600 seconds, then restart applies the new length to a pause already
    // running.
    m_settings.update([&](TUser &u) { u.userAutosaveSeconds = std::clamp(seconds, 0, 3600); });
    autosave().restart();
}

void CategoryRecovery::noteEdit(QWidget *element)
{
    // Filling pages while loading or laying them out is not an edit; nor is anything before
    // the category is marked changed.
    if (m_session.isLoading() || m_pages.isApplyingFonts() || !m_session.isModified() || m_activity.isExiting())
        return;
    // Both exist from the first load on; never made here.
    if (!m_crashJournal || !m_autosave)
        return;
    // An element maps to its page number; nullptr gives 0, which the journal reads as the page on
    // screen.
    m_crashJournal->noteEdit(element ? m_pages.getPageNumberOfQuilloryElement(element) : 0);
    m_autosave->noteEdit();
}

void CategoryRecovery::categoryLoaded()
{
    // The first load makes both objects through these calls; later loads stop a pending autosave
    // and give the journal its new base.
    autosave().categorySaved();
    crashJournal().categoryLoaded();
}

void CategoryRecovery::categorySaved()
{
    // After any save, the autosave timer stops and the journal drops the file it kept for the old
    // state.
    autosave().categorySaved();
    crashJournal().categorySaved();
}

void CategoryRecovery::offerAfterStart()
{
    crashJournal().offerAfterStart();
}

void CategoryRecovery::finishBeforeExit()
{
    crashJournal().finishBeforeExit();
}
