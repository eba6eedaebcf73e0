// The field commands of freeform editing: insert a field at the next free place, split,
// delete and switch the description line of the selected field.
#include "layout/PageStack.h"
#include "freeform/FreeformHandle.h"
#include "freeform/FreeformSession.h"
#include "freeform/FreeformWidgets.h"
#include "platform/Messages.h"
#include "platform/RichEdit.h"
#include "platform/SingleLineEdit.h"

#include <QApplication>
#include <QPalette>
#include <QToolButton>

#include <algorithm>
#include <utility>

using namespace Freeform;
using namespace FreeformWidgets;

// ------------------------------------------------------------------ field commands

int FreeformSession::countVisibleHandles() const
{
    // Only shown handles count. deleteField hides the handle of a deleted field, so that field
    // frees a place under MaxFieldCount.
    int n = 0;
    for (FreeformHandle *h : m_handles)
        n += isShown(h) ? 1 : 0;
    return n;
}

bool FreeformSession::isPointFree(int x, int y) const
{
    // Only the rectangles of shown handles take part in the free-point test.
    std::vector<QRect> handles;
    for (FreeformHandle *h : m_handles) {
        if (isShown(h))
            handles.push_back(h->geometry());
    }
    return Freeform::isPointFree(handles, x, y);
}

void FreeformSession::clearSelection()
{
    if (m_selected)
        m_selected->setPenColor(Qt::black);
    m_selected = nullptr;
}

void FreeformSession::updateButtonsAfterChange()
{
    // Insert stays enabled only while fewer than MaxFieldCount handles show. Split, delete and
    // toggle need a selection, which the callers have just cleared.
    m_insert->setEnabled(countVisibleHandles() < MaxFieldCount);
    m_split->setEnabled(false);
    m_delete->setEnabled(false);
    m_toggle->setEnabled(false);
    m_panel->setFocus();
}

RichEdit *FreeformSession::freeTextField()
{
    // Walks field numbers from 1 up to the first missing one and keeps the highest-numbered hidden
    // field. A hidden field is reused before a new number is taken. For example, if fields 1 to 3
    // exist and 2 is hidden, this returns 2; if none is hidden, it creates field 4. If all
    // MaxFieldCount numbers exist and are shown, it returns null.
    RichEdit *hidden = nullptr;
    int n = 1;
    for (; n <= MaxFieldCount; ++n) {
        RichEdit *t = m_pages.findPageTextField(m_page, n);
        if (!t)
            break;
        if (!isShown(t))
            hidden = t;
    }
    if (hidden)
        return hidden;
    return n <= MaxFieldCount ? m_pages.getTextField(m_page, n) : nullptr;
}

void FreeformSession::emptyField(RichEdit *text)
{
    m_pages.resetTextField(text);
    if (SingleLineEdit *d = descriptionOf(text))
        d->clearToDefault();
}

void FreeformSession::emptyDeletedFieldForReuse(RichEdit *text)
{
    // A field deleted earlier still holds its notes. Before it is reused, its content, background
    // and description text and colours are saved into its m_deleted entry, and only then is it
    // emptied. The emptied flag stops a second reuse from overwriting the saved copy with blank
    // content.
    for (TDeletedField &f : m_deleted) {
        if (f.text != text || f.emptied)
            continue;
        f.content = text->saveContent();
        f.background = text->palette().color(QPalette::Active, QPalette::Base);
        if (SingleLineEdit *d = descriptionOf(text)) {
            f.descriptionText = d->text();
            f.descriptionColor = d->palette().color(QPalette::Active, QPalette::Text);
            f.descriptionBackground = d->palette().color(QPalette::Active, QPalette::Base);
        }
        f.emptied = true;
        emptyField(text);
    }
}

void FreeformSession::restoreDeletedFields()
{
    // std::exchange leaves m_deleted empty before the loop starts. Entries that were never emptied
    // are skipped, because their field still holds its own content.
    for (const TDeletedField &f : std::exchange(m_deleted, {})) {
        if (!f.text || !f.emptied)
            continue;
        f.text->loadContent(f.content);
        setBackground(f.text, f.background);
        if (SingleLineEdit *d = descriptionOf(f.text)) {
            d->setText(f.descriptionText);
            d->setFontColor(f.descriptionColor);
            d->setBackgroundColor(f.descriptionBackground);
        }
    }
}

void FreeformSession::insertField()
{
    if (!m_active)
        return;
    if (countVisibleHandles() >= MaxFieldCount)
        return;
    // The wait cursor covers only the place search and is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TPageGrid &grid = m_pages.scaling().grid;
    std::vector<QRect> fields;
    // Collects the outer rectangles of the shown fields, from number 1 up to the first missing
    // one, so that insertPlace keeps the new field clear of them.
    for (int n = 1; n <= MaxFieldCount; ++n) {
        RichEdit *t = m_pages.findPageTextField(m_page, n);
        if (!t)
            break;
        if (isShown(t))
            fields.push_back(outerRect(fieldBox(t), grid));
    }
    const auto place = insertPlace(grid, m_minimum, fields);
    QApplication::restoreOverrideCursor();
    if (!place) {
        m_messages.showInfoMessage(QStringLiteral(
            "There is not enough free space to insert a new field.\r\nPlease make new space and click the button again"));
        return;
    }
    RichEdit *f = freeTextField();
    if (!f)
        return;
    emptyDeletedFieldForReuse(f);
    m_storedRects.remove(f); // a field deleted and taken again has a new place
    f->setGeometry(*place);
    // The new field is read-only while freeform editing is on, starts white and is raised above
    // the other widgets.
    setEditable(f, false);
    setBackground(f, Qt::white);
    f->show();
    f->raise();
    m_pages.showDescriptionLine(f);
    if (SingleLineEdit *d = descriptionOf(f)) {
        setEditable(d, false);
        d->setBackgroundColor(Qt::white);
        d->raise();
    }
    // The field's handle is placed by the field's number and then stacked directly beneath the
    // field.
    const int number = m_pages.getNumberOfQuilloryElement(f);
    placeHandle(number);
    if (FreeformHandle *h = handle(number))
        h->stackUnder(f);
    clearSelection();
    updateButtonsAfterChange();
}

void FreeformSession::splitField()
{
    if (!m_active)
        return;
    RichEdit *t = selectedTextField();
    if (countVisibleHandles() >= MaxFieldCount || !t)
        return;
    SingleLineEdit *d = descriptionOf(t);
    const TFieldBox box = fieldBox(t);
    // Yields two rectangles: the selected field keeps the first and a free field takes the second.
    // Nothing is returned when the field is too small to split.
    const auto split = Freeform::splitField(m_pages.scaling().grid, box, m_minimum);
    if (!split) {
        m_messages.showInfoMessage(
            QStringLiteral("The field is too small to be split.\r\nPlease choose a bigger field."));
        return;
    }
    // The shrunk field keeps its description-line visibility. Its stored rectangle is dropped, and
    // its handle is moved to the new geometry.
    setFieldBox(t, {split->first, box.descriptionVisible});
    m_storedRects.remove(t);
    placeHandle(m_selected->number());
    RichEdit *n = freeTextField();
    if (!n)
        return;
    emptyDeletedFieldForReuse(n);
    m_storedRects.remove(n);
    n->setGeometry(split->second);
    setEditable(n, false);
    // The new half copies the old field's background and, when descriptions show, the old
    // description's background, or white when the old field has no description.
    setBackground(n, backgroundOf(t));
    n->show();
    n->raise();
    if (box.descriptionVisible) {
        m_pages.showDescriptionLine(n);
        if (SingleLineEdit *nd = descriptionOf(n)) {
            setEditable(nd, false);
            nd->setBackgroundColor(d ? d->backgroundColor() : QColor(Qt::white));
            nd->raise();
        }
    } else {
        m_pages.hideDescriptionLine(n);
    }
    const int number = m_pages.getNumberOfQuilloryElement(n);
    placeHandle(number);
    if (FreeformHandle *h = handle(number))
        h->stackUnder(n);
    clearSelection();
    updateButtonsAfterChange();
}

void FreeformSession::deleteField()
{
    if (!m_active)
        return;
    RichEdit *t = selectedTextField();
    // The last shown field cannot be deleted, and nothing happens without a selection.
    if (countVisibleHandles() <= 1 || !t)
        return;
    // A description line switched off keeps its text on this page: its text counts as content
    // whether the line is shown or not, or a field holding only it would go without a question.
    const SingleLineEdit *description = descriptionOf(t);
    const bool holdsNotes = !m_pages.isTextFieldEmpty(t) || (description && !description->text().trimmed().isEmpty());
    if (holdsNotes
        && !m_messages.askYesNo(QStringLiteral("The field is not empty. Do you really want to delete it?")))
        return;
    // Hidden now, emptied when OK confirms (see m_deleted).
    t->hide();
    if (SingleLineEdit *d = descriptionOf(t))
        d->hide();
    // A field that is deleted, reused and then deleted again keeps its single entry, so the saved
    // copy is still its content from the first deletion.
    const bool known = std::any_of(m_deleted.begin(), m_deleted.end(),
                                   [t](const TDeletedField &f) { return f.text == t; });
    if (!known) {
        TDeletedField deleted;
        deleted.text = t;
        m_deleted.push_back(deleted);
    }
    m_selected->hide();
    clearSelection();
    // Insert is enabled again because the hidden handle no longer counts as a shown field.
    m_insert->setEnabled(true);
    m_split->setEnabled(false);
    m_delete->setEnabled(false);
    m_toggle->setEnabled(false);
    m_panel->setFocus();
}

void FreeformSession::toggleDescription()
{
    if (!m_active)
        return;
    RichEdit *t = selectedTextField();
    if (!t)
        return;
    SingleLineEdit *d = descriptionOf(t);
    if (!d)
        return;
    // Showing the line moves the field's top down by the offset, and hiding it moves the top back
    // up. With an offset of 20 and a field from 100 to 300, showing the line makes the text span
    // 120 to 300, and hiding it restores 100.
    const int offset = m_pages.scaling().grid.descLineOffset();
    QRect r = t->geometry();
    if (isShown(d)) {
        d->hide();
        r.setTop(r.top() - offset);
        t->setGeometry(r);
    } else {
        // A field no higher than the description line has no room for it.
        if (r.height() <= offset)
            return;
        r.setTop(r.top() + offset);
        t->setGeometry(r);
        // A description that is still white takes the field's background, so the two match.
        if (d->backgroundColor() == QColor(Qt::white))
            d->setBackgroundColor(backgroundOf(t));
        m_pages.showDescriptionLine(t);
        setEditable(d, false);
        d->raise();
    }
    // As after insert and split, the stored rectangle is dropped because the geometry has changed.
    m_storedRects.remove(t);
}
