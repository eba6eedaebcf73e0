#pragma once
// Tests reach the main window's own operations and state through this peer (the window names it
// a friend); the window's parts are reached with part<T>(), its controls by object name.
#include "app/MainWindow.h"
#include "layout/PageStack.h"

#include <QStringList>
#include <QWidget>

namespace handoff {
enum class RecordStatus;
}

class WindowTestPeer
{
public:
    explicit WindowTestPeer(MainWindow &window) : m_window(window) {}

    bool isStarting() const { return m_window.m_starting; }
    // As while the program starts: the window and its pages hold back what start-up does later.
    void setStarting(bool starting)
    {
        m_window.m_starting = starting;
        m_window.m_pages->setStarting(starting);
    }
    bool isExiting() const { return m_window.m_exiting; }
    int scaledFrameHeight() const { return m_window.m_scaledFrameHeight; }

    void loadParameters() { m_window.loadParameters(); }
    void startupTimerTimeout() { m_window.startupTimerTimeout(); }
    bool mayClose() { return m_window.mayClose(); }
    void emergencyExitWithoutSaving(bool showMessage) { m_window.emergencyExitWithoutSaving(showMessage); }
    void placeWindowFromSettings() { m_window.placeWindowFromSettings(); }
    void recordWindowGeometry() { m_window.recordWindowGeometry(); }
    void windowMaximized() { m_window.windowMaximized(); }
    void windowMinimized() { m_window.windowMinimized(); }
    void windowRestored() { m_window.windowRestored(); }
    void enterSizeMove() { m_window.enterSizeMove(); }
    void exitSizeMove() { m_window.exitSizeMove(); }
    void layoutWindow() { m_window.layoutWindow(); }
    void windowResized() { m_window.windowResized(); }
    void applyFontSizes() { m_window.applyFontSizes(); }
    void applyOnlyFontName() { m_window.applyOnlyFontName(); }
    void updatePageButtons() { m_window.updatePageButtons(); }
    void updatePagesMenu() { m_window.updatePagesMenu(); }
    void updateTitleBar() { m_window.updateTitleBar(); }
    void stayOnTopOn() { m_window.stayOnTopOn(); }
    void stayOnTopOff() { m_window.stayOnTopOff(); }
    void minimizeApplication() { m_window.minimizeApplication(); }
    void handOffReceived(const QStringList &parameters) { m_window.handOffReceived(parameters); }
    void handOffRefused(handoff::RecordStatus why) { m_window.handOffRefused(why); }
    void hotkeyPressed() { m_window.hotkeyPressed(); }
    void registerHotkey(bool tellWhenTaken) { m_window.registerHotkey(tellWhenTaken); }
    void filesDropped(const QStringList &paths, bool overHome) { m_window.filesDropped(paths, overHome); }
    void enableDroppedFiles() { m_window.enableDroppedFiles(); }

private:
    MainWindow &m_window;
};

namespace testsupport {
// The window's control with objectName name (it must exist).
template <class Control>
Control *control(const MainWindow &window, const char *name)
{
    auto *c = window.findChild<Control *>(QString::fromLatin1(name));
    Q_ASSERT(c);
    return c;
}
} // namespace testsupport
