// The change mark and the title bar, and operations of subsystems that are not built yet. Each
// does the least that is correct today; they move to the folders of their subsystems as those
// are built.
#include "app/Identity.h"
#include "app/MainWindow.h"

#include <QComboBox>
#include <QFileInfo>

void MainWindow::setCategoryChanged()
{
    categoryChanged = true;
    updateTitleBar();
}

void MainWindow::clearCategoryChanged()
{
    categoryChanged = false;
    updateTitleBar();
}

void MainWindow::updateTitleBar()
{
    const QString path = currentCategoryPath();
    const QString name = (!path.isEmpty() && QFileInfo(path).isFile()) ? QFileInfo(path).fileName()
                                                                       : QStringLiteral("New Quillory Category.qlw");
    QString caption = (categoryChanged ? QStringLiteral("*") : QString()) + name + QStringLiteral(" - ")
        + Identity::applicationTitle();
    if (User.userStartOneInstance)
        caption += u' ' + Identity::versionText();
    setWindowTitle(caption);
    ComboBoxBrowserHistory->setToolTip(path);
}

void MainWindow::ctlOnChangeSaveTest(QWidget *element)
{
    // The category is locked before a user edit is accepted (aboutToEdit); nothing more to do.
    Q_UNUSED(element);
}

void MainWindow::ctlDescriptionMouseDown(QWidget *element, Qt::MouseButton button)
{
    Q_UNUSED(element);
    if (button == Qt::LeftButton)
        searchState = 0;
}

void MainWindow::pasteTextOnly() {}

void MainWindow::performWordWrap() {}

void MainWindow::TurnMaximizeModeOn(QWidget *element)
{
    Q_UNUSED(element);
}

void MainWindow::TurnMaximizeModeOff() {}

void MainWindow::openDocument(const QString &target)
{
    Q_UNUSED(target);
}

void MainWindow::copyPageToClipboard() {}
void MainWindow::PastePage() {}
void MainWindow::PasteCategory() {}
bool MainWindow::clipboardHoldsPage() { return false; }
bool MainWindow::clipboardHoldsCategory() { return false; }

void MainWindow::mnuStayOnTopClick()
{
    User.userWindowStayOnTop = !User.userWindowStayOnTop;
    settingsChanged = true;
    if (User.userWindowStayOnTop)
        stayOnTopOn();
    else
        stayOnTopOff();
}

void MainWindow::mnuOnlineHelpClick() {}

void MainWindow::minimizeApplication()
{
    showMinimized();
}

void MainWindow::applySingleInstanceSetting() {}
void MainWindow::applyHotkeySetting() {}
void MainWindow::mnuFindInAllCategoriesClick() {}
