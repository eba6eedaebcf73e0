// The settings of the main window: writing them again after a failed write.
#include "app/MainWindow.h"
#include "settings/SettingsFile.h"
#include "storage/CategoryFiles.h"
#include "storage/SafeSave.h"
#include "storage/StorageMessages.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <memory>
#include <optional>

using namespace settingstest;

namespace {

void noWait(int) {}

// A home of its own for every test: the settings folder, the documents folder and the
// automatic temp folder all lie in a fresh folder.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dialogs = ScriptedDialogs::install();
        m_oldCwd = QDir::currentPath();
        for (const char *name : kVariables) {
            std::optional<QByteArray> value;
            if (qEnvironmentVariableIsSet(name))
                value = qgetenv(name);
            m_oldEnvironment.append(value);
        }
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.config"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.local/state"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.local/share"))));
        settingsFolder = folder(dir.filePath(QStringLiteral("home/.config/Quillory Editor")));
        settingsPath = settingsFolder + QStringLiteral("UserEditor.xml");
    }
    void TearDown() override
    {
        // Choosing a category makes its folder the current one.
        QDir::setCurrent(m_oldCwd);
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (m_oldEnvironment[qsizetype(i)])
                qputenv(kVariables[i], *m_oldEnvironment[qsizetype(i)]);
            else
                qunsetenv(kVariables[i]);
        }
    }

    // A main window as at start: nothing is known yet but the folder the settings were found in.
    std::unique_ptr<MainWindow> windowAtStart() const
    {
        auto form = std::make_unique<MainWindow>();
        form->Storage.settingsFolder = settingsFolder;
        return form;
    }

    // Files with the given name pattern in folder.
    static QStringList filesIn(const QString &folder, const QString &pattern)
    {
        return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    ScriptedDialogs *dialogs = nullptr;
    QString settingsFolder;
    QString settingsPath;

private:
    static constexpr const char *kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"};
    QString m_oldCwd;
    QList<std::optional<QByteArray>> m_oldEnvironment;
};

class SaveSettings : public SettingsWindowTest
{
};

} // namespace

TEST_F(SaveSettings, AFailedWriteIsTriedAgainAtExitAndLeavesTheCategorySaveItsOwnQuestion)
{
    // The settings folder lies below a plain file: no file can be made there, also not by root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    settingsFolder = blocker + QStringLiteral("/Quillory Editor/");
    const QString category = folder(dir.filePath(QStringLiteral("notes"))) + QStringLiteral("Notes.qlw");
    ASSERT_TRUE(storage::writeEmptyCategoryFile(category));

    auto form = windowAtStart();
    form->Storage.setTempPath(QStringLiteral("AUTOMATIC"));
    form->setEDITORCategoryFileAndPath(category);
    form->LoadCategory();
    const QString path = form->Storage.getSettingsFileAndPath();
    form->User.userHotkey = 33;
    form->settingsChanged = true;

    // The write fails (after the wait and the second attempt); the user gives up for now.
    dialogs->shown.clear();
    dialogs->yesNoAnswers = {false};
    form->saveSettings();
    EXPECT_EQ(dialogs->texts(), QStringList{storage::messages::saveRetryQuestion(path)});
    EXPECT_TRUE(form->settingsChanged) << "the settings are not in the file yet";

    // Failing again in the same run asks no more.
    dialogs->shown.clear();
    form->saveSettings();
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join(u'|').toStdString();
    EXPECT_TRUE(form->settingsChanged);

    // A failed category save still asks whether to try again: the settings' failure is not
    // the category's.
    storage::FaultyFileSystem faulty;
    faulty.failAt(storage::SaveStep::Write);
    form->saveFileSystem = &faulty;
    form->categoryChanged = true;
    dialogs->shown.clear();
    dialogs->yesNoAnswers = {false};
    form->SaveCategory();
    EXPECT_TRUE(dialogs->texts().contains(storage::messages::saveRetryQuestion(category)))
        << dialogs->texts().join(u'|').toStdString();

    // The folder can be written again: the exit writes the settings of this run.
    form->saveFileSystem = nullptr;
    ASSERT_TRUE(QFile::remove(blocker));
    folder(settingsFolder);
    dialogs->shown.clear();
    form->ExitQuillory();
    TUser written;
    readUserFile(written, path, QString(), noWait);
    EXPECT_EQ(written.userInternalLoadSaveState, RESULT_LOADSAVEOKAY);
    EXPECT_EQ(written.userHotkey, 33);
    EXPECT_FALSE(form->settingsChanged);
    EXPECT_FALSE(form->categoryChanged);
}
