// The category read ahead at start: the one the window will load, as far as that is known
// without asking the user.
#include "app/StartupCategory.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The settings folders point into a folder of the test's own while it lives.
class ConfigHome
{
public:
    // The XDG config variables are saved, and home and dirs are pointed at config and etc inside
    // the given folder; the destructor writes the saved values back.
    explicit ConfigHome(const QString &folder)
        : m_home(qgetenv("XDG_CONFIG_HOME")), m_dirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder + QStringLiteral("/etc")));
    }
    ~ConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", m_home);
        qputenv("XDG_CONFIG_DIRS", m_dirs);
    }

private:
    QByteArray m_home;
    QByteArray m_dirs;
};

} // namespace

// The last parameter that names an existing file wins, and a relative name is resolved against the
// current folder; switches, missing and empty parameters are skipped, and failing all of those the
// settings' last category is used if its file exists, else the result is empty.
TEST(StartupCategory, LastExistingParameterElseTheSettingsLastCategory)
{
    QTemporaryDir dir;
    const ConfigHome config(dir.path());
    const QString a = dir.filePath(QStringLiteral("A.qlw"));
    const QString b = dir.filePath(QStringLiteral("B.qlw"));
    const QString last = dir.filePath(QStringLiteral("Last.qlw"));
    for (const QString &f : {a, b, last})
        ASSERT_TRUE(testfiles::writeAll(f, "<QuilloryCategory>"));
    const QString missing = dir.filePath(QStringLiteral("Missing.qlw"));
    // The settings file lies under the config home that ConfigHome points to, so a test run never
    // reads the user's own settings.
    const QString settings = dir.filePath(QStringLiteral("config/Quillory Editor/UserEditor.xml"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    // The last category goes into the user settings, the last selected file and the category
    // source alike, so any of them could supply the result.
    const auto writeSettings = [&](const QString &lastCategory) {
        TUser user;
        resetUserToDefaults(user, lastCategory);
        user.userLastSelectedFileAndPath = lastCategory;
        TUserFileSources sources;
        sources.categoryFileAndPath = lastCategory;
        ASSERT_TRUE(testfiles::writeAll(settings, formatUserFile(user, sources, QStringLiteral("2.6"))));
    };
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString keepCwd = QDir::currentPath();
    // The current folder is switched so that "A.qlw" resolves inside the temporary folder; it is
    // set back at the end.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    struct Case {
        const char *name;
        QStringList parameters;
        QString settingsLast; // empty: no settings file
        QString expected;
    } cases[] = {
        {"the last existing parameter", {a, missing, b, QStringLiteral("-m")}, last, b},
        {"a relative parameter", {QStringLiteral("-r"), QStringLiteral("A.qlw")}, last, a},
        {"no file among the parameters", {missing, QString(), QStringLiteral("-m")}, last, last},
        {"no parameters", {}, last, last},
        {"the settings' last category is gone", {}, missing, QString()},
        {"no settings (a first start)", {}, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings file is removed before each case, so a case with no settings really starts
        // without one.
        QFile::remove(settings);
        if (!c.settingsLast.isEmpty())
            writeSettings(c.settingsLast);
        EXPECT_EQ(likelyStartCategory(c.parameters, program), c.expected);
    }
    // A settings file that cannot be read gives an empty result, the same as having no settings at
    // all.
    ASSERT_TRUE(testfiles::writeAll(settings, "<?xml version=\"1.0\"?>\r\njunk\r\n"));
    EXPECT_EQ(likelyStartCategory({}, program), QString()) << "settings that cannot be read";
    QDir::setCurrent(keepCwd);
}
