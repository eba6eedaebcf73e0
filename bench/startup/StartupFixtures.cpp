// Writes the homes the start-up benchmark starts the program in: one per category, each with
// its category file and a settings file naming it, so that the program starts straight into
// the category without the welcome dialog.
//
//   startup_fixtures FOLDER
//
// makes FOLDER/<name>/ for big (50 pages x 9 fields, ~3 KB of RTF each), huge (50 x 64) and
// their empty twins big-empty and huge-empty (the same pages, titles and field descriptions,
// but no text in any field). In each: Documents/Quillory Editor/<name>.qlw and
// .config/Quillory Editor/UserEditor.xml.
#include "settings/SettingsFile.h"
#include "storage/CategoryFormat.h"
#include "tests/support/GeneratedCategory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

bool writeHome(const QString &folder, const QString &name, const storage::Category &category)
{
    const QString home = QDir(folder).absoluteFilePath(name);
    const QString categoryFile = home + QStringLiteral("/Documents/Quillory Editor/") + name + QStringLiteral(".qlw");
    if (!writeFile(categoryFile, storage::serializeCategory(category)))
        return false;
    TUser user;
    resetUserToDefaults(user, categoryFile);
    user.userLastSelectedFileAndPath = categoryFile;
    user.userLastPage = 1;
    TUserFileSources sources;
    sources.categoryFileAndPath = categoryFile;
    const QByteArray settings = formatUserFile(user, sources, QStringLiteral("2.6 Editor English (64bit)"));
    return writeFile(home + QStringLiteral("/.config/Quillory Editor/UserEditor.xml"), settings);
}

storage::Category withoutText(storage::Category category)
{
    for (storage::CategoryPage &page : category.pages) {
        for (storage::CategoryField &field : page.fields) {
            field.isEmpty = true;
            field.content.clear();
        }
    }
    return category;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: startup_fixtures FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const storage::Category big = generated::makeCategory(9);
    const storage::Category huge = generated::makeCategory(64);
    const bool ok = writeHome(folder, QStringLiteral("big"), big) && writeHome(folder, QStringLiteral("huge"), huge)
        && writeHome(folder, QStringLiteral("big-empty"), withoutText(big))
        && writeHome(folder, QStringLiteral("huge-empty"), withoutText(huge));
    if (!ok) {
        std::fprintf(stderr, "startup_fixtures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
