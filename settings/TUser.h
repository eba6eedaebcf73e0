#pragma once
// The user's settings record.
#include "navigation/HistoryTypes.h"

#include <QString>

// Outcome of reading a category or settings file.
enum TInternalLoadSaveState {
    RESULT_LOADSAVEOKAY = 0,
    RESULT_ERRORLOCKED = 1,
    RESULT_ERRORNOTEXISTS = 2,
    RESULT_ERRORINDEX = 3,
    RESULT_ERRORPARSE = 4,
    RESULT_ERROREMPTY = 5,
};

enum TSourceModeType { DEFAULT = 0, PORTABLE = 1 };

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
    quint8 userFontSizeTextFields = 0;
    quint8 userFontSizeDescriptions = 0;
    quint8 userFontSizePageTabs = 0;
    quint8 userLastPage = 1;
    QString userLastSelectedFileAndPath;
    QString userTempPath = QStringLiteral("AUTOMATIC");
    TSourceModeType userSourceModeType = DEFAULT;
    TBrowserFilesList userBrowserFilesList;
    QString userHomeFileAndPath;
    quint8 userHomeSelectedPage = 1;
    TInternalLoadSaveState userInternalLoadSaveState = RESULT_LOADSAVEOKAY;
};

// Fills every field with its default; the home fields are left as they are.
void setUserDefaults(TUser &user);
