/*
 * Shows the conflict copies found beside the category on screen and lets the user open one or move
 * it to the trash. scan lists the folder on a worker thread and hands the result back to the
 * window thread through a queued call. A generation counter drops the results of earlier scans,
 * and showCopies drops results for a category no longer on screen. The combo box rows match
 * m_copies one to one, so selected() maps the current row back to a copy.
 */
#include "navigation/ConflictBar.h"
#include "platform/Messages.h"
#include "storage/CategorySession.h"
#include "platform/Trash.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>
#include <QToolButton>

using namespace storage;

ConflictBar::ConflictBar(CategorySession &session, Messages &messages, QWidget *parent)
    : QFrame(parent), m_session(session), m_messages(messages)
{
    setObjectName(QStringLiteral("pnlConflictCopies"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    // A fixed light background with black text, whatever the theme's colours.
    p.setColor(QPalette::Window, QColor(255, 243, 205));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    m_label = new QLabel(this);
    m_choice = new QComboBox(this);
    m_choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_open = new QToolButton(this);
    m_open->setText(QStringLiteral("Open"));
    m_open->setToolTip(QStringLiteral("Open this file here; Back returns to the category"));
    m_trash = new QToolButton(this);
    m_trash->setText(QStringLiteral("Move to trash"));
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("Hide"));
    m_close->setToolTip(QStringLiteral("Hide this bar until the category is opened again"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_label);
    layout->addWidget(m_choice);
    layout->addWidget(m_open);
    layout->addWidget(m_trash);
    layout->addStretch(1);
    layout->addWidget(m_close);
    connect(m_open, &QToolButton::clicked, this, &ConflictBar::openSelected);
    connect(m_trash, &QToolButton::clicked, this, &ConflictBar::trashSelected);
    connect(m_close, &QToolButton::clicked, this, [this] { setBarVisible(false); });
    // The trash button is enabled only for a copy, never for the category itself.
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this] {
        const ConflictCopy *c = selected();
        m_trash->setEnabled(c && !c->isOriginal);
    });
    // Hidden until a scan finds copies.
    hide();
}

ConflictBar::~ConflictBar()
{
    // A running scan thread is joined first, because its lambda calls back into this object.
    waitForScan();
}

void ConflictBar::waitForScan()
{
    if (!m_scan)
        return;
    m_scan->wait();
    delete m_scan;
    m_scan = nullptr;
}

int ConflictBar::barHeight() const
{
    return isHidden() ? 0 : sizeHint().height();
}

void ConflictBar::scan()
{
    const QString path = m_session.currentCategoryPath();
    // With no category on screen, an empty list hides the bar.
    if (path.isEmpty()) {
        showCopies(path, {});
        return;
    }
    // One listing of the folder, away from the window: a slow share never holds it up.
    waitForScan();
    // A result is dropped unless its generation is still current; scan 3's result arriving after
    // scan 4 started is ignored.
    const int generation = ++m_generation;
    m_scan = QThread::create([this, path, generation] {
        const QList<ConflictCopy> copies = findConflictCopies(path);
        QMetaObject::invokeMethod(
            this,
            [this, path, copies, generation] {
                if (generation != m_generation)
                    return;
                // The finished thread is joined and freed here, in the window thread.
                waitForScan();
                showCopies(path, copies);
            },
            Qt::QueuedConnection);
    });
    m_scan->start(QThread::LowPriority);
}

void ConflictBar::showCopies(const QString &categoryPath, const QList<ConflictCopy> &copies)
{
    if (categoryPath != m_session.currentCategoryPath())
        return; // another category came on screen meanwhile; its own scan follows
    m_categoryPath = categoryPath;
    m_copies = copies;
    if (copies.isEmpty()) {
        setBarVisible(false);
        return;
    }
    // An original in the first entry means the category on screen is itself a copy. Then the
    // second entry, the first other copy, is preselected if there is one.
    const bool onACopy = copies.first().isOriginal;
    if (onACopy)
        m_label->setText(QStringLiteral("This is a conflict copy. Its category and other copies:"));
    else if (copies.size() == 1)
        m_label->setText(QStringLiteral("A conflict copy of this category lies beside it:"));
    else
        m_label->setText(QStringLiteral("%1 conflict copies of this category lie beside it:").arg(copies.size()));
    m_choice->clear();
    for (const ConflictCopy &c : copies) {
        const QString name = QFileInfo(c.path).fileName();
        const QString note = c.isOriginal ? QStringLiteral("the category") : conflictCopyKindText(c.kind);
        m_choice->addItem(name + QStringLiteral("  (") + note + u')');
    }
    m_choice->setCurrentIndex(onACopy && copies.size() > 1 ? 1 : 0);
    const ConflictCopy *c = selected();
    m_trash->setEnabled(c && !c->isOriginal);
    setBarVisible(true);
}

const ConflictCopy *ConflictBar::selected() const
{
    const int i = m_choice->currentIndex();
    // Returns null for no current row (-1) or for a row past the list.
    return i >= 0 && i < m_copies.size() ? &m_copies.at(i) : nullptr;
}

void ConflictBar::setBarVisible(bool visible)
{
    // Nothing is emitted when the visibility already matches.
    if (visible == !isHidden())
        return;
    setVisible(visible);
    // The pages give the bar its room, or take it back.
    Q_EMIT visibilityChanged(visible);
}

void ConflictBar::openSelected()
{
    const ConflictCopy *c = selected();
    if (!c)
        return;
    const QString path = c->path;
    Q_EMIT openRequested(path);
}

void ConflictBar::trashSelected()
{
    const ConflictCopy *c = selected();
    if (!c || c->isOriginal)
        return;
    const QString path = c->path;
    const QString name = QFileInfo(path).fileName();
    // Nothing happens unless the user answers yes.
    if (!m_messages.askYesNo(QStringLiteral("Move \"%1\" to the trash?").arg(name)))
        return;
    const platform::TrashResult r = platform::moveToTrash(path);
    if (!r.ok)
        m_messages.showErrorMessage(QStringLiteral("\"%1\" could not be moved to the trash; it stays where it is.\r\n\r\n%2")
                               .arg(path, r.error));
    // Whether the move worked or not, the folder is scanned again so the list shows what is there.
    scan();
}
