#pragma once
// The pages of the category on screen: the page container and its tab strip, the map from tab
// positions to container pages, the registry of page elements (title lines, description lines
// and text fields, made on demand by name), the page designs, the font sizes of the elements
// and the in-place rename of a page.
//
// A loaded category's pages are kept as data and built lazily: only the page on screen gets its
// widgets after a load; every other page stays in its model until it is shown or an operation
// addresses one of its elements. A page that was never built is written back from its model
// unchanged.
#include "layout/WindowScaling.h"
#include "model/ElementNames.h"
#include "model/PageLayout.h"
#include "model/WindowModes.h"
#include "storage/CategoryModel.h"
#include "storage/CategoryPages.h"

#include <array>
#include <optional>

#include <QHash>
#include <QObject>
#include <QPoint>

namespace Freeform {
enum class TSide : quint8;
}
class Messages;
class PageContainer;
class QLineEdit;
class RichEdit;
class SingleLineEdit;
class TabSet;
class UserSettings;

class PageStack final : public QObject, public CategoryPages
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageStack)
public:
    // container, tabs and renameEditor are the window's widgets; the stack drives them.
    PageStack(PageContainer *container, TabSet *tabs, QLineEdit *renameEditor, UserSettings &settings,
              Messages &messages, QObject *parent = nullptr);
    ~PageStack() override;

    PageContainer *container() const { return m_container; }
    TabSet *tabs() const { return m_tabs; }
    QLineEdit *renameEditor() const { return m_renameEditor; }

    // While the program starts the last page shown is selected again; while the window border
    // is dragged only the page on screen follows the size.
    void setStarting(bool starting) { m_starting = starting; }
    void setSizing(bool sizing) { m_sizing = sizing; }
    bool isSizing() const { return m_sizing; }

    // The tab strip's mouse: a double click renames, the right button selects before the menu,
    // a left press at the top edge drags the edge (the strip's height).
    void tabStripPressed(Qt::MouseButton button, bool doubleClick, const QPoint &pos);
    void tabStripMouseMoved(const QPoint &pos);
    void tabStripReleased();
    void pageAreaReleased();
    // While the user drags the tab strip's top edge to change its height.
    bool isDraggingTabStripEdge() const { return m_draggingEdge; }

    // ---------------------------------------------------------------- tabs and pages
    int pageCount() const { return m_pageCount; }
    // The container page index (0-based) shown by tab position tab.
    int tabToPage(int tab) const { return tab >= 0 && tab < kMaxPages ? m_tabToPage[size_t(tab)] : tab; }
    // The page on screen, 1-based.
    int currentPage() const;
    void setPageCount(int n);
    void resetPageCaptions();
    void swapTabs(int i, int j);
    void clearAllPages();
    void clearCategoryFields();
    void clearPage();
    // Selects the tab of page (1-based tab position) and shows it.
    void showTabOfPage(int page);

    // ---------------------------------------------------------------- page elements
    void createPage(int N);
    int highestCreatedPage() const { return m_highestCreatedPage; }
    QWidget *findElement(const QString &name) const { return m_elements.value(name); }
    // A text field that exists; none is created.
    RichEdit *findPageTextField(int page, int field) const;
    SingleLineEdit *getTitleLine(int N);
    SingleLineEdit *getDescriptionLine(int N, int M);
    RichEdit *getTextField(int N, int M);
    RichEdit *getFirstTextField(int N) { return getTextField(N, 1); }
    QWidget *getFirstElementBelowTitle(int N);
    RichEdit *getLastVisibleTextField(int N);
    int getKindOfQuilloryElement(const QWidget *e) const;
    int getPageNumberOfQuilloryElement(const QWidget *e) const;
    int getNumberOfQuilloryElement(const QWidget *e);
    QWidget *getDescriptionLineOfElement(QWidget *e);
    QWidget *getTextFieldOfElement(QWidget *e);
    QWidget *getNextQuilloryElement(QWidget *e);
    // The nearest visible element of the page on screen above, below, left or right of e.
    QWidget *getUpperQuilloryElement(QWidget *e);
    QWidget *getLowerQuilloryElement(QWidget *e);
    QWidget *getLeftQuilloryElement(QWidget *e);
    QWidget *getRightQuilloryElement(QWidget *e);
    bool isTextFieldEmpty(RichEdit *t) const;
    bool isFieldEmpty(RichEdit *t);
    bool areFieldsEmpty(int N, int first, int last);
    bool isPageEmpty(int N);
    bool isCategoryEmpty();
    bool hideEmptyFields(int N, int maximum);
    void clearAllTitleAndDescriptionLines();
    void resetTextField(RichEdit *t);
    // Fields a and b of one page trade their numbers (with their description lines).
    void swapFieldIdentities(QWidget *a, QWidget *b);
    // Numbers the visible fields of page N in reading order.
    void normalizeFieldOrder(int N);
    // userWordWrap to every text field that exists.
    void performWordWrap();

    // ---------------------------------------------------------------- pages kept as data
    bool isPagePending(int N) const;
    // The model of page N while it is kept as data, else none.
    const storage::CategoryPage *pendingPage(int N) const;
    // Called before page N's elements are looked up, so a page kept only as data builds its
    // widgets the first time it is shown or addressed.
    void ensurePageBuilt(int N);
    storage::CategoryPage pageModelFromWindow(int tab);
    // Fills page N (built now) from page.
    void buildPageFromModel(int N, const storage::CategoryPage &page);

    // ---------------------------------------------------------------- page designs
    TPageLayouts &pageLayouts() { return m_layouts; }
    const TPageLayouts &pageLayouts() const { return m_layouts; }
    int getPageDesign(int page) const;
    void makePageDesign(int page, int design);
    void applyAllPageDesigns();
    void showDescriptionLine(QWidget *field);
    void hideDescriptionLine(QWidget *field);
    void copyDescriptionLineToTitleLineInSpecialCases(int page, QWidget *field);
    void makeAllFollowingPageElementsInvisible(int page, int from);

    // ---------------------------------------------------------------- scaling and fonts
    const WindowScaling::TWindowScaling &scaling() const { return m_scaling; }
    void setScaling(const WindowScaling::TWindowScaling &scaling);
    int titleFontSize() const { return m_titleFontSize; }
    int descriptionFontSize() const { return m_descFontSize; }
    int textFontSize() const { return m_textFontSize; }
    // True while the stack itself fills or formats elements: no edit of the user.
    bool isApplyingFonts() const { return m_applyingFonts; }
    // The font sizes of the size class to every element (and the tab strip).
    void applyFontSizes();
    void applyOnlyFontName();

    // ---------------------------------------------------------------- rename in place
    RenameMode renameMode() const { return m_renameMode; }
    // The category rename sets RenameMode::CategoryName while it shows the editor.
    void setRenameMode(RenameMode mode);
    void startPageRename();
    void finishRename();

    // ---------------------------------------------------------------- CategoryPages
    void clearWholeCategory() override;
    void resetPages() override;
    void showCategoryPages(std::vector<storage::CategoryPage> pages) override;
    void showLoadedCategory() override;
    std::vector<storage::CategoryPage> pageModels() override;
    int currentTab() const override;
    int tabCount() const override;
    void showTab(int tab) override;

public Q_SLOTS:
    // The tab strip's selection is shown (its page is built when it is first shown).
    void showSelectedPage();
    void showCurrentTab();
    void insertPage();
    void deletePage();
    void movePageLeft();
    void movePageRight();
    void pageTabMoved(int fromPos, int toPos);
    void addPageFromButton();
    void deletePageFromButton();
    void insertNewPage();
    void renameCurrentPage();

Q_SIGNALS:
    // A new element, to be wired to the editing and recovery subsystems.
    void titleOrDescriptionCreated(SingleLineEdit *line);
    void textFieldCreated(RichEdit *field);
    void pageCountChanged(int count);
    // Another page is about to show: the special modes end.
    void aboutToChangePage();
    // A command is about to change the category: *allow is false when it may not (the lock).
    void aboutToEdit(bool *allow);
    // A page caption changed by a rename.
    void pageRenamed();
    // The rename editor for the category's name closes; *keepOpen when the name was refused.
    void categoryRenameFinishing(bool *keepOpen);
    // Esc in the editor of the category's name: it shows the name again before it closes.
    void categoryRenameCancelled();
    // All pages are to be laid out again; *taken when a view that covers them did it itself.
    void allPagesLayoutRequested(bool *taken);
    // Around the collection of the page models for a save.
    void aboutToTakePageModels();
    void pageModelsTaken();
    // A loaded category: before its page is selected, and once it shows (page: 1-based).
    void aboutToShowCategory();
    void categoryShown(int page);
    // The user dragged the tab strip's top edge to a new height (already in the settings).
    void tabStripResized();
    // The page elements are in a state that could lose notes: the program must end.
    void elementsDamaged();

private:
    bool mayEdit();
    SingleLineEdit *createTitleLine(int N);
    SingleLineEdit *createDescriptionLine(int N, int M);
    RichEdit *createTextField(int N, int M);
    void resetAllTextFields();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *neighbour(QWidget *e, Freeform::TSide side);

    PageContainer *m_container;
    TabSet *m_tabs;
    QLineEdit *m_renameEditor;
    UserSettings &m_settings;
    Messages &m_messages;
    QHash<QString, QWidget *> m_elements;
    int m_highestCreatedPage = 0;
    int m_pageCount = 0;
    std::array<int, kMaxPages> m_tabToPage{};
    std::array<std::optional<storage::CategoryPage>, kMaxPages> m_pending;
    TPageLayouts m_layouts{};
    WindowScaling::TWindowScaling m_scaling;
    int m_titleFontSize = 17;
    int m_descFontSize = 16;
    int m_textFontSize = 10;
    int m_textZoom = 100;
    bool m_applyingFonts = false;
    // While the border is dragged only the shown page takes new font sizes; the others are
    // marked here and catch up when all pages are laid out at the end of the drag.
    bool m_fontsPending = false;
    bool m_starting = false;
    bool m_sizing = false;
    RenameMode m_renameMode = RenameMode::None;
    int m_renameTab = -1;
    bool m_draggingEdge = false; // the tab strip's top edge is dragged
    QPoint m_lastMousePos;       // screen coordinates, during that drag
};
