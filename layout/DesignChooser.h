#pragma once
// The page design chooser: a modal dialog with the 24 fixed designs as picture buttons in four
// rows of six. Each picture is drawn from the design's own placement on the page grid.
#include <QAbstractButton>
#include <QDialog>
#include <QPixmap>

#include <array>

class QPushButton;

// One design button: the design's picture, a second one (highlighted) while the mouse is over
// it, while it is pressed, and while it is the selection or has the focus.
class DesignButton : public QAbstractButton
{
    Q_OBJECT
public:
    DesignButton(int design, QWidget *parent);
    int design() const { return m_design; }

Q_SIGNALS:
    void doubleClicked(int design);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_design;
};

class DesignChooser : public QDialog
{
    Q_OBJECT
public:
    // Button layout: designs by row (A to D) and column (1 to 6).
    static const std::array<std::array<int, 6>, 4> kDesignRows;

    // The dialog for a page whose design is currentDesign, in the main font, topmost when
    // stayOnTop is set, centred on the monitor of owner.
    DesignChooser(int currentDesign, const QString &fontName, bool stayOnTop, QWidget *owner);

    // The design chosen: the current one when the dialog was cancelled or closed without
    // a choice.
    int selectedDesign() const { return m_selected; }
    DesignButton *buttonOf(int design) const;
    QPushButton *okayButton() const { return m_okay; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Esc and closing the window cancel: the current design stays.
    void reject() override;

    // Shows the dialog modally and returns the chosen design.
    static int getDesignPage(int currentDesign, const QString &fontName, bool stayOnTop, QWidget *owner);

    // The picture of a design, size pixels, normal or highlighted.
    static QPixmap designPicture(int design, QSize size, bool highlighted, qreal devicePixelRatio = 1.0);
    // Pictures are drawn once per size and kept; this forgets them (the next dialog draws anew).
    static void clearPictureCache();
    static int cachedPictureCount();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void buttonClicked(int design);
    void CancelThisDialog();

    int m_initial;
    int m_selected;
    QPushButton *m_okay = nullptr;
    QPushButton *m_cancel = nullptr;
    std::array<DesignButton *, 24> m_buttons{};
    QPoint m_dragOffset;
};
