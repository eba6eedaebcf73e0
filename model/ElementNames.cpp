/*
 * Builds the object names of page elements from page and field numbers, and reads the numbers back
 * from those names. pageNumber reads one or two digits right after the four-letter prefix, and
 * trailingNumber reads up to three digits at the end. A page above 99 or a field above 999
 * therefore does not read back as the number it was built from.
 */
#include "model/ElementNames.h"

namespace ElementNames {

QString titleLine(int page)
{
    return QLatin1String("page") + QString::number(page) + QLatin1String("Title");
}

QString descriptionLine(int page, int field)
{
    return QLatin1String("page") + QString::number(page) + QLatin1String("de") + QString::number(field);
}

QString textField(int page, int field)
{
    return QLatin1String("page") + QString::number(page) + QLatin1String("rich") + QString::number(field);
}

QString notebookPage(int page)
{
    return QLatin1String("Page") + QString::number(page);
}

// Out-of-range indexes, including negative ones from short names, read as not a digit; only ASCII
// 0 to 9 count.
static bool isDigitAt(const QString &s, qsizetype i)
{
    return i >= 0 && i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9';
}

int pageNumber(const QString &name)
{
    // "page" fills positions 1 to 4; the number starts at position 5 (index 4).
    if (!isDigitAt(name, 4))
        return -1;
    // page12rich3 gives 12; page1rich3 gives 1, because index 5 is the letter r.
    const int first = name.at(4).unicode() - u'0';
    if (isDigitAt(name, 5))
        return first * 10 + (name.at(5).unicode() - u'0');
    return first;
}

int trailingNumber(const QString &name)
{
    const qsizetype n = name.size();
    if (!isDigitAt(name, n - 1))
        return -1;
    // Counts up to three digits from the end: page2rich15 gives 15.
    int digits = 1;
    if (isDigitAt(name, n - 2)) {
        digits = 2;
        if (isDigitAt(name, n - 3))
            digits = 3;
    }
    return name.right(digits).toInt();
}

} // namespace ElementNames
