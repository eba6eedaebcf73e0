// The pages of the open category in the main window: a loaded category's pages are kept as
// data and built lazily, only the page on screen gets its widgets after a load; every other page
// stays in its model (pendingPages) until it is shown or an operation addresses one of its
// elements. A page that was never built is written back from its model unchanged.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "navigation/HistoryBox.h"
#include "layout/Coordinates.h"
#include "layout/FullPageView.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "storage/CategoryFormat.h"
#include "storage/CategorySession.h"
#include "storage/StorageMessages.h"

#include <QLineEdit>

using namespace storage;

namespace {

TColorValue colorOf(const QColor &c)
{
    return colorValueFromQColor(c);
}

} // namespace

// ------------------------------------------------------------------ lazy pages

bool MainWindow::isPagePending(int N) const
{
    return N >= 1 && N <= kMaxPages && pendingPages[size_t(N - 1)].has_value();
}

void MainWindow::ensurePageBuilt(int N)
{
    if (!isPagePending(N))
        return;
    // Take the model out first: building looks up the page's elements again.
    const CategoryPage page = std::move(*pendingPages[size_t(N - 1)]);
    pendingPages[size_t(N - 1)].reset();
    buildPageFromModel(N, page);
}

void MainWindow::buildPageFromModel(int N, const CategoryPage &page)
{
    while (m_highestCreatedPage < N)
        createPage(m_highestCreatedPage + 1);
    const bool wasApplying = isApplyingFonts;
    isApplyingFonts = true; // filling the page is not an edit
    // Lines first: laying out the design may move a description into the title line.
    SingleLineEdit *title = getTitleLine(N);
    if (title) {
        if (page.titleVisible) {
            title->setText(page.titleText);
            title->setFontColor(qColorFromColorValue(page.titleTextColor));
            title->setBackgroundColor(qColorFromColorValue(page.titleBackgroundColor));
            title->show();
        } else {
            title->hide();
        }
    }
    const int fields = int(std::min(page.fields.size(), size_t(kMaxFields)));
    for (int k = 1; k <= fields; ++k) {
        const CategoryField &f = page.fields[size_t(k - 1)];
        getTextField(N, k); // a FREEFORM layout places only fields that exist
        if (SingleLineEdit *d = getDescriptionLine(N, k)) {
            // A hidden line keeps the text a FREEFORM page holds for it.
            d->setText(f.descriptionText);
            d->setFontColor(qColorFromColorValue(f.descriptionTextColor));
            d->setBackgroundColor(qColorFromColorValue(f.descriptionBackgroundColor));
            d->setVisible(f.descriptionVisible);
        }
    }
    // Then the fields get their final size before their text arrives, so the text is laid
    // out once, at that size.
    makePageDesign(N, page.design);
    for (int k = 1; k <= fields; ++k) {
        const CategoryField &f = page.fields[size_t(k - 1)];
        RichEdit *t = getTextField(N, k);
        if (!t) {
            showErrorMessage(messages::richEditMissing() + Identity::bugReportSuffix());
            continue;
        }
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, qColorFromColorValue(f.backgroundColor));
        t->setPalette(pal);
        if (!f.isEmpty)
            t->loadContent(f.content);
        else
            t->clearContent();
        t->clearUndoBuffer();
    }
    isApplyingFonts = wasApplying;
}

CategoryPage MainWindow::pageModelFromWindow(int tab)
{
    const int N = tabToPage[tab] + 1;
    if (isPagePending(N)) {
        CategoryPage page = *pendingPages[size_t(N - 1)];
        page.caption = AdvTabSet->caption(tab);
        return page;
    }
    CategoryPage page;
    page.caption = AdvTabSet->caption(tab);
    if (SingleLineEdit *title = getTitleLine(N)) {
        page.titleVisible = !title->isHidden();
        page.titleText = title->text();
        page.titleTextColor = colorOf(title->fontColor());
        page.titleBackgroundColor = colorOf(title->backgroundColor());
    }
    page.design = quint8(getPageDesign(N));
    const int maximum = std::max(1, PageDesigns::getNumberOfFields(page.design));
    const bool freeform = page.design == PageDesigns::FREEFORM;
    for (int m = 1; m <= maximum; ++m) {
        RichEdit *t = findPageTextField(N, m);
        if (!t)
            break;
        if (t->isHidden())
            continue;
        CategoryField f;
        if (auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t))) {
            f.descriptionVisible = !d->isHidden();
            f.descriptionText = d->text();
            f.descriptionTextColor = colorOf(d->fontColor());
            f.descriptionBackgroundColor = colorOf(d->backgroundColor());
        }
        f.backgroundColor = colorOf(t->palette().color(QPalette::Base));
        if (freeform) {
            f.rect = Coordinates::pixelToRelativeRect(t->geometry(), ntbNotebook->width(),
                                                             ntbNotebook->height(), true);
            f.hasPosition = true;
        }
        f.isEmpty = isTextFieldEmpty(t);
        if (!f.isEmpty)
            f.content = t->saveContent();
        page.fields.push_back(std::move(f));
    }
    return page;
}

std::vector<CategoryPage> MainWindow::pageModels()
{
    // A field shown full page is taken from its place on its page.
    const FullPageView::SuspendedForSave fieldsInPlace(*this);
    std::vector<CategoryPage> pages;
    for (int t = 0; t < pageCount; ++t)
        pages.push_back(pageModelFromWindow(t));
    return pages;
}

// ------------------------------------------------------------------ a category shown

void MainWindow::clearWholeCategory()
{
    for (auto &p : pendingPages)
        p.reset();
    clearAllPages();
}

void MainWindow::showCategoryPages(std::vector<CategoryPage> pages)
{
    const int count = std::clamp(int(pages.size()), 1, kMaxPages);
    for (int t = 0; t < kMaxPages; ++t)
        tabToPage[t] = t;
    while (m_highestCreatedPage < count)
        createPage(m_highestCreatedPage + 1);
    setPageCount(count);
    for (int t = 0; t < count && t < int(pages.size()); ++t) {
        CategoryPage &page = pages[size_t(t)];
        AdvTabSet->setCaption(t, page.caption);
        fillLayoutRecord(PageLayouts[size_t(t)], page);
        pendingPages[size_t(t)] = std::move(page);
    }
    // Pages beyond the category keep no model.
    for (int t = int(std::min(pages.size(), size_t(count))); t < kMaxPages; ++t)
        pendingPages[size_t(t)].reset();
}

int MainWindow::currentTab() const
{
    return AdvTabSet->tabIndex();
}

int MainWindow::tabCount() const
{
    return AdvTabSet->itemCount();
}

void MainWindow::showTab(int tab)
{
    AdvTabSet->setTabIndex(tab);
    showSelectedPage();
}

void MainWindow::showLoadedCategory()
{
    edtSearchBox->setFocus();
    int tab = 0;
    if (isStarting && user().userLastPage >= 1 && user().userLastPage <= pageCount)
        tab = user().userLastPage - 1;
    // Select without a detour: setting the index shows (and builds) only that page.
    if (AdvTabSet->tabIndex() == tab)
        showSelectedPage();
    else
        AdvTabSet->setTabIndex(tab);
    const int page = tabToPage[AdvTabSet->tabIndex()] + 1;
    ensurePageBuilt(page);
    for (int m = 1; m <= kMaxFields; ++m) {
        RichEdit *t = findPageTextField(page, m);
        if (!t)
            break;
        t->clearUndoBuffer();
    }
    if (RichEdit *first = findPageTextField(page, 1))
        first->setFocus();
    applyFontSizes();
    updateTitleBar();
    m_historyBox->addToBrowserFilesList({m_session->currentCategoryPath(), quint8(page)});
    m_historyBox->refreshBrowserHistoryComboBox();
    // At start the look waits until the window has been drawn (run after the first paint).
    if (!isStarting)
        scanConflictCopies();
}

