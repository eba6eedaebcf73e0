#pragma once
// The standard context menu of an edit, with its editing commands asking first.
#include <functional>
#include <initializer_list>
#include <utility>

class QMenu;
class QObject;

namespace EditMenu {
// For each (object name, edit) pair, the action of that name in menu ("edit-undo",
// "edit-cut", ...) runs edit only when permit() agrees, instead of its own handler.
void guardActions(QMenu *menu, QObject *context, const std::function<bool()> &permit,
                  std::initializer_list<std::pair<const char *, std::function<void()>>> edits);
} // namespace EditMenu
