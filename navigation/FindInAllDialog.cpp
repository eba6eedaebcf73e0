/*
 * A non-modal dialog that searches every category file in the folder of the category on screen and
 * lists the matching lines by category, page and part. startSearch saves the category and runs
 * FolderIndex::search on a worker thread. Each category's hits come back through queued calls to
 * addHits, and the summary to searchFinished. A generation counter drops calls from any search
 * stopped or replaced since. Rows keep the file path and the hit's tab, part, field and occurrence
 * in item data; openHit opens the file if needed and hands these to CategorySearch::selectMatch.
 * MatchDelegate draws the line column with each match highlighted.
 */
#include "navigation/FindInAllDialog.h"
#include "layout/PageModes.h"
#include "navigation/NavigationCommands.h"
#include "layout/PageStack.h"
#include "storage/CategorySession.h"
#include "navigation/CategorySearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace navigation;

namespace {

// Data roles for column 0. Category and hit rows both carry PathRole, while only hit rows carry
// the rest, which is how isHit tells the two apart.
enum Role {
    PathRole = Qt::UserRole,
    TabRole,
    PartRole,
    FieldRole,
    OccurrenceRole,
};

QString partText(const SearchHit &hit)
{
    switch (hit.part) {
    case IndexedPart::PageName:
        return QStringLiteral("page name");
    case IndexedPart::Title:
        return QStringLiteral("title");
    case IndexedPart::Description:
        return QStringLiteral("description %1").arg(hit.field);
    case IndexedPart::Field:
        return QStringLiteral("field %1").arg(hit.field);
    }
    return QString();
}

QString skippedText(int n)
{
    return n == 1 ? QStringLiteral("1 file could not be searched") : QStringLiteral("%1 files could not be searched").arg(n);
}

// Compares canonical paths when a exists, since canonicalFilePath is empty for a missing file;
// otherwise compares cleaned paths, so "/x/./y" equals "/x/y".
bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() ? ca == QFileInfo(b).canonicalFilePath() : QDir::cleanPath(a) == QDir::cleanPath(b);
}

bool isHit(const QTreeWidgetItem *item)
{
    return item && item->data(0, TabRole).isValid();
}

// Draws a hit's line with its matches highlighted. A line wider than the column loses text on
// the left, up to its first match, before it loses text on the right: the match stays in view.
class MatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariantList matches = index.data(FindInAllDialog::MatchRole).toList();
        // Rows without match data are drawn the usual way.
        if (matches.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the background and selection with no text; the text is laid out below
        // with the match formats.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background and selection
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
        // A column too narrow for any text draws nothing more.
        if (area.width() <= 0)
            return;

        const QFontMetrics metrics(opt.font);
        const QString ellipsis(QChar(0x2026));
        QList<std::pair<qsizetype, qsizetype>> ranges;
        // Each match is a QPoint: x is the start and y the length in the line.
        for (const QVariant &m : matches)
            ranges.append({m.toPoint().x(), m.toPoint().y()});
        QString shown = text;
        if (metrics.horizontalAdvance(text) > area.width()) {
            const qsizetype firstEnd = ranges.first().first + ranges.first().second;
            // A 300-pixel column gives 225 pixels of room for the text up to the end of the first
            // match.
            const int room = area.width() * 3 / 4; // some of what follows the match stays in view
            qsizetype cut = 0;
            // cut grows one character at a time, never past the first match's start, until the
            // ellipsis plus the text from cut to the end of the first match fits the room.
            while (cut < ranges.first().first
                   && metrics.horizontalAdvance((cut > 0 ? ellipsis : QString()) + text.mid(cut, firstEnd - cut)) > room)
                ++cut;
            if (cut > 0) {
                shown = ellipsis + text.mid(cut);
                // cut characters go and one ellipsis comes in, so a match at 40 with cut 30 now
                // starts at 11.
                for (auto &r : ranges)
                    r.first += 1 - cut;
            }
            // Whatever still does not fit loses characters on the right behind an ellipsis; keep
            // may reach 0, leaving only the ellipsis.
            if (metrics.horizontalAdvance(shown) > area.width()) {
                qsizetype keep = shown.size();
                while (keep > 0 && metrics.horizontalAdvance(shown.left(keep) + ellipsis) > area.width())
                    --keep;
                shown = shown.left(keep) + ellipsis;
            }
        }

        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        QTextCharFormat matchFormat;
        matchFormat.setBackground(FindInAllDialog::matchBackground());
        matchFormat.setForeground(QColor(Qt::black));
        QList<QTextLayout::FormatRange> formats;
        for (const auto &[start, length] : ranges) {
            // Ranges are clipped to the shown text, and a match cut off entirely gets no format.
            const qsizetype from = std::max<qsizetype>(start, 0);
            const qsizetype to = std::min<qsizetype>(start + length, shown.size());
            if (to > from)
                formats.append({int(from), int(to - from), matchFormat});
        }
        QTextLayout layout(shown, opt.font);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        painter->save();
        painter->setClipRect(area);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // The single line is centred vertically in the text area.
        const qreal top = area.top() + (area.height() - line.height()) / 2;
        layout.draw(painter, QPointF(area.left(), top), formats);
        painter->restore();
    }
};

} // namespace

FindInAllDialog::FindInAllDialog(NavigationCommands &navigation, CategorySession &session, PageModes &modes,
                                 CategorySearch &search, QLineEdit *searchBox, QWidget *parent)
    : QDialog(parent),
      m_navigation(navigation),
      m_session(session),
      m_modes(modes),
      m_search(search),
      m_searchBox(searchBox)
{
    setObjectName(QStringLiteral("FindInAllDialog"));
    setWindowTitle(QStringLiteral("Find in all categories"));
    setModal(false);
    resize(640, 420);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtFindInAll"));
    m_edit->setPlaceholderText(QStringLiteral("Enter text to find"));
    m_expression = new QCheckBox(QStringLiteral("&Regular expression"), this);
    m_findButton = new QPushButton(QStringLiteral("&Find"), this);
    // Enter belongs to the box (search or open) and to the list (open), never to the button.
    m_findButton->setAutoDefault(false);
    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("lstFindInAllResults"));
    m_results->setColumnCount(2);
    m_results->setHeaderLabels({QStringLiteral("Category > page > field"), QStringLiteral("Line")});
    m_results->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_results->header()->setStretchLastSection(true);
    // Only the line column gets the delegate.
    m_results->setItemDelegateForColumn(1, new MatchDelegate(m_results));
    m_results->setUniformRowHeights(true);
    // A double click does not fold or unfold a category row; activation goes to openHit.
    m_results->setExpandsOnDoubleClick(false);
    m_status = new QLabel(this);

    auto *top = new QHBoxLayout;
    top->addWidget(m_edit, 1);
    top->addWidget(m_expression);
    top->addWidget(m_findButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);

    connect(m_findButton, &QPushButton::clicked, this, &FindInAllDialog::startSearch);
    // Enter, Up and Down in the box.
    m_edit->installEventFilter(this);
    connect(m_results, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { openHit(item); });
}

FindInAllDialog::~FindInAllDialog()
{
    // A running search is cancelled and its thread joined before the dialog goes.
    stopSearch();
}

void FindInAllDialog::showForSearch()
{
    // The box's text is taken over only when the dialog's own field is empty, so an earlier query
    // is kept.
    if (m_edit->text().isEmpty() && m_searchBox)
        m_edit->setText(m_searchBox->text().trimmed());
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
    m_edit->selectAll();
}

// Sets the cancel flag, waits for the thread and raises the generation, so queued calls from that
// thread are ignored.
void FindInAllDialog::stopSearch()
{
    if (!m_thread)
        return;
    m_cancel->store(true);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    ++m_generation;
}

void FindInAllDialog::startSearch()
{
    stopSearch();
    const SearchQuery query{m_edit->text(), m_expression->isChecked()};
    // An empty query or no category on screen starts nothing; the old results were already
    // stopped.
    if (query.text.isEmpty())
        return;
    const QString category = m_session.currentCategoryPath();
    if (category.isEmpty())
        return;
    // The file holds what the window shows before the folder is read.
    m_modes.leave();
    m_session.saveCategory();
    const QString folder = QDir::cleanPath(QFileInfo(category).absolutePath());
    // The index is kept while searches stay in the same folder and replaced when the folder
    // differs.
    if (!m_index || m_index->folder() != folder)
        m_index = std::make_shared<FolderIndex>(folder);

    m_query = query;
    m_results->clear();
    m_categories = 0;
    m_rows = 0;
    m_status->setText(QStringLiteral("Searching..."));
    // Each search has its own cancel flag, so stopping one never touches another.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const int generation = ++m_generation;
    // The thread holds its own shared references to the index and flag, so both stay alive even if
    // m_index is replaced.
    m_thread = QThread::create([this, index = m_index, cancel = m_cancel, query, generation] {
        const SearchSummary summary = index->search(query, *cancel, [this, generation](CategoryHits &&hits) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, hits = std::move(hits)] {
                    if (generation == m_generation)
                        addHits(hits);
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this,
            [this, generation, summary] {
                if (generation != m_generation)
                    return;
                // The thread posts this last, so it is joined and freed here as it ends.
                if (m_thread) {
                    m_thread->wait();
                    delete m_thread;
                    m_thread = nullptr;
                }
                searchFinished(summary);
            },
            Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("Find in all categories"));
    m_thread->start(QThread::LowPriority);
}

void FindInAllDialog::addHits(const CategoryHits &hits)
{
    // Categories by name, whatever order the threads deliver them in.
    int at = 0;
    // Keeps categories sorted by name, ignoring case: with "Alpha" and "Delta" listed, "beta" goes
    // at index 1.
    while (at < m_results->topLevelItemCount()
           && QString::compare(m_results->topLevelItem(at)->text(0), hits.categoryName, Qt::CaseInsensitive) < 0)
        ++at;
    auto *category = new QTreeWidgetItem;
    category->setText(0, hits.categoryName);
    category->setText(1, hits.hits.size() == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(hits.hits.size()));
    category->setData(0, PathRole, hits.path);
    QFont bold = category->font(0);
    bold.setBold(true);
    category->setFont(0, bold);
    QList<QTreeWidgetItem *> rows;
    rows.reserve(hits.hits.size());
    for (const SearchHit &hit : hits.hits) {
        auto *row = new QTreeWidgetItem;
        // A tab past pageNames gives an empty page name.
        const QString page = hit.tab < hits.pageNames.size() ? hits.pageNames.at(hit.tab) : QString();
        // The category is the row above.
        row->setText(0, page + QStringLiteral(" > ") + partText(hit));
        row->setToolTip(0, hits.categoryName + QStringLiteral(" > ") + row->text(0));
        // Each tab becomes one space, so the positions of the matches found in the shown line stay
        // the same.
        const QString line = QString(hit.line).replace(u'\t', u' ');
        row->setText(1, line);
        QVariantList matches;
        // Matches are found again in the shown line, with the same query, for the delegate.
        for (const auto &[start, length] : findMatches(line, m_query))
            matches.append(QPoint(int(start), int(length)));
        row->setData(1, MatchRole, matches);
        row->setData(0, PathRole, hits.path);
        row->setData(0, TabRole, hit.tab);
        row->setData(0, PartRole, int(hit.part));
        row->setData(0, FieldRole, hit.field);
        row->setData(0, OccurrenceRole, hit.occurrence);
        rows.append(row);
    }
    category->addChildren(rows);
    m_results->insertTopLevelItem(at, category);
    category->setExpanded(true);
    ++m_categories;
    m_rows += hits.hits.size();
    m_status->setText(QStringLiteral("Searching... %1 lines in %2 categories so far").arg(m_rows).arg(m_categories));
    fitColumns();
}

void FindInAllDialog::fitColumns()
{
    m_results->resizeColumnToContents(0);
    // Column 0 fits its contents but takes at most two fifths of the viewport, and never less than
    // 40 pixels: a 500-pixel viewport allows 200.
    const int limit = std::max(40, m_results->viewport()->width() * 2 / 5);
    if (m_results->columnWidth(0) > limit)
        m_results->setColumnWidth(0, limit);
}

void FindInAllDialog::searchFinished(const SearchSummary &summary)
{
    QStringList parts;
    // A problem outranks a stop, a stop outranks no hits, and the skipped-file count is added in
    // every case.
    if (!summary.problem.isEmpty()) {
        parts.append(summary.problem);
    } else if (summary.cancelled) {
        parts.append(QStringLiteral("Search stopped: %1 lines in %2 categories").arg(m_rows).arg(m_categories));
    } else if (summary.hits == 0) {
        parts.append(QStringLiteral("Not found in %1 categories").arg(summary.filesSearched));
    } else {
        // The singular text has only %2 and %3, so both .arg calls fill categories and files. The
        // plural text gets the hit count first for %1.
        parts.append((summary.hits == 1 ? QStringLiteral("1 line in %2 of %3 categories")
                                        : QStringLiteral("%1 lines in %2 of %3 categories").arg(summary.hits))
                         .arg(m_categories)
                         .arg(summary.filesSearched));
        // When the list was cut short, m_rows is how many lines were actually listed.
        if (summary.listTruncated)
            parts.append(QStringLiteral("the first %1 are listed").arg(m_rows));
    }
    if (summary.filesSkipped > 0)
        parts.append(skippedText(summary.filesSkipped));
    m_status->setText(parts.join(QStringLiteral("; ")) + u'.');
    fitColumns();
    // The first hit is the selected one, unless the user chose one while the hits came in.
    if (!isHit(m_results->currentItem())) {
        // The first category's first hit becomes current, or the category row itself if it has no
        // child.
        if (QTreeWidgetItem *first = m_results->topLevelItem(0))
            m_results->setCurrentItem(first->child(0) ? first->child(0) : first);
    }
}

void FindInAllDialog::enterInBox()
{
    // The list counts as this text's list only when both the text and the regular-expression
    // choice match the last query.
    const bool listIsForThisText = m_query.text == m_edit->text() && m_query.regularExpression == m_expression->isChecked();
    if (listIsForThisText && m_results->currentItem()) {
        openHit(m_results->currentItem());
        return;
    }
    if (listIsForThisText && isSearching())
        return; // the hits of this very search are still coming in
    startSearch();
}

void FindInAllDialog::moveToHit(int step)
{
    QTreeWidgetItem *item = m_results->currentItem();
    // With no current row, the first hit row from the top becomes current.
    if (!item) {
        item = m_results->topLevelItem(0);
        while (item && !isHit(item))
            item = m_results->itemBelow(item);
    } else {
        // Category rows are skipped in both directions.
        do
            item = step > 0 ? m_results->itemBelow(item) : m_results->itemAbove(item);
        while (item && !isHit(item));
    }
    if (!item)
        return; // at the first or the last hit
    m_results->setCurrentItem(item);
    m_results->scrollToItem(item);
}

bool FindInAllDialog::openHit(QTreeWidgetItem *item)
{
    if (!item)
        return false;
    // Category rows carry the path too, so one opens its file without selecting anything.
    const QString path = item->data(0, PathRole).toString();
    if (path.isEmpty())
        return false;
    // The file is opened only when it is not already the category on screen; a failed open ends
    // here.
    if (!samePath(path, m_session.currentCategoryPath()) && !m_navigation.openCategoryFile(path))
        return false;
    if (QWidget *window = parentWidget()) {
        window->raise();
        window->activateWindow();
    }
    // Only hit rows carry a tab. selectMatch reads the widgets as they are now, so false means the
    // indexed text is no longer there.
    if (item->data(0, TabRole).isValid()
        && !m_search.selectMatch(item->data(0, TabRole).toInt(), IndexedPart(item->data(0, PartRole).toInt()),
                                 item->data(0, FieldRole).toInt(), item->data(0, OccurrenceRole).toInt(), m_query))
        m_status->setText(QStringLiteral("The text is no longer there; the category changed since the search."));
    return true;
}

bool FindInAllDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is ignored, so keypad Enter and the arrow keys count like the main ones.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            enterInBox();
            return true;
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && modifiers == Qt::NoModifier) {
            moveToHit(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindInAllDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc stops a running search; otherwise it closes the dialog.
    if (event->key() == Qt::Key_Escape && isSearching()) {
        // Only cancels here; the thread ends and its queued finish call reports the stop.
        m_cancel->store(true);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FindInAllDialog::closeEvent(QCloseEvent *event)
{
    // Closing cancels a search but does not wait for it; the destructor joins the thread.
    if (m_cancel)
        m_cancel->store(true);
    QDialog::closeEvent(event);
}
