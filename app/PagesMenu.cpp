// The pages menu and the buttons beside the tab strip: their state follows the page count and
// the modes.
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "editing/clipboard/PageClipboard.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "platform/TabSet.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {
// Why nothing more can be inserted at the page limit: the greyed new-page button and the
// greyed menu items say so in their hints.
QString pageLimitReason()
{
    return QStringLiteral("A category holds at most %1 pages").arg(kMaxPages);
}

QString newPageHint(int pageCount)
{
    QString hint = QStringLiteral("Insert a new page [CTRL + T]");
    if (pageCount >= kMaxPages)
        hint += u'\n' + pageLimitReason();
    return hint;
}
} // namespace

void MainWindow::createPagesMenu()
{
    QMenu *pages = commands().menu(u"pmnPagesMenu");
    m_pages->tabs()->setPopupMenu(pages);
    // Only items with a hint of their own show one: the insert items at the page limit.
    pages->setToolTipsVisible(true);

    m_newTabButton->setToolTip(newPageHint(m_pages->pageCount()));
    m_deleteTabButton->setToolTip(QStringLiteral("Delete the actual page [CTRL + W]"));
    connect(m_newTabButton, &QToolButton::clicked, m_pages, &PageStack::addPageFromButton);
    connect(m_deleteTabButton, &QToolButton::clicked, m_pages, &PageStack::deletePageFromButton);
    connect(m_pages, &PageStack::pageCountChanged, this, &MainWindow::updatePageButtons);
}

void MainWindow::updatePageButtons()
{
    m_newTabButton->setEnabled(m_pages->pageCount() < kMaxPages);
    m_newTabButton->setToolTip(newPageHint(m_pages->pageCount()));
    m_deleteTabButton->setEnabled(m_pages->pageCount() >= 2 && !m_modes->isFullPageActive());
}

void MainWindow::updatePagesMenu()
{
    const bool busy = m_modes->isFreeformActive() || m_modes->isFullPageActive();
    const Commands &c = commands();
    c.action(u"mnuRenamePage")->setEnabled(!m_modes->isFreeformActive());
    c.action(u"mnuDeletePage")->setEnabled(!busy && m_pages->pageCount() >= 2);
    QAction *insert = c.action(u"mnuInsertPage");
    QAction *paste = c.action(u"mnuPastePage");
    insert->setEnabled(!busy && m_pages->pageCount() < kMaxPages);
    c.action(u"mnuCopyPage")->setEnabled(!busy);
    paste->setEnabled(insert->isEnabled() && PageClipboard::holdsPage());
    const QString limit = m_pages->pageCount() >= kMaxPages ? pageLimitReason() : QString();
    insert->setToolTip(limit);
    paste->setToolTip(limit);
    c.action(u"mnuPageDesign")->setEnabled(!busy);
    c.action(u"mnuFreeformDesign")->setEnabled(!busy);
}
