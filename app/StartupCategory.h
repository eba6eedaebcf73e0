#pragma once
// The category file the window is most likely to load at start, so that it can be read while
// the window is being built (storage/CategoryPrefetch.h).
#include <QString>
#include <QStringList>

// The last command-line parameter naming an existing file (as the window takes them), else
// the last category of the settings file when that file exists. Empty when it cannot be known
// without asking the user (a first start, settings that cannot be read). Reads, never writes.
QString likelyStartCategory(const QStringList &parameters, const QString &programFolder);
