// The options of the window switched from the settings menus, the title bar, stay on top,
// the texts of menus and buttons, the About box and the online manual.
#include "app/Identity.h"
#include "app/MainWindow.h"
#include "layout/PageStack.h"
#include "settings/SettingsStore.h"
#include "navigation/CategorySearch.h"
#include "storage/CategorySession.h"
#include "storage/DamagedFileRepair.h"
#include "navigation/BrowserHistory.h"
#include "platform/Icons.h"
#include "platform/PageContainer.h"
#include "settings/AboutBox.h"
#include "settings/FontSubstitutes.h"
#include "settings/SettingsMenus.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

// ------------------------------------------------------------------ menus

SettingsMenus &MainWindow::settingsMenus()
{
    return *m_settingsMenus;
}

void MainWindow::createSettingsMenus()
{
    FontSubstitutes::install();
    m_settingsMenus = std::make_unique<SettingsMenus>(*this);
    for (QWidget *background : {centralWidget(), iconBarBackground, static_cast<QWidget *>(m_pages->container())})
        m_settingsMenus->watchBackground(background);
    m_settingsMenus->watchSettingsButton(settingsButton);
}

void MainWindow::updateSymbolMenu()
{
    m_settingsMenus->showSettings();
    m_settingsMenus->showModesInSymbolMenu();
}

void MainWindow::updateConfigurationMenu()
{
    m_settingsMenus->showSettings();
}

// ------------------------------------------------------------------ option handlers

void MainWindow::toggleStayOnTop()
{
    m_settings->update([&](TUser &u) { u.userWindowStayOnTop = !u.userWindowStayOnTop; });
    if (user().userWindowStayOnTop)
        stayOnTopOn();
    else
        stayOnTopOff();
}

void MainWindow::setMainFont(int tag)
{
    const auto &names = SettingsMenus::fontNames();
    if (tag < 1 || tag > int(names.size()))
        return;
    m_settings->update([&](TUser &u) { u.userFontMain = QLatin1StringView(names[tag - 1]); });
    applyOnlyFontName();
}

void MainWindow::setHotkey(int tag)
{
    m_settings->update([&](TUser &u) { u.userHotkey = quint8(tag); });
    applyHotkeySetting();
}

void MainWindow::setEscapeExits(bool exitsChecked)
{
    m_settings->update([&](TUser &u) { u.userClosingWithESC = exitsChecked; });
}

void MainWindow::toggleWordWrap()
{
    m_settings->update([&](TUser &u) { u.userWordWrap = !u.userWordWrap; });
    m_pages->performWordWrap();
}

void MainWindow::toggleSingleInstance()
{
    m_settings->update([&](TUser &u) { u.userStartOneInstance = !u.userStartOneInstance; });
    updateTitleBar();
    m_store->save();
    applySingleInstanceSetting();
}

void MainWindow::chooseAutosaveInterval(int seconds)
{
    m_settings->update([&](TUser &u) { u.userAutosaveSeconds = seconds; });
    setAutosaveInterval(seconds);
}

void MainWindow::openSettingsFolder()
{
    storage::showFileInFileManager(m_session->locations().getSettingsFileAndPath());
}

void MainWindow::showAboutBox()
{
    suspendStayOnTop();
    showAbout(Identity::versionText(), user().userWindowStayOnTop, user().userFontMain, this);
    resumeStayOnTop();
}

void MainWindow::showAbout(const QString &versionText, bool stayOnTop, const QString &fontName, QWidget *owner)
{
    AboutBox box(versionText, stayOnTop, fontName, owner);
    connect(&box, &AboutBox::homepageRequested, this, [this] { openDocument(AboutBox::homepageAddress()); });
    box.exec();
}

void MainWindow::openOnlineHelp()
{
    openDocument(AboutBox::manualAddress());
}

void MainWindow::minimizeApplication()
{
    // Every window of the program goes down with the main window.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow() && !qobject_cast<QMenu *>(w))
            w->showMinimized();
    showMinimized();
}

// ------------------------------------------------------------------ stay on top

static void setTopmost(MainWindow &w, bool on, Icons::Kind icon)
{
    const QIcon picture = Icons::icon(icon);
    w.setWindowIcon(picture);
    QApplication::setWindowIcon(picture);
    if (bool(w.windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing the flag re-creates the native window: keep where and how large it is.
    const bool shown = w.isVisible();
    const QRect where = w.geometry();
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
    const QString name = (!path.isEmpty() && QFileInfo(path).isFile()) ? QFileInfo(path).fileName()
                                                                       : QStringLiteral("New Quillory Category.qlw");
    QString info;
    if (isFixedNameCategory(path) && !m_session->information().isEmpty()
        && m_session->information() != navigation::getCategoryNameOfFile(path))
        info = QStringLiteral(" (") + m_session->information() + u')';
    QString caption = (m_session->isModified() ? QStringLiteral("*") : QString()) + name + info + QStringLiteral(" - ")
        + Identity::applicationTitle();
    if (user().userStartOneInstance)
        caption += u' ' + Identity::versionText();
    setWindowTitle(caption);
    ComboBoxBrowserHistory->setToolTip(path);
}

// ------------------------------------------------------------------ texts of menus and buttons

namespace {

struct Caption {
    const char *names; // object names, separated by blanks
    const char *text;
};

// Items of one row get the same text; an item that does not exist is passed over.
const Caption kCaptions[] = {
    {"mnuExit", "E&xit"},
    {"mnuMinimize", "&Minimize"},
    {"mnuRenamePage", "Re&name"},
    {"mnuDeletePage", "&Delete page"},
    {"mnuInsertPage", "&Insert new page"},
    {"mnuPageDesign mnuPageDesignRichEdit", "Page &Design"},
    {"mnuFreeformDesign mnuFreeformDesignRichEdit mnuFreeformDesignMenu", "&Freeform Design"},
    {"mnuOpenFolderHere mnuOpenFolderHereCombo", "Open folder here"},
    {"mnuStayOnTop mnuStayOnTopSystem", "Stay On &Top"},
    {"mnuAbout", "&About"},
    {"mnuNewFile mnuNewFileBrowserHistory", "N&ew..."},
    {"mnuOpenFile mnuOpenFileBrowserHistory", "O&pen..."},
    {"mnuRenameCategory mnuRenameCategoryCombo", "Re&name..."},
    {"mnuRueckgaengig mnuUndo", "&Undo"},
    {"mnuRedo", "&Redo"},
    {"mnuFormat", "Fo&nt Format"},
    {"mnuAusschneiden mnuCut mnuCutComboBox", "&Cut"},
    {"mnuKopieren mnuCopy mnuCopyComboBox", "C&opy"},
    {"mnuCopyPage", "C&opy page"},
    {"mnuPaste mnuPasteComboBox", "&Paste"},
    {"mnuPastePage", "&Paste page"},
    {"mnuPastePlainText", "Paste (&Text only)"},
    {"mnuMaximizeField", "V&iew full page"},
    {"mnuMinimizeField", "Minimi&ze full page view"},
    {"mnuColor", "Font &Color"},
    {"mnuColorRed mnuRedBackgroundColor", "&Red"},
    {"mnuColorBlue mnuBlueBackgroundColor", "&Blue"},
    {"mnuColorGreen mnuGreenBackgroundColor", "&Green"},
    {"mnuColorLime", "&Lime"},
    {"mnuColorSilver mnuSilverBackgroundColor", "&Silver"},
    {"mnuColorYellow mnuYellowBackgroundColor", "&Yellow"},
    {"mnuColorBlack", "Bla&ck"},
    {"mnuColorPink", "&Pink"},
    {"mnuColorMaroon", "&Dark Red"},
    {"mnuColorNavy", "Dark Bl&ue"},
    {"mnuColorAqua mnuAquaBackgroundColor", "A&qua"},
    {"mnuColorPurple mnuPurpleBackgroundColor", "&Purple"},
    {"mnuColorGray", "Gr&ay"},
    {"mnuColorWhite", "&White"},
    {"mnuBackgroundColor", "&Background Color"},
    {"mnuNormalBackgroundColor", "&None (White)"},
    {"mnuLightRedBackgroundColor", "Light Re&d"},
    {"mnuLightGreenBackgroundColor", "L&ight Green"},
    {"mnuLightBlueBackgroundColor", "Light Bl&ue"},
    {"mnuLightYellowBackgroundColor", "Light Yello&w"},
    {"mnuLightOrangeBackgroundColor", "Light Oran&ge"},
    {"mnuLightPurpleBackgroundColor", "&Light Purple"},
    {"mnuLightAquaBackgroundColor", "Light A&qua"},
    {"mnuOrangeBackgroundColor", "&Orange"},
    {"mnuBoldEnglish mnuBold", "&Bold"},
    {"mnuItalicEnglish mnuItalic", "&Italic"},
    {"mnuStrikeoutEnglish mnuStrikeout", "&Strike"},
    {"mnuUnderline", "&Underline"},
    {"mnuLeftJustified", "&Left justified"},
    {"mnuCenter", "C&enter"},
    {"mnuBullets", "Bu&llets"},
    {"mnuIndent", "&Indent"},
    {"mnuUnIndent", "U&n-Indent"},
    {"mnuFontbigger mnuFontBigger", "&Font bigger"},
    {"mnuFontSmaller", "Font s&maller"},
    {"mnuFontStandard", "&Restore Standard"},
    {"mnuConfiguration", "&Configuration"},
    {"mnuConfigurationFont", "&Font"},
    {"mnuConfigurationHotkey", "&Hotkey"},
    {"mnuConfigurationHotkeyNoHotkey", "No Hotkey"},
    {"mnuConfigurationHotkeyESC", "Esc"},
    {"mnuConfigurationHotkeyPrint", "Print"},
    {"mnuConfigurationHotkeyScroll", "Scroll"},
    {"mnuConfigurationHotkeyPause", "Pause"},
    {"mnuConfigurationESCKey", "&ESC Key"},
    {"mnuConfigurationESCExitsQL", "&Exits Quillory"},
    {"mnuConfigurationESCMinimizesQL", "&Minimizes Quillory"},
    {"mnuConfigurationWordWrap", "&Word Wrap"},
    {"mnuConfigurationAllowOnlyOneInstance", "Allow Only One &Instance"},
    {"mnuOpenConfigFolderHere", "O&pen config file folder"},
    {"mnuCopyFormat", "Cop&y Format"},
    {"mnuPasteFormat", "Pas&te Format"},
    {"mnuConfigurationBrowserHistory", "&Browser History"},
    {"mnuEmptyBrowserHistoryList", "E&mpty Browser History"},
    {"mnuRemoveInvalidLinks", "&Remove Invalid Links"},
    {"mnuSetHome", "&Select file for home..."},
    {"mnuSetActualHome", "Make &current home"},
};

// Hints of buttons and boxes, by the names the window gives them. The new-page button's hint
// follows the page count (updatePageButtons).
const Caption kHints[] = {
    {"AdvTabSet", "Right mouse click for more options.\r\nMake a double click to rename a page."},
    {"edtSearchBox", "Enter text to find"},
    {"searchButton ButtonStartSearch", "Search for the word in the box or continue search [F3]"},
    {"pnlMinimizeField imgMinimizeField", "Exit full page view [CTRL + Space]"},
    {"deleteTabButton ButtonDeleteTab", "Delete the actual page [CTRL + W]"},
    {"imgFreeformInsertField", "Insert new field at next free position [INSERT]"},
    {"imgFreeformSplitField", "The activated field will be split into two fields [END]"},
    {"imgFreeformDeleteField", "Delete selected field [DEL]"},
    {"imgFreeformToggleDescription", "Toggle Description Line of actual field on/off [HOME]"},
    {"designButton ButtonAuswahl", "Select category from actual folder"},
    {"backButton ButtonPfeilZurueck", "Back"},
    {"forwardButton ButtonPfeilVor", "Forward"},
    {"settingsButton ButtonEinstellungen", "Settings"},
};

} // namespace

void MainWindow::setAllCaptions()
{
    // By name, a later row winning; then one walk over the window's objects (with the fields
    // of a page on screen they are thousands, too many to walk once for every name).
    QHash<QString, QString> texts;
    QHash<QString, QString> hints;
    for (const Caption &c : kCaptions) {
        const QString text = QString::fromUtf8(c.text);
        for (const QString &name : QString::fromLatin1(c.names).split(u' '))
            texts.insert(name, text);
    }
    for (const Caption &c : kHints) {
        const QString hint = QString::fromUtf8(c.text);
        for (const QString &name : QString::fromLatin1(c.names).split(u' '))
            hints.insert(name, hint);
    }
    const QString freeformLabel = QStringLiteral("sttFreeformLabel");
    const auto apply = [&](QObject *o) {
        const QString name = o->objectName();
        if (name.isEmpty())
            return;
        if (auto *a = qobject_cast<QAction *>(o)) {
            if (const auto t = texts.constFind(name); t != texts.cend())
                a->setText(*t);
        } else if (auto *w = qobject_cast<QWidget *>(o)) {
            if (const auto h = hints.constFind(name); h != hints.cend())
                w->setToolTip(*h);
            if (name == freeformLabel) {
                if (auto *label = qobject_cast<QLabel *>(w))
                    label->setText(QStringLiteral("You have activated the Freeform Mode. You can change the "
                                                  "arrangement of the fields with the mouse."));
            }
        }
    };
    for (QObject *o : findChildren<QObject *>())
        apply(o);
    if (const auto h = hints.constFind(objectName()); h != hints.cend())
        setToolTip(*h);
}
