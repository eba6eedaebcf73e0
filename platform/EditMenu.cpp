#include "platform/EditMenu.h"

#include <QAction>
#include <QMenu>

void EditMenu::guardActions(QMenu *menu, QObject *context, const std::function<bool()> &permit,
                            std::initializer_list<std::pair<const char *, std::function<void()>>> edits)
{
    for (const auto &[name, edit] : edits) {
        QAction *action = menu->findChild<QAction *>(QLatin1String(name));
        if (!action)
            continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, context, [permit, edit = edit] {
            if (permit())
                edit();
        });
    }
}
