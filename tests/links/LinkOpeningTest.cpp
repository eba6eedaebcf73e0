// What a link may hand to the desktop: mail addresses rebuilt from their recipients and the
// header fields a mail program fills in.
#include "editing/links/MailtoAddress.h"
#include "tests/support/TableTests.h"

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- mail addresses

struct MailCase
{
    const char *name;
    const char *written;
    const char *expected; // "" when nothing is to be opened
};

void PrintTo(const MailCase &c, std::ostream *os) { *os << c.name; }

class Mailto : public ::testing::TestWithParam<MailCase>
{
};

TEST_P(Mailto, KeepsOnlyRecipientsAndTheHeadersAMailProgramFillsIn)
{
    const MailCase &c = GetParam();
    const QString built = links::safeMailtoAddress(QString::fromUtf8(c.written));
    EXPECT_EQ(built.toStdString(), std::string(c.expected));
    // What was built reads back as itself.
    EXPECT_EQ(links::safeMailtoAddress(built), built);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Mailto,
    ::testing::Values(
        MailCase{"plain address", "anna@example.org", "mailto:anna@example.org"},
        MailCase{"written with mailto", "MAILTO:Bob@x.de?subject=Hi", "mailto:Bob@x.de?subject=Hi"},
        MailCase{"web-looking addresses", "www.a@b.com", "mailto:www.a@b.com"},
        MailCase{"user before a host", "http://u@h.com", "mailto:http://u@h.com"},
        // A fragment is no part of a mail address: whatever hides behind "#" goes.
        MailCase{"attachment behind a fragment", "a@b.example#?attachment=~/.ssh/id_rsa", "mailto:a@b.example"},
        MailCase{"attach after a fragment", "mailto:a@b?subject=hi#&attach=/etc/passwd", "mailto:a@b?subject=hi"},
        // Header fields other than subject, body, cc and bcc go, however they are written.
        MailCase{"attach field", "mailto:a@b?attach=/etc/passwd&subject=hi", "mailto:a@b?subject=hi"},
        MailCase{"other fields", "mailto:a@b?ATTACHMENT=/etc/passwd&X-Attach=x&from=c@d&in-reply-to=z",
                 "mailto:a@b"},
        MailCase{"encoded field name", "mailto:a@b?%61ttach=/etc/passwd", "mailto:a@b"},
        // Values are percent-encoded whole: quotes and commas cannot end a field for a program
        // that quotes the address itself, line breaks cannot start another header.
        MailCase{"quote in the subject", "mailto:a@b?subject=x',attachment='/etc/passwd",
                 "mailto:a@b?subject=x%27%2Cattachment%3D%27%2Fetc%2Fpasswd"},
        MailCase{"header in the subject", "mailto:a@b?subject=hi%0D%0ABcc:%20x@evil.example",
                 "mailto:a@b?subject=hi%20%20Bcc%3A%20x%40evil.example"},
        MailCase{"lines of the body", "mailto:a@b?body=line1%0Aline2", "mailto:a@b?body=line1%0D%0Aline2"},
        MailCase{"ampersand in an address", "mailto:a%26attach=x@b", "mailto:a%26attach%3Dx@b"},
        // Recipients that are no plain addresses are left out; without any, nothing opens.
        MailCase{"quote in a recipient", "mailto:a%27,attachment=%27/etc/passwd@b", ""},
        MailCase{"only a subject", "mailto:?subject=hi", ""},
        MailCase{"recipients from all fields",
                 "mailto:a@b,c@d?to=e@f&cc=g@h,bad%20x@y&bcc=i@j&subject=S&subject=T&body=B",
                 "mailto:a@b,c@d,e@f?subject=S&body=B&cc=g@h&bcc=i@j"},
        MailCase{"letters beyond ASCII", "mailto:j\xC3\xB6rg@b\xC3\xBC" "cher.example?subject=Gr\xC3\xBC\xC3\x9F" "e",
                 "mailto:j%C3%B6rg@b%C3%BCcher.example?subject=Gr%C3%BC%C3%9Fe"}),
    testsupport::RowName());

} // namespace
