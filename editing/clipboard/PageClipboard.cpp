// Copying a page to the clipboard and pasting pages and whole categories from it, also
// between instances.
#include "editing/clipboard/PageClipboard.h"

#include "app/Identity.h"
#include "layout/PageStack.h"
#include "platform/Messages.h"
#include "storage/CategorySession.h"
#include "editing/clipboard/PageClipboardText.h"
#include "layout/PageDesigns.h"
#include "platform/TabSet.h"
#include "storage/CategoryFiles.h"
#include "storage/CategoryFormat.h"
#include "storage/SafeSave.h"
#include "storage/StorageMessages.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <new>

using namespace storage;

namespace {

QString clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString reportBugTo(const char *text)
{
    return QLatin1StringView(text) + Identity::supportAddress();
}

} // namespace

PageClipboard::PageClipboard(PageStack &pages, CategorySession &session, Messages &messages,
                             std::function<bool()> isExiting, QObject *parent)
    : QObject(parent), m_pages(pages), m_session(session), m_messages(messages), m_isExiting(std::move(isExiting))
{
}

bool PageClipboard::holdsPage()
{
    return clipboardtext::holdsLine(clipboardText(), clipboardtext::kPageMarker);
}

bool PageClipboard::holdsCategory()
{
    return clipboardtext::holdsLine(clipboardText(), clipboardtext::kCategoryMarker);
}

CategoryPage PageClipboard::pageToCopy(int tab)
{
    // Right after a save the file holds what the window shows: its page is taken as it is,
    // without writing every field's text anew.
    const QString path = m_session.currentCategoryPath();
    if (!m_session.isModified() && !m_pages.isPagePending(m_pages.tabToPage(tab) + 1) && m_session.stamp().exists
        && getFileTimestamp(path) == m_session.stamp()) {
        CategoryLoadResult saved = loadCategoryFile(path, 0);
        if (saved.state == RESULT_LOADSAVEOKAY && saved.stamp == m_session.stamp() && !saved.category.loadedEmpty
            && size_t(tab) < saved.category.pages.size() && int(saved.category.pages.size()) == m_pages.pageCount()) {
            CategoryPage page = std::move(saved.category.pages[size_t(tab)]);
            page.caption = m_pages.tabs()->caption(tab);
            return page;
        }
    }
    return m_pages.pageModelFromWindow(tab);
}

void PageClipboard::copyPageToClipboard()
{
    // The file and the clipboard then hold the same page.
    m_session.saveCategory();
    if (m_isExiting())
        return;
    const int tab = m_pages.tabs()->tabIndex();
    if (tab < 0 || tab >= m_pages.pageCount())
        return;
    QString text;
    try {
        // The page's fields are written out as text: a page of huge fields may not fit in memory.
        text = clipboardtext::pageText(pageToCopy(tab), tab + 1);
    } catch (const std::bad_alloc &) {
        m_messages.showException(QStringLiteral("Copy Page"));
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

void PageClipboard::pastePage()
{
    if (!m_session.lockActualCategory())
        return;
    const QString text = clipboardText();
    if (!clipboardtext::holdsLine(text, clipboardtext::kPageMarker)) {
        m_messages.showErrorMessage(reportBugTo("Error! The clipboard does not contain a Quillory Page! Please report us this bug: "));
        return;
    }
    // The whole text is read before the window changes: a text that does not hold a
    // whole page leaves the category as it is. A huge text may not fit in memory twice.
    clipboardtext::PastedPage pasted;
    try {
        pasted = clipboardtext::readPageText(text);
    } catch (const std::bad_alloc &) {
        m_messages.showException(QStringLiteral("PastePage"));
        return;
    }
    switch (pasted.status) {
    case clipboardtext::PastedPage::Ok:
        break;
    case clipboardtext::PastedPage::NoPage:
        m_messages.showErrorMessage(reportBugTo("Error! The clipboard does not contain a Quillory Page! Please report us this bug: "));
        return;
    case clipboardtext::PastedPage::PageNotFound:
        m_messages.showErrorMessage(reportBugTo("Paste Error: Page not found! Please report us this bug: "));
        return;
    case clipboardtext::PastedPage::Damaged:
        m_messages.showErrorMessage(QStringLiteral("Paste Error: The page on the clipboard is incomplete or damaged, so it was "
                                        "not pasted. Please copy the page again."));
        return;
    }

    int tab = m_pages.tabs()->tabIndex();
    if (tab < 0 || tab >= m_pages.pageCount())
        return;
    int P = m_pages.tabToPage(tab) + 1;
    m_pages.ensurePageBuilt(P);
    if (!m_pages.isPageEmpty(P) || m_pages.getPageDesign(P) == PageDesigns::FREEFORM) {
        if (m_pages.pageCount() >= kMaxPages) {
            m_messages.showErrorMessage(QStringLiteral("It is not possible to insert a new page because\r\nthe maximum of %1 "
                                            "pages has been reached.")
                                 .arg(kMaxPages));
            return;
        }
        m_pages.insertPage();
        tab = m_pages.tabs()->tabIndex();
        P = m_pages.tabToPage(tab) + 1;
    } else {
        m_pages.clearPage();
    }
    m_pages.tabs()->setCaption(tab, pasted.caption);
    fillLayoutRecord(m_pages.pageLayouts()[size_t(P - 1)], pasted.page);
    m_pages.buildPageFromModel(P, pasted.page);
    Q_EMIT pagePasted();
}

void PageClipboard::pasteCategory()
{
    const QString text = clipboardText();
    if (!clipboardtext::holdsLine(text, clipboardtext::kCategoryMarker)) {
        m_messages.showErrorMessage(
            reportBugTo("Error! The clipboard does not contain a Quillory Category! Please report us this bug: "));
        return;
    }
    if (!m_session.lockActualCategory())
        return;
    const QString path = m_session.categoryFileAndPath();
    // A huge text may not fit in memory twice.
    clipboardtext::PastedCategory pasted;
    try {
        pasted = clipboardtext::readCategoryText(text);
    } catch (const std::bad_alloc &) {
        m_messages.showException(QStringLiteral("PasteCategory"));
        return;
    }
    if (pasted.status == clipboardtext::PastedCategory::Empty) {
        m_messages.showErrorMessage(QStringLiteral("Paste Error: The category on the clipboard is empty, so it was not pasted."));
        return;
    }
    if (pasted.status != clipboardtext::PastedCategory::Ok) {
        m_messages.showErrorMessage(QStringLiteral("Paste Error: The category on the clipboard is incomplete or damaged, so it "
                                        "was not pasted. The category \"%1\" is unchanged.")
                             .arg(path));
        return;
    }
    if (!m_pages.isCategoryEmpty()
        && !m_messages.askYesNo(QStringLiteral("Do you want to insert the Category from the clipboard?\r\nAttention! The "
                                    "Category \"%1\"\r\nwith all pages will be overwritten!")
                         .arg(path)))
        return;

    // The new category replaces the file in one step, as a save does: the old file stays
    // whole until the new one is complete on disk.
    const SaveOutcome outcome = m_session.replaceCategoryFile(pasted.fileBytes);
    if (outcome.status == SaveOutcome::Saved) {
        for (const SaveMessage &m : outcome.messages)
            m_messages.showErrorMessage(m.text);
        m_session.setModified(false);
        m_session.loadCategory();
        return;
    }
    // Not replaced: the old file is in place and the window keeps showing it.
    if (!outcome.tempFile.isEmpty())
        QFile::remove(outcome.tempFile); // the clipboard still holds the category
    if (!outcome.conflictCopy.isEmpty())
        QFile::remove(outcome.conflictCopy);
    QString reasons;
    for (const SaveMessage &m : outcome.messages)
        if (m.kind != SaveMessage::Info)
            reasons += QStringLiteral("\r\n\r\n") + m.text;
    if (isFileReachable(path))
        setWriteProtection(path); // still held for the changes on screen
    m_messages.showErrorMessage(QStringLiteral("Error in PasteCategory: Cannot create new category file. ")
                     + Identity::bugReportSuffix() + reasons);
}
