#include "settings/FontSubstitutes.h"

#include <QFont>

namespace FontSubstitutes {

const QList<Substitute> &table()
{
    // Liberation Sans, Serif and Mono share the widths of Arial, Times New Roman and Courier
    // New; Verdana, Tahoma and Segoe UI are wide humanist sans fonts like DejaVu Sans.
    static const QList<Substitute> substitutes{
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")},
    };
    return substitutes;
}

void install()
{
    for (const Substitute &s : table()) {
        // Qt asks the substitutes only when the named family is not installed.
        if (!QFont::substitutes(s.name).contains(s.substitute))
            QFont::insertSubstitution(s.name, s.substitute);
    }
}

} // namespace FontSubstitutes
