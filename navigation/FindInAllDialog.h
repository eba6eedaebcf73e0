#pragma once
// "Find in all categories": searches every category of the folder of the category on screen
// and lists the lines that hold the text, category by category, the match highlighted. The
// search runs on worker threads over the folder's index (FolderIndex) and its hits come in
// while it runs; Esc stops it. Choosing a hit opens its category like any other switch (so Back
// returns) and selects it. In the box, Up and Down move through the hits and Enter opens the
// selected one, or searches when the text was changed since the list was made.
#include "navigation/FolderIndex.h"

#include <QColor>
#include <QDialog>

#include <atomic>
#include <memory>

class CategorySearch;
class CategorySession;
class NavigationCommands;
class PageModes;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

class FindInAllDialog : public QDialog
{
    Q_OBJECT
public:
    // searchBox: the window's search box, whose text an empty dialog takes; parent: the window,
    // which comes to the front when a hit is opened.
    FindInAllDialog(NavigationCommands &navigation, CategorySession &session, PageModes &modes,
                    CategorySearch &search, QLineEdit *searchBox, QWidget *parent);
    ~FindInAllDialog() override;

    // Shows the dialog with its text selected; an empty box takes the search box's text.
    void showForSearch();
    // Starts a search for the text in the box (stopping one that runs).
    void startSearch();
    // Stops a running search and waits for it to end.
    void stopSearch();
    bool isSearching() const { return m_thread != nullptr; }
    // Opens the category of a hit and selects it; false when the category did not open.
    bool openHit(QTreeWidgetItem *item);

    // Background of a match in the list's lines.
    static QColor matchBackground() { return QColor(0xff, 0xd8, 0x4d); }
    // Item data of a hit's line (column 1): the matches in its text as a list of QPoint
    // (start, length).
    static constexpr int MatchRole = Qt::UserRole + 16;

    QLineEdit *searchEdit() const { return m_edit; }
    QCheckBox *expressionBox() const { return m_expression; }
    QTreeWidget *results() const { return m_results; }
    QLabel *statusLabel() const { return m_status; }
    const std::shared_ptr<navigation::FolderIndex> &index() const { return m_index; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addHits(const navigation::CategoryHits &hits);
    void searchFinished(const navigation::SearchSummary &summary);
    // Enter in the box: opens the selected hit of the list made for this text, else searches.
    void enterInBox();
    // Makes the next (step 1) or previous (step -1) hit of the list the selected one.
    void moveToHit(int step);
    // The first column as wide as its texts need, but never more than two fifths of the list:
    // the rest is the lines'.
    void fitColumns();

    NavigationCommands &m_navigation;
    CategorySession &m_session;
    PageModes &m_modes;
    CategorySearch &m_search;
    QLineEdit *m_searchBox;
    QLineEdit *m_edit = nullptr;
    QCheckBox *m_expression = nullptr;
    QPushButton *m_findButton = nullptr;
    QTreeWidget *m_results = nullptr;
    QLabel *m_status = nullptr;
    std::shared_ptr<navigation::FolderIndex> m_index;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QThread *m_thread = nullptr;
    navigation::SearchQuery m_query; // of the list shown
    int m_generation = 0;            // hits of an earlier search that arrive late are dropped
    int m_categories = 0;
    qint64 m_rows = 0;
};
