/*
 * Tests for PageStack's per-page elements on a MainWindow built with three pages. A lookup by page
 * and number returns a title line, a description line or a rich text field, and creates a missing
 * one hidden on its page. The tests then check how elements are identified, how navigation moves
 * between visible elements, what makes a page or the category empty, how filled fields are
 * compacted and what bulk clearing resets. Messages the code raises are recorded by
 * ScriptedDialogs, and the tests read its shown list instead of a real dialog.
 */
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

class PageElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialogs are installed before the window is built, so a message raised while the
        // pages are set up also lands in shown, which the first test expects to be empty.
        dialogs = ScriptedDialogs::install();
        form = std::make_unique<MainWindow>();
        // Pages are numbered from 1, so this creates pages 1, 2 and 3, matching the count of 3
        // given below; page 7 in a later test therefore does not exist.
        for (int n = 1; n <= 3; ++n)
            form->part<PageStack>().createPage(n);
        // One tab per page, unnamed.
        form->part<PageStack>().setPageCount(3);
        // After the reset page 1 still counts as empty in PageEmptiness, whose message describes
        // the caption as "-".
        form->part<PageStack>().resetPageCaptions();
    }

    // Kept only to read the recorded messages; no test deletes it.
    ScriptedDialogs *dialogs = nullptr;
    // Owned by the fixture, so each test starts with a fresh window and destroys it when it ends.
    std::unique_ptr<MainWindow> form;
};

TEST_F(PageElements, LookupCreatesMissingElementHiddenOnItsPage)
{
    // findElement only searches, so this proves the field is absent before getTextField creates
    // it.
    ASSERT_EQ(form->part<PageStack>().findElement(QStringLiteral("page3rich5")), nullptr);
    // Element names follow page<page>rich<number>, and the new field is placed on the widget named
    // Page<page>, hidden, with a 1x1 geometry at (10, 10).
    RichEdit *t = form->part<PageStack>().getTextField(3, 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectName(), QStringLiteral("page3rich5"));
    EXPECT_TRUE(t->isHidden());
    EXPECT_EQ(t->geometry(), QRect(10, 10, 1, 1));
    EXPECT_EQ(t->parentWidget()->objectName(), QStringLiteral("Page3"));
    // A second lookup finds the same element instead of creating another.
    EXPECT_EQ(form->part<PageStack>().getTextField(3, 5), t);

    SingleLineEdit *d = form->part<PageStack>().getDescriptionLine(2, 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget()->objectName(), QStringLiteral("Page2"));
    EXPECT_TRUE(d->isHidden());
    // A title line takes only a page number; its bold font tells it apart from the description
    // lines.
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(1);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font().bold());
    EXPECT_FALSE(d->font().bold());
    // Creating missing elements is no error, so no message may have been raised.
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(PageElements, FieldTextIsLaidOutLikeTheWindowsText)
{
    // Latin text is laid out without OpenType shaping all over the program, the fields'
    // documents included, also after the fields' font changes.
    ASSERT_TRUE(QApplication::font().styleStrategy() & QFont::PreferNoShaping);
    // The field is created after the application font was checked, so its document must pick up
    // the no-shaping strategy as well.
    RichEdit *t = form->part<PageStack>().getTextField(1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->document()->defaultFont().styleStrategy() & QFont::PreferNoShaping);
    // The field's font is changed to another family, and its document's default font must still
    // keep the strategy afterwards.
    QFont other = t->font();
    other.setFamily(QStringLiteral("Courier New"));
    t->setFont(other);
    EXPECT_TRUE(t->document()->defaultFont().styleStrategy() & QFont::PreferNoShaping);
    EXPECT_TRUE(form->part<PageStack>().getTitleLine(1)->font().styleStrategy() & QFont::PreferNoShaping);
}

TEST_F(PageElements, LookupOnPageThatDoesNotExistReportsFatalError)
{
    // Page 7 lies beyond the three pages, so the lookup gives null and raises two messages in
    // order: the exception text from creation, then the fatal error naming page 7 and Feldnr 1.
    EXPECT_EQ(form->part<PageStack>().getTextField(7, 1), nullptr);
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Exception in createTextFieldRichEdit: ")));
    EXPECT_EQ(dialogs->shown[1].text, QStringLiteral("Fatal Error! Could not create Field for Page 7, Feldnr: 1"));
}

TEST_F(PageElements, IdentificationAndNavigation)
{
    RichEdit *t1 = form->part<PageStack>().getTextField(2, 1);
    RichEdit *t2 = form->part<PageStack>().getTextField(2, 2);
    SingleLineEdit *d2 = form->part<PageStack>().getDescriptionLine(2, 2);
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(2);
    // Kinds are 0 for a title line, 1 for a description line and 2 for a text field; a title line
    // reports number 1 and the page it sits on.
    EXPECT_EQ(form->part<PageStack>().getKindOfQuilloryElement(title), 0);
    EXPECT_EQ(form->part<PageStack>().getKindOfQuilloryElement(d2), 1);
    EXPECT_EQ(form->part<PageStack>().getKindOfQuilloryElement(t2), 2);
    EXPECT_EQ(form->part<PageStack>().getNumberOfQuilloryElement(title), 1);
    EXPECT_EQ(form->part<PageStack>().getPageNumberOfQuilloryElement(title), 2);

    // A field maps to the description line with the same number, while a description line asked
    // for its own line gives null.
    EXPECT_EQ(form->part<PageStack>().getDescriptionLineOfElement(t2), d2);
    EXPECT_EQ(form->part<PageStack>().getDescriptionLineOfElement(d2), nullptr); // itself
    // A description line maps to its field of the same number and the title to field 1, while a
    // field asked for its own field gives null.
    EXPECT_EQ(form->part<PageStack>().getTextFieldOfElement(d2), t2);
    EXPECT_EQ(form->part<PageStack>().getTextFieldOfElement(title), t1);
    EXPECT_EQ(form->part<PageStack>().getTextFieldOfElement(t2), nullptr);

    t1->show();
    t2->show();
    EXPECT_EQ(form->part<PageStack>().getNextQuilloryElement(t1), t2);
    d2->show();
    EXPECT_EQ(form->part<PageStack>().getNextQuilloryElement(t1), d2);
    EXPECT_EQ(form->part<PageStack>().getLastVisibleTextField(2), t2);
    // Nothing follows the last visible text field, not even a hidden element.
    EXPECT_EQ(form->part<PageStack>().getNextQuilloryElement(t2), nullptr); // last visible text field
    EXPECT_EQ(form->part<PageStack>().getFirstElementBelowTitle(2), t1);
    form->part<PageStack>().getDescriptionLine(2, 1)->show();
    EXPECT_EQ(form->part<PageStack>().getFirstElementBelowTitle(2), form->part<PageStack>().getDescriptionLine(2, 1));
}

TEST_F(PageElements, PageEmptiness)
{
    RichEdit *t = form->part<PageStack>().getTextField(1, 1);
    t->show();
    EXPECT_TRUE(form->part<PageStack>().isPageEmpty(1)) << "caption \"-\" and empty fields";

    // Captions are judged with their blanks trimmed: " x " makes the page non-empty, while two
    // spaces leave it empty.
    form->part<PageStack>().tabs()->setCaption(0, QStringLiteral(" x "));
    EXPECT_FALSE(form->part<PageStack>().isPageEmpty(1)) << "caption \" x \"";
    form->part<PageStack>().tabs()->setCaption(0, QStringLiteral("  "));
    EXPECT_TRUE(form->part<PageStack>().isPageEmpty(1));

    // Tabs, carriage returns and line feeds count as blank, just as spaces do.
    t->setPlainText(QStringLiteral(" \t\r\n "));
    EXPECT_TRUE(form->part<PageStack>().isPageEmpty(1)) << "blanks and control characters only";

    // A hidden title does not count, a visible one does.
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(1);
    // The title line is still hidden here, so its text alone leaves the page empty.
    title->setText(QStringLiteral("Title"));
    EXPECT_TRUE(form->part<PageStack>().isPageEmpty(1));
    title->show();
    EXPECT_FALSE(form->part<PageStack>().isPageEmpty(1));
    title->clear();

    // A hidden description line does not count, a visible one does; hidden fields count too.
    RichEdit *hiddenField = form->part<PageStack>().getTextField(1, 2);
    SingleLineEdit *d2 = form->part<PageStack>().getDescriptionLine(1, 2);
    d2->setText(QStringLiteral("desc"));
    EXPECT_TRUE(form->part<PageStack>().isPageEmpty(1));
    d2->show();
    EXPECT_FALSE(form->part<PageStack>().isPageEmpty(1));
    d2->hide();
    hiddenField->setPlainText(QStringLiteral("hidden note"));
    EXPECT_FALSE(form->part<PageStack>().isPageEmpty(1));
    hiddenField->clear();

    // isCategoryEmpty covers every page, so text in a field on page 3 alone makes the category
    // non-empty.
    EXPECT_TRUE(form->part<PageStack>().isCategoryEmpty());
    form->part<PageStack>().getTextField(3, 1)->setPlainText(QStringLiteral("x"));
    EXPECT_FALSE(form->part<PageStack>().isCategoryEmpty());
}

TEST_F(PageElements, FieldHoldingOnlyAPictureIsNotEmpty)
{
    RichEdit *t = form->part<PageStack>().getTextField(1, 1);
    // A 4x4 image is registered as a document resource under a name and then inserted by that
    // name, so the field holds one embedded object and no text.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    t->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("img://1")), img);
    QTextImageFormat f;
    f.setName(QStringLiteral("img://1"));
    QTextCursor(t->document()).insertImage(f);
    EXPECT_EQ(t->countEmbeddedObjects(), 1);
    // The embedded object alone is enough to make both the field and its page non-empty.
    EXPECT_FALSE(form->part<PageStack>().isTextFieldEmpty(t));
    EXPECT_FALSE(form->part<PageStack>().isPageEmpty(1));
}

TEST_F(PageElements, HideEmptyFieldsRenumbersOrRefuses)
{
    for (int m = 1; m <= 4; ++m) {
        form->part<PageStack>().getTextField(2, m)->show();
        form->part<PageStack>().getDescriptionLine(2, m)->show();
    }
    // The fields with content are 2 and 4 by their text and 3 by its description line alone, three
    // in all.
    form->part<PageStack>().getTextField(2, 2)->setPlainText(QStringLiteral("second"));
    form->part<PageStack>().getTextField(2, 4)->setPlainText(QStringLiteral("fourth"));
    form->part<PageStack>().getDescriptionLine(2, 3)->setText(QStringLiteral("described"));

    // Three fields hold something: a design with two fields cannot take them.
    EXPECT_FALSE(form->part<PageStack>().hideEmptyFields(2, 2));
    EXPECT_FALSE(form->part<PageStack>().getTextField(2, 1)->isHidden());

    form->part<PageStack>().getDescriptionLine(2, 3)->clear();
    EXPECT_TRUE(form->part<PageStack>().hideEmptyFields(2, 2));
    // The two filled fields are now fields 1 and 2, the emptied ones follow hidden.
    EXPECT_EQ(form->part<PageStack>().getTextField(2, 1)->plainText(), QStringLiteral("second"));
    EXPECT_EQ(form->part<PageStack>().getTextField(2, 2)->plainText(), QStringLiteral("fourth"));
    EXPECT_FALSE(form->part<PageStack>().getTextField(2, 1)->isHidden());
    EXPECT_FALSE(form->part<PageStack>().getTextField(2, 2)->isHidden());
    EXPECT_TRUE(form->part<PageStack>().getTextField(2, 3)->isHidden());
    EXPECT_TRUE(form->part<PageStack>().getDescriptionLine(2, 3)->isHidden());
    EXPECT_TRUE(form->part<PageStack>().getTextField(2, 4)->isHidden());
    // Description lines travel with their fields.
    EXPECT_FALSE(form->part<PageStack>().getDescriptionLine(2, 1)->isHidden());
}

TEST_F(PageElements, ClearAllTitleAndDescriptionLinesKeepsVisibility)
{
    SingleLineEdit *title = form->part<PageStack>().getTitleLine(1);
    // The description line is given text and a font colour, and the title line also a background
    // colour and visibility, so the reset of each can be checked.
    SingleLineEdit *d = form->part<PageStack>().getDescriptionLine(2, 1);
    title->setText(QStringLiteral("T"));
    title->show();
    title->setBackgroundColor(Qt::yellow);
    d->setText(QStringLiteral("D"));
    d->setFontColor(Qt::red);
    // Page 2 has no title line (a page still kept as data); page 3's is cleared all the same.
    SingleLineEdit *title3 = form->part<PageStack>().getTitleLine(3);
    title3->setText(QStringLiteral("T3"));
    // Texts are emptied, the background goes back to white and the font colour to black, while a
    // title line that was shown stays shown.
    form->part<PageStack>().clearAllTitleAndDescriptionLines();
    EXPECT_TRUE(title3->text().isEmpty());
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_EQ(title->backgroundColor(), QColor(Qt::white));
    EXPECT_FALSE(title->isHidden());
    EXPECT_TRUE(d->text().isEmpty());
    EXPECT_EQ(d->fontColor(), QColor(Qt::black));
}
