/*
 * Converts categories between an in-memory model (pages holding fields, colours and positions) and
 * a line-based XML-like text format, and decides whether a category, page or field counts as
 * empty. Writing builds every line from one shared set of prepared lines, picks Windows-1252 or
 * UTF-8 for the whole file, and places each value at a fixed line offset from its page or field
 * line. Reading first indexes the key lines (page, field, position and content-closing lines) in
 * one pass. It then reads each value at those same offsets and marks the lines it takes as used.
 * Loading runs the parser on lines prepared by loadTaggedFile or loadTaggedBytes and maps damage
 * and memory exhaustion to result states.
 */
#include "storage/CategoryFormat.h"

#include "storage/DesignCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace storage {

// --- Colours and the model --------------------------------------------------------------

namespace {

// Pairs a colour name written in the file with its value; colorToText and colorFromText both
// search kColourNames.
struct NamedColour {
    const char *name;
    TColorValue value;
};
// Searched front to back; no two entries share a value or a name, so each value has exactly one
// name here and each name one value.
constexpr NamedColour kColourNames[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000},  {"clOlive", 0x008080},
    {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};

// Blank per Trim: every character up to and including the space.
bool isBlank(QStringView s)
{
    // An empty view is blank, since all_of holds over no characters; tabs, CR and LF all count as
    // blanks.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

} // namespace

// A FREEFORM page writes a hidden field description after the field's options when its text is
// non-empty, so the text survives a save; pageFits, isPageEmpty and writePageBlock all consult
// this.
bool keepsHiddenDescription(const CategoryPage &page, const CategoryField &field)
{
    return page.design == designs::Freeform && !field.descriptionVisible && !field.descriptionText.isEmpty();
}

// A value in the table comes out by name; any other comes out as '$' and eight upper-case hex
// digits, e.g. 0x123456 gives "$00123456". colorFromText reads both forms back.
QString colorToText(TColorValue colour)
{
    for (const NamedColour &c : kColourNames)
        if (c.value == colour)
            return QString::fromLatin1(c.name);
    return u'$' + QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

// Tries, in this order: a table name in any case ("CLRED" matches clRed), then '$' with one to
// eight hex digits, then a signed decimal. colour is only written when true is returned.
bool colorFromText(QStringView text, TColorValue &colour)
{
    for (const NamedColour &c : kColourNames) {
        if (text.compare(QLatin1StringView(c.name), Qt::CaseInsensitive) == 0) {
            colour = c.value;
            return true;
        }
    }
    if (text.isEmpty())
        return false;
    bool ok = false;
    if (text.startsWith(u'$')) {
        const QStringView hex = text.sliced(1);
        // Caps the digits at eight, the width colorToText writes; "$" alone is rejected.
        if (hex.isEmpty() || hex.size() > 8)
            return false;
        const uint v = hex.toUInt(&ok, 16);
        // Signs are refused here even where toUInt would accept them.
        if (!ok || hex.startsWith(u'+') || hex.startsWith(u'-'))
            return false;
        colour = v;
        return true;
    }
    // Any other text must be a decimal int; a negative one such as "-5" is kept by converting it
    // to TColorValue.
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    colour = TColorValue(v);
    return true;
}

// Fills every slot from 1 to MaxFieldCount. Slot k takes page field k when the page has one
// (shown, with its description flag and rectangle), and slots beyond the page's fields are marked
// hidden with a shown description. Slots are 1-based through layout.field(k), while the fields
// vector is 0-based.
void fillLayoutRecord(TPageLayout &layout, const CategoryPage &page)
{
    layout.Design = page.design;
    for (int k = 1; k <= MaxFieldCount; ++k) {
        TFieldLayout &slot = layout.field(k);
        if (size_t(k) <= page.fields.size()) {
            const CategoryField &f = page.fields[size_t(k - 1)];
            slot.FieldVisible = true;
            slot.DescriptionVisible = f.descriptionVisible;
            slot.setRect(f.rect);
        } else {
            slot.DescriptionVisible = true;
            slot.FieldVisible = false;
        }
    }
}

// The page an empty category is loaded with: four default fields on FourFieldsSquares. run() adds
// it when the file carries the empty flag.
CategoryPage freshPage()
{
    CategoryPage page;
    page.design = designs::FourFieldsSquares;
    page.fields.resize(4);
    return page;
}

// A field is empty when it is flagged so and its description is hidden or holds only blanks. A
// hidden description's text is ignored here; isPageEmpty adds the FREEFORM case in which it is
// kept.
bool isFieldEmpty(const CategoryField &field)
{
    return field.isEmpty && (!field.descriptionVisible || isBlank(field.descriptionText));
}

bool isPageEmpty(const CategoryPage &page)
{
    // A hidden title does not count, whatever its text.
    if (page.titleVisible && !isBlank(page.titleText))
        return false;
    // The caption is trimmed of blanks, and a lone "-" counts as no caption; readPage passes "-"
    // as the caption default, so an unnamed loaded page can still count as empty.
    QStringView caption(page.caption);
    while (!caption.isEmpty() && caption.front().unicode() <= 0x20)
        caption = caption.sliced(1);
    while (!caption.isEmpty() && caption.back().unicode() <= 0x20)
        caption.chop(1);
    if (!caption.isEmpty() && caption != u"-")
        return false;
    // Each field must be empty and, on FREEFORM, must also carry no non-blank hidden description
    // the writer would keep. A page with no fields passes this test.
    return std::all_of(page.fields.begin(), page.fields.end(), [&page](const CategoryField &f) {
        return isFieldEmpty(f) && !(keepsHiddenDescription(page, f) && !isBlank(f.descriptionText));
    });
}

bool isCategoryEmpty(const Category &category)
{
    // A category with no pages counts as empty, and serializeCategory then writes the short empty
    // form.
    return std::all_of(category.pages.begin(), category.pages.end(), isPageEmpty);
}

// --- Writing ----------------------------------------------------------------------------

namespace {

constexpr QByteArrayView kCrLf("\r\n");

// A line "indent<tag> ... = \"value\" </tag>" with the "=" in column eqColumn (1-based).
struct TagLine {
    QByteArray head; // up to and including "= \""
    QByteArray tail; // "\" </tag>" CR LF
};

// Pads after "<tag>" so the "=" lands in column eqColumn, with at least one space. Example: indent
// 12 and "categoryName" give a 26-character head before padding, and eqColumn 42 adds 42 - 1 - 26
// = 15 spaces, so "=" is character 42. A head that already reaches the column still gets one
// space.
TagLine makeTagLine(int indent, const char *tag, int eqColumn)
{
    TagLine l;
    l.head = QByteArray(indent, ' ') + '<' + tag + '>';
    l.head += QByteArray(qMax(1, eqColumn - 1 - int(l.head.size())), ' ');
    l.head += "= \"";
    l.tail = QByteArray("\" </") + tag + ">\r\n";
    return l;
}

// Holds every fixed text the writer emits, built once. Some lines are complete with a constant
// value (flags, fixed options), and others are TagLine heads and tails placed around a value. The
// number of lines in each page and field block follows from the order in which writePageBlock
// appends these, and the reader's fixed offsets depend on it.
struct Lines {
    // root
    QByteArray header = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                        "<!-- Quillory Category 1.0 - Do not change! -->\r\n"
                        "<QuilloryCategory>\r\n";
    QByteArray isEmptyTrue = "<QuilloryCategoryIsEmpty> = \"TRUE\" </QuilloryCategoryIsEmpty>\r\n";
    QByteArray isEmptyFalse = "<QuilloryCategoryIsEmpty> = \"FALSE\" </QuilloryCategoryIsEmpty>\r\n";
    QByteArray rootEnd = "</QuilloryCategory>\r\n";
    TagLine categoryName = makeTagLine(12, "categoryName", 42);
    QByteArray configHead = "\r\n    <CategoryConfiguration>\r\n        <CategoryInformation>\r\n";
    QByteArray configTail =
        "            <categoryVersion>            = \"2.6 Editor English (64bit)\" </categoryVersion>\r\n"
        "            <categoryImportance>         = \"AVERAGE\" </categoryImportance>\r\n"
        "            <categoryPasswordProtection> = \"FALSE\" </categoryPasswordProtection>\r\n"
        "        </CategoryInformation>\r\n"
        "    </CategoryConfiguration>\r\n"
        "\r\n"
        "    <CategoryContent>\r\n";
    QByteArray contentEnd = "    </CategoryContent>\r\n\r\n";
    // page
    TagLine pageName = makeTagLine(16, "PageName", 57);
    QByteArray titleVisible =
        makeTagLine(16, "PageDescriptionLineVisible", 57).head + "TRUE\" </PageDescriptionLineVisible>\r\n";
    // 27 spaces plus the 28-character tag put "=" in column 57, the same column as the other page
    // lines.
    QByteArray titleHidden = QByteArray(27, ' ') + "<PageDescriptionLineVisible> = \"FALSE\" </PageDescriptionLineVisible>\r\n";
    TagLine titleText = makeTagLine(16, "PageDescriptionLineText", 57);
    TagLine titleColor = makeTagLine(16, "PageDescriptionLineFontColor", 57);
    TagLine titleBackground = makeTagLine(16, "PageDescriptionLineBackgroundColor", 57);
    TagLine pageDesign = makeTagLine(16, "PageDesign", 57);
    QByteArray pageTail = makeTagLine(16, "PageFloating", 57).head + "FALSE\" </PageFloating>\r\n"
                          "            </PageConfiguration>\r\n";
    QByteArray pageEnd = "        </Page>\r\n";
    // field
    QByteArray fieldHead = "                <FieldConfiguration>\r\n" + makeTagLine(20, "FieldFieldType", 58).head +
                           "RICHEDIT\" </FieldFieldType>\r\n";
    QByteArray descVisible =
        makeTagLine(20, "FieldDescriptionLineVisible", 59).head + "TRUE\" </FieldDescriptionLineVisible>\r\n";
    QByteArray descHidden =
        makeTagLine(20, "FieldDescriptionLineVisible", 59).head + "FALSE\" </FieldDescriptionLineVisible>\r\n";
    TagLine descText = makeTagLine(20, "FieldDescriptionLine", 59);
    TagLine descColor = makeTagLine(20, "FieldDescriptionLineFontColor", 59);
    TagLine descBackground = makeTagLine(20, "FieldDescriptionLineBackgroundColor", 59);
    // Always written as "ClBlack"; the field's font colour is not taken from the model.
    QByteArray fieldFontColor = makeTagLine(20, "FieldFontColor", 58).head + "ClBlack\" </FieldFontColor>\r\n";
    TagLine fieldBackground = makeTagLine(20, "FieldBackgroundColor", 58);
    QByteArray fieldOptions = makeTagLine(20, "FieldImportance", 58).head + "AVERAGE\" </FieldImportance>\r\n" +
                              makeTagLine(20, "FieldWordWrap", 58).head + "AUTOMATIC\" </FieldWordWrap>\r\n";
    QByteArray fieldConfigEnd = "                </FieldConfiguration>\r\n";
    QByteArray positionHead = "                <FieldPositon>\r\n";
    TagLine left = makeTagLine(20, "Left", 30);
    TagLine top = makeTagLine(20, "Top", 30);
    TagLine width = makeTagLine(20, "Width", 30);
    TagLine height = makeTagLine(20, "Height", 30);
    QByteArray positionTail = "                </FieldPositon>\r\n";
    QByteArray fieldEmpty = "                <FieldIsEmpty> = \"TRUE\" </FieldIsEmpty>\r\n";
    QByteArray fieldFilled = "                <FieldIsEmpty> = \"FALSE\" </FieldIsEmpty>\r\n"
                             "                <FieldContent>\r\n";
    QByteArray contentClose = "                </FieldContent>\r\n";
    QByteArray fieldEnd = "            </Field>\r\n";
};

// Function-local static: built on first use, after which every call returns the same object.
const Lines &lines()
{
    static const Lines l;
    return l;
}

// A value never spans lines: line breaks (and NULs) in a text become blanks.
void appendValue(QStringView value, TextEncoding encoding, QByteArray &out)
{
    // Scans first, so a value with no breaks is encoded straight from the view without a copy.
    const bool clean = std::none_of(value.begin(), value.end(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'\0';
    });
    if (clean) {
        appendText(value, encoding, out);
        return;
    }
    // Otherwise a copy has each CR, LF and NUL replaced by one space, e.g. "a\r\nb" becomes "a
    // b", which keeps the value on its line so the reader's line offsets hold.
    QString s = value.toString();
    for (QChar &c : s)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    appendText(s, encoding, out);
}

void writeTag(const TagLine &line, QStringView value, TextEncoding encoding, QByteArray &out)
{
    out.append(line.head);
    appendValue(value, encoding, out);
    out.append(line.tail);
}

// For values that are ASCII already (numbers, colour texts, design names); no encoding or break
// replacement is applied.
void writeAsciiTag(const TagLine &line, QByteArrayView value, QByteArray &out)
{
    out.append(line.head);
    out.append(value);
    out.append(line.tail);
}

void writeNumberTag(const TagLine &line, qint32 value, QByteArray &out)
{
    writeAsciiTag(line, QByteArray::number(value), out);
}

void writeColorTag(const TagLine &line, TColorValue colour, QByteArray &out)
{
    writeAsciiTag(line, colorToText(colour).toLatin1(), out);
}

// Whether every text this page passes through the encoder fits Windows-1252. That covers the
// caption, the title only when shown, and a description only when shown or kept hidden. Field
// content is written as raw bytes and is not checked.
bool pageFits(const CategoryPage &page)
{
    if (!fitsWindows1252(page.caption) || (page.titleVisible && !fitsWindows1252(page.titleText)))
        return false;
    return std::all_of(page.fields.begin(), page.fields.end(), [&page](const CategoryField &f) {
        return (!f.descriptionVisible && !keepsHiddenDescription(page, f)) || fitsWindows1252(f.descriptionText);
    });
}

} // namespace

TextEncoding encodingFor(const CategoryPage &page)
{
    return pageFits(page) ? TextEncoding::Windows1252 : TextEncoding::Utf8;
}

// One encoding serves the whole file: the category name and every page must fit Windows-1252,
// otherwise UTF-8 is used for all of it.
TextEncoding encodingFor(const Category &category)
{
    if (!fitsWindows1252(category.information))
        return TextEncoding::Utf8;
    return std::all_of(category.pages.begin(), category.pages.end(), pageFits) ? TextEncoding::Windows1252
                                                                                : TextEncoding::Utf8;
}

// Appends field content as lines ending in CR LF. Trailing NULs are dropped first, and content
// that is empty after that appends nothing. Content that already uses only CR LF breaks and ends
// with one is appended as is. Otherwise every lone CR, lone LF and CR LF becomes CR LF and a final
// CR LF is added if missing, e.g. "a\nb" becomes "a\r\nb\r\n".
void writeFieldContent(QByteArrayView rtf, QByteArray &out)
{
    while (!rtf.isEmpty() && rtf.back() == '\0')
        rtf.chop(1);
    if (rtf.isEmpty())
        return;
    // Every line break must be CR LF, and the content must end with one.
    const char *p = rtf.data();
    const qsizetype n = rtf.size();
    // Content shorter than two bytes, or not ending in CR LF, skips both scans and is rewritten.
    bool sound = n >= 2 && p[n - 2] == '\r' && p[n - 1] == '\n';
    // First scan: each CR must be followed by LF; stepping two bytes passes over the pair.
    for (const char *c = p; sound;) {
        c = static_cast<const char *>(std::memchr(c, '\r', size_t(p + n - c)));
        if (!c)
            break;
        if (c + 1 == p + n || c[1] != '\n')
            sound = false;
        c += 2;
    }
    // Second scan: each LF must follow a CR, so an LF in the first byte fails too.
    for (const char *c = p; sound;) {
        c = static_cast<const char *>(std::memchr(c, '\n', size_t(p + n - c)));
        if (!c)
            break;
        if (c == p || c[-1] != '\r')
            sound = false;
        ++c;
    }
    if (sound) {
        out.append(rtf);
        return;
    }
    // Leaves room for the extra CRs that lone LFs need, plus a final CR LF.
    out.reserve(out.size() + n + n / 16 + 2);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r') {
            out.append(kCrLf);
            // A CR LF pair yields one CR LF, not two.
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append(kCrLf);
        } else {
            out.append(c);
        }
    }
    // The last bytes appended came from the content, so this adds a break only when the content
    // ended in a byte other than CR or LF.
    if (!out.endsWith(kCrLf))
        out.append(kCrLf);
}

// Writes one page block with id tabPosition. Values sit at fixed offsets from the page line: the
// name at +2, the title flag at +3, the title text and colours at +4 to +6 when shown, and the
// design at +4 or +7. readPage reads them at the same offsets, so adding or removing a line here
// needs the same change there.
void writePageBlock(int tabPosition, const CategoryPage &page, TextEncoding encoding, QByteArray &out)
{
    const Lines &L = lines();
    out.append("        <Page id = \"");
    out.append(QByteArray::number(tabPosition));
    out.append("\" >\r\n            <PageConfiguration>\r\n");
    writeTag(L.pageName, page.caption, encoding, out);
    if (page.titleVisible) {
        out.append(L.titleVisible);
        writeTag(L.titleText, page.titleText, encoding, out);
        writeColorTag(L.titleColor, page.titleTextColor, out);
        writeColorTag(L.titleBackground, page.titleBackgroundColor, out);
    } else {
        out.append(L.titleHidden);
    }
    // designs::name gives the text that readPage maps back through designs::byName.
    writeAsciiTag(L.pageDesign, designs::name(page.design).toLatin1(), out);
    out.append(L.pageTail);

    const bool freeform = page.design == designs::Freeform;
    // Only as many fields as the design shows are written, and any further fields of the page are
    // left out of the file. A design reporting fewer than one field still writes the first.
    const size_t maxFields = size_t(qMax(1, designs::fieldCount(page.design)));
    const size_t count = std::min(page.fields.size(), maxFields);
    for (size_t k = 0; k < count; ++k) {
        const CategoryField &f = page.fields[k];
        out.append("            <Field id = \"");
        // Field ids run 1, 2, ... in vector order; readPage reads them back by id and stops at the
        // first missing id.
        out.append(QByteArray::number(qulonglong(k + 1)));
        out.append("\" >\r\n");
        out.append(L.fieldHead);
        // Relative to the field line, the description flag is at +3, a shown description takes +4
        // to +6, and the field background follows at +5 or +8; readPage uses these offsets.
        if (f.descriptionVisible) {
            out.append(L.descVisible);
            writeTag(L.descText, f.descriptionText, encoding, out);
            writeColorTag(L.descColor, f.descriptionTextColor, out);
            writeColorTag(L.descBackground, f.descriptionBackgroundColor, out);
        } else {
            out.append(L.descHidden);
        }
        out.append(L.fieldFontColor);
        writeColorTag(L.fieldBackground, f.backgroundColor, out);
        out.append(L.fieldOptions);
        // These three lines start at the field line +8, where readHiddenDescription checks each
        // tag before reading.
        if (keepsHiddenDescription(page, f)) {
            // After the lines a reader finds by their distance from the field line, so a
            // reader that does not know them passes over them.
            writeTag(L.descText, f.descriptionText, encoding, out);
            writeColorTag(L.descColor, f.descriptionTextColor, out);
            writeColorTag(L.descBackground, f.descriptionBackgroundColor, out);
        }
        out.append(L.fieldConfigEnd);
        // Only FREEFORM pages write a position block. With it, the reader finds the empty flag at
        // the block's line +6 instead of at a fixed field offset, so the three kept description
        // lines do not shift it.
        if (freeform) {
            out.append(L.positionHead);
            writeNumberTag(L.left, f.rect.Left, out);
            writeNumberTag(L.top, f.rect.Top, out);
            writeNumberTag(L.width, f.rect.Width, out);
            writeNumberTag(L.height, f.rect.Height, out);
            out.append(L.positionTail);
        }
        // An empty field writes only its flag. A filled one opens FieldContent, and readPage takes
        // its raw lines up to the closing line.
        if (f.isEmpty) {
            out.append(L.fieldEmpty);
        } else {
            out.append(L.fieldFilled);
            writeFieldContent(f.content, out);
            out.append(L.contentClose);
        }
        out.append(L.fieldEnd);
    }
    out.append(L.pageEnd);
}

void writeEmptyCategoryContent(QByteArray &out)
{
    const Lines &L = lines();
    out.append(L.header);
    out.append(L.isEmptyTrue);
    out.append(L.rootEnd);
}

// The empty form followed by six lines holding one space each.
QByteArray emptyCategoryFileBytes()
{
    QByteArray out;
    writeEmptyCategoryContent(out);
    for (int i = 0; i < 6; ++i)
        out.append(" \r\n");
    return out;
}

// Writes the full form. The encoding is chosen once for the whole category, and a UTF-8 byte order
// mark goes first when UTF-8 is used. Then come the header, the configuration, and one block per
// page with ids 1, 2, ... in page order.
void writeCategoryContent(const Category &category, QByteArray &out)
{
    const Lines &L = lines();
    const TextEncoding encoding = encodingFor(category);
    // Reserve estimate: 2048 bytes plus 1600 per field plus its content. For example, two pages of
    // four fields with no content reserve 2048 + 8 * 1600 = 14848 bytes.
    qsizetype estimate = 2048;
    for (const CategoryPage &p : category.pages)
        for (const CategoryField &f : p.fields)
            estimate += 1600 + f.content.size();
    out.reserve(out.size() + estimate);
    if (encoding == TextEncoding::Utf8)
        out.append(utf8Bom);
    out.append(L.header);
    out.append(L.isEmptyFalse);
    out.append(L.configHead);
    writeTag(L.categoryName, category.information, encoding, out);
    out.append(L.configTail);
    int position = 0;
    for (const CategoryPage &page : category.pages)
        writePageBlock(++position, page, encoding, out);
    out.append(L.contentEnd);
    out.append(L.rootEnd);
}

// Chooses the short empty form when isCategoryEmpty holds; run() reads that form back as a
// category with one fresh page.
QByteArray serializeCategory(const Category &category)
{
    QByteArray out;
    if (isCategoryEmpty(category))
        writeEmptyCategoryContent(out);
    else
        writeCategoryContent(category, out);
    return out;
}

// --- Reading ----------------------------------------------------------------------------

namespace {

// The four kinds of key line that classify recognises.
enum class KeyKind : quint8 { Page, Field, Position, ContentEnd };

// id is the number of a page or field line, and 0 for the other kinds.
struct Key {
    int id;
    KeyKind kind;
};

// The key lines of a file, found in one pass: the first line of every page, and per kind the
// lines in file order. Every search of the parser is then a binary search into one of these
// lists, so that many field lines (in one page or over many pages) cost linear time.
struct KeyLines {
    std::array<qsizetype, MaxPageCount + 2> page; // first line of page n, -1 when there is none
    std::vector<qsizetype> fields;                // every field line, whatever its id
    std::array<std::vector<qsizetype>, MaxFieldCount + 1> fieldsById; // ids 1 to MaxFieldCount
    // Lines of FieldPositon opening tags, in file order.
    std::vector<qsizetype> positions;
    // Lines closing FieldContent, in file order.
    std::vector<qsizetype> contentEnds;

    // Pages start at -1 so a page number with no line reads as missing; index 0 is never set
    // because only ids from 1 are stored.
    KeyLines() { page.fill(-1); }
};

// The lines of a list that lie in [from, to).
std::pair<std::vector<qsizetype>::const_iterator, std::vector<qsizetype>::const_iterator>
linesIn(const std::vector<qsizetype> &lines, qsizetype from, qsizetype to)
{
    // The lists are sorted because collectKeyLines appends lines in increasing order, which these
    // binary searches require. qMax keeps the range empty rather than reversed when to is below
    // from.
    const auto lo = std::lower_bound(lines.begin(), lines.end(), from);
    return {lo, std::lower_bound(lo, lines.end(), qMax(from, to))};
}

bool anyLineIn(const std::vector<qsizetype> &lines, qsizetype from, qsizetype to)
{
    const auto [lo, hi] = linesIn(lines, from, to);
    return lo != hi;
}

// lowerText must be lower case, and only ASCII A to Z in the line are folded. Returns false when
// the line ends before the text does.
bool startsWithIgnoringCase(QByteArrayView line, qsizetype at, QByteArrayView lowerText)
{
    if (line.size() - at < lowerText.size())
        return false;
    const char *p = line.data() + at;
    for (qsizetype i = 0; i < lowerText.size(); ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        if (c != lowerText[i])
            return false;
    }
    return true;
}

// The number in "...\"N\" >" at line[at...], written as a decimal without leading zeros.
int idAt(QByteArrayView line, qsizetype at)
{
    // Reads at most six digits, so the value stays below 1000000 and cannot overflow. The digits
    // must be followed by exactly a quote, a space and ">" ending the line. Example: "12" then
    // that suffix gives 12, while "012", no digits or seven digits give -1, and a lone "0" gives
    // 0.
    qsizetype i = at;
    int v = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - at < 6)
        v = v * 10 + (line[i++] - '0');
    if (i == at || (line[at] == '0' && i - at > 1))
        return -1;
    if (line.size() - i != 3 || line[i] != '"' || line[i + 1] != ' ' || line[i + 2] != '>')
        return -1;
    return v;
}

// Leading blanks of a line, then the key lines of a category.
bool classify(QByteArrayView l, Key &key)
{
    // A key line has exactly 8, 12 or 16 leading spaces. The length and the spaces at positions 0
    // and 7 are tested first as a cheap filter before counting, and counting stops past 16, so
    // deeper indents fall to default.
    if (l.size() < 14 || l[0] != ' ' || l[7] != ' ')
        return false;
    qsizetype blanks = 8;
    while (blanks < l.size() && l[blanks] == ' ' && blanks <= 16)
        ++blanks;
    switch (blanks) {
    case 8:
        // 8 spaces plus the 12-character "<page id = " text with its quote put the id at 20.
        if (startsWithIgnoringCase(l, 8, "<page id = \"")) {
            key.kind = KeyKind::Page;
            key.id = idAt(l, 20);
            return key.id >= 0;
        }
        return false;
    case 12:
        // 12 spaces plus the 13-character "<field id = " text with its quote put the id at 25.
        if (startsWithIgnoringCase(l, 12, "<field id = \"")) {
            key.kind = KeyKind::Field;
            key.id = idAt(l, 25);
            return key.id >= 0;
        }
        return false;
    case 16:
        // Exact lengths: 16 spaces plus the 14-character tag make 30, and with the 15-character
        // closing tag 31, so nothing may follow either tag.
        if (l.size() == 30 && startsWithIgnoringCase(l, 16, "<fieldpositon>")) {
            key.kind = KeyKind::Position;
            key.id = 0;
            return true;
        }
        if (l.size() == 31 && startsWithIgnoringCase(l, 16, "</fieldcontent>")) {
            key.kind = KeyKind::ContentEnd;
            key.id = 0;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Reads one category from lines prepared by the tagged-file loader. run() drives it: it indexes
// the key lines once and then reads each page between its page line and the next page line, or the
// closing root line. Within a page, it reads each field by id. Lines taken are marked used in
// m_lines.
class CategoryParser {
public:
    CategoryParser(TaggedLines &lines, Category &category) : m_lines(lines), m_category(category) {}

    TInternalLoadSaveState run()
    {
        // The output is reset first, so category keeps nothing from before even when parsing
        // fails.
        m_category = Category();
        // The empty form is recognised by its flag line alone, and the rest of the file is then
        // not read.
        if (findExactLine(m_lines, "<QuilloryCategoryIsEmpty> = \"TRUE\" </QuilloryCategoryIsEmpty>") >= 0) {
            m_category.loadedEmpty = true;
            m_category.pages.push_back(freshPage());
            return RESULT_LOADSAVEOKAY;
        }
        const qsizetype closing = findLineIndex(m_lines, "</QuilloryCategory>");
        const qsizetype info = findExactLine(m_lines, "        <CategoryInformation>");
        // The category name is the line after CategoryInformation, as writeCategoryContent writes
        // it.
        if (info >= 0 && info + 1 < m_lines.size())
            m_category.information = getStringValue(m_lines, info + 1, QString());

        collectKeyLines();
        TInternalLoadSaveState result = RESULT_LOADSAVEOKAY;
        // Page n spans from its first line to the first line of page n + 1, or to the closing root
        // line when there is none. A missing page n sets RESULT_ERRORINDEX, and reading goes on
        // only if page n + 1 has a line. The line of page MaxPageCount + 1 only ends page
        // MaxPageCount and is never read as a page.
        qsizetype start = m_keys.page[1];
        for (int n = 1; n <= MaxPageCount; ++n) {
            const qsizetype next = m_keys.page[size_t(n + 1)];
            const bool lastRound = next < 0 || n == MaxPageCount;
            const qsizetype end = next >= 0 ? next : closing;
            if (start < 0)
                result = RESULT_ERRORINDEX;
            else
                readPage(start, end);
            if (lastRound)
                break;
            start = next;
        }
        // A file with no readable page is a parse error, even when no index error was seen.
        if (m_category.pages.empty())
            return RESULT_ERRORPARSE;
        return result;
    }

private:
    // One pass over all lines in order, so every list ends up sorted. Only the first line of each
    // page id is kept, and page ids above MaxPageCount + 1 are ignored. Every field line joins
    // fields, which readPage uses to end blocks, but only ids 1 to MaxFieldCount are indexed by
    // id.
    void collectKeyLines()
    {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            Key key;
            if (!classify(m_lines.line(i), key))
                continue;
            switch (key.kind) {
            case KeyKind::Page:
                if (key.id >= 1 && key.id <= MaxPageCount + 1 && m_keys.page[size_t(key.id)] < 0)
                    m_keys.page[size_t(key.id)] = i;
                break;
            case KeyKind::Field:
                m_keys.fields.push_back(i);
                if (key.id >= 1 && key.id <= MaxFieldCount)
                    m_keys.fieldsById[size_t(key.id)].push_back(i);
                break;
            case KeyKind::Position:
                m_keys.positions.push_back(i);
                break;
            case KeyKind::ContentEnd:
                m_keys.contentEnds.push_back(i);
                break;
            }
        }
    }

    // First line of the list not yet used with index in [from, to). Few used lines are ever
    // passed over: a field id's line is used once per page, and the position and closing
    // content lines of a field's block only by that field.
    qsizetype firstUnused(const std::vector<qsizetype> &lines, qsizetype from, qsizetype to) const
    {
        // Returns -1 when the range holds no line of the list or every one is used.
        for (auto [it, hi] = linesIn(lines, from, to); it != hi; ++it)
            if (!m_lines.isUsed(*it))
                return *it;
        return -1;
    }

    // Whether line i (inside the field's block, which ends before `end`) is the tag line of
    // tag, whatever its indentation.
    bool isTagLine(qsizetype i, QByteArrayView tag, qsizetype end) const
    {
        // Used lines never match, so a line already taken as a key line is not read as a tag.
        if (i >= end || i >= m_lines.size() || m_lines.isUsed(i))
            return false;
        QByteArrayView l = m_lines.line(i);
        while (!l.isEmpty() && (l.front() == ' ' || l.front() == '\t'))
            l = l.sliced(1);
        return l.size() >= tag.size() && l.first(tag.size()).compare(tag, Qt::CaseInsensitive) == 0;
    }

    // The text and colours of a hidden description line on a FREEFORM page: the three lines
    // of a shown one, written after the field's options (from line i on) where a reader
    // that does not know them passes over them. Files without them give the defaults.
    void readHiddenDescription(qsizetype i, qsizetype end, CategoryField &field) const
    {
        // Each of the three lines must carry its tag. A missing text line ends the search, and a
        // missing colour line leaves that colour at the field's default.
        if (!isTagLine(i, "<FieldDescriptionLine>", end))
            return;
        field.descriptionText = getStringValue(m_lines, i, QString());
        if (isTagLine(i + 1, "<FieldDescriptionLineFontColor>", end))
            field.descriptionTextColor = colour(i + 1, "ClBlack", clBlack);
        if (isTagLine(i + 2, "<FieldDescriptionLineBackgroundColor>", end))
            field.descriptionBackgroundColor = colour(i + 2, "ClWhite", clWhite);
    }

    TColorValue colour(qsizetype line, const char *defaultName, TColorValue fallback) const
    {
        // A value that does not parse gives fallback. defaultName is passed to getStringValue as
        // the line's default, and in every call here it names the same colour as fallback
        // ("ClBlack" matches clBlack regardless of case).
        TColorValue c = fallback;
        if (!colorFromText(getStringValue(m_lines, line, QString::fromLatin1(defaultName)), c))
            c = fallback;
        return c;
    }

    // A page whose design name is unknown: FREEFORM when its fields carry position blocks,
    // otherwise the first fixed design with enough fields (FREEFORM above nine). The fields
    // counted are the ids 1, 2, ... without a gap found in the page, used or not; ids above
    // the most fields a page holds only matter as "more than nine".
    int chooseDesign(qsizetype start, qsizetype end, bool &positions) const
    {
        // Position and field lines count whether or not they are used. Example: a page with field
        // lines of ids 1, 2 and 4 and no position block counts two fields. It takes the first
        // fixed design after Freeform, in design order, whose fieldCount is at least 2.
        positions = anyLineIn(m_keys.positions, start, end);
        int fields = 0;
        while (fields < MaxFieldCount && anyLineIn(m_keys.fieldsById[size_t(fields + 1)], start, end))
            ++fields;
        if (positions)
            return designs::Freeform;
        for (int d = designs::Freeform + 1; d <= designs::Last; ++d)
            if (designs::fieldCount(d) >= fields)
                return d;
        // With no fixed design large enough, FREEFORM is returned; readPage then lays the fields
        // on a grid because no positions were found.
        return designs::Freeform;
    }

    void readPage(qsizetype start, qsizetype end)
    {
        // The page is appended before any value is read, so a page whose lines yield only defaults
        // still counts toward the category's pages.
        m_category.pages.emplace_back();
        CategoryPage &page = m_category.pages.back();
        // Offsets from the page line match writePageBlock: name +2, title flag +3, title text and
        // colours +4 to +6 when shown, design +4 or +7.
        page.caption = getStringValue(m_lines, start + 2, QStringLiteral("-"));
        page.titleVisible = getBooleanValue(m_lines, start + 3, true);
        qsizetype designLine = start + 4;
        if (page.titleVisible) {
            page.titleText = getStringValue(m_lines, start + 4, QString());
            page.titleTextColor = colour(start + 5, "ClBlack", clBlack);
            page.titleBackgroundColor = colour(start + 6, "ClWhite", clWhite);
            designLine = start + 7;
        }
        int design = designs::byName(getStringValue(m_lines, designLine, QStringLiteral("DESIGN_UNDEFINED")));
        bool gridPositions = false;
        // An unknown or absent design name has the design derived from the page's field lines, and
        // designChosenOnLoad records that.
        if (design == designs::Undefined) {
            bool positions = false;
            design = chooseDesign(start, end, positions);
            page.designChosenOnLoad = true;
            gridPositions = design == designs::Freeform && !positions;
        }
        page.design = quint8(design);
        const bool freeform = design == designs::Freeform;

        for (int k = 1; k <= MaxFieldCount; ++k) {
            // Fields are read by id from 1 upward, and reading stops at the first id with no
            // unused line in the page, so fields after a gap in the ids are not read.
            const qsizetype f = firstUnused(m_keys.fieldsById[size_t(k)], start, end);
            if (f < 0)
                break;
            m_lines.markUsed(f);
            // The field's own block: up to the next field line of the page, or the page's end.
            const auto [nextField, pageEnd] = linesIn(m_keys.fields, f + 1, end);
            // blockEnd bounds the searches for this field's position and closing content lines, so
            // they cannot take those of a later field, whatever its id.
            const qsizetype blockEnd = nextField != pageEnd ? *nextField : end;
            page.fields.emplace_back();
            CategoryField &field = page.fields.back();
            // Offsets from the field line match writePageBlock: flag +3 and a shown description at
            // +4 to +6, which shifts the background and empty-flag lines by three.
            field.descriptionVisible = getBooleanValue(m_lines, f + 3, true);
            qsizetype offset = 0;
            if (field.descriptionVisible) {
                field.descriptionText = getStringValue(m_lines, f + 4, QString());
                field.descriptionTextColor = colour(f + 5, "ClBlack", clBlack);
                field.descriptionBackgroundColor = colour(f + 6, "ClWhite", clWhite);
                offset = 3;
            } else if (freeform) {
                readHiddenDescription(f + 8, blockEnd, field);
            }
            field.backgroundColor = colour(f + offset + 5, "ClWhite", clWhite);
            // Without a position block, the empty flag is at the field line +9, or +12 with a
            // shown description, where writePageBlock puts it on fixed designs.
            qsizetype emptyLine = f + offset + 9;
            if (freeform) {
                // A position block moves the empty flag to its line +6, after the four values and
                // the closing tag.
                const qsizetype p = firstUnused(m_keys.positions, f + 1, blockEnd);
                if (p >= 0) {
                    m_lines.markUsed(p);
                    field.hasPosition = true;
                    // Values are in the 10000-based units that placeOnGrid also uses for a full
                    // page.
                    field.rect.Left = getIntegerValue(m_lines, p + 1, 0, 0, 10000);
                    field.rect.Top = getIntegerValue(m_lines, p + 2, 0, 0, 10000);
                    field.rect.Width = getIntegerValue(m_lines, p + 3, 0, 0, 10000);
                    field.rect.Height = getIntegerValue(m_lines, p + 4, 0, 0, 10000);
                    emptyLine = p + 6;
                }
            }
            const bool flaggedEmpty = getBooleanValue(m_lines, emptyLine, true);
            const qsizetype c = firstUnused(m_keys.contentEnds, f + 1, blockEnd);
            if (c >= 0)
                m_lines.markUsed(c); // also an orphaned closing line of a field flagged empty
            if (!flaggedEmpty && c >= 0) {
                // Content is the raw lines between the FieldContent opening line (empty flag +1)
                // and the closing line. Content that comes back empty leaves the field empty.
                field.content = m_lines.takeRawLines(emptyLine + 2, c);
                field.isEmpty = field.content.isEmpty();
            }
        }
        // Only a design chosen on load as FREEFORM with no position block gets grid positions
        // here.
        if (gridPositions)
            placeOnGrid(page);
        fitFieldsToDesign(page);
    }

    // A page with more filled fields than its design shows (a file edited by hand or damaged)
    // would lose the fields the design hides at the next save. The filled fields are kept:
    // without the empty ones they may fit the design; otherwise the page takes the first design
    // that holds them all, or FREEFORM with the fields on an even grid.
    static void fitFieldsToDesign(CategoryPage &page)
    {
        // Example: on a four-field design with six fields, where field 5 has content, the empty
        // fields are dropped. If three filled fields remain, the design stays. If five remain, the
        // first design holding at least five is taken, and if no design is large enough, the page
        // becomes FREEFORM on a grid.
        const int room = designs::fieldCount(page.design);
        if (page.design == designs::Freeform || int(page.fields.size()) <= room)
            return;
        if (std::all_of(page.fields.begin() + room, page.fields.end(), isFieldEmpty))
            return; // the design hides only empty fields
        std::erase_if(page.fields, isFieldEmpty);
        // Dropping fields changes the page, so it is marked as decided on load even when the
        // design stays.
        page.designChosenOnLoad = true;
        const int filled = int(page.fields.size());
        if (filled <= room)
            return;
        for (int d = designs::Freeform + 1; d <= designs::Last; ++d) {
            if (designs::fieldCount(d) >= filled) {
                page.design = quint8(d);
                return;
            }
        }
        page.design = quint8(designs::Freeform);
        for (CategoryField &f : page.fields)
            f.hasPosition = true;
        placeOnGrid(page);
    }

    // Fields that have no stored position get the cells of an even grid.
    static void placeOnGrid(CategoryPage &page)
    {
        // Sets every field of the page to a cell of a grid with ceil(sqrt(count)) columns and as
        // many rows as needed, in 10000ths of the page. Example: 5 fields give 3 columns and 2
        // rows, and field index 4 gets Left 3333, Top 5000, Width 3333, Height 5000. Integer
        // division can leave the last column or row a few units short of 10000.
        const int count = int(page.fields.size());
        if (count == 0)
            return;
        const int columns = int(std::ceil(std::sqrt(double(count))));
        const int rows = (count + columns - 1) / columns;
        for (int i = 0; i < count; ++i) {
            TRelativeRect &r = page.fields[size_t(i)].rect;
            r.Left = (i % columns) * 10000 / columns;
            r.Top = (i / columns) * 10000 / rows;
            r.Width = 10000 / columns;
            r.Height = 10000 / rows;
        }
    }

    // The line store the parser reads and marks; it belongs to the caller and outlives the parser
    // built for each parseCategory call.
    TaggedLines &m_lines;
    Category &m_category;
    // Filled by collectKeyLines before any page is read.
    KeyLines m_keys;
};

} // namespace

TInternalLoadSaveState parseCategory(TaggedLines &lines, Category &category)
{
    // A line the file's structure points to but does not have: the file is damaged. Memory
    // running out is the caller's to handle.
    try {
        return CategoryParser(lines, category).run();
    } catch (const LineIndexError &) {
        return RESULT_ERRORINDEX;
    }
}

// Copies the load outcome into the result and parses only when loading succeeded, so a failed load
// returns a default Category with the loader's state and failure. Running out of memory while
// parsing discards any partial category and is reported as RESULT_ERRORLOCKED with
// ReadProblem::OutOfMemory.
static CategoryLoadResult finishLoad(TaggedFile &file)
{
    CategoryLoadResult result;
    result.stamp = file.stamp;
    result.state = file.state;
    result.failure = file.failure;
    if (file.state != RESULT_LOADSAVEOKAY)
        return result;
    try {
        result.state = parseCategory(file.lines, result.category);
    } catch (const std::bad_alloc &) {
        result.category = Category();
        result.state = RESULT_ERRORLOCKED;
        result.failure.problem = ReadProblem::OutOfMemory;
    }
    return result;
}

// Loads from disk, passing the retry and size settings to loadTaggedFile and expecting the root
// tag the writer uses.
CategoryLoadResult loadCategoryFile(const QString &path, int retryDelayMs, const RetryWait &wait,
                                    qint64 maxBytes)
{
    TaggedFile file = loadTaggedFile(path, u"QuilloryCategory", retryDelayMs, wait, maxBytes);
    return finishLoad(file);
}

// Parses bytes already in memory in the same way as a file.
CategoryLoadResult readCategoryBytes(QByteArray bytes)
{
    TaggedFile file = loadTaggedBytes(std::move(bytes), u"QuilloryCategory");
    return finishLoad(file);
}

} // namespace storage
