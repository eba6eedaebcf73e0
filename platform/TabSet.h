#pragma once
// The page tab strip below the page container. It never switches pages itself: the page
// code maps tab positions to pages. Setting TabIndex raises tabClicked, then onChange; a tab
// dragged onto another position raises tabMoved without reordering the items.
#include <QHash>
#include <QTabBar>

class QMenu;

class TabSet : public QTabBar
{
    Q_OBJECT
public:
    explicit TabSet(QWidget *parent = nullptr);

    // Items
    int itemCount() const { return count(); }
    void add(const QString &caption);
    // Removes item index. TabIndex keeps its number unless it would point past the end, then it
    // moves to the new last tab. Raises tabClicked when the removed item was the current one.
    void deleteItem(int index);
    QString caption(int index) const { return tabText(index); }
    void setCaption(int index, const QString &caption) { setTabText(index, caption); }

    int tabIndex() const { return m_tabIndex; }
    // Does nothing for a negative index, one not below the count or the current one;
    // otherwise repaints and raises tabClicked, then onChange.
    void setTabIndex(int index);

    // Draws the caption of tab index as selected text (a search hit on the page name) until
    // another tab is chosen or the caption changes; -1 for none.
    void setMarkedTab(int index);
    int markedTab() const;

    int itemAtPos(const QPoint &clientPos) const { return tabAt(clientPos); }
    QRect itemRect(int index) const { return tabRect(index); }
    int itemWidth(int index) const { return tabRect(index).width(); }
    int tabHeight() const { return m_tabHeight; }
    void setTabHeight(int height);

    int startMargin() const { return m_startMargin; }
    void setStartMargin(int margin) { m_startMargin = margin; }
    void setTabMargins(int left, int right);

    bool tabRearrange() const { return m_rearrange; }
    void setTabRearrange(bool on) { m_rearrange = on; }

    void setPopupMenu(QMenu *menu) { m_popup = menu; }
    bool autoMenu() const { return m_autoPopup; }
    void setAutoMenu(bool on) { m_autoPopup = on; }

Q_SIGNALS:
    void tabClicked();
    void onChange();
    void tabMoved(int fromPos, int toPos);
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick,
                   const QPoint &pos);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showCurrent();
    int dropTarget(const QPoint &pos) const;

    // Caption widths in the current font: the strip measures every caption on each change of
    // any caption, which made filling 50 tabs quadratic in text measuring.
    mutable QHash<QString, int> m_captionWidths;
    int m_tabIndex = -1;
    int m_markedTab = -1;
    QString m_markedCaption; // the mark is drawn only while the caption is unchanged
    int m_tabHeight = 47;
    int m_startMargin = -8;
    int m_marginLeft = 22;
    int m_marginRight = 18;
    bool m_rearrange = false;
    bool m_autoPopup = true;
    QMenu *m_popup = nullptr;
    int m_dragFrom = -1;
    QPoint m_dragStart;
    bool m_dragging = false;
};
