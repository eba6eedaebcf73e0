#include "recovery/Autosave.h"

#include "app/MainWindow.h"
#include "navigation/CategorySearch.h"

#include <QApplication>
#include <algorithm>
#include <utility>

Autosave::Autosave(MainWindow &window) : w(window), m_timer(recovery::RecoveryClock::instance().createTimer())
{
    m_timer->timeout = [this] { timeout(); };
}

Autosave::~Autosave() = default;

int Autosave::intervalMs() const
{
    return std::clamp(w.settings().values().userAutosaveSeconds, 0, 24 * 3600) * 1000;
}

void Autosave::noteEdit()
{
    if (!w.categoryChanged)
        return;
    if (intervalMs() == 0) {
        m_timer->stop();
        return;
    }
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
    if (!m_running)
        m_failed = false;
}

bool Autosave::isPending() const
{
    return m_timer->isActive();
}

bool Autosave::isBlocked() const
{
    return w.FreeformMode || w.MaximizeMode || w.renameMode != 0 || w.isStarting || w.isExiting
        || w.isLoadingCategory || w.isSavingCategory || w.isSizing || w.searchState == CategorySearch::Running
        || QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || QApplication::mouseButtons() != Qt::NoButton;
}

void Autosave::timeout()
{
    if (!w.categoryChanged || intervalMs() == 0)
        return;
    if (isBlocked()) {
        m_timer->start(kRetryMs);
        return;
    }
    // A file that is away, or that another program changed, is the business of a save the
    // user asks for: that one says so and offers what to do.
    if (w.currentCategoryPath().isEmpty() || !w.isCategoryReachable() || w.isCategoryTimestampChanged()) {
        m_failed = true;
        m_timer->start(intervalMs());
        return;
    }
    // No question box: a failed save asks whether to try again only when the user saves.
    const bool reported = w.saveErrorReported;
    w.saveErrorReported = true;
    m_running = true;
    w.SaveCategory();
    m_running = false;
    m_failed = w.categoryChanged;
    w.saveErrorReported = m_failed ? reported : false;
    if (m_failed)
        m_timer->start(intervalMs());
    else
        ++m_saves;
}

bool Autosave::holdMessage(const QString &text)
{
    if (!m_running)
        return false;
    m_held.append(text);
    return true;
}

QStringList Autosave::takeHeldMessages()
{
    if (m_running)
        return {};
    return std::exchange(m_held, {});
}
