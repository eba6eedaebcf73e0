#pragma once
// The two menus that switch the program's options: the symbol menu (right click on the
// window's background) and the configuration menu (the settings button). Both show the
// settings as check marks each time they open. A press of the left button on the window's
// background drags the window.
#include <QList>
#include <QObject>
#include <QPoint>

class MainWindow;
class QAction;
class QMenu;
class QWidget;

class SettingsMenus : public QObject
{
    Q_OBJECT
public:
    explicit SettingsMenus(MainWindow &window);

    QMenu *symbolMenu() const { return m_symbolMenu; }
    QMenu *configurationMenu() const { return m_configurationMenu; }

    // Sets the check marks of one menu's options from the settings.
    void showSettingsInSymbolMenu();
    void showSettingsInConfigurationMenu();

    // Presses on w (a background) drag the window (left button) or open the symbol menu (right).
    void watchBackground(QWidget *w);
    // Any press on the settings button opens the configuration menu below the pointer.
    void watchSettingsButton(QWidget *button);

    // The six font names of the font items, in the order of their tags 1 to 6.
    static const QList<const char *> &fontNames();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The option items one menu holds.
    struct Options {
        QAction *stayOnTop = nullptr;
        QList<QAction *> fonts;
        QList<QAction *> hotkeys;
        QAction *escExits = nullptr;
        QAction *escMinimizes = nullptr;
        QList<QAction *> autosave;
        QAction *wordWrap = nullptr;
        QAction *oneInstance = nullptr;
    };
    void createSymbolMenu();
    void createConfigurationMenu();
    // Font, hotkey, Esc key, history and autosave submenus, names ending in suffix.
    void addOptionSubmenus(QMenu *menu, const QString &suffix, Options &options);
    void addSwitches(QMenu *menu, const QString &suffix, Options &options);
    void showSettings(Options &options);
    QAction *addAction(QMenu *menu, const QString &name, const QString &text);
    void openConfigurationMenu(QWidget *button, const QPoint &globalPos);

    MainWindow &m_window;
    QMenu *m_symbolMenu = nullptr;
    QMenu *m_configurationMenu = nullptr;
    Options m_symbol;
    Options m_configuration;
    QAction *m_rename = nullptr;
    QAction *m_freeform = nullptr;
    QAction *m_configurationItem = nullptr;
    QAction *m_minimize = nullptr;
    QAction *m_exit = nullptr;
    // A move of the window by its background. It starts only once the pointer moves with the
    // button held, and ends with the release or the first move without the button: a click
    // (press and release at once) moves nothing. m_pressedOn is the background widget pressed;
    // Following means the window follows the pointer itself.
    enum class BackgroundDrag { None, Pressed, Following };
    void endBackgroundDrag();
    BackgroundDrag m_drag = BackgroundDrag::None;
    QWidget *m_pressedOn = nullptr;
    QPoint m_pressPos;
    QPoint m_dragOffset;
};
