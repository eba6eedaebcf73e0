#pragma once
// The bar above the pages that names conflict copies of the category on screen: copies a sync
// service left beside it and this program's own "(conflict ...)" and "(unsaved ...)" copies. It
// opens a copy (in this window, so Back returns to the category) or moves it to the trash. The
// folder is looked at on a worker thread when a category is loaded and when the window is
// restored. It lies on the area of the pages; the window gives it room when it appears.
#include "storage/ConflictCopies.h"

#include <QFrame>

class CategorySession;
class Messages;
class QComboBox;
class QLabel;
class QThread;
class QToolButton;

class ConflictBar : public QFrame
{
    Q_OBJECT
public:
    ConflictBar(CategorySession &session, Messages &messages, QWidget *parent);
    ~ConflictBar() override;

    // Looks for the copies of the category on screen; the bar shows or hides when done.
    void scan();
    // Waits for a scan that runs (for tests).
    void waitForScan();
    // Shows copies of categoryPath (hides the bar when there are none and it is still on screen).
    void showCopies(const QString &categoryPath, const QList<storage::ConflictCopy> &copies);
    // Height the bar takes above the pages (0 while hidden).
    int barHeight() const;

    const QList<storage::ConflictCopy> &copies() const { return m_copies; }
    QLabel *label() const { return m_label; }
    QComboBox *choice() const { return m_choice; }
    void openSelected();
    void trashSelected();

Q_SIGNALS:
    // The copy chosen is to be opened in the window.
    void openRequested(const QString &path);
    // The bar was shown or hidden: the pages below it make room or take it back.
    void visibilityChanged(bool visible);

private:
    void setBarVisible(bool visible);
    const storage::ConflictCopy *selected() const;

    CategorySession &m_session;
    Messages &m_messages;
    QLabel *m_label = nullptr;
    QComboBox *m_choice = nullptr;
    QToolButton *m_open = nullptr;
    QToolButton *m_trash = nullptr;
    QToolButton *m_close = nullptr;
    QList<storage::ConflictCopy> m_copies;
    QString m_categoryPath; // the copies shown are of this category
    QThread *m_scan = nullptr;
    int m_generation = 0;
};
