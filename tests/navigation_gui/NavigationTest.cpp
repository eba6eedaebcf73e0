// Switching categories in the main window: through paths, the history box, back, forward
// and home, the categories of the folder, New and Open, and what bad paths do.
#include "tests/support/WindowTestPeer.h"
#include "navigation/CategoryFolder.h"
#include "platform/TabSet.h"
#include "storage/SafeSave.h"
#include "storage/StorageMessages.h"
#include "app/Commands.h"
#include "tests/navigation_gui/NavigationTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <optional>
#include <unistd.h>

using namespace navtest;

namespace {

// Texts of the history box from top to bottom. The tests show the newest visit first.
QStringList rows(const MainWindow &form)
{
    QStringList r;
    for (int i = 0; i < testsupport::control<QComboBox>(form, "ComboBoxBrowserHistory")->count(); ++i)
        r.append(testsupport::control<QComboBox>(form, "ComboBoxBrowserHistory")->itemText(i));
    return r;
}

// Plain text of field 1 on the page now shown. writeThreePages fills it with the file name and the
// page's number word, such as "A.qlw three".
QString firstField(MainWindow &form)
{
    return form.part<PageStack>().getTextField(form.part<PageStack>().currentPage(), 1)->plainText();
}

// Each test starts with three categories A, B and C in the test folder, each of three pages.
class Navigation : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        a = writeThreePages(QStringLiteral("A.qlw"));
        b = writeThreePages(QStringLiteral("B.qlw"));
        c = writeThreePages(QStringLiteral("C.qlw"));
    }
    QString a, b, c;
};

} // namespace

// Page 3 (tab 2) of A is edited, then B is opened. A is saved before the switch, and B goes in
// front of A in the box. Back is enabled, Forward not.
TEST_F(Navigation, SwitchSavesFirstAndBackReturnsToTheRememberedPage)
{
    auto form = open(a);
    form->part<PageStack>().tabs()->setTabIndex(2);
    ASSERT_TRUE(typeInto(*form, 3, 1, QStringLiteral(" edited")));
    ASSERT_TRUE(form->openCategoryFile(b));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    EXPECT_TRUE(testfiles::readAll(a).contains("A.qlw three edited")) << "saved before the switch";
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_TRUE(testsupport::control<QToolButton>(*form, "backButton")->isEnabled());
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "forwardButton")->isEnabled());

    // Back restores A on the page it was left on, with the saved edit, and moves the box to row 1.
    // Now only Forward is enabled.
    form->part<NavigationCommands>().goBack();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 2);
    EXPECT_EQ(firstField(*form), QStringLiteral("A.qlw three edited"));
    EXPECT_EQ(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->currentIndex(), 1);
    EXPECT_TRUE(testsupport::control<QToolButton>(*form, "forwardButton")->isEnabled());
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "backButton")->isEnabled());

    // Forward returns to B and leaves the order of the rows as it was.
    form->part<NavigationCommands>().goForward();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
}

TEST_F(Navigation, PickingInTheHistoryBoxMovesWithoutReordering)
{
    auto form = open(a);
    form->openCategoryFile(b);
    form->openCategoryFile(c);
    ASSERT_EQ(rows(*form), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    // Picking row 2 selects A without moving it to the front. The position counts from 1 at the
    // newest row, so row index 2 gives position 3.
    testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->setCurrentIndex(2);
    form->part<NavigationCommands>().openChosenHistoryEntry(2);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(form->part<HistoryBox>().history().historyPosition(), 3);
    // A visit through a path from there drops the forward entries.
    form->openCategoryFile(b);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

// The save fails at its write step, so the switch to B is refused: A stays on screen, still
// modified, with the typed text and an unchanged history.
TEST_F(Navigation, FailedSaveKeepsTheCategoryOnScreen)
{
    auto form = open(a);
    FaultyFileSystem faulty;
    faulty.failAt(SaveStep::Write);
    form->part<CategorySession>().setSaveFileSystem(&faulty);
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" unsaved")));
    EXPECT_FALSE(form->openCategoryFile(b));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    EXPECT_TRUE(form->part<CategorySession>().isModified());
    EXPECT_EQ(firstField(*form), QStringLiteral("A.qlw one unsaved"));
    EXPECT_EQ(rows(*form), QStringList{QStringLiteral("A")});
    // With the faulty file system removed, saving works again, and the same switch goes through
    // after saving the edit into A.
    form->part<CategorySession>().setSaveFileSystem(nullptr);
    EXPECT_TRUE(form->openCategoryFile(b)) << "a save that works lets the switch go on";
    EXPECT_TRUE(testfiles::readAll(a).contains("A.qlw one unsaved"));
}

TEST_F(Navigation, MissingHistoryFileKeepsTheCategoryOnScreen)
{
    // Each case gets a fresh window and a fresh "far" folder, so one case leaves nothing behind
    // for the next.
    struct Case {
        const char *name;
        bool folderGone;  // else only the file is gone
    };
    for (const Case c : {Case{"file deleted", false}, Case{"drive away", true}}) {
        dialogs->shown.clear();
        QDir(dir.filePath(QStringLiteral("far"))).removeRecursively();
        QDir(dir.path()).mkdir(QStringLiteral("far"));
        const QString far = writeThreePages(QStringLiteral("far/F.qlw"));
        auto form = open(far);
        form->openCategoryFile(b);
        // After the visit to B, B is slot 1 of the stored list and far is slot 2; the stored list
        // counts from 1.
        ASSERT_EQ(form->part<UserSettings>().values().userBrowserFilesList.BrowserFilesList[2].FileAndPath, far);
        if (c.folderGone)
            ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("far"))).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(far));
        // Back to the missing F leaves B on screen and shows one load error. The box stays on row
        // 0 and the position on 1.
        form->part<NavigationCommands>().goBack();
        EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b) << c.name;
        ASSERT_EQ(dialogs->shown.size(), 1) << c.name;
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Load Error! File not found:\r\n") + far)) << c.name;
        EXPECT_EQ(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->currentIndex(), 0) << c.name;
        EXPECT_EQ(form->part<HistoryBox>().history().historyPosition(), 1) << c.name;
        // When the folder is gone the stored count stays at 2 and F keeps its row. When only the
        // file is gone, F leaves the box and the stored list, and Back becomes disabled.
        if (c.folderGone) {
            // The drive may come back: the entry stays.
            EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("B"), QStringLiteral("F")})) << c.name;
            EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.EntriesCount, 2) << c.name;
        } else {
            // Deleted, renamed or moved: the entry goes from both lists, with the message saying so.
            EXPECT_EQ(dialogs->shown[0].text, navigation::goneFromHistoryText(far)) << c.name;
            EXPECT_TRUE(dialogs->shown[0].text.endsWith(QStringLiteral("It has been removed from the history.")));
            EXPECT_EQ(rows(*form), QStringList{QStringLiteral("B")}) << c.name;
            EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.EntriesCount, 1) << c.name;
            EXPECT_FALSE(testsupport::control<QToolButton>(*form, "backButton")->isEnabled()) << c.name;
            // Back is disabled now, and a further goBack shows no second message.
            form->part<NavigationCommands>().goBack();
            EXPECT_EQ(dialogs->shown.size(), 1) << c.name << ": said once";
        }
    }
}

TEST_F(Navigation, HistoryEntryOfADeletedFileDoesNotStopTheStart)
{
    // Rebuilds the start by hand: settings with B in slot 1 and a file that does not exist in slot
    // 2, then the history is restored, B is loaded and B is added to the history.
    auto form = std::make_unique<MainWindow>();
    TUser stored_ = form->part<UserSettings>().values();
    TBrowserFilesList &stored = stored_.userBrowserFilesList;
    stored.BrowserFilesList[1] = {b, 1};
    stored.BrowserFilesList[2] = {dir.filePath(QStringLiteral("gone.qlw")), 2};
    stored.EntriesCount = 2;
    form->part<UserSettings>().replace(stored_);
    form->part<HistoryBox>().restoreHistoryFromSettings();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->part<CategorySession>().setCategoryFileAndPath(b);
    form->part<CategorySession>().loadCategory();
    form->part<HistoryBox>().addActualCategoryToHistory(form->part<PageStack>().currentPage());
    // The missing entry neither ends the program nor shows a message at start, and it keeps its
    // row as "gone".
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("B"), QStringLiteral("gone")}));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// One typed-path case: a name, a builder that gets the test folder's path, the start of the one
// expected message, the file expected to open relative to the test folder, and the answer given to
// a question.
struct TypedCase {
    const char *name;
    std::function<QString(const QString &dir)> text;
    const char *messageStart; // "" for none
    const char *opens;        // file name opened, "" for none
    bool yes = false;         // the answer to a question
};

class TypedPath : public Navigation, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedPath, OpensOnlyCategoryFiles)
{
    const TypedCase &t = GetParam();
    // The folder holds an empty subfolder, a subfolder with Zeta.qlw and alpha.qlw, and a text
    // file. Zeta is visited first from its own folder, then A is opened and edited, so A has
    // unsaved text when the path is typed.
    QDir(dir.path()).mkdir(QStringLiteral("empty"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    write(QStringLiteral("sub/Zeta.qlw"), categoryOf({{QStringLiteral("zeta")}}));
    write(QStringLiteral("sub/alpha.qlw"), categoryOf({{QStringLiteral("alpha")}}));
    testfiles::writeAll(dir.filePath(QStringLiteral("notes.txt")), "text");
    // Zeta, in another folder, was visited before.
    auto form = open(dir.filePath(QStringLiteral("sub/Zeta.qlw")));
    ASSERT_TRUE(form->openCategoryFile(a));
    ASSERT_TRUE(typeInto(*form, 1, 1, QStringLiteral(" kept")));
    if (t.yes)
        dialogs->yesNoAnswers = {true};
    form->part<NavigationCommands>().openTypedCategory(t.text(dir.path()));
    const QString opens = QString::fromUtf8(t.opens);
    // When nothing opens, A stays with its unsaved text. When something opens, A was saved first.
    if (opens.isEmpty()) {
        EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
        EXPECT_EQ(firstField(*form), QStringLiteral("A.qlw one kept")) << "nothing is lost";
    } else {
        EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), dir.filePath(opens));
        EXPECT_TRUE(testfiles::readAll(a).contains("A.qlw one kept"));
    }
    const QString start = QString::fromUtf8(t.messageStart);
    if (start.isEmpty()) {
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
    } else {
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(start)) << dialogs->shown[0].text.toStdString();
        // The message stays under 600 characters even for the case with a 4096-character path.
        EXPECT_LT(dialogs->shown[0].text.size(), 600) << "a long path is shortened in the message";
    }
    // Fresh.qlw may exist only in the case that is meant to create it.
    if (opens != QLatin1String("Fresh.qlw")) {
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Fresh.qlw")))) << "no category is made unasked";
    }
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
}

// The folder case expects alpha.qlw and not Zeta.qlw. Plain character codes would sort "Z" before
// "a", so the first category is not chosen by those codes. "A", the category on screen, opens
// nothing and shows nothing. A name of 300 characters is refused even when the answer is yes. A
// newline or NUL in the path is refused before any lookup.
INSTANTIATE_TEST_SUITE_P(
    Tables, TypedPath,
    ::testing::Values(
        TypedCase{"CategoryFile", [](const QString &d) -> QString { return d + QStringLiteral("/B.qlw"); }, "", "B.qlw"},
        TypedCase{"FolderOpensItsFirstCategory", [](const QString &d) -> QString { return d + QStringLiteral("/sub"); }, "",
                  "sub/alpha.qlw"},
        TypedCase{"FolderWithoutCategories", [](const QString &d) -> QString { return d + QStringLiteral("/empty"); },
                  "There is no Quillory file in this folder:", ""},
        TypedCase{"Missing", [](const QString &d) -> QString { return d + QStringLiteral("/none.qlw"); },
                  "Load Error! File not found:", ""},
        TypedCase{"NotACategory", [](const QString &d) -> QString { return d + QStringLiteral("/notes.txt"); },
                  "Load Error! Not a Quillory file:", ""},
        // Names and relative paths are taken in the folder of the category on screen.
        TypedCase{"Name", [](const QString &) -> QString { return QStringLiteral("B"); }, "", "B.qlw"},
        TypedCase{"NameWithBlanks", [](const QString &) -> QString { return QStringLiteral("  B "); }, "", "B.qlw"},
        TypedCase{"FileName", [](const QString &) -> QString { return QStringLiteral("B.qlw"); }, "", "B.qlw"},
        TypedCase{"NameInOtherCase", [](const QString &) -> QString { return QStringLiteral("c"); }, "", "C.qlw"},
        TypedCase{"RelativePath", [](const QString &) -> QString { return QStringLiteral("sub/alpha.qlw"); }, "",
                  "sub/alpha.qlw"},
        TypedCase{"RelativeFolder", [](const QString &) -> QString { return QStringLiteral("sub"); }, "", "sub/alpha.qlw"},
        TypedCase{"NameOfAVisitedCategory", [](const QString &) -> QString { return QStringLiteral("Zeta"); }, "",
                  "sub/Zeta.qlw"},
        TypedCase{"NameOnScreen", [](const QString &) -> QString { return QStringLiteral("A"); }, "", ""},
        TypedCase{"RelativePathMissing", [](const QString &) -> QString { return QStringLiteral("sub/none.qlw"); },
                  "Load Error! File not found:", ""},
        // A name found nowhere is offered as a new category of the folder.
        TypedCase{"NewNameCreated", [](const QString &) -> QString { return QStringLiteral("Fresh"); },
                  "There is no category \"Fresh\" in the folder", "Fresh.qlw", true},
        TypedCase{"NewNameDeclined", [](const QString &) -> QString { return QStringLiteral("Fresh"); },
                  "There is no category \"Fresh\" in the folder", ""},
        TypedCase{"NewNameTooLong", [](const QString &) -> QString { return QString(300, u'n'); },
                  "The category name is too long.", "", true},
        TypedCase{"VeryLong", [](const QString &d) -> QString { return d + u'/' + QString(4096, u'x') + QStringLiteral(".qlw"); },
                  "Load Error! File not found:", ""},
        TypedCase{"ControlCharacters",
                  [](const QString &d) -> QString { return d + QStringLiteral("/B.qlw\n") + d + QStringLiteral("/C.qlw"); },
                  "Load Error! The path holds control characters", ""},
        TypedCase{"NulCharacter", [](const QString &d) -> QString { return d + QStringLiteral("/B.qlw") + QChar(0); },
                  "Load Error! The path holds control characters", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Navigation, UnreadableFileIsRefused)
{
    // Root can read a file without read permission, so the refusal cannot be shown when running as
    // root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    auto form = open(a);
    // Clearing every permission bit leaves B unreadable, so the switch returns false, A stays and
    // one message names the cause.
    QFile::setPermissions(b, QFileDevice::Permissions());
    EXPECT_FALSE(form->openCategoryFile(b));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Load Error! File cannot be read:")));
}

TEST_F(Navigation, HomeWhoseFileIsGoneIsForgottenWhenTheUserSaysSo)
{
    // B becomes home and C is on screen when B's file is removed.
    auto form = open(a);
    form->openCategoryFile(b);
    form->part<NavigationCommands>().setCurrentAsHome();
    form->openCategoryFile(c);
    ASSERT_TRUE(QFile::remove(b));
    // One question per click instead of an error: it says so and offers to forget the home.
    dialogs->yesNoAnswers = {false};
    // goHome asks a question rather than showing an error. With "no" the home path is kept and C
    // stays.
    form->part<NavigationCommands>().goHome();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, Dialogs::Kind::Question);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Load Error! File not found:\r\n") + b));
    EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, b) << "kept when the user says no";
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), c);

    // With "yes" the home path and the button's tooltip are cleared and the settings are marked
    // changed. A third goHome then asks nothing and stays on C.
    dialogs->yesNoAnswers = {true};
    form->part<NavigationCommands>().goHome();
    EXPECT_EQ(dialogs->shown.size(), 2);
    EXPECT_TRUE(form->part<UserSettings>().values().userHomeFileAndPath.isEmpty());
    EXPECT_TRUE(testsupport::control<QToolButton>(*form, "homeButton")->toolTip().isEmpty());
    EXPECT_TRUE(form->part<UserSettings>().isChanged());
    form->part<NavigationCommands>().goHome();
    EXPECT_EQ(dialogs->shown.size(), 2) << "a forgotten home asks no more";
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), c);
    EXPECT_FALSE(WindowTestPeer(*form).isExiting());
}

TEST_F(Navigation, HomeOpensTheHomeCategoryOnItsPage)
{
    auto form = open(a);
    form->part<PageStack>().tabs()->setTabIndex(1);
    // Tab index 1 is stored as page 2, because pages count from 1. The home button's tooltip shows
    // the path.
    form->part<NavigationCommands>().setCurrentAsHome();
    EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, a);
    EXPECT_EQ(form->part<UserSettings>().values().userHomeSelectedPage, 2);
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "homeButton")->toolTip(), a);
    form->openCategoryFile(b);
    // Home opens A on tab 1 and puts A in front of B in the box.
    form->part<NavigationCommands>().goHome();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Home while the home category is shown only selects the home page.
    form->part<PageStack>().tabs()->setTabIndex(2);
    // With A already shown, Home only moves back to tab 1; the count stays at 2, so no visit was
    // added.
    form->part<NavigationCommands>().goHome();
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), 1);
    EXPECT_EQ(form->part<HistoryBox>().history().historyCount(), 2);

    // chooseHome takes the file from the picker and records page 1 for it.
    dialogs->fileAnswers = {c};
    form->part<NavigationCommands>().chooseHome();
    EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, c);
    EXPECT_EQ(form->part<UserSettings>().values().userHomeSelectedPage, 1);
    EXPECT_EQ(dialogs->shown.constLast().text, QStringLiteral("Please select Quillory File"));
}

TEST_F(Navigation, FolderMenuListsCategoriesByNameAndGreysTheOneOnScreen)
{
    // Thirty more categories, f001 to f030, make 33 with A, B and C.
    for (int i = 1; i <= 30; ++i)
        write(QStringLiteral("f%1.qlw").arg(i, 3, 10, QLatin1Char('0')), categoryOf({{QStringLiteral("f")}}));
    auto form = open(b);
    form->part<NavigationCommands>().updateFolderMenu();
    auto *menu = form->findChild<QMenu *>(QStringLiteral("pmnCategorySelectMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList shown;
    QAction *current = nullptr;
    // Only visible actions whose object name starts with mnuFolderFile count as category entries;
    // other actions of the menu are passed over.
    for (QAction *act : menu->actions()) {
        if (!act->isVisible() || !act->objectName().startsWith(QLatin1String("mnuFolderFile")))
            continue;
        shown.append(act->text());
        if (act->text() == QLatin1String("B.qlw"))
            current = act;
    }
    ASSERT_EQ(shown.size(), 33);
    EXPECT_EQ(shown.mid(0, 4), (QStringList{QStringLiteral("A.qlw"), QStringLiteral("B.qlw"), QStringLiteral("C.qlw"),
                                            QStringLiteral("f001.qlw")}));
    ASSERT_NE(current, nullptr);
    // The category on screen is listed but greyed out.
    EXPECT_FALSE(current->isEnabled());
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("mnuFolderFile21"))->property("menuColumn").toInt(), 1);
    // The entries count from 1 in name order: A is 1, B is 2, so 3 opens C.
    form->part<NavigationCommands>().openFolderCategory(3);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), c);

    for (int i = 31; i <= 110; ++i)
        write(QStringLiteral("f%1.qlw").arg(i, 3, 10, QLatin1Char('0')), categoryOf({{QStringLiteral("f")}}));
    // With 110 f-files, 113 categories in all, the menu shows 104 entries.
    form->part<NavigationCommands>().updateFolderMenu();
    int visible = 0;
    for (QAction *act : menu->actions())
        visible += act->isVisible() && act->objectName().startsWith(QLatin1String("mnuFolderFile")) ? 1 : 0;
    EXPECT_EQ(visible, 104);
}

TEST_F(Navigation, NewCategoryIsCreatedOpenedAndRecorded)
{
    auto form = open(a);
    // The picker's answer has no extension; the category is created as Fresh.qlw, opened, named
    // "Fresh" and put in front of the history.
    dialogs->fileAnswers = {dir.filePath(QStringLiteral("Fresh"))};
    form->part<NavigationCommands>().newCategory();
    const QString fresh = dir.filePath(QStringLiteral("Fresh.qlw"));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), fresh);
    EXPECT_EQ(form->part<CategorySession>().information(), QStringLiteral("Fresh"));
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("Fresh"), QStringLiteral("A")}));
    EXPECT_EQ(dialogs->shown.constLast().text, QStringLiteral("New Quillory File"));

    dialogs->shown.clear();
    dialogs->fileAnswers = {a};
    // Choosing A, which exists, is refused with the message shown, and Fresh stays on screen.
    form->part<NavigationCommands>().newCategory();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), fresh);
    EXPECT_EQ(dialogs->shown.constLast().text, QStringLiteral("Cannot create file \"%1\"\r\nFile already exists!").arg(a));
}

namespace {

// Sets an environment variable for the life of the object.
class EnvironmentValue
{
public:
    // Keeps the previous value only if the variable was set, so the destructor either puts that
    // value back or unsets the variable. m_name is only a pointer, so the name must outlive the
    // object; the tests pass string literals.
    EnvironmentValue(const char *name, const QString &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentValue()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QByteArray> m_old;
};

// One start case: which other categories exist, the file expected on screen afterwards, and
// whether the picker returns a missing file.
struct GoneCase {
    const char *name;
    bool home;         // a home category exists
    bool other;        // another category lies beside the gone one
    bool visited;      // a category elsewhere was visited
    const char *shown; // file shown afterwards, in the test folder; "" for the new empty category
    bool chooseMissing = false; // the picker returns a file that does not exist
};

class GoneCategory : public Navigation, public ::testing::WithParamInterface<GoneCase> {};

} // namespace

TEST_P(GoneCategory, FilePickerCancelledShowsAnotherCategory)
{
    const GoneCase &t = GetParam();
    // Documents and the settings of this test lie in the test folder.
    const EnvironmentValue home("HOME", dir.filePath(QStringLiteral("home")));
    const EnvironmentValue config("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")));
    QDir(dir.path()).mkpath(QStringLiteral("work"));
    QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    // Recipes.qlw is never written; it is the category that has gone.
    const QString gone = dir.filePath(QStringLiteral("work/Recipes.qlw"));
    if (t.other)
        writeThreePages(QStringLiteral("work/Other.qlw"));
    const QString visited = writeThreePages(QStringLiteral("elsewhere/Visited.qlw"));

    auto form = std::make_unique<MainWindow>();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->resize(1000, 700);
    WindowTestPeer(*form).layoutWindow();
    if (t.home) {
        form->part<UserSettings>().update([&](TUser &u) { u.userHomeFileAndPath = a; });
        form->part<UserSettings>().update([&](TUser &u) { u.userHomeSelectedPage = 2; });
    }
    TUser stored_ = form->part<UserSettings>().values();
    TBrowserFilesList &stored = stored_.userBrowserFilesList;
    // Slot 1 of the stored history names the gone file on page 3. Only the Visited cases add the
    // visited category as slot 2.
    stored.BrowserFilesList[1] = {gone, 3};
    stored.EntriesCount = 1;
    if (t.visited) {
        stored.BrowserFilesList[2] = {visited, 1};
        stored.EntriesCount = 2;
    }
    form->part<UserSettings>().replace(stored_);
    form->part<HistoryBox>().restoreHistoryFromSettings();
    // The start after the last category's file went (a rename outside, say).
    form->part<UserSettings>().update([&](TUser &u) { u.userLastPage = 3; });
    form->part<CategorySession>().setCategoryFileAndPath(gone);
    // Loading while starting is what turns the missing file into the picker. No file answer is
    // queued except in the chooseMissing case, where the picker returns nope.qlw and a second
    // not-found message follows.
    WindowTestPeer(*form).setStarting(true);
    if (t.chooseMissing)
        dialogs->fileAnswers = {dir.filePath(QStringLiteral("nope.qlw"))};
    form->part<CategorySession>().loadCategory();
    WindowTestPeer(*form).setStarting(false);

    QStringList expected{storage::messages::loadNotFound(gone), QStringLiteral("Please select Quillory File")};
    if (t.chooseMissing)
        expected.append(storage::messages::loadNotFound(dir.filePath(QStringLiteral("nope.qlw"))));
    EXPECT_EQ(dialogs->texts(), expected);
    ASSERT_FALSE(WindowTestPeer(*form).isExiting()) << "the program goes on";
    // The cases show the order of fallbacks: the home category, then another category in the gone
    // one's folder, then a visited category, and else a new empty category made under
    // home/Documents.
    const QString shown = *t.shown ? dir.filePath(QString::fromUtf8(t.shown))
                                   : dir.filePath(QStringLiteral("home/Documents/Quillory Editor/New Quillory Category.qlw"));
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), shown);
    EXPECT_TRUE(QFileInfo(shown).isFile());
    EXPECT_EQ(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->currentText(), navigation::getCategoryNameOfFile(shown));
    // Slot 1 of the stored history now names the shown file in place of the gone one.
    EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.BrowserFilesList[1].FileAndPath, shown);
    // The home opens on its page; another category on its first.
    EXPECT_EQ(form->part<PageStack>().tabs()->tabIndex(), shown == a ? 1 : 0);
    EXPECT_FALSE(QFileInfo::exists(gone)) << "the gone file is not made again";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GoneCategory,
    ::testing::Values(GoneCase{"Home", true, true, true, "A.qlw"},
                      GoneCase{"OtherCategoryOfTheFolder", false, true, true, "work/Other.qlw"},
                      GoneCase{"VisitedCategory", false, false, true, "elsewhere/Visited.qlw"},
                      GoneCase{"NewEmptyCategory", false, false, false, ""},
                      GoneCase{"ChosenFileMissingToo", true, false, false, "A.qlw", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Navigation, OpenDialogSwitchesAndCancelKeepsTheCategory)
{
    auto form = open(a);
    // An empty answer stands for a cancelled picker, so A stays. A picked file is opened and
    // recorded.
    dialogs->fileAnswers = {QString()};
    form->part<NavigationCommands>().openCategory();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    dialogs->fileAnswers = {c};
    form->part<NavigationCommands>().openCategory();
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), c);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
}

TEST_F(Navigation, RemoveInvalidLinksAfterEmptyingKeepsTheCategoryOnScreen)
{
    auto form = open(a);
    form->openCategoryFile(b);
    form->openCategoryFile(c);
    // With A deleted, the removal drops A's row. Emptying then leaves only the current C in the
    // box, with no stored entries. A second removal changes nothing.
    QFile::remove(a);
    form->part<HistoryBox>().removeInvalidHistoryLinks(form->part<PageStack>().tabs()->tabIndex());
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("C"), QStringLiteral("B")}));
    form->part<HistoryBox>().emptyHistory(form->part<PageStack>().currentPage());
    EXPECT_EQ(rows(*form), QStringList{QStringLiteral("C")});
    EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.EntriesCount, 0);
    form->part<HistoryBox>().removeInvalidHistoryLinks(form->part<PageStack>().tabs()->tabIndex());
    EXPECT_EQ(rows(*form), QStringList{QStringLiteral("C")});
    EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.EntriesCount, 0);
    EXPECT_EQ(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->currentIndex(), 0);
}

TEST_F(Navigation, MaximumEntriesLimitsTheBox)
{
    auto form = open(a);
    form->openCategoryFile(b);
    form->openCategoryFile(c);
    // A maximum of 0 empties the box and disables both buttons.
    form->part<HistoryBox>().setHistoryMaximum(0);
    EXPECT_EQ(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->count(), 0);
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "backButton")->isEnabled());
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "forwardButton")->isEnabled());
    QMenu *sizes = form->part<Commands>().menu(u"mnuConfigurationBrowserHistory");
    ASSERT_EQ(sizes->actions().size(), 8);
    // The eighth of the 8 size actions sets 20. All three rows come back, so the entries were kept
    // while the box showed none.
    sizes->actions().at(7)->trigger(); // 20
    EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.maximumEntries, 20);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

TEST(CategoryNames, RefusedNames)
{
    // Refused names: empty, blanks only, a slash, a NUL, "..", and 300 characters. An ordinary
    // name with a blank and digits passes.
    for (const QString &name : {QString(), QStringLiteral("   "), QStringLiteral("a/b"), QString(QStringLiteral("a") + QChar(0)),
                                QStringLiteral(".."), QString(300, u'n')})
        EXPECT_FALSE(navigation::categoryNameProblem(name).isEmpty()) << name.toStdString();
    EXPECT_TRUE(navigation::categoryNameProblem(QStringLiteral("Notes 2026")).isEmpty());
}

TEST_F(Navigation, EnterInTheHistoryBoxOpensTheTypedPath)
{
    auto form = open(a);
    // A full path typed into the box's edit opens on Enter and is recorded in front of A.
    testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->setEditText(c);
    QTest::keyClick(testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory"), Qt::Key_Return);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), c);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
}

TEST_F(Navigation, TypedNameOfAHistoryRowOpensOnEnterOnly)
{
    auto form = open(a);
    form->openCategoryFile(b);
    QLineEdit *edit = testsupport::control<QComboBox>(*form, "ComboBoxBrowserHistory")->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("A"));
    // Leaving the box (a click elsewhere, a message box, the switch's own focus change) opens
    // nothing.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), b);
    EXPECT_EQ(form->part<HistoryBox>().history().historyPosition(), 1);
    // Enter opens the category once, as a visit: it comes to the front of the history.
    edit->setText(QStringLiteral("A"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), a);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(form->part<HistoryBox>().history().historyPosition(), 1);
    EXPECT_FALSE(testsupport::control<QToolButton>(*form, "forwardButton")->isEnabled());
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
}

namespace {

// One rename case: the text typed, the start of the one expected message, and the file the
// category should have afterwards.
struct RenameCase {
    const char *name;
    const char *typed;
    const char *messageStart; // "" when the rename goes through
    const char *result;       // file name of the category afterwards
};

class RenameCategory : public Navigation, public ::testing::WithParamInterface<RenameCase> {};

} // namespace

TEST_P(RenameCategory, RulesOfTheName)
{
    const RenameCase &t = GetParam();
    // other.qlw exists so that "OTHER" can clash with it in another case.
    write(QStringLiteral("other.qlw"), categoryOf({{QStringLiteral("o")}}));
    auto form = open(b);
    form->part<NavigationCommands>().renameCategory();
    ASSERT_EQ(form->part<PageStack>().renameMode(), RenameMode::CategoryName);
    // The editor opens with the current name, without its extension.
    EXPECT_EQ(form->part<PageStack>().renameEditor()->text(), QStringLiteral("B"));
    form->part<PageStack>().renameEditor()->setText(QString::fromUtf8(t.typed));
    form->part<PageStack>().finishRename();
    const QString start = QString::fromUtf8(t.messageStart);
    EXPECT_EQ(form->part<CategorySession>().currentCategoryPath(), dir.filePath(QString::fromUtf8(t.result)));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromUtf8(t.result))));
    // On success the editor closes. On a refusal it stays open and the file keeps its old name.
    // Either way the category's content is kept.
    if (start.isEmpty()) {
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
        EXPECT_EQ(form->part<PageStack>().renameMode(), RenameMode::None);
        EXPECT_TRUE(form->part<PageStack>().renameEditor()->isHidden());
    } else {
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(start)) << dialogs->shown[0].text.toStdString();
        EXPECT_EQ(form->part<PageStack>().renameMode(), RenameMode::CategoryName) << "the edit stays open";
    }
    EXPECT_TRUE(testfiles::readAll(form->part<CategorySession>().currentCategoryPath()).contains("B.qlw one"));
}

// "b" may replace "B", a change of case only. "OTHER" is refused because other.qlw exists in
// another case.
INSTANTIATE_TEST_SUITE_P(
    Tables, RenameCategory,
    ::testing::Values(RenameCase{"NewName", "Beta", "", "Beta.qlw"},
                      RenameCase{"CaseOnly", "b", "", "b.qlw"},
                      RenameCase{"Unchanged", "B", "", "B.qlw"},
                      RenameCase{"ExistingCategory", "A", "Cannot create file \"", "B.qlw"},
                      RenameCase{"ExistingInOtherCase", "OTHER", "Cannot create file \"", "B.qlw"},
                      RenameCase{"Slash", "x/y", "A category name cannot hold", "B.qlw"},
                      RenameCase{"OnlyBlanks", "   ", "A category needs a name.", "B.qlw"},
                      RenameCase{"Empty", "", "A category needs a name.", "B.qlw"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Navigation, RenameKeepsHomeAndHistoryOnTheFile)
{
    auto form = open(a);
    form->openCategoryFile(b);
    form->part<NavigationCommands>().setCurrentAsHome();
    // After the rename, the home path, the home button's tooltip and history slot 1 all name
    // Bravo.qlw.
    form->part<NavigationCommands>().renameCategory();
    form->part<PageStack>().renameEditor()->setText(QStringLiteral("Bravo"));
    form->part<PageStack>().finishRename();
    const QString bravo = dir.filePath(QStringLiteral("Bravo.qlw"));
    EXPECT_EQ(form->part<UserSettings>().values().userHomeFileAndPath, bravo);
    EXPECT_EQ(testsupport::control<QToolButton>(*form, "homeButton")->toolTip(), bravo);
    EXPECT_EQ(rows(*form), (QStringList{QStringLiteral("Bravo"), QStringLiteral("A")}));
    EXPECT_EQ(form->part<UserSettings>().values().userBrowserFilesList.BrowserFilesList[1].FileAndPath, bravo);
    // The renamed category is left unmodified and its file no longer write-protected.
    EXPECT_FALSE(form->part<CategorySession>().isModified());
    EXPECT_FALSE(isWriteProtected(bravo)) << "saved and released after the rename";
}

TEST_F(Navigation, FixedNameCategoryIsNotRenamed)
{
    // For this file name renameCategory does not enter rename mode, and the editor stays hidden.
    auto form = open(write(QStringLiteral("Inbox-category.qlw"), categoryOf({{QStringLiteral("i")}})));
    form->part<NavigationCommands>().renameCategory();
    EXPECT_EQ(form->part<PageStack>().renameMode(), RenameMode::None);
    EXPECT_TRUE(form->part<PageStack>().renameEditor()->isHidden());
}
