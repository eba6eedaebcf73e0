#pragma once
// Text editing state of the main window that lives longer than one command: the key flags
// (a handled key's character to drop), the format taken by Copy Format, the element that last
// had the focus, and the element menu with the element it was opened on. The session also
// shows the window every key before the focused control sees it.
#include "editing/KeyTable.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class MainWindow;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

class EditingSession : public QObject
{
    Q_OBJECT
public:
    explicit EditingSession(MainWindow &window);
    ~EditingSession() override;

    // Key flags. swallowChar: the character of a handled key is dropped; keepSwallow keeps
    // swallowChar through the element handler of the same key.
    struct KeyFlags
    {
        bool swallowChar = false;
        bool keepSwallow = false;
    };
    KeyFlags &keyFlags() { return m_keys; }

    // The format Copy Format takes: character members from the selection, paragraph members
    // from the current paragraph.
    struct CopiedFormat
    {
        double size = 0;
        QColor color = Qt::black;
        int style = 0; // RichEdit::StyleFlag bits
        QString fontName = QStringLiteral("Arial");
        double firstIndent = 0;
        double leftIndent = 0;
        double rightIndent = 0;
        bool bullets = false;
        int alignment = 0; // RichEdit::Alignment
        int charset = 0;
        int pitch = 0;
    };
    CopiedFormat &copiedFormat() { return m_copied; }
    bool formatCopied() const { return m_formatCopied; }
    void setFormatCopied() { m_formatCopied = true; }
    void clearFormatCopied() { m_formatCopied = false; }

    // The text field or line that last had the focus (the other is then none).
    RichEdit *lastTextField() const { return m_lastTextField; }
    SingleLineEdit *lastLine() const { return m_lastLine; }
    void setLastTextField(RichEdit *field);
    void setLastLine(SingleLineEdit *line);
    void clearLastElements();

    // The element menu and the element it is open on (none while it is closed).
    QMenu *menu() const { return m_menu; }
    QAction *action(const char *name) const;
    QWidget *popupElement() const { return m_popup; }
    // Opens the menu for element at globalPos; with wait false it returns at once (tests).
    void popup(QWidget *element, const QPoint &globalPos, bool wait = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenu();
    bool isElement(const QWidget *w) const;

    MainWindow &m_window;
    KeyFlags m_keys;
    CopiedFormat m_copied;
    bool m_formatCopied = false;
    QPointer<RichEdit> m_lastTextField;
    QPointer<SingleLineEdit> m_lastLine;
    QMenu *m_menu = nullptr;
    QPointer<QWidget> m_popup;
};
