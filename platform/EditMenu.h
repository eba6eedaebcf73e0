#pragma once
// The standard context menu of an edit, with its editing commands asking first, and the test
// whether a key types text into an edit.
#include <functional>
#include <initializer_list>
#include <utility>

class QKeyEvent;
class QMenu;
class QObject;

namespace EditMenu {
// For each (object name, edit) pair, the action of that name in menu ("edit-undo",
// "edit-cut", ...) runs edit only when permit() agrees, instead of its own handler.
void guardActions(QMenu *menu, QObject *context, const std::function<bool()> &permit,
                  std::initializer_list<std::pair<const char *, std::function<void()>>> edits);

// True when the key event types its text into an edit (the rule Qt's edits follow): printable
// or formatting characters, unless Ctrl or Ctrl+Shift alone are held. Ctrl+Alt (AltGr on
// some layouts) types its character.
bool typesText(const QKeyEvent *event);
} // namespace EditMenu
