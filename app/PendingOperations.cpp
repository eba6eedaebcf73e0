// Operations of subsystems that are not wired into the window yet. Each does the least that
// is correct for a window that shows one empty, unsaved page; they move to the folders of
// their subsystems as those are built.
#include "app/Identity.h"
#include "app/QLEditorMainSRC.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

void TForm1::LoadCategory()
{
    // Until categories are read from disk, the window shows one empty page.
    isLoadingCategory = true;
    if (m_highestCreatedPage < 1)
        createPage(1);
    if (AdvTabSet->itemCount() == 0) {
        AdvTabSet->add(QStringLiteral("-"));
        pageCount = 1;
        tabToPage[0] = 1;
    }
    if (RichEdit *field = getTextField(1, 1))
        field->show();
    AdvTabSet->setTabIndex(0);
    advTabSetClick();
    isLoadingCategory = false;
}

void TForm1::SaveCategory()
{
    // Nothing is stored on disk yet, so there is nothing to write.
}

bool TForm1::lockActualCategory()
{
    if (!categoryChanged) {
        categoryChanged = true;
        updateTitleBar();
    }
    return true;
}

void TForm1::finishRename()
{
    renameMode = 0;
    edtRename->hide();
}

void TForm1::leaveSpecialModes() {}

void TForm1::rememberSelectedPage() {}

void TForm1::addActualCategoryToHistory() {}

void TForm1::saveSettings()
{
    // No settings file is written yet; the defaults apply at every start.
}

void TForm1::updateTitleBar()
{
    const QString path = getEDITORCategoryFileAndPath();
    const QString name = (!path.isEmpty() && QFileInfo(path).isFile()) ? QFileInfo(path).fileName()
                                                                       : QStringLiteral("New Quillory Category.qlw");
    QString caption = (categoryChanged ? QStringLiteral("*") : QString()) + name + QStringLiteral(" - ")
        + Identity::applicationTitle();
    if (User.userStartOneInstance)
        caption += u' ' + Identity::versionText();
    setWindowTitle(caption);
    ComboBoxBrowserHistory->setToolTip(path);
}

void TForm1::advTabSetClick()
{
    const int tab = AdvTabSet->tabIndex();
    if (tab < 0 || tab >= pageCount)
        return;
    const int page = tabToPage[tab];
    ensurePageBuilt(page);
    ntbNotebook->setPageIndex(page - 1);
}

void TForm1::normalizeFieldOrder(int N)
{
    // Renumber the fields of page N without gaps: visible fields first, in their order.
    QList<int> visible, hidden;
    for (int m = 1; m <= kMaxFields; ++m) {
        QWidget *t = findElement(ElementNames::textField(N, m));
        if (!t)
            break;
        (t->isVisibleTo(t->parentWidget()) ? visible : hidden).append(m);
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

void TForm1::layoutWindow()
{
    // Provisional placement until the window scales by size class.
    const int w = centralWidget()->width();
    const int h = centralWidget()->height();
    const int bar = 33, button = 31, gap = 3, tabH = User.userZoomPagesHeight;
    const int s = button + gap;
    ImageTitelIconsBackground->setGeometry(0, 0, w, bar);
    ButtonAuswahl->setGeometry(0, 0, button, bar);
    ButtonHome->setGeometry(s, 0, button, bar);
    ButtonPfeilZurueck->setGeometry(2 * s, 0, button, bar);
    ButtonPfeilVor->setGeometry(3 * s, 0, button, bar);
    ComboBoxBrowserHistory->setGeometry(4 * s, bar / 2 - 10 - 3, w / 4, 20);
    edtSearchBox->setGeometry(w - 2 * button - 2 * gap - w / 10, bar / 2 - 10, w / 10, 21);
    ButtonStartSearch->setGeometry(w - 2 * button - gap, 0, button, bar);
    ButtonEinstellungen->setGeometry(w - button, 0, button, bar);
    for (QToolButton *b : {ButtonAuswahl, ButtonHome, ButtonPfeilZurueck, ButtonPfeilVor, ButtonStartSearch,
                           ButtonEinstellungen})
        b->setIconSize(QSize(button - 6, bar - 6));
    const int containerH = std::max(0, h - bar - tabH - 13);
    ntbNotebook->setGeometry(0, bar, w, containerH);
    const int tabTop = h - tabH - 5;
    AdvTabSet->setGeometry(49, tabTop, std::max(0, w - 98), tabH);
    ButtonNewTab->setGeometry(4, tabTop + tabH - 47, 44, 48);
    ButtonDeleteTab->setGeometry(w - 48, tabTop + tabH - 47, 44, 48);
    ButtonNewTab->setIconSize(QSize(32, 32));
    ButtonDeleteTab->setIconSize(QSize(32, 32));
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (RichEdit *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(n, 1))))
            t->setGeometry(10, 10, std::max(1, w - 20), std::max(1, containerH - 20));
    }
}

void TForm1::ctlOnChangeSaveTest(QWidget *element)
{
    Q_UNUSED(element);
}

void TForm1::ctlDescriptionMouseDown(QWidget *element, Qt::MouseButton button)
{
    Q_UNUSED(element);
    if (button == Qt::LeftButton)
        searchState = 0;
}
