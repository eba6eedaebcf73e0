#pragma once
// The page container: a stack of pages of which exactly the page at PageIndex is shown.
#include <QStackedWidget>

class PageContainer : public QStackedWidget
{
    Q_OBJECT
public:
    explicit PageContainer(QWidget *parent = nullptr);

    int pageIndex() const { return currentIndex(); }
    void setPageIndex(int index);
    // Appends an empty page with the given object name and returns it.
    QWidget *addPage(const QString &name);
    QWidget *page(int index) const { return widget(index); }
    int pageCount() const { return count(); }

Q_SIGNALS:
    void mouseUp(QMouseEvent *event);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
