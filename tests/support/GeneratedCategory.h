/*
 * Builds in-memory categories of 50 pages with heavily formatted field text, so benchmarks and
 * tests get large, repeatable input without fixture files. makeCategory fills every field with
 * fieldRtf, seeded from the page and field index, and places it on a square grid.
 */
#pragma once
// Generated categories for benchmarks and tests:
//   big:  50 pages x 9 fields (NINE_FIELDS_THREE_COLUMNS), ~3 KB of formatted RTF in ~40 lines each
//   huge: 50 pages x 64 fields (FREEFORM)
#include "storage/CategoryModel.h"

#include <QByteArray>
#include <QString>

namespace generated {

using namespace storage;

inline QByteArray fieldRtf(int seed)
{
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Segoe UI;}"
                   "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                   "{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green112\\blue192;\\red0\\green176\\blue80;}\r\n"
                   "\\viewkind4\\uc1\r\n";
    // 38 paragraphs: every third one (i = 0, 3, 6 …) is an indented bullet item and the rest are
    // plain. The colour index cycles 0 to 3 through the colour table.
    for (int i = 0; i < 38; ++i) {
        if (i % 3 == 0)
            r += "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 ";
        else
            r += "\\pard\\li0 ";
        // With seed 203 and i = 5, this line reads "Item 203.5".
        r += "\\cf" + QByteArray::number(i % 4) + "\\f0\\fs20 Item " + QByteArray::number(seed) + "." +
             QByteArray::number(i) + " \\b plan\\b0  the \\i next\\i0  step\\par\r\n";
    }
    r += "}\r\n";
    return r;
}

inline Category makeCategory(int fields)
{
    Category c;
    c.information = QStringLiteral("Benchmark");
    for (int p = 0; p < 50; ++p) {
        CategoryPage page;
        page.caption = QStringLiteral("Page %1").arg(p + 1);
        page.titleText = QStringLiteral("Title of page %1").arg(p + 1);
        page.design = quint8(fields == 9 ? 25 : 1);
        for (int f = 0; f < fields; ++f) {
            CategoryField field;
            field.descriptionText = QStringLiteral("Field %1").arg(f + 1);
            field.isEmpty = false;
            // Page 2, field 3 gives seed 203. Seeds stay distinct while fields number under 100.
            field.content = fieldRtf(p * 100 + f);
            // Eight 1250-unit squares per row, so field 10 sits at (2500, 1250).
            field.rect = {(f % 8) * 1250, (f / 8) * 1250, 1250, 1250};
            field.hasPosition = true;
            page.fields.push_back(field);
        }
        c.pages.push_back(page);
    }
    return c;
}

} // namespace generated
