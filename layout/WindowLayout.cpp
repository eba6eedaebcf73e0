// The main window's page layout and scaling: lays out pages by their designs, places the
// window's controls by size class and applies the font sizes and the text zoom.
#include "app/MainWindow.h"
#include "layout/Coordinates.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

// ------------------------------------------------------------------ page designs

int MainWindow::getPageDesign(int page) const
{
    return (page >= 1 && page <= kMaxPages) ? PageLayouts[size_t(page - 1)].Design : 0;
}

namespace {
// The description line of field m of page p if it exists; a missing one counts as hidden.
SingleLineEdit *existingDescriptionLine(const MainWindow &form, int page, int field)
{
    return qobject_cast<SingleLineEdit *>(form.findElement(ElementNames::descriptionLine(page, field)));
}

void hideIfShown(QWidget *w)
{
    if (w && !w->isHidden())
        w->hide();
}

// Bounds are set only when they change: an unchanged element costs no layout and no repaint.
void setBounds(QWidget *w, const QRect &r)
{
    if (w->geometry() != r)
        w->setGeometry(r);
}

void showIfHidden(QWidget *w)
{
    if (w->isHidden())
        w->show();
}
} // namespace

void MainWindow::makePageDesign(int page, int design)
{
    // A page or element that cannot be had is an internal error: the layout stops there.
    const auto fail = [this] { showException(QStringLiteral("makePageDesign")); };
    if (page < 1 || page > kMaxPages)
        return fail();
    while (m_highestCreatedPage < page)
        createPage(m_highestCreatedPage + 1);
    TPageLayout &layout = PageLayouts[size_t(page - 1)];
    layout.Design = quint8(design);
    // A page kept as data is laid out when it is built.
    if (isPagePending(page))
        return;
    PageDesigns::TPagePlacement plan;
    PageDesigns::planPageDesign(scaling.grid, design, layout, plan);
    SingleLineEdit *title = getTitleLine(page);
    if (!title)
        return fail();
    showIfHidden(title);
    setBounds(title, plan.titleRect);
    if (plan.kind == PageDesigns::TPlacementKind::TitleOnly)
        return; // the fields keep their state
    const bool freeform = plan.kind == PageDesigns::TPlacementKind::Freeform;
    for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
        RichEdit *field = freeform ? findPageTextField(page, row.field) : getTextField(page, row.field);
        if (!field) {
            if (freeform)
                break; // a freeform page ends at its first missing field
            return fail();
        }
        if (!row.fieldVisible) {
            hideIfShown(field);
            hideIfShown(existingDescriptionLine(*this, page, row.field));
            continue;
        }
        setBounds(field, row.fieldRect);
        showIfHidden(field);
        if (row.showDescription) {
            SingleLineEdit *d = getDescriptionLine(page, row.field);
            if (!d)
                return fail();
            setBounds(d, row.descriptionRect);
            showIfHidden(d);
        } else {
            hideIfShown(existingDescriptionLine(*this, page, row.field));
        }
        if (row.copyDescriptionToTitle)
            copyDescriptionLineToTitleLineInSpecialCases(page, field);
    }
    if (plan.hideFrom > 0)
        makeAllFollowingPageElementsInvisible(page, plan.hideFrom);
}

void MainWindow::applyAllPageDesigns()
{
    // Every field goes back to its place: the full-page view ends.
    if (isFullPageActive()) {
        turnMaximizeModeOff(); // lays out all pages itself
        return;
    }
    // The pages that waited during a border drag take their font sizes first.
    if (fontsPending && !isSizing)
        applyFontSizes();
    for (int t = 0; t < pageCount && t < kMaxPages; ++t) {
        const int page = tabToPage[t] + 1;
        makePageDesign(page, getPageDesign(page));
    }
}

void MainWindow::showDescriptionLine(QWidget *field)
{
    if (!field)
        return;
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field));
    if (!d)
        return;
    setBounds(d, PageDesigns::descriptionLineRect(field->geometry(), scaling.grid));
    showIfHidden(d);
}

void MainWindow::hideDescriptionLine(QWidget *field)
{
    if (!field)
        return;
    // Only an existing line can be on screen; a missing one is not created just to be hidden.
    const int page = getPageNumberOfQuilloryElement(field);
    const int number = ElementNames::trailingNumber(field->objectName());
    if (page >= 1 && number >= 1 && getKindOfQuilloryElement(field) == int(ElementKind::TextField))
        hideIfShown(existingDescriptionLine(*this, page, number));
}

void MainWindow::copyDescriptionLineToTitleLineInSpecialCases(int page, QWidget *field)
{
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field));
    SingleLineEdit *title = getTitleLine(page);
    if (!d || !title)
        return;
    if (!PageDesigns::shouldCopyDescriptionToTitle(d->text(), !title->isHidden(), title->text()))
        return;
    title->setText(d->text());
    title->setFontColor(d->fontColor());
    title->setBackgroundColor(d->backgroundColor());
    d->clearToDefault();
}

void MainWindow::makeAllFollowingPageElementsInvisible(int page, int from)
{
    if (!PageDesigns::isValidFollowingStart(from) || page < 1 || page > kMaxPages)
        return;
    TPageLayout &layout = PageLayouts[size_t(page - 1)];
    for (int i = from; i <= kMaxFields; ++i) {
        RichEdit *field = findPageTextField(page, i);
        if (!field)
            continue;
        hideIfShown(field);
        hideIfShown(existingDescriptionLine(*this, page, i));
        layout.field(i).FieldVisible = false;
        layout.field(i).DescriptionVisible = false;
    }
}

// ------------------------------------------------------------------ window scaling

void MainWindow::windowResized()
{
    if (isStarting || isFullPageActive() || isFreeformActive())
        return;
    if (renameMode != RenameMode::None) {
        finishRename();
        QCoreApplication::processEvents();
    }
    layoutWindow();
    if (isSizing) {
        // During a border drag only the page on screen follows; the rest waits for its end.
        const int page = currentPage();
        makePageDesign(page, getPageDesign(page));
    } else {
        applyAllPageDesigns();
    }
}

int MainWindow::currentPage() const
{
    return ntbNotebook->pageIndex() + 1;
}

void MainWindow::layoutWindow()
{
    computeScaling();
    placeControls();
    applyFontSizes();
}

void MainWindow::computeScaling()
{
    WindowScaling::TScalingInput in;
    in.windowHeight = frameGeometry().height();
    scaledFrameHeight = in.windowHeight;
    in.clientWidth = width();
    in.clientHeight = height() - conflictBarHeight(); // the conflict bar sits above the pages
    const QScreen *s = screen();
    in.screenHeight = s ? s->size().height() : 768;
    in.tabStripHeight = user().userZoomPagesHeight;
    scaling = WindowScaling::computeScaling(in);
    textZoom = scaling.textZoom;
}

void MainWindow::placeControls()
{
    const auto &c = scaling.constants();
    // Everything below the icon bar moves down by the conflict bar's height.
    auto place = [this, shift = conflictBarHeight()](QWidget *w, QStringView name) {
        const QRect r = WindowScaling::getControlRect(name, scaling);
        setBounds(w, r.top() >= scaling.constants().iconBarHeight ? r.translated(0, shift) : r);
    };
    place(ntbNotebook, u"ntbNotebook");
    place(AdvTabSet, u"AdvTabSet");
    AdvTabSet->setStartMargin(-8);
    AdvTabSet->setTabMargins(22, 18);
    place(newTabButton, u"newTabButton");
    place(deleteTabButton, u"deleteTabButton");
    place(edtSearchBox, u"edtSearchBox");
    const QList<QToolButton *> iconBar{designButton,  homeButton,        backButton,
                                       forwardButton, searchButton, settingsButton};
    // The icon-bar buttons keep exactly the size of the class.
    for (QToolButton *b : iconBar) {
        if (b->minimumSize() != QSize(c.buttonSize, c.iconBarHeight)
            || b->maximumSize() != QSize(c.buttonSize, c.iconBarHeight))
            b->setFixedSize(c.buttonSize, c.iconBarHeight);
    }
    place(searchButton, u"searchButton");
    place(iconBarBackground, u"iconBarBackground");
    place(designButton, u"designButton");
    place(homeButton, u"homeButton");
    place(backButton, u"backButton");
    place(forwardButton, u"forwardButton");
    place(ComboBoxBrowserHistory, u"ComboBoxBrowserHistory");
    place(settingsButton, u"settingsButton");
    // Large pictures in the biggest size class, small ones otherwise.
    const QSize icon = c.largeIcons ? QSize(c.buttonSize - 8, c.iconBarHeight - 8)
                                    : QSize(30, 32).boundedTo(QSize(c.buttonSize - 4, c.iconBarHeight - 4));
    for (QToolButton *b : iconBar) {
        if (b->iconSize() != icon)
            b->setIconSize(icon);
    }
    newTabButton->setIconSize(QSize(32, 32));
    deleteTabButton->setIconSize(QSize(32, 32));
    if (QLineEdit *line = ComboBoxBrowserHistory->lineEdit())
        line->deselect();
    placeConflictBar();
}

namespace {
// Fewer than two lines and nothing but blanks: such a field takes new font names and sizes,
// a field with content keeps its own.
bool isBlankField(const RichEdit *t)
{
    auto blankSoFar = [](const QTextDocument *doc) {
        if (doc->blockCount() > 1)
            return false;
        const QString text = doc->firstBlock().text();
        return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isSpace(); });
    };
    // A field still reading its text: a second paragraph or a character already read stays.
    if (t->isReading() && !blankSoFar(t->documentReadSoFar()))
        return false;
    const QTextDocument *doc = t->document();
    if (!blankSoFar(doc))
        return false;
    return doc->firstBlock().text().isEmpty() || t->lineCount() < 2;
}

// Gives a blank field the font (size or name) for what is typed next: the field's font, the
// format of its paragraph mark, and the attributes of its whole text, after which the
// selection is collapsed.
void applyBlankFieldFont(RichEdit *t, const QFont &font, const QTextCharFormat &mark,
                         const RichEdit::CharFormat &format, int mask)
{
    if (t->font() != font)
        t->setFont(font);
    QTextCursor block(t->document());
    QTextCharFormat merged = block.blockCharFormat();
    merged.merge(mark);
    if (merged != block.blockCharFormat())
        block.mergeBlockCharFormat(mark);
    if (t->textLength() == 0) {
        // Nothing to select: the attributes go to the insertion point, which a new cursor
        // would forget, so the caret stays where it is.
        t->setSelectionCharFormat(format, mask);
        return;
    }
    t->selectAll();
    t->setSelectionCharFormat(format, mask);
    t->setSelection(0, 0);
}

void setPointSize(QWidget *w, int size)
{
    size = std::max(1, size);
    if (w->font().pointSize() == size)
        return;
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

void setFamily(QWidget *w, const QString &family)
{
    if (w->font().family() == family)
        return;
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}
} // namespace

void MainWindow::applyFontSizes()
{
    isApplyingFonts = true;
    textFontSize = WindowScaling::fontSizeFor(u"TextField", user().userFontSizeTextFields, scaling);
    titleFontSize = WindowScaling::fontSizeFor(u"Title", user().userFontSizeDescriptions, scaling);
    descFontSize = WindowScaling::fontSizeFor(u"Description", user().userFontSizeDescriptions, scaling);
    RichEdit::CharFormat sized;
    sized.size = std::max(1, textFontSize);
    QTextCharFormat sizedMark;
    sizedMark.setFontPointSize(sized.size);
    // During a border drag the pages behind the shown one wait for its end, as their layout does.
    const int onlyPage = isSizing ? currentPage() : 0;
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (onlyPage != 0 && n != onlyPage)
            continue;
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = findPageTextField(n, m);
            if (!t)
                break;
            t->setZoomPercent(textZoom);
            if (!isBlankField(t))
                continue; // a field with content keeps its sizes
            // A blank field that has the size already, for itself and for what is typed,
            // is left alone.
            const QTextCharFormat typed = t->textCursor().charFormat();
            const QTextCharFormat mark = QTextCursor(t->document()).blockCharFormat();
            auto hasSize = [&](const QTextCharFormat &f) {
                return !f.hasProperty(QTextFormat::FontPointSize) || int(f.fontPointSize()) == sized.size;
            };
            if (t->font().pointSize() == sized.size && hasSize(typed) && hasSize(mark))
                continue;
            QFont f = t->font();
            f.setPointSize(sized.size);
            applyBlankFieldFont(t, f, sizedMark, sized, RichEdit::FieldSize);
        }
        if (QWidget *title = findElement(ElementNames::titleLine(n)))
            setPointSize(title, titleFontSize);
        for (int m = 1; m <= kMaxFields; ++m) {
            QWidget *d = findElement(ElementNames::descriptionLine(n, m));
            if (!d)
                break;
            setPointSize(d, descFontSize);
        }
    }
    fontsPending = onlyPage != 0;
    // The strip draws the current tab with the same font as the others.
    setPointSize(AdvTabSet, WindowScaling::fontSizeFor(u"AdvTabSet", user().userFontSizePageTabs, scaling));
    const int searchSize = WindowScaling::fontSizeFor(u"edtSearchBox", 0, scaling);
    setPointSize(edtSearchBox, searchSize);
    setPointSize(ComboBoxBrowserHistory, searchSize);
    // The freeform label gets its size once freeform mode has its controls.
    isApplyingFonts = false;
}

void MainWindow::applyOnlyFontName()
{
    isApplyingFonts = true;
    RichEdit::CharFormat named;
    named.name = user().userFontMain;
    QTextCharFormat namedMark;
    namedMark.setFontFamilies(QStringList{user().userFontMain});
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = findPageTextField(n, m);
            if (!t)
                break;
            if (!isBlankField(t))
                continue;
            QFont f = t->font();
            f.setFamily(user().userFontMain);
            applyBlankFieldFont(t, f, namedMark, named, RichEdit::FieldName);
        }
    }
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (QWidget *title = findElement(ElementNames::titleLine(n)))
            setFamily(title, user().userFontMain);
        for (int m = 1; m <= kMaxFields; ++m) {
            QWidget *d = findElement(ElementNames::descriptionLine(n, m));
            if (!d)
                break;
            setFamily(d, user().userFontMain);
        }
    }
    // The freeform controls take the name once freeform mode has them.
    for (QWidget *w : {static_cast<QWidget *>(AdvTabSet), static_cast<QWidget *>(edtSearchBox),
                       static_cast<QWidget *>(ComboBoxBrowserHistory)})
        setFamily(w, user().userFontMain);
    isApplyingFonts = false;
}
