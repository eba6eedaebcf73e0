#pragma once
// The full-page view of a text field: one field of the page on screen fills the whole page
// area, its description line takes the place of the title line, and a small panel with a
// shrink button floats at the top right. While it lasts the window keeps its size and pages
// cannot be deleted.
#include <QObject>
#include <QPointer>

class MainWindow;
class QFrame;
class QToolButton;
class RichEdit;

class FullPageView : public QObject
{
    Q_OBJECT
public:
    // Ends the view for as long as it lives and shows the same field full page again after:
    // the category is read from the window with every field in its place.
    class SuspendedForSave
    {
    public:
        explicit SuspendedForSave(MainWindow &window);
        ~SuspendedForSave();
        SuspendedForSave(const SuspendedForSave &) = delete;
        SuspendedForSave &operator=(const SuspendedForSave &) = delete;

    private:
        MainWindow &m_window;
        QPointer<RichEdit> m_field;
    };

    explicit FullPageView(MainWindow &window);
    ~FullPageView() override;

    // A field is shown full page.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The field last shown full page; kept after the view ends (a save shows it again).
    RichEdit *maximizedField() const { return m_field; }
    void setMaximizedField(RichEdit *field) { m_field = field; }

    // The panel with the shrink button, created on first use.
    QFrame *panel();
    QToolButton *shrinkButton();
    void placePanel();
    void hidePanel();

Q_SIGNALS:
    void activeChanged(bool active);

private:
    MainWindow &m_window;
    bool m_active = false;
    QPointer<RichEdit> m_field;
    QPointer<QFrame> m_panel;
    QPointer<QToolButton> m_shrink;
};
