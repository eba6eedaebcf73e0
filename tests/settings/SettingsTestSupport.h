/*
 * Helpers for the settings tests: data paths under the settings test folder, the shared file read
 * and write, and folder(), which creates a folder and returns it with one trailing slash.
 */
#pragma once
#include "tests/support/TestFiles.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace settingstest {

inline QString dataPath(const char *name)
{
    return testfiles::dataPath("settings", name);
}

using testfiles::readAll;
using testfiles::writeAll;

inline QString folder(const QString &path)
{
    QDir().mkpath(path);
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace settingstest
