/*
 * Turns pages and categories into clipboard text and back. pageText has the category file's writer
 * produce a page block, decodes it into a string and puts five header lines in front of it.
 * readPageText and readCategoryText turn the text back into file bytes with fileBytesOf and drop
 * the header lines. A pasted page's block is wrapped as the only page of a small category, and
 * both results are accepted only when the category loader reads them without error. The
 * latin1Compatible checks pick Qt's fast Latin-1 conversions where Windows-1252 would give the
 * same characters.
 */
#include "editing/clipboard/PageClipboardText.h"

#include "storage/CategoryFormat.h"
#include "storage/DesignCatalogue.h"
#include "storage/TagReader.h"
#include "storage/TextEncoding.h"

#include <cstring>

using namespace storage;

namespace clipboardtext {

namespace {

constexpr QByteArrayView kPageConfiguration = "            <PageConfiguration>";
constexpr QByteArrayView kPageEnd = "        </Page>";

// Every line of the FREEFORM page lies on the page with an area of its own. Positions are
// ten-thousandths of the page; rounding may carry a field a little over the edge.
bool positionsSound(const CategoryPage &page)
{
    // A slack of 100 is one percent of the page: Left 9950 with Width 120 ends at 10070 and
    // passes, while Width 200 ends at 10150 and fails.
    constexpr int kSlack = 100;
    for (const CategoryField &f : page.fields) {
        const TRelativeRect &r = f.rect;
        if (!f.hasPosition || r.Width < 1 || r.Height < 1 || r.Left + r.Width > 10000 + kSlack
            || r.Top + r.Height > 10000 + kSlack)
            return false;
    }
    return true;
}

// Windows-1252 and Latin-1 agree outside 80..9F: texts without those take Qt's fast
// Latin-1 conversions.
bool latin1Compatible(QByteArrayView bytes)
{
    // Eight bytes at a time: most texts are plain ASCII, which has no high bit set.
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // A zero result means all eight bytes are ASCII. Otherwise each byte is tested: (b & 0xE0)
        // == 0x80 holds just for 0x80..0x9F.
        if (!(word & 0x8080808080808080ull))
            continue;
        for (int i = 0; i < 8; ++i)
            if ((static_cast<unsigned char>(p[i]) & 0xE0) == 0x80)
                return false;
    }
    for (; p < end; ++p)
        if ((static_cast<unsigned char>(*p) & 0xE0) == 0x80)
            return false;
    return true;
}

bool latin1Compatible(QStringView text)
{
    // Four characters at a time past the ASCII ones.
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    for (; end - p >= 4; p += 4) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // Four UTF-16 units fill the eight bytes. The mask keeps each unit's bits from 0x80 up, so
        // a zero result means four ASCII characters.
        if (!(word & 0xFF80FF80FF80FF80ull))
            continue;
        for (int i = 0; i < 4; ++i)
            if (p[i] > 0xFF || (p[i] >= 0x80 && p[i] < 0xA0))
                return false;
    }
    for (; p < end; ++p)
        if (*p > 0xFF || (*p >= 0x80 && *p < 0xA0))
            return false;
    return true;
}

// Appends the text of a block of the category file, without a second copy of it in between.
void appendDecoded(QByteArrayView block, TextEncoding encoding, QString &text)
{
    if (encoding == TextEncoding::Windows1252 && latin1Compatible(block))
        text += QLatin1StringView(block);
    else
        text += decodeText(block, encoding);
}

} // namespace

bool holdsLine(QStringView text, QLatin1StringView line)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Testing start == n too checks the empty line after a final line break.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (end - start == line.size() && text.sliced(start, end - start).compare(line, Qt::CaseInsensitive) == 0)
            return true;
        if (end >= n)
            break;
        // CR LF counts as one break: in "a\r\nb" the first line ends at 1 and the next starts at
        // 3.
        start = end + ((text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ? 2 : 1);
    }
    return false;
}

QByteArray fileBytesOf(QStringView text)
{
    QByteArray out;
    // Every character is below 0x100 and outside 0x80..0x9F, so its Latin-1 byte is also its
    // Windows-1252 byte.
    if (latin1Compatible(text))
        return text.toLatin1();
    if (fitsWindows1252(text)) {
        out.reserve(text.size());
        appendWindows1252(text, out);
    } else {
        out.append(utf8Bom);
        out.append(text.toUtf8());
    }
    return out;
}

QString pageText(const CategoryPage &page, int tabPosition)
{
    const TextEncoding encoding = encodingFor(page);
    QByteArray block;
    // For two fields of 100 characters this reserves 1024 + 2 × 1300 = 3624 bytes, so writing the
    // block seldom reallocates.
    qsizetype estimate = 1024;
    for (const CategoryField &f : page.fields)
        estimate += 1200 + f.content.size();
    block.reserve(estimate);
    writePageBlock(tabPosition, page, encoding, block);
    QString text;
    text.reserve(block.size() + page.caption.size() + 160);
    // The comment, marker, pageName, closing-tag and blank lines make the five header lines that
    // readPageText removes.
    text += QLatin1StringView("<!-- Quillory Page in Clipboard! -->\r\n");
    text += kPageMarker;
    text += QLatin1StringView("\r\n    <pageName>  = \"");
    text += page.caption;
    text += QLatin1StringView("\" </pageName>\r\n</QuilloryCategoryPageToClipboard>\r\n \r\n");
    appendDecoded(block, encoding, text);
    return text;
}

PastedPage readPageText(QStringView text)
{
    PastedPage result;
    // Converted back to bytes, the lines are read in the same encoding that a category file would
    // use.
    TaggedLines lines(fileBytesOf(text));
    const qsizetype marker = findExactLine(lines, QLatin1StringView(kPageMarker));
    if (marker < 0)
        return result;
    result.caption = marker + 1 < lines.size() ? getStringValue(lines, marker + 1, QStringLiteral("xxx"))
                                               : QStringLiteral("xxx");
    // After this, index 0 is the first line of the page block.
    lines.removeFirst(kPageHeaderLines);
    const qsizetype configuration = findExactLine(lines, kPageConfiguration);
    if (configuration < 1) { // the page's own line stands above it
        result.status = PastedPage::PageNotFound;
        return result;
    }
    result.status = PastedPage::Damaged;
    // The search for the page end starts below the configuration line.
    const qsizetype end = findExactLine(lines, kPageEnd, configuration + 1);
    if (end < 0)
        return result;

    // The block becomes the only page of a category, which the loader reads.
    QByteArray file;
    if (lines.encoding() == TextEncoding::Utf8)
        file.append(utf8Bom);
    // A fixed page line with id 1 stands in for the copied one, and the lines from the
    // configuration line through the page end follow it.
    file.append("<QuilloryCategory>\r\n        <Page id = \"1\" >\r\n");
    lines.appendRawLines(configuration, end + 1, file);
    file.append("</QuilloryCategory>\r\n");
    CategoryLoadResult loaded = readCategoryBytes(std::move(file));
    if (loaded.state != RESULT_LOADSAVEOKAY || loaded.category.loadedEmpty || loaded.category.pages.empty())
        return result;
    CategoryPage &page = loaded.category.pages.front();
    // Only a FREEFORM page places its fields by position, so only such a page is checked.
    if (page.design == designs::Freeform && !positionsSound(page))
        return result;
    page.caption = result.caption;
    result.page = std::move(page);
    result.status = PastedPage::Ok;
    return result;
}

PastedCategory readCategoryText(QStringView text)
{
    PastedCategory result;
    // Without the marker the status stays NoCategory; any later failure counts as Damaged.
    if (!holdsLine(text, kCategoryMarker))
        return result;
    result.status = PastedCategory::Damaged;
    TaggedLines lines(fileBytesOf(text));
    // At least one line must follow the six header lines.
    if (lines.size() <= kCategoryHeaderLines)
        return result;
    QByteArray file;
    if (lines.encoding() == TextEncoding::Utf8)
        file.append(utf8Bom);
    lines.appendRawLines(kCategoryHeaderLines, lines.size(), file);
    const CategoryLoadResult loaded = readCategoryBytes(file);
    if (loaded.state != RESULT_LOADSAVEOKAY)
        return result;
    // A readable category without pages is reported as Empty rather than Damaged.
    if (loaded.category.loadedEmpty || isCategoryEmpty(loaded.category)) {
        result.status = PastedCategory::Empty;
        return result;
    }
    // The bytes that were loaded and checked here are the bytes the caller writes.
    result.fileBytes = std::move(file);
    result.status = PastedCategory::Ok;
    return result;
}

} // namespace clipboardtext
