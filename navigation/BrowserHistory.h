#pragma once
// The categories the user visited, kept like a web browser's history: the navigation list
// that drives the history box and the back and forward buttons while the program runs, and
// the operations on the stored list that the settings file keeps between runs.
// Widget-free: the main window turns the items into the box's rows.
#include "navigation/HistoryTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace navigation {

// Both lists use slots 1 to 29; slot 30 always stays blank.
constexpr int kUsedHistorySlots = kHistorySlots - 1;

// The category's name of a file: the file name without folder, cut at the first ".qlw"
// (any case). "Notes.qlw" gives "Notes", "Old.qlw.bak" gives "Old".
QString getCategoryNameOfFile(const QString &path);

// Blanks all 30 slots.
void clearHistoryEntries(THistoryEntryArray &entries);

// One row of the history box.
struct HistoryBoxItem {
    QString text; // the category's name, with " (" + full path + ")" where the name is ambiguous
    int slot = 0; // the navigation slot the row stands for
    friend bool operator==(const HistoryBoxItem &, const HistoryBoxItem &) = default;
};

class BrowserHistory
{
public:
    THistoryEntry getHistoryEntry(int index) const;
    void setHistoryEntry(int index, const THistoryEntry &entry);
    void setSelectedPageOfActualEntry(quint8 page);
    // Blanks every slot; position and count stay as they are.
    void clearHistory();

    // A visit through a path: the entry goes to slot 1 and becomes the actual one, the
    // forward entries are dropped and an older entry of the same path is removed.
    void insertHistoryEntry(const THistoryEntry &entry);

    int historyPosition() const { return m_position; }
    void setHistoryPosition(int position) { m_position = position; }
    int historyCount() const { return m_count; }
    void setHistoryCount(int count) { m_count = count; }

    // Rebuilds the list from the stored one: the entries the box can show plus one.
    void restoreFromStored(const TBrowserFilesList &stored);
    // Makes sure the category on screen is the actual entry (inserted in front if it is not).
    void ensureActualEntry(const THistoryEntry &current);
    // Takes slot out of the list; the later slots move up and the actual entry stays actual.
    // The actual entry itself is never removed. False when nothing was removed.
    bool removeHistoryEntry(int slot);
    // The paths of slots 1 to historyCount, newest visit first.
    QStringList paths() const;

    // The rows of the history box for a box showing at most maximumEntries rows.
    QList<HistoryBoxItem> boxItems(int maximumEntries) const;
    // The row to select among those rows, or -1.
    int selectedBoxItem(int maximumEntries) const;

private:
    THistoryEntryArray m_entries{};
    int m_position = 1;
    int m_count = 0;
};

// The state of the back and forward buttons for a box with itemCount rows and row
// selectedItem (-1: none) selected.
struct BackForwardState {
    bool back = false;
    bool forward = false;
    friend bool operator==(const BackForwardState &, const BackForwardState &) = default;
};
BackForwardState backForwardState(int itemCount, int selectedItem, int historyPosition);

// The stored list: the loaded entry goes in front, one entry more than the box shows
// survives behind it.
void addToBrowserFilesList(TBrowserFilesList &stored, const THistoryEntry &entry);
// Drops the stored entries whose file does not exist, except the newest (the category last
// loaded); blank entries are always dropped. Returns the number of entries dropped.
int removeInvalidLinks(TBrowserFilesList &stored, const std::function<bool(const QString &)> &fileExists);
// Empties the stored list.
void emptyBrowserFilesList(TBrowserFilesList &stored);
// Takes every stored entry of path out; the others move up. Returns how many were taken out.
int removeFromBrowserFilesList(TBrowserFilesList &stored, const QString &path);

} // namespace navigation
