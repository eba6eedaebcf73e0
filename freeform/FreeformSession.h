#pragma once
// Freeform editing of the page on screen: the panel with the field commands, one handle per
// field, the selection and the drag in progress, and the page record as it was when editing
// began. What belongs to the window (its size, the buttons beside the tab strip, the search,
// the crash journal) follows the session's signals.
#include "freeform/FreeformGeometry.h"
#include "model/PageLayout.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class CategorySession;
class FreeformHandle;
class FullPageView;
class Messages;
class PageStack;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class RichEdit;
class SingleLineEdit;
class UserSettings;

class FreeformSession : public QObject
{
    Q_OBJECT
public:
    // fullPage is only asked whether a field is shown full page (it never is while the mode is on).
    FreeformSession(PageStack &pages, CategorySession &session, UserSettings &settings, const FullPageView &fullPage,
                    Messages &messages, QObject *parent = nullptr);
    ~FreeformSession() override;

    // The mode is on (the panel shows, the page's fields have handles).
    bool isActive() const { return m_active; }

    // Entering: false when the category may not be changed (nothing happens then).
    bool enter();
    // Ends the mode without laying the page out.
    void leave();

public Q_SLOTS:
    // The panel's commands; each does nothing while the mode is off.
    // OK: the arrangement becomes the page's FREEFORM record, then the mode ends.
    void commit();
    // Cancel: the mode ends and the page is laid out again from the record kept at entering.
    void cancel();
    void insertField();
    void splitField();
    void deleteField();
    void toggleDescription();

Q_SIGNALS:
    // Just before the mode goes on, while it is still off: the crash journal holds back while
    // the mode is on, so what it still waits to write is written now.
    void aboutToEnter();
    // The mode went on or off. While it is on the window keeps its size and pages can be
    // neither added nor deleted.
    void activeChanged(bool active);
    // A search in progress ends: on entering, and when a handle is pressed.
    void searchStopRequested();

public:

    int countVisibleHandles() const;
    bool isPointFree(int x, int y) const;

    // The mouse protocol of the handles (pos in the handle, globalPos on the screen).
    void mouseDown(FreeformHandle *handle, Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void mouseMove(FreeformHandle *handle, QPoint pos, QPoint globalPos);
    void mouseUp(FreeformHandle *handle, Qt::MouseButton button, QPoint pos, QPoint globalPos);

    // State, for the window and for tests.
    int page() const { return m_page; }
    FreeformHandle *handle(int number) const;
    FreeformHandle *selectedHandle() const { return m_selected; }
    int dragZone() const { return m_zone; }
    QSize minimumSize() const { return m_minimum; }
    QWidget *panel() const { return m_panel; }
    QToolButton *insertButton() const { return m_insert; }
    QToolButton *splitButton() const { return m_split; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *toggleDescriptionButton() const { return m_toggle; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPanel();
    void placePanel();
    void createHandles();
    void destroyHandles();
    void setPageElementsEnabled(bool enabled);
    void placeHandle(int number);
    Freeform::TFieldBox fieldBox(RichEdit *text) const;
    void setFieldBox(RichEdit *text, const Freeform::TFieldBox &box);
    std::vector<Freeform::TCandidate> candidates() const;
    void clearSelection();
    void updateButtonsAfterChange();
    RichEdit *freeTextField();
    RichEdit *selectedTextField() const;
    SingleLineEdit *descriptionOf(RichEdit *text) const;
    bool handleKey(int key);
    void emptyField(RichEdit *text);
    void emptyDeletedFieldForReuse(RichEdit *text);
    void restoreDeletedFields();

    void setActive(bool active);

    PageStack &m_pages;
    CategorySession &m_session;
    UserSettings &m_settings;
    const FullPageView &m_fullPage;
    Messages &m_messages;
    bool m_active = false;
    int m_page = 0;
    std::array<FreeformHandle *, MaxFieldCount> m_handles{};
    FreeformHandle *m_selected = nullptr;
    int m_zone = 0;
    QPoint m_lastMouse;
    QRect m_pressedHandle; // the selected handle's rectangle when it was pressed
    QRect m_pressedText;   // and its text field's
    QSize m_minimum;
    TPageLayout m_savedLayout;
    // Stored rectangles of the fields as they were at entering; a field the user does not
    // change keeps its stored rectangle exactly on OK.
    QHash<const QWidget *, TRelativeRect> m_storedRects;
    // Fields deleted in this session. A deleted field is hidden at once but keeps what it
    // holds until OK confirms the deletion, so that Cancel, and every other way of leaving
    // that acts as Cancel, finds the notes as they were; nothing of the page's text changes
    // while the mode is on. Insert and split that take such a field again empty it and keep
    // here what it held, for Cancel to put back.
    struct TDeletedField
    {
        QPointer<RichEdit> text;
        bool emptied = false;
        QByteArray content; // RTF
        QColor background;
        QString descriptionText;
        QColor descriptionColor;
        QColor descriptionBackground;
    };
    std::vector<TDeletedField> m_deleted;
    // The page elements in search order while a drag is in progress.
    std::vector<QWidget *> m_dragElements;

    QWidget *m_panel = nullptr;
    QToolButton *m_insert = nullptr;
    QToolButton *m_split = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_toggle = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_label = nullptr;
};
