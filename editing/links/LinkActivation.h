#pragma once
// Opening the links of the notes: a double click on a web address, a path or a mail address in
// any page element, a click on a web address a text field shows as a link, and opening files,
// folders and addresses on the desktop.
#include <QObject>

class CategorySession;
class EditingSession;
class Messages;
class QColor;
class QString;
class QWidget;
class RichEdit;
class RichTextCommands;

class LinkActivation final : public QObject
{
    Q_OBJECT
public:
    LinkActivation(CategorySession &session, Messages &messages, EditingSession &editing, RichTextCommands &richText,
                   QObject *parent = nullptr);

    // Opens a file, a folder or an address on the desktop.
    static void openDocument(const QString &target);

    void descriptionDoubleClicked(QWidget *element);
    void fieldDoubleClicked(RichEdit *field);
    void openFieldLink(RichEdit *field, const QString &link, Qt::MouseButton button);
    // The caret's displayed line of a field with the wrapped lines that continue a link on
    // it; column receives the selection start's column in it.
    static QString getLinkLine(RichEdit *field, int *column = nullptr);
    // Selects word in a title, description line or field: at position, or where it first
    // occurs when position is -1.
    static void selectLinkText(QWidget *element, const QString &word, int position = -1);
    void colourSelectedLink(RichEdit *field, const QColor &colour);

private:
    CategorySession &m_session;
    Messages &m_messages;
    EditingSession &m_editing;
    RichTextCommands &m_richText;
};
