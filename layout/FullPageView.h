#pragma once
// The full-page view of a text field: one field of the page on screen fills the whole page
// area, its description line takes the place of the title line, and a small panel with a
// shrink button floats at the top right. While it lasts the window keeps its size and pages
// cannot be deleted.
#include <QObject>
#include <QPointer>

class Messages;
class PageStack;
class QFrame;
class QToolButton;
class QWidget;
class RichEdit;

class FullPageView final : public QObject
{
    Q_OBJECT
public:
    FullPageView(PageStack &pages, Messages &messages, QObject *parent = nullptr);
    ~FullPageView() override;

    // A field is shown full page.
    bool isActive() const { return m_active; }
    // Not available (freeform editing is on): nothing is shown full page.
    void setAvailable(bool available) { m_available = available; }

    // The field of element (a text field or its description line) fills the page.
    void turnOn(QWidget *element);
    void maximizeField(RichEdit *field);
    // Every field goes back to its place; all pages are laid out again.
    void turnOff();
    // The field covers exactly the field area of its page (the full-page view has nothing to add).
    bool fillsFieldArea(const QWidget *field) const;

    // A save reads the category with every field in its place: the view ends before and shows
    // the same field full page again after.
    void suspendForSave();
    void resumeAfterSave();
    // The program ends: no field is shown full page again after the last save.
    void setEnding() { m_ending = true; }

    // The field last shown full page; kept after the view ends (a save shows it again).
    RichEdit *maximizedField() const;

    // The mode's mark alone, without moving a field (turnOn and turnOff set it with the view).
    void setActive(bool active);

    // The panel with the shrink button, created on first use.
    QFrame *panel();
    QToolButton *shrinkButton();
    void placePanel();

Q_SIGNALS:
    // The window keeps its size while a field is shown full page.
    void activeChanged(bool active);


private:
    void hidePanel();

    PageStack &m_pages;
    Messages &m_messages;
    bool m_active = false;
    bool m_available = true;
    bool m_ending = false;
    QPointer<RichEdit> m_field;
    QPointer<RichEdit> m_suspended; // the field to show again after a save
    QPointer<QFrame> m_panel;
    QPointer<QToolButton> m_shrink;
};
