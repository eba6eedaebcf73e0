/*
 * Saves the changed category automatically after a pause in editing. Each noteEdit restarts a
 * single timer for the interval; when it fires, timeout either waits kRetryMs while something is
 * in progress, skips the save when the file cannot be saved unattended, or runs the session's
 * automatic save and records whether it worked.
 */
#include "recovery/Autosave.h"

#include "settings/UserSettings.h"
#include "storage/CategorySession.h"

#include <QApplication>
#include <algorithm>

Autosave::Autosave(CategorySession &session, const UserSettings &settings, std::function<bool()> isBusy)
    : m_session(session), m_settings(settings), m_isBusy(std::move(isBusy)), m_timer(recovery::RecoveryClock::instance().createTimer())
{
    m_timer->timeout = [this] { timeout(); };
}

Autosave::~Autosave() = default;

int Autosave::intervalMs() const
{
    // Seconds clamped to 0..24 hours before the conversion, so the product fits in an int: 90
    // gives 90000 ms, -5 gives 0 (off).
    return std::clamp(m_settings.values().userAutosaveSeconds, 0, 24 * 3600) * 1000;
}

void Autosave::noteEdit()
{
    // An unchanged category has nothing to save, so the timer is left as it is.
    if (!m_session.isModified())
        return;
    if (intervalMs() == 0) {
        m_timer->stop();
        return;
    }
    // Starting an active timer again moves its deadline out, so the save waits for a full interval
    // after the last edit.
    m_timer->start(intervalMs());
}

void Autosave::restart()
{
    m_timer->stop();
    noteEdit();
}

void Autosave::categorySaved()
{
    m_timer->stop();
    // A save run by timeout reports itself here through the session's saved signal while m_running
    // is set; its outcome is then judged after the save returns.
    if (!m_running)
        m_failed = false;
}

bool Autosave::isPending() const
{
    return m_timer->isActive();
}

bool Autosave::isBlocked() const
{
    return (m_isBusy && m_isBusy()) || m_session.isLoading() || m_session.isSaving()
        || QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || QApplication::mouseButtons() != Qt::NoButton;
}

void Autosave::timeout()
{
    if (!m_session.isModified() || intervalMs() == 0)
        return;
    if (isBlocked()) {
        // A block is usually short, so the save is tried again after kRetryMs and not after a
        // whole interval.
        m_timer->start(kRetryMs);
        return;
    }
    // A file that is away, or that another program changed, is the business of a save the
    // user asks for: that one says so and offers what to do.
    if (m_session.currentCategoryPath().isEmpty() || !m_session.isCategoryReachable()
        || m_session.isCategoryTimestampChanged()) {
        // Counts as a failed autosave; the attempt comes back after another interval.
        m_failed = true;
        m_timer->start(intervalMs());
        return;
    }
    m_running = true;
    m_session.saveCategory(SaveMode::Automatic);
    m_running = false;
    // A category still marked modified after the save means the save did not go through.
    m_failed = m_session.isModified();
    if (m_failed)
        m_timer->start(intervalMs());
    else
        ++m_saves;
}
