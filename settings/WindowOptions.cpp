/*
 * Carries the settings-menu choices into the shared user settings and tells the main window about
 * them through signals. Each handler changes one field through m_settings.update. Where the window
 * must react, it then emits a signal. toggleWordWrap is the exception: it asks the page stack to
 * rewrap directly. The About box's homepage link and the online manual both end in
 * documentRequested, so opening the address is left to whoever listens. setAllCaptions builds name
 * lookups from two static tables, then gives texts to actions and hints to widgets in one walk
 * over the window's children.
 */
#include "settings/WindowOptions.h"

#include "app/Identity.h"
#include "layout/PageStack.h"
#include "platform/Messages.h"
#include "settings/AboutBox.h"
#include "settings/SettingsMenus.h"
#include "settings/SettingsStore.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"
#include "storage/DamagedFileRepair.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QWidget>

// Only references are kept, so every object passed in, the window included, must outlive this one.
WindowOptions::WindowOptions(UserSettings &settings, SettingsStore &store, CategorySession &session, PageStack &pages,
                             Messages &messages, QWidget &window, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(store), m_session(session), m_pages(pages), m_messages(messages),
      m_window(window)
{
    setObjectName(QStringLiteral("windowOptions"));
}

// ------------------------------------------------------------------ option handlers

void WindowOptions::toggleStayOnTop()
{
    // The signal reads the stored value back after the update, so listeners get the state after
    // the flip.
    m_settings.update([&](TUser &u) { u.userWindowStayOnTop = !u.userWindowStayOnTop; });
    Q_EMIT stayOnTopChanged(m_settings.values().userWindowStayOnTop);
}

void WindowOptions::setMainFont(int tag)
{
    const auto &names = SettingsMenus::fontNames();
    // Tags are 1-based: tag 1 picks names[0], and the tag equal to the list's size picks the last
    // name. Zero, negatives and anything larger return early, which leaves the setting alone and
    // emits nothing.
    if (tag < 1 || tag > int(names.size()))
        return;
    m_settings.update([&](TUser &u) { u.userFontMain = QLatin1StringView(names[tag - 1]); });
    Q_EMIT mainFontChanged();
}

void WindowOptions::setHotkey(int tag)
{
    // The tag is stored narrowed to eight bits by quint8, so only 0 to 255 keep their number; no
    // range check is made here.
    m_settings.update([&](TUser &u) { u.userHotkey = quint8(tag); });
    Q_EMIT hotkeyChanged();
}

void WindowOptions::setEscapeExits(bool exitsChecked)
{
    // Only the stored flag changes; unlike the other handlers, no signal follows.
    m_settings.update([&](TUser &u) { u.userClosingWithESC = exitsChecked; });
}

void WindowOptions::toggleWordWrap()
{
    m_settings.update([&](TUser &u) { u.userWordWrap = !u.userWordWrap; });
    // The flag is flipped before the pages are asked to rewrap, and no signal is sent.
    m_pages.performWordWrap();
}

void WindowOptions::toggleSingleInstance()
{
    m_settings.update([&](TUser &u) { u.userStartOneInstance = !u.userStartOneInstance; });
    // The order is fixed: the title is refreshed, the store is saved, and only then is
    // singleInstanceChanged sent, so its listeners act after the save was attempted. No other
    // handler here saves the store itself.
    Q_EMIT titleChanged();
    m_store.save();
    Q_EMIT singleInstanceChanged();
}

void WindowOptions::chooseAutosaveInterval(int seconds)
{
    // seconds is stored unchecked and passed on unchanged to the signal.
    m_settings.update([&](TUser &u) { u.userAutosaveSeconds = seconds; });
    Q_EMIT autosaveIntervalChanged(seconds);
}

void WindowOptions::openSettingsFolder()
{
    storage::showFileInFileManager(m_session.locations().getSettingsFileAndPath());
}

void WindowOptions::showAboutBox()
{
    const TUser &user = m_settings.values();
    // Stay-on-top is suspended before the modal box runs and resumed once showAbout returns, after
    // exec has ended.
    m_messages.suspendStayOnTop();
    showAbout(Identity::versionText(), user.userWindowStayOnTop, user.userFontMain, &m_window);
    m_messages.resumeStayOnTop();
}

void WindowOptions::showAbout(const QString &versionText, bool stayOnTop, const QString &fontName, QWidget *owner)
{
    // The box lives on the stack for the length of exec, so the connection below ends with it.
    AboutBox box(versionText, stayOnTop, fontName, owner);
    // A homepage click is not opened here; it becomes documentRequested with the homepage address,
    // the same path openOnlineHelp takes.
    connect(&box, &AboutBox::homepageRequested, this, [this] { Q_EMIT documentRequested(AboutBox::homepageAddress()); });
    box.exec();
}

void WindowOptions::openOnlineHelp()
{
    Q_EMIT documentRequested(AboutBox::manualAddress());
}

// ------------------------------------------------------------------ texts of menus and buttons

namespace {

// One table row: every object named in names gets text. In menu texts, an ampersand marks the next
// letter as the item's mnemonic, as QAction reads it.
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

void WindowOptions::setAllCaptions()
{
    // By name, a later row winning; then one walk over the window's objects (with the fields
    // of a page on screen they are thousands, too many to walk once for every name).
    QHash<QString, QString> texts;
    QHash<QString, QString> hints;
    for (const Caption &c : kCaptions) {
        const QString text = QString::fromUtf8(c.text);
        // Names are read as Latin-1 and split at each blank, so the mnuCut row puts three keys to
        // the same text.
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
        // QAction is not a QWidget, so the branches never both apply: an action only gets a text
        // and a widget only a hint, even if its name sits in the other table.
        if (auto *a = qobject_cast<QAction *>(o)) {
            if (const auto t = texts.constFind(name); t != texts.cend())
                a->setText(*t);
        } else if (auto *w = qobject_cast<QWidget *>(o)) {
            if (const auto h = hints.constFind(name); h != hints.cend())
                w->setToolTip(*h);
            // The freeform label is the one widget whose text, not hint, is set here. The cast to
            // QLabel keeps another kind of widget with that name untouched.
            if (name == freeformLabel) {
                if (auto *label = qobject_cast<QLabel *>(w))
                    label->setText(QStringLiteral("You have activated the Freeform Mode. You can change the "
                                                  "arrangement of the fields with the mouse."));
            }
        }
    };
    // findChildren searches recursively by default, so objects nested at any depth under the
    // window are reached in this one pass.
    for (QObject *o : m_window.findChildren<QObject *>())
        apply(o);
    // The window is not among its own children, so its own hint is looked up separately after the
    // walk.
    if (const auto h = hints.constFind(m_window.objectName()); h != hints.cend())
        m_window.setToolTip(*h);
}
