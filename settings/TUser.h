#pragma once
// The user's settings record.
#include "navigation/HistoryTypes.h"
#include "storage/TagReader.h"

#include <QString>

// Outcome of reading a category or settings file (one type with the tag reader's).
using storage::TInternalLoadSaveState;
using storage::RESULT_LOADSAVEOKAY;
using storage::RESULT_ERRORLOCKED;
using storage::RESULT_ERRORNOTEXISTS;
using storage::RESULT_ERRORINDEX;
using storage::RESULT_ERRORPARSE;
using storage::RESULT_ERROREMPTY;

enum TSourceModeType { DEFAULT = 0, PORTABLE = 1 };

// Field order and defaults as the settings file lists them. Ranges (applied when reading):
// positions -2000..10000, window zoom 1000..100000, tab strip 30..150, hotkey 0..69,
// font sizes 0..26, pages 1..50, history maximum 0..30.
struct TUser {
    bool userWordWrap = true;
    qint32 userFormPositionLeft = 20;
    qint32 userFormPositionTop = 20;
    qint32 userZoomWindowHorizontal = 9000;
    qint32 userZoomWindowVertical = 9000;
    quint8 userZoomPagesHeight = 50;
    bool userWindowStayOnTop = false;
    bool userStartOneInstance = true;
    bool userClosingWithESC = false;
    quint8 userHotkey = 12; // F11
    QString userFontMain = QStringLiteral("Times New Roman");
    quint8 userFontSizeTextFields = 0;   // 0: follows the window scaling
    quint8 userFontSizeDescriptions = 0; // 0: follows the window scaling
    quint8 userFontSizePageTabs = 0;     // 0: follows the window scaling
    quint8 userLastPage = 1;
    QString userLastSelectedFileAndPath;
    QString userTempPath = QStringLiteral("AUTOMATIC");
    TSourceModeType userSourceModeType = DEFAULT;
    TBrowserFilesList userBrowserFilesList;
    QString userHomeFileAndPath;
    quint8 userHomeSelectedPage = 1;
    int userAutosaveSeconds = 30;        // 0: off
    TInternalLoadSaveState userInternalLoadSaveState = RESULT_LOADSAVEOKAY; // never written
};

// Fills every field with its default; the home fields are left as they are.
void setUserDefaults(TUser &user);
