#include "app/DroppedFiles.h"

#include <algorithm>

QString chooseDroppedCategory(const QStringList &paths)
{
    QStringList categories;
    for (const QString &p : paths) {
        if (p.endsWith(QLatin1String(".qlw"), Qt::CaseInsensitive))
            categories.append(p);
    }
    if (categories.isEmpty())
        return QString();
    // Stable, so that two paths differing only in case keep the order the drop gave them.
    std::stable_sort(categories.begin(), categories.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return categories.constFirst();
}
