#pragma once
// The two menus that switch the program's options: the symbol menu (right click on the
// window's background) and the configuration menu (the settings button). Their items are the
// window's commands (app/Commands.h), the options shared by both; they show the settings as
// check marks. A press of the left button on the window's background drags the window.
#include <QList>
#include <QObject>
#include <QPoint>

class MainWindow;
class QMenu;
class QWidget;

class SettingsMenus : public QObject
{
    Q_OBJECT
public:
    explicit SettingsMenus(MainWindow &window);

    QMenu *symbolMenu() const;
    QMenu *configurationMenu() const;

    // Sets the check marks of the options from the settings. Both menus show the same option
    // actions, so this serves them both; it runs when either opens and when the settings change.
    void showSettings();
    // The symbol menu's items that follow the window's modes, when it opens.
    void showModesInSymbolMenu();

    // Presses on w (a background) drag the window (left button) or open the symbol menu (right).
    void watchBackground(QWidget *w);
    // Any press on the settings button opens the configuration menu below the pointer.
    void watchSettingsButton(QWidget *button);

    // The six font names of the font items, in the order of their tags 1 to 6.
    static const QList<const char *> &fontNames();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openConfigurationMenu(QWidget *button, const QPoint &globalPos);

    MainWindow &m_window;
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
