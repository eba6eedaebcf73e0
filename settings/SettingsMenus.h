#pragma once
// The two menus that switch the program's options: the symbol menu (right click on the
// window's background) and the configuration menu (the settings button). Their items are the
// window's commands, the options shared by both; they show the settings as check marks. A press
// of the left button on the window's background drags the window.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringView>

#include <functional>

class CategorySession;
class PageStack;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class PageModes;
class UserSettings;

class SettingsMenus : public QObject
{
    Q_OBJECT
public:
    // The action of a command by its id (its object name).
    using ActionLookup = std::function<QAction *(QStringView id)>;
    // Whether the category file at a path keeps its name (it cannot be renamed).
    using FixedNameCheck = std::function<bool(const QString &path)>;

    // action: the window's commands; the two menus show them. parent: the window.
    SettingsMenus(ActionLookup action, QMenu *symbolMenu, QMenu *configurationMenu, UserSettings &settings,
                  PageModes &modes, PageStack &pages, CategorySession &session, FixedNameCheck isFixedNameCategory,
                  QObject *parent);

    QMenu *symbolMenu() const;
    QMenu *configurationMenu() const;

    // Sets the check marks of the options from the settings. Both menus show the same option
    // actions, so this serves them both; it runs when either opens and when the settings change.
    void showSettings();
    // The symbol menu's items that follow the window's modes, when it opens.
    void showModesInSymbolMenu();
    // The hint of the hotkey item: hotkeyProblem, why the hotkey does nothing (empty when it
    // works), and where no second start can reach this window, that "quillory --toggle" cannot
    // either.
    void showHotkeyHint(const QString &hotkeyProblem);

    // Presses on w (a background) drag the window (left button) or open the symbol menu (right).
    void watchBackground(QWidget *w);
    // The same for the background of the pages, except in freeform mode, where the page area
    // belongs to the handles.
    void watchPageArea(QWidget *w);
    // Any press on the settings button opens the configuration menu below the pointer.
    void watchSettingsButton(QWidget *button);

    // The six font names of the font items, in the order of their tags 1 to 6.
    static const QList<const char *> &fontNames();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openConfigurationMenu(QWidget *button, const QPoint &globalPos);
    // The radio group of the option item id.
    QActionGroup *groupOf(QStringView id) const;

    ActionLookup m_action;
    QMenu *m_symbolMenu;
    QMenu *m_configurationMenu;
    UserSettings &m_settings;
    PageModes &m_modes;
    PageStack &m_pages;
    CategorySession &m_session;
    FixedNameCheck m_isFixedNameCategory;
    // Why no second start can reach this window (see SingleInstance::runtimeFolderProblem), found
    // once: it holds for the whole run.
    QString m_instanceProblem;
    QWidget *m_settingsButton = nullptr;
    QWidget *m_pageArea = nullptr;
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
