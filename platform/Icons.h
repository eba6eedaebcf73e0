#pragma once
// The program's own icons, drawn as vector shapes so they stay sharp at every size class.
#include <QIcon>

namespace Icons {
enum class Kind { CategoryMenu, Home, Back, Forward, Search, Settings, NewPage, DeletePage, AppIcon };
QIcon icon(Kind kind);
} // namespace Icons
