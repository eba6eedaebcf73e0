#pragma once
// "Find in all categories": searches every category of the folder of the category on screen
// and lists the lines that hold the text, category by category. The search runs on worker
// threads over the folder's index (FolderIndex) and its hits come in while it runs; Esc stops
// it. Choosing a hit opens its category like any other switch (so Back returns) and selects it.
#include "navigation/FolderIndex.h"

#include <QDialog>

#include <atomic>
#include <memory>

class MainWindow;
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
    explicit FindInAllDialog(MainWindow &window);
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

    MainWindow &w;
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
