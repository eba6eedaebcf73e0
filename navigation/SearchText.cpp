/*
 * Matches search words in title lines, tab captions and fields, and caches the plain text of RTF
 * fields. findInLine folds only ASCII letters, findInFieldText uses Qt's case-insensitive search,
 * and FieldTextCache converts a field's RTF again only when its bytes change.
 */
#include "navigation/SearchText.h"
#include "editing/rtf/RtfCodec.h"

namespace navigation {

namespace {

char16_t asciiUpper(char16_t c)
{
    // Subtracting 32 uppercases an ASCII letter, so 'q' (113) becomes 'Q' (81); every other
    // character stays as it is.
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

} // namespace

qsizetype findInLine(QStringView line, QStringView word, qsizetype from)
{
    if (word.isEmpty() || from < 0)
        return -1;
    // A word longer than the line makes last negative, so the loop is skipped and -1 returned.
    const qsizetype last = line.size() - word.size();
    for (qsizetype i = from; i <= last; ++i) {
        qsizetype k = 0;
        while (k < word.size() && asciiUpper(line[i + k].unicode()) == asciiUpper(word[k].unicode()))
            ++k;
        if (k == word.size())
            return i;
    }
    return -1;
}

bool captionContains(QStringView caption, QStringView word)
{
    return findInLine(caption, word, 0) >= 0;
}

qsizetype findInFieldText(QStringView text, QStringView word, qsizetype from)
{
    if (word.isEmpty() || from < 0 || from > text.size())
        return -1;
    return text.indexOf(word, from, Qt::CaseInsensitive);
}

const QString &FieldTextCache::plainText(int page, int field, const QByteArray &rtf)
{
    // Keys stay distinct only while field is below 100: page 2, field 5 gives key 205.
    Entry &e = m_entries[page * 100 + field];
    if (!e.rtf.isSharedWith(rtf) && e.rtf != rtf) {
        e.rtf = rtf;
        e.text = rtf::plainText(rtf);
        ++m_conversions;
    } else if (e.text.isNull() && !rtf.isEmpty()) {
        e.text = rtf::plainText(rtf);
        ++m_conversions;
    }
    return e.text;
}

} // namespace navigation
