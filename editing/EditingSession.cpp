#include "editing/EditingSession.h"

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "layout/FullPageView.h"
#include "layout/SpecialModes.h"
#include "layout/PageStack.h"
#include "editing/TextFormatRules.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon swatch(QRgb rgb)
{
    QPixmap p(16, 16);
    p.fill(QColor::fromRgb(rgb));
    QPainter painter(&p);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 15, 15);
    return QIcon(p);
}

} // namespace

EditingSession::EditingSession(MainWindow &window) : QObject(&window), m_window(window)
{
    createMenu();
    qApp->installEventFilter(this);
}

EditingSession::~EditingSession()
{
    qApp->removeEventFilter(this);
}

void EditingSession::setLastTextField(RichEdit *field)
{
    m_lastTextField = field;
    m_lastLine = nullptr;
}

void EditingSession::setLastLine(SingleLineEdit *line)
{
    m_lastLine = line;
    m_lastTextField = nullptr;
}

void EditingSession::clearLastElements()
{
    m_lastLine = nullptr;
    m_lastTextField = nullptr;
}

QAction *EditingSession::action(const char *name) const
{
    return m_menu->findChild<QAction *>(QLatin1String(name));
}

void EditingSession::popup(QWidget *element, const QPoint &globalPos, bool wait)
{
    if (!element)
        return;
    m_popup = element;
    m_window.updateRichTextMenu();
    if (!wait) {
        m_menu->popup(globalPos);
        return;
    }
    m_menu->exec(globalPos);
    m_popup = nullptr;
}

void EditingSession::createMenu()
{
    MainWindow &w = m_window;
    m_menu = new QMenu(&w);
    m_menu->setObjectName(QStringLiteral("pmnRichTextMenu"));
    auto add = [](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        QObject::connect(a, &QAction::triggered, menu, handler);
        return a;
    };
    auto field = [this] { return qobject_cast<RichEdit *>(m_popup.data()); };
    auto onField = [field](auto command) {
        return [field, command] {
            if (RichEdit *t = field())
                command(t);
        };
    };

    add(m_menu, "mnuUndo", QStringLiteral("&Undo"), [this] {
        if (auto *t = qobject_cast<RichEdit *>(m_popup.data()))
            t->undoEdit();
        else if (auto *l = qobject_cast<SingleLineEdit *>(m_popup.data()))
            l->undoEdit();
    });
    add(m_menu, "mnuRedo", QStringLiteral("&Redo"), onField([](RichEdit *t) { t->redoEdit(); }));
    m_menu->addSeparator();

    QMenu *format = m_menu->addMenu(QStringLiteral("Fo&nt Format"));
    format->setObjectName(QStringLiteral("mnuFormatMenu"));
    format->menuAction()->setObjectName(QStringLiteral("mnuFormat"));
    auto style = [&w, onField](int flag) {
        return onField([&w, flag](RichEdit *t) { w.toggleStyle(t, flag); });
    };
    add(format, "mnuBoldEnglish", QStringLiteral("&Bold"), style(RichEdit::Bold));
    add(format, "mnuBoldGerman", QStringLiteral("&Fett"), style(RichEdit::Bold))->setVisible(false);
    add(format, "mnuItalicEnglish", QStringLiteral("&Italic"), style(RichEdit::Italic));
    add(format, "mnuItalicGerman", QStringLiteral("&Kursiv"), style(RichEdit::Italic))->setVisible(false);
    add(format, "mnuUnderline", QStringLiteral("&Underline"), style(RichEdit::Underline));
    add(format, "mnuStrikeoutEnglish", QStringLiteral("&Strike"), style(RichEdit::StrikeOut));
    add(format, "mnuStrikeoutGerman", QStringLiteral("&Durchgestrichen"), style(RichEdit::StrikeOut))
        ->setVisible(false);
    format->addSeparator();
    add(format, "mnuLeftJustified", QStringLiteral("&Left justified"),
        onField([&w](RichEdit *t) { w.setAlignment(t, int(RichEdit::Alignment::Left)); }));
    add(format, "mnuCenter", QStringLiteral("C&enter"),
        onField([&w](RichEdit *t) { w.setAlignment(t, int(RichEdit::Alignment::Center)); }));
    format->addSeparator();
    add(format, "mnuIndent", QStringLiteral("&Indent"), onField([&w](RichEdit *t) { w.changeFirstIndent(t, true); }));
    add(format, "mnuUnIndent", QStringLiteral("U&n-Indent"),
        onField([&w](RichEdit *t) { w.changeFirstIndent(t, false); }));
    add(format, "mnuBullets", QStringLiteral("Bu&llets"), onField([&w](RichEdit *t) { w.toggleBullets(t); }));
    format->addSeparator();
    add(format, "mnuFontbigger", QStringLiteral("&Font bigger"), onField([&w](RichEdit *t) { w.changeFontSize(t, true); }));
    add(format, "mnuFontSmaller", QStringLiteral("Font s&maller"),
        onField([&w](RichEdit *t) { w.changeFontSize(t, false); }));
    format->addSeparator();
    add(format, "mnuFontStandard", QStringLiteral("&Restore Standard"),
        onField([&w](RichEdit *t) { w.restoreStandardFormat(t); }));

    QMenu *colors = m_menu->addMenu(QStringLiteral("Font &Color"));
    colors->setObjectName(QStringLiteral("mnuColorMenu"));
    colors->menuAction()->setObjectName(QStringLiteral("mnuColor"));
    for (const textformat::ColorItem &item : textformat::textColors()) {
        if (qstrcmp(item.name, "mnuColorBlack") == 0 || qstrcmp(item.name, "mnuColorWhite") == 0)
            colors->addSeparator();
        const QColor c = QColor::fromRgb(item.rgb);
        add(colors, item.name, QString::fromLatin1(item.caption), [this, &w, c] {
            if (m_popup)
                w.setTextColor(m_popup, c);
        })->setIcon(swatch(item.rgb));
    }
    QMenu *backgrounds = m_menu->addMenu(QStringLiteral("&Background Color"));
    backgrounds->setObjectName(QStringLiteral("mnuBackgroundColorMenu"));
    backgrounds->menuAction()->setObjectName(QStringLiteral("mnuBackgroundColor"));
    for (const textformat::ColorItem &item : textformat::backgroundColors()) {
        const QColor c = QColor::fromRgb(item.rgb);
        add(backgrounds, item.name, QString::fromLatin1(item.caption), [this, &w, c] {
            if (m_popup)
                w.setBackgroundColor(m_popup, c);
        })->setIcon(swatch(item.rgb));
    }
    m_menu->addSeparator();

    add(m_menu, "mnuCopyFormat", QStringLiteral("Cop&y Format"), [&w] { w.copyFormat(); });
    add(m_menu, "mnuPasteFormat", QStringLiteral("Pas&te Format"), [&w] { w.pasteFormat(); });
    m_menu->addSeparator();
    QAction *freeform = add(m_menu, "mnuFreeformDesignRichEdit", QStringLiteral("&Freeform Design"),
                            [&w] { w.modes().startFreeform(); });
    // The key itself is handled with the window's keys; the menu only names it.
    freeform->setShortcut(QKeySequence(Qt::Key_F5));
    freeform->setShortcutContext(Qt::WidgetShortcut);
    add(m_menu, "mnuPageDesignRichEdit", QStringLiteral("Page &Design"),
        [&w] { w.commands().action(u"mnuPageDesign")->trigger(); });
    m_menu->addSeparator();
    add(m_menu, "mnuMaximizeField", QStringLiteral("V&iew full page"), [this, &w] {
        if (m_popup)
            w.fullPageView().turnOn(m_popup);
    });
    add(m_menu, "mnuMinimizeField", QStringLiteral("Minimi&ze full page view"), [&w] { w.fullPageView().turnOff(); });
    m_menu->addSeparator();
    add(m_menu, "mnuCut", QStringLiteral("&Cut"), [this] {
        if (auto *t = qobject_cast<RichEdit *>(m_popup.data()))
            t->cutEdit();
        else if (auto *l = qobject_cast<SingleLineEdit *>(m_popup.data()))
            l->cutEdit();
    });
    add(m_menu, "mnuCopy", QStringLiteral("C&opy"), [this] {
        if (auto *t = qobject_cast<RichEdit *>(m_popup.data()))
            t->copy();
        else if (auto *l = qobject_cast<SingleLineEdit *>(m_popup.data()))
            l->copy();
    });
    add(m_menu, "mnuPaste", QStringLiteral("&Paste"), [&w] { w.pasteIntoField(); });
    add(m_menu, "mnuPastePlainText", QStringLiteral("Paste (&Text only)"), [&w] { w.pasteTextOnly(); });
}

bool EditingSession::isElement(const QWidget *w) const
{
    return (qobject_cast<const RichEdit *>(w) || qobject_cast<const SingleLineEdit *>(w))
        && m_window.pages().findElement(w->objectName()) == w;
}

bool EditingSession::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != &m_window)
        return false;
    // Only the first delivery: a key the control ignores travels on to its parents.
    QWidget *focus = QApplication::focusWidget();
    if (w != (focus ? focus : static_cast<QWidget *>(&m_window)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_window.handleWindowKey(key)) {
        m_window.handleWindowCharacter(key);
        return true;
    }
    // An element runs its own key handler first and then takes the character.
    if (isElement(w))
        return false;
    return m_window.handleWindowCharacter(key);
}
