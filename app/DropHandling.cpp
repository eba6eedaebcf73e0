// Category files dragged from a file manager onto the window. A drag that carries a ".qlw" file
// is taken by the window wherever it is dropped, text fields included; other drags go on to the
// control under the mouse as usual.
#include "app/MainWindow.h"

#include <functional>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool holdsCategory(const QStringList &paths)
{
    for (const QString &p : paths) {
        if (p.endsWith(QLatin1String(".qlw"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

class DropTarget : public QObject
{
public:
    using Dropped = std::function<void(const QStringList &paths, bool overHome)>;

    DropTarget(QWidget *window, QToolButton *home, Dropped dropped)
        : QObject(window), m_window(window), m_home(home), m_dropped(std::move(dropped))
    {
        setObjectName(QStringLiteral("dropTarget"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localFiles(drop->mimeData());
        if (!holdsCategory(paths))
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type != QEvent::Drop)
            return true;
        QToolButton *home = m_home;
        const QPoint global = widget->mapToGlobal(drop->position().toPoint());
        const bool overHome = home && home->isVisible() && home->rect().contains(home->mapFromGlobal(global));
        // Opened once the drop is answered: the drag source is not kept waiting on a load.
        QTimer::singleShot(0, m_window, [dropped = m_dropped, paths, overHome] { dropped(paths, overHome); });
        return true;
    }

private:
    QWidget *m_window;
    QToolButton *m_home;
    Dropped m_dropped;
};

} // namespace

void MainWindow::enableDroppedFiles()
{
    if (findChild<QObject *>(QStringLiteral("dropTarget"), Qt::FindDirectChildrenOnly))
        return;
    setAcceptDrops(true);
    qApp->installEventFilter(
        new DropTarget(this, m_homeButton, [this](const QStringList &paths, bool overHome) { filesDropped(paths, overHome); }));
}
