// The table of the window's commands and the lists of its menus. Every command is one row: its
// id (the action's object name), its text, the window operation it runs, and whether it is a
// switch or one of a group of radio items. A menu is a list of ids; a command in two menus is the
// same action in both.
#include "app/Commands.h"

#include "app/MainWindow.h"
#include "layout/PageModes.h"
#include "editing/clipboard/PageClipboard.h"
#include "export/ExportCommand.h"
#include "storage/CategorySession.h"
#include "navigation/HistoryBox.h"
#include "navigation/CategorySearch.h"
#include "navigation/NavigationCommands.h"
#include "layout/PageDesignCommands.h"
#include "layout/PageStack.h"
#include "settings/SettingsMenus.h"
#include "settings/WindowOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>

#include <type_traits>

namespace {

// What a command runs: a window operation, with the row's tag for the radio items.
using Receiver = void (*)(MainWindow &, int tag);

// A result the operation returns (exitApplication says whether it got through) is not needed.
template <auto operation>
void call(MainWindow &w, int)
{
    (w.*operation)();
}

// An operation of one of the window's parts (part<...>() by the operation's class), with the
// row's tag for the radio items.
template <class>
struct PartOf;
template <class Part, class Result, class... Args>
struct PartOf<Result (Part::*)(Args...)> {
    using type = Part;
};

template <auto operation>
void callPart(MainWindow &w, int tag)
{
    auto &part = w.part<typename PartOf<decltype(operation)>::type>();
    if constexpr (std::is_invocable_v<decltype(operation), decltype(part), int>)
        (part.*operation)(tag);
    else
        (part.*operation)();
}

enum class Kind { Plain, Switch, Radio };
using Group = Commands::RadioGroup;

struct Command {
    const char *id;
    const char *text;
    Receiver receiver;
    Kind kind = Kind::Plain;
    Group group = Group::None;
    int tag = 0; // radio items: the value they choose (the action's data)
    QKeyCombination shortcut = {};
    // Most keys are handled with the window's own keys: the menu only shows them.
    Qt::ShortcutContext context = Qt::WidgetShortcut;
};

constexpr Kind Switch = Kind::Switch;
constexpr Kind Radio = Kind::Radio;
constexpr Kind Plain = Kind::Plain;

// Menus, submenus before the menus that hold them. The entries are ids separated by blanks;
// "-" is a separator. A menu with a text is a submenu (its item carries the menu's id).
struct Menu {
    const char *id;
    const char *text;
    Receiver aboutToShow;
    const char *entries;
};


} // namespace

Commands::Commands(MainWindow &window) : QObject(&window)
{
    // The table lives here: its rows run the window's own commands, which only the window's
    // command table may reach.
    // clang-format off
    static const Command kCommands[] = {
        // symbol menu
        {"mnuStayOnTop", "Stay On &Top", callPart<&WindowOptions::toggleStayOnTop>, Switch, Group::None, 0, Qt::ALT | Qt::Key_T},
        {"mnuFreeformDesignMenu", "&Freeform Design", [](MainWindow &w, int) { w.part<PageModes>().startFreeform(); }, Plain, Group::None, 0, Qt::Key_F5},
        {"mnuNewFile", "N&ew...", [](MainWindow &w, int) { w.part<NavigationCommands>().newCategory(); }},
        {"mnuOpenFile", "O&pen...", [](MainWindow &w, int) { w.part<NavigationCommands>().openCategory(); }},
        {"mnuRenameCategory", "Re&name...", [](MainWindow &w, int) { w.part<NavigationCommands>().renameCategory(); }},
        {"mnuOpenFolderHere", "Open folder here", [](MainWindow &w, int) { w.part<NavigationCommands>().openCategoryFolder(); }},
        {"mnuFindInAllCategories", "Find in all categories", [](MainWindow &w, int) { w.part<NavigationCommands>().findInAllCategories(); }, Plain, Group::None, 0, Qt::CTRL | Qt::SHIFT | Qt::Key_F},
        {"mnuExport", "Exp&ort...",
         [](MainWindow &w, int) {
             w.part<PageModes>().leave();
             exporter::exportCategoryAs(w.part<CategorySession>(), w.part<Messages>());
         }},
        {"mnuAbout", "&About", callPart<&WindowOptions::showAboutBox>},
        {"mnuMinimize", "&Minimize", call<&MainWindow::minimizeApplication>, Plain, Group::None, 0, Qt::Key_F12},
        {"mnuExit", "E&xit", call<&MainWindow::exitApplication>, Plain, Group::None, 0, Qt::Key_Escape},

        // options of both configuration menus
        {"mnuConfigurationFontArial", "Arial", callPart<&WindowOptions::setMainFont>, Radio, Group::Font, 1},
        {"mnuConfigurationFontCourierNew", "Courier New", callPart<&WindowOptions::setMainFont>, Radio, Group::Font, 2},
        {"mnuConfigurationFontSegoeUI", "Segoe UI", callPart<&WindowOptions::setMainFont>, Radio, Group::Font, 3},
        {"mnuConfigurationFontTahoma", "Tahoma", callPart<&WindowOptions::setMainFont>, Radio, Group::Font, 4},
        {"mnuConfigurationFontTimesNewRoman", "Times New Roman", callPart<&WindowOptions::setMainFont>, Radio, Group::Font, 5},
        {"mnuConfigurationFontVerdana", "Verdana", callPart<&WindowOptions::setMainFont>, Radio, Group::Font, 6},
        // hotkeys: the tag is the hotkey code (1 Esc, 3 to 12 F2 to F11, 14 Print, 15 Scroll, 16 Pause, 0 none)
        {"mnuConfigurationHotkeyESC", "Esc", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 1},
        {"mnuConfigurationHotkeyF2", "F2", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 3},
        {"mnuConfigurationHotkeyF3", "F3", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 4},
        {"mnuConfigurationHotkeyF4", "F4", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 5},
        {"mnuConfigurationHotkeyF5", "F5", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 6},
        {"mnuConfigurationHotkeyF6", "F6", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 7},
        {"mnuConfigurationHotkeyF7", "F7", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 8},
        {"mnuConfigurationHotkeyF8", "F8", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 9},
        {"mnuConfigurationHotkeyF9", "F9", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 10},
        {"mnuConfigurationHotkeyF10", "F10", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 11},
        {"mnuConfigurationHotkeyF11", "F11", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 12},
        {"mnuConfigurationHotkeyPrint", "Print", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 14},
        {"mnuConfigurationHotkeyScroll", "Scroll", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 15},
        {"mnuConfigurationHotkeyPause", "Pause", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 16},
        {"mnuConfigurationHotkeyNoHotkey", "No Hotkey", callPart<&WindowOptions::setHotkey>, Radio, Group::Hotkey, 0},
        // Esc key: tag 1 closes the program, 0 minimizes it
        {"mnuConfigurationESCExitsQL", "&Exits Quillory", [](MainWindow &w, int tag) { w.part<WindowOptions>().setEscapeExits(tag == 1); }, Radio, Group::EscKey, 1},
        {"mnuConfigurationESCMinimizesQL", "&Minimizes Quillory", [](MainWindow &w, int tag) { w.part<WindowOptions>().setEscapeExits(tag == 1); }, Radio, Group::EscKey, 0},
        // browser history: the tag is the number of entries kept
        {"mnuConfigurationBrowserHistoryMax0", "0", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 0},
        {"mnuConfigurationBrowserHistoryMax4", "4", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 4},
        {"mnuConfigurationBrowserHistoryMax6", "6", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 6},
        {"mnuConfigurationBrowserHistoryMax8", "8", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 8},
        {"mnuConfigurationBrowserHistoryMax10", "10", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 10},
        {"mnuConfigurationBrowserHistoryMax12", "12", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 12},
        {"mnuConfigurationBrowserHistoryMax15", "15", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 15},
        {"mnuConfigurationBrowserHistoryMax20", "20", [](MainWindow &w, int tag) { w.part<HistoryBox>().setHistoryMaximum(tag); }, Radio, Group::HistorySize, 20},
        // autosave: the tag is the pause in seconds, 0 is off
        {"mnuConfigurationAutosave0", "Off", callPart<&WindowOptions::chooseAutosaveInterval>, Radio, Group::Autosave, 0},
        {"mnuConfigurationAutosave10", "10 s", callPart<&WindowOptions::chooseAutosaveInterval>, Radio, Group::Autosave, 10},
        {"mnuConfigurationAutosave30", "30 s", callPart<&WindowOptions::chooseAutosaveInterval>, Radio, Group::Autosave, 30},
        {"mnuConfigurationAutosave120", "2 min", callPart<&WindowOptions::chooseAutosaveInterval>, Radio, Group::Autosave, 120},
        {"mnuConfigurationAutosave300", "5 min", callPart<&WindowOptions::chooseAutosaveInterval>, Radio, Group::Autosave, 300},
        {"mnuConfigurationWordWrap", "&Word Wrap", callPart<&WindowOptions::toggleWordWrap>, Switch},
        {"mnuConfigurationAllowOnlyOneInstance", "Allow Only One &Instance", callPart<&WindowOptions::toggleSingleInstance>, Switch},
        {"mnuOpenConfigFolderHere", "O&pen config file folder", callPart<&WindowOptions::openSettingsFolder>},

        // pages menu
        {"mnuRenamePage", "Re&name", [](MainWindow &w, int) { w.part<PageStack>().renameCurrentPage(); }},
        {"mnuInsertPage", "&Insert New Page", [](MainWindow &w, int) { w.part<PageStack>().insertNewPage(); }},
        {"mnuCopyPage", "&Copy Page", [](MainWindow &w, int) { w.part<PageModes>().leave(); w.part<PageClipboard>().copyPageToClipboard(); }},
        {"mnuPastePage", "&Paste Page", [](MainWindow &w, int) { w.part<PageModes>().leave(); w.part<CategorySearch>().stop(); w.part<PageClipboard>().pastePage(); }},
        {"mnuDeletePage", "&Delete Page", [](MainWindow &w, int) { w.part<PageStack>().deletePage(); }},
        // F5 here is a shortcut of the window, as it always was in this menu.
        {"mnuFreeformDesign", "&Freeform Design", [](MainWindow &w, int) { w.part<PageModes>().startFreeform(); }, Plain, Group::None, 0, Qt::Key_F5, Qt::WindowShortcut},
        {"mnuPageDesign", "Page &Design", [](MainWindow &w, int) { w.part<PageDesignCommands>().openPageDesign(); }},
    };

    static const Menu kMenus[] = {
        {"mnuConfigurationFont", "&Font", nullptr,
         "mnuConfigurationFontArial mnuConfigurationFontCourierNew mnuConfigurationFontSegoeUI mnuConfigurationFontTahoma "
         "mnuConfigurationFontTimesNewRoman mnuConfigurationFontVerdana"},
        {"mnuConfigurationHotkey", "&Hotkey", nullptr,
         "mnuConfigurationHotkeyESC mnuConfigurationHotkeyF2 mnuConfigurationHotkeyF3 mnuConfigurationHotkeyF4 "
         "mnuConfigurationHotkeyF5 mnuConfigurationHotkeyF6 mnuConfigurationHotkeyF7 mnuConfigurationHotkeyF8 "
         "mnuConfigurationHotkeyF9 mnuConfigurationHotkeyF10 mnuConfigurationHotkeyF11 mnuConfigurationHotkeyPrint "
         "mnuConfigurationHotkeyScroll mnuConfigurationHotkeyPause - mnuConfigurationHotkeyNoHotkey"},
        {"mnuConfigurationESCKey", "&ESC Key", nullptr, "mnuConfigurationESCExitsQL mnuConfigurationESCMinimizesQL"},
        {"mnuConfigurationBrowserHistory", "&Browser History", nullptr,
         "mnuConfigurationBrowserHistoryMax0 mnuConfigurationBrowserHistoryMax4 mnuConfigurationBrowserHistoryMax6 "
         "mnuConfigurationBrowserHistoryMax8 mnuConfigurationBrowserHistoryMax10 mnuConfigurationBrowserHistoryMax12 "
         "mnuConfigurationBrowserHistoryMax15 mnuConfigurationBrowserHistoryMax20"},
        {"mnuConfigurationAutosave", "Auto&save", nullptr,
         "mnuConfigurationAutosave0 mnuConfigurationAutosave10 mnuConfigurationAutosave30 mnuConfigurationAutosave120 "
         "mnuConfigurationAutosave300"},
        {"mnuConfiguration", "&Configuration", nullptr,
         "mnuConfigurationFont - mnuConfigurationHotkey mnuConfigurationESCKey mnuConfigurationBrowserHistory "
         "mnuConfigurationAutosave - mnuConfigurationWordWrap mnuConfigurationAllowOnlyOneInstance - "
         "mnuOpenConfigFolderHere"},
        // right click on the window's background
        {"pmnSymbolMenu", nullptr,
         [](MainWindow &w, int) {
             w.part<SettingsMenus>().showSettings();
             w.part<SettingsMenus>().showModesInSymbolMenu();
         },
         "mnuStayOnTop - mnuFreeformDesignMenu - mnuNewFile mnuOpenFile mnuRenameCategory mnuOpenFolderHere "
         "mnuFindInAllCategories mnuExport - mnuConfiguration - mnuAbout - mnuMinimize mnuExit"},
        // the settings button: the options of the symbol menu's "&Configuration", as one list
        {"pmnConfiguration", nullptr, callPart<&SettingsMenus::showSettings>,
         "mnuStayOnTop - mnuConfigurationFont - mnuConfigurationHotkey mnuConfigurationESCKey "
         "mnuConfigurationBrowserHistory mnuConfigurationAutosave - mnuConfigurationWordWrap "
         "mnuConfigurationAllowOnlyOneInstance - mnuOpenConfigFolderHere - mnuAbout"},
        // the tab strip's popup menu
        {"pmnPagesMenu", nullptr, call<&MainWindow::updatePagesMenu>,
         "mnuRenamePage mnuInsertPage - mnuCopyPage mnuPastePage mnuDeletePage - mnuFreeformDesign mnuPageDesign"},
    };
    // clang-format on
    setObjectName(QStringLiteral("commands"));
    MainWindow *w = &window;
    for (const Command &c : kCommands) {
        const QString id = QLatin1StringView(c.id);
        Q_ASSERT_X(!m_actions.contains(id), "Commands", c.id);
        auto *a = new QAction(QString::fromUtf8(c.text), this);
        a->setObjectName(id);
        if (c.shortcut.key() != Qt::Key_unknown) {
            a->setShortcut(QKeySequence(c.shortcut));
            a->setShortcutContext(c.context);
        }
        if (c.kind != Kind::Plain)
            a->setCheckable(true);
        if (c.kind == Kind::Radio) {
            a->setData(c.tag);
            QActionGroup *&g = m_groups[int(c.group)];
            if (!g)
                g = new QActionGroup(this);
            g->addAction(a);
        }
        const Receiver receiver = c.receiver;
        const int tag = c.tag;
        connect(a, &QAction::triggered, w, [w, receiver, tag] { receiver(*w, tag); });
        m_actions.insert(id, a);
        m_ids.append(id);
    }
    for (const Menu &m : kMenus) {
        const QString id = QLatin1StringView(m.id);
        Q_ASSERT_X(!m_actions.contains(id) && !m_menus.contains(id), "Commands", m.id);
        auto *menu = new QMenu(w);
        menu->setObjectName(id);
        if (m.text) {
            menu->setTitle(QString::fromUtf8(m.text));
            menu->menuAction()->setObjectName(id);
            m_actions.insert(id, menu->menuAction());
        }
        addToMenu(menu, QString::fromLatin1(m.entries).split(u' ', Qt::SkipEmptyParts));
        if (const Receiver aboutToShow = m.aboutToShow)
            connect(menu, &QMenu::aboutToShow, w, [w, aboutToShow] { aboutToShow(*w, 0); });
        m_menus.insert(id, menu);
        m_menuIds.append(id);
    }
}

Commands::~Commands()
{
    // The menus belong to the window as widgets; they go with the actions they show.
    for (QMenu *menu : std::as_const(m_menus))
        delete menu;
}

QAction *Commands::action(QStringView id) const
{
    QAction *a = m_actions.value(id.toString());
    Q_ASSERT_X(a, "Commands::action", qPrintable(id.toString()));
    return a;
}

QMenu *Commands::menu(QStringView id) const
{
    QMenu *m = m_menus.value(id.toString());
    Q_ASSERT_X(m, "Commands::menu", qPrintable(id.toString()));
    return m;
}

QActionGroup *Commands::group(RadioGroup group) const
{
    return m_groups.value(int(group));
}

QStringList Commands::ids() const
{
    return m_ids;
}

QStringList Commands::menuIds() const
{
    return m_menuIds;
}

void Commands::addToMenu(QMenu *menu, const QStringList &entries) const
{
    for (const QString &entry : entries) {
        if (entry == separator)
            menu->addSeparator();
        else if (QAction *a = action(entry))
            menu->addAction(a);
    }
}
