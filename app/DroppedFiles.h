#pragma once
// Which of the files dropped on the window is taken.
#include <QString>
#include <QStringList>

// The first, in alphabetical order ignoring case, of the paths whose extension is ".qlw" in any
// case; an empty text when there is none.
QString chooseDroppedCategory(const QStringList &paths);
