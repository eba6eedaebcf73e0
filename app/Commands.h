#pragma once
// The window's commands: one action for each command, made once from one table, and the menus
// that show them, each a list of command ids. A command that two menus show is the same action
// in both, so its check mark, enabled state and text are the same wherever it appears.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

class MainWindow;
class QAction;
class QActionGroup;
class QMenu;

class Commands final : public QObject
{
    Q_OBJECT
public:
    // Radio items whose check marks exclude each other, in every menu that shows them.
    enum class RadioGroup { None, Font, Hotkey, EscKey, HistorySize, Autosave };

    // An entry of a menu list that stands for a separator.
    static constexpr QStringView separator = u"-";

    // Makes every action and every menu; they start working once the window is built.
    explicit Commands(MainWindow &window);
    ~Commands() override;

    // The action of a command (its id is its object name), or the item of a submenu by the
    // submenu's id. Unknown ids assert and give nullptr.
    QAction *action(QStringView id) const;
    // A popup menu or a submenu by its id (its object name); unknown ids assert and give nullptr.
    QMenu *menu(QStringView id) const;
    QActionGroup *group(RadioGroup group) const;
    // The ids of all commands, in the order of the table (submenus not included).
    QStringList ids() const;
    // The ids of all menus, popup menus and submenus.
    QStringList menuIds() const;

    // Appends entries to menu: command ids, submenu ids and separators.
    void addToMenu(QMenu *menu, const QStringList &entries) const;

private:
    QStringList m_ids;
    QStringList m_menuIds;
    QHash<QString, QAction *> m_actions; // commands, and submenus by their items
    QHash<QString, QMenu *> m_menus;
    QHash<int, QActionGroup *> m_groups;
};
