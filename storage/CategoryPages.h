#pragma once
// What the open category needs of the pages on screen: they show a loaded category (a page's
// widgets are built only when it is first shown) and give back what they hold for a save.
#include "storage/CategoryModel.h"

#include <vector>

class CategoryPages
{
public:
    virtual ~CategoryPages() = default;

    // Every page emptied, the pages kept as data dropped.
    virtual void clearWholeCategory() = 0;
    // One empty page, as a new category has.
    virtual void resetPages() = 0;
    // The pages of a loaded category: tabs and captions now, the rest when a page is shown.
    virtual void showCategoryPages(std::vector<storage::CategoryPage> pages) = 0;
    // After a load: the page to show is selected and built and takes the focus.
    virtual void showLoadedCategory() = 0;
    // The pages as the file is to hold them, in tab order.
    virtual std::vector<storage::CategoryPage> pageModels() = 0;
    virtual int currentTab() const = 0;
    virtual int tabCount() const = 0;
    virtual void showTab(int tab) = 0;
};
