#pragma once
// Copying the page on screen to the clipboard and pasting pages and whole categories from it,
// also between instances. The clipboard holds them as text (PageClipboardText).
#include "storage/CategoryModel.h"

#include <QObject>

#include <functional>

class CategorySession;
class Messages;
class PageStack;

class PageClipboard final : public QObject
{
    Q_OBJECT
public:
    // isExiting: the program is ending (a failed save may end it while a page is copied).
    PageClipboard(PageStack &pages, CategorySession &session, Messages &messages, std::function<bool()> isExiting,
                  QObject *parent = nullptr);

    // The clipboard holds a copied page / a copied category.
    static bool holdsPage();
    static bool holdsCategory();

    // The page on screen goes to the clipboard (after a save, so the file holds the same).
    void copyPageToClipboard();
    // The page on the clipboard fills the page on screen when that is empty, else it becomes a
    // new page after it.
    void pastePage();
    // The category on the clipboard replaces the category on screen (after asking).
    void pasteCategory();

Q_SIGNALS:
    // A page was pasted: its elements (and the window's boxes) take the font name again.
    void pagePasted();

private:
    storage::CategoryPage pageToCopy(int tab);

    PageStack &m_pages;
    CategorySession &m_session;
    Messages &m_messages;
    std::function<bool()> m_isExiting;
};
