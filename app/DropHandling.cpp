// Category files dragged from a file manager onto the window. A drag that carries a ".qlw" file
// is taken by the window wherever it is dropped, text fields included; other drags go on to the
// control under the mouse as usual.
#include "app/MainWindow.h"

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
    explicit DropTarget(MainWindow *window) : QObject(window), m_window(window)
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
        QToolButton *home = m_window->homeButton;
        const QPoint global = widget->mapToGlobal(drop->position().toPoint());
        const bool overHome = home && home->isVisible() && home->rect().contains(home->mapFromGlobal(global));
        // Opened once the drop is answered: the drag source is not kept waiting on a load.
        QTimer::singleShot(0, m_window, [window = m_window, paths, overHome] { window->filesDropped(paths, overHome); });
        return true;
    }

private:
    MainWindow *m_window;
};

} // namespace

void MainWindow::enableDroppedFiles()
{
    if (findChild<QObject *>(QStringLiteral("dropTarget"), Qt::FindDirectChildrenOnly))
        return;
    setAcceptDrops(true);
    qApp->installEventFilter(new DropTarget(this));
}
