// The main window's page layout and scaling: lays out pages by their designs, places the
// window's controls by size class and applies the font sizes and the text zoom.
#include "app/QLEditorMainSRC.h"
#include "layout/CoordinatesLibrary.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <stdexcept>

// ------------------------------------------------------------------ page designs

int TForm1::getPageDesign(int page) const
{
    return (page >= 1 && page <= kMaxPages) ? PageLayouts[size_t(page - 1)].Design : 0;
}

void TForm1::makePageDesign(int page, int design)
{
    try {
        if (page < 1 || page > kMaxPages)
            throw std::out_of_range("page number");
        while (m_highestCreatedPage < page)
            createPage(m_highestCreatedPage + 1);
        TPageLayout &layout = PageLayouts[size_t(page - 1)];
        layout.Design = quint8(design);
        const PageDesigns::TPagePlacement plan = PageDesigns::planPageDesign(scaling.grid, design, layout);
        SingleLineEdit *title = getTitleLine(page);
        if (!title)
            throw std::runtime_error("title line");
        title->setGeometry(plan.titleRect);
        title->show();
        switch (plan.kind) {
        case PageDesigns::TPlacementKind::TitleOnly:
            return;
        case PageDesigns::TPlacementKind::Freeform:
            for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
                auto *field = qobject_cast<RichEdit *>(findElement(ElementNames::textField(page, row.field)));
                if (!field)
                    break;
                if (row.fieldVisible) {
                    field->setGeometry(row.fieldRect);
                    field->show();
                } else {
                    field->hide();
                }
                if (row.showDescription)
                    showDescriptionLine(field);
                else
                    hideDescriptionLine(field);
            }
            return;
        case PageDesigns::TPlacementKind::Fixed:
            for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
                RichEdit *field = getTextField(page, row.field);
                if (!field)
                    throw std::runtime_error("text field");
                field->setGeometry(row.fieldRect);
                field->show();
                if (row.showDescription)
                    showDescriptionLine(field);
                else
                    hideDescriptionLine(field);
                if (row.copyDescriptionToTitle)
                    copyDescriptionLineToTitleLineInSpecialCases(page, field);
            }
            if (plan.hideFrom > 0)
                makeAllFollowingPageElementsInvisible(page, plan.hideFrom);
            return;
        }
    } catch (const std::exception &) {
        showException(QStringLiteral("makePageDesign"));
    }
}

void TForm1::applyAllPageDesigns()
{
    for (int t = 0; t < pageCount; ++t) {
        const int page = tabToPage[t] + 1;
        makePageDesign(page, getPageDesign(page));
    }
}

void TForm1::showDescriptionLine(QWidget *field)
{
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field));
    if (!d)
        return;
    d->setGeometry(PageDesigns::descriptionLineRect(field->geometry(), scaling.grid));
    d->show();
}

void TForm1::hideDescriptionLine(QWidget *field)
{
    if (auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field)))
        d->hide();
}

void TForm1::copyDescriptionLineToTitleLineInSpecialCases(int page, QWidget *field)
{
    try {
        auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field));
        SingleLineEdit *title = getTitleLine(page);
        if (!d || !title)
            return;
        if (!PageDesigns::shouldCopyDescriptionToTitle(d->text(), !title->isHidden(), title->text()))
            return;
        title->setText(d->text());
        title->setFontColor(d->fontColor());
        title->setBackgroundColor(d->backgroundColor());
        d->clear();
        d->setFontColor(Qt::black);
        d->setBackgroundColor(Qt::white);
    } catch (const std::exception &) {
        showException(QStringLiteral("copyDescriptionLineToTitleLineInSpecialCases"));
    }
}

void TForm1::makeAllFollowingPageElementsInvisible(int page, int from)
{
    if (!PageDesigns::isValidFollowingStart(from) || page < 1 || page > kMaxPages)
        return;
    TPageLayout &layout = PageLayouts[size_t(page - 1)];
    for (int i = from; i <= kMaxFields; ++i) {
        if (QWidget *field = findElement(ElementNames::textField(page, i))) {
            field->hide();
            hideDescriptionLine(field);
        }
        layout.field(i).FieldVisible = false;
        layout.field(i).DescriptionVisible = false;
    }
}

// ------------------------------------------------------------------ window scaling

void TForm1::FormResize()
{
    if (isStarting)
        return;
    if (renameMode != 0) {
        finishRename();
        QCoreApplication::processEvents();
    }
    layoutWindow();
    if (isSizing)
        makePageDesign(currentPage(), getPageDesign(currentPage()));
    else
        applyAllPageDesigns();
}

int TForm1::currentPage() const
{
    return ntbNotebook->pageIndex() + 1;
}

void TForm1::layoutWindow()
{
    computeScaling();
    placeControls();
    FormResizeOnlyFonts();
}

void TForm1::computeScaling()
{
    ZoomHelper::TScalingInput in;
    in.windowHeight = frameGeometry().height();
    in.clientWidth = width();
    in.clientHeight = height();
    const QScreen *s = screen();
    in.screenHeight = s ? s->size().height() : 768;
    in.tabStripHeight = User.userZoomPagesHeight;
    scaling = ZoomHelper::computeScaling(in);
    textZoom = scaling.textZoom;
}

void TForm1::placeControls()
{
    const auto &c = scaling.constants();
    auto place = [this](QWidget *w, QStringView name) { w->setGeometry(ZoomHelper::getControlRect(name, scaling)); };
    place(ntbNotebook, u"ntbNotebook");
    place(AdvTabSet, u"AdvTabSet");
    AdvTabSet->setStartMargin(-8);
    AdvTabSet->setTabMargins(22, 18);
    place(ButtonNewTab, u"ButtonNewTab");
    place(ButtonDeleteTab, u"ButtonDeleteTab");
    place(edtSearchBox, u"edtSearchBox");
    place(ButtonStartSearch, u"ButtonStartSearch");
    place(ImageTitelIconsBackground, u"ImageTitelIconsBackground");
    place(ButtonAuswahl, u"ButtonAuswahl");
    place(ButtonHome, u"ButtonHome");
    place(ButtonPfeilZurueck, u"ButtonPfeilZurueck");
    place(ButtonPfeilVor, u"ButtonPfeilVor");
    place(ComboBoxBrowserHistory, u"ComboBoxBrowserHistory");
    place(ButtonEinstellungen, u"ButtonEinstellungen");
    if (renameMode == 1)
        place(edtRename, u"edtRename");
    // Large pictures in the biggest size class, small ones otherwise.
    const QSize icon = c.largeIcons ? QSize(c.buttonSize - 8, c.iconBarHeight - 8) : QSize(30, 32).boundedTo(
                                                                                          QSize(c.buttonSize - 4, c.iconBarHeight - 4));
    for (QToolButton *b : {ButtonAuswahl, ButtonHome, ButtonPfeilZurueck, ButtonPfeilVor, ButtonStartSearch,
                           ButtonEinstellungen}) {
        b->setFixedSize(c.buttonSize, c.iconBarHeight);
        b->setIconSize(icon);
    }
    ButtonNewTab->setIconSize(QSize(32, 32));
    ButtonDeleteTab->setIconSize(QSize(32, 32));
    ComboBoxBrowserHistory->lineEdit() ? ComboBoxBrowserHistory->lineEdit()->deselect() : void();
}

void TForm1::FormResizeOnlyFonts()
{
    isApplyingFonts = true;
    try {
        textFontSize = ZoomHelper::fontSizeFor(u"TextField", User.userFontSizeTextFields, scaling);
        for (int n = 1; n <= m_highestCreatedPage; ++n) {
            for (int m = 1; m <= kMaxFields; ++m) {
                auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(n, m)));
                if (!t)
                    break;
                t->setZoomPercent(textZoom);
                if (t->lineCount() < 2 && t->plainText().trimmed().isEmpty()) {
                    QFont f = t->font();
                    f.setPointSize(textFontSize);
                    t->setFont(f);
                    t->document()->setDefaultFont(f);
                }
            }
        }
        titleFontSize = ZoomHelper::fontSizeFor(u"Title", User.userFontSizeDescriptions, scaling);
        descFontSize = ZoomHelper::fontSizeFor(u"Description", User.userFontSizeDescriptions, scaling);
        for (int n = 1; n <= m_highestCreatedPage; ++n) {
            if (QWidget *title = findElement(ElementNames::titleLine(n))) {
                QFont f = title->font();
                f.setPointSize(std::max(1, titleFontSize));
                title->setFont(f);
            }
            for (int m = 1; m <= kMaxFields; ++m) {
                QWidget *d = findElement(ElementNames::descriptionLine(n, m));
                if (!d)
                    break;
                QFont f = d->font();
                f.setPointSize(std::max(1, descFontSize));
                d->setFont(f);
            }
        }
        QFont tabFont = AdvTabSet->font();
        tabFont.setPointSize(std::max(1, ZoomHelper::fontSizeFor(u"AdvTabSet", User.userFontSizePageTabs, scaling)));
        AdvTabSet->setFont(tabFont);
        QFont searchFont = edtSearchBox->font();
        searchFont.setPointSize(std::max(1, ZoomHelper::fontSizeFor(u"edtSearchBox", 0, scaling)));
        edtSearchBox->setFont(searchFont);
        ComboBoxBrowserHistory->setFont(searchFont);
    } catch (const std::exception &) {
        settingsChanged = true;
        showException(QStringLiteral("FormResizeOnlyFonts"));
    }
    isApplyingFonts = false;
}

void TForm1::ApplyOnlyFontName()
{
    isApplyingFonts = true;
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        for (int m = 1; m <= kMaxFields; ++m) {
            auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(n, m)));
            if (!t)
                break;
            if (t->lineCount() < 2 && t->plainText().trimmed().isEmpty()) {
                QFont f = t->font();
                f.setFamily(User.userFontMain);
                t->setFont(f);
                t->document()->setDefaultFont(f);
            }
        }
        if (QWidget *title = findElement(ElementNames::titleLine(n))) {
            QFont f = title->font();
            f.setFamily(User.userFontMain);
            title->setFont(f);
        }
        for (int m = 1; m <= kMaxFields; ++m) {
            QWidget *d = findElement(ElementNames::descriptionLine(n, m));
            if (!d)
                break;
            QFont f = d->font();
            f.setFamily(User.userFontMain);
            d->setFont(f);
        }
    }
    for (QWidget *w : {static_cast<QWidget *>(AdvTabSet), static_cast<QWidget *>(edtSearchBox),
                       static_cast<QWidget *>(ComboBoxBrowserHistory)}) {
        QFont f = w->font();
        f.setFamily(User.userFontMain);
        w->setFont(f);
    }
    isApplyingFonts = false;
}
