/*
 * Splits a byte view into RTF tokens, one per call to next(). next() drops CR, LF and NUL between
 * tokens, returns braces as they are, hands each backslash to control(), and otherwise returns the
 * longest run of bytes that kSpecial does not stop. The tokenizer keeps only a cursor into the
 * caller's bytes, so every Token's text is a view into that data and is valid only while the data
 * lives. pos() tells how far the cursor has got, so a caller can stop between tokens and go on
 * later.
 */
#pragma once
// Splits RTF bytes into tokens. Never reads past the end, whatever the input.
#include <QByteArrayView>
#include <cstdint>

namespace rtf {

// End is also returned for a backslash that is the last byte of the input.
enum class TokenType : uint8_t {
    End,     // no more input
    Open,    // {
    Close,   // }
    Word,    // \name or \nameN; name in text, parameter in param
    Symbol,  // \x for a non-letter x (x in ch); "\{", "\}", "\\" included
    Text,    // a run of plain bytes without CR, LF and NUL (text)
    Hex,     // \'hh (byte in ch)
    Binary,  // \binN: the N bytes that follow (text), cut at the end of the input
};

struct Token {
    TokenType type = TokenType::End;
    bool hasParam = false;
    uint8_t ch = 0;
    // Clamped to the int32_t range; left at 0 when hasParam is false.
    int32_t param = 0;
    QByteArrayView text;
    // For End this is the input size, or the offset of a trailing lone backslash.
    qsizetype pos = 0; // offset of the token's first byte
};

namespace detail {
// Bytes that end a run of plain text.
struct SpecialTable {
    // Indexed by byte value: true for backslash, both braces, CR, LF and NUL.
    bool v[256] = {};
    constexpr SpecialTable()
    {
        v[uint8_t('\\')] = v[uint8_t('{')] = v[uint8_t('}')] = true;
        v[uint8_t('\r')] = v[uint8_t('\n')] = v[0] = true;
    }
    constexpr bool operator[](uint8_t c) const { return v[c]; }
};
inline constexpr SpecialTable kSpecial{};
} // namespace detail

class Tokenizer
{
public:
    // Longer control word names are still consumed in full, but Token::text keeps only their first
    // 32 letters.
    static constexpr int MaxWordLength = 32;

    explicit Tokenizer(QByteArrayView data) : m_p(data.data()), m_begin(data.data()), m_end(data.data() + data.size()) {}

    qsizetype pos() const { return m_p - m_begin; }
    qsizetype size() const { return m_end - m_begin; }
    bool atEnd() const { return m_p >= m_end; }
    const char *begin() const { return m_begin; }

    Token next()
    {
        Token t;
        for (;;) {
            if (m_p >= m_end) {
                t.pos = pos();
                return t;
            }
            const uint8_t c = uint8_t(*m_p);
            // These bytes are also in kSpecial, so they end a text run and then vanish here
            // without becoming part of any token.
            if (c == '\r' || c == '\n' || c == 0) {
                ++m_p;
                continue;
            }
            t.pos = pos();
            if (c == '{') {
                ++m_p;
                t.type = TokenType::Open;
                return t;
            }
            if (c == '}') {
                ++m_p;
                t.type = TokenType::Close;
                return t;
            }
            if (c == '\\')
                return control(t);
            // The current byte passed all the checks above, so a text run is always at least one
            // byte long.
            const char *start = m_p;
            ++m_p;
            while (m_p < m_end && !detail::kSpecial[uint8_t(*m_p)])
                ++m_p;
            t.type = TokenType::Text;
            t.text = QByteArrayView(start, m_p - start);
            return t;
        }
    }

private:
    // OR with 0x20 folds ASCII upper case onto lower case, so both cases count as letters.
    static constexpr bool isLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
    static constexpr bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
    static int hexValue(uint8_t c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        c |= 0x20;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }


    // Called with m_p on the backslash; leaves m_p after the whole control sequence.
    Token &control(Token &t)
    {
        ++m_p; // backslash
        if (m_p >= m_end) {
            t.type = TokenType::End;
            return t;
        }
        const uint8_t c = uint8_t(*m_p);
        if (!isLetter(c)) {
            ++m_p;
            // Takes up to two hex digits: "\'4g" gives the byte 4 and leaves "g" as text, while
            // "\'zz" gives Symbol with ch set to the quote.
            if (c == '\'') {
                int v = 0, n = 0;
                while (n < 2 && m_p < m_end) {
                    const int h = hexValue(uint8_t(*m_p));
                    if (h < 0)
                        break;
                    v = v * 16 + h;
                    ++m_p;
                    ++n;
                }
                if (n == 0) { // "\'" without digits
                    t.type = TokenType::Symbol;
                    t.ch = c;
                    return t;
                }
                t.type = TokenType::Hex;
                t.ch = uint8_t(v);
                return t;
            }
            t.type = TokenType::Symbol;
            t.ch = c;
            return t;
        }
        const char *start = m_p;
        while (m_p < m_end && isLetter(uint8_t(*m_p)))
            ++m_p;
        qsizetype len = m_p - start;
        t.type = TokenType::Word;
        t.text = QByteArrayView(start, len < MaxWordLength ? len : MaxWordLength);
        if (m_p < m_end && (*m_p == '-' || isDigit(uint8_t(*m_p)))) {
            bool negative = false;
            const char *save = m_p;
            if (*m_p == '-') {
                negative = true;
                ++m_p;
            }
            if (m_p < m_end && isDigit(uint8_t(*m_p))) {
                int64_t v = 0;
                while (m_p < m_end && isDigit(uint8_t(*m_p))) {
                    // Digits stop adding once v reaches 2^31 but are still consumed, so v stays
                    // within int64. For example, "\fs99999999999" stops at 9999999999 and is then
                    // clamped to INT32_MAX.
                    if (v < 0x80000000LL)
                        v = v * 10 + (*m_p - '0');
                    ++m_p;
                }
                if (negative)
                    v = -v;
                if (v > INT32_MAX)
                    v = INT32_MAX;
                if (v < INT32_MIN)
                    v = INT32_MIN;
                t.hasParam = true;
                t.param = int32_t(v);
            } else {
                // For "\foo-x" the word has no parameter and the '-' starts the next token.
                m_p = save; // a lone '-' is text
            }
        }
        // A single space after a control word is its delimiter and belongs to it; any further
        // spaces are text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        // The \binN data starts after that delimiting space. A negative N takes no bytes, and an N
        // beyond the input takes only what is left.
        if (t.text == QByteArrayView("bin") && t.hasParam) {
            const qsizetype avail = m_end - m_p;
            const qsizetype n = t.param < 0 ? 0 : (qsizetype(t.param) < avail ? qsizetype(t.param) : avail);
            t.type = TokenType::Binary;
            t.text = QByteArrayView(m_p, n);
            m_p += n;
        }
        return t;
    }

    const char *m_p;
    const char *m_begin;
    const char *m_end;
};

} // namespace rtf
