/*
 * Routes named menu actions through a permit check, and decides whether a key event types text.
 */
#include "platform/EditMenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

void EditMenu::guardActions(QMenu *menu, QObject *context, const std::function<bool()> &permit,
                            std::initializer_list<std::pair<const char *, std::function<void()>>> edits)
{
    for (const auto &[name, edit] : edits) {
        QAction *action = menu->findChild<QAction *>(QLatin1String(name));
        if (!action)
            continue;
        // Drops every earlier connection of triggered, the action's own handler included, so only
        // the guarded edit runs.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // With context as receiver, the guard is disconnected once context is destroyed.
        QObject::connect(action, &QAction::triggered, context, [permit, edit = edit] {
            if (permit())
                edit();
        });
    }
}

bool EditMenu::typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // A format character, such as a zero-width joiner, types even with Ctrl held.
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers m = event->modifiers() & ~Qt::KeypadModifier;
    // With the keypad flag removed, Ctrl+A types nothing, while Ctrl+Alt+A goes on to the
    // printable test.
    if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    // A character outside the basic plane arrives as a surrogate pair, and its first unit alone is
    // not printable.
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}
