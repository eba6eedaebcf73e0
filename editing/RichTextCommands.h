#pragma once
// The element menu and the rich-text commands of the page elements: character and paragraph
// formats, colours, Copy/Paste Format, the clipboard commands of a field and protected text.
// The element's focus, its protected text and its context menu come here.
#include <QObject>
#include <QPointer>

class CategorySearch;
class CategorySession;
class EditingSession;
class Messages;
class PageClipboard;
class PageStack;
class QAction;
class QColor;
class QMenu;
class QPoint;
class QWidget;
class RichEdit;
class SingleLineEdit;
class PageModes;
class UserSettings;

class RichTextCommands final : public QObject
{
    Q_OBJECT
public:
    // window: the window of the pages; the element menu is its own.
    RichTextCommands(QWidget &window, PageStack &pages, CategorySession &session, UserSettings &settings,
                     PageModes &modes, CategorySearch &search, Messages &messages, EditingSession &editing,
                     PageClipboard &clipboard);
    ~RichTextCommands() override;

    // ---------------------------------------------------------------- element events
    // The focus, the protected text and the context menu of a title line, description line or
    // text field come here.
    void wireElement(QWidget *element);
    void fieldEntered(RichEdit *field);
    void lineEntered(SingleLineEdit *line);
    void fieldProtectChanging(RichEdit *field);
    void descriptionPressed(QWidget *element, Qt::MouseButton button);

    // ---------------------------------------------------------------- the element menu
    QMenu *menu() const { return m_menu; }
    QAction *action(const char *name) const;
    // The element the menu is open on (none while it is closed).
    QWidget *popupElement() const { return m_popup; }
    // Opens the menu for element at globalPos; with wait false it returns at once (tests).
    void popup(QWidget *element, const QPoint &globalPos, bool wait = true);
    void updateRichTextMenu();

    // ---------------------------------------------------------------- formats
    void toggleStyle(RichEdit *field, int styleFlag);     // RichEdit::StyleFlag
    void changeFontSize(RichEdit *field, bool bigger);
    void changeFirstIndent(RichEdit *field, bool indent);
    void setAlignment(RichEdit *field, int alignment);    // RichEdit::Alignment
    void toggleBullets(RichEdit *field);
    void setTextColor(QWidget *element, const QColor &color);
    void setBackgroundColor(QWidget *element, const QColor &color);
    void restoreStandardFormat(RichEdit *field);
    void copyFormat();
    void pasteFormat();
    // Gives t's selection and paragraph the copied format (after asking for the lock).
    void pasteCopiedFormat(RichEdit *t);

    // ---------------------------------------------------------------- clipboard
    void pasteIntoField();
    // Pastes the clipboard as plain text into the element that last had the focus.
    void pasteTextOnly();

Q_SIGNALS:
    // The menu's "Page Design" item: the page design command runs.
    void pageDesignRequested();

private:
    void createMenu(QWidget &window);

    PageStack &m_pages;
    CategorySession &m_session;
    UserSettings &m_settings;
    PageModes &m_modes;
    CategorySearch &m_search;
    Messages &m_messages;
    EditingSession &m_editing;
    PageClipboard &m_clipboard;
    QMenu *m_menu = nullptr;
    QPointer<QWidget> m_popup;
};
