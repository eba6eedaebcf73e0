// The page design chooser: the dialog and the pictures of its designs.
#include "layout/DesignChooser.h"
#include "layout/PageDesigns.h"
#include "layout/Rounding.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// Used only to centre the dialog on the screen. The dialog's fixed size is kClientSize.
constexpr QSize kWindowSize(585, 510);
constexpr QSize kClientSize(577, 470);
constexpr QSize kButtonSize(84, 77);
// Column and row origins are in client coordinates. With 84-pixel-wide buttons, the first column
// ends at 99 and the next starts at 107.
constexpr int kColumnLefts[6] = {15, 107, 201, 294, 387, 477};
constexpr int kRowTops[4] = {43, 132, 223, 311};
// The page the pictures are planned on: about the shape of the page area of a window.
constexpr QSize kPictureContainer(400, 330);

} // namespace

// Holds 24 distinct design numbers from 2 to 25, and the order within a row is not numeric. The
// buttons are created in this order.
const std::array<std::array<int, 6>, 4> DesignChooser::kDesignRows = {{
    {2, 4, 3, 5, 6, 7},
    {8, 9, 10, 11, 12, 13},
    {14, 15, 21, 20, 16, 17},
    {18, 19, 22, 23, 24, 25},
}};

// ------------------------------------------------------------------ pictures

namespace {
QHash<QString, QPixmap> &pictureCache()
{
    // The cache is created on first use and shared by every dialog and button. It keeps its
    // entries until clearPictureCache is called.
    static QHash<QString, QPixmap> cache;
    return cache;
}
} // namespace

void DesignChooser::clearPictureCache()
{
    pictureCache().clear();
}

int DesignChooser::cachedPictureCount()
{
    return int(pictureCache().size());
}

QPixmap DesignChooser::designPicture(int design, QSize size, bool highlighted, qreal devicePixelRatio)
{
    // The key covers every input that changes the pixels, so a picture is never reused for another
    // size, state or ratio. For example, design 9 at 84x77, highlighted, at ratio 2 gives
    // "9/84x77/1/2".
    const QString key = QStringLiteral("%1/%2x%3/%4/%5")
                            .arg(design)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(highlighted))
                            .arg(devicePixelRatio);
    QHash<QString, QPixmap> &cache = pictureCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    // The pixmap gets the device pixel size, and the ratio is then set so the painter works in
    // logical units. For example, 84x77 at ratio 2 gives a 168x154 pixmap.
    QPixmap pm(size * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5 inset keeps the 2-pixel highlighted pen, which is centred on the outline, inside the
    // pixmap.
    const QRectF frame = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor pageColour = highlighted ? QColor(0xFF, 0xF3, 0xC4) : QColor(0xFA, 0xFA, 0xFA);
    const QColor edge = highlighted ? QColor(0xC0, 0x78, 0x00) : QColor(0x70, 0x78, 0x88);
    p.setPen(QPen(edge, highlighted ? 2.0 : 1.0));
    p.setBrush(pageColour);
    p.drawRoundedRect(frame, 4, 4);

    // The design's own placement on a page, scaled into the picture.
    const TPageGrid grid(kPictureContainer.width(), kPictureContainer.height());
    // The plan is made on a fixed 400x330 grid with a default layout, whatever the button size,
    // and then scaled down. For a button 84 wide, the inner width is 84 - 3 - 6 = 75, so sx = 75 /
    // 400 = 0.1875.
    const PageDesigns::TPagePlacement plan = PageDesigns::planPageDesign(grid, design, TPageLayout{});
    const QRectF inner = frame.adjusted(3, 3, -3, -3);
    const qreal sx = inner.width() / kPictureContainer.width();
    const qreal sy = inner.height() / kPictureContainer.height();
    auto map = [&](const QRect &r) {
        return QRectF(inner.left() + r.left() * sx, inner.top() + r.top() * sy, r.width() * sx, r.height() * sy);
    };
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? QColor(0xE0, 0x90, 0x10) : QColor(0x5A, 0x6E, 0x8C));
    p.drawRect(map(plan.titleRect));
    const QColor fieldColour = highlighted ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xE4, 0xEC, 0xF7);
    const QColor fieldEdge = highlighted ? QColor(0xC0, 0x78, 0x00) : QColor(0x4A, 0x5E, 0x7C);
    // Hidden fields are skipped. The description is drawn before the field, so the field's
    // outlined box lies on top where the two meet.
    for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
        if (!row.fieldVisible)
            continue;
        if (row.showDescription) {
            p.setPen(Qt::NoPen);
            p.setBrush(highlighted ? QColor(0xF0, 0xB0, 0x40) : QColor(0x9A, 0xAA, 0xC4));
            p.drawRect(map(row.descriptionRect));
        }
        p.setPen(QPen(fieldEdge, 1.0));
        p.setBrush(fieldColour);
        p.drawRect(map(row.fieldRect));
    }
    // Painting is finished before the pixmap is stored and returned.
    p.end();
    cache.insert(key, pm);
    return pm;
}

// ------------------------------------------------------------------ design button

DesignButton::DesignButton(int design, QWidget *parent) : QAbstractButton(parent), m_design(design)
{
    setObjectName(QStringLiteral("DesignButton%1").arg(design));
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    // Auto-exclusive buttons share a parent, so checking one unchecks the others and just one
    // shows as the selection.
    setAutoExclusive(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(PageDesigns::getPageDesignName(design));
    setToolTip(PageDesigns::getPageDesignName(design));
}

void DesignButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Any of the four states selects the highlighted picture, so the cache holds at most two
    // pictures per size and ratio.
    const bool highlighted = isDown() || isChecked() || underMouse() || hasFocus();
    p.drawPixmap(0, 0, DesignChooser::designPicture(m_design, size(), highlighted, devicePixelRatioF()));
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The focus box is shrunk by one pixel at the right and bottom so its lines stay inside
        // the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void DesignButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A left double click only emits the design and skips the base handling. Other buttons go to
    // the base class.
    if (event->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked(m_design);
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void DesignButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // underMouse changes on entering and leaving, so a repaint is requested to switch the picture.
    update();
}

void DesignButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// ------------------------------------------------------------------ dialog

DesignChooser::DesignChooser(int currentDesign, const QString &fontName, bool stayOnTop, QWidget *owner)
    : QDialog(owner), m_initial(currentDesign), m_selected(currentDesign)
{
    setObjectName(QStringLiteral("GetDesignPageForm"));
    // A fixed border and a title bar without buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | (stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowType(0)));
    setWindowTitle(QStringLiteral("Please choose a new design for the page"));
    setModal(true);
    if (!fontName.isEmpty()) {
        QFont f = font();
        f.setFamily(fontName);
        setFont(f);
    }
    setFixedSize(kClientSize);

    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 6; ++col) {
            const int design = kDesignRows[size_t(row)][size_t(col)];
            auto *b = new DesignButton(design, this);
            // Names run from ButtonA1 to ButtonD6: the letter comes from the row and the number is
            // the 1-based column. Row index 2 with column index 4 gives ButtonC5.
            b->setObjectName(QStringLiteral("Button%1%2").arg(QChar(u'A' + row)).arg(col + 1));
            b->setGeometry(QRect(QPoint(kColumnLefts[col], kRowTops[row]), kButtonSize));
            // A single click only selects the design and enables OK. A double click selects and
            // accepts at once.
            connect(b, &QAbstractButton::clicked, this, [this, design] { buttonClicked(design); });
            connect(b, &DesignButton::doubleClicked, this, [this](int d) {
                m_selected = d;
                accept();
            });
            // Buttons are stored row by row, so ButtonC5 lands at 2 * 6 + 4 = 16.
            m_buttons[size_t(row * 6 + col)] = b;
        }
    }
    m_okay = new QPushButton(QGuiApplication::translate("QPlatformTheme", "OK"), this);
    m_okay->setObjectName(QStringLiteral("ButtonOkay"));
    m_okay->setGeometry(158, 422, 200, 38);
    // OK stays disabled until a design button is clicked. Return and Enter still accept through
    // keyPressEvent.
    m_okay->setEnabled(false);
    // Without auto-default, focusing either push button does not make it the dialog's default
    // button.
    m_okay->setAutoDefault(false);
    connect(m_okay, &QPushButton::clicked, this, &QDialog::accept);
    m_cancel = new QPushButton(QGuiApplication::translate("QPlatformTheme", "Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_cancel->setGeometry(364, 422, 200, 38);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelThisDialog(); });

    // Centred on the owner's monitor, halves rounded to even.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect m = screen->geometry();
        // On a 1920x1080 monitor at the origin, 960 - 292.5 = 667.5 rounds to 668 and 540 - 255 =
        // 285, so the dialog moves to (668, 285).
        move(m.left() + Rounding::roundHalfEven(m.width() / 2.0 - kWindowSize.width() / 2.0),
             m.top() + Rounding::roundHalfEven(m.height() / 2.0 - kWindowSize.height() / 2.0));
    }
}

// This is a linear search over the 24 buttons. It returns null for a design that is not in
// kDesignRows.
DesignButton *DesignChooser::buttonOf(int design) const
{
    for (DesignButton *b : m_buttons) {
        if (b->design() == design)
            return b;
    }
    return nullptr;
}

int DesignChooser::getDesignPage(int currentDesign, const QString &fontName, bool stayOnTop, QWidget *owner)
{
    DesignChooser dialog(currentDesign, fontName, stayOnTop, owner);
    // The exec result is not needed, because m_selected already holds either the accepted design
    // or the restored initial one.
    dialog.exec();
    return dialog.selectedDesign();
}

// The choice stays provisional. Cancelling afterwards restores m_initial.
void DesignChooser::buttonClicked(int design)
{
    m_selected = design;
    m_okay->setEnabled(true);
}

void DesignChooser::CancelThisDialog()
{
    m_selected = m_initial;
    // This calls the base reject directly rather than the override below, so the override and this
    // method never call each other in a loop.
    QDialog::reject();
}

void DesignChooser::reject()
{
    // Esc and closing the window both cancel.
    CancelThisDialog();
}

void DesignChooser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the button of the current design. When that design has no button, focus goes
    // to Cancel.
    if (DesignButton *b = buttonOf(m_initial))
        b->setFocus(Qt::OtherFocusReason);
    else
        m_cancel->setFocus(Qt::OtherFocusReason);
}

void DesignChooser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        CancelThisDialog();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The selection stands, which is the current design when nothing was clicked.
        accept();
        return;
    default:
        // Other keys, arrows and Tab included, keep the dialog's default handling.
        QDialog::keyPressEvent(event);
    }
}

void DesignChooser::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xEE, 0xF3, 0xFA));
    g.setColorAt(1, QColor(0xD6, 0xE0, 0xEE));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x33, 0x44, 0x5E));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // The window title is painted again in bold in the band from 8 to 36, above the first row at
    // 43.
    p.drawText(QRect(15, 8, width() - 30, 28), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
}

// The body drags the dialog like its title bar.
void DesignChooser::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void DesignChooser::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}
