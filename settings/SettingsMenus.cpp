#include "settings/SettingsMenus.h"

#include "layout/PageStack.h"
#include "layout/PageModes.h"
#include "platform/SingleInstance.h"
#include "platform/X11Connection.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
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

SettingsMenus::SettingsMenus(ActionLookup action, QMenu *symbolMenu, QMenu *configurationMenu, UserSettings &settings,
                             PageModes &modes, PageStack &pages, CategorySession &session,
                             FixedNameCheck isFixedNameCategory, QObject *parent)
    : QObject(parent), m_action(std::move(action)), m_symbolMenu(symbolMenu), m_configurationMenu(configurationMenu),
      m_settings(settings), m_modes(modes), m_pages(pages), m_session(session),
      m_isFixedNameCategory(std::move(isFixedNameCategory))
{
    setObjectName(QStringLiteral("settingsMenus"));
    // Shown only while neither special mode is on (see showModesInSymbolMenu).
    m_action(u"mnuMinimize")->setVisible(false);
    connect(&m_settings, &UserSettings::changed, this, &SettingsMenus::showSettings);
    // The items of the options tell in their hints why an option does nothing here.
    m_configurationMenu->setToolTipsVisible(true);
    if (QMenu *options = m_action(u"mnuConfiguration")->menu())
        options->setToolTipsVisible(true);
    m_instanceProblem = SingleInstance::runtimeFolderProblem();
    if (!m_instanceProblem.isEmpty()) {
        const QString hint = QStringLiteral("Second starts cannot find this window: there is no private runtime "
                                            "folder.\n%1.\nEach start opens a window of its own.")
                                 .arg(m_instanceProblem);
        QAction *item = m_action(u"mnuConfigurationAllowOnlyOneInstance");
        item->setToolTip(hint);
        item->setStatusTip(hint);
    }
}

void SettingsMenus::showHotkeyHint(const QString &hotkeyProblem)
{
    QString hint = hotkeyProblem;
    if (!m_instanceProblem.isEmpty()) {
        if (!hint.isEmpty())
            hint += u'\n';
        hint += QStringLiteral("\"quillory --toggle\" cannot reach this window: there is no private runtime folder.\n%1.")
                    .arg(m_instanceProblem);
    }
    QAction *item = m_action(u"mnuConfigurationHotkey");
    item->setToolTip(hint);
    item->setStatusTip(hint);
    // The item opens its list of keys before its own hint would show: the list shows it.
    if (QMenu *keys = item->menu())
        keys->setToolTip(hint);
}

QMenu *SettingsMenus::symbolMenu() const
{
    return m_symbolMenu;
}

QMenu *SettingsMenus::configurationMenu() const
{
    return m_configurationMenu;
}

QActionGroup *SettingsMenus::groupOf(QStringView id) const
{
    return m_action(id)->actionGroup();
}

void SettingsMenus::showSettings()
{
    const TUser &user = m_settings.values();
    m_action(u"mnuConfigurationWordWrap")->setChecked(user.userWordWrap);
    m_action(u"mnuConfigurationAllowOnlyOneInstance")->setChecked(user.userStartOneInstance);
    m_action(u"mnuStayOnTop")->setChecked(user.userWindowStayOnTop);
    m_action(user.userClosingWithESC ? u"mnuConfigurationESCExitsQL" : u"mnuConfigurationESCMinimizesQL")->setChecked(true);
    // A hotkey or font without an item leaves the marks as they were.
    for (QAction *a : groupOf(u"mnuConfigurationHotkeyNoHotkey")->actions())
        if (a->data().toInt() == user.userHotkey)
            a->setChecked(true);
    for (QAction *a : groupOf(u"mnuConfigurationFontArial")->actions())
        if (a->text() == user.userFontMain)
            a->setChecked(true);
    for (QAction *a : groupOf(u"mnuConfigurationAutosave0")->actions())
        if (a->data().toInt() == user.userAutosaveSeconds)
            a->setChecked(true);
    for (QAction *a : groupOf(u"mnuConfigurationBrowserHistoryMax0")->actions())
        a->setChecked(a->data().toInt() == user.userBrowserFilesList.maximumEntries);
    // Esc closes the program only when so set; otherwise it minimizes, and Alt+F4 closes.
    m_action(u"mnuExit")->setShortcut(user.userClosingWithESC ? QKeySequence(Qt::Key_Escape)
                                                               : QKeySequence(Qt::ALT | Qt::Key_F4));
}

void SettingsMenus::showModesInSymbolMenu()
{
    const bool busy = m_modes.isFreeformActive() || m_modes.isFullPageActive();
    m_action(u"mnuRenameCategory")
        ->setEnabled(m_pages.renameMode() == RenameMode::None && !m_isFixedNameCategory(m_session.currentCategoryPath()));
    m_action(u"mnuMinimize")->setVisible(!busy);
    m_action(u"mnuFreeformDesignMenu")->setEnabled(!busy);
    m_action(u"mnuConfiguration")->setEnabled(!m_modes.isFreeformActive());
}

void SettingsMenus::watchBackground(QWidget *w)
{
    w->installEventFilter(this);
}

void SettingsMenus::watchPageArea(QWidget *w)
{
    m_pageArea = w;
    w->installEventFilter(this);
}

void SettingsMenus::watchSettingsButton(QWidget *button)
{
    m_settingsButton = button;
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
    if (widget == m_settingsButton) {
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
        if (m_modes.isFreeformActive() && widget == m_pageArea)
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
            m_dragOffset = m_pressPos - widget->window()->frameGeometry().topLeft();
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
                QWindow *handle = widget->window()->windowHandle();
                if (handle && handle->startSystemMove()) {
                    endBackgroundDrag(); // the compositor has the pointer until the release
                    return true;
                }
            }
            m_drag = BackgroundDrag::Following;
        }
        widget->window()->move(global - m_dragOffset);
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
