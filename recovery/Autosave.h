#pragma once
// Autosave: a changed category is saved through the window's ordinary save once the user has
// paused editing for the chosen interval (User.userAutosaveSeconds; 0 is off).
//
// It waits while something is in progress that a save must not cut into: freeform mode, the
// full-page view, a rename, a modal box or an open menu, a running search, a load, a save, a
// border or mouse drag. It never moves the focus, the selection or the scroll position, and
// never brings up a box itself: a save it cannot do now is left to the next save the user
// asks for (or the one at exit), which reports whatever still fails.
#include "recovery/RecoveryClock.h"

#include <QStringList>
#include <memory>

class MainWindow;

class Autosave
{
public:
    // While blocked, the save is tried again this often.
    static constexpr int kRetryMs = 1000;

    explicit Autosave(MainWindow &window);
    ~Autosave();

    // An edit: the pause starts again.
    void noteEdit();
    // The interval setting changed: the pause starts again with the new length (or ends).
    void restart();
    // The category was saved (by whichever command): nothing is left to do.
    void categorySaved();

    // Why a save must wait now; false when it may run.
    bool isBlocked() const;
    bool isPending() const;
    // True while the save running is the automatic one.
    bool isRunning() const { return m_running; }
    // The last automatic save did not succeed; the notes stay in the window and the journal.
    bool lastFailed() const { return m_failed; }
    int savesDone() const { return m_saves; }

    // What the save had to tell while it ran automatically; the next save the user asks for
    // shows it. True when text was kept for then.
    bool holdMessage(const QString &text);
    QStringList takeHeldMessages();

private:
    void timeout();
    int intervalMs() const;

    MainWindow &w;
    std::unique_ptr<recovery::RecoveryTimer> m_timer;
    bool m_running = false;
    bool m_failed = false;
    int m_saves = 0;
    QStringList m_held;
};
