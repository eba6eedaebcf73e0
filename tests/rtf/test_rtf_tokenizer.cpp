/*
 * Runs the tokenizer over each case input, renders its tokens with describe and compares that
 * string with the expected one; the cases fix edge rules such as parameters clamped to the int
 * range, \bin lengths cut to the bytes left and control words cut to 32 letters.
 */
#include "editing/rtf/RtfTokenizer.h"

#include <QByteArray>
#include <cstdio>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using rtf::Token;
using rtf::Tokenizer;
using rtf::TokenType;

namespace {

// Tokens as a compact string: {, }, \word[param], \sym, 'hh, "text", bin(n).
std::string describe(QByteArrayView data)
{
    Tokenizer tok(data);
    std::string out;
    // Stops after 1000 tokens with ... appended, so a tokenizer that never returns End fails the
    // comparison instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        const Token t = tok.next();
        switch (t.type) {
        case TokenType::End: return out;
        case TokenType::Open: out += "{ "; break;
        case TokenType::Close: out += "} "; break;
        case TokenType::Word:
            out += '\\' + t.text.toByteArray().toStdString();
            if (t.hasParam)
                out += std::to_string(t.param);
            out += ' ';
            break;
        case TokenType::Symbol: out += std::string("\\") + char(t.ch) + ' '; break;
        case TokenType::Hex: {
            char buf[8];
            // Two lowercase hex digits: \'A0 shows as 'a0 and the single-digit \'4 as '04.
            std::snprintf(buf, sizeof buf, "'%02x ", t.ch);
            out += buf;
            break;
        }
        case TokenType::Text: out += '"' + t.text.toByteArray().toStdString() + "\" "; break;
        case TokenType::Binary: out += "bin(" + std::to_string(t.text.size()) + ") "; break;
        }
    }
    return out + "...";
}

struct Case {
    const char *input;
    const char *tokens;
};

class TokenizerCases : public ::testing::TestWithParam<Case> {};

TEST_P(TokenizerCases, Splits)
{
    EXPECT_EQ(describe(GetParam().input), GetParam().tokens);
}

// Worked cases: \fs99999999999999 gives 2147483647, \bin100 before abc yields bin(3), the
// 40-letter word keeps 32 letters and its parameter, and a lone backslash yields no token.
INSTANTIATE_TEST_SUITE_P(Rtf, TokenizerCases, ::testing::Values(
    Case{"{\\rtf1\\ansi x}", "{ \\rtf1 \\ansi \"x\" } "},
    Case{"\\b0 bold\\b-5x", "\\b0 \"bold\" \\b-5 \"x\" "},
    Case{"a\r\nb\\par\r\nc", "\"a\" \"b\" \\par \"c\" "},
    Case{"\\'e9\\'A0\\'4", "'e9 'a0 '04 "},
    Case{"\\'zz", "\\' \"zz\" "},
    Case{"\\{\\}\\\\\\~\\*", "\\{ \\} \\\\ \\~ \\* "},
    Case{"\\fs99999999999999 x", "\\fs2147483647 \"x\" "},
    Case{"\\li-99999999999999", "\\li-2147483648 "},
    Case{"\\bin3 {}\\x}", "bin(3) \"x\" } "},
    Case{"\\bin100 abc", "bin(3) "},
    Case{"\\bin-4 abc", "bin(0) \"abc\" "},
    Case{"\\abcdefghijklmnopqrstuvwxyzabcdefghijklmn1", "\\abcdefghijklmnopqrstuvwxyzabcdef1 "},
    Case{"\\", ""},
    Case{"\\a-", "\\a \"-\" "}));

} // namespace
