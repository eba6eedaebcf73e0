// The window's frame: its title bar, staying on top of other windows, minimizing with the
// program's other windows; and the settings menus and window options, wired to the window.
#include "app/Commands.h"
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "editing/links/LinkActivation.h"
#include "layout/PageStack.h"
#include "navigation/BrowserHistory.h"
#include "platform/Icons.h"
#include "platform/PageContainer.h"
#include "recovery/CategoryRecovery.h"
#include "settings/FontSubstitutes.h"
#include "settings/SettingsMenus.h"
#include "settings/WindowOptions.h"
#include "storage/CategorySession.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

void MainWindow::createSettingsMenus()
{
    FontSubstitutes::install();
    // Actions are looked up by id through the lambda rather than passed in one by one;
    // isFixedNameCategory can go as a function pointer because it is static.
    m_settingsMenus = std::make_unique<SettingsMenus>(
        [this](QStringView id) { return m_commands->action(id); }, m_commands->menu(u"pmnSymbolMenu"),
        m_commands->menu(u"pmnConfiguration"), *m_settings, *m_modes, *m_pages, *m_session, &MainWindow::isFixedNameCategory,
        this);
    m_settingsMenus->watchBackground(centralWidget());
    m_settingsMenus->watchBackground(m_iconBar);
    m_settingsMenus->watchPageArea(m_pages->container());
    m_settingsMenus->watchSettingsButton(m_settingsButton);

    m_windowOptions = std::make_unique<WindowOptions>(*m_settings, *m_store, *m_session, *m_pages, messages(), *this, this);
    WindowOptions *options = m_windowOptions.get();
    // Switches the window's flag and icon whenever the option changes.
    connect(options, &WindowOptions::stayOnTopChanged, this, [this](bool on) { on ? stayOnTopOn() : stayOnTopOff(); });
    connect(options, &WindowOptions::mainFontChanged, this, &MainWindow::applyOnlyFontName);
    connect(options, &WindowOptions::hotkeyChanged, this, &MainWindow::applyHotkeySetting);
    connect(options, &WindowOptions::titleChanged, this, &MainWindow::updateTitleBar);
    connect(options, &WindowOptions::singleInstanceChanged, this, &MainWindow::applySingleInstanceSetting);
    // m_recovery must be created before this call, since the autosave-interval setting is
    // connected straight to it.
    connect(options, &WindowOptions::autosaveIntervalChanged, m_recovery.get(), &CategoryRecovery::setAutosaveInterval);
    // The lambda captures nothing because LinkActivation::openDocument is static.
    connect(options, &WindowOptions::documentRequested, this, [](const QString &target) { LinkActivation::openDocument(target); });
}



// Menus are top-level widgets too and are skipped, as is anything hidden; the main window goes
// down last.
void MainWindow::minimizeApplication()
{
    // Every window of the program goes down with the main window.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow() && !qobject_cast<QMenu *>(w))
            w->showMinimized();
    showMinimized();
}

// ------------------------------------------------------------------ stay on top

static void setTopmost(QWidget &w, bool on, Icons::Kind icon)
{
    // The icon is set before the early return below, so it matches the state even when the flag is
    // already right.
    const QIcon picture = Icons::icon(icon);
    w.setWindowIcon(picture);
    QApplication::setWindowIcon(picture);
    // Returns without touching the flags when they already match, so no native window is
    // re-created.
    if (bool(w.windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing the flag re-creates the native window: keep where and how large it is.
    const bool shown = w.isVisible();
    const QRect where = w.geometry();
    // Setting the flag hides a visible window, so it is shown again at the saved geometry only
    // when it was visible before.
    w.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        w.setGeometry(where);
        w.show();
    }
}

void MainWindow::stayOnTopOn()
{
    setTopmost(*this, true, Icons::Kind::AppIconStayOnTop);
}

void MainWindow::stayOnTopOff()
{
    setTopmost(*this, false, Icons::Kind::AppIcon);
}

// ------------------------------------------------------------------ title bar

void MainWindow::updateTitleBar()
{
    const QString path = m_session->currentCategoryPath();
    // An empty path, or one that is not an existing file, gives the default name; a session on
    // /x/Notes.qlw with changes shows "*Notes.qlw - " followed by the program title.
    const QString name = (!path.isEmpty() && QFileInfo(path).isFile()) ? QFileInfo(path).fileName()
                                                                       : QStringLiteral("New Quillory Category.qlw");
    QString info;
    // The information is added in brackets only for fixed-name categories whose information
    // differs from the name taken from the file, for example "Notes.qlw (Work)".
    if (isFixedNameCategory(path) && !m_session->information().isEmpty()
        && m_session->information() != navigation::getCategoryNameOfFile(path))
        info = QStringLiteral(" (") + m_session->information() + u')';
    QString caption = (m_session->isModified() ? QStringLiteral("*") : QString()) + name + info + QStringLiteral(" - ")
        + Identity::applicationTitle();
    // The version follows the title only while the single-instance setting is on.
    if (user().userStartOneInstance)
        caption += u' ' + Identity::versionText();
    setWindowTitle(caption);
    // The history box's hint shows the full path, which is empty when the category has none.
    m_historyCombo->setToolTip(path);
}
