#pragma once
// The six font names the settings offer are Windows fonts. Settings and notes keep these
// names, so files move between systems unchanged; where a named font is missing, the text is
// shown with a font of the same metrics.
#include <QList>
#include <QString>

namespace FontSubstitutes {

struct Substitute {
    QString name;       // as stored
    QString substitute; // shown when name is not installed
};

// Arial, Courier New, Segoe UI, Tahoma, Times New Roman and Verdana with their substitutes.
const QList<Substitute> &table();
// Registers the substitutes with Qt's font matching (once, before any window is shown).
void install();

} // namespace FontSubstitutes
