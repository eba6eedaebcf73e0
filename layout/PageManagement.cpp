// Pages as tabs: the map from tab positions to container pages, inserting, deleting, moving,
// renaming in place and clearing pages, the pages menu, the tab buttons and the tab strip's
// mouse handling (including the drag of its top edge that changes its height).
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "storage/CategorySession.h"
#include "layout/PageDesigns.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <utility>

namespace {
// Background of the in-place rename editor, set in createPagesMenu.
const QColor kRenameColour(0xe8, 0xf8, 0xfc);
// A left press this close to the strip's top edge drags the edge instead of a tab.
constexpr int kEdgeZone = 7;

// Why nothing more can be inserted at the page limit: the greyed new-page button and the
// greyed menu items say so in their hints.
QString pageLimitReason()
{
    // The limit is kMaxPages, shared with newPageHint and updatePagesMenu.
    return QStringLiteral("A category holds at most %1 pages").arg(kMaxPages);
}

// At the page limit the hint gains a second line giving the reason.
QString newPageHint(int pageCount)
{
    QString hint = QStringLiteral("Insert a new page [CTRL + T]");
    if (pageCount >= kMaxPages)
        hint += u'\n' + pageLimitReason();
    return hint;
}

// Only single-line edits are cleared. Any other widget, or none, is ignored.
void clearLine(QWidget *w)
{
    if (auto *line = qobject_cast<SingleLineEdit *>(w))
        line->clearToDefault();
}
} // namespace

// ------------------------------------------------------------------ menu and controls

void MainWindow::createPagesMenu()
{
    QMenu *pages = commands().menu(u"pmnPagesMenu");
    // The same menu also serves as the tab strip's popup menu.
    AdvTabSet->setPopupMenu(pages);
    // Only items with a hint of their own show one: the insert items at the page limit.
    pages->setToolTipsVisible(true);

    // This reflects the page count at creation. updatePageButtons refreshes it as pages come and
    // go.
    newTabButton->setToolTip(newPageHint(pageCount));
    deleteTabButton->setToolTip(QStringLiteral("Delete the actual page [CTRL + W]"));
    connect(newTabButton, &QToolButton::clicked, this, &MainWindow::addPageFromButton);
    connect(deleteTabButton, &QToolButton::clicked, this, &MainWindow::deletePageFromButton);

    connect(AdvTabSet, &TabSet::onChange, this, &MainWindow::showCurrentTab);
    connect(AdvTabSet, &TabSet::tabMoved, this, &MainWindow::pageTabMoved);
    connect(AdvTabSet, &TabSet::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, bool dbl, const QPoint &p) { tabStripPressed(b, dbl, p); });
    connect(AdvTabSet, &TabSet::mouseMove, this, [this](Qt::MouseButtons, Qt::KeyboardModifiers, const QPoint &p) {
        tabStripMouseMoved(p);
    });
    // The strip keeps the mouse from the press to the release, so a height drag always ends
    // here, wherever the mouse is let go.
    connect(AdvTabSet, &TabSet::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) { tabStripReleased(); });
    // A release over the page container also ends a height drag, through pageAreaReleased.
    connect(ntbNotebook, &PageContainer::mouseUp, this, [this](QMouseEvent *) { pageAreaReleased(); });
    // Tracking delivers moves with no button held, so tabStripMouseMoved can switch to the resize
    // cursor near the top edge.
    AdvTabSet->setMouseTracking(true);

    edtRename->setFrame(false);
    edtRename->setAlignment(Qt::AlignHCenter);
    edtRename->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette p = edtRename->palette();
    p.setColor(QPalette::Base, kRenameColour);
    edtRename->setPalette(p);
    // Focus, key and mouse events of the editor pass through eventFilter below.
    edtRename->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Events are only intercepted while a rename is open. Everything else goes to the base class.
    if (watched == edtRename && renameMode != RenameMode::None) {
        switch (event->type()) {
        case QEvent::FocusOut: {
            // Leaving the editor for another control ends the edit; the window losing the
            // focus to another program or a popup does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                finishRename();
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Focusing the page ends the edit through the focus change; without a field
                // to focus, or while the window is not active, end it directly.
                if (RichEdit *t = findPageTextField(currentPage(), 1); t && !t->isHidden())
                    t->setFocus(Qt::OtherFocusReason);
                // Checked again because the focus change may already have finished the rename
                // through FocusOut.
                if (renameMode != RenameMode::None)
                    finishRename();
                // Consumed so Return does not reach the editor or window.
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Escape first puts back the old name, so the following finishRename finds nothing
                // changed. For a page that means the tab caption; for a category, the name taken
                // from the current category file.
                if (renameMode == RenameMode::PageName && renameTab >= 0 && renameTab < AdvTabSet->itemCount())
                    edtRename->setText(AdvTabSet->caption(renameTab));
                if (renameMode == RenameMode::CategoryName)
                    edtRename->setText(navigation::getCategoryNameOfFile(m_session->currentCategoryPath()));
                finishRename();
                return true;
            }
            // F12 keeps the typed text and ends the edit.
            if (key->key() == Qt::Key_F12) {
                finishRename();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // A right click ends the edit and is swallowed. The editor's context menu is already
            // turned off.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                finishRename();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

RichEdit *MainWindow::findPageTextField(int page, int field) const
{
    return qobject_cast<RichEdit *>(findElement(ElementNames::textField(page, field)));
}

// ------------------------------------------------------------------ tab switching

void MainWindow::showSelectedPage()
{
    // An open rename is finished first, so the typed name goes to the tab it was started on.
    if (renameMode != RenameMode::None)
        finishRename();
    leaveSpecialModes();
    const int tab = AdvTabSet->tabIndex();
    // tabToPage holds kMaxPages entries, so larger indices are refused.
    if (tab < 0 || tab >= kMaxPages)
        return;
    // Show the page before building it: its fields then get their size at once.
    ntbNotebook->setPageIndex(tabToPage[tab]);
    // tabToPage holds 0-based container pages, while ensurePageBuilt takes a 1-based page number.
    ensurePageBuilt(tabToPage[tab] + 1);
    if (fontsPending)
        applyFontSizes(); // a page that waited during a border drag
    // Stores the 1-based tab position, not the container page.
    m_settings->update([&](TUser &u) { u.userLastPage = quint8(tab + 1); });
}

void MainWindow::showCurrentTab()
{
    if (renameMode != RenameMode::None)
        finishRename();
}

// ------------------------------------------------------------------ page count and captions

void MainWindow::setPageCount(int n)
{
    pageCount = n;
    updatePageButtons();
    // Tabs added here have empty captions. Surplus tabs are removed from the end, and a negative n
    // empties the strip.
    while (AdvTabSet->itemCount() < n)
        AdvTabSet->add(QString());
    while (AdvTabSet->itemCount() > std::max(0, n))
        AdvTabSet->deleteItem(AdvTabSet->itemCount() - 1);
}

void MainWindow::updatePageButtons()
{
    // The error is shown, yet the buttons are still updated.
    if (pageCount < 1)
        showErrorMessage(QStringLiteral("Error! Invalid Page Number!"));
    newTabButton->setEnabled(pageCount < kMaxPages);
    newTabButton->setToolTip(newPageHint(pageCount));
    // The last remaining page cannot be deleted, and deleting is off in the full-page view.
    deleteTabButton->setEnabled(pageCount >= 2 && !isFullPageActive());
}

void MainWindow::resetPageCaptions()
{
    // Bounded by both the page count and the strip's tab count, in case they differ.
    for (int t = 0; t < pageCount && t < AdvTabSet->itemCount(); ++t)
        AdvTabSet->setCaption(t, QStringLiteral("-"));
}

void MainWindow::swapTabs(int i, int j)
{
    // The mapping and the caption are swapped together, so a name stays with its page. Container
    // pages themselves never move.
    std::swap(tabToPage[i], tabToPage[j]);
    const QString ci = AdvTabSet->caption(i);
    AdvTabSet->setCaption(i, AdvTabSet->caption(j));
    AdvTabSet->setCaption(j, ci);
}

// ------------------------------------------------------------------ reset and clear

void MainWindow::resetPages()
{
    // Every layout loses its design, so the next makePageDesign starts fresh.
    for (TPageLayout &l : PageLayouts)
        l.Design = PageDesigns::DESIGN_UNDEFINED;
    for (int t = 0; t < kMaxPages; ++t)
        tabToPage[t] = t;
    // Page 1 is created only if no page exists yet.
    if (m_highestCreatedPage < 1)
        createPage(1);
    if (AdvTabSet->itemCount() == 0)
        AdvTabSet->add(QString());
    AdvTabSet->setTabIndex(0);
    ntbNotebook->setPageIndex(tabToPage[0]);
    setPageCount(1);
    resetPageCaptions();
    // The single remaining page gets four fields in squares.
    makePageDesign(1, PageDesigns::FOUR_FIELDS_SQUARES);
}

namespace {
// Resets every text field of every page.
void resetAllTextFields(MainWindow &form)
{
    for (int n = 1; n <= form.highestCreatedPage(); ++n) {
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = form.findPageTextField(n, m);
            // Stops at the first missing field number, so fields after a gap in numbering are not
            // reset.
            if (!t)
                break;
            form.resetTextField(t);
        }
    }
}
} // namespace

void MainWindow::clearCategoryFields()
{
    resetAllTextFields(*this);
}

void MainWindow::clearAllPages()
{
    resetAllTextFields(*this);
    clearAllTitleAndDescriptionLines();
    AdvTabSet->setTabIndex(0);
    // This uses the mapping before it is reset to the identity below. The second setPageIndex then
    // shows container page 1.
    ntbNotebook->setPageIndex(tabToPage[0]);
    setPageCount(1);
    resetPageCaptions();
    for (int t = 0; t < kMaxPages; ++t)
        tabToPage[t] = t;
    // The first tab now stands for container page 1.
    ntbNotebook->setPageIndex(tabToPage[0]);
}

void MainWindow::clearPage()
{
    const int tab = AdvTabSet->tabIndex();
    if (tab < 0)
        return;
    // Converted to the 1-based page number that element names use.
    const int p = tabToPage[tab] + 1;
    AdvTabSet->setCaption(tab, QStringLiteral("-"));
    clearLine(findElement(ElementNames::titleLine(p)));
    for (int m = 1; m <= kMaxFields; ++m) {
        QWidget *d = findElement(ElementNames::descriptionLine(p, m));
        if (!d)
            break;
        clearLine(d);
    }
    for (int m = 1; m <= kMaxFields; ++m) {
        RichEdit *t = findPageTextField(p, m);
        if (!t)
            break;
        // A cleared field's background and text colour go back to white and black.
        t->clearContent();
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, Qt::white);
        t->setPalette(pal);
        RichEdit::CharFormat cf;
        cf.color = Qt::black;
        t->setSelectionCharFormat(cf, RichEdit::FieldColor);
    }
}

// ------------------------------------------------------------------ insert, delete, move

void MainWindow::insertPage()
{
    if (pageCount >= kMaxPages)
        return;
    // If locking fails nothing is inserted, but the container is still synced to the current tab
    // below.
    if (m_session->lockActualCategory()) {
        // The new page lands just right of the current tab.
        const int target = AdvTabSet->tabIndex() + 1;
        setPageCount(pageCount + 1);
        const int last = pageCount - 1;
        // Deleted pages stay mapped past the count, so the new last tab may reuse one. Only pages
        // past the highest created are made, in order.
        while (m_highestCreatedPage < tabToPage[last] + 1)
            createPage(m_highestCreatedPage + 1);
        AdvTabSet->setTabIndex(last);
        // The reused or new page becomes a blank one-field page.
        makePageDesign(tabToPage[AdvTabSet->tabIndex()] + 1, PageDesigns::ONE_FIELD);
        clearPage();
        AdvTabSet->setTabIndex(pageCount - 1);
        // The new tab bubbles left to the target. With 3 pages and tab 0 current, target is 1 and
        // new tab 3 swaps with 2, then with 1.
        while (AdvTabSet->tabIndex() > target) {
            const int t = AdvTabSet->tabIndex();
            swapTabs(t, t - 1);
            AdvTabSet->setTabIndex(t - 1);
        }
    }
    const int tab = AdvTabSet->tabIndex();
    if (tab >= 0)
        ntbNotebook->setPageIndex(tabToPage[tab]);
}

void MainWindow::deletePage()
{
    const int tab = AdvTabSet->tabIndex();
    // A category keeps at least one page; the callers test that too.
    if (tab < 0 || tab >= pageCount || pageCount < 2 || !m_session->lockActualCategory())
        return;
    // A non-empty page needs the user's confirmation. The check uses the page shown in the
    // container.
    if (!isPageEmpty(ntbNotebook->pageIndex() + 1)) {
        const QString question =
            QStringLiteral("Do you really want to delete the page '%1'?").arg(AdvTabSet->caption(AdvTabSet->tabIndex()));
        if (!askYesNo(question))
            return;
    }
    clearPage();
    const int previous = AdvTabSet->tabIndex() - 1;
    // The cleared page bubbles to the last tab, and its container page stays mapped there past the
    // new count for insertPage to reuse.
    while (AdvTabSet->tabIndex() < pageCount - 1) {
        const int t = AdvTabSet->tabIndex();
        swapTabs(t, t + 1);
        AdvTabSet->setTabIndex(t + 1);
    }
    setPageCount(pageCount - 1);
    // The tab left of the deleted one is selected, or tab 0 when the first was deleted.
    AdvTabSet->setTabIndex(std::max(0, previous));
}

void MainWindow::movePageLeft()
{
    const int tab = AdvTabSet->tabIndex();
    if (tab > 0 && tab < pageCount && m_session->lockActualCategory()) {
        swapTabs(tab, tab - 1);
        AdvTabSet->setTabIndex(tab - 1);
    }
}

void MainWindow::movePageRight()
{
    const int tab = AdvTabSet->tabIndex();
    if (tab >= 0 && tab + 1 < pageCount && m_session->lockActualCategory()) {
        swapTabs(tab, tab + 1);
        AdvTabSet->setTabIndex(tab + 1);
    }
}

void MainWindow::pageTabMoved(int FromPos, int ToPos)
{
    if (!m_session->lockActualCategory())
        return;
    // The page moves one swap at a time, n swaps in all. For 0 to 3 the swaps are (0,1), (1,2),
    // (2,3). Moves of pageCount or more steps are ignored.
    if (FromPos < ToPos) {
        const int n = ToPos - FromPos;
        if (n == 1) {
            swapTabs(FromPos, ToPos);
        } else if (n < pageCount) {
            for (int k = 0; k <= n - 2; ++k)
                swapTabs(FromPos + k, FromPos + k + 1);
            swapTabs(ToPos - 1, ToPos);
        }
    } else if (FromPos > ToPos) {
        const int n = FromPos - ToPos;
        if (n == 1) {
            swapTabs(FromPos, ToPos);
        } else if (n < pageCount) {
            for (int k = 0; k <= n - 2; ++k)
                swapTabs(FromPos - k, FromPos - k - 1);
            swapTabs(ToPos + 1, ToPos);
        }
    }
    // Runs even when nothing was swapped, so the container always matches the selected tab.
    showSelectedPage();
}

void MainWindow::addPageFromButton()
{
    // An open rename is finished first so the typed name lands on the right tab.
    if (renameMode != RenameMode::None)
        finishRename();
    if (pageCount < kMaxPages)
        insertPage();
}

void MainWindow::deletePageFromButton()
{
    if (renameMode != RenameMode::None)
        finishRename();
    if (pageCount > 1)
        deletePage();
}

void MainWindow::insertNewPage()
{
    if (pageCount < kMaxPages)
        insertPage();
}

void MainWindow::renameCurrentPage()
{
    const int tab = AdvTabSet->tabIndex();
    if (tab >= 0 && tab < pageCount)
        startPageRename();
}

void MainWindow::updatePagesMenu()
{
    // In freeform editing or the full-page view, the page structure commands are off.
    const bool busy = isFreeformActive() || isFullPageActive();
    const Commands &c = commands();
    c.action(u"mnuRenamePage")->setEnabled(!isFreeformActive());
    c.action(u"mnuDeletePage")->setEnabled(!busy && pageCount >= 2);
    QAction *insert = c.action(u"mnuInsertPage");
    QAction *paste = c.action(u"mnuPastePage");
    insert->setEnabled(!busy && pageCount < kMaxPages);
    c.action(u"mnuCopyPage")->setEnabled(!busy);
    // Pasting needs the same conditions as inserting, plus a page held on the clipboard.
    paste->setEnabled(insert->isEnabled() && clipboardHoldsPage());
    const QString limit = pageCount >= kMaxPages ? pageLimitReason() : QString();
    // The hint explains the limit. Below it the empty string clears any earlier hint.
    insert->setToolTip(limit);
    paste->setToolTip(limit);
    c.action(u"mnuPageDesign")->setEnabled(!busy);
    c.action(u"mnuFreeformDesign")->setEnabled(!busy);
}

// ------------------------------------------------------------------ rename in place

void MainWindow::startPageRename()
{
    if (renameMode != RenameMode::None)
        finishRename();
    if (!m_session->lockActualCategory())
        return;
    renameMode = RenameMode::PageName;
    // Editor height and downward offset follow the size class: 24/6, 20/4, otherwise 16/2.
    const int cls = scaling.sizeClass;
    const int h = cls == 0 ? 24 : cls == 1 ? 20 : 16;
    const int extra = cls == 0 ? 6 : cls == 1 ? 4 : 2;
    const int tab = AdvTabSet->tabIndex();
    const QRect item = AdvTabSet->itemRect(tab);
    // Centred on the tab strip's tab height, then nudged down by extra.
    const int top = AdvTabSet->y() + AdvTabSet->tabHeight() / 2 - h / 2 + extra;
    const int left = AdvTabSet->x() + item.left() + 17;
    // The editor sits 17 px into the tab and is 22 px narrower than it, with a minimum width of 1.
    edtRename->setGeometry(left, top, std::max(1, AdvTabSet->itemWidth(tab) - 22), h);
    edtRename->setText(AdvTabSet->caption(tab));
    edtRename->setFont(AdvTabSet->font());
    edtRename->show();
    edtRename->raise();
    edtRename->setFocus();
    edtRename->selectAll();
    // The tab is remembered, so finishRename updates this tab even if the selection changes
    // meanwhile.
    renameTab = tab;
}

void MainWindow::finishRename()
{
    // For a category rename, returning here also keeps renameMode set and the editor visible.
    if (renameMode == RenameMode::CategoryName && !finishCategoryRename())
        return; // the name was refused: the edit stays open
    if (renameMode == RenameMode::PageName) {
        const QString entered = edtRename->text();
        // An empty name stands for an unnamed page; emptying an unnamed page's name changes nothing.
        const QString caption = entered.isEmpty() ? QStringLiteral("-") : entered;
        // Only a real change updates the caption and marks the category modified.
        if (renameTab >= 0 && renameTab < AdvTabSet->itemCount() && caption != AdvTabSet->caption(renameTab)) {
            AdvTabSet->setCaption(renameTab, caption);
            ntbNotebook->setPageIndex(tabToPage[renameTab]);
            // A named page whose title line is blank takes the new name as its title.
            if (caption != QLatin1String("-")) {
                SingleLineEdit *title = getTitleLine(tabToPage[renameTab] + 1);
                if (title && title->text().trimmed().isEmpty())
                    title->setText(caption);
            }
            m_session->setModified(true);
        }
    }
    renameMode = RenameMode::None;
    edtRename->hide();
}

// ------------------------------------------------------------------ tab strip mouse

void MainWindow::tabStripPressed(Qt::MouseButton button, bool doubleClick, const QPoint &pos)
{
    const int tab = AdvTabSet->tabIndex();
    // A double click renames the current tab, whichever tab the press was over.
    if (doubleClick && tab >= 0 && tab < pageCount) {
        startPageRename();
        return;
    }
    if (button == Qt::RightButton) {
        // The popup menu is allowed only when the press is on a real page tab, which then gets
        // selected. With no current tab, tab 0 is selected without a menu.
        AdvTabSet->setAutoMenu(false);
        if (tab < 0) {
            AdvTabSet->setTabIndex(0);
        } else {
            const int i = AdvTabSet->itemAtPos(pos);
            if (i >= 0 && i < pageCount) {
                AdvTabSet->setTabIndex(i);
                AdvTabSet->setAutoMenu(true);
            }
        }
        return;
    }
    if (button == Qt::LeftButton) {
        // A press in the top edge zone starts a height drag (dragZone 2), with tab rearranging off
        // so no tab moves along.
        if (pos.y() < kEdgeZone) {
            dragZone = 2;
            AdvTabSet->setTabRearrange(false);
            if (renameMode != RenameMode::None)
                finishRename();
            // The strip keeps the mouse from this press to the release.
            lastMousePos = AdvTabSet->mapToGlobal(pos);
        } else {
            dragZone = 0;
            AdvTabSet->setTabRearrange(true);
        }
    }
}

void MainWindow::tabStripMouseMoved(const QPoint &pos)
{
    // Outside a drag, the cursor just shows whether a press would grab the edge.
    if (dragZone != 2) {
        AdvTabSet->setCursor(pos.y() < kEdgeZone ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // The strip moves under the mouse, so the step is measured on the screen.
    const QPoint p = AdvTabSet->mapToGlobal(pos);
    const int dy = p.y() - lastMousePos.y();
    lastMousePos = p;
    // Returns the strip's new geometry and the matching page container height for this step.
    const WindowScaling::TTabStripDrag drag = WindowScaling::dragTabStripEdge(
        AdvTabSet->geometry(), dy, frameGeometry().height(), iconBarBackground->height());
    AdvTabSet->setGeometry(drag.strip);
    ntbNotebook->resize(ntbNotebook->width(), drag.containerHeight);
}

void MainWindow::tabStripReleased()
{
    if (dragZone != 2)
        return;
    dragZone = 0;
    // At the end of a drag, the height setting is saved, the window is laid out again, and, unless
    // it is starting up, every page's design is reapplied for the new container size.
    m_settings->update([&](TUser &u) { u.userZoomPagesHeight = WindowScaling::tabStripHeightSetting(AdvTabSet->height()); });
    layoutWindow();
    if (!isStarting)
        applyAllPageDesigns();
}

void MainWindow::pageAreaReleased()
{
    // A release over the page container only resets the drag state. The height setting is not
    // saved here.
    if (dragZone != 2)
        return;
    dragZone = 0;
}
