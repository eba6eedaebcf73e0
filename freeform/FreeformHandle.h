#pragma once
// The frame drawn around a field while the page is edited freely: a hatched rectangle with a
// 5-pixel pen that lies behind the field, so only its rim shows. The pen is black, red while
// pressed and blue while selected. Mouse events go to the owner through the three signals;
// Qt keeps the mouse with the pressed handle until the button is released.
#include <QColor>
#include <QWidget>

class FreeformHandle : public QWidget
{
    Q_OBJECT
public:
    FreeformHandle(int number, QWidget *page);

    int number() const { return m_number; }
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor &color);

Q_SIGNALS:
    void mouseDown(FreeformHandle *handle, Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void mouseMove(FreeformHandle *handle, QPoint pos, QPoint globalPos);
    void mouseUp(FreeformHandle *handle, Qt::MouseButton button, QPoint pos, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_number;
    QColor m_pen = Qt::black;
};
