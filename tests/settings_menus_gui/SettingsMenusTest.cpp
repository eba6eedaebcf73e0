// The symbol and configuration menus: check marks from the settings, what their items change,
// the title bar, the texts all menus get at start, the About box, the font substitutes and the
// hints of the options that cannot work here.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "layout/PageStack.h"
#include "layout/FullPageView.h"
#include "freeform/FreeformSession.h"
#include "storage/CategorySession.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "settings/AboutBox.h"
#include "settings/FontSubstitutes.h"
#include "settings/SettingsMenus.h"
#include "settings/WindowOptions.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage;

namespace {

// Fixture for the window tests. gtest builds a fresh fixture for each test, so every test gets its
// own temporary folder and a window opened on an empty category file there. The helpers find
// actions by object name, either anywhere under the window or within one menu tree.
class SettingsMenusTest : public ::testing::Test
{
protected:
    // The order matters. The scripted dialogs are installed first, so any dialog shown from then
    // on is answered by the script. The file must exist before the window opens it. If an ASSERT
    // fails here, gtest skips the test body.
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        ASSERT_TRUE(dir.isValid());
        // Points XDG_STATE_HOME into the temporary folder, so state written there during the test
        // lands in a folder deleted afterwards.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        path = dir.filePath(QStringLiteral("Notes.qlw"));
        ASSERT_TRUE(testfiles::writeAll(path, emptyCategoryFileBytes()));
        form = windowtest::openCategoryWindow(path);
        // Set after the window opens, and with a trailing slash because the folder is used as a
        // path prefix. The settings file that ItemsChangeTheSettings reads back, UserEditor.xml,
        // is then written to dir.
        form->part<CategorySession>().locations().settingsFolder = dir.path() + u'/';
    }

    // A missing name is recorded as a non-fatal failure that names it, and the test goes on with
    // the null that is returned.
    QAction *item(const char *name) const
    {
        QAction *a = form->findChild<QAction *>(QLatin1StringView(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The item named name in menu or one of its submenus.
    static QAction *itemIn(QMenu *menu, QStringView name)
    {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == name)
                return a;
            if (a->menu())
                if (QAction *inside = itemIn(a->menu(), name))
                    return inside;
        }
        return nullptr;
    }
    // Every item of menu and its submenus, depth first (submenu items included).
    static QList<QAction *> itemsOf(QMenu *menu)
    {
        QList<QAction *> items;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            items.append(a);
            if (a->menu())
                items += itemsOf(a->menu());
        }
        return items;
    }
    // The names of the items of menu in order, "-" for a separator, a submenu's items in brackets.
    static QString layoutOf(QMenu *menu)
    {
        QStringList entries;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                entries.append(QStringLiteral("-"));
            else if (a->menu())
                entries.append(a->objectName() + u'[' + layoutOf(a->menu()) + u']');
            else
                entries.append(a->objectName());
        }
        return entries.join(u' ');
    }
    QMenu *symbolMenu() const { return form->part<SettingsMenus>().symbolMenu(); }
    QMenu *configurationMenu() const { return form->part<SettingsMenus>().configurationMenu(); }
    // Opens both menus as the user would (without showing them) and returns the marked items.
    QStringList checkedItems() const
    {
        Q_EMIT symbolMenu()->aboutToShow();
        Q_EMIT configurationMenu()->aboutToShow();
        QStringList names;
        for (QAction *a : form->findChildren<QAction *>())
            if (a->isChecked() && a->objectName().startsWith(QLatin1StringView("mnu")))
                names.append(a->objectName());
        names.sort();
        return names;
    }

    // Filled by SetUp from ScriptedDialogs::install; the Export test scripts file answers through
    // it and reads the messages it records.
    ScriptedDialogs *dialogs = nullptr;
    // Declared before form, so members are destroyed in reverse order: the window is destroyed
    // while the temporary folder still exists.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MainWindow> form;
};

} // namespace

// The settings are changed in two passes. The first uses values that all have a menu item; the
// second uses a font spelling and a hotkey that have none.
TEST_F(SettingsMenusTest, CheckMarksFollowTheSettingsInBothMenus)
{
    // Copies the current values, edits the copy and hands it back whole through replace().
    TUser u = form->part<UserSettings>().values();
    u.userFontMain = QStringLiteral("Verdana");
    u.userHotkey = 0;
    u.userClosingWithESC = true;
    u.userWordWrap = false;
    u.userStartOneInstance = true;
    u.userWindowStayOnTop = false;
    u.userAutosaveSeconds = 120;
    form->part<UserSettings>().replace(u);
    // With hotkey 0 the NoHotkey item is marked, with autosave 120 the Autosave120 item, and so
    // on. Word wrap and stay on top are off, so their switches must stay unmarked.
    const QStringList first = checkedItems();
    for (const char *name : {"mnuConfigurationFontVerdana", "mnuConfigurationHotkeyNoHotkey", "mnuConfigurationESCExitsQL",
                             "mnuConfigurationAllowOnlyOneInstance", "mnuConfigurationAutosave120"})
        EXPECT_TRUE(first.contains(QLatin1StringView(name))) << name << " in " << first.join(u' ').toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("mnuConfigurationWordWrap")));
    EXPECT_FALSE(first.contains(QStringLiteral("mnuStayOnTop")));
    // Exit shows the key that closes the program: Esc only while Esc is set to close.
    EXPECT_EQ(item("mnuExit")->shortcut(), QKeySequence(Qt::Key_Escape));

    // A font or hotkey without an item leaves the marks as they were; the others follow.
    u.userFontMain = QStringLiteral("verdana");
    u.userHotkey = 13; // F12
    u.userClosingWithESC = false;
    u.userWordWrap = true;
    u.userWindowStayOnTop = true;
    form->part<UserSettings>().replace(u);
    // The ESC choice is a radio pair. With closing turned off, the mark moves from ESCExitsQL to
    // ESCMinimizesQL.
    const QStringList second = checkedItems();
    EXPECT_TRUE(second.contains(QStringLiteral("mnuConfigurationFontVerdana")));
    EXPECT_TRUE(second.contains(QStringLiteral("mnuConfigurationHotkeyNoHotkey")));
    EXPECT_TRUE(second.contains(QStringLiteral("mnuConfigurationESCMinimizesQL")));
    EXPECT_TRUE(second.contains(QStringLiteral("mnuConfigurationWordWrap")));
    EXPECT_TRUE(second.contains(QStringLiteral("mnuStayOnTop")));
    // Once Esc no longer closes, Exit shows Alt+F4 instead.
    EXPECT_EQ(item("mnuExit")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    // Hotkey 13 has no menu item, since the hotkey list ends at F11 before Print, yet Minimize
    // still shows F12 as its key.
    EXPECT_EQ(item("mnuMinimize")->shortcut(), QKeySequence(Qt::Key_F12));

    // Hotkey 12, by contrast, has an item (F11), so its mark appears when the menus open.
    u.userHotkey = 12;
    form->part<UserSettings>().replace(u);
    EXPECT_TRUE(checkedItems().contains(QStringLiteral("mnuConfigurationHotkeyF11")));
}

// Each item is triggered through one of the two menus, and the setting it changes is checked. Both
// menus must reach the same settings object.
TEST_F(SettingsMenusTest, ItemsChangeTheSettings)
{
    // Clears the changed state first, so the isChanged check after the first item proves that the
    // item itself marked the settings as changed.
    form->part<UserSettings>().markWritten();
    itemIn(configurationMenu(), u"mnuConfigurationFontCourierNew")->trigger();
    EXPECT_EQ(form->part<UserSettings>().values().userFontMain, QStringLiteral("Courier New"));
    EXPECT_TRUE(form->part<UserSettings>().isChanged());
    itemIn(symbolMenu(), u"mnuConfigurationHotkeyPause")->trigger();
    // The Pause item stores hotkey 16.
    EXPECT_EQ(form->part<UserSettings>().values().userHotkey, 16);
    itemIn(configurationMenu(), u"mnuConfigurationESCExitsQL")->trigger();
    EXPECT_TRUE(form->part<UserSettings>().values().userClosingWithESC);
    itemIn(symbolMenu(), u"mnuConfigurationESCMinimizesQL")->trigger();
    EXPECT_FALSE(form->part<UserSettings>().values().userClosingWithESC);
    itemIn(configurationMenu(), u"mnuConfigurationAutosave300")->trigger();
    EXPECT_EQ(form->part<UserSettings>().values().userAutosaveSeconds, 300);
    // Word wrap is a toggle, so the check compares with the value before the trigger rather than
    // with a fixed value.
    const bool wrap = form->part<UserSettings>().values().userWordWrap;
    itemIn(symbolMenu(), u"mnuConfigurationWordWrap")->trigger();
    EXPECT_NE(form->part<UserSettings>().values().userWordWrap, wrap);

    // Single instance: the caption tells a second start where to go; written at once.
    form->part<UserSettings>().update([&](TUser &u) { u.userStartOneInstance = false; });
    // The option was cleared just above, so this trigger switches it on.
    itemIn(configurationMenu(), u"mnuConfigurationAllowOnlyOneInstance")->trigger();
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - Quillory Editor 2.6 Editor English (64bit)")));
    // The file holds the font chosen earlier, so all the settings were written, not only this
    // option. isChanged is then false again.
    const QByteArray written = testfiles::readAll(dir.filePath(QStringLiteral("UserEditor.xml")));
    EXPECT_TRUE(written.contains("Courier New")) << written.left(400).toStdString();
    EXPECT_FALSE(form->part<UserSettings>().isChanged());
    // The second trigger switches it off, and the title loses the version suffix.
    itemIn(symbolMenu(), u"mnuConfigurationAllowOnlyOneInstance")->trigger();
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("Notes.qlw - Quillory Editor")));
}

// Every option of the configuration menu is the very action the symbol menu shows: a change
// through one menu is marked in the other at once, and each radio group keeps one mark across
// both menus.
TEST_F(SettingsMenusTest, OptionsAreOneActionInBothMenus)
{
    // Guards against an empty or short menu that would make the loop below check nothing. By the
    // layout in MenusKeepTheirItemsAndKeys the tree has 46 items: 36 radio items, 5 submenu items,
    // 3 plain items, plus stay on top and About.
    const QList<QAction *> options = itemsOf(configurationMenu());
    ASSERT_GT(options.size(), 40);
    for (QAction *a : options)
        EXPECT_EQ(itemIn(symbolMenu(), a->objectName()), a) << a->objectName().toStdString();

    // Switches: toggled through one menu, marked in the other without either being opened.
    for (const char *name : {"mnuConfigurationWordWrap", "mnuConfigurationAllowOnlyOneInstance", "mnuStayOnTop"}) {
        SCOPED_TRACE(name);
        QAction *inSymbol = itemIn(symbolMenu(), QString::fromLatin1(name));
        QAction *inConfiguration = itemIn(configurationMenu(), QString::fromLatin1(name));
        ASSERT_TRUE(inSymbol && inConfiguration);
        // Each switch is flipped once through each menu, so it ends in its starting state. After
        // every flip, both menus must show the new state.
        for (QAction *through : {inConfiguration, inSymbol}) {
            const bool before = through->isChecked();
            through->trigger();
            EXPECT_NE(inSymbol->isChecked(), before);
            EXPECT_EQ(inConfiguration->isChecked(), inSymbol->isChecked());
        }
    }

    // A change of the settings from elsewhere shows at once, without a menu opening.
    form->part<UserSettings>().update([](TUser &u) {
        u.userWordWrap = false;
        u.userFontMain = QStringLiteral("Tahoma");
    });
    EXPECT_FALSE(itemIn(symbolMenu(), u"mnuConfigurationWordWrap")->isChecked());
    EXPECT_TRUE(itemIn(configurationMenu(), u"mnuConfigurationFontTahoma")->isChecked());

    // Radio items, chosen through the two menus in turn: the chosen one is the only mark among
    // the items of its submenu in both menus, before and after the menus open.
    const auto marksUnder = [&](const QString &submenuTitle) {
        QSet<QAction *> marked;
        for (QMenu *menu : {symbolMenu(), configurationMenu()})
            for (QAction *a : itemsOf(menu))
                if (a->menu() && a->text() == submenuTitle)
                    for (QAction *item : a->menu()->actions())
                        if (item->isChecked())
                            marked.insert(item);
        return marked;
    };
    // Alternates menus: even turns use the configuration menu, odd turns the symbol menu. The
    // counter runs on across submenus rather than restarting at each one.
    int turn = 0;
    for (QMenu *submenu : {itemIn(symbolMenu(), u"mnuConfigurationFont")->menu(), itemIn(symbolMenu(), u"mnuConfigurationHotkey")->menu(),
                           itemIn(symbolMenu(), u"mnuConfigurationESCKey")->menu(),
                           itemIn(symbolMenu(), u"mnuConfigurationBrowserHistory")->menu(),
                           itemIn(symbolMenu(), u"mnuConfigurationAutosave")->menu()}) {
        // The hotkey submenu contains a separator before NoHotkey, which is skipped here.
        for (QAction *radio : submenu->actions()) {
            if (radio->isSeparator())
                continue;
            SCOPED_TRACE(radio->objectName().toStdString());
            QMenu *through = turn++ % 2 ? symbolMenu() : configurationMenu();
            QAction *chosen = itemIn(through, radio->objectName());
            ASSERT_NE(chosen, nullptr);
            chosen->trigger();
            EXPECT_EQ(marksUnder(submenu->title()), QSet<QAction *>{chosen});
            // Opening the menus runs their refresh; the single mark must survive it, and no
            // earlier choice may come back.
            Q_EMIT symbolMenu()->aboutToShow();
            Q_EMIT configurationMenu()->aboutToShow();
            EXPECT_EQ(marksUnder(submenu->title()), QSet<QAction *>{chosen});
        }
    }
}

// The command table: ids are unique, each names its action, and no window object repeats it.
TEST_F(SettingsMenusTest, EveryCommandIsOneActionNamedByItsId)
{
    // Commands is the table that holds every menu action and menu under its id.
    const Commands &commands = form->part<Commands>();
    const QStringList ids = commands.ids();
    ASSERT_FALSE(ids.isEmpty());
    // The set drops duplicate ids, so equal sizes mean every id appears once.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
    for (const QString &id : ids) {
        QAction *a = commands.action(id);
        ASSERT_NE(a, nullptr) << id.toStdString();
        EXPECT_EQ(a->objectName(), id);
        // Exactly one window object carries the id, and no object carries the id followed by "2".
        EXPECT_EQ(form->findChildren<QAction *>(id).size(), 1) << id.toStdString();
        EXPECT_TRUE(form->findChildren<QAction *>(id + u'2').isEmpty()) << id.toStdString();
    }
    // Menus have ids of their own, kept apart from the action ids.
    for (const QString &id : commands.menuIds()) {
        EXPECT_EQ(commands.menu(id)->objectName(), id);
        EXPECT_FALSE(ids.contains(id)) << id.toStdString();
    }
    // The menus show commands of the table and nothing else.
    for (const char16_t *menu : {u"pmnSymbolMenu", u"pmnConfiguration", u"pmnPagesMenu"})
        for (QAction *a : itemsOf(commands.menu(menu)))
            EXPECT_EQ(commands.action(a->objectName()), a) << a->objectName().toStdString();
}

// The menus keep their items, separators, submenus and the keys they show.
TEST_F(SettingsMenusTest, MenusKeepTheirItemsAndKeys)
{
    // Shared between the two expected layouts below. The symbol menu's configuration submenu and
    // the configuration menu list these items in the same order.
    const QString options = QStringLiteral(
        "mnuConfigurationFont[mnuConfigurationFontArial mnuConfigurationFontCourierNew mnuConfigurationFontSegoeUI "
        "mnuConfigurationFontTahoma mnuConfigurationFontTimesNewRoman mnuConfigurationFontVerdana] - "
        "mnuConfigurationHotkey[mnuConfigurationHotkeyESC mnuConfigurationHotkeyF2 mnuConfigurationHotkeyF3 "
        "mnuConfigurationHotkeyF4 mnuConfigurationHotkeyF5 mnuConfigurationHotkeyF6 mnuConfigurationHotkeyF7 "
        "mnuConfigurationHotkeyF8 mnuConfigurationHotkeyF9 mnuConfigurationHotkeyF10 mnuConfigurationHotkeyF11 "
        "mnuConfigurationHotkeyPrint mnuConfigurationHotkeyScroll mnuConfigurationHotkeyPause - "
        "mnuConfigurationHotkeyNoHotkey] "
        "mnuConfigurationESCKey[mnuConfigurationESCExitsQL mnuConfigurationESCMinimizesQL] "
        "mnuConfigurationBrowserHistory[mnuConfigurationBrowserHistoryMax0 mnuConfigurationBrowserHistoryMax4 "
        "mnuConfigurationBrowserHistoryMax6 mnuConfigurationBrowserHistoryMax8 mnuConfigurationBrowserHistoryMax10 "
        "mnuConfigurationBrowserHistoryMax12 mnuConfigurationBrowserHistoryMax15 mnuConfigurationBrowserHistoryMax20] "
        "mnuConfigurationAutosave[mnuConfigurationAutosave0 mnuConfigurationAutosave10 mnuConfigurationAutosave30 "
        "mnuConfigurationAutosave120 mnuConfigurationAutosave300] - "
        "mnuConfigurationWordWrap mnuConfigurationAllowOnlyOneInstance - mnuOpenConfigFolderHere");
    EXPECT_EQ(layoutOf(symbolMenu()),
              QStringLiteral("mnuStayOnTop - mnuFreeformDesignMenu - mnuNewFile mnuOpenFile mnuRenameCategory "
                             "mnuOpenFolderHere mnuFindInAllCategories mnuExport - mnuConfiguration[")
                  + options + QStringLiteral("] - mnuAbout - mnuMinimize mnuExit"));
    EXPECT_EQ(layoutOf(configurationMenu()), QStringLiteral("mnuStayOnTop - ") + options + QStringLiteral(" - mnuAbout"));
    EXPECT_EQ(layoutOf(form->part<Commands>().menu(u"pmnPagesMenu")),
              QStringLiteral("mnuRenamePage mnuInsertPage - mnuCopyPage mnuPastePage mnuDeletePage - mnuFreeformDesign "
                             "mnuPageDesign"));

    // Context is compared only where a key is expected. mnuDeletePage must carry no key at all. F5
    // sits on two items, and only the pages-menu one uses window context.
    const struct {
        const char *name;
        QKeySequence keys;
        Qt::ShortcutContext context;
    } keys[] = {
        {"mnuStayOnTop", QKeySequence(Qt::ALT | Qt::Key_T), Qt::WidgetShortcut},
        {"mnuFreeformDesignMenu", QKeySequence(Qt::Key_F5), Qt::WidgetShortcut},
        {"mnuFindInAllCategories", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), Qt::WidgetShortcut},
        {"mnuMinimize", QKeySequence(Qt::Key_F12), Qt::WidgetShortcut},
        {"mnuFreeformDesign", QKeySequence(Qt::Key_F5), Qt::WindowShortcut},
        {"mnuDeletePage", QKeySequence(), Qt::WindowShortcut},
    };
    for (const auto &k : keys) {
        EXPECT_EQ(item(k.name)->shortcut(), k.keys) << k.name;
        if (!k.keys.isEmpty()) {
            EXPECT_EQ(item(k.name)->shortcutContext(), k.context) << k.name;
        }
    }
    // Checked before any aboutToShow has run in this test.
    EXPECT_FALSE(item("mnuMinimize")->isVisible()) << "shown only once the menu opens outside the special modes";
}

// Opening the symbol menu enables or hides items according to the current modes. In full-page view
// with a page rename under way, rename and freeform design are disabled and Minimize is hidden,
// while Configuration stays enabled.
TEST_F(SettingsMenusTest, SymbolMenuItemsFollowTheModes)
{
    QAction *rename = item("mnuRenameCategory");
    Q_EMIT form->part<SettingsMenus>().symbolMenu()->aboutToShow();
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(item("mnuMinimize")->isVisible());
    form->part<FullPageView>().setActive(true);
    form->part<PageStack>().setRenameMode(RenameMode::PageName);
    Q_EMIT form->part<SettingsMenus>().symbolMenu()->aboutToShow();
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(item("mnuMinimize")->isVisible());
    EXPECT_FALSE(item("mnuFreeformDesignMenu")->isEnabled());
    EXPECT_TRUE(item("mnuConfiguration")->isEnabled());
    // Puts both modes back so the window is torn down in its ordinary state.
    form->part<FullPageView>().setActive(false);
    form->part<PageStack>().setRenameMode(RenameMode::None);
}

// Cases set the file, the information text, the single-instance option and the changed flag. A "*"
// marks unsaved changes, and the single-instance option appends a version suffix. Information
// appears in brackets only in the fixed-file case with its own text; "Other" on Notes.qlw and the
// bare base name on the fixed file leave it out. A file that does not exist is shown under a
// default category name.
TEST_F(SettingsMenusTest, TitleBarCases)
{
    const QString fixed = dir.filePath(QStringLiteral("Work-Category.qlw"));
    Category c;
    c.information = QStringLiteral("Projects 2026");
    CategoryPage page = freshPage();
    page.caption = QStringLiteral("One");
    c.pages = {page};
    // The fixed file is written with an information text and one page, so that it exists on disk
    // for the cases that open it.
    ASSERT_TRUE(testfiles::writeAll(fixed, serializeCategory(c)));
    const struct {
        QString file;
        bool changed;
        bool oneInstance;
        QString information;
        QString caption;
    } cases[] = {
        {path, false, false, {}, QStringLiteral("Notes.qlw - Quillory Editor")},
        {path, true, false, {}, QStringLiteral("*Notes.qlw - Quillory Editor")},
        {path, false, true, {}, QStringLiteral("Notes.qlw - Quillory Editor 2.6 Editor English (64bit)")},
        {path, false, false, QStringLiteral("Other"), QStringLiteral("Notes.qlw - Quillory Editor")},
        {fixed, true, false, QStringLiteral("Projects 2026"), QStringLiteral("*Work-Category.qlw (Projects 2026) - Quillory Editor")},
        {fixed, false, false, QStringLiteral("Work-Category"), QStringLiteral("Work-Category.qlw - Quillory Editor")},
        {dir.filePath(QStringLiteral("Gone.qlw")), false, false, {}, QStringLiteral("New Quillory Category.qlw - Quillory Editor")},
    };
    for (const auto &t : cases) {
        form->part<CategorySession>().setCategoryFileAndPath(t.file);
        form->part<CategorySession>().setInformation(t.information);
        form->part<UserSettings>().update([&](TUser &u) { u.userStartOneInstance = t.oneInstance; });
        form->part<CategorySession>().setModified(t.changed);
        // The title is rebuilt explicitly through the test peer after all four inputs are set. The
        // history box's hint must then name the current category path.
        WindowTestPeer(*form).updateTitleBar();
        EXPECT_EQ(form->windowTitle(), t.caption);
        EXPECT_EQ(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->toolTip(), form->part<CategorySession>().currentCategoryPath());
    }
    // Returns the session to the fixture's file, unchanged, for teardown.
    form->part<CategorySession>().setCategoryFileAndPath(path);
    form->part<CategorySession>().setModified(false);
}

TEST_F(SettingsMenusTest, StartUpTextsReachEveryMenu)
{
    // One call that sets the start-up texts. The checks sample the pages menu, a configuration
    // submenu, the symbol menu, and the toolbar and tab hints.
    form->part<WindowOptions>().setAllCaptions();
    EXPECT_EQ(item("mnuCopyPage")->text(), QStringLiteral("C&opy page"));
    EXPECT_EQ(item("mnuPastePage")->text(), QStringLiteral("&Paste page"));
    EXPECT_EQ(item("mnuInsertPage")->text(), QStringLiteral("&Insert new page"));
    EXPECT_EQ(item("mnuConfigurationESCKey")->text(), QStringLiteral("&ESC Key"));
    EXPECT_EQ(item("mnuAbout")->text(), QStringLiteral("&About"));
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "settingsButton")->toolTip(), QStringLiteral("Settings"));
    // Hints that name a key name the one that does it.
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "searchButton")->toolTip(), QStringLiteral("Search for the word in the box or continue search [F3]"));
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "newTabButton")->toolTip(), QStringLiteral("Insert a new page [CTRL + T]"));
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "deleteTabButton")->toolTip(), QStringLiteral("Delete the actual page [CTRL + W]"));
    EXPECT_EQ(form->part<PageStack>().tabs()->toolTip(),
              QStringLiteral("Right mouse click for more options.\r\nMake a double click to rename a page."));
}

// A new box is built for each key, because exec() closes the box that is shown. Size, label
// positions, button geometry, font and title are fixed values.
TEST_F(SettingsMenusTest, AboutBoxLayoutAndClosingKeys)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        AboutBox box(QStringLiteral("2.6 Editor English (64bit)"), false, QStringLiteral("Tahoma"), form.get());
        EXPECT_EQ(box.size(), QSize(479, 530));
        auto *version = box.findChild<QLabel *>(QStringLiteral("lblVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QStringLiteral("Version: 2.6 Editor English (64bit)"));
        EXPECT_EQ(version->pos(), QPoint(10, 224));
        EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("llaGoHome"))->pos(), QPoint(10, 304));
        EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("llbQLInfo5"))->pos(), QPoint(21, 443));
        auto *ok = box.findChild<QPushButton *>(QStringLiteral("ButtonOkay"));
        EXPECT_EQ(ok->geometry(), QRect(139, 483, 200, 38));
        EXPECT_EQ(box.font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About Quillory"));
        // A zero-delay timer fires only once exec() has started its own event loop, so the key
        // arrives while the box is modal. It goes to the focused widget when there is one,
        // otherwise to the box.
        QTimer::singleShot(0, &box, [&box, key] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &press);
        });
        box.exec();
        // exec() returned, which happens only once the key closed the box.
        EXPECT_FALSE(box.isVisible()) << "key " << key;
    }
}

// Runs without the fixture, so no window is opened here.
TEST(FontSubstitutes, EveryMenuFontShowsWithAMetricCompatibleFont)
{
    FontSubstitutes::install();
    for (const FontSubstitutes::Substitute &s : FontSubstitutes::table()) {
        // QFontInfo reports the family actually used for the request. An installed font must
        // resolve to itself, and a missing one to its listed substitute.
        const QString shown = QFontInfo(QFont(s.name)).family();
        if (QFontDatabase::hasFamily(s.name))
            EXPECT_EQ(shown, s.name);
        else
            EXPECT_EQ(shown, s.substitute) << s.name.toStdString();
    }
    // One table entry per font item of the menu; the layout test lists six.
    EXPECT_EQ(FontSubstitutes::table().size(), SettingsMenus::fontNames().size());
}

TEST_F(SettingsMenusTest, StayOnTopSwitchesTheWindowAndItsIcon)
{
    // Turned off through both the settings and the peer, so the captured icon is the normal one.
    form->part<UserSettings>().update([&](TUser &u) { u.userWindowStayOnTop = false; });
    WindowTestPeer(*form).stayOnTopOff();
    const QImage normal = form->windowIcon().pixmap(32).toImage();
    itemIn(symbolMenu(), u"mnuStayOnTop")->trigger();
    EXPECT_TRUE(form->part<UserSettings>().values().userWindowStayOnTop);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // The topmost state also swaps the window icon.
    EXPECT_NE(form->windowIcon().pixmap(32).toImage(), normal);
    // Message boxes are shown with the topmost state suspended, and it comes back after them.
    form->part<Messages>().showInfoMessage(QStringLiteral("hello"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // Switched off through the other menu, which must restore the flag and the exact original
    // icon.
    itemIn(configurationMenu(), u"mnuStayOnTop")->trigger();
    EXPECT_FALSE(form->part<UserSettings>().values().userWindowStayOnTop);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->windowIcon().pixmap(32).toImage(), normal);
}

// A right press on the background opens the symbol menu; one that a text field or line passed on
// leaves it to the element's own menu.
TEST_F(SettingsMenusTest, SymbolMenuOpensOnTheBackgroundOnly)
{
    // The window is shown and exposed so that mapToGlobal and widget visibility reflect real
    // geometry.
    form->resize(1000, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QMenu *menu = form->part<SettingsMenus>().symbolMenu();
    // Sends a right press straight to target and reports whether the symbol menu opened. It then
    // hides the menu so that each check starts with it closed.
    auto rightPress = [&](QWidget *target, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        const bool shown = menu->isVisible();
        menu->hide();
        return shown;
    };
    // Received by the window's background after the field (or line) ignored it.
    QWidget *background = form->centralWidget();
    // Converts a point inside widget w into background coordinates by way of screen coordinates.
    auto at = [&](QWidget *w, QPoint p) { return background->mapFromGlobal(w->mapToGlobal(p)); };
    RichEdit *field = form->part<PageStack>().getTextField(1, 1);
    ASSERT_TRUE(field->isVisible());
    ASSERT_TRUE(background->isAncestorOf(field));
    // Both presses land on the background at points that lie over the text field or the title
    // line, and neither may open the menu.
    EXPECT_FALSE(rightPress(background, at(field, QPoint(10, 10))));
    EXPECT_FALSE(rightPress(background, at(form->part<PageStack>().getTitleLine(1), QPoint(5, 5))));
    // The gap beside the field is the page's own background.
    EXPECT_TRUE(rightPress(background, at(field, QPoint(field->width() + 4, 10))));
}

// A left press on the background moves the window only while the button stays held: a click
// (press and release together, as a touchpad tap gives them) and moves after a lost release
// leave the window where it was; a real drag moves it by the distance dragged.
TEST_F(SettingsMenusTest, BackgroundDragNeedsTheButtonHeld)
{
    form->resize(1000, 700);
    form->move(100, 80);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget *background = form->centralWidget();
    RichEdit *field = form->part<PageStack>().getTextField(1, 1);
    // A point four pixels right of the first text field, on the page's background.
    const QPoint gap = background->mapFromGlobal(field->mapToGlobal(QPoint(field->width() + 4, 10)));
    // Every event goes to the background widget. The held buttons are given separately from the
    // button that changed, so a move can claim that no button is held.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, background->mapToGlobal(at), button, held, Qt::NoModifier);
        return QApplication::sendEvent(background, &e);
    };
    // The starting point is read back rather than assumed to be (100, 80), since the final
    // position may differ.
    const QPoint start = form->pos();

    // A click, then the pointer wanders off with no button held.
    send(QEvent::MouseButtonPress, gap, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, gap, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseMove, gap + QPoint(200, 150), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->pos(), start) << "a click glued the window to the pointer";

    // The release went to another window: the next move without the button ends the drag.
    send(QEvent::MouseButtonPress, gap, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, gap + QPoint(-120, -90), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseMove, gap + QPoint(-150, -100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->pos(), start) << "the window followed a pointer with no button held";

    // A real drag: without a window manager to take it over, the window follows the pointer.
    send(QEvent::MouseButtonPress, gap, Qt::LeftButton, Qt::LeftButton);
    // Press, then a move of (1, 1) with the button held: the window must not move yet.
    send(QEvent::MouseMove, gap + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->pos(), start) << "a jitter below the drag distance is still a click";
    // Example: from start (x, y), a drag to gap + (40, 30) followed by a release leaves the window
    // at (x + 40, y + 30).
    send(QEvent::MouseMove, gap + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, gap + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(form->pos(), start + QPoint(40, 30));
    send(QEvent::MouseMove, gap + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->pos(), start + QPoint(40, 30)) << "the drag went on after the release";
}

// "Export..." writes the category on screen, unsaved text included, in the format of the name
// chosen; a name without a known ending becomes a web page; a folder that is not there gets a
// message.
TEST_F(SettingsMenusTest, ExportWritesTheCategoryOnScreen)
{
    // The asterisks show the escaping of each format: "\*" in Markdown, left as they are in HTML.
    form->part<PageStack>().getTextField(1, 1)->setPlainText(QStringLiteral("Export *me*"));
    QAction *exportItem = item("mnuExport");
    ASSERT_NE(exportItem, nullptr);
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // One file answer is used per trigger, in order: out.md, a name with no ending, then the
    // cancelled export, then a path inside a folder that does not exist.
    dialogs->fileAnswers = {dir.filePath(QStringLiteral("out.md")), dir.filePath(QStringLiteral("plain")),
                            QString(), dir.filePath(QStringLiteral("missing/out.txt"))};
    exportItem->trigger();
    EXPECT_TRUE(read(dir.filePath(QStringLiteral("out.md"))).contains(QStringLiteral("Export \\*me\\*")));
    exportItem->trigger();
    EXPECT_TRUE(read(dir.filePath(QStringLiteral("plain.html"))).contains(QStringLiteral("<p>Export *me*</p>")));
    // Cleared so that the last recorded message can only come from the exports that follow.
    dialogs->shown.clear();
    exportItem->trigger(); // cancelled
    // The cancelled export must leave no out.txt at the top of the folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.txt"))));
    exportItem->trigger();
    ASSERT_FALSE(dialogs->shown.isEmpty());
    EXPECT_TRUE(dialogs->shown.last().text.startsWith(QStringLiteral("The category could not be exported to")));
}

// Without a private runtime folder no second start (nor "quillory --toggle") can reach the
// window: the items of the single-instance option and of the hotkey say so when the pointer
// rests on them; with one they say nothing of it.
TEST(InstanceHints, TheOptionItemsTellWhenNoSecondStartCanReachTheWindow)
{
    // A plain TEST, so it installs the scripted dialogs itself. It also changes process
    // environment variables, whose old values are saved here and restored at the end.
    ScriptedDialogs::install();
    const std::optional<QByteArray> oldRuntime =
        qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
    const std::optional<QByteArray> oldTemp =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    // The account name builds the fallback path "runtime-<name>" under TMPDIR, which each row
    // points at its own temporary folder.
    const passwd *account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    struct Row {
        const char *name;
        bool runtimeFolder; // XDG_RUNTIME_DIR names a private folder; else it is not set and the
                            // folder taken instead belongs to another user
    } rows[] = {
        {"taken by another user", false},
        {"a private runtime folder", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Changing the owner of a folder to another account needs root, so without root the
        // other-user row is skipped with a note.
        if (!row.runtimeFolder && ::geteuid() != 0) {
            std::cout << "skipped: needs root to give a folder to another user\n";
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString fallback = dir.filePath(QStringLiteral("runtime-")) + QString::fromLocal8Bit(account->pw_name);
        if (row.runtimeFolder) {
            const QString runtime = dir.filePath(QStringLiteral("run"));
            // Mode 0700 makes the folder private to the test's account before XDG_RUNTIME_DIR
            // points at it.
            ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        } else {
            ASSERT_EQ(::mkdir(QFile::encodeName(fallback).constData(), 0700), 0);
            // Hands the fallback folder to another account, so it is no longer the test user's
            // own.
            ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
            qunsetenv("XDG_RUNTIME_DIR");
        }
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        const QString path = dir.filePath(QStringLiteral("Notes.qlw"));
        ASSERT_TRUE(testfiles::writeAll(path, emptyCategoryFileBytes()));
        auto form = windowtest::openCategoryWindow(path);
        form->part<CategorySession>().locations().settingsFolder = dir.path() + u'/';
        // The hotkey is registered through the peer before the hints are read.
        WindowTestPeer(*form).registerHotkey(false);
        Commands &commands = form->part<Commands>();
        QAction *instance = commands.action(u"mnuConfigurationAllowOnlyOneInstance");
        QAction *hotkey = commands.action(u"mnuConfigurationHotkey");

        if (row.runtimeFolder) {
            // With no hint set, QAction's toolTip() falls back to the item's text without the "&"
            // mnemonic marker. The two must therefore be equal.
            EXPECT_EQ(instance->toolTip(), instance->text().remove(u'&')) << "no hint of its own";
            EXPECT_FALSE(hotkey->toolTip().contains(QLatin1String("cannot reach"))) << hotkey->toolTip().toStdString();
        } else {
            for (QAction *item : {instance, hotkey}) {
                EXPECT_TRUE(item->toolTip().contains(fallback + QStringLiteral(" belongs to another user")))
                    << item->toolTip().toStdString();
                // The status-bar tip carries the same hint text.
                EXPECT_EQ(item->statusTip(), item->toolTip());
            }
            // The full hint: the missing XDG_RUNTIME_DIR, the fallback folder owned by another
            // user, and the consequence for second starts.
            EXPECT_EQ(instance->toolTip(), QStringLiteral("Second starts cannot find this window: there is no private runtime "
                                                          "folder.\nXDG_RUNTIME_DIR is not set, and %1 belongs to another "
                                                          "user.\nEach start opens a window of its own.")
                                               .arg(fallback));
            EXPECT_TRUE(hotkey->toolTip().endsWith(QStringLiteral("\"quillory --toggle\" cannot reach this window: there is no "
                                                                  "private runtime folder.\nXDG_RUNTIME_DIR is not set, and %1 "
                                                                  "belongs to another user.")
                                                       .arg(fallback)))
                << hotkey->toolTip().toStdString();
            // The hotkey submenu repeats the hint, so it also shows on the list of keys.
            EXPECT_EQ(hotkey->menu()->toolTip(), hotkey->toolTip()) << "the list of keys shows the hint";
        }
        // The menus show the hints of their items.
        QMenu *options = form->part<SettingsMenus>().configurationMenu();
        // Both the configuration menu and the symbol menu's Configuration submenu have tooltips
        // turned on, so item hints can appear.
        EXPECT_TRUE(options->toolTipsVisible());
        EXPECT_TRUE(commands.action(u"mnuConfiguration")->menu()->toolTipsVisible());
    }
    // Puts back or unsets both variables, so later tests in the same process see the original
    // environment.
    if (oldRuntime)
        qputenv("XDG_RUNTIME_DIR", *oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    if (oldTemp)
        qputenv("TMPDIR", *oldTemp);
    else
        qunsetenv("TMPDIR");
}
