// The first-run welcome dialog: pages, mode choice, folder checks and the modal entry.
#include "settings/WelcomeDialog.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace settingstest;

namespace {

const QString kVersion = QStringLiteral("2.6 Editor English (64bit)");

// Each test builds its own folder set inside a fresh temporary directory, so every folder the
// dialog creates stays inside it. The tests append subfolder names straight onto installDirectory,
// so it is expected to end with a separator. The two default paths end in "/" and are not created
// here; the USB test shows the database default still missing after a portable finish.
struct WelcomeTree {
    QTemporaryDir dir;
    TWelcomeFolders folders;
    explicit WelcomeTree(bool onUsb = false)
    {
        folders.installDirectory = folder(dir.filePath(QStringLiteral("prog")));
        folders.databaseDirectoryDefault = dir.filePath(QStringLiteral("Documents/Quillory Editor/"));
        folders.settingsDirectoryDefault = dir.filePath(QStringLiteral("config/Quillory Editor/"));
        // The flag is captured by value, so the lambda keeps its answer for the life of the folder
        // set. When it returns true, the dialog preselects the portable item.
        folders.isOnUsbDrive = [onUsb] { return onUsb; };
    }
};

// isVisibleTo(parent) tells whether the widget would be visible once its parent is shown. This
// lets page and detail visibility be checked without putting the dialog on screen.
bool shown(const QWidget *w)
{
    return w->isVisibleTo(w->parentWidget());
}

// The error state is checked through the label's WindowText palette colour: red for a failing
// folder, black after another choice.
QColor textColour(const QLabel *l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

// Page one is checked against fixed pixel geometry and literal captions, before any method that
// switches pages is called.
TEST(Welcome, PageOneCaptionsAndLayout)
{
    WelcomeTree tree;
    WelcomeDialog box(kVersion, tree.folders);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Welcome to Quillory Editor!"));
    EXPECT_EQ(box.lblTextPageOneHeadline->text(), QStringLiteral("Welcome to Quillory Editor!"));
    EXPECT_EQ(box.sttPageOneText->text(), QStringLiteral("Quillory Editor is your new lightweight and very fast notes "
                                                         "manager!\n\nThank you for testing our product!"));
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version: 2.6 Editor English (64bit)"));
    EXPECT_EQ(box.size(), QSize(794, 565));
    // QRect::right() is left + width - 1, so adding 1 gives the outer edge. The version label must
    // end 10 pixels from the right and bottom edges, at 784 and 555.
    EXPECT_EQ(box.lblVersion->geometry().right() + 1, 794 - 10);
    EXPECT_EQ(box.lblVersion->geometry().bottom() + 1, 565 - 10);

    struct Place {
        QWidget *widget;
        QRect rect;
    };
    const Place places[] = {
        {box.sttPageOneText, QRect(40, 97, 641, 400)},
        {box.btnStartButton, QRect(721, 427, 60, 60)},
        {box.rgpSelectSource, QRect(80, 10, 700, 185)},
        {box.btnShowDirectories, QRect(262, 229, 270, 58)},
        {box.btnChangeDatabaseDirectory, QRect(641, 229, 140, 58)},
        {box.lblDatabaseDirectoryCaption, QRect(14, 225, 630, 20)},
        {box.lblSettingsDirectoryCaption, QRect(14, 320, 630, 20)},
        {box.lblInstallDirectoryCaption, QRect(14, 415, 630, 20)},
        {box.imgWelcomeBackground, QRect(0, 0, 794, 565)},
        {box.imgBackgroundSelectSource, QRect(0, 0, 794, 565)},
    };
    // objectName is streamed into the failure message, so a wrong rectangle names the widget it
    // belongs to.
    for (const Place &p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.widget->objectName().toStdString();
    EXPECT_EQ(box.lblTextPageOneHeadline->geometry().topLeft(), QPoint(40, 49));
    EXPECT_EQ(box.lblDatabaseDirectory->geometry().topLeft(), QPoint(14, 251));
    EXPECT_EQ(box.lblSettingsDirectory->geometry().topLeft(), QPoint(14, 346));
    EXPECT_EQ(box.lblInstallDirectory->geometry().topLeft(), QPoint(14, 441));

    EXPECT_EQ(box.rgpSelectSource->title(), QStringLiteral("Select where Quillory saves:"));
    EXPECT_EQ(box.rgpSelectSourceItems[0]->text(),
              QStringLiteral("In your user profile 'and Documents'. Recommended for laptop and PC."));
    EXPECT_EQ(box.rgpSelectSourceItems[1]->text(),
              QStringLiteral("In the installation directory. Recommended for flash drives and other portable drives."));
    EXPECT_EQ(box.btnShowDirectories->text(), QStringLiteral("Show details"));
    EXPECT_EQ(box.btnChangeDatabaseDirectory->text(), QStringLiteral("Change"));
    EXPECT_EQ(box.btnChangeDatabaseDirectory->toolTip(),
              QStringLiteral("Select a different folder for the Database where categories and notes are saved"));
    // Each caption label and its value label share one tooltip, so hovering either part of a row
    // gives the same hint.
    const std::pair<QLabel *, const char *> hints[] = {
        {box.lblDatabaseDirectoryCaption, "Where categories with notes are saved"},
        {box.lblDatabaseDirectory, "Where categories with notes are saved"},
        {box.lblSettingsDirectoryCaption, "Where settings are saved"},
        {box.lblSettingsDirectory, "Where settings are saved"},
        {box.lblInstallDirectoryCaption, "Quillory is installed in this folder"},
        {box.lblInstallDirectory, "Quillory is installed in this folder"},
    };
    for (const auto &[l, hint] : hints)
        EXPECT_EQ(l->toolTip(), QString::fromLatin1(hint)) << l->objectName().toStdString();
    EXPECT_EQ(box.lblDatabaseDirectoryCaption->text(), QStringLiteral("Database"));
    EXPECT_EQ(box.lblSettingsDirectoryCaption->text(), QStringLiteral("Settings"));
    EXPECT_EQ(box.lblInstallDirectoryCaption->text(), QStringLiteral("Installation directory"));

    // Page one only.
    for (QWidget *w : {static_cast<QWidget *>(box.imgWelcomeBackground), static_cast<QWidget *>(box.lblTextPageOneHeadline),
                       static_cast<QWidget *>(box.sttPageOneText), static_cast<QWidget *>(box.btnStartButton)})
        EXPECT_TRUE(shown(w)) << w->objectName().toStdString();
    // The second-page widgets already exist but stay hidden until the start button moves to page
    // two.
    for (QWidget *w : {static_cast<QWidget *>(box.imgBackgroundSelectSource), static_cast<QWidget *>(box.rgpSelectSource),
                       static_cast<QWidget *>(box.btnShowDirectories),
                       static_cast<QWidget *>(box.btnChangeDatabaseDirectory)})
        EXPECT_FALSE(shown(w)) << w->objectName().toStdString();
}

TEST(Welcome, CentredOnTheMonitorWithHalvesToEven)
{
    // The centring uses an 800x600 box, not the dialog's 794x565: (1920 - 800) / 2 = 560 and (1080
    // - 600) / 2 = 240.
    EXPECT_EQ(WelcomeDialog::welcomePosition(QRect(0, 0, 1920, 1080)), QPoint(560, 240));
    // (1281 - 800) / 2 = 240.5 -> 240; (1025 - 600) / 2 = 212.5 -> 212
    EXPECT_EQ(WelcomeDialog::welcomePosition(QRect(1920, 0, 1281, 1025)), QPoint(2160, 212));
    // (1283 - 800) / 2 = 241.5 rounds to even 242, and (1027 - 600) / 2 = 213.5 rounds to 214. The
    // x value is offset from the monitor's negative left edge.
    EXPECT_EQ(WelcomeDialog::welcomePosition(QRect(-1280, 0, 1283, 1027)), QPoint(-1280 + 242, 214));
}

TEST(Welcome, DefaultModeFlow)
{
    // Dialogs raised by the welcome box are read back through the recorder's shown list. An empty
    // list proves the finish asked nothing.
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    WelcomeTree tree;
    WelcomeDialog box(kVersion, tree.folders);

    // startChosen has two roles. The first call switches to page two, and a call made while
    // secondPageShown is set tries to finish.
    box.startChosen();
    EXPECT_TRUE(box.secondPageShown);
    EXPECT_FALSE(shown(box.imgWelcomeBackground));
    EXPECT_FALSE(shown(box.sttPageOneText));
    EXPECT_TRUE(shown(box.rgpSelectSource));
    EXPECT_TRUE(shown(box.btnShowDirectories));
    // Without a USB drive, item 0 (the user profile) is preselected.
    EXPECT_EQ(box.sourceItemIndex(), 0);
    EXPECT_FALSE(shown(box.btnChangeDatabaseDirectory)); // details not shown yet
    EXPECT_FALSE(shown(box.lblDatabaseDirectory));
    EXPECT_EQ(box.lblDatabaseDirectory->text(), tree.folders.databaseDirectoryDefault);
    EXPECT_EQ(box.lblSettingsDirectory->text(), tree.folders.settingsDirectoryDefault);
    EXPECT_EQ(box.lblInstallDirectory->text(), tree.folders.installDirectory);
    // The portable paths are derived from the install directory when page two opens, before the
    // user picks a mode.
    EXPECT_EQ(box.databaseDirectoryPortable, tree.folders.installDirectory + QStringLiteral("Database/"));
    EXPECT_EQ(box.settingsDirectoryPortable, tree.folders.installDirectory + QStringLiteral("Settings/"));
    EXPECT_EQ(box.tempDirectoryPortable, tree.folders.installDirectory + QStringLiteral("Temp/"));

    // Revealing the details hides the "Show details" button and shows all three folder rows
    // together with "Change".
    box.toggleFolders();
    EXPECT_FALSE(shown(box.btnShowDirectories));
    EXPECT_TRUE(shown(box.lblDatabaseDirectory));
    EXPECT_TRUE(shown(box.lblInstallDirectoryCaption));
    EXPECT_TRUE(shown(box.btnChangeDatabaseDirectory));

    // PORTABLE and back: "Change" only for DEFAULT.
    QTest::mouseClick(box.rgpSelectSourceItems[1], Qt::LeftButton);
    EXPECT_EQ(box.sourceItemIndex(), 1);
    EXPECT_FALSE(shown(box.btnChangeDatabaseDirectory));
    EXPECT_EQ(box.lblDatabaseDirectory->text(), box.databaseDirectoryPortable);
    EXPECT_EQ(box.lblSettingsDirectory->text(), box.settingsDirectoryPortable);
    QTest::mouseClick(box.rgpSelectSourceItems[0], Qt::LeftButton);
    EXPECT_TRUE(shown(box.btnChangeDatabaseDirectory));

    // Finishing in default mode creates the default database and settings folders but not the
    // portable Temp folder.
    box.startChosen();
    EXPECT_TRUE(box.welcomeResult);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    const TWelcomeChoice c = box.choice();
    EXPECT_EQ(c.mode, DEFAULT);
    EXPECT_EQ(c.databaseDirectory, tree.folders.databaseDirectoryDefault);
    EXPECT_EQ(c.settingsDirectory, tree.folders.settingsDirectoryDefault);
    // The first category file is the chosen database folder plus a fixed file name.
    EXPECT_EQ(c.categoryFileAndPath, tree.folders.databaseDirectoryDefault + QStringLiteral("New Quillory Category.qlw"));
    EXPECT_TRUE(QFileInfo(c.databaseDirectory).isDir());
    EXPECT_TRUE(QFileInfo(c.settingsDirectory).isDir());
    EXPECT_FALSE(QFileInfo::exists(tree.folders.installDirectory + QStringLiteral("Temp")));
}

TEST(Welcome, UsbDrivePreselectsPortableAndCreatesItsFolders)
{
    ScriptedDialogs::install();
    WelcomeTree tree(true);
    WelcomeDialog box(kVersion, tree.folders);
    box.startChosen();
    EXPECT_EQ(box.sourceItemIndex(), 1);
    box.toggleFolders();
    // "Change" stays hidden in portable mode even with the details open.
    EXPECT_FALSE(shown(box.btnChangeDatabaseDirectory));
    box.startChosen();
    ASSERT_TRUE(box.welcomeResult);
    EXPECT_EQ(box.choice().mode, PORTABLE);
    // A portable finish creates all three subfolders under the install directory.
    for (const char *sub : {"Database", "Settings", "Temp"})
        EXPECT_TRUE(QFileInfo(tree.folders.installDirectory + QString::fromLatin1(sub)).isDir()) << sub;
    EXPECT_EQ(box.choice().categoryFileAndPath,
              tree.folders.installDirectory + QStringLiteral("Database/New Quillory Category.qlw"));
    EXPECT_FALSE(QFileInfo::exists(tree.folders.databaseDirectoryDefault));
}

TEST(Welcome, AFolderWithoutRightsStaysRedUntilAnotherChoice)
{
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    WelcomeTree tree;
    WelcomeDialog box(kVersion, tree.folders);
    box.startChosen();

    // Even root cannot create files in /proc.
    dialogs->fileAnswers = {QStringLiteral("/proc")};
    // The folder picker's answer comes from fileAnswers. The picked path is stored with a trailing
    // slash, the label is prefixed with "Error: " and turned red, and the details are revealed so
    // the error is visible.
    box.chooseDatabaseFolder();
    ASSERT_GE(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Please select Quillory Database Folder"));
    EXPECT_EQ(box.lblDatabaseDirectory->text(), QStringLiteral("Error: /proc/"));
    EXPECT_EQ(textColour(box.lblDatabaseDirectory), QColor(Qt::red));
    EXPECT_TRUE(shown(box.lblDatabaseDirectory)); // the error shows the details
    EXPECT_EQ(box.databaseDirectoryDefault, QStringLiteral("/proc/"));
    // Three dialogs are recorded: the picker first and an error message last. Only the picker and
    // the last dialog are checked here.
    ASSERT_EQ(dialogs->shown.size(), 3);
    EXPECT_EQ(dialogs->shown[2].kind, Dialogs::Kind::Error);
    EXPECT_EQ(dialogs->shown[2].text,
              QStringLiteral("Error: Quillory could not create any files! Please check if you have sufficient Windows "
                             "User rights to create files in this folder:\r\n/proc/"));

    // Finishing is refused while the folder fails.
    box.startChosen();
    // While the chosen database folder fails its check, the finish is refused and the dialog stays
    // on page two.
    EXPECT_FALSE(box.welcomeResult);
    EXPECT_TRUE(box.secondPageShown);

    // A folder that cannot be created: code 6.
    const QString blocker = tree.dir.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    dialogs->shown.clear();
    EXPECT_TRUE(box.checkDatabaseDirectory(blocker + QStringLiteral("/sub/"), true));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(
        QStringLiteral("Error: Quillory could not create the following directory!")));

    // Switching to PORTABLE clears the red and finishes.
    QTest::mouseClick(box.rgpSelectSourceItems[1], Qt::LeftButton);
    EXPECT_EQ(textColour(box.lblDatabaseDirectory), QColor(Qt::black));
    box.startChosen();
    EXPECT_TRUE(box.welcomeResult);
    EXPECT_EQ(box.choice().mode, PORTABLE);
}

TEST(Welcome, LongFoldersAreAbbreviated)
{
    ScriptedDialogs::install();
    WelcomeTree tree;
    QString deep = tree.dir.path();
    // Segments are appended until the path reaches at least 200 characters, well beyond what the
    // label shows in full.
    while (deep.size() < 200)
        deep += QStringLiteral("/abcdefghij");
    tree.folders.installDirectory = folder(deep);
    WelcomeDialog box(kVersion, tree.folders);
    box.startChosen();
    const QString install = tree.folders.installDirectory;
    // The displayed text keeps the first 83 and last 84 characters around "...", 170 characters in
    // all. The label keeps the 630-pixel width of the caption rows.
    EXPECT_EQ(box.lblInstallDirectory->text(), install.left(83) + QStringLiteral("...") + install.right(84));
    EXPECT_EQ(box.lblInstallDirectory->width(), 630);
}

TEST(Welcome, ShowWelcomeIsDrivenByTheKeyboard)
{
    ScriptedDialogs::install();
    struct Case {
        QList<int> keys;
        bool completed;
    };
    const Case cases[] = {
        {{Qt::Key_Return, Qt::Key_Return}, true}, // page two, then finish
        {{Qt::Key_Escape}, false},
        {{Qt::Key_Return, Qt::Key_Escape}, false},
    };
    for (const Case &c : cases) {
        WelcomeTree tree;
        // showWelcome blocks in its modal loop, so the zero-delay timer fires while the dialog is
        // active. The same blocking is why capturing the case by reference stays valid for this
        // iteration.
        QTimer::singleShot(0, [&c] {
            QWidget *dialog = QApplication::activeModalWidget();
            // An ASSERT inside the lambda returns only from the lambda, not from the test.
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
            // Each key is sent only while this dialog is still the active modal widget, because
            // the second Return finishes it and closes it.
            for (int key : c.keys)
                if (QApplication::activeModalWidget() == dialog)
                    QTest::keyClick(dialog, Qt::Key(key));
            // Any run left unfinished is closed as the title bar would close it, so showWelcome
            // returns false rather than hanging.
            if (QApplication::activeModalWidget() == dialog) // not finished: close by the title bar
                dialog->close();
        });
        TWelcomeChoice choice;
        // A completed run fills the choice in default mode and has already created the settings
        // folder.
        EXPECT_EQ(showWelcome(kVersion, nullptr, &choice, tree.folders), c.completed);
        if (c.completed) {
            EXPECT_EQ(choice.mode, DEFAULT);
            EXPECT_TRUE(QFileInfo(choice.settingsDirectory).isDir());
        }
    }
}

// No dialog is involved here. applyWelcomeChoice copies the portable flag and the folders into the
// storage locations.
TEST(Welcome, ChoiceBecomesTheStorageState)
{
    WelcomeTree tree;
    TWelcomeChoice c;
    c.mode = PORTABLE;
    c.databaseDirectory = folder(tree.folders.installDirectory + QStringLiteral("Database"));
    c.settingsDirectory = folder(tree.folders.installDirectory + QStringLiteral("Settings"));
    c.categoryFileAndPath = c.databaseDirectory + QStringLiteral("New Quillory Category.qlw");
    storage::StorageLocations locations;
    applyWelcomeChoice(c, locations);
    EXPECT_TRUE(locations.isPortable);
    EXPECT_EQ(locations.settingsFolder, c.settingsDirectory);
    // The settings file path is the settings folder plus "UserEditor.xml". The category path is
    // passed through unchanged.
    EXPECT_EQ(locations.getSettingsFileAndPath(), c.settingsDirectory + QStringLiteral("UserEditor.xml"));
    EXPECT_EQ(locations.getEDITORCategoryFileAndPath(), c.categoryFileAndPath);
}
