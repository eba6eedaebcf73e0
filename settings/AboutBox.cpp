/*
 * Builds a fixed-size About dialog whose labels sit at fixed coordinates over a banner that
 * paintEvent draws. The constructor gives every child the main font family and centres the window
 * on the owner's screen. The homepage label is watched through eventFilter, which colours it on
 * hover and emits homepageRequested on release; a left click in the banner emits the same signal.
 * A left click elsewhere moves the window, by the system move when the platform offers it,
 * otherwise by mouseMoveEvent following the stored offset until release clears m_dragging.
 */
#include "settings/AboutBox.h"

#include "platform/Icons.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int kClientWidth = 479;
constexpr int kClientHeight = 530;
// Shared by paintEvent's gradient and mousePressEvent's hit test, so changing it moves both the
// banner and the clickable area.
constexpr int kPictureHeight = 210; // the banner above the texts

// Word wrap is off and the height comes from sizeHint, so each label is one line of the font it
// has at this moment; the parent owns the label.
QLabel *placeLabel(QWidget *parent, const char *name, const QString &text, int left, int top, int width)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1StringView(name));
    l->setWordWrap(false);
    l->move(left, top);
    l->resize(width, l->sizeHint().height());
    return l;
}

} // namespace

QString AboutBox::homepageAddress()
{
    return QStringLiteral("https://quillory.org/");
}

QString AboutBox::manualAddress()
{
    return QStringLiteral("https://quillory.org/files/en/manual/");
}

AboutBox::AboutBox(const QString &versionText, bool stayOnTop, const QString &fontName, QWidget *owner)
    : QDialog(owner), m_stayOnTop(stayOnTop)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quillory"));
    // Every coordinate below assumes this client size.
    setFixedSize(kClientWidth, kClientHeight);
    QFont f = font();
    f.setFamily(fontName);
    setFont(f);
    setMouseTracking(true);

    placeLabel(this, "lblVersion", QStringLiteral("Version: ") + versionText, 10, 224, 351);
    placeLabel(this, "lblNotice", QStringLiteral("\u00A9 2026 The Quillory developers"),
               10, 254, 351);
    placeLabel(this, "lblMaker", QStringLiteral("Made by the Quillory team"), 10, 275, 351);
    m_link = placeLabel(this, "llaGoHome", homepageAddress(), 10, 304, 351);
    m_link->setToolTip(QStringLiteral("Click here to open the Quillory homepage."));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setMouseTracking(true);
    m_link->installEventFilter(this);
    // Gives the link its first look, black and underlined, before any hover.
    setLinkHovered(false);

    const struct {
        const char *name;
        const char *text;
    } info[] = {
        {"llbQLInfoHeader", "Licence and disclaimer"},
        {"llbQLInfo1", "Quillory Editor is free of charge for personal and commercial use."},
        {"llbQLInfo2", "It is provided \"as is\", without warranty of any kind,"},
        {"llbQLInfo3", "express or implied, including fitness for a particular purpose."},
        {"llbQLInfo4", "In no event shall the authors be liable for any claim, damages"},
        {"llbQLInfo5", "or other liability arising from the use of the program."},
    };
    // tops[i] belongs to info[i]; the loop bound of 6 must match both arrays.
    const int tops[] = {366, 387, 401, 415, 429, 443};
    for (int i = 0; i < 6; ++i) {
        QLabel *l = placeLabel(this, info[i].name, QLatin1StringView(info[i].text), 21, tops[i], kClientWidth - 42);
        QFont small = l->font();
        // Every notice line gets 7 points and only the heading, index 0, is bold; the resize after
        // it refits the height, since placeLabel measured the label with the larger default font.
        small.setPointSize(7);
        small.setBold(i == 0);
        l->setFont(small);
        l->resize(kClientWidth - 42, l->sizeHint().height());
    }

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOkay"));
    // (479 - 200) / 2 = 139, which centres the 200-pixel button across the client width.
    ok->setGeometry((kClientWidth - 200) / 2, 483, 200, 38);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Every control carries the main font's name (sizes stay their own).
    for (QWidget *child : findChildren<QWidget *>()) {
        // Only the family is replaced, so the 7-point notice labels keep their size.
        QFont cf = child->font();
        cf.setFamily(fontName);
        child->setFont(cf);
    }

    // Centred on the screen of the owner window.
    QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        // Halves are taken in floating point and then rounded: on a 1920x1080 screen at the
        // origin, x = round(960 - 239.5) = 721 and y = round(540 - 265) = 275.
        move(qRound(s.left() + s.width() / 2.0 - kClientWidth / 2.0), qRound(s.top() + s.height() / 2.0 - kClientHeight / 2.0));
    }
}

void AboutBox::setLinkHovered(bool hovered)
{
    QPalette p = m_link->palette();
    // The underline is set on every call, so only the colour tells hover apart: blue while
    // hovered, black otherwise.
    p.setColor(QPalette::WindowText, hovered ? QColor(Qt::blue) : QColor(Qt::black));
    m_link->setPalette(p);
    QFont f = m_link->font();
    f.setUnderline(true);
    m_link->setFont(f);
}

void AboutBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole client is filled first, then the top kPictureHeight pixels are overdrawn by a
    // vertical gradient; the icon and both texts are painted over it.
    p.fillRect(rect(), QColor(0xfb, 0xfb, 0xf8));
    QLinearGradient g(0, 0, 0, kPictureHeight);
    g.setColorAt(0, QColor(0x2b, 0x4a, 0x6f));
    g.setColorAt(1, QColor(0x4f, 0x7c, 0xac));
    p.fillRect(QRect(0, 0, width(), kPictureHeight), g);
    Icons::icon(Icons::Kind::AppIcon).paint(&p, QRect(28, 50, 110, 110));
    QFont title = font();
    title.setPointSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(160, 60, width() - 170, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillory"));
    QFont sub = font();
    sub.setPointSize(12);
    p.setFont(sub);
    p.drawText(QRect(162, 110, width() - 170, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Your notes, page by page"));
    p.setPen(QColor(0xd0, 0xd0, 0xd0));
    p.drawLine(10, 350, width() - 10, 350);
}

void AboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Changing the flags of a visible window hides it in Qt, so show() is called again; the flag
    // test keeps the resulting second showEvent from repeating this.
    if (m_stayOnTop && !(windowFlags() & Qt::WindowStaysOnTopHint)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
}

void AboutBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Positions are in dialog coordinates, so anything above the banner's bottom edge counts as
    // the picture.
    if (event->position().y() < kPictureHeight) {
        Q_EMIT homepageRequested();
        return;
    }
    // The dialog is dragged by its body as by its title bar.
    QWindow *handle = windowHandle();
    // When startSystemMove succeeds the window manager carries out the move; when it returns
    // false, the manual drag below takes over.
    if (handle && handle->startSystemMove())
        return;
    m_dragging = true;
    // The offset is taken from the frame's top-left, the position move() sets for a window, so the
    // window keeps its place under the cursor while dragged.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void AboutBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    setLinkHovered(false);
}

void AboutBox::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_link) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            setLinkHovered(true);
            break;
        case QEvent::Leave:
            setLinkHovered(false);
            break;
        case QEvent::MouseButtonRelease:
            // The release is consumed for every button, so the label itself never receives it;
            // only the left button requests the homepage.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                Q_EMIT homepageRequested();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
