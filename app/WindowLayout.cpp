// The main window's controls placed by size class, and the font sizes and names of the
// window's own controls; the pages follow (PageStack).
#include "app/MainWindow.h"
#include "layout/PageModes.h"
#include "layout/PageStack.h"
#include "navigation/NavigationCommands.h"
#include "platform/PageContainer.h"
#include "platform/TabSet.h"
#include "platform/WidgetChanges.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

using widgets::setBounds;
using widgets::setFamily;
using widgets::setPointSize;

void MainWindow::windowResized()
{
    if (m_starting || m_modes->isFullPageActive() || m_modes->isFreeformActive())
        return;
    if (m_pages->renameMode() != RenameMode::None) {
        m_pages->finishRename();
        QCoreApplication::processEvents();
    }
    layoutWindow();
    if (m_pages->isSizing()) {
        // During a border drag only the page on screen follows; the rest waits for its end.
        const int page = m_pages->currentPage();
        m_pages->makePageDesign(page, m_pages->getPageDesign(page));
    } else {
        m_pages->applyAllPageDesigns();
    }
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
    m_scaledFrameHeight = in.windowHeight;
    in.clientWidth = width();
    in.clientHeight = height() - m_navigation->conflictBarHeight(); // the conflict bar sits above the pages
    const QScreen *s = screen();
    in.screenHeight = s ? s->size().height() : 768;
    in.tabStripHeight = user().userZoomPagesHeight;
    m_pages->setScaling(WindowScaling::computeScaling(in));
}

void MainWindow::placeControls()
{
    const auto &c = m_pages->scaling().constants();
    // Everything below the icon bar moves down by the conflict bar's height.
    auto place = [this, shift = m_navigation->conflictBarHeight()](QWidget *w, QStringView name) {
        const QRect r = WindowScaling::getControlRect(name, m_pages->scaling());
        setBounds(w, r.top() >= m_pages->scaling().constants().iconBarHeight ? r.translated(0, shift) : r);
    };
    place(m_pages->container(), u"ntbNotebook");
    place(m_pages->tabs(), u"AdvTabSet");
    m_pages->tabs()->setStartMargin(-8);
    m_pages->tabs()->setTabMargins(22, 18);
    place(m_newTabButton, u"newTabButton");
    place(m_deleteTabButton, u"deleteTabButton");
    place(m_searchBox, u"edtSearchBox");
    const QList<QToolButton *> iconBar{m_designButton,  m_homeButton,        m_backButton,
                                       m_forwardButton, m_searchButton, m_settingsButton};
    // The icon-bar buttons keep exactly the size of the class.
    for (QToolButton *b : iconBar) {
        if (b->minimumSize() != QSize(c.buttonSize, c.iconBarHeight)
            || b->maximumSize() != QSize(c.buttonSize, c.iconBarHeight))
            b->setFixedSize(c.buttonSize, c.iconBarHeight);
    }
    place(m_searchButton, u"searchButton");
    place(m_iconBar, u"iconBarBackground");
    place(m_designButton, u"designButton");
    place(m_homeButton, u"homeButton");
    place(m_backButton, u"backButton");
    place(m_forwardButton, u"forwardButton");
    place(m_historyCombo, u"ComboBoxBrowserHistory");
    place(m_settingsButton, u"settingsButton");
    // Large pictures in the biggest size class, small ones otherwise.
    const QSize icon = c.largeIcons ? QSize(c.buttonSize - 8, c.iconBarHeight - 8)
                                    : QSize(30, 32).boundedTo(QSize(c.buttonSize - 4, c.iconBarHeight - 4));
    for (QToolButton *b : iconBar) {
        if (b->iconSize() != icon)
            b->setIconSize(icon);
    }
    m_newTabButton->setIconSize(QSize(32, 32));
    m_deleteTabButton->setIconSize(QSize(32, 32));
    if (QLineEdit *line = m_historyCombo->lineEdit())
        line->deselect();
    m_navigation->placeConflictBar(c.iconBarHeight, width());
}

void MainWindow::applyFontSizes()
{
    m_pages->applyFontSizes();
    const int searchSize = WindowScaling::fontSizeFor(u"edtSearchBox", 0, m_pages->scaling());
    setPointSize(m_searchBox, searchSize);
    setPointSize(m_historyCombo, searchSize);
}

void MainWindow::applyOnlyFontName()
{
    m_pages->applyOnlyFontName();
    setFamily(m_searchBox, user().userFontMain);
    setFamily(m_historyCombo, user().userFontMain);
}
