#pragma once
// Text matching of the search, and the plain text of fields kept as RTF, cached per field
// until its RTF changes. Widget-free.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace navigation {

// Position of word in a title or description line at or after from, only ASCII letters
// folded; -1 when absent. The whole rest of the line is searched.
qsizetype findInLine(QStringView line, QStringView word, qsizetype from = 0);
// Whether a tab caption holds word (ASCII letters folded).
bool captionContains(QStringView caption, QStringView word);
// Position of word in a text field's plain text at or after from, ignoring case; -1 when absent.
qsizetype findInFieldText(QStringView text, QStringView word, qsizetype from = 0);

class FieldTextCache
{
public:
    // The plain text of field (page, field) whose content is rtf.
    const QString &plainText(int page, int field, const QByteArray &rtf);
    void clear() { m_entries.clear(); }
    // Number of RTF conversions done so far (for tests).
    int conversions() const { return m_conversions; }

private:
    struct Entry {
        QByteArray rtf;
        QString text;
    };
    QHash<int, Entry> m_entries;
    int m_conversions = 0;
};

} // namespace navigation
