#pragma once
// Records of the category history, shared by the settings file and the navigation.
#include <QString>
#include <array>

struct THistoryEntry {
    QString FileAndPath;       // full path of a category file; empty in a free slot
    quint8 SelectedPage = 1;   // 1-based page shown when the entry is opened again
};

constexpr int kHistorySlots = 30;
// Slots 1 to 30; index 0 is unused so that the numbering reads as in the settings file.
using THistoryEntryArray = std::array<THistoryEntry, kHistorySlots + 1>;

struct TBrowserFilesList {
    qint32 maximumEntries = 8;
    qint32 EntriesCount = 0;
    THistoryEntryArray BrowserFilesList{};
};
