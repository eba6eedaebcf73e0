#pragma once
// The clipboard texts of pages and categories: plain text made of the lines of the category
// file, after a few header lines. A page text is written by the category file's page block
// writer; both texts are read back by the category loader, so a pasted page or category is
// read exactly as the same lines in a file would be.
#include "storage/CategoryModel.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace clipboardtext {

// The line that marks a page text, and the one that marks a category text (any letter case).
inline constexpr QLatin1StringView kPageMarker{"<QuilloryPageCopyToClipboard>"};
inline constexpr QLatin1StringView kCategoryMarker{"<QuilloryCategoryCopyToClipboard>"};
// Header lines in front of the page block of a page text, and in front of the category file
// of a category text.
inline constexpr int kPageHeaderLines = 5;
inline constexpr int kCategoryHeaderLines = 6;

// True when one of the lines of text (ended by CR LF, CR or LF) equals line, ignoring case.
bool holdsLine(QStringView text, QLatin1StringView line);

// The page text of page, shown at tab position tabPosition (1-based), under its tab caption:
// five header lines, then the page block as the category file holds it; CR LF after every line.
QString pageText(const storage::CategoryPage &page, int tabPosition);

struct PastedPage {
    enum Status {
        Ok,
        NoPage,       // no page marker line
        PageNotFound, // no page configuration line below the header
        Damaged,      // the block is cut short or its lines make no page
    };
    Status status = NoPage;
    // The name on the line after the marker ("xxx" when that line has no value).
    QString caption;
    // Ok: the page as the loader reads it; its caption is the name above.
    storage::CategoryPage page;
};

// Reads a page text. The header is the five lines at the top; the page block below it is read
// with the category loader's rules.
PastedPage readPageText(QStringView text);

struct PastedCategory {
    enum Status {
        Ok,
        NoCategory, // no category marker line
        Empty,      // the category text holds an empty category
        Damaged,    // the lines after the header are no readable category file
    };
    Status status = NoCategory;
    // Ok: the category file to write (the text after the six header lines, CR LF line ends,
    // Windows-1252 where every character fits, otherwise UTF-8 with a byte-order mark).
    QByteArray fileBytes;
};

// Reads a category text: the six header lines are dropped whatever they hold, the rest must
// load as a category with at least one page.
PastedCategory readCategoryText(QStringView text);

// The bytes a text stands for in a category file: Windows-1252 when every character has a
// byte there, otherwise UTF-8 after a byte-order mark.
QByteArray fileBytesOf(QStringView text);

} // namespace clipboardtext
