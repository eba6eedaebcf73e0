/*
 * Builds categories in memory, writes them into a per-test temporary directory and opens a main
 * window over such a file for the navigation and search tests. rtfOf turns plain text into the RTF
 * bytes a field stores, and categoryOf assembles whole pages from nested string lists on top of
 * it. WindowTest::SetUp installs the scripted dialogs and points XDG_STATE_HOME into the temporary
 * directory before any window exists. write serializes a category to a named file there, and open
 * then shows that file and seeds the history box with the page on screen.
 */
#pragma once
// Categories on disk and a main window over them for the navigation and search tests.
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "navigation/HistoryBox.h"
#include "navigation/NavigationCommands.h"
#include "editing/rtf/RtfCodec.h"
#include "platform/RichEdit.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "tests/support/CategoryWindowHelpers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace navtest {

using namespace storage;

// Inserts the text into a fresh document as one plain run and returns what the RTF writer makes of
// it, the form a field's content is kept in.
inline QByteArray rtfOf(const QString &text)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return rtf::write(&doc);
}

// pages[p][f] is the text of field f + 1 on page p + 1 (two-field pages).
inline Category categoryOf(const QList<QStringList> &pages, const QStringList &captions = {})
{
    Category c;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        CategoryPage page;
        // A captions list shorter than pages falls back to numbered captions, e.g. captions
        // {"Home"} with three pages gives Home, Page 2, Page 3.
        page.caption = p < captions.size() ? captions.at(p) : QStringLiteral("Page %1").arg(p + 1);
        page.design = 4; // TWO_FIELDS_VERTICAL
        for (qsizetype f = 0; f < pages.at(p).size(); ++f) {
            CategoryField field;
            // Descriptions are numbered from 1 as page.field, e.g. "d2.1" for the first field of
            // the second page.
            field.descriptionText = QStringLiteral("d%1.%2").arg(p + 1).arg(f + 1);
            // An empty string makes an empty field with no content bytes at all, not the RTF of an
            // empty document.
            field.isEmpty = pages.at(p).at(f).isEmpty();
            if (!field.isEmpty)
                field.content = rtfOf(pages.at(p).at(f));
            page.fields.push_back(field);
        }
        c.pages.push_back(page);
    }
    return c;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs = ScriptedDialogs::install();
        ASSERT_TRUE(dir.isValid());
        // State the window keeps under XDG_STATE_HOME then lands in this test's own directory.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    }

    QString write(const QString &name, const Category &category)
    {
        const QString path = dir.filePath(name);
        // Write protection is lifted first so the same name can be written again within one test.
        clearWriteProtection(path);
        // EXPECT, not ASSERT, since gtest's ASSERT cannot be used in a function that returns a
        // value; the path comes back even if the write failed.
        EXPECT_TRUE(testfiles::writeAll(path, serializeCategory(category)));
        return path;
    }

    QString writeThreePages(const QString &name)
    {
        // Field texts carry the file name, so each file's pages can be told apart, e.g. "A.qlw
        // two" on page 2.
        return write(name, categoryOf({{name + QStringLiteral(" one"), QStringLiteral("x")},
                                       {name + QStringLiteral(" two"), QStringLiteral("y")},
                                       {name + QStringLiteral(" three"), QStringLiteral("z")}}));
    }

    // A window showing path, as after start-up.
    std::unique_ptr<MainWindow> open(const QString &path)
    {
        auto form = windowtest::openCategoryWindow(path);
        // The page on screen becomes the first history entry.
        form->part<HistoryBox>().addActualCategoryToHistory(form->part<PageStack>().currentPage());
        return form;
    }

    static bool typeInto(MainWindow &form, int page, int field, const QString &text)
    {
        return windowtest::typeInto(form, page, field, text);
    }

    ScriptedDialogs *dialogs = nullptr;
    QTemporaryDir dir;
};

} // namespace navtest
