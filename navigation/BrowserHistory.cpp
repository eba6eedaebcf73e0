/*
 * Keeps the navigation list in slots 1 to m_count of m_entries, with slot 1 the newest visit and
 * m_position the entry on screen, and edits the stored TBrowserFilesList, which uses the same slot
 * layout. A visit goes through insertHistoryEntry or ensureActualEntry, which rebuild the array
 * with fillFront so the new entry lands in slot 1 and slot 30 stays blank. boxItems turns the
 * first slots into history box rows. selectedBoxItem and backForwardState derive the selected row
 * and the button state from those rows and m_position.
 */
#include "navigation/BrowserHistory.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace navigation {

namespace {

// Whitespace-only paths count as blank here, while fillFront skips only truly empty ones.
bool isBlank(const QString &path)
{
    return path.trimmed().isEmpty();
}

// The last slot to read of a stored list: what the box shows, plus one.
int storedSlotsToRead(const TBrowserFilesList &stored)
{
    // Example: maximumEntries 10 reads slots 1 to 11, a negative value reads none, and 40 reads
    // 29.
    return std::clamp(stored.maximumEntries + 1, 0, kUsedHistorySlots);
}

bool validSlot(int index)
{
    // Accepts slot 30 as well, which the lists otherwise keep blank; slot 0 is never addressed.
    return index >= 1 && index <= kHistorySlots;
}

// Slot 1 := entry; then the others in order, without blanks and without the entry's path.
int fillFront(THistoryEntryArray &slots, const THistoryEntry &entry, const QList<THistoryEntry> &others)
{
    clearHistoryEntries(slots);
    slots[1] = entry;
    int last = 1;
    for (const THistoryEntry &e : others) {
        // Stops once slot 29 is filled, so at most 28 others follow the entry and slot 30 stays
        // blank.
        if (last + 1 >= kHistorySlots)
            break;
        // Only the entry's path is filtered out; repeats among the others are kept in the order
        // they come.
        if (e.FileAndPath.isEmpty() || e.FileAndPath == entry.FileAndPath)
            continue;
        slots[size_t(++last)] = e;
    }
    // The number of filled slots, 1 to 29, which callers store as the count.
    return last;
}

} // namespace

QString getCategoryNameOfFile(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // Lowercasing finds ".QLW" or ".Qlw" as well; everything from the first match on is cut.
    const qsizetype at = name.toLower().indexOf(QLatin1String(".qlw"));
    if (at >= 0)
        name.truncate(at);
    return name;
}

void clearHistoryEntries(THistoryEntryArray &entries)
{
    entries.fill(THistoryEntry{});
}

THistoryEntry BrowserHistory::getHistoryEntry(int index) const
{
    // Indexes outside 1 to 30 read as a blank entry here, and setHistoryEntry ignores them.
    return validSlot(index) ? m_entries[size_t(index)] : THistoryEntry{};
}

void BrowserHistory::setHistoryEntry(int index, const THistoryEntry &entry)
{
    if (validSlot(index))
        m_entries[size_t(index)] = entry;
}

void BrowserHistory::setSelectedPageOfActualEntry(quint8 page)
{
    // Does nothing while m_position lies outside 1 to 30.
    if (validSlot(m_position))
        m_entries[size_t(m_position)].SelectedPage = page;
}

void BrowserHistory::clearHistory()
{
    clearHistoryEntries(m_entries);
}

void BrowserHistory::insertHistoryEntry(const THistoryEntry &entry)
{
    QList<THistoryEntry> older;
    // Slots before m_position hold the forward entries and are dropped. Example: count 5, position
    // 3, new entry X gives X, old 3, old 4, old 5, with count 4 and position 1.
    for (int i = std::max(1, m_position); i <= std::min(m_count, kHistorySlots); ++i)
        older.append(m_entries[size_t(i)]);
    m_count = fillFront(m_entries, entry, older);
    m_position = 1;
}

void BrowserHistory::restoreFromStored(const TBrowserFilesList &stored)
{
    clearHistory();
    m_count = 0;
    m_position = 1;
    // Blank stored slots are skipped, so the kept entries are packed from slot 1 with no gaps.
    for (int i = 1; i <= storedSlotsToRead(stored); ++i) {
        const THistoryEntry &e = stored.BrowserFilesList[size_t(i)];
        if (!isBlank(e.FileAndPath))
            m_entries[size_t(++m_count)] = e;
    }
}

void BrowserHistory::ensureActualEntry(const THistoryEntry &current)
{
    if (isBlank(current.FileAndPath))
        return;
    // Already actual: inserting again would drop the forward entries, so the list is left alone.
    if (m_count >= 1 && m_position >= 1 && m_position <= m_count
        && m_entries[size_t(m_position)].FileAndPath == current.FileAndPath)
        return;
    insertHistoryEntry(current);
}

bool BrowserHistory::removeHistoryEntry(int slot)
{
    // Refuses slot 0, slots past the count, and the actual entry.
    if (slot < 1 || slot > m_count || slot == m_position)
        return false;
    // Example: count 5, position 4, slot 2 removed: slots 3 to 5 move up, slot 5 is blanked, and
    // count becomes 4 and position 3, still the same entry.
    for (int i = slot; i < m_count; ++i)
        m_entries[size_t(i)] = m_entries[size_t(i + 1)];
    m_entries[size_t(m_count)] = THistoryEntry{};
    --m_count;
    if (slot < m_position)
        --m_position;
    return true;
}

QStringList BrowserHistory::paths() const
{
    QStringList result;
    for (int i = 1; i <= std::min(m_count, kHistorySlots); ++i)
        result.append(m_entries[size_t(i)].FileAndPath);
    return result;
}

QList<HistoryBoxItem> BrowserHistory::boxItems(int maximumEntries) const
{
    // Slot 30 is never shown, and neither are slots past what the box holds.
    const int shown = std::min({m_count, maximumEntries, kUsedHistorySlots});
    QHash<QString, int> names;
    // Names are counted case-folded, so "Notes" and "NOTES" in two folders count as the same name.
    for (int i = 1; i <= shown; ++i)
        ++names[getCategoryNameOfFile(m_entries[size_t(i)].FileAndPath).toCaseFolded()];
    QList<HistoryBoxItem> items;
    for (int i = 1; i <= shown; ++i) {
        const QString &path = m_entries[size_t(i)].FileAndPath;
        if (isBlank(path))
            continue;
        const QString name = getCategoryNameOfFile(path);
        const bool ambiguous = names.value(name.toCaseFolded()) > 1;
        // The actual entry keeps its bare name even when ambiguous. Each row keeps its slot
        // number, which differs from its row index once a blank slot has been skipped.
        items.append({ambiguous && i != m_position ? name + QStringLiteral(" (") + path + u')' : name, i});
    }
    return items;
}

int BrowserHistory::selectedBoxItem(int maximumEntries) const
{
    const QList<HistoryBoxItem> items = boxItems(maximumEntries);
    for (int row = 0; row < items.size(); ++row) {
        // -1 when m_position lies past the shown rows or its slot is blank.
        if (items.at(row).slot == m_position)
            return row;
    }
    return -1;
}

BackForwardState backForwardState(int itemCount, int selectedItem, int historyPosition)
{
    // Without a valid selection, both buttons are off.
    if (selectedItem < 0 || selectedItem >= itemCount)
        return {};
    // Back holds while rows of older entries lie below the selected row. Forward holds while newer
    // entries lie before m_position. Example: 5 rows, row 2 selected, position 3 gives both true.
    return {selectedItem != itemCount - 1, historyPosition > 1};
}

void addToBrowserFilesList(TBrowserFilesList &stored, const THistoryEntry &entry)
{
    // Reads the slots the box shows plus one. fillFront then drops the entry's older copy, so
    // EntriesCount ends at most at maximumEntries + 2, capped at 29.
    QList<THistoryEntry> older;
    for (int i = 1; i <= storedSlotsToRead(stored); ++i)
        older.append(stored.BrowserFilesList[size_t(i)]);
    stored.EntriesCount = fillFront(stored.BrowserFilesList, entry, older);
}

int removeInvalidLinks(TBrowserFilesList &stored, const std::function<bool(const QString &)> &fileExists)
{
    QList<THistoryEntry> entries;
    for (int i = 1; i <= storedSlotsToRead(stored); ++i)
        entries.append(stored.BrowserFilesList[size_t(i)]);
    const int used = stored.EntriesCount;
    clearHistoryEntries(stored.BrowserFilesList);
    int kept = 0;
    int dropped = 0;
    // fileExists is not asked for the first non-blank entry. Each later one is kept only when it
    // returns true, and the kept entries are packed from slot 1 in their order.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const THistoryEntry &e = entries.at(i);
        if (isBlank(e.FileAndPath))
            dropped += i < used ? 1 : 0; // a blank entry is no link; free slots are not counted
        else if (kept == 0 || fileExists(e.FileAndPath))
            stored.BrowserFilesList[size_t(++kept)] = e;
        else
            ++dropped;
    }
    stored.EntriesCount = kept;
    return dropped;
}

void emptyBrowserFilesList(TBrowserFilesList &stored)
{
    stored.EntriesCount = 0;
    clearHistoryEntries(stored.BrowserFilesList);
}

int removeFromBrowserFilesList(TBrowserFilesList &stored, const QString &path)
{
    // Only slots up to EntriesCount (at most 29) are searched. Paths are compared exactly, letter
    // case included.
    const int used = std::clamp(stored.EntriesCount, 0, kUsedHistorySlots);
    int kept = 0;
    for (int i = 1; i <= used; ++i) {
        const THistoryEntry e = stored.BrowserFilesList[size_t(i)];
        if (e.FileAndPath != path)
            stored.BrowserFilesList[size_t(++kept)] = e;
    }
    // Blanks the slots the kept entries moved out of, so no entry stays duplicated behind the new
    // count.
    for (int i = kept + 1; i <= used; ++i)
        stored.BrowserFilesList[size_t(i)] = THistoryEntry{};
    stored.EntriesCount = kept;
    return used - kept;
}

} // namespace navigation
