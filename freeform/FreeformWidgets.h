#pragma once
// Small widget helpers shared by the freeform session's files.
#include "platform/RichEdit.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace FreeformWidgets {

inline bool isShown(const QWidget *w) { return w && !w->isHidden(); }

inline QColor backgroundOf(const RichEdit *t) { return t->palette().color(QPalette::Base); }

inline void setBackground(RichEdit *t, const QColor &c)
{
    QPalette p = t->palette();
    p.setColor(QPalette::Base, c);
    t->setPalette(p);
}

// A disabled element lets presses through to the handle beneath it.
inline void setEditable(QWidget *w, bool editable)
{
    if (!w)
        return;
    w->setEnabled(editable);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
}

} // namespace FreeformWidgets
