// Construction of the main window's controls and its window events.
#include "app/Commands.h"
#include "app/HandOffRecord.h"
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "settings/SettingsStore.h"
#include "storage/CategorySession.h"
#include "settings/UserSettings.h"
#include "editing/EditingSession.h"
#include "freeform/FreeformSession.h"
#include "layout/FullPageView.h"
#include "navigation/CategorySearch.h"
#include "platform/GlobalHotkey.h"
#include "platform/SingleInstance.h"
#include "navigation/ConflictBar.h"
#include "navigation/FindInAllDialog.h"
#include "platform/Icons.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/SurfaceWarmUp.h"
#include "platform/TabSet.h"
#include "settings/SettingsMenus.h"
#include "recovery/Autosave.h"
#include "recovery/CrashJournal.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

MainWindow::MainWindow(const QStringList &parameters, QWidget *parent)
    : QMainWindow(parent),
      m_settings(new UserSettings(this)),
      m_session(new CategorySession(*m_settings, *this, *this, this)),
      m_store(new SettingsStore(*m_settings, *m_session, *this, *this)),
      m_parameters(parameters)
{
    // File parameters are relative to the folder the program was started in; the storage code
    // later makes the category folder the current one.
    for (QString &p : m_parameters) {
        if (!p.isEmpty() && !handoff::isIgnoredSwitch(p))
            p = QFileInfo(p).absoluteFilePath();
    }
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Identity::applicationTitle());
    setWindowIcon(Icons::icon(Icons::Kind::AppIcon));
    createControls();

    connect(m_session, &CategorySession::modifiedChanged, this, [this] { updateTitleBar(); });
    connect(m_session, &CategorySession::loaded, this, &MainWindow::recoveryAfterLoad);
    connect(m_session, &CategorySession::saved, this, &MainWindow::recoveryAfterSave);
    connect(m_session, &CategorySession::locked, this, [this] { noteCategoryEdit(nullptr); });
    connect(m_session, &CategorySession::fileMissing, this, &MainWindow::categoryFileMissing);
    connect(m_session, &CategorySession::emergencyExitRequested, this, &MainWindow::emergencyExitWithoutSaving);
    connect(m_store, &SettingsStore::aboutToWrite, this, &MainWindow::takeWindowState);
    connect(m_store, &SettingsStore::emergencyExitRequested, this, &MainWindow::emergencyExitWithoutSaving);
    connect(m_store, &SettingsStore::repaired, this, &MainWindow::placeWindowFromSettings);

    startupTimer = new QTimer(this);
    startupTimer->setObjectName(QStringLiteral("startupTimer"));
    startupTimer->setSingleShot(true);
    startupTimer->setInterval(1);
    connect(startupTimer, &QTimer::timeout, this, &MainWindow::startupTimerTimeout);

    // A border drag shows up as a run of resize events; it ends when they stop coming.
    m_sizeMoveTimer = new QTimer(this);
    m_sizeMoveTimer->setSingleShot(true);
    m_sizeMoveTimer->setInterval(300);
    connect(m_sizeMoveTimer, &QTimer::timeout, this, &MainWindow::exitSizeMove);
}

MainWindow::~MainWindow() = default;

Commands &MainWindow::commands()
{
    return *m_commands;
}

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

    iconBarBackground = new QWidget(central);
    iconBarBackground->setObjectName(QStringLiteral("iconBarBackground"));
    iconBarBackground->setAutoFillBackground(true);
    QPalette bar = iconBarBackground->palette();
    bar.setColor(QPalette::Window, QColor(0xe8, 0xee, 0xf5));
    iconBarBackground->setPalette(bar);

    designButton = makeIconButton(central, "designButton", Icons::Kind::CategoryMenu, tr("Categories"));
    homeButton = makeIconButton(central, "homeButton", Icons::Kind::Home, QString());
    backButton = makeIconButton(central, "backButton", Icons::Kind::Back, tr("Back"));
    forwardButton = makeIconButton(central, "forwardButton", Icons::Kind::Forward, tr("Forward"));
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);

    ComboBoxBrowserHistory = new QComboBox(central);
    ComboBoxBrowserHistory->setObjectName(QStringLiteral("ComboBoxBrowserHistory"));
    ComboBoxBrowserHistory->setFocusPolicy(Qt::ClickFocus);

    edtSearchBox = new QLineEdit(central);
    edtSearchBox->setObjectName(QStringLiteral("edtSearchBox"));
    searchButton = makeIconButton(central, "searchButton", Icons::Kind::Search, tr("Search"));
    searchButton->setEnabled(false);
    settingsButton = makeIconButton(central, "settingsButton", Icons::Kind::Settings, tr("Settings"));

    edtRename = new QLineEdit(central);
    edtRename->setObjectName(QStringLiteral("edtRename"));
    edtRename->hide();

    ntbNotebook = new PageContainer(central);
    ntbNotebook->setObjectName(QStringLiteral("ntbNotebook"));

    AdvTabSet = new TabSet(central);
    AdvTabSet->setObjectName(QStringLiteral("AdvTabSet"));
    connect(AdvTabSet, &TabSet::tabClicked, this, &MainWindow::showSelectedPage);

    newTabButton = makeIconButton(central, "newTabButton", Icons::Kind::NewPage, tr("New page"));
    deleteTabButton = makeIconButton(central, "deleteTabButton", Icons::Kind::DeletePage, tr("Delete page"));
    for (int t = 0; t < kMaxPages; ++t)
        tabToPage[t] = t;
    m_commands = std::make_unique<Commands>(*this);
    createPagesMenu();
    createNavigationControls();
    createSearchControls();
    createEditingControls();
    createSettingsMenus();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeAllowed || mayClose()) {
        closeDown();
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

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // A window manager reports its frame only after the window is shown: the scaling counts the
    // frame, so it is computed again once the frame is known.
    if (!isStarting && isVisible() && !isSizing && scaledFrameHeight != 0
        && frameGeometry().height() != scaledFrameHeight
        && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        windowResized();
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
    windowResized();
}
