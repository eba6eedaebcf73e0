#include "settings/SettingsMenus.h"

#include "app/MainWindow.h"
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

namespace {

struct Hotkey {
    const char *name; // item name after "mnuConfigurationHotkey"
    const char *caption;
    int code;
};
// Esc, F2 to F11, Print Screen, Scroll Lock and Pause; "No Hotkey" comes after a separator.
const Hotkey kHotkeys[] = {
    {"ESC", "Esc", 1},     {"F2", "F2", 3},   {"F3", "F3", 4},   {"F4", "F4", 5},
    {"F5", "F5", 6},       {"F6", "F6", 7},   {"F7", "F7", 8},   {"F8", "F8", 9},
    {"F9", "F9", 10},      {"F10", "F10", 11}, {"F11", "F11", 12}, {"Print", "Print", 14},
    {"Scroll", "Scroll", 15}, {"Pause", "Pause", 16},
};

struct Interval {
    const char *caption;
    int seconds;
};
const Interval kAutosave[] = {{"Off", 0}, {"10 s", 10}, {"30 s", 30}, {"2 min", 120}, {"5 min", 300}};

// Shortcut texts shown beside items whose keys the window handles itself.
void showShortcut(QAction *a, const QKeySequence &keys)
{
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetShortcut);
}

QString itemName(const char *base, const QString &suffix)
{
    return QLatin1StringView(base) + suffix;
}

} // namespace

const QList<const char *> &SettingsMenus::fontNames()
{
    static const QList<const char *> names{"Arial", "Courier New", "Segoe UI", "Tahoma", "Times New Roman", "Verdana"};
    return names;
}

SettingsMenus::SettingsMenus(MainWindow &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("settingsMenus"));
    createSymbolMenu();
    createConfigurationMenu();
}

QAction *SettingsMenus::addAction(QMenu *menu, const QString &name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

void SettingsMenus::addOptionSubmenus(QMenu *menu, const QString &suffix, Options &options)
{
    MainWindow *w = &m_window;
    const bool second = !suffix.isEmpty();

    QMenu *fonts = menu->addMenu(QStringLiteral("&Font"));
    fonts->menuAction()->setObjectName(itemName("mnuConfigurationFont", suffix));
    auto *fontGroup = new QActionGroup(fonts);
    for (int tag = 1; tag <= int(fontNames().size()); ++tag) {
        const QString font = QLatin1StringView(fontNames()[tag - 1]);
        QString plain = font;
        plain.remove(u' ');
        QAction *a = addAction(fonts, QStringLiteral("mnuConfigurationFont") + plain + suffix, font);
        a->setCheckable(true);
        a->setData(tag);
        fontGroup->addAction(a);
        options.fonts.append(a);
        connect(a, &QAction::triggered, w, [w, tag] { w->mnuFontMainClick(tag); });
    }
    menu->addSeparator();

    QMenu *hotkeys = menu->addMenu(QStringLiteral("&Hotkey"));
    hotkeys->menuAction()->setObjectName(itemName("mnuConfigurationHotkey", suffix));
    auto *hotkeyGroup = new QActionGroup(hotkeys);
    const auto addHotkey = [&](const QString &name, const QString &caption, int code) {
        QAction *a = addAction(hotkeys, name, caption);
        a->setCheckable(true);
        a->setData(code);
        hotkeyGroup->addAction(a);
        options.hotkeys.append(a);
        connect(a, &QAction::triggered, w, [w, code] { w->mnuHotkeySelectClick(code); });
    };
    for (const Hotkey &h : kHotkeys) {
        // The F keys of the second menu end in "_2" (mnuConfigurationHotkeyF2_2).
        const bool fKey = h.name[0] == 'F';
        const QString name = QStringLiteral("mnuConfigurationHotkey") + QLatin1StringView(h.name)
            + (second ? (fKey ? QStringLiteral("_2") : QStringLiteral("2")) : QString());
        addHotkey(name, QLatin1StringView(h.caption), h.code);
    }
    hotkeys->addSeparator();
    addHotkey(itemName("mnuConfigurationHotkeyNoHotkey", suffix), QStringLiteral("No Hotkey"), 0);

    QMenu *esc = menu->addMenu(QStringLiteral("&ESC Key"));
    esc->menuAction()->setObjectName(itemName("mnuConfigurationESCKey", suffix));
    auto *escGroup = new QActionGroup(esc);
    options.escExits = addAction(esc, itemName("mnuConfigurationESCExitsQL", suffix), QStringLiteral("&Exits Quillory"));
    options.escMinimizes =
        addAction(esc, itemName("mnuConfigurationESCMinimizesQL", suffix), QStringLiteral("&Minimizes Quillory"));
    for (QAction *a : {options.escExits, options.escMinimizes}) {
        a->setCheckable(true);
        escGroup->addAction(a);
    }
    QAction *exits = options.escExits;
    const auto escClicked = [w, exits] { w->mnuESCKeyRadioButtonsClick(exits->isChecked()); };
    connect(options.escExits, &QAction::triggered, w, escClicked);
    connect(options.escMinimizes, &QAction::triggered, w, escClicked);

    QMenu *history = menu->addMenu(QStringLiteral("&Browser History"));
    history->menuAction()->setObjectName(itemName("mnuConfigurationBrowserHistory", suffix));
    m_window.fillBrowserHistorySizeMenu(history);
    for (QAction *a : history->actions())
        a->setObjectName(QStringLiteral("mnuConfigurationBrowserHistoryMax") + a->text() + (second ? QStringLiteral("_2") : QString()));

    QMenu *autosave = menu->addMenu(QStringLiteral("Auto&save"));
    autosave->menuAction()->setObjectName(itemName("mnuConfigurationAutosave", suffix));
    auto *autosaveGroup = new QActionGroup(autosave);
    for (const Interval &i : kAutosave) {
        const int seconds = i.seconds;
        QAction *a = addAction(autosave, QStringLiteral("mnuConfigurationAutosave%1").arg(seconds) + suffix,
                               QLatin1StringView(i.caption));
        a->setCheckable(true);
        a->setData(seconds);
        autosaveGroup->addAction(a);
        options.autosave.append(a);
        connect(a, &QAction::triggered, w, [w, seconds] { w->mnuAutosaveClick(seconds); });
    }
}

void SettingsMenus::addSwitches(QMenu *menu, const QString &suffix, Options &options)
{
    MainWindow *w = &m_window;
    menu->addSeparator();
    options.wordWrap = addAction(menu, itemName("mnuConfigurationWordWrap", suffix), QStringLiteral("&Word Wrap"));
    options.wordWrap->setCheckable(true);
    connect(options.wordWrap, &QAction::triggered, w, &MainWindow::mnuConfigurationWordWrapClick);
    options.oneInstance = addAction(menu, itemName("mnuConfigurationAllowOnlyOneInstance", suffix),
                                    QStringLiteral("Allow Only One &Instance"));
    options.oneInstance->setCheckable(true);
    connect(options.oneInstance, &QAction::triggered, w, &MainWindow::mnuConfigurationAllowOnlyOneInstanceClick);
    menu->addSeparator();
    QAction *folder = addAction(menu, itemName("mnuOpenConfigFolderHere", suffix), QStringLiteral("O&pen config file folder"));
    connect(folder, &QAction::triggered, w, &MainWindow::mnuOpenConfigFolderHereClick);
}

void SettingsMenus::createSymbolMenu()
{
    MainWindow *w = &m_window;
    m_symbolMenu = new QMenu(w);
    m_symbolMenu->setObjectName(QStringLiteral("pmnSymbolMenu"));
    m_symbol.stayOnTop = addAction(m_symbolMenu, QStringLiteral("mnuStayOnTop"), QStringLiteral("Stay On &Top"));
    m_symbol.stayOnTop->setCheckable(true);
    showShortcut(m_symbol.stayOnTop, QKeySequence(Qt::ALT | Qt::Key_T));
    connect(m_symbol.stayOnTop, &QAction::triggered, w, &MainWindow::mnuStayOnTopClick);
    m_symbolMenu->addSeparator();
    m_freeform = addAction(m_symbolMenu, QStringLiteral("mnuFreeformDesignMenu"), QStringLiteral("&Freeform Design"));
    showShortcut(m_freeform, QKeySequence(Qt::Key_F5));
    connect(m_freeform, &QAction::triggered, w, &MainWindow::mnuFreeformModeStartClick);
    m_symbolMenu->addSeparator();
    QAction *newFile = addAction(m_symbolMenu, QStringLiteral("mnuNewFile"), QStringLiteral("N&ew..."));
    connect(newFile, &QAction::triggered, w, &MainWindow::mnuNewFileClick);
    QAction *openFile = addAction(m_symbolMenu, QStringLiteral("mnuOpenFile"), QStringLiteral("O&pen..."));
    connect(openFile, &QAction::triggered, w, &MainWindow::mnuOpenFileClick);
    m_rename = addAction(m_symbolMenu, QStringLiteral("mnuRenameCategory"), QStringLiteral("Re&name..."));
    connect(m_rename, &QAction::triggered, w, &MainWindow::mnuRenameCategoryClick);
    QAction *folder = addAction(m_symbolMenu, QStringLiteral("mnuOpenFolderHere"), QStringLiteral("Open folder here"));
    connect(folder, &QAction::triggered, w, &MainWindow::mnuOpenCategoryFolderHereClick);
    QAction *findAll =
        addAction(m_symbolMenu, QStringLiteral("mnuFindInAllCategories"), QStringLiteral("Find in all categories"));
    showShortcut(findAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(findAll, &QAction::triggered, w, &MainWindow::mnuFindInAllCategoriesClick);
    QAction *exportCategory = addAction(m_symbolMenu, QStringLiteral("mnuExport"), QStringLiteral("Exp&ort..."));
    connect(exportCategory, &QAction::triggered, w, &MainWindow::mnuExportClick);
    m_symbolMenu->addSeparator();
    QMenu *configuration = m_symbolMenu->addMenu(QStringLiteral("&Configuration"));
    m_configurationItem = configuration->menuAction();
    m_configurationItem->setObjectName(QStringLiteral("mnuConfiguration"));
    addOptionSubmenus(configuration, QString(), m_symbol);
    addSwitches(configuration, QString(), m_symbol);
    m_symbolMenu->addSeparator();
    QAction *about = addAction(m_symbolMenu, QStringLiteral("mnuAbout"), QStringLiteral("&About"));
    connect(about, &QAction::triggered, w, &MainWindow::mnuAboutClick);
    m_symbolMenu->addSeparator();
    m_minimize = addAction(m_symbolMenu, QStringLiteral("mnuMinimize"), QStringLiteral("&Minimize"));
    showShortcut(m_minimize, QKeySequence(Qt::Key_F12));
    m_minimize->setVisible(false);
    connect(m_minimize, &QAction::triggered, w, &MainWindow::mnuMinimizeClick);
    m_exit = addAction(m_symbolMenu, QStringLiteral("mnuExit"), QStringLiteral("E&xit"));
    showShortcut(m_exit, QKeySequence(Qt::Key_Escape));
    connect(m_exit, &QAction::triggered, w, &MainWindow::mnuExitClick);
    connect(m_symbolMenu, &QMenu::aboutToShow, w, &MainWindow::pmnSymbolMenuOnPopup);
}

void SettingsMenus::createConfigurationMenu()
{
    MainWindow *w = &m_window;
    m_configurationMenu = new QMenu(w);
    m_configurationMenu->setObjectName(QStringLiteral("pmnConfiguration"));
    m_configuration.stayOnTop =
        addAction(m_configurationMenu, QStringLiteral("mnuConfigurationStayOnTop"), QStringLiteral("Stay On &Top"));
    m_configuration.stayOnTop->setCheckable(true);
    showShortcut(m_configuration.stayOnTop, QKeySequence(Qt::ALT | Qt::Key_T));
    connect(m_configuration.stayOnTop, &QAction::triggered, w, &MainWindow::mnuStayOnTopClick);
    m_configurationMenu->addSeparator();
    addOptionSubmenus(m_configurationMenu, QStringLiteral("2"), m_configuration);
    addSwitches(m_configurationMenu, QStringLiteral("2"), m_configuration);
    m_configurationMenu->addSeparator();
    QAction *about = addAction(m_configurationMenu, QStringLiteral("mnuAbout2"), QStringLiteral("&About"));
    connect(about, &QAction::triggered, w, &MainWindow::mnuAboutClick);
    connect(m_configurationMenu, &QMenu::aboutToShow, w, &MainWindow::pmnConfigurationPopup);
}

void SettingsMenus::showSettings(Options &options)
{
    const TUser &user = m_window.settings().values();
    options.wordWrap->setChecked(user.userWordWrap);
    options.oneInstance->setChecked(user.userStartOneInstance);
    options.stayOnTop->setChecked(user.userWindowStayOnTop);
    (user.userClosingWithESC ? options.escExits : options.escMinimizes)->setChecked(true);
    // A hotkey or font without an item leaves the marks as they were.
    for (QAction *a : std::as_const(options.hotkeys))
        if (a->data().toInt() == user.userHotkey)
            a->setChecked(true);
    for (QAction *a : std::as_const(options.fonts))
        if (a->text() == user.userFontMain)
            a->setChecked(true);
    for (QAction *a : std::as_const(options.autosave))
        if (a->data().toInt() == user.userAutosaveSeconds)
            a->setChecked(true);
}

void SettingsMenus::showSettingsInSymbolMenu()
{
    showSettings(m_symbol);
    const bool busy = m_window.FreeformMode || m_window.MaximizeMode;
    m_rename->setEnabled(m_window.renameMode == RenameMode::None && !MainWindow::isFixedNameCategory(m_window.session().currentCategoryPath()));
    m_minimize->setVisible(!busy);
    // Esc closes the program only when so set; otherwise it minimizes, and Alt+F4 closes.
    showShortcut(m_exit, m_window.settings().values().userClosingWithESC ? QKeySequence(Qt::Key_Escape)
                                                          : QKeySequence(Qt::ALT | Qt::Key_F4));
    m_freeform->setEnabled(!busy);
    m_configurationItem->setEnabled(!m_window.FreeformMode);
}

void SettingsMenus::showSettingsInConfigurationMenu()
{
    showSettings(m_configuration);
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
    m_configurationMenu->exec(globalPos + QPoint(10, 20));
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
        if (m_window.FreeformMode && widget != m_window.iconBarBackground && widget != m_window.centralWidget())
            return false;
        if (!isOnBackground(widget, mouse->position().toPoint()))
            return false;
        if (mouse->button() == Qt::RightButton) {
            m_symbolMenu->popup(mouse->globalPosition().toPoint());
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
