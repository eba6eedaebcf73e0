#pragma once
// The program's own icons, drawn as vector shapes so they stay sharp at every size class.
#include <QIcon>

namespace Icons {
enum class Kind {
    CategoryMenu, Home, Back, Forward, Search, Settings, NewPage, DeletePage, AppIcon,
    // The application icon while the window stays on top of others.
    AppIconStayOnTop,
    // The field commands of freeform editing.
    InsertField, SplitField, DeleteField, ToggleDescription,
};
QIcon icon(Kind kind);
} // namespace Icons
