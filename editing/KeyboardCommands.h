#pragma once
// The keys of the main window and of its page elements, and the change test of an element.
// The window sees every key before the focused control: a window key (page and history
// navigation, the clipboard's pages, save, search, ...) is handled here first; the keys the
// window passes on reach the element's own handler. What belongs to the window itself or to
// another part of the program is asked for by a signal.
#include <QObject>

#include <functional>

class CategorySearch;
class CategorySession;
class EditingSession;
class Messages;
class PageClipboard;
class PageStack;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QToolButton;
class QWidget;
class RichTextCommands;
class PageModes;
class UserSettings;

class KeyboardCommands final : public QObject
{
    Q_OBJECT
public:
    // The window's controls the keys drive or look at.
    struct WindowControls
    {
        QLineEdit *searchBox = nullptr;
        QComboBox *historyBox = nullptr;
        QToolButton *backButton = nullptr;
        QToolButton *forwardButton = nullptr;
    };

    // window: the window whose keys are seen first. isStarting: the program is starting (no
    // key and no change counts yet).
    KeyboardCommands(QWidget &window, const WindowControls &controls, PageStack &pages, CategorySession &session,
                     UserSettings &settings, Messages &messages, PageModes &modes, CategorySearch &search,
                     EditingSession &editing, RichTextCommands &richText, PageClipboard &clipboard,
                     std::function<bool()> isStarting);
    ~KeyboardCommands() override;

    // The keys of a title line, description line or text field come here.
    void wireElement(QWidget *element);

    bool handleWindowKey(QKeyEvent *event);                     // true: the key is consumed
    bool handleWindowCharacter(QKeyEvent *event);               // true: its character is dropped
    bool elementKeyPressed(QWidget *element, QKeyEvent *event); // true: the key is consumed
    static void focusElement(QWidget *element);
    // An element's text changed: the category is locked for the edit.
    void elementChanged(QWidget *element);

Q_SIGNALS:
    void homeRequested();
    void backRequested();
    void forwardRequested();
    // The window is maximized, or shown normally when it is maximized or minimized.
    void maximizeToggleRequested();
    void freeformRequested();
    void stayOnTopToggleRequested();
    void onlineHelpRequested();
    void searchRequested();
    void findInAllCategoriesRequested();
    void minimizeRequested();
    void exitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isElement(const QWidget *w) const;

    QWidget &m_window;
    WindowControls m_controls;
    PageStack &m_pages;
    CategorySession &m_session;
    UserSettings &m_settings;
    Messages &m_messages;
    PageModes &m_modes;
    CategorySearch &m_search;
    EditingSession &m_editing;
    RichTextCommands &m_richText;
    PageClipboard &m_clipboard;
    std::function<bool()> m_isStarting;
};
