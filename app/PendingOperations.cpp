// The change mark and the title bar, and operations of subsystems that are not built yet:
// the special modes and the freeform field order. Each does the least that is
// correct today; they move to the folders of their subsystems as those are built.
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

void MainWindow::leaveSpecialModes() {}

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

void MainWindow::normalizeFieldOrder(int N)
{
    // Renumber the fields of page N without gaps: visible fields first, in their order.
    QList<int> visible, hidden;
    for (int m = 1; m <= kMaxFields; ++m) {
        QWidget *t = findElement(ElementNames::textField(N, m));
        if (!t)
            break;
        (t->isHidden() ? hidden : visible).append(m);
    }
    const QList<int> order = visible + hidden;
    QList<QWidget *> fields, descriptions;
    for (int m : order) {
        fields.append(m_elements.take(ElementNames::textField(N, m)));
        descriptions.append(m_elements.take(ElementNames::descriptionLine(N, m)));
    }
    for (int i = 0; i < order.size(); ++i) {
        const int m = i + 1;
        if (QWidget *t = fields.at(i)) {
            t->setObjectName(ElementNames::textField(N, m));
            m_elements.insert(t->objectName(), t);
        }
        if (QWidget *d = descriptions.at(i)) {
            d->setObjectName(ElementNames::descriptionLine(N, m));
            m_elements.insert(d->objectName(), d);
        }
    }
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
