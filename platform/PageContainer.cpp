/*
 * A stack of named pages with bounds-checked switching and a mouse-release signal.
 */
#include "platform/PageContainer.h"

#include <QMouseEvent>

PageContainer::PageContainer(QWidget *parent) : QStackedWidget(parent) {}

void PageContainer::setPageIndex(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

QWidget *PageContainer::addPage(const QString &name)
{
    auto *page = new QWidget(this);
    page->setObjectName(name);
    page->setAutoFillBackground(true);
    // Restoring the kept index keeps the shown page. On an empty stack keep is -1, and the new
    // page becomes current.
    const int keep = currentIndex();
    addWidget(page);
    if (keep >= 0)
        setCurrentIndex(keep);
    return page;
}

void PageContainer::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseUp(event);
    QStackedWidget::mouseReleaseEvent(event);
}
