// Page elements of the main window: creation on demand by name, identification, navigation
// between related elements and the emptiness tests.
#include "app/MainWindow.h"
#include "storage/CategorySession.h"
#include "editing/links/LinkHighlighter.h"
#include "editing/rtf/RtfCodec.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"
#include "platform/TabSet.h"

#include <QMouseEvent>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace {

// The element's own visibility flag, whether or not its page is on screen.
bool isShown(const QWidget *w)
{
    // Null counts as not shown, so callers can pass a lookup result straight in.
    return w && !w->isHidden();
}

// Trims blanks and control characters at both ends.
QString trimControls(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Everything at or below U+0020 is trimmed, which covers the space and the C0 controls; an
    // all-blank string gives an empty result.
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

// ------------------------------------------------------------------ creation

void MainWindow::createPage(int N)
{
    // Page numbers are 1-based and bounded by kMaxPages; a number outside that range is reported
    // and nothing changes.
    if (N < 1 || N > kMaxPages) {
        showException(QStringLiteral("createPage"));
        return;
    }
    // Adds at most one page, at the end. Page N reaches index N - 1, where notebookPage looks for
    // it, only if pages are created in order.
    if (ntbNotebook->pageCount() < N)
        ntbNotebook->addPage(ElementNames::notebookPage(N));
    // The highest page number requested here; clearAllTitleAndDescriptionLines uses it as the end
    // of its walk.
    m_highestCreatedPage = std::max(m_highestCreatedPage, N);
}

// The container page of page N; none when it has not been created.
static QWidget *notebookPage(PageContainer *notebook, int N)
{
    // Notebook pages are 0-based and page numbers 1-based; N below 1 gives null without asking the
    // notebook.
    return N >= 1 ? notebook->page(N - 1) : nullptr;
}

void MainWindow::wireTitleOrDescription(SingleLineEdit *edit)
{
    // The edit goes ahead only if the session manages to lock the current category.
    connect(edit, &SingleLineEdit::aboutToEdit, this, [this](bool *allow) { *allow = m_session->lockActualCategory(); });
    connect(edit, &SingleLineEdit::changed, this, [this, edit] { elementChanged(edit); });
    connect(edit, &SingleLineEdit::doubleClicked, this, [this, edit] { descriptionDoubleClicked(edit); });
    // The second slot on changed; Qt runs slots in connection order, so this runs after
    // elementChanged.
    connect(edit, &SingleLineEdit::changed, this, [this, edit] { noteCategoryEdit(edit); });
    connect(edit, &SingleLineEdit::mouseDown, this,
            [this, edit](QMouseEvent *e) { descriptionPressed(edit, e->button()); });
    wireEditingEvents(edit);
}

void MainWindow::wireTextField(RichEdit *edit)
{
    // The same category lock guards every edit of a text field.
    connect(edit, &RichEdit::aboutToEdit, this, [this](bool *allow) { *allow = m_session->lockActualCategory(); });
    connect(edit, &RichEdit::changed, this, [this, edit] { elementChanged(edit); });
    connect(edit, &RichEdit::doubleClicked, this, [this, edit] { fieldDoubleClicked(edit); });
    connect(edit, &RichEdit::linkClicked, this,
            [this, edit](const QString &link, Qt::MouseButton button) { openFieldLink(edit, link, button); });
    new LinkHighlighter(edit->document(), edit->viewport());
    wireEditingEvents(edit);
    // Connected after wireEditingEvents, so any changed slot that function adds runs before this
    // one.
    connect(edit, &RichEdit::changed, this, [this, edit] { noteCategoryEdit(edit); });
}

// Shared setup for title and description lines. The line is created hidden with a 1x1 placeholder
// geometry, and the point size is kept at 1 or more because QFont ignores sizes of zero or below.
static SingleLineEdit *makeLine(QWidget *page, const QString &name, const QString &fontName, int size, bool bold)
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

// Fails when the notebook lacks page N. The created line is registered in m_elements under its
// object name.
SingleLineEdit *MainWindow::createTitleLine(int N)
{
    QWidget *page = notebookPage(ntbNotebook, N);
    if (!page) {
        showException(QStringLiteral("createTitleLineJvEdit"));
        return nullptr;
    }
    SingleLineEdit *edit = makeLine(page, ElementNames::titleLine(N), user().userFontMain, titleFontSize, true);
    wireTitleOrDescription(edit);
    m_elements.insert(edit->objectName(), edit);
    return edit;
}

SingleLineEdit *MainWindow::createDescriptionLine(int N, int M)
{
    // A field number outside 1..kMaxFields is rejected the same way as a missing page, by leaving
    // page null.
    QWidget *page = M >= 1 && M <= kMaxFields ? notebookPage(ntbNotebook, N) : nullptr;
    if (!page) {
        showException(QStringLiteral("createDescriptionLineJvEdit"));
        return nullptr;
    }
    SingleLineEdit *edit =
        makeLine(page, ElementNames::descriptionLine(N, M), user().userFontMain, descFontSize, false);
    wireTitleOrDescription(edit);
    m_elements.insert(edit->objectName(), edit);
    return edit;
}

RichEdit *MainWindow::createTextField(int N, int M)
{
    QWidget *page = M >= 1 && M <= kMaxFields ? notebookPage(ntbNotebook, N) : nullptr;
    if (!page) {
        showException(QStringLiteral("createTextFieldRichEdit"));
        return nullptr;
    }
    auto *edit = new RichEdit(page);
    edit->hide();
    edit->setObjectName(ElementNames::textField(N, M));
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::white);
    edit->setPalette(p);
    // Set up like makeLine's fonts, but the field also takes the word-wrap setting and the
    // window's current textZoom.
    QFont f(user().userFontMain);
    f.setPointSize(std::max(1, textFontSize));
    edit->setFont(f);
    // The widget's font is the one resolved against the application's: the field's text
    // is laid out like the rest of the window's.
    edit->document()->setDefaultFont(edit->font());
    edit->setWordWrap(user().userWordWrap);
    edit->setZoomPercent(textZoom);
    edit->setGeometry(10, 10, 1, 1);
    wireTextField(edit);
    // Registered under its object name, like the title and description lines.
    m_elements.insert(edit->objectName(), edit);
    return edit;
}

// ------------------------------------------------------------------ lookup

SingleLineEdit *MainWindow::getTitleLine(int N)
{
    // Builds the page first, then creates the element on a miss. The second lookup confirms the
    // new widget was registered. A null result is reported but still returned, so callers must
    // check it.
    ensurePageBuilt(N);
    const QString name = ElementNames::titleLine(N);
    // An element of another type under this name also casts to null and counts as missing.
    auto *e = qobject_cast<SingleLineEdit *>(findElement(name));
    if (!e) {
        createTitleLine(N);
        e = qobject_cast<SingleLineEdit *>(findElement(name));
    }
    if (!e)
        showErrorMessage(QStringLiteral("Fatal Error! Could not create Title for Page ") + QString::number(N));
    return e;
}

SingleLineEdit *MainWindow::getDescriptionLine(int N, int M)
{
    // Same pattern as getTitleLine; createDescriptionLine rejects field numbers outside
    // 1..kMaxFields, which ends in the error here.
    ensurePageBuilt(N);
    const QString name = ElementNames::descriptionLine(N, M);
    auto *e = qobject_cast<SingleLineEdit *>(findElement(name));
    if (!e) {
        createDescriptionLine(N, M);
        e = qobject_cast<SingleLineEdit *>(findElement(name));
    }
    if (!e)
        showErrorMessage(QStringLiteral("Fatal Error! Could not create Description for Page ") + QString::number(N)
                         + QStringLiteral(", Descriptionnr: ") + QString::number(M));
    return e;
}

RichEdit *MainWindow::getTextField(int N, int M)
{
    // Same pattern as getTitleLine; a field created here starts hidden.
    ensurePageBuilt(N);
    const QString name = ElementNames::textField(N, M);
    auto *e = qobject_cast<RichEdit *>(findElement(name));
    if (!e) {
        createTextField(N, M);
        e = qobject_cast<RichEdit *>(findElement(name));
    }
    if (!e)
        showErrorMessage(QStringLiteral("Fatal Error! Could not create Field for Page ") + QString::number(N)
                         + QStringLiteral(", Feldnr: ") + QString::number(M));
    return e;
}

QWidget *MainWindow::getFirstElementBelowTitle(int N)
{
    // Asking for description 1 creates it, even when it ends up unused because it is hidden.
    SingleLineEdit *d = getDescriptionLine(N, 1);
    if (isShown(d))
        return d;
    return getTextField(N, 1);
}

// Walks up from field 1 and stops at the first number never created. Of the fields before that
// gap, the highest-numbered shown one wins; null when none is shown.
RichEdit *MainWindow::getLastVisibleTextField(int N)
{
    ensurePageBuilt(N);
    RichEdit *last = nullptr;
    for (int m = 1; m <= kMaxFields; ++m) {
        auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(N, m)));
        if (!t)
            break;
        if (isShown(t))
            last = t;
    }
    return last;
}

// ------------------------------------------------------------------ identification

int MainWindow::getKindOfQuilloryElement(const QWidget *e) const
{
    // Rich edits are text fields. Of the rest, a name containing Title is a title line, and
    // anything else, null included, counts as a description line.
    if (qobject_cast<const RichEdit *>(e))
        return int(ElementKind::TextField);
    return e && e->objectName().contains(QLatin1String("Title")) ? int(ElementKind::TitleLine)
                                                                  : int(ElementKind::DescriptionLine);
}

int MainWindow::getPageNumberOfQuilloryElement(const QWidget *e) const
{
    return e ? ElementNames::pageNumber(e->objectName()) : -1;
}

// Title lines are always number 1; any other element takes the trailing digits of its name, and a
// name without them is reported and gives -1.
int MainWindow::getNumberOfQuilloryElement(const QWidget *e)
{
    if (!e) {
        showErrorMessage(QStringLiteral("FATAL ERROR! getNumberOfQuilloryElement = -1"));
        return -1;
    }
    if (getKindOfQuilloryElement(e) == int(ElementKind::TitleLine))
        return 1;
    const int n = ElementNames::trailingNumber(e->objectName());
    if (n < 0)
        showErrorMessage(QStringLiteral("FATAL ERROR! getNumberOfQuilloryElement"));
    return n;
}

// ------------------------------------------------------------------ navigation

// The element named name, or else the one create makes for e's page and number; none when
// that is e itself.
static QWidget *relatedElement(MainWindow &form, QWidget *e, const QString &name,
                               QWidget *(*create)(MainWindow &, int page, int number))
{
    // Tries the derived name first. Only on a miss does it parse e's page and number and call
    // create, which may build the page and the widget. When the name had nothing to swap, the
    // lookup finds e itself and the result is null.
    QWidget *result = form.findElement(name);
    if (!result) {
        const int page = form.getPageNumberOfQuilloryElement(e);
        const int number = form.getNumberOfQuilloryElement(e);
        // An unparsable page or number stops before create, so nothing is built.
        if (page < 1 || number < 1)
            return nullptr;
        result = create(form, page, number);
    }
    return result == e ? nullptr : result;
}

QWidget *MainWindow::getDescriptionLineOfElement(QWidget *e)
{
    if (!e)
        return nullptr;
    QString name = e->objectName();
    // page3rich2 becomes page3de2; titles and descriptions keep their names, find themselves, and
    // so give null.
    const qsizetype at = name.indexOf(QLatin1String("rich"));
    if (at >= 0)
        name.replace(at, 4, QStringLiteral("de"));
    return relatedElement(*this, e, name, [](MainWindow &f, int page, int number) -> QWidget * {
        return f.getDescriptionLine(page, number);
    });
}

QWidget *MainWindow::getTextFieldOfElement(QWidget *e)
{
    if (!e)
        return nullptr;
    QString name = e->objectName();
    // page3de2 becomes page3rich2, and a title page3Title becomes page3rich1, its page's first
    // field.
    qsizetype at = name.indexOf(QLatin1String("de"));
    if (at >= 0)
        name.replace(at, 2, QStringLiteral("rich"));
    at = name.indexOf(QLatin1String("Title"));
    if (at >= 0)
        name.replace(at, 5, QStringLiteral("rich1"));
    return relatedElement(*this, e, name, [](MainWindow &f, int page, int number) -> QWidget * {
        return f.getTextField(page, number);
    });
}

// From element M, returns description M + 1 if shown, else field M + 1 if shown. The page's last
// shown field ends the walk. The steps after that check only look up and never create;
// getLastVisibleTextField may build the page.
QWidget *MainWindow::getNextQuilloryElement(QWidget *e)
{
    if (!e)
        return nullptr;
    const int P = getPageNumberOfQuilloryElement(e);
    if (P < 1)
        return nullptr;
    if (e == getLastVisibleTextField(P))
        return nullptr;
    const int M = getNumberOfQuilloryElement(e);
    if (M < 1)
        return nullptr;
    // findElement only, so a missing element reaches isShown as null and is skipped.
    if (QWidget *d = findElement(ElementNames::descriptionLine(P, M + 1)); isShown(d))
        return d;
    if (QWidget *t = findElement(ElementNames::textField(P, M + 1)); isShown(t))
        return t;
    return nullptr;
}

// ------------------------------------------------------------------ emptiness

bool MainWindow::isTextFieldEmpty(RichEdit *t) const
{
    // A null field is reported as not empty.
    if (!t)
        return false;
    return t->isBlank(); // nothing but blanks and control characters, no picture or object
}

// Empty only when the text is blank and the description line is missing, hidden or
// whitespace-only; getDescriptionLineOfElement may create that line as a side effect.
bool MainWindow::isFieldEmpty(RichEdit *t)
{
    if (!isTextFieldEmpty(t))
        return false;
    auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t));
    return !d || !isShown(d) || d->text().trimmed().isEmpty();
}

bool MainWindow::areFieldsEmpty(int N, int first, int last)
{
    // A first below 1 is raised to 1. The walk stops at the first field never created, and an
    // empty or inverted range gives true.
    for (int m = std::max(1, first); m <= last; ++m) {
        auto *t = qobject_cast<RichEdit *>(findElement(ElementNames::textField(N, m)));
        if (!t)
            break;
        if (!isFieldEmpty(t))
            return false;
    }
    return true;
}

// The emptiness of a page kept as data, by the same rules as for its widgets.
static bool isModelPageEmpty(const storage::CategoryPage &page)
{
    // Hidden titles and descriptions never count, whatever their text. Fields flagged isEmpty are
    // skipped without decoding. Other fields count when their plain text holds more than blanks
    // and controls, or holds U+FFFC, the placeholder for an embedded object.
    if (page.titleVisible && !page.titleText.trimmed().isEmpty())
        return false;
    for (const storage::CategoryField &f : page.fields) {
        if (f.descriptionVisible && !f.descriptionText.trimmed().isEmpty())
            return false;
        if (f.isEmpty)
            continue;
        const QString text = rtf::plainText(f.content);
        if (!trimControls(text).isEmpty() || text.contains(QChar::ObjectReplacementCharacter))
            return false;
    }
    return true;
}

// Checks, in order, the kept data of a pending page, any existing title, every tab mapped to this
// page, and then the created fields. A caption that is only a hyphen counts as empty.
bool MainWindow::isPageEmpty(int N)
{
    // pendingPages is 0-based, so page N is at N - 1.
    if (isPagePending(N) && !isModelPageEmpty(*pendingPages[size_t(N - 1)]))
        return false;
    if (QWidget *w = findElement(ElementNames::titleLine(N))) {
        auto *title = qobject_cast<SingleLineEdit *>(w);
        if (isShown(title) && !title->text().trimmed().isEmpty())
            return false;
    }
    for (int tab = 0; tab < pageCount; ++tab) {
        // tabToPage holds 0-based page indexes, hence the + 1.
        if (tabToPage[tab] + 1 != N)
            continue;
        const QString caption = AdvTabSet->caption(tab).trimmed();
        if (!caption.isEmpty() && caption != QLatin1String("-"))
            return false;
    }
    return areFieldsEmpty(N, 1, kMaxFields);
}

// With no tabs the category counts as empty.
bool MainWindow::isCategoryEmpty()
{
    for (int tab = 0; tab < pageCount; ++tab) {
        if (!isPageEmpty(tabToPage[tab] + 1))
            return false;
    }
    return true;
}

// Clears the content and resets the paragraph format and the selection's character format to the
// user's main font and text size, so the next typed text uses these defaults.
void MainWindow::resetTextField(RichEdit *t)
{
    if (!t)
        return;
    t->clearContent();
    RichEdit::ParaFormat para;
    // A default ParaFormat applied only to the alignment.
    t->setParagraphFormat(para, RichEdit::FieldAlignment);
    RichEdit::CharFormat cf;
    cf.name = user().userFontMain;
    cf.size = textFontSize;
    // The colour of an enabled field: a field is reset while freeform mode has it
    // disabled, and the greyed colour would stay with the text typed into it later.
    cf.color = t->palette().color(QPalette::Active, QPalette::WindowText);
    t->setSelectionCharFormat(cf, RichEdit::FieldName | RichEdit::FieldSize | RichEdit::FieldColor
                                      | RichEdit::FieldBackColor | RichEdit::FieldStyle
                                      | RichEdit::FieldProtected);
    // The base colour goes back to white, as at creation.
    QPalette p = t->palette();
    p.setColor(QPalette::Base, Qt::white);
    t->setPalette(p);
}

// Collects the shown fields and counts the filled ones. With more than maximum filled it changes
// nothing and returns false. Otherwise it hides and resets each empty shown field, hides and
// clears its description, and normalizes the page's field order. Example: three shown, two filled,
// maximum 1 gives false.
bool MainWindow::hideEmptyFields(int N, int maximum)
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
        // Looked up again after the reset; the reset only touches the field, so the description's
        // own text still decides nothing here.
        if (auto *d = qobject_cast<SingleLineEdit *>(getDescriptionLineOfElement(t))) {
            d->hide();
            d->clearToDefault();
        }
    }
    normalizeFieldOrder(N);
    return true;
}

void MainWindow::clearAllTitleAndDescriptionLines()
{
    // Every page that has widgets: pages kept as data leave gaps, so a missing title line does
    // not end the walk.
    for (int n = 1; n <= m_highestCreatedPage; ++n) {
        if (auto *title = qobject_cast<SingleLineEdit *>(findElement(ElementNames::titleLine(n))))
            title->clearToDefault();
        // The first missing description number ends this page's walk; descriptions after such a
        // gap are left as they are.
        for (int m = 1; m <= kMaxFields; ++m) {
            auto *d = qobject_cast<SingleLineEdit *>(findElement(ElementNames::descriptionLine(n, m)));
            if (!d)
                break;
            d->clearToDefault();
        }
    }
}
