#pragma once
// The first-run welcome dialog: page one greets the user, page two chooses where Quillory
// keeps its files (DEFAULT: user profile and documents; PORTABLE: below the installation
// folder) and tests that the chosen folders can be created and written.
#include "settings/WelcomeChoice.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class WelcomeDialog : public QDialog
{
    Q_OBJECT
public:
    WelcomeDialog(const QString &versionText, const TWelcomeFolders &folders, QWidget *owner = nullptr);

    // Top-left corner of the dialog's frame on the monitor: centred by the frame's size.
    static QPoint welcomePosition(const QRect &monitor);
    static constexpr int frameWidth = 800;
    static constexpr int frameHeight = 600;
    static constexpr int clientWidth = 794;
    static constexpr int clientHeight = 565;

    // The user's choice; valid when welcomeResult is true.
    TWelcomeChoice choice() const { return m_choice; }
    bool welcomeResult = false;
    bool secondPageShown = false; // page two is shown

    QString databaseDirectoryDefault;
    QString databaseDirectoryPortable;
    QString settingsDirectoryDefault;
    QString settingsDirectoryPortable;
    QString tempDirectoryPortable;

    // Events.
    void startChosen();
    void sourceChosen();
    void toggleFolders();
    void chooseDatabaseFolder();
    void handleWindowKey(QKeyEvent *event);
    void placeOnTop();
    void FakeClient(QMouseEvent *event);
    bool mayClose() { return true; }

    // Page two.
    void showSecondPage();
    bool isSecondPageValid();
    void finishIfSecondPageValid();
    // Each returns true when the folder has an error (it is then shown in red and reported).
    bool checkDatabaseDirectory(const QString &folder, bool create);
    bool checkSettingsDirectoryCreatePath(const QString &folder);
    bool checkTempDirectoryCreatePath();
    void selectDefaultMode();
    void selectUSBMode();
    void redrawFolderLabels();
    // Selected item of rgpSelectSource: 0 DEFAULT, 1 PORTABLE.
    int sourceItemIndex() const;

    // Page one.
    QLabel *imgWelcomeBackground = nullptr;
    QLabel *lblTextPageOneHeadline = nullptr;
    QLabel *sttPageOneText = nullptr;
    QPushButton *btnStartButton = nullptr;
    // Page two.
    QLabel *imgBackgroundSelectSource = nullptr;
    QGroupBox *rgpSelectSource = nullptr;
    QRadioButton *rgpSelectSourceItems[2] = {};
    QPushButton *btnShowDirectories = nullptr;
    QPushButton *btnChangeDatabaseDirectory = nullptr;
    QLabel *lblDatabaseDirectoryCaption = nullptr;
    QLabel *lblDatabaseDirectory = nullptr;
    QLabel *lblSettingsDirectoryCaption = nullptr;
    QLabel *lblSettingsDirectory = nullptr;
    QLabel *lblInstallDirectoryCaption = nullptr;
    QLabel *lblInstallDirectory = nullptr;
    QLabel *lblVersion = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool checkFolder(const QString &folder, bool create, QLabel *label);
    void setLabelState(QLabel *label, const QString &text, bool error);
    void showPlainErrorMessage(const QString &text);
    void setStayOnTop(bool on);
    // The folder picker; empty when cancelled.
    QString pickFolder(const QString &startFolder);

    TWelcomeFolders m_folders;
    TWelcomeChoice m_choice;
    QButtonGroup *m_sourceGroup = nullptr;
    bool m_detailsShown = false;
};

// Shows the welcome dialog modally over owner's monitor. Returns true when the user
// completed it; choice (when given) then holds the mode and folders. The caller makes them
// the storage state in force (applyWelcomeChoice) and creates the first category file.
bool showWelcome(const QString &versionText, QWidget *owner, TWelcomeChoice *choice = nullptr,
                 const TWelcomeFolders &folders = TWelcomeFolders::fromSystem());
