#pragma once
// The About box: version, homepage link and the licence notice, shown modally over the
// main window.
#include <QDialog>
#include <QPoint>

class QLabel;

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    // fontName: the main font, given to the dialog and every label.
    AboutBox(const QString &versionText, bool stayOnTop, const QString &fontName, QWidget *owner);

    static QString homepageAddress();
    static QString manualAddress();

    QLabel *homepageLink() const { return m_link; }

Q_SIGNALS:
    // The homepage link (or the picture) was clicked.
    void homepageRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkHovered(bool hovered);
    bool m_stayOnTop = false;
    QLabel *m_link = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
