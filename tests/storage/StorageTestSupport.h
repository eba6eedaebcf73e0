/*
 * Builds inputs for the storage tests: paths of fixture files in the shared test data's storage
 * folder, the shared whole-file read and write helpers, and generated categories whose fields hold
 * RTF text. sampleCategory calls sampleRtf once per field with seed p * 100 + f, so each field's
 * text differs as long as a page has fewer than 100 fields.
 */
#pragma once
#include "tests/support/TestFiles.h"
#include "storage/CategoryModel.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace storagetest {

inline QString dataPath(const char *name)
{
    // Fixtures are looked up by bare file name in the storage group of the shared test data.
    return testfiles::dataPath("storage", name);
}

using testfiles::readAll;
using testfiles::writeAll;

// An RTF text of about `lines` lines with runs, colours and bullets.
inline QByteArray sampleRtf(int seed, int lines)
{
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Segoe UI;}}\r\n"
                   "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n";
    // Each line is one bulleted paragraph; its colour index cycles 0, 1, 2 with i, and the seed
    // and line number make the text unique.
    for (int i = 0; i < lines; ++i) {
        r += "\\pard{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 ";
        r += "\\cf" + QByteArray::number(i % 3) + " Note " + QByteArray::number(seed) + " line " +
             QByteArray::number(i) + " \\b bold\\b0  and \\i italic\\i0  text\\par\r\n";
    }
    r += "}\r\n";
    return r;
}

// A category of pages x fields, each field holding sampleRtf content.
inline storage::Category sampleCategory(int pages, int fields, int lines, int designForNine = 25)
{
    storage::Category c;
    c.information = QStringLiteral("Sample");
    for (int p = 0; p < pages; ++p) {
        storage::CategoryPage page;
        page.caption = QStringLiteral("Page %1").arg(p + 1);
        page.titleText = QStringLiteral("Title %1").arg(p + 1);
        // Pages of up to nine fields take designForNine; larger pages take design 1, the only
        // design that gets positions below.
        page.design = quint8(fields <= 9 ? designForNine : 1);
        for (int f = 0; f < fields; ++f) {
            storage::CategoryField field;
            field.descriptionText = QStringLiteral("Field %1").arg(f + 1);
            field.isEmpty = false;
            field.content = sampleRtf(p * 100 + f, lines);
            if (page.design == 1) {
                // Squares 1250 wide, eight per row. For example, f = 8 gives (8 % 8) * 1250 = 0
                // and (8 / 8) * 1250 = 1250, so field 9 starts the second row.
                field.rect = {(f % 8) * 1250, (f / 8) * 1250, 1250, 1250};
                field.hasPosition = true;
            }
            page.fields.push_back(field);
        }
        c.pages.push_back(page);
    }
    return c;
}

} // namespace storagetest
