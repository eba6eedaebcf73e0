// Fuzzes the settings reader: any bytes give a record within its ranges, and the record the
// writer makes of it reads back the same.
#include "settings/SettingsFile.h"

#include <QByteArrayList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void read(TUser &user, const QByteArray &bytes)
{
    setUserDefaults(user);
    storage::TaggedFile file = storage::loadTaggedBytes(bytes, userRootTag);
    user.userInternalLoadSaveState = file.state;
    if (file.state == storage::RESULT_LOADSAVEOKAY)
        readUserLines(user, file.lines, QStringLiteral("/opt/quillory"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    TUser user;
    read(user, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (user.userHotkey > 69 || user.userLastPage < 1 || user.userLastPage > 50 || user.userFontSizeTextFields > 26)
        std::abort();
    TUserFileSources sources;
    sources.programFolder = QStringLiteral("/opt/quillory");
    sources.categoryFileAndPath = QStringLiteral("/home/u/Notes/Category.qlw");
    const QByteArray written = formatUserFile(user, sources, QStringLiteral("2.6"));
    TUser again;
    read(again, written);
    if (again.userInternalLoadSaveState != storage::RESULT_LOADSAVEOKAY)
        std::abort();
    // The format has no escapes: a value holding the closing sequence itself (a path with
    // '" <' in it) ends where that sequence does when read back.
    for (const QByteArray &line : written.split('\n'))
        if (line.count("\" <") > 1)
            return 0;
    if (formatUserFile(again, sources, QStringLiteral("2.6")) != written) {
        std::fprintf(stderr, "the written settings do not read back the same\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
