// Construction of the main window's controls and its window events.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "platform/Icons.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

MainWindow::MainWindow(const QStringList &parameters, QWidget *parent)
    : QMainWindow(parent), m_parameters(parameters)
{
    // File parameters are relative to the folder the program was started in; the storage code
    // later makes the category folder the current one.
    for (QString &p : m_parameters) {
        if (p != QLatin1String("-m") && p != QLatin1String("-r") && !p.isEmpty())
            p = QFileInfo(p).absoluteFilePath();
    }
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Identity::applicationTitle());
    setWindowIcon(Icons::icon(Icons::Kind::AppIcon));
    createControls();

    tmrAnwendungsStart = new QTimer(this);
    tmrAnwendungsStart->setObjectName(QStringLiteral("tmrAnwendungsStart"));
    tmrAnwendungsStart->setSingleShot(true);
    tmrAnwendungsStart->setInterval(1);
    connect(tmrAnwendungsStart, &QTimer::timeout, this, &MainWindow::tmrAnwendungsStartOnTimer);

    // A border drag shows up as a run of resize events; it ends when they stop coming.
    m_sizeMoveTimer = new QTimer(this);
    m_sizeMoveTimer->setSingleShot(true);
    m_sizeMoveTimer->setInterval(300);
    connect(m_sizeMoveTimer, &QTimer::timeout, this, &MainWindow::exitSizeMove);
}

MainWindow::~MainWindow() = default;

static QToolButton *makeIconButton(QWidget *parent, const char *name, Icons::Kind kind, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(Icons::icon(kind));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void MainWindow::createControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    ImageTitelIconsBackground = new QWidget(central);
    ImageTitelIconsBackground->setObjectName(QStringLiteral("ImageTitelIconsBackground"));
    ImageTitelIconsBackground->setAutoFillBackground(true);
    QPalette bar = ImageTitelIconsBackground->palette();
    bar.setColor(QPalette::Window, QColor(0xe8, 0xee, 0xf5));
    ImageTitelIconsBackground->setPalette(bar);

    ButtonAuswahl = makeIconButton(central, "ButtonAuswahl", Icons::Kind::CategoryMenu, tr("Categories"));
    ButtonHome = makeIconButton(central, "ButtonHome", Icons::Kind::Home, QString());
    ButtonPfeilZurueck = makeIconButton(central, "ButtonPfeilZurueck", Icons::Kind::Back, tr("Back"));
    ButtonPfeilVor = makeIconButton(central, "ButtonPfeilVor", Icons::Kind::Forward, tr("Forward"));
    ButtonPfeilZurueck->setEnabled(false);
    ButtonPfeilVor->setEnabled(false);

    ComboBoxBrowserHistory = new QComboBox(central);
    ComboBoxBrowserHistory->setObjectName(QStringLiteral("ComboBoxBrowserHistory"));
    ComboBoxBrowserHistory->setFocusPolicy(Qt::ClickFocus);

    edtSearchBox = new QLineEdit(central);
    edtSearchBox->setObjectName(QStringLiteral("edtSearchBox"));
    ButtonStartSearch = makeIconButton(central, "ButtonStartSearch", Icons::Kind::Search, tr("Search"));
    ButtonStartSearch->setEnabled(false);
    ButtonEinstellungen = makeIconButton(central, "ButtonEinstellungen", Icons::Kind::Settings, tr("Settings"));

    edtRename = new QLineEdit(central);
    edtRename->setObjectName(QStringLiteral("edtRename"));
    edtRename->hide();

    ntbNotebook = new PageContainer(central);
    ntbNotebook->setObjectName(QStringLiteral("ntbNotebook"));

    AdvTabSet = new TabSet(central);
    AdvTabSet->setObjectName(QStringLiteral("AdvTabSet"));
    connect(AdvTabSet, &TabSet::onClick, this, &MainWindow::advTabSetClick);

    ButtonNewTab = makeIconButton(central, "ButtonNewTab", Icons::Kind::NewPage, tr("New page"));
    ButtonDeleteTab = makeIconButton(central, "ButtonDeleteTab", Icons::Kind::DeletePage, tr("Delete page"));
    for (int t = 0; t < kMaxPages; ++t)
        tabToPage[t] = t;
    createPagesMenu();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeAllowed || FormCloseQuery()) {
        FormOnClose();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        windowMinimized();
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        windowMaximized();
    else if (m_lastState & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        windowRestored();
    m_lastState = state;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (!isStarting && isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // A plain size change of a normal window: the user drags the border.
        if (!isSizing)
            enterSizeMove();
        m_sizeMoveTimer->start();
    }
    FormResize();
}
