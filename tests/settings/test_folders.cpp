// Folder rights test, path abbreviation, the removable-drive test and the search for the
// settings file.
#include "settings/FolderChecks.h"
#include "storage/Paths.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace settingstest;

namespace {

// Lists plain files including hidden ones, so a leftover test file is counted whatever its name.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AbbreviatePath, KeepsTheEndsOfLongTexts)
{
    QString path;
    // Appends /folder0 to /folder9 in turn until the text reaches 200 characters; truncate then
    // makes it exactly 200, whatever the last segment added.
    for (int i = 0; path.size() < 200; ++i)
        path += QStringLiteral("/folder%1").arg(i % 10);
    path.truncate(200);
    const QString shown = abbreviatePath(path, 170);
    EXPECT_EQ(shown.size(), 170);
    // 83 characters from the start, three dots and 84 from the end give 170 = 83 + 3 + 84.
    EXPECT_EQ(shown, path.left(83) + QStringLiteral("...") + path.right(84));

    struct Case {
        int length;
        int maximum;
        int expected;
    };
    // A text at or below the maximum stays whole (10 and 170), while 171 is cut down to 170.
    const Case cases[] = {{170, 170, 170}, {171, 170, 170}, {10, 170, 10}, {100, 9, 8}}; // odd maximum: 2 + 3 + 3
    for (const Case &c : cases)
        EXPECT_EQ(abbreviatePath(QString(c.length, u'x'), c.maximum).size(), c.expected) << c.length << '/' << c.maximum;
}

TEST(DirectoryRights, AWritableFolderPassesAndKeepsNoTestFile)
{
    QTemporaryDir dir;
    QStringList errors;
    // The callback collects each message text; code 0 comes with none.
    EXPECT_EQ(testDirectoryRights(dir.path(), [&errors](const QString &t) { errors << t; }), 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(DirectoryRights, FoldersWhereNoFileCanBeCreated)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    writeAll(file, "x");
    // Even root cannot create files in /proc or below a plain file.
    for (const QString &folder : QStringList{file + u'/', QStringLiteral("/proc/"), dir.filePath(QStringLiteral("missing/"))}) {
        QStringList errors;
        // A folder below a plain file, /proc/ and a subfolder that does not exist each give code 1
        // and exactly one message, which starts with the temporary-file text.
        EXPECT_EQ(testDirectoryRights(folder, [&errors](const QString &t) { errors << t; }), 1) << folder.toStdString();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(
            QStringLiteral("Error: Cannot save to temporary file! Check if the temporary path is exisiting:\r\n")));
    }
}

TEST(DirectoryRights, ReadOnlyMountedFolder)
{
    // A read-only bind mount in a private mount namespace of a child process: it holds for root
    // and vanishes with the child.
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path());
    // The mount is made in a forked child so the read-only bind mount never touches the test
    // process; the child reports the rights code as its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Unsharing the mount namespace and making / private recursively keeps the bind mount out
        // of the parent's namespace; binding the folder onto itself and remounting it read-only
        // makes it read-only for root too. Any failure exits with 100, which the parent turns into
        // a skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(100);
        // _exit ends the child without running the exit handlers it copied from the test process.
        _exit(testDirectoryRights(dir.path()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "no private mount namespace here (needs root or user namespaces)";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    if (getuid() != 0) {
        // Without root the permission bits are enough.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(testDirectoryRights(dir.path()), 1);
        // Write permission is given back so the temporary folder can be removed afterwards.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

namespace {

// Fails one step of the rights test.
class FailingRights : public DirectoryRightsOperations {
public:
    // Each step names the one operation that fails; None lets all of them through to the base
    // class.
    enum Step { None, Protect, Unprotect, Write, ReadFails, ReadOther, Delete };
    explicit FailingRights(Step step) : m_step(step) {}

    bool setReadOnly(const QString &path, bool readOnly) override
    {
        // Protect fails the call that sets read-only; Unprotect lets the first call that clears it
        // pass and fails the second, counted in m_unprotects.
        if ((readOnly && m_step == Protect) || (!readOnly && m_step == Unprotect && ++m_unprotects == 2))
            return false;
        return DirectoryRightsOperations::setReadOnly(path, readOnly);
    }
    bool writeLine(const QString &path, const QByteArray &line) override
    {
        // With the Write step the base writer is not called, so no file is created.
        return m_step != Write && DirectoryRightsOperations::writeLine(path, line);
    }
    bool readFirstLine(const QString &path, QByteArray &line) override
    {
        if (m_step == ReadFails)
            return false;
        const bool ok = DirectoryRightsOperations::readFirstLine(path, line);
        // The real read still runs and its result is kept, so ReadOther reports success with a
        // line other than the one written.
        if (m_step == ReadOther)
            line = "This is a Quillory test!";
        return ok;
    }
    bool remove(const QString &path) override
    {
        return m_step != Delete && DirectoryRightsOperations::remove(path);
    }

private:
    Step m_step;
    int m_unprotects = 0;
};

} // namespace

TEST(DirectoryRights, CodesOfTheFailingStep)
{
    struct Case {
        FailingRights::Step step;
        int code;
    };
    // Protect and Unprotect share code 2; Write gives 3, both read failures give 4 and a failed
    // deletion gives 5.
    const Case cases[] = {
        {FailingRights::None, 0},      {FailingRights::Protect, 2},   {FailingRights::Unprotect, 2},
        {FailingRights::Write, 3},     {FailingRights::ReadFails, 4}, {FailingRights::ReadOther, 4},
        {FailingRights::Delete, 5},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        FailingRights ops(c.step);
        // An empty callback is passed, so the codes are checked without collecting messages.
        EXPECT_EQ(testDirectoryRights(dir.path(), {}, &ops), c.code) << int(c.step);
        // Only a failed deletion leaves the test file behind.
        EXPECT_EQ(filesIn(dir.path()).size(), c.code == 5 ? 1 : 0) << int(c.step);
    }
}

TEST(DirectoryRights, ReportsNameTheFolder)
{
    QStringList shown;
    const auto sink = [&shown](const QString &t) { shown << t; };
    // Codes 0 and 7 show nothing; each of the six texts ends with a colon, CR LF and the folder
    // passed in.
    for (int code = 0; code <= 7; ++code)
        reportDirectoryProblem(code, QStringLiteral("/media/stick/"), sink);
    ASSERT_EQ(shown.size(), 6); // codes 1 to 6
    for (const QString &text : std::as_const(shown))
        EXPECT_TRUE(text.endsWith(QStringLiteral(":\r\n/media/stick/"))) << text.toStdString();
}

// --- Removable drives ------------------------------------------------------------------------

namespace {

// A /sys tree with one block device major:minor at devicePath (below root/devices), its disk
// carrying the removable flag.
void fakeDevice(const QString &root, const QString &link, const QString &diskPath, const char *partition,
                const char *removable)
{
    // Builds root/devices/diskPath with its removable file, optionally a partition subfolder
    // marked by a partition file, and links root/dev/block/major:minor to the partition or,
    // without one, to the disk.
    const QString disk = root + QStringLiteral("/devices/") + diskPath;
    QDir().mkpath(disk);
    writeAll(disk + QStringLiteral("/removable"), removable);
    QString device = disk;
    if (partition) {
        device = disk + u'/' + QString::fromLatin1(partition);
        QDir().mkpath(device);
        writeAll(device + QStringLiteral("/partition"), "1");
    }
    QDir().mkpath(root + QStringLiteral("/dev/block"));
    QFile::link(device, root + QStringLiteral("/dev/block/") + link);
}

} // namespace

TEST(UsbDrive, AnsweredFromTheBlockDevice)
{
    QTemporaryDir dir;
    const QString sys = dir.path();
    fakeDevice(sys, QStringLiteral("8:17"),
               QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"), "sdb1",
               "0");
    fakeDevice(sys, QStringLiteral("8:1"),
               QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "sda1", "0");
    fakeDevice(sys, QStringLiteral("179:0"), QStringLiteral("platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0"),
               nullptr, "1");
    fakeDevice(sys, QStringLiteral("259:0"), QStringLiteral("pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1"), nullptr, "0");

    struct Case {
        unsigned major, minor;
        bool usb;
    };
    // By these cases a device counts as USB when its path runs through a USB bus, even with
    // removable 0 (8:17), or when its disk is marked removable (179:0); the SATA and NVMe paths
    // give false, and 8:33 has no link at all.
    const Case cases[] = {{8, 17, true}, {8, 1, false}, {179, 0, true}, {259, 0, false}, {8, 33, false}};
    for (const Case &c : cases)
        EXPECT_EQ(isBlockDeviceOnUsb(sys, c.major, c.minor), c.usb) << c.major << ':' << c.minor;

    // No /sys at all, a folder that does not exist: false.
    EXPECT_FALSE(isFolderOnUsbDrive(dir.path(), dir.filePath(QStringLiteral("nothing"))));
    EXPECT_FALSE(isFolderOnUsbDrive(dir.filePath(QStringLiteral("missing"))));
}

TEST(UsbDrive, TheProgramFolderIsAnsweredFromItsOwnDevice)
{
    // The program folder is the current folder here (there is no application object). Two
    // fake /sys trees put its real device below a USB bus and below a SATA controller.
    QTemporaryDir dir;
    const QString program = folder(dir.filePath(QStringLiteral("prog")));
    // Restores the current folder on leaving the test, also when an ASSERT returns early.
    struct CurrentFolder {
        QString old = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(old); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(program));
    ASSERT_EQ(storage::getProgramFolder(), program);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &st), 0);
    // The link name uses the same major:minor text as the fake trees, so both trees describe the
    // folder's own device.
    const QString device = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    const QString usb = dir.filePath(QStringLiteral("sys-usb"));
    const QString sata = dir.filePath(QStringLiteral("sys-sata"));
    fakeDevice(usb, device,
               QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host7/target7:0:0/7:0:0:0/block/sdc"), "sdc1",
               "0");
    fakeDevice(sata, device, QStringLiteral("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdd"),
               "sdd1", "0");
    if (major(st.st_dev) != 0) {
        EXPECT_TRUE(isProgramOnUsbDrive(usb)) << device.toStdString();
        EXPECT_FALSE(isProgramOnUsbDrive(sata)) << device.toStdString();
    } else {
        // An anonymous device (tmpfs, overlay, a network file system) is no USB drive,
        // whatever the tree says.
        EXPECT_FALSE(isProgramOnUsbDrive(usb)) << device.toStdString();
    }
    // A /sys root that does not exist gives false.
    EXPECT_FALSE(isProgramOnUsbDrive(dir.filePath(QStringLiteral("no-sys"))));
}

// --- Finding the settings file ---------------------------------------------------------------

namespace {

// Points the program folder (the current folder when there is no application object) and
// the XDG folders into a temporary tree for one test.
class SettingsPlaces {
public:
    // Saves the current folder and both XDG variables, builds the three folders in a temporary
    // tree and points the current folder and the variables at them; the temporary config dir comes
    // before /etc/xdg in XDG_CONFIG_DIRS.
    SettingsPlaces()
        : m_oldCwd(QDir::currentPath()), m_oldHome(qgetenv("XDG_CONFIG_HOME")), m_oldDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        program = folder(m_dir.filePath(QStringLiteral("prog")));
        configHome = folder(m_dir.filePath(QStringLiteral("home/.config")));
        configDir = folder(m_dir.filePath(QStringLiteral("etc/xdg")));
        QDir::setCurrent(program);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(configDir) + ":/etc/xdg");
    }
    ~SettingsPlaces()
    {
        QDir::setCurrent(m_oldCwd);
        restore("XDG_CONFIG_HOME", m_oldHome);
        restore("XDG_CONFIG_DIRS", m_oldDirs);
    }
    QString program, configHome, configDir;

private:
    // qgetenv gives an empty value for an unset variable, so a variable that was unset or set to
    // empty before is unset afterwards.
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldHome, m_oldDirs;
};

} // namespace

TEST(FindSettingsFolder, FourPlacesInOrder)
{
    SettingsPlaces places;
    ASSERT_EQ(storage::getProgramFolder(), places.program);
    // The expected search order: a Settings subfolder of the program folder, the program folder
    // itself, the user config home, then the config dirs, the last two under the editor's own
    // folder name.
    const QStringList inOrder = {
        places.program + QStringLiteral("Settings/"),
        places.program,
        places.configHome + QStringLiteral("Quillory Editor/"),
        places.configDir + QStringLiteral("Quillory Editor/"),
    };
    for (const QString &f : inOrder)
        writeAll(folder(f) + QStringLiteral("UserEditor.xml"), "x");
    // Each round removes the file that was found first.
    for (const QString &expected : inOrder) {
        storage::StorageLocations locations;
        ASSERT_TRUE(locations.findSettingsFolder());
        EXPECT_EQ(locations.settingsFolder, expected);
        QFile::remove(expected + QStringLiteral("UserEditor.xml"));
    }
    // After the last round no place holds the file, so findSettingsFolder returns false.
    storage::StorageLocations none;
    EXPECT_FALSE(none.findSettingsFolder());
}
