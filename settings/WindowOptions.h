#pragma once
// The options of the window switched from the settings menus (font, hotkey, Esc key, word wrap,
// single instance, autosave, stay on top), the settings folder, the About box and the online
// manual, and the texts all menus and buttons get at the end of start-up. What the window itself
// must do about a changed option (its frame, its fonts, the hotkey, the autosave timer) it is
// told by a signal.
#include <QObject>
#include <QString>

class CategorySession;
class Messages;
class PageStack;
class QWidget;
class SettingsStore;
class UserSettings;

class WindowOptions final : public QObject
{
    Q_OBJECT
public:
    // window: the main window, the owner of the About box and of every object named in the
    // texts of setAllCaptions.
    WindowOptions(UserSettings &settings, SettingsStore &store, CategorySession &session, PageStack &pages,
                  Messages &messages, QWidget &window, QObject *parent = nullptr);

    // Gives every menu item and button its final text and hint (once, at the end of start-up).
    void setAllCaptions();

    void toggleStayOnTop();
    void setMainFont(int tag);      // tags 1 to 6: the six font names
    void setHotkey(int tag);        // a hotkey code, 0 for none
    void setEscapeExits(bool exitsChecked);
    void toggleWordWrap();
    void toggleSingleInstance();
    void chooseAutosaveInterval(int seconds);
    void openSettingsFolder();
    void showAboutBox();
    void openOnlineHelp();

Q_SIGNALS:
    // The window's stay-on-top state and icon must follow the setting.
    void stayOnTopChanged(bool on);
    void mainFontChanged();
    void hotkeyChanged();
    // The window's title shows whether only one instance is allowed.
    void titleChanged();
    // Second starts are to be taken, or not any more.
    void singleInstanceChanged();
    void autosaveIntervalChanged(int seconds);
    // A file or web address to be opened on the desktop.
    void documentRequested(const QString &address);

private:
    void showAbout(const QString &versionText, bool stayOnTop, const QString &fontName, QWidget *owner);

    UserSettings &m_settings;
    SettingsStore &m_store;
    CategorySession &m_session;
    PageStack &m_pages;
    Messages &m_messages;
    QWidget &m_window;
};
