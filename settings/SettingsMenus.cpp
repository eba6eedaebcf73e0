#include "settings/SettingsMenus.h"

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "platform/X11Connection.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

const QList<const char *> &SettingsMenus::fontNames()
{
    static const QList<const char *> names{"Arial", "Courier New", "Segoe UI", "Tahoma", "Times New Roman", "Verdana"};
    return names;
}

SettingsMenus::SettingsMenus(MainWindow &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("settingsMenus"));
    // Shown only while neither special mode is on (see showModesInSymbolMenu).
    window.commands().action(u"mnuMinimize")->setVisible(false);
    connect(&window.settings(), &UserSettings::changed, this, &SettingsMenus::showSettings);
}

QMenu *SettingsMenus::symbolMenu() const
{
    return m_window.commands().menu(u"pmnSymbolMenu");
}

QMenu *SettingsMenus::configurationMenu() const
{
    return m_window.commands().menu(u"pmnConfiguration");
}

void SettingsMenus::showSettings()
{
    const Commands &c = m_window.commands();
    const TUser &user = m_window.settings().values();
    c.action(u"mnuConfigurationWordWrap")->setChecked(user.userWordWrap);
    c.action(u"mnuConfigurationAllowOnlyOneInstance")->setChecked(user.userStartOneInstance);
    c.action(u"mnuStayOnTop")->setChecked(user.userWindowStayOnTop);
    c.action(user.userClosingWithESC ? u"mnuConfigurationESCExitsQL" : u"mnuConfigurationESCMinimizesQL")->setChecked(true);
    // A hotkey or font without an item leaves the marks as they were.
    for (QAction *a : c.group(Commands::RadioGroup::Hotkey)->actions())
        if (a->data().toInt() == user.userHotkey)
            a->setChecked(true);
    for (QAction *a : c.group(Commands::RadioGroup::Font)->actions())
        if (a->text() == user.userFontMain)
            a->setChecked(true);
    for (QAction *a : c.group(Commands::RadioGroup::Autosave)->actions())
        if (a->data().toInt() == user.userAutosaveSeconds)
            a->setChecked(true);
    for (QAction *a : c.group(Commands::RadioGroup::HistorySize)->actions())
        a->setChecked(a->data().toInt() == user.userBrowserFilesList.maximumEntries);
    // Esc closes the program only when so set; otherwise it minimizes, and Alt+F4 closes.
    c.action(u"mnuExit")->setShortcut(user.userClosingWithESC ? QKeySequence(Qt::Key_Escape)
                                                               : QKeySequence(Qt::ALT | Qt::Key_F4));
}

void SettingsMenus::showModesInSymbolMenu()
{
    const Commands &c = m_window.commands();
    const bool busy = m_window.modes().isFreeformActive() || m_window.modes().isFullPageActive();
    c.action(u"mnuRenameCategory")
        ->setEnabled(m_window.pages().renameMode() == RenameMode::None && !MainWindow::isFixedNameCategory(m_window.session().currentCategoryPath()));
    c.action(u"mnuMinimize")->setVisible(!busy);
    c.action(u"mnuFreeformDesignMenu")->setEnabled(!busy);
    c.action(u"mnuConfiguration")->setEnabled(!m_window.modes().isFreeformActive());
}

void SettingsMenus::watchBackground(QWidget *w)
{
    w->installEventFilter(this);
}

void SettingsMenus::watchSettingsButton(QWidget *button)
{
    button->installEventFilter(this);
}

void SettingsMenus::endBackgroundDrag()
{
    m_drag = BackgroundDrag::None;
    m_pressedOn = nullptr;
}

void SettingsMenus::openConfigurationMenu(QWidget *button, const QPoint &globalPos)
{
    auto *tool = qobject_cast<QToolButton *>(button);
    if (tool)
        tool->setDown(true);
    configurationMenu()->exec(globalPos + QPoint(10, 20));
    if (tool)
        tool->setDown(false);
}

namespace {

// A press that a control below the pointer passed on (a text field ignores the right button,
// say) is not a press on the background.
bool isOnBackground(QWidget *watched, const QPoint &pos)
{
    for (QWidget *w = watched->childAt(pos); w && w != watched; w = w->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QTabBar *>(w))
            return false;
    }
    return true;
}

} // namespace

bool SettingsMenus::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    const QEvent::Type type = event->type();
    if (widget == m_window.settingsButton) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            openConfigurationMenu(widget, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // In freeform mode the page area belongs to the handles.
        if (m_window.modes().isFreeformActive() && widget != m_window.iconBarBackground && widget != m_window.centralWidget())
            return false;
        if (!isOnBackground(widget, mouse->position().toPoint()))
            return false;
        if (mouse->button() == Qt::RightButton) {
            symbolMenu()->popup(mouse->globalPosition().toPoint());
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_drag = BackgroundDrag::Pressed;
            m_pressedOn = widget;
            m_pressPos = mouse->globalPosition().toPoint();
            m_dragOffset = m_pressPos - m_window.frameGeometry().topLeft();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (m_drag == BackgroundDrag::None || m_pressedOn != widget)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release may have gone elsewhere (another window took the pointer): without the
        // button held there is no drag.
        if (!mouse->buttons().testFlag(Qt::LeftButton)) {
            endBackgroundDrag();
            return false;
        }
        const QPoint global = mouse->globalPosition().toPoint();
        if (m_drag == BackgroundDrag::Pressed) {
            if ((global - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                return true;
            // On X11 the window follows the pointer itself: it sees every move and the release
            // (the press grabbed the pointer), so the drag ends with the button. A window
            // manager handed the move by a message would take it over from wherever the pointer
            // is when the message arrives, and after a quick release it keeps the window on the
            // pointer. A Wayland compositor moves the window itself, only while the press lasts.
            if (!isOnX11()) {
                QWindow *handle = m_window.windowHandle();
                if (handle && handle->startSystemMove()) {
                    endBackgroundDrag(); // the compositor has the pointer until the release
                    return true;
                }
            }
            m_drag = BackgroundDrag::Following;
        }
        m_window.move(global - m_dragOffset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag != BackgroundDrag::None && m_pressedOn == widget) {
            endBackgroundDrag();
            return true;
        }
        return false;
    case QEvent::FocusOut:
    case QEvent::Hide:
        if (m_pressedOn == widget)
            endBackgroundDrag();
        return false;
    default:
        return false;
    }
}
