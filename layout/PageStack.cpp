// The pages of the category on screen: tabs, page elements, designs, fonts, lazy pages and the
// rename of a page in place.
#include "layout/PageStack.h"

#include "app/Identity.h"
#include "editing/rtf/RtfCodec.h"
#include "freeform/FreeformGeometry.h"
#include "freeform/NeighbourSearch.h"
#include "layout/Coordinates.h"
#include "layout/PageDesigns.h"
#include "platform/Messages.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"
#include "platform/WidgetChanges.h"
#include "settings/UserSettings.h"
#include "storage/CategoryFormat.h"
#include "storage/StorageMessages.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

using namespace storage;
using widgets::setBounds;
using widgets::setFamily;
using widgets::setPointSize;

namespace {

// Background of the inline editor that renames a page tab; the constructor sets it as that
// editor's Base palette colour.
const QColor kRenameColour(0xe8, 0xf8, 0xfc);
// A left press this close to the strip's top edge drags the edge instead of a tab.
constexpr int kEdgeZone = 7;

// Asked before the first edit of a field whose RTF could not be shown whole (groups nested
// too deep): unedited, the field keeps its RTF as it was read; edited, it is saved as shown.
const QString kUnshownContentQuestion = QStringLiteral(
    "Part of the text of this field is nested too deeply to be shown. It is kept unchanged as long as "
    "the field is not edited.\r\nDo you want to edit the field? The part that is not shown will be lost!");

// The element's own visibility flag, whether or not its page is on screen.
bool isShown(const QWidget *w)
{
    // A null widget counts as not shown, so the result of a failed lookup can be passed in
    // directly.
    return w && !w->isHidden();
}

// Trims blanks and control characters at both ends.
QString trimControls(const QString &s)
{
    // Every UTF-16 unit up to U+0020 counts as blank, which covers tab, CR, LF and the other C0
    // controls; e.g. "\t ab\r\n" gives "ab", and an all-blank string gives an empty one once b
    // meets e.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The container page of page N; none when it has not been created.
QWidget *notebookPage(PageContainer *notebook, int N)
{
    // Page numbers start at 1 and container indexes at 0, so page 3 is container page 2; a number
    // of 0 or below gives null without asking the container.
    return N >= 1 ? notebook->page(N - 1) : nullptr;
}

// Builds a hidden, centred, white line editor on the given container page; a size below 1 becomes
// 1. The 1×1 geometry at (10,10) holds until a page design gives the line its bounds.
SingleLineEdit *makeLine(QWidget *page, const QString &name, const QString &fontName, int size, bool bold)
{
    auto *edit = new SingleLineEdit(page);
    edit->hide();
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignHCenter);
    edit->setBackgroundColor(Qt::white);
    QFont f(fontName);
    f.setPointSize(std::max(1, size));
    f.setBold(bold);
    edit->setFont(f);
    edit->setGeometry(10, 10, 1, 1);
    return edit;
}

// The emptiness of a page kept as data, by the same rules as for its widgets.
bool isModelPageEmpty(const storage::CategoryPage &page)
{
    // Only a visible title counts; a hidden title's text never makes the page non-empty.
    if (page.titleVisible && !page.titleText.trimmed().isEmpty())
        return false;
    for (const storage::CategoryField &f : page.fields) {
        if (f.descriptionVisible && !f.descriptionText.trimmed().isEmpty())
            return false;
        // A field flagged empty has no content to look at, so only its description line decides
        // for it.
        if (f.isEmpty)
            continue;
        // The stored RTF is reduced to plain text; an embedded object appears there as U+FFFC, so
        // a field holding only a picture counts as content.
        const QString text = rtf::plainText(f.content);
        if (!trimControls(text).isEmpty() || text.contains(QChar::ObjectReplacementCharacter))
            return false;
    }
    return true;
}

void clearLine(QWidget *w)
{
    // Only single-line editors are reset; any other widget, or null, makes qobject_cast yield null
    // and nothing happens.
    if (auto *line = qobject_cast<SingleLineEdit *>(w))
        line->clearToDefault();
}

void hideIfShown(QWidget *w)
{
    // Accepts null and does not call hide on a widget that is already hidden.
    if (w && !w->isHidden())
        w->hide();
}

void showIfHidden(QWidget *w)
{
    // Unlike hideIfShown, the widget must not be null.
    if (w->isHidden())
        w->show();
}

TColorValue colorOf(const QColor &c)
{
    return colorValueFromQColor(c);
}

// Fewer than two lines and nothing but blanks: such a field takes new font names and sizes,
// a field with content keeps its own.
bool isBlankField(const RichEdit *t)
{
    // A document counts as blank so far when it has a single block whose text is all whitespace;
    // an empty block also passes, because all_of is true on an empty range.
    auto blankSoFar = [](const QTextDocument *doc) {
        if (doc->blockCount() > 1)
            return false;
        const QString text = doc->firstBlock().text();
        return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isSpace(); });
    };
    // A field still reading its text: a second paragraph or a character already read stays.
    if (t->isReading() && !blankSoFar(t->documentReadSoFar()))
        return false;
    // The whole document must pass the same test as the part read so far.
    const QTextDocument *doc = t->document();
    if (!blankSoFar(doc))
        return false;
    // An empty first block is blank. A whitespace-only block is blank only while the widget lays
    // it out on fewer than two lines, so a long run of spaces that wraps onto a second line makes
    // the field keep its own font.
    return doc->firstBlock().text().isEmpty() || t->lineCount() < 2;
}

// Gives a blank field the font (size or name) for what is typed next: the field's font, the
// format of its paragraph mark, and the attributes of its whole text, after which the
// selection is collapsed.
void applyBlankFieldFont(RichEdit *t, const QFont &font, const QTextCharFormat &mark,
                         const RichEdit::CharFormat &format, int mask)
{
    if (t->font() != font)
        t->setFont(font);
    // A cursor at the start of the document addresses the first block; a blank field has only that
    // block, so its char format is the format of the paragraph mark.
    QTextCursor block(t->document());
    QTextCharFormat merged = block.blockCharFormat();
    merged.merge(mark);
    // The merge is first tried on a copy, so the block format is changed only when the mark would
    // really alter it.
    if (merged != block.blockCharFormat())
        block.mergeBlockCharFormat(mark);
    if (t->textLength() == 0) {
        // Nothing to select: the attributes go to the insertion point, which a new cursor
        // would forget, so the caret stays where it is.
        t->setSelectionCharFormat(format, mask);
        return;
    }
    // Selecting everything applies the attributes to every character; the selection then collapses
    // to position 0, which leaves the caret at the start.
    t->selectAll();
    t->setSelectionCharFormat(format, mask);
    t->setSelection(0, 0);
}

} // namespace

namespace {
// The description line of field m of page p if it exists; a missing one counts as hidden.
SingleLineEdit *existingDescriptionLine(const PageStack &pages, int page, int field)
{
    // Uses only findElement, so unlike getDescriptionLine it never creates the line.
    return qobject_cast<SingleLineEdit *>(pages.findElement(ElementNames::descriptionLine(page, field)));
}

// The element named name, or else the one create makes for e's page and number; none when
// that is e itself.
QWidget *relatedElement(PageStack &pages, QWidget *e, const QString &name,
                        QWidget *(*create)(PageStack &, int page, int number))
{
    // A missing element is created through the callback only when e's name yields a page and a
    // number of at least 1; otherwise the result is null.
    QWidget *result = pages.findElement(name);
    if (!result) {
        const int page = pages.getPageNumberOfQuilloryElement(e);
        const int number = pages.getNumberOfQuilloryElement(e);
        if (page < 1 || number < 1)
            return nullptr;
        result = create(pages, page, number);
    }
    // When the name was not rewritten, the lookup finds e itself. Null is then returned, so a
    // caller never gets an element back as its own partner.
    return result == e ? nullptr : result;
}

// The visible elements of page p in search order, as rectangles.
std::vector<Freeform::TCandidate> pageCandidates(const PageStack &pages, int p, std::vector<QWidget *> &elements)
{
    // Every candidate records the geometry, kind and visibility flag of the element. elements
    // receives the widgets in the same order, so an index into the result also picks a widget.
    std::vector<Freeform::TCandidate> out;
    auto add = [&](QWidget *e, Freeform::TElementKind kind) {
        elements.push_back(e);
        out.push_back({e->geometry(), kind, !e->isHidden(), false});
    };
    if (QWidget *title = pages.findElement(ElementNames::titleLine(p)))
        add(title, Freeform::TElementKind::TitleLine);
    for (int n = 1; n <= kMaxFields; ++n) {
        QWidget *d = pages.findElement(ElementNames::descriptionLine(p, n));
        if (!d)
            break;
        add(d, Freeform::TElementKind::DescriptionLine);
    }
    for (int n = 1; n <= kMaxFields; ++n) {
        QWidget *t = pages.findElement(ElementNames::textField(p, n));
        if (!t)
            break;
        add(t, Freeform::TElementKind::TextField);
    }
    return out;
}
} // namespace

PageStack::PageStack(PageContainer *container, TabSet *tabs, QLineEdit *renameEditor, UserSettings &settings,
                     Messages &messages, QObject *parent)
    : QObject(parent),
      m_container(container),
      m_tabs(tabs),
      m_renameEditor(renameEditor),
      m_settings(settings),
      m_messages(messages)
{
    setObjectName(QStringLiteral("pageStack"));
    // Each tab starts out showing the container page with its own index.
    for (int t = 0; t < kMaxPages; ++t)
        m_tabToPage[size_t(t)] = t;

    connect(m_tabs, &TabSet::tabClicked, this, &PageStack::showSelectedPage);
    connect(m_tabs, &TabSet::onChange, this, &PageStack::showCurrentTab);
    connect(m_tabs, &TabSet::tabMoved, this, &PageStack::pageTabMoved);
    connect(m_tabs, &TabSet::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, bool dbl, const QPoint &p) { tabStripPressed(b, dbl, p); });
    connect(m_tabs, &TabSet::mouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, const QPoint &p) { tabStripMouseMoved(p); });
    // The strip keeps the mouse from the press to the release, so a height drag always ends
    // here, wherever the mouse is let go.
    connect(m_tabs, &TabSet::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) { tabStripReleased(); });
    connect(m_container, &PageContainer::mouseUp, this, [this](QMouseEvent *) { pageAreaReleased(); });
    // Tracking sends mouseMove without a pressed button, which tabStripMouseMoved needs to switch
    // the cursor over the edge zone.
    m_tabs->setMouseTracking(true);

    m_renameEditor->setFrame(false);
    m_renameEditor->setAlignment(Qt::AlignHCenter);
    m_renameEditor->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette p = m_renameEditor->palette();
    p.setColor(QPalette::Base, kRenameColour);
    m_renameEditor->setPalette(p);
    // The filter lets eventFilter see the rename editor's focus, key and mouse events before the
    // editor does.
    m_renameEditor->installEventFilter(this);
}

PageStack::~PageStack() = default;

bool PageStack::mayEdit()
{
    // Receivers of aboutToEdit may clear the flag to veto the edit. The flag is read straight
    // after the emit, so with no receiver connected the edit is allowed.
    bool allow = true;
    Q_EMIT aboutToEdit(&allow);
    return allow;
}

void PageStack::setScaling(const WindowScaling::TWindowScaling &scaling)
{
    m_scaling = scaling;
    // The zoom is kept apart from the scaling record. Fields created later get it in
    // createTextField; existing fields get it in applyFontSizes.
    m_textZoom = scaling.textZoom;
}

void PageStack::setRenameMode(RenameMode mode)
{
    m_renameMode = mode;
}

const CategoryPage *PageStack::pendingPage(int N) const
{
    // Points into the pending slot. The pointer stays valid only until the page is built or the
    // slot is reset.
    return isPagePending(N) ? &*m_pending[size_t(N - 1)] : nullptr;
}

RichEdit *PageStack::findPageTextField(int page, int field) const
{
    return qobject_cast<RichEdit *>(findElement(ElementNames::textField(page, field)));
}

void PageStack::resetAllTextFields()
{
    // Walks pages up to the highest one created; on each page the walk stops at the first missing
    // field number.
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = findPageTextField(n, m);
            if (!t)
                break;
            resetTextField(t);
        }
    }
}

QWidget *PageStack::neighbour(QWidget *e, Freeform::TSide side)
{
    // Null in gives null out.
    if (!e)
        return nullptr;
    std::vector<QWidget *> elements;
    const auto candidates = pageCandidates(*this, currentPage(), elements);
    const auto at = std::find(elements.begin(), elements.end(), e);
    // When e is one of the current page's elements, the search starts from its index. Otherwise,
    // for example for an element of another page, it starts from e's geometry.
    const int found = at == elements.end() ? Freeform::nearestOnSide(candidates, e->geometry(), side, 0)
                                           : Freeform::nearestOnSide(candidates, int(at - elements.begin()), side);
    // A negative index means no element lies on that side.
    return found >= 0 ? elements[size_t(found)] : nullptr;
}

QWidget *PageStack::getUpperQuilloryElement(QWidget *e) { return neighbour(e, Freeform::TSide::Upper); }
QWidget *PageStack::getLowerQuilloryElement(QWidget *e) { return neighbour(e, Freeform::TSide::Lower); }
QWidget *PageStack::getLeftQuilloryElement(QWidget *e) { return neighbour(e, Freeform::TSide::Left); }
QWidget *PageStack::getRightQuilloryElement(QWidget *e) { return neighbour(e, Freeform::TSide::Right); }

void PageStack::createPage(int N)
{
    // A number out of range is reported as an internal exception, and no page is added.
    if (N < 1 || N > kMaxPages) {
        m_messages.showException(QStringLiteral("createPage"));
        return;
    }
    // Adds one container page only when fewer than N exist, so callers create pages one at a time
    // in ascending order, starting above m_highestCreatedPage.
    if (m_container->pageCount() < N)
        m_container->addPage(ElementNames::notebookPage(N));
    // m_highestCreatedPage bounds the later walks over pages that have widgets.
    m_highestCreatedPage = std::max(m_highestCreatedPage, N);
}

SingleLineEdit *PageStack::createTitleLine(int N)
{
    QWidget *page = notebookPage(m_container, N);
    if (!page) {
        m_messages.showException(QStringLiteral("createTitleLineJvEdit"));
        return nullptr;
    }
    SingleLineEdit *edit = makeLine(page, ElementNames::titleLine(N), m_settings.values().userFontMain, m_titleFontSize, true);
    // The line is registered under its object name, which is how findElement finds it again; the
    // signal announces the new line to listeners.
    m_elements.insert(edit->objectName(), edit);
    Q_EMIT titleOrDescriptionCreated(edit);
    return edit;
}

SingleLineEdit *PageStack::createDescriptionLine(int N, int M)
{
    // A field number outside 1..kMaxFields is handled like a missing page: it is reported and null
    // is returned.
    QWidget *page = M >= 1 && M <= kMaxFields ? notebookPage(m_container, N) : nullptr;
    if (!page) {
        m_messages.showException(QStringLiteral("createDescriptionLineJvEdit"));
        return nullptr;
    }
    SingleLineEdit *edit =
        makeLine(page, ElementNames::descriptionLine(N, M), m_settings.values().userFontMain, m_descFontSize, false);
    m_elements.insert(edit->objectName(), edit);
    Q_EMIT titleOrDescriptionCreated(edit);
    return edit;
}

RichEdit *PageStack::createTextField(int N, int M)
{
    QWidget *page = M >= 1 && M <= kMaxFields ? notebookPage(m_container, N) : nullptr;
    if (!page) {
        m_messages.showException(QStringLiteral("createTextFieldRichEdit"));
        return nullptr;
    }
    auto *edit = new RichEdit(page);
    edit->hide();
    edit->setObjectName(ElementNames::textField(N, M));
    // The white Base colour is the field background, which pageModelFromWindow later saves as the
    // field's colour.
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::white);
    edit->setPalette(p);
    QFont f(m_settings.values().userFontMain);
    f.setPointSize(std::max(1, m_textFontSize));
    edit->setFont(f);
    // The widget's font is the one resolved against the application's: the field's text
    // is laid out like the rest of the window's.
    edit->document()->setDefaultFont(edit->font());
    edit->setWordWrap(m_settings.values().userWordWrap);
    edit->setZoomPercent(m_textZoom);
    edit->setGeometry(10, 10, 1, 1);
    // When the field is about to drop RTF it could not show, the user is asked; the answer goes
    // back through the pointer and decides whether the edit goes ahead.
    connect(edit, &RichEdit::aboutToDropUnshownContent, this,
            [this](bool *allow) { *allow = m_messages.askYesNo(kUnshownContentQuestion); });
    m_elements.insert(edit->objectName(), edit);
    Q_EMIT textFieldCreated(edit);
    return edit;
}

SingleLineEdit *PageStack::getTitleLine(int N)
{
    // A pending page is built first, so the title returned is the one filled from the model and
    // not a new, empty line.
    ensurePageBuilt(N);
    const QString name = ElementNames::titleLine(N);
    auto *e = qobject_cast<SingleLineEdit *>(findElement(name));
    if (!e) {
        // Creation registers the line under the same name, so the second lookup finds it. A null
        // here means the container page was missing.
        createTitleLine(N);
        e = qobject_cast<SingleLineEdit *>(findElement(name));
    }
    if (!e)
        m_messages.showErrorMessage(QStringLiteral("Fatal Error! Could not create Title for Page ") + QString::number(N));
    return e;
}

SingleLineEdit *PageStack::getDescriptionLine(int N, int M)
{
    ensurePageBuilt(N);
    const QString name = ElementNames::descriptionLine(N, M);
    auto *e = qobject_cast<SingleLineEdit *>(findElement(name));
    if (!e) {
        createDescriptionLine(N, M);
        e = qobject_cast<SingleLineEdit *>(findElement(name));
    }
    if (!e)
        m_messages.showErrorMessage(QStringLiteral("Fatal Error! Could not create Description for Page ") + QString::number(N)
                         + QStringLiteral(", Descriptionnr: ") + QString::number(M));
    return e;
}

RichEdit *PageStack::getTextField(int N, int M)
{
    ensurePageBuilt(N);
    const QString name = ElementNames::textField(N, M);
    auto *e = qobject_cast<RichEdit *>(findElement(name));
    if (!e) {
        createTextField(N, M);
        e = qobject_cast<RichEdit *>(findElement(name));
    }
    if (!e)
        m_messages.showErrorMessage(QStringLiteral("Fatal Error! Could not create Field for Page ") + QString::number(N)
                         + QStringLiteral(", Feldnr: ") + QString::number(M));
    return e;
}

QWidget *PageStack::getFirstElementBelowTitle(int N)
{
    SingleLineEdit *d = getDescriptionLine(N, 1);
    if (isShown(d))
        return d;
    return getTextField(N, 1);
}

RichEdit *PageStack::getLastVisibleTextField(int N)
{
    ensurePageBuilt(N);
    RichEdit *last = nullptr;
    // The result is the highest-numbered visible field before the first gap in the numbers; it is
    // null when none is visible.
    for (int m = 1; m <= kMaxFields; ++m) {
        auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(N, m)));
        if (!t)
            break;
        if (isShown(t))
            last = t;
    }
    return last;
}

int PageStack::getKindOfQuilloryElement(const QWidget *e) const
{
    // Every rich edit counts as a text field. Other widgets are told apart by name alone, so null,
    // or any name without "Title", counts as a description line.
    if (qobject_cast<const RichEdit *>(e))
        return int(ElementKind::TextField);
    return e && e->objectName().contains(QLatin1String("Title")) ? int(ElementKind::TitleLine)
                                                                  : int(ElementKind::DescriptionLine);
}

int PageStack::getPageNumberOfQuilloryElement(const QWidget *e) const
{
    return e ? ElementNames::pageNumber(e->objectName()) : -1;
}

int PageStack::getNumberOfQuilloryElement(const QWidget *e)
{
    if (!e) {
        m_messages.showErrorMessage(QStringLiteral("FATAL ERROR! getNumberOfQuilloryElement = -1"));
        return -1;
    }
    // A title carries no number in its name and counts as element 1.
    if (getKindOfQuilloryElement(e) == int(ElementKind::TitleLine))
        return 1;
    // Otherwise the number is read from the end of the name. A negative result is reported, but it
    // is still returned.
    const int n = ElementNames::trailingNumber(e->objectName());
    if (n < 0)
        m_messages.showErrorMessage(QStringLiteral("FATAL ERROR! getNumberOfQuilloryElement"));
    return n;
}

QWidget *PageStack::getDescriptionLineOfElement(QWidget *e)
{
    if (!e)
        return nullptr;
    QString name = e->objectName();
    // The name of field M becomes the name of description M when its first "rich" is replaced by
    // "de". A title or description name has no "rich", so the lookup finds e itself, and
    // relatedElement turns that into null.
    const qsizetype at = name.indexOf(QLatin1String("rich"));
    if (at >= 0)
        name.replace(at, 4, QStringLiteral("de"));
    return relatedElement(*this, e, name, [](PageStack &f, int page, int number) -> QWidget * {
        return f.getDescriptionLine(page, number);
    });
}

QWidget *PageStack::getTextFieldOfElement(QWidget *e)
{
    if (!e)
        return nullptr;
    QString name = e->objectName();
    // A description name has "de" put back to "rich". A title name has "Title" replaced by
    // "rich1", which gives field 1. Only the first match of each marker is replaced.
    qsizetype at = name.indexOf(QLatin1String("de"));
    if (at >= 0)
        name.replace(at, 2, QStringLiteral("rich"));
    at = name.indexOf(QLatin1String("Title"));
    if (at >= 0)
        name.replace(at, 5, QStringLiteral("rich1"));
    return relatedElement(*this, e, name, [](PageStack &f, int page, int number) -> QWidget * {
        return f.getTextField(page, number);
    });
}

QWidget *PageStack::getNextQuilloryElement(QWidget *e)
{
    if (!e)
        return nullptr;
    const int P = getPageNumberOfQuilloryElement(e);
    if (P < 1)
        return nullptr;
    // The last visible field ends the chain with null.
    if (e == getLastVisibleTextField(P))
        return nullptr;
    const int M = getNumberOfQuilloryElement(e);
    if (M < 1)
        return nullptr;
    // After element M comes description M+1 when it is shown, else field M+1 when it is shown. If
    // neither is shown, the result is null even when later elements are visible.
    if (QWidget *d = findElement(ElementNames::descriptionLine(P, M + 1)); isShown(d))
        return d;
    if (QWidget *t = findElement(ElementNames::textField(P, M + 1)); isShown(t))
        return t;
    return nullptr;
}

bool PageStack::isTextFieldEmpty(RichEdit *t) const
{
    // A null field counts as not empty, so callers never hide or reset it.
    if (!t)
        return false;
    return t->isBlank(); // nothing but blanks and control characters, no picture or object
}

bool PageStack::isFieldEmpty(RichEdit *t)
{
    if (!isTextFieldEmpty(t))
        return false;
    // Fetching the description may create it through getDescriptionLine. A missing, hidden or
    // blank description leaves the field empty.
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t));
    return !d || !isShown(d) || d->text().trimmed().isEmpty();
}

bool PageStack::areFieldsEmpty(int N, int first, int last)
{
    // A first number below 1 is raised to 1. The walk stops at the first missing field, so numbers
    // beyond a gap are not checked.
    for (int m = std::max(1, first); m <= last; ++m) {
        auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(N, m)));
        if (!t)
            break;
        if (!isFieldEmpty(t))
            return false;
    }
    return true;
}

bool PageStack::isPageEmpty(int N)
{
    // A pending page is judged first by its stored model; content there settles it. The widgets
    // that exist are then checked as well.
    if (isPagePending(N) && !isModelPageEmpty(*m_pending[size_t(N - 1)]))
        return false;
    if (QWidget *w = findElement(ElementNames::titleLine(N))) {
        auto *title = qobject_cast<SingleLineEdit *>(w);
        if (isShown(title) && !title->text().trimmed().isEmpty())
            return false;
    }
    // Every tab that shows this page is checked. The caption "-" marks an unnamed page and does
    // not count as content.
    for (int tab = 0; tab < m_pageCount; ++tab) {
        if (m_tabToPage[tab] + 1 != N)
            continue;
        const QString caption = m_tabs->caption(tab).trimmed();
        if (!caption.isEmpty() && caption != QLatin1String("-"))
            return false;
    }
    return areFieldsEmpty(N, 1, kMaxFields);
}

bool PageStack::isCategoryEmpty()
{
    for (int tab = 0; tab < m_pageCount; ++tab) {
        // Tabs are mapped to page numbers; any page with content makes the category non-empty.
        if (!isPageEmpty(m_tabToPage[tab] + 1))
            return false;
    }
    return true;
}

void PageStack::resetTextField(RichEdit *t)
{
    if (!t)
        return;
    t->clearContent();
    // A default paragraph format, applied through the alignment mask, resets the alignment.
    RichEdit::ParaFormat para;
    t->setParagraphFormat(para, RichEdit::FieldAlignment);
    RichEdit::CharFormat cf;
    cf.name = m_settings.values().userFontMain;
    cf.size = m_textFontSize;
    // The colour of an enabled field: a field is reset while freeform mode has it
    // disabled, and the greyed colour would stay with the text typed into it later.
    cf.color = t->palette().color(QPalette::Active, QPalette::WindowText);
    // The mask also covers background colour, style and protection, which the default format
    // resets; name, size and colour come from the settings and the palette.
    t->setSelectionCharFormat(cf, RichEdit::FieldName | RichEdit::FieldSize | RichEdit::FieldColor
                                      | RichEdit::FieldBackColor | RichEdit::FieldStyle
                                      | RichEdit::FieldProtected);
    QPalette p = t->palette();
    p.setColor(QPalette::Base, Qt::white);
    t->setPalette(p);
}

bool PageStack::hideEmptyFields(int N, int maximum)
{
    ensurePageBuilt(N);
    QList<RichEdit *> visible;
    for (int m = 1; m <= kMaxFields; ++m) {
        auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(N, m)));
        if (!t)
            break;
        if (isShown(t))
            visible.append(t);
    }
    int filled = 0;
    for (RichEdit *t : std::as_const(visible))
        filled += isFieldEmpty(t) ? 0 : 1;
    if (filled > maximum)
        return false;
    for (RichEdit *t : std::as_const(visible)) {
        if (!isFieldEmpty(t))
            continue;
        t->hide();
        resetTextField(t);
        if (auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t))) {
            d->hide();
            d->clearToDefault();
        }
    }
    // Visibility has changed, so the field numbering is brought in line by the swaps that
    // Freeform::normalisationSwaps computes.
    normalizeFieldOrder(N);
    return true;
}

void PageStack::clearAllTitleAndDescriptionLines()
{
    // Every page that has widgets: pages kept as data leave gaps, so a missing title line does
    // not end the walk.
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (auto *title = qobject_cast<SingleLineEdit *>(findElement(ElementNames::titleLine(n))))
            title->clearToDefault();
        // Description lines stop at the first missing number on each page.
        for (int m = 1; m <= kMaxFields; ++m) {
            auto *d = qobject_cast<SingleLineEdit *>(findElement(ElementNames::descriptionLine(n, m)));
            if (!d)
                break;
            d->clearToDefault();
        }
    }
}

void PageStack::swapFieldIdentities(QWidget *a, QWidget *b)
{
    // Swaps the names of two text fields of one page, and of their description lines, and
    // registers all of them again under the new names: field na becomes nb and nb becomes na,
    // while the widgets stay where they are. A null widget goes to the catch block, which reports
    // it and emits elementsDamaged.
    try {
        if (!a || !b)
            throw std::runtime_error("field");
        // The page is read from a alone, so b must lie on the same page.
        const int page = getPageNumberOfQuilloryElement(a);
        const int na = ElementNames::trailingNumber(a->objectName());
        const int nb = ElementNames::trailingNumber(b->objectName());
        QWidget *da = m_elements.take(ElementNames::descriptionLine(page, na));
        QWidget *db = m_elements.take(ElementNames::descriptionLine(page, nb));
        m_elements.remove(a->objectName());
        m_elements.remove(b->objectName());
        a->setObjectName(ElementNames::textField(page, nb));
        b->setObjectName(ElementNames::textField(page, na));
        m_elements.insert(a->objectName(), a);
        m_elements.insert(b->objectName(), b);
        if (da) {
            da->setObjectName(ElementNames::descriptionLine(page, nb));
            m_elements.insert(da->objectName(), da);
        }
        if (db) {
            db->setObjectName(ElementNames::descriptionLine(page, na));
            m_elements.insert(db->objectName(), db);
        }
    } catch (const std::exception &) {
        m_messages.showErrorMessage(QStringLiteral("Fatal Error: Quillory element is missing!"));
        Q_EMIT elementsDamaged();
    }
}

void PageStack::normalizeFieldOrder(int N)
{
    bool visible[kMaxFields] = {};
    QRect rects[kMaxFields];
    size_t count = 0;
    // Gathers the visibility and geometry of each field up to the first gap; slot k holds field
    // k+1.
    for (; count < size_t(kMaxFields); ++count) {
        RichEdit *t = findPageTextField(N, int(count) + 1);
        if (!t)
            break;
        visible[count] = !t->isHidden();
        rects[count] = t->geometry();
    }
    const Freeform::TNormalisation order = Freeform::normalisationSwaps(std::span<const bool>(visible, count),
                                                                        std::span<const QRect>(rects, count));
    // Each pair names field numbers, looked up afresh at that moment, so every swap acts on the
    // names the earlier swaps left.
    for (auto [a, b] : order.swaps)
        swapFieldIdentities(findPageTextField(N, a), findPageTextField(N, b));
    // A coordinate error from the normalisation is reported but does not stop the swaps.
    if (order.coordinatesError)
        m_messages.showErrorMessage(QStringLiteral(
            "Error: Quillory element coordinates seam to be wrong! To prevent data loss, please restart Quillory!"));
}

void PageStack::performWordWrap()
{
    // Only fields that exist: pages kept as data take the setting when they are built.
    for (int page = 1; page <= kMaxPages; ++page) {
        // All kMaxPages numbers are walked; on each page the walk ends at the first missing field.
        for (int n = 1; n <= kMaxFields; ++n) {
            RichEdit *t = findPageTextField(page, n);
            if (!t)
                break;
            t->setWordWrap(m_settings.values().userWordWrap);
        }
    }
}

bool PageStack::eventFilter(QObject *watched, QEvent *event)
{
    // Events are watched only while a rename is open; otherwise they pass straight on.
    if (watched == m_renameEditor && m_renameMode != RenameMode::None) {
        switch (event->type()) {
        case QEvent::FocusOut: {
            // Leaving the editor for another control ends the edit; the window losing the
            // focus to another program or a popup does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // FocusOut with any other reason, such as a click into a field or a tab, ends the
            // rename.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                finishRename();
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Focusing the page ends the edit through the focus change; without a field
                // to focus, or while the window is not active, end it directly.
                if (RichEdit *t = findPageTextField(currentPage(), 1); t && !t->isHidden())
                    t->setFocus(Qt::OtherFocusReason);
                // Focusing the field may already have ended the rename through FocusOut, so the
                // mode is checked again. Return is consumed, so the editor never sees it.
                if (m_renameMode != RenameMode::None)
                    finishRename();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Escape puts the tab's current caption back into the editor, so finishRename sees
                // no change and leaves the caption as it is.
                if (m_renameMode == RenameMode::PageName && m_renameTab >= 0 && m_renameTab < m_tabs->itemCount())
                    m_renameEditor->setText(m_tabs->caption(m_renameTab));
                if (m_renameMode == RenameMode::CategoryName)
                    Q_EMIT categoryRenameCancelled();
                finishRename();
                return true;
            }
            // F12 ends the rename and keeps whatever was typed.
            if (key->key() == Qt::Key_F12) {
                finishRename();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // A right press ends the rename and is consumed, so no context menu opens.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                finishRename();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PageStack::showSelectedPage()
{
    // An open rename is finished first, so it applies to the tab on which it was started.
    if (m_renameMode != RenameMode::None)
        finishRename();
    Q_EMIT aboutToChangePage();
    const int tab = m_tabs->tabIndex();
    // The bound keeps the index inside m_tabToPage.
    if (tab < 0 || tab >= kMaxPages)
        return;
    // Show the page before building it: its fields then get their size at once.
    m_container->setPageIndex(m_tabToPage[tab]);
    // Building after selecting means the fields are filled at the size of the page on screen.
    ensurePageBuilt(m_tabToPage[tab] + 1);
    if (m_fontsPending)
        applyFontSizes(); // a page that waited during a border drag
    // The setting stores the tab position counted from 1, not the container page.
    m_settings.update([&](TUser &u) { u.userLastPage = quint8(tab + 1); });
}

void PageStack::showCurrentTab()
{
    if (m_renameMode != RenameMode::None)
        finishRename();
}

void PageStack::setPageCount(int n)
{
    // The count is stored and announced even when it is below 1, after an error message.
    m_pageCount = n;
    if (m_pageCount < 1)
        m_messages.showErrorMessage(QStringLiteral("Error! Invalid Page Number!"));
    Q_EMIT pageCountChanged(m_pageCount);
    // Tabs are then added or removed at the end until the strip matches; a negative count removes
    // every tab.
    while (m_tabs->itemCount() < n)
        m_tabs->add(QString());
    while (m_tabs->itemCount() > std::max(0, n))
        m_tabs->deleteItem(m_tabs->itemCount() - 1);
}

void PageStack::resetPageCaptions()
{
    // "-" is the caption of an unnamed page.
    for (int t = 0; t < m_pageCount && t < m_tabs->itemCount(); ++t)
        m_tabs->setCaption(t, QStringLiteral("-"));
}

void PageStack::swapTabs(int i, int j)
{
    // Swaps which container pages two tabs show, together with their captions; the pages and their
    // widgets stay where they are.
    std::swap(m_tabToPage[i], m_tabToPage[j]);
    const QString ci = m_tabs->caption(i);
    m_tabs->setCaption(i, m_tabs->caption(j));
    m_tabs->setCaption(j, ci);
}

void PageStack::resetPages()
{
    // Every design becomes undefined and the mapping returns to identity. Page 1 is created if
    // needed, shown through tab 0, and given the four-square design.
    for (TPageLayout &l : m_layouts)
        l.Design = PageDesigns::DESIGN_UNDEFINED;
    for (int t = 0; t < kMaxPages; ++t)
        m_tabToPage[t] = t;
    if (m_highestCreatedPage < 1)
        createPage(1);
    if (m_tabs->itemCount() == 0)
        m_tabs->add(QString());
    m_tabs->setTabIndex(0);
    m_container->setPageIndex(m_tabToPage[0]);
    setPageCount(1);
    resetPageCaptions();
    makePageDesign(1, PageDesigns::FOUR_FIELDS_SQUARES);
}

void PageStack::clearCategoryFields()
{
    // Only the text fields are reset; lines, captions, tabs and designs stay.
    resetAllTextFields();
}

void PageStack::clearAllPages()
{
    resetAllTextFields();
    clearAllTitleAndDescriptionLines();
    m_tabs->setTabIndex(0);
    // This shows the page of the old mapping, which is only reset further down. E.g. if tab 0
    // showed container page 3, this shows page 3, and the last call shows page 0.
    m_container->setPageIndex(m_tabToPage[0]);
    setPageCount(1);
    resetPageCaptions();
    for (int t = 0; t < kMaxPages; ++t)
        m_tabToPage[t] = t;
    // The first tab now stands for container page 1.
    m_container->setPageIndex(m_tabToPage[0]);
}

void PageStack::clearPage()
{
    // Clears the page behind the selected tab: the caption becomes "-", the title and descriptions
    // return to default, and the fields are emptied with a white background and black text.
    // Visibility and layout stay.
    const int tab = m_tabs->tabIndex();
    if (tab < 0)
        return;
    const int p = m_tabToPage[tab] + 1;
    m_tabs->setCaption(tab, QStringLiteral("-"));
    clearLine(findElement(ElementNames::titleLine(p)));
    for (int m = 1; m <= kMaxFields; ++m) {
        QWidget *d = findElement(ElementNames::descriptionLine(p, m));
        if (!d)
            break;
        clearLine(d);
    }
    for (int m = 1; m <= kMaxFields; ++m) {
        RichEdit *t = findPageTextField(p, m);
        if (!t)
            break;
        t->clearContent();
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, Qt::white);
        t->setPalette(pal);
        RichEdit::CharFormat cf;
        cf.color = Qt::black;
        t->setSelectionCharFormat(cf, RichEdit::FieldColor);
    }
}

void PageStack::showTabOfPage(int page)
{
    // page counts tabs from 1 here, not container pages.
    if (page < 1 || page > m_pageCount)
        return;
    m_settings.update([&](TUser &u) { u.userLastPage = quint8(page); });
    // Selecting the tab that is already selected shows its page directly; otherwise only the tab
    // index is set here.
    if (m_tabs->tabIndex() == page - 1)
        showSelectedPage();
    else
        m_tabs->setTabIndex(page - 1);
}

void PageStack::insertPage()
{
    if (m_pageCount >= kMaxPages)
        return;
    if (mayEdit()) {
        // The new tab goes right after the selected one. The count grows, the container page
        // behind the new last tab is created if needed, given the one-field design and cleared,
        // and then its tab moves left by adjacent swaps until it reaches target. E.g. with 4 tabs
        // and tab 1 selected, target is 2, and the new tab 4 moves to 3 and then to 2.
        const int target = m_tabs->tabIndex() + 1;
        setPageCount(m_pageCount + 1);
        const int last = m_pageCount - 1;
        while (m_highestCreatedPage < m_tabToPage[last] + 1)
            createPage(m_highestCreatedPage + 1);
        m_tabs->setTabIndex(last);
        makePageDesign(m_tabToPage[m_tabs->tabIndex()] + 1, PageDesigns::ONE_FIELD);
        clearPage();
        m_tabs->setTabIndex(m_pageCount - 1);
        while (m_tabs->tabIndex() > target) {
            const int t = m_tabs->tabIndex();
            swapTabs(t, t - 1);
            m_tabs->setTabIndex(t - 1);
        }
    }
    // Whether or not the edit was allowed, the container follows the selected tab.
    const int tab = m_tabs->tabIndex();
    if (tab >= 0)
        m_container->setPageIndex(m_tabToPage[tab]);
}

void PageStack::deletePage()
{
    const int tab = m_tabs->tabIndex();
    // A category keeps at least one page; the callers test that too.
    if (tab < 0 || tab >= m_pageCount || m_pageCount < 2 || !mayEdit())
        return;
    // Only a page with content asks for confirmation; refusing leaves everything as it was.
    if (!isPageEmpty(m_container->pageIndex() + 1)) {
        const QString question =
            QStringLiteral("Do you really want to delete the page '%1'?").arg(m_tabs->caption(m_tabs->tabIndex()));
        if (!m_messages.askYesNo(question))
            return;
    }
    // The page is cleared and its tab moved to the end by adjacent swaps; the count then drops, so
    // the cleared container page stays mapped behind the freed tab slot, where insertPage picks it
    // up again.
    clearPage();
    const int previous = m_tabs->tabIndex() - 1;
    while (m_tabs->tabIndex() < m_pageCount - 1) {
        const int t = m_tabs->tabIndex();
        swapTabs(t, t + 1);
        m_tabs->setTabIndex(t + 1);
    }
    setPageCount(m_pageCount - 1);
    // The tab left of the deleted one is selected, or tab 0 when the first tab was deleted.
    m_tabs->setTabIndex(std::max(0, previous));
}

void PageStack::movePageLeft()
{
    const int tab = m_tabs->tabIndex();
    // The first tab cannot move left, and nothing moves when the edit is vetoed.
    if (tab > 0 && tab < m_pageCount && mayEdit()) {
        swapTabs(tab, tab - 1);
        m_tabs->setTabIndex(tab - 1);
    }
}

void PageStack::movePageRight()
{
    const int tab = m_tabs->tabIndex();
    // The last tab cannot move right.
    if (tab >= 0 && tab + 1 < m_pageCount && mayEdit()) {
        swapTabs(tab, tab + 1);
        m_tabs->setTabIndex(tab + 1);
    }
}

void PageStack::pageTabMoved(int FromPos, int ToPos)
{
    if (!mayEdit())
        return;
    // Moves the mapping and captions from FromPos to ToPos by adjacent swaps. E.g. from 1 to 4, n
    // is 3: the loop swaps (1,2) and (2,3), then (3,4) ends it. A distance of at least the page
    // count changes nothing, and neither does a veto.
    if (FromPos < ToPos) {
        const int n = ToPos - FromPos;
        if (n == 1) {
            swapTabs(FromPos, ToPos);
        } else if (n < m_pageCount) {
            for (int k = 0; k <= n - 2; ++k)
                swapTabs(FromPos + k, FromPos + k + 1);
            swapTabs(ToPos - 1, ToPos);
        }
    } else if (FromPos > ToPos) {
        const int n = FromPos - ToPos;
        if (n == 1) {
            swapTabs(FromPos, ToPos);
        } else if (n < m_pageCount) {
            for (int k = 0; k <= n - 2; ++k)
                swapTabs(FromPos - k, FromPos - k - 1);
            swapTabs(ToPos + 1, ToPos);
        }
    }
    // The page is shown even when nothing was swapped.
    showSelectedPage();
}

void PageStack::addPageFromButton()
{
    if (m_renameMode != RenameMode::None)
        finishRename();
    if (m_pageCount < kMaxPages)
        insertPage();
}

void PageStack::deletePageFromButton()
{
    if (m_renameMode != RenameMode::None)
        finishRename();
    // The last page is never deleted.
    if (m_pageCount > 1)
        deletePage();
}

void PageStack::insertNewPage()
{
    if (m_pageCount < kMaxPages)
        insertPage();
}

void PageStack::renameCurrentPage()
{
    const int tab = m_tabs->tabIndex();
    if (tab >= 0 && tab < m_pageCount)
        startPageRename();
}

void PageStack::startPageRename()
{
    if (m_renameMode != RenameMode::None)
        finishRename();
    if (!mayEdit())
        return;
    // The editor is placed over the selected tab's label. Height and offset follow the size class:
    // 24 and 6, 20 and 4, or 16 and 2 pixels for class 0, 1 and any other. E.g. for class 1, a
    // strip at y 100 and a tab height of 30: top = 100 + 15 − 10 + 4 = 109.
    m_renameMode = RenameMode::PageName;
    const int cls = m_scaling.sizeClass;
    const int h = cls == 0 ? 24 : cls == 1 ? 20 : 16;
    const int extra = cls == 0 ? 6 : cls == 1 ? 4 : 2;
    const int tab = m_tabs->tabIndex();
    const QRect item = m_tabs->itemRect(tab);
    const int top = m_tabs->y() + m_tabs->tabHeight() / 2 - h / 2 + extra;
    const int left = m_tabs->x() + item.left() + 17;
    // The left edge sits 17 pixels into the tab and the width is 22 pixels less than the tab's,
    // but at least 1.
    m_renameEditor->setGeometry(left, top, std::max(1, m_tabs->itemWidth(tab) - 22), h);
    m_renameEditor->setText(m_tabs->caption(tab));
    m_renameEditor->setFont(m_tabs->font());
    m_renameEditor->show();
    m_renameEditor->raise();
    m_renameEditor->setFocus();
    m_renameEditor->selectAll();
    // The tab is remembered, so the name still goes to it when the selection changes before the
    // rename ends.
    m_renameTab = tab;
}

void PageStack::finishRename()
{
    if (m_renameMode == RenameMode::CategoryName) {
        bool keepOpen = false;
        // Receivers can set keepOpen to refuse a category name; the edit then stays open with its
        // mode unchanged.
        Q_EMIT categoryRenameFinishing(&keepOpen);
        if (keepOpen)
            return;
    } // the name was refused: the edit stays open
    if (m_renameMode == RenameMode::PageName) {
        const QString entered = m_renameEditor->text();
        // An empty name stands for an unnamed page; emptying an unnamed page's name changes nothing.
        const QString caption = entered.isEmpty() ? QStringLiteral("-") : entered;
        // Nothing changes when the caption is the same as before, e.g. after Escape restored it.
        if (m_renameTab >= 0 && m_renameTab < m_tabs->itemCount() && caption != m_tabs->caption(m_renameTab)) {
            m_tabs->setCaption(m_renameTab, caption);
            // The container shows the renamed tab's page. getTitleLine builds it if pending, and
            // an empty title takes the new name.
            m_container->setPageIndex(m_tabToPage[m_renameTab]);
            if (caption != QLatin1String("-")) {
                SingleLineEdit *title = getTitleLine(m_tabToPage[m_renameTab] + 1);
                if (title && title->text().trimmed().isEmpty())
                    title->setText(caption);
            }
            Q_EMIT pageRenamed();
        }
    }
    // The mode is cleared before the editor is hidden, so the FocusOut that hiding a focused
    // widget sends finds no rename to finish.
    m_renameMode = RenameMode::None;
    m_renameEditor->hide();
}

void PageStack::tabStripPressed(Qt::MouseButton button, bool doubleClick, const QPoint &pos)
{
    const int tab = m_tabs->tabIndex();
    // A double click on a selected tab starts a rename.
    if (doubleClick && tab >= 0 && tab < m_pageCount) {
        startPageRename();
        return;
    }
    // A right press selects the tab under the mouse and turns the strip's own menu on only when a
    // tab was hit. With no tab selected, tab 0 is selected and no menu opens.
    if (button == Qt::RightButton) {
        m_tabs->setAutoMenu(false);
        if (tab < 0) {
            m_tabs->setTabIndex(0);
        } else {
            const int i = m_tabs->itemAtPos(pos);
            if (i >= 0 && i < m_pageCount) {
                m_tabs->setTabIndex(i);
                m_tabs->setAutoMenu(true);
            }
        }
        return;
    }
    if (button == Qt::LeftButton) {
        // A left press in the top kEdgeZone pixels starts dragging the strip's edge and stops tab
        // rearranging; a press elsewhere allows rearranging again.
        if (pos.y() < kEdgeZone) {
            m_draggingEdge = true;
            m_tabs->setTabRearrange(false);
            if (m_renameMode != RenameMode::None)
                finishRename();
            // The strip keeps the mouse from this press to the release.
            m_lastMousePos = m_tabs->mapToGlobal(pos);
        } else {
            m_draggingEdge = false;
            m_tabs->setTabRearrange(true);
        }
    }
}

void PageStack::tabStripMouseMoved(const QPoint &pos)
{
    if (!m_draggingEdge) {
        // Without a drag, the cursor shows a vertical resize shape over the edge zone.
        m_tabs->setCursor(pos.y() < kEdgeZone ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // The strip moves under the mouse, so the step is measured on the screen.
    const QPoint p = m_tabs->mapToGlobal(pos);
    // dy is the screen step since the last event; e.g. from screen y 300 to 290, dy is −10.
    const int dy = p.y() - m_lastMousePos.y();
    m_lastMousePos = p;
    // WindowScaling computes the new strip rectangle and the container height from the step, the
    // window frame height and the icon bar height.
    const WindowScaling::TTabStripDrag drag = WindowScaling::dragTabStripEdge(
        m_tabs->geometry(), dy, m_tabs->window()->frameGeometry().height(), m_scaling.constants().iconBarHeight);
    m_tabs->setGeometry(drag.strip);
    m_container->resize(m_container->width(), drag.containerHeight);
}

void PageStack::tabStripReleased()
{
    if (!m_draggingEdge)
        return;
    // Only a drag stores its new strip height as a setting and emits tabStripResized.
    m_draggingEdge = false;
    m_settings.update([&](TUser &u) { u.userZoomPagesHeight = WindowScaling::tabStripHeightSetting(m_tabs->height()); });
    Q_EMIT tabStripResized();
}

void PageStack::pageAreaReleased()
{
    // A release over the page area ends a drag without storing the height or emitting anything.
    if (!m_draggingEdge)
        return;
    m_draggingEdge = false;
}

int PageStack::getPageDesign(int page) const
{
    // A page number out of range gives design 0.
    return (page >= 1 && page <= kMaxPages) ? m_layouts[size_t(page - 1)].Design : 0;
}

void PageStack::makePageDesign(int page, int design)
{
    // A page or element that cannot be had is an internal error: the layout stops there.
    const auto fail = [this] { m_messages.showException(QStringLiteral("makePageDesign")); };
    if (page < 1 || page > kMaxPages)
        return fail();
    // Pages up to page are created in order, so the layout record and container page both exist.
    while (m_highestCreatedPage < page)
        createPage(m_highestCreatedPage + 1);
    TPageLayout &layout = m_layouts[size_t(page - 1)];
    // The design is stored even for a pending page, which takes it when built.
    layout.Design = quint8(design);
    // A page kept as data is laid out when it is built.
    if (isPagePending(page))
        return;
    PageDesigns::TPagePlacement plan;
    // The plan holds the title rectangle, the kind of placement and one row per field, worked out
    // from the grid, the design and the page's layout record.
    PageDesigns::planPageDesign(m_scaling.grid, design, layout, plan);
    SingleLineEdit *title = getTitleLine(page);
    if (!title)
        return fail();
    showIfHidden(title);
    // The title is shown and placed for every design.
    setBounds(title, plan.titleRect);
    if (plan.kind == PageDesigns::TPlacementKind::TitleOnly)
        return; // the fields keep their state
    const bool freeform = plan.kind == PageDesigns::TPlacementKind::Freeform;
    for (const PageDesigns::TFieldPlacement &row : plan.placements()) {
        // A freeform page places only the fields that exist; other designs create missing fields.
        RichEdit *field = freeform ? findPageTextField(page, row.field) : getTextField(page, row.field);
        if (!field) {
            if (freeform)
                break; // a freeform page ends at its first missing field
            return fail();
        }
        // A hidden row hides the field and an existing description without creating either.
        if (!row.fieldVisible) {
            hideIfShown(field);
            hideIfShown(existingDescriptionLine(*this, page, row.field));
            continue;
        }
        setBounds(field, row.fieldRect);
        showIfHidden(field);
        if (row.showDescription) {
            // The description line is created if missing and then placed.
            SingleLineEdit *d = getDescriptionLine(page, row.field);
            if (!d)
                return fail();
            setBounds(d, row.descriptionRect);
            showIfHidden(d);
        } else {
            hideIfShown(existingDescriptionLine(*this, page, row.field));
        }
        if (row.copyDescriptionToTitle)
            copyDescriptionLineToTitleLineInSpecialCases(page, field);
    }
    // A positive hideFrom hides every field from that number on, along with its description.
    if (plan.hideFrom > 0)
        makeAllFollowingPageElementsInvisible(page, plan.hideFrom);
}

void PageStack::applyAllPageDesigns()
{
    // Every field goes back to its place: the full-page view ends.
    bool taken = false;
    // The full-page view may take the whole layout over; the flag reports that it did.
    Q_EMIT allPagesLayoutRequested(&taken);
    if (taken)
        return; // the full-page view ended and laid out all pages itself
    // The pages that waited during a border drag take their font sizes first.
    if (m_fontsPending && !m_sizing)
        applyFontSizes();
    // Designs are applied tab by tab, each to the container page that tab shows.
    for (int t = 0; t < m_pageCount && t < kMaxPages; ++t) {
        const int page = m_tabToPage[t] + 1;
        makePageDesign(page, getPageDesign(page));
    }
}

void PageStack::showDescriptionLine(QWidget *field)
{
    if (!field)
        return;
    // Creates the description if missing, then places it from the field's geometry and the grid.
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field));
    if (!d)
        return;
    setBounds(d, PageDesigns::descriptionLineRect(field->geometry(), m_scaling.grid));
    showIfHidden(d);
}

void PageStack::hideDescriptionLine(QWidget *field)
{
    if (!field)
        return;
    // Only an existing line can be on screen; a missing one is not created just to be hidden.
    const int page = getPageNumberOfQuilloryElement(field);
    const int number = ElementNames::trailingNumber(field->objectName());
    // Only a text field has a description to hide; for a title or a description nothing happens.
    if (page >= 1 && number >= 1 && getKindOfQuilloryElement(field) == int(ElementKind::TextField))
        hideIfShown(existingDescriptionLine(*this, page, number));
}

void PageStack::copyDescriptionLineToTitleLineInSpecialCases(int page, QWidget *field)
{
    // Getting the description may create it, and getting the title may build a pending page.
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(field));
    SingleLineEdit *title = getTitleLine(page);
    if (!d || !title)
        return;
    // PageDesigns decides from the description text, the title's visibility and the title text.
    // When it agrees, the text and colours move to the title and the description is reset.
    if (!PageDesigns::shouldCopyDescriptionToTitle(d->text(), !title->isHidden(), title->text()))
        return;
    title->setText(d->text());
    title->setFontColor(d->fontColor());
    title->setBackgroundColor(d->backgroundColor());
    d->clearToDefault();
}

void PageStack::makeAllFollowingPageElementsInvisible(int page, int from)
{
    // An invalid start or page number changes nothing.
    if (!PageDesigns::isValidFollowingStart(from) || page < 1 || page > kMaxPages)
        return;
    TPageLayout &layout = m_layouts[size_t(page - 1)];
    for (int i = from; i <= kMaxFields; ++i) {
        RichEdit *field = findPageTextField(page, i);
        // A missing field is skipped rather than ending the walk, so fields after a gap are still
        // hidden; its layout record entry is left as it was.
        if (!field)
            continue;
        hideIfShown(field);
        hideIfShown(existingDescriptionLine(*this, page, i));
        // The layout record marks each hidden field and description as invisible.
        layout.field(i).FieldVisible = false;
        layout.field(i).DescriptionVisible = false;
    }
}

int PageStack::currentPage() const
{
    // The container index plus one, matching the page numbering used everywhere else.
    return m_container->pageIndex() + 1;
}

void PageStack::applyFontSizes()
{
    // The flag is raised for the whole pass, as in buildPageFromModel, where it marks changes that
    // are not edits.
    m_applyingFonts = true;
    m_textFontSize = WindowScaling::fontSizeFor(u"TextField", m_settings.values().userFontSizeTextFields, m_scaling);
    // The title takes its size from the description setting; WindowScaling gives each element kind
    // its own size.
    m_titleFontSize = WindowScaling::fontSizeFor(u"Title", m_settings.values().userFontSizeDescriptions, m_scaling);
    m_descFontSize = WindowScaling::fontSizeFor(u"Description", m_settings.values().userFontSizeDescriptions, m_scaling);
    RichEdit::CharFormat sized;
    sized.size = std::max(1, m_textFontSize);
    QTextCharFormat sizedMark;
    sizedMark.setFontPointSize(sized.size);
    // During a border drag the pages behind the shown one wait for its end, as their layout does.
    const int onlyPage = m_sizing ? currentPage() : 0;
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (onlyPage != 0 && n != onlyPage)
            continue;
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = findPageTextField(n, m);
            if (!t)
                break;
            // The zoom goes to every field, whether blank or not.
            t->setZoomPercent(m_textZoom);
            if (!isBlankField(t))
                continue; // a field with content keeps its sizes
            // A blank field that has the size already, for itself and for what is typed,
            // is left alone.
            const QTextCharFormat typed = t->textCursor().charFormat();
            const QTextCharFormat mark = QTextCursor(t->document()).blockCharFormat();
            auto hasSize = [&](const QTextCharFormat &f) {
                // A format without its own point size inherits the widget font and passes.
                // Otherwise the size is compared after truncation to int, e.g. 11.5 counts as 11.
                return !f.hasProperty(QTextFormat::FontPointSize) || int(f.fontPointSize()) == sized.size;
            };
            if (t->font().pointSize() == sized.size && hasSize(typed) && hasSize(mark))
                continue;
            QFont f = t->font();
            f.setPointSize(sized.size);
            applyBlankFieldFont(t, f, sizedMark, sized, RichEdit::FieldSize);
        }
        if (QWidget *title = findElement(ElementNames::titleLine(n)))
            setPointSize(title, m_titleFontSize);
        for (int m = 1; m <= kMaxFields; ++m) {
            QWidget *d = findElement(ElementNames::descriptionLine(n, m));
            if (!d)
                break;
            setPointSize(d, m_descFontSize);
        }
    }
    // Fonts stay pending only when the pass was limited to one page; showSelectedPage and
    // applyAllPageDesigns then run it again.
    m_fontsPending = onlyPage != 0;
    // The strip draws the current tab with the same font as the others.
    setPointSize(m_tabs, WindowScaling::fontSizeFor(u"AdvTabSet", m_settings.values().userFontSizePageTabs, m_scaling));
    // The freeform label gets its size once freeform mode has its controls.
    m_applyingFonts = false;
}

void PageStack::applyOnlyFontName()
{
    // Unlike applyFontSizes, the name goes to every page that has widgets, even during a border
    // drag, and pending stays as it was.
    m_applyingFonts = true;
    RichEdit::CharFormat named;
    named.name = m_settings.values().userFontMain;
    QTextCharFormat namedMark;
    namedMark.setFontFamilies(QStringList{m_settings.values().userFontMain});
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = findPageTextField(n, m);
            if (!t)
                break;
            // A field with content keeps its font name; only blank fields take the new one.
            if (!isBlankField(t))
                continue;
            QFont f = t->font();
            f.setFamily(m_settings.values().userFontMain);
            applyBlankFieldFont(t, f, namedMark, named, RichEdit::FieldName);
        }
    }
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (QWidget *title = findElement(ElementNames::titleLine(n)))
            setFamily(title, m_settings.values().userFontMain);
        for (int m = 1; m <= kMaxFields; ++m) {
            QWidget *d = findElement(ElementNames::descriptionLine(n, m));
            if (!d)
                break;
            setFamily(d, m_settings.values().userFontMain);
        }
    }
    // The freeform controls take the name once freeform mode has them.
    setFamily(m_tabs, m_settings.values().userFontMain);
    m_applyingFonts = false;
}

bool PageStack::isPagePending(int N) const
{
    // Page numbers outside 1..kMaxPages are never pending.
    return N >= 1 && N <= kMaxPages && m_pending[size_t(N - 1)].has_value();
}

void PageStack::ensurePageBuilt(int N)
{
    if (!isPagePending(N))
        return;
    // Take the model out first: building looks up the page's elements again.
    const CategoryPage page = std::move(*m_pending[size_t(N - 1)]);
    // The slot is emptied before building, so the getTitleLine and getTextField calls inside,
    // which call ensurePageBuilt again, find nothing pending and do not recurse.
    m_pending[size_t(N - 1)].reset();
    buildPageFromModel(N, page);
}

void PageStack::buildPageFromModel(int N, const CategoryPage &page)
{
    // Container pages up to N are created in order before any element is made.
    while (m_highestCreatedPage < N)
        createPage(m_highestCreatedPage + 1);
    // The previous flag is restored at the end, so a build inside applyFontSizes leaves that
    // pass's flag raised.
    const bool wasApplying = m_applyingFonts;
    m_applyingFonts = true; // filling the page is not an edit
    // Lines first: laying out the design may move a description into the title line.
    SingleLineEdit *title = getTitleLine(N);
    if (title) {
        if (page.titleVisible) {
            title->setText(page.titleText);
            title->setFontColor(qColorFromColorValue(page.titleTextColor));
            title->setBackgroundColor(qColorFromColorValue(page.titleBackgroundColor));
            title->show();
        } else {
            title->hide();
        }
    }
    // Model fields beyond kMaxFields are ignored.
    const int fields = int(std::min(page.fields.size(), size_t(kMaxFields)));
    for (int k = 1; k <= fields; ++k) {
        const CategoryField &f = page.fields[size_t(k - 1)];
        getTextField(N, k); // a FREEFORM layout places only fields that exist
        if (SingleLineEdit *d = getDescriptionLine(N, k)) {
            // A hidden line keeps the text a FREEFORM page holds for it.
            d->setText(f.descriptionText);
            d->setFontColor(qColorFromColorValue(f.descriptionTextColor));
            d->setBackgroundColor(qColorFromColorValue(f.descriptionBackgroundColor));
            // Visibility comes from the model; the text is kept even when the line is hidden.
            d->setVisible(f.descriptionVisible);
        }
    }
    // Then the fields get their final size before their text arrives, so the text is laid
    // out once, at that size.
    makePageDesign(N, page.design);
    for (int k = 1; k <= fields; ++k) {
        const CategoryField &f = page.fields[size_t(k - 1)];
        RichEdit *t = getTextField(N, k);
        if (!t) {
            m_messages.showErrorMessage(messages::richEditMissing() + Identity::bugReportSuffix());
            continue;
        }
        QPalette pal = t->palette();
        // The field background comes from the model and is the colour saved again by
        // pageModelFromWindow.
        pal.setColor(QPalette::Base, qColorFromColorValue(f.backgroundColor));
        t->setPalette(pal);
        // A field flagged empty is cleared rather than loaded from empty content.
        if (!f.isEmpty)
            t->loadContent(f.content);
        else
            t->clearContent();
        // The undo buffer is cleared, so the load itself cannot be undone.
        t->clearUndoBuffer();
    }
    m_applyingFonts = wasApplying;
}

CategoryPage PageStack::pageModelFromWindow(int tab)
{
    const int N = m_tabToPage[tab] + 1;
    // A page never built is returned as its stored model, with the tab's current caption.
    if (isPagePending(N)) {
        CategoryPage page = *m_pending[size_t(N - 1)];
        page.caption = m_tabs->caption(tab);
        return page;
    }
    CategoryPage page;
    page.caption = m_tabs->caption(tab);
    if (SingleLineEdit *title = getTitleLine(N)) {
        page.titleVisible = !title->isHidden();
        page.titleText = title->text();
        page.titleTextColor = colorOf(title->fontColor());
        page.titleBackgroundColor = colorOf(title->backgroundColor());
    }
    page.design = quint8(getPageDesign(N));
    // Only fields up to the design's field count, at least 1, are saved. Hidden ones are skipped,
    // so saved entry k may come from a higher widget number.
    const int maximum = std::max(1, PageDesigns::getNumberOfFields(page.design));
    const bool freeform = page.design == PageDesigns::FREEFORM;
    for (int m = 1; m <= maximum; ++m) {
        RichEdit *t = findPageTextField(N, m);
        if (!t)
            break;
        if (t->isHidden())
            continue;
        CategoryField f;
        if (auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t))) {
            f.descriptionVisible = !d->isHidden();
            f.descriptionText = d->text();
            f.descriptionTextColor = colorOf(d->fontColor());
            f.descriptionBackgroundColor = colorOf(d->backgroundColor());
        }
        f.backgroundColor = colorOf(t->palette().color(QPalette::Base));
        // On a freeform page the field position is stored relative to the container size.
        if (freeform) {
            f.rect = Coordinates::pixelToRelativeRect(t->geometry(), m_container->width(),
                                                             m_container->height(), true);
            f.hasPosition = true;
        }
        // An empty field stores no content, only its flag.
        f.isEmpty = isTextFieldEmpty(t);
        if (!f.isEmpty)
            f.content = t->saveContent();
        page.fields.push_back(std::move(f));
    }
    return page;
}

std::vector<CategoryPage> PageStack::pageModels()
{
    // A field shown full page is taken from its place on its page.
    Q_EMIT aboutToTakePageModels();
    std::vector<CategoryPage> pages;
    for (int t = 0; t < m_pageCount; ++t)
        pages.push_back(pageModelFromWindow(t));
    // Emitted once the models of every tab have been collected.
    Q_EMIT pageModelsTaken();
    return pages;
}

void PageStack::clearWholeCategory()
{
    // Pending models are dropped first, so isPageEmpty and the getters no longer see the old
    // category's data.
    for (auto &p : m_pending)
        p.reset();
    clearAllPages();
}

void PageStack::showCategoryPages(std::vector<CategoryPage> pages)
{
    // At least 1 and at most kMaxPages pages; extra models in the vector are dropped.
    const int count = std::clamp(int(pages.size()), 1, kMaxPages);
    for (int t = 0; t < kMaxPages; ++t)
        m_tabToPage[t] = t;
    while (m_highestCreatedPage < count)
        createPage(m_highestCreatedPage + 1);
    setPageCount(count);
    // With the mapping reset, tab t shows page t+1. Each model is parked in its pending slot and
    // its layout record is filled; widgets are filled only when ensurePageBuilt first needs the
    // page.
    for (int t = 0; t < count && t < int(pages.size()); ++t) {
        CategoryPage &page = pages[size_t(t)];
        m_tabs->setCaption(t, page.caption);
        fillLayoutRecord(m_layouts[size_t(t)], page);
        m_pending[size_t(t)] = std::move(page);
    }
    // Pages beyond the category keep no model.
    for (int t = int(std::min(pages.size(), size_t(count))); t < kMaxPages; ++t)
        m_pending[size_t(t)].reset();
}

int PageStack::currentTab() const
{
    return m_tabs->tabIndex();
}

int PageStack::tabCount() const
{
    return m_tabs->itemCount();
}

void PageStack::showTab(int tab)
{
    m_tabs->setTabIndex(tab);
    showSelectedPage();
}

void PageStack::showLoadedCategory()
{
    Q_EMIT aboutToShowCategory();
    int tab = 0;
    // Only while starting does the stored last page pick the tab, and only if it lies within the
    // page count; otherwise tab 0 is shown.
    if (m_starting && m_settings.values().userLastPage >= 1 && m_settings.values().userLastPage <= m_pageCount)
        tab = m_settings.values().userLastPage - 1;
    // Select without a detour: setting the index shows (and builds) only that page.
    if (m_tabs->tabIndex() == tab)
        showSelectedPage();
    else
        m_tabs->setTabIndex(tab);
    const int page = m_tabToPage[m_tabs->tabIndex()] + 1;
    // Built here in case selecting the tab did not show the page.
    ensurePageBuilt(page);
    for (int m = 1; m <= kMaxFields; ++m) {
        RichEdit *t = findPageTextField(page, m);
        if (!t)
            break;
        // The loaded text becomes the start of each field's undo history.
        t->clearUndoBuffer();
    }
    if (RichEdit *first = findPageTextField(page, 1))
        first->setFocus();
    // Fields built during the load take the current font sizes and zoom.
    applyFontSizes();
    // Receivers learn the container page number that is on screen.
    Q_EMIT categoryShown(page);
}
