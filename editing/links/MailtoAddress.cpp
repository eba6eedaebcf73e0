/*
 * Turns a written mail address into its parts and rebuilds a "mailto:" address from them.
 * parseMailto trims the text, drops a leading "mailto:" and everything from the first "#", then
 * splits the recipients from the header fields at the first "?". Each piece is percent-decoded,
 * and only plain addresses are kept, each once per list. buildMailto percent-encodes those parts
 * again in a fixed order, so the result of safeMailtoAddress can hold no fields other than
 * subject, body, cc and bcc.
 */
#include "editing/links/MailtoAddress.h"

#include <QByteArray>

namespace links {

namespace {

// Escapes are decoded as bytes and the result is read as UTF-8, so "%C3%A9" becomes one character.
QString percentDecoded(QStringView s)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(s.toUtf8()));
}

// Tab, CR and LF fall below 0x20, so they count as control characters here too; oneLine turns them
// into blanks and lines keeps only tab.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control
        || c.category() == QChar::Other_Format || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A plain address: something, "@", a host name. Nothing that ends or quotes a recipient or a
// header for a program that splits or quotes the address itself.
bool isPlainAddress(const QString &a)
{
    // The host is what follows the last "@". An index below 1 rejects both a missing "@" (-1) and
    // a leading one, and the second test rejects an empty host.
    const qsizetype at = a.lastIndexOf(u'@');
    if (at < 1 || at == a.size() - 1)
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar c = a[i];
        if (c.isSpace() || isControl(c) || QStringView(u"\"'`(),;<>[\\]").contains(c))
            return false;
        // A host may hold only letters, digits, "-" and ".", so "a@b_c" and "a@b:25" fail.
        if (i > at && !(c.isLetterOrNumber() || c == u'-' || c == u'.'))
            return false;
        // A second "@" before the last one fails: "a@b@c" has at = 3, and the "@" at index 1
        // returns false.
        if (i < at && c == u'@')
            return false;
    }
    return true;
}

void addAddresses(QStringList &to, const QString &decodedList)
{
    // The value is already decoded, so "cc=a%40b%2Cc%40d" yields "a@b" and "c@d". The duplicate
    // check covers one list only: the same address may sit in both to and cc.
    for (const QString &a : decodedList.split(u',', Qt::SkipEmptyParts)) {
        if (isPlainAddress(a) && !to.contains(a))
            to << a;
    }
}

QString oneLine(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar c : s)
        r += isControl(c) ? QChar(u' ') : c;
    return r;
}

QString lines(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            // The LF of a CR LF pair is skipped so the pair gives one line break, not two:
            // "a\nb\rc\r\nd" becomes "a\r\nb\r\nc\r\nd".
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            r += QStringLiteral("\r\n");
        } else if (c == u'\t' || !isControl(c)) {
            r += c;
        }
    }
    return r;
}

// Everything but letters, digits and "-._~" percent-encoded.
QString encoded(const QString &s)
{
    // "&", "=", "?" and "#" in a subject or body come out escaped, so they cannot open a new
    // field.
    return QString::fromLatin1(s.toUtf8().toPercentEncoding());
}

// An address: "@" and the folder separators some notes' addresses hold stay as they are.
QString encodedAddress(const QString &a)
{
    return QString::fromLatin1(a.toUtf8().toPercentEncoding("@/:"));
}

} // namespace

MailtoParts parseMailto(QStringView written)
{
    MailtoParts parts;
    QStringView s = written.trimmed();
    // 7 is the length of "mailto:"; the prefix matches in any case.
    if (s.startsWith(u"mailto:", Qt::CaseInsensitive))
        s = s.mid(7);
    // A "#" has no place in a mail address: what follows it is no part of it.
    const qsizetype hash = s.indexOf(u'#');
    if (hash >= 0)
        s = s.left(hash);
    const qsizetype question = s.indexOf(u'?');
    const QStringView recipients = question >= 0 ? s.left(question) : s;
    // Recipients are split before they are decoded, so "a%2Cb@c" stays one address and is then
    // rejected for its comma.
    for (const QStringView a : recipients.split(u',', Qt::SkipEmptyParts)) {
        const QString address = percentDecoded(a);
        if (isPlainAddress(address) && !parts.to.contains(address))
            parts.to << address;
    }
    if (question < 0)
        return parts;
    bool haveSubject = false;
    bool haveBody = false;
    // Fields are split at "&" before decoding. A name is decoded and lowercased, so "SUBJECT" and
    // "%73ubject" both count as subject.
    for (const QStringView field : s.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = field.indexOf(u'=');
        // A field without "=" is skipped.
        if (eq < 0)
            continue;
        const QString name = percentDecoded(field.left(eq)).toLower();
        const QString value = percentDecoded(field.mid(eq + 1));
        if (name == QLatin1StringView("to")) {
            addAddresses(parts.to, value);
        } else if (name == QLatin1StringView("cc")) {
            addAddresses(parts.cc, value);
        } else if (name == QLatin1StringView("bcc")) {
            addAddresses(parts.bcc, value);
        } else if (name == QLatin1StringView("subject") && !haveSubject) {
            parts.subject = oneLine(value);
            haveSubject = true;
        } else if (name == QLatin1StringView("body") && !haveBody) {
            parts.body = lines(value);
            haveBody = true;
        }
    }
    return parts;
}

QString buildMailto(const MailtoParts &parts)
{
    // Without any recipient the subject and body are dropped too.
    if (parts.to.isEmpty() && parts.cc.isEmpty() && parts.bcc.isEmpty())
        return {};
    const auto list = [](const QStringList &addresses) {
        QStringList e;
        for (const QString &a : addresses)
            e << encodedAddress(a);
        return e.join(u',');
    };
    // The fields always appear in the order subject, body, cc, bcc, whatever order the written
    // address used.
    QStringList fields;
    if (!parts.subject.isEmpty())
        fields << QStringLiteral("subject=") + encoded(parts.subject);
    if (!parts.body.isEmpty())
        fields << QStringLiteral("body=") + encoded(parts.body);
    if (!parts.cc.isEmpty())
        fields << QStringLiteral("cc=") + list(parts.cc);
    if (!parts.bcc.isEmpty())
        fields << QStringLiteral("bcc=") + list(parts.bcc);
    // Recipients taken from "to=" fields are joined into the address itself.
    QString address = QStringLiteral("mailto:") + list(parts.to);
    if (!fields.isEmpty())
        address += u'?' + fields.join(u'&');
    return address;
}

QString safeMailtoAddress(QStringView written)
{
    return buildMailto(parseMailto(written));
}

} // namespace links
