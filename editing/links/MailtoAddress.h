#pragma once
// A mail address written in a note, as the "mailto:" address handed to the mail program.
//
// The address is read as the mailto format defines it: recipients, then after the first "?"
// header fields separated by "&", and nothing after a "#" (which the format does not allow and
// mail programs read differently: some split at the first "?" without minding the "#" and
// would take "a@b#?attach=/etc/passwd" as a request to attach that file). The address handed
// over is rebuilt from what was read: the recipients and the fields subject, body, cc and bcc,
// percent-encoded so that no program can split it differently. Every other field (attach,
// attachment, from, in-reply-to, ...) and the fragment are dropped.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace links {

struct MailtoParts
{
    QStringList to;  // recipients (of the address and of "to" fields)
    QStringList cc;
    QStringList bcc;
    QString subject; // one line
    QString body;    // lines end with CR LF
};

// The parts of a written mail address ("anna@example.org", "mailto:a@b?subject=Hi&cc=c@d"),
// with or without "mailto:". Recipients that are no plain addresses (blanks, quotes, brackets,
// commas, control characters, no "@") are left out; of subject and body the first counts.
MailtoParts parseMailto(QStringView written);

// The "mailto:" address rebuilt from parts; empty when there is no recipient at all.
QString buildMailto(const MailtoParts &parts);

// parseMailto and buildMailto in one: the address handed to the mail program.
QString safeMailtoAddress(QStringView written);

} // namespace links
