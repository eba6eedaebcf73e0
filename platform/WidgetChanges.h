#pragma once
// Changes to a widget's geometry and font that are made only when they change something: an
// unchanged widget costs no layout, no font resolution and no repaint.
#include <QFont>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace widgets {

inline void setBounds(QWidget *w, const QRect &r)
{
    if (w->geometry() != r)
        w->setGeometry(r);
}

// A point size below 1 is taken as 1.
inline void setPointSize(QWidget *w, int size)
{
    size = std::max(1, size);
    if (w->font().pointSize() == size)
        return;
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

inline void setFamily(QWidget *w, const QString &family)
{
    if (w->font().family() == family)
        return;
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

} // namespace widgets
