/*
 * Decides whether an href may become a live link. It trims blanks and control characters at both
 * ends, drops tabs and line breaks inside, and percent-encodes the other control characters. It
 * then accepts the result only when a well-formed scheme before the first colon is http, https,
 * ftp, mailto or file, in any case.
 */
#include "export/LinkTargets.h"

#include <QStringList>

namespace exporter {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeCharacter(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// Blank or C0 control character: what URL readers drop at both ends of a target.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

std::optional<QString> liveLinkTarget(const QString &href)
{
    qsizetype begin = 0, end = href.size();
    while (begin < end && isBlankOrControl(href[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(href[end - 1]))
        --end;
    QString target;
    target.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = href[i];
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        // Other control characters would make the document invalid: they are written encoded.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            target += u'%' + QStringLiteral("%1").arg(uint(c.unicode()), 2, 16, QChar(u'0')).toUpper();
        else
            target += c;
    }
    const qsizetype colon = target.indexOf(u':');
    // No colon, or a colon at index 0, means no scheme: "notes.html" and ":x" are both refused.
    if (colon <= 0 || !isAsciiLetter(target[0]))
        return std::nullopt;
    for (qsizetype i = 1; i < colon; ++i) {
        if (!isSchemeCharacter(target[i]))
            return std::nullopt;
    }
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                     QStringLiteral("mailto"), QStringLiteral("file")};
    if (!allowed.contains(target.left(colon), Qt::CaseInsensitive))
        return std::nullopt;
    return target;
}

} // namespace exporter
