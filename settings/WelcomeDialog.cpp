/*
 * Builds and drives the two-page first-run dialog. The constructor creates the widgets of both
 * pages at fixed positions, hides page two, and makes mouse presses on the backgrounds and
 * captions start a system window move. The start button or Enter first shows page two, which fills
 * the DEFAULT and PORTABLE folder strings and pre-selects a mode. Pressed again, it checks the
 * chosen folders, creating them where needed, and stores the choice and accepts only when every
 * check passes. showWelcome centres the dialog, runs it modally and copies the choice out.
 */
#include "settings/WelcomeDialog.h"

#include "layout/Rounding.h"
#include "platform/Dialogs.h"
#include "settings/FolderChecks.h"
#include "storage/CategoryFiles.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Length handed to abbreviatePath for the folder value labels; kFolderLabelWidth is the fixed
// pixel width of both the caption and the value labels.
constexpr int kPathLabelLength = 170;
constexpr int kFolderLabelWidth = 630;

// Appends a slash unless the folder is empty or already ends with one, so 'C:/Data' becomes
// 'C:/Data/' and an empty string stays empty; later code concatenates subfolder and file names
// directly onto the result.
QString withDelimiter(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Creates a label that covers the whole client area and paints the given gradient through a style
// sheet; the constructor lowers these labels beneath every other widget.
QLabel *background(QWidget *parent, const QString &objectName, const QString &gradient)
{
    auto *image = new QLabel(parent);
    image->setObjectName(objectName);
    image->setGeometry(0, 0, WelcomeDialog::clientWidth, WelcomeDialog::clientHeight);
    image->setStyleSheet(QStringLiteral("QLabel { background: %1; }").arg(gradient));
    return image;
}

QLabel *label(QWidget *parent, const QString &objectName, const QRect &rect)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setGeometry(rect);
    return l;
}

// Creates a named push button at a fixed rectangle, with no default or auto-default role.
QPushButton *button(QWidget *parent, const QString &objectName, const QString &caption, const QRect &rect)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setGeometry(rect);
    // Enter belongs to the dialog (it acts as the start button), never to the focused button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// Creates the widgets of both pages at once and keeps page two's widgets hidden until
// showSecondPage. The folders are copied into m_folders, so later changes to the caller's struct
// do not reach the dialog.
WelcomeDialog::WelcomeDialog(const QString &versionText, const TWelcomeFolders &folders, QWidget *owner)
    : QDialog(owner), m_folders(folders)
{
    setObjectName(QStringLiteral("WelcomeBox"));
    setWindowTitle(QStringLiteral("Welcome to Quillory Editor!"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The client area is fixed at 794x565; welcomePosition centres the dialog using the larger
    // frame size of 800x600.
    setFixedSize(clientWidth, clientHeight);

    // Backgrounds fill the client area, below everything else.
    imgWelcomeBackground = background(this, QStringLiteral("imgWelcomeBackground"),
                                      QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #fdfbf5, "
                                                     "stop:1 #dfe9f3)"));
    imgBackgroundSelectSource = background(this, QStringLiteral("imgBackgroundSelectSource"),
                                           QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f7fa, "
                                                          "stop:1 #e3eaf0)"));

    // Page one.
    lblTextPageOneHeadline = label(this, QStringLiteral("lblTextPageOneHeadline"), QRect(40, 49, 641, 10));
    lblTextPageOneHeadline->setText(QStringLiteral("Welcome to Quillory Editor!"));
    QFont headlineFont = lblTextPageOneHeadline->font();
    headlineFont.setPointSize(20);
    headlineFont.setBold(true);
    lblTextPageOneHeadline->setFont(headlineFont);
    // The headline is created 10 pixels high and then resized to the size hint of its bold
    // 20-point font, keeping its width of 641.
    lblTextPageOneHeadline->resize(641, lblTextPageOneHeadline->sizeHint().height());

    sttPageOneText = label(this, QStringLiteral("sttPageOneText"), QRect(40, 97, 641, 400));
    // The text is written with CRLF breaks, which are turned into plain LF before the label shows
    // it.
    sttPageOneText->setText(QStringLiteral("Quillory Editor is your new lightweight and very fast notes manager!\r\n\r\n"
                                           "Thank you for testing our product!")
                                .replace(QLatin1String("\r\n"), QLatin1String("\n")));
    sttPageOneText->setWordWrap(true);
    sttPageOneText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont textFont = sttPageOneText->font();
    textFont.setPointSize(13);
    sttPageOneText->setFont(textFont);

    // The start button has no caption, only a standard forward-arrow icon, so the accessible name
    // supplies its readable label.
    btnStartButton = button(this, QStringLiteral("btnStartButton"), QString(), QRect(721, 427, 60, 60));
    btnStartButton->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    btnStartButton->setIconSize(QSize(36, 36));
    btnStartButton->setAccessibleName(QStringLiteral("Start"));
    connect(btnStartButton, &QPushButton::clicked, this, &WelcomeDialog::startChosen);

    // Page two.
    rgpSelectSource = new QGroupBox(QStringLiteral("Select where Quillory saves:"), this);
    rgpSelectSource->setObjectName(QStringLiteral("rgpSelectSource"));
    rgpSelectSource->setGeometry(80, 10, 700, 185);
    auto *items = new QVBoxLayout(rgpSelectSource);
    // The button group makes the two radio buttons exclusive and gives them ids 0 and 1, the same
    // numbering that sourceItemIndex returns.
    m_sourceGroup = new QButtonGroup(this);
    const QString itemTexts[2] = {
        QStringLiteral("In your user profile 'and Documents'. Recommended for laptop and PC."),
        QStringLiteral("In the installation directory. Recommended for flash drives and other portable drives."),
    };
    for (int i = 0; i < 2; ++i) {
        rgpSelectSourceItems[i] = new QRadioButton(itemTexts[i], rgpSelectSource);
        items->addWidget(rgpSelectSourceItems[i]);
        m_sourceGroup->addButton(rgpSelectSourceItems[i], i);
    }
    // idClicked fires only on user clicks. setChecked in selectDefaultMode and selectUSBMode does
    // not emit it, so those methods call sourceChosen themselves.
    connect(m_sourceGroup, &QButtonGroup::idClicked, this, [this](int) { sourceChosen(); });

    btnShowDirectories = button(this, QStringLiteral("btnShowDirectories"), QStringLiteral("Show details"),
                                QRect(262, 229, 270, 58));
    connect(btnShowDirectories, &QPushButton::clicked, this, &WelcomeDialog::toggleFolders);
    btnChangeDatabaseDirectory = button(this, QStringLiteral("btnChangeDatabaseDirectory"), QStringLiteral("Change"),
                                        QRect(641, 229, 140, 58));
    btnChangeDatabaseDirectory->setToolTip(
        QStringLiteral("Select a different folder for the Database where categories and notes are saved"));
    connect(btnChangeDatabaseDirectory, &QPushButton::clicked, this, &WelcomeDialog::chooseDatabaseFolder);

    // Holds references to the member pointers, so the loop below stores each created label
    // directly in its dialog field. Rows start 95 pixels apart, and each value label sits 26
    // pixels below its caption.
    struct FolderRow {
        QLabel *&caption;
        QLabel *&value;
        const char *captionName;
        const char *valueName;
        const char *text;
        const char *hint;
        int top;
    };
    const FolderRow rows[] = {
        {lblDatabaseDirectoryCaption, lblDatabaseDirectory, "lblDatabaseDirectoryCaption", "lblDatabaseDirectory",
         "Database", "Where categories with notes are saved", 225},
        {lblSettingsDirectoryCaption, lblSettingsDirectory, "lblSettingsDirectoryCaption", "lblSettingsDirectory",
         "Settings", "Where settings are saved", 320},
        {lblInstallDirectoryCaption, lblInstallDirectory, "lblInstallDirectoryCaption", "lblInstallDirectory",
         "Installation directory", "Quillory is installed in this folder", 415},
    };
    for (const FolderRow &row : rows) {
        row.caption = label(this, QString::fromLatin1(row.captionName), QRect(14, row.top, kFolderLabelWidth, 20));
        row.caption->setText(QString::fromLatin1(row.text));
        row.caption->setToolTip(QString::fromLatin1(row.hint));
        QFont bold = row.caption->font();
        bold.setBold(true);
        row.caption->setFont(bold);
        row.value = label(this, QString::fromLatin1(row.valueName), QRect(14, row.top + 26, kFolderLabelWidth, 60));
        row.value->setToolTip(QString::fromLatin1(row.hint));
        row.value->setWordWrap(true);
        row.value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Plain text keeps folder names from being interpreted as rich text.
        row.value->setTextFormat(Qt::PlainText);
    }

    lblVersion = new QLabel(QStringLiteral("Version: ") + versionText, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->adjustSize();
    // After sizing the version label to its text, places it 10 pixels in from the bottom-right
    // corner of the client area.
    lblVersion->move(clientWidth - 10 - lblVersion->width(), clientHeight - 10 - lblVersion->height());

    // Dragging by the backgrounds and captions moves the dialog like its title bar.
    for (QWidget *w : {static_cast<QWidget *>(imgWelcomeBackground), static_cast<QWidget *>(imgBackgroundSelectSource),
                       static_cast<QWidget *>(lblTextPageOneHeadline), static_cast<QWidget *>(sttPageOneText),
                       static_cast<QWidget *>(lblDatabaseDirectoryCaption),
                       static_cast<QWidget *>(lblSettingsDirectoryCaption),
                       static_cast<QWidget *>(lblInstallDirectoryCaption), static_cast<QWidget *>(lblVersion)})
        w->installEventFilter(this);

    // Page one is shown first.
    for (QWidget *w : {static_cast<QWidget *>(imgBackgroundSelectSource), static_cast<QWidget *>(rgpSelectSource),
                       static_cast<QWidget *>(btnShowDirectories), static_cast<QWidget *>(btnChangeDatabaseDirectory),
                       static_cast<QWidget *>(lblDatabaseDirectoryCaption), static_cast<QWidget *>(lblDatabaseDirectory),
                       static_cast<QWidget *>(lblSettingsDirectoryCaption), static_cast<QWidget *>(lblSettingsDirectory),
                       static_cast<QWidget *>(lblInstallDirectoryCaption), static_cast<QWidget *>(lblInstallDirectory)})
        w->hide();
    // Lowering the page-two background first and the welcome background second puts the welcome
    // background at the very bottom, with the page-two background directly above it.
    imgBackgroundSelectSource->lower();
    imgWelcomeBackground->lower();
    btnStartButton->setFocus();

    // The dialog stays above other windows, except while the folder picker is open (see
    // chooseDatabaseFolder).
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// Centres the 800x600 frame on the monitor: a 1920x1080 monitor at the origin gives x =
// (1920-800)/2 = 560 and y = (1080-600)/2 = 240.
QPoint WelcomeDialog::welcomePosition(const QRect &monitor)
{
    return QPoint(monitor.left() + int(Rounding::roundHalfEvenDiv(monitor.width() - frameWidth, 2)),
                  monitor.top() + int(Rounding::roundHalfEvenDiv(monitor.height() - frameHeight, 2)));
}

// Any state other than the second item being checked counts as DEFAULT, including the state before
// page two has pre-selected a mode.
int WelcomeDialog::sourceItemIndex() const
{
    return rgpSelectSourceItems[1]->isChecked() ? 1 : 0;
}

// --- Page flow -------------------------------------------------------------------------------

void WelcomeDialog::startChosen()
{
    // The first press only switches pages, and later presses validate and finish. secondPageShown
    // is set before showSecondPage runs and is never reset.
    if (!secondPageShown) {
        secondPageShown = true;
        showSecondPage();
    } else {
        finishIfSecondPageValid();
    }
}

void WelcomeDialog::showSecondPage()
{
    imgWelcomeBackground->hide();
    lblTextPageOneHeadline->hide();
    sttPageOneText->hide();
    imgBackgroundSelectSource->show();
    rgpSelectSource->show();
    btnShowDirectories->show();

    // The install folder is the base of all three PORTABLE folders: 'D:/Quillory' gives
    // 'D:/Quillory/Database/', 'D:/Quillory/Settings/' and 'D:/Quillory/Temp/'.
    const QString install = withDelimiter(m_folders.installDirectory);
    lblInstallDirectory->setText(install);
    redrawFolderLabels();

    databaseDirectoryDefault = withDelimiter(m_folders.databaseDirectoryDefault);
    databaseDirectoryPortable = install + QStringLiteral("Database/");
    settingsDirectoryDefault = withDelimiter(m_folders.settingsDirectoryDefault);
    settingsDirectoryPortable = install + QStringLiteral("Settings/");
    tempDirectoryPortable = install + QStringLiteral("Temp/");

    // An unset isOnUsbDrive callback counts as not being on a USB drive, so DEFAULT is
    // pre-selected.
    const bool onUsb = m_folders.isOnUsbDrive && m_folders.isOnUsbDrive();
    if (onUsb)
        selectUSBMode();
    else
        selectDefaultMode();
}

void WelcomeDialog::selectDefaultMode()
{
    rgpSelectSourceItems[0]->setChecked(true);
    sourceChosen();
}

void WelcomeDialog::selectUSBMode()
{
    rgpSelectSourceItems[1]->setChecked(true);
    sourceChosen();
}

// Shows the selected mode's folders in black, which clears any earlier red error. The Change
// button appears only for DEFAULT and only once the details are open, because the PORTABLE folders
// follow the install folder.
void WelcomeDialog::sourceChosen()
{
    if (sourceItemIndex() == 1) {
        setLabelState(lblDatabaseDirectory, databaseDirectoryPortable, false);
        setLabelState(lblSettingsDirectory, settingsDirectoryPortable, false);
        btnChangeDatabaseDirectory->hide();
    } else {
        setLabelState(lblDatabaseDirectory, databaseDirectoryDefault, false);
        setLabelState(lblSettingsDirectory, settingsDirectoryDefault, false);
        btnChangeDatabaseDirectory->setVisible(m_detailsShown);
    }
    redrawFolderLabels();
}

// This only ever opens the details: m_detailsShown becomes true and the show button is hidden for
// good. checkFolder also calls it to reveal a failing folder.
void WelcomeDialog::toggleFolders()
{
    m_detailsShown = true;
    btnShowDirectories->hide();
    for (QLabel *l : {lblDatabaseDirectoryCaption, lblDatabaseDirectory, lblSettingsDirectoryCaption,
                      lblSettingsDirectory, lblInstallDirectoryCaption, lblInstallDirectory})
        l->show();
    // The Change button appears only when DEFAULT is selected.
    btnChangeDatabaseDirectory->setVisible(sourceItemIndex() == 0);
}

void WelcomeDialog::chooseDatabaseFolder()
{
    // Starts the picker in the current default database folder when it exists, otherwise in its
    // parent: a missing 'C:/Docs/Quillory Editor/' is cleaned to 'C:/Docs/Quillory Editor', whose
    // absolute path is 'C:/Docs'.
    const QString start = QFileInfo(databaseDirectoryDefault).isDir()
                              ? databaseDirectoryDefault
                              : QFileInfo(QDir::cleanPath(databaseDirectoryDefault)).absolutePath();
    // The picker must not be hidden behind this dialog.
    setStayOnTop(false);
    const QString picked = pickFolder(start);
    // A cancelled picker leaves the label and databaseDirectoryDefault unchanged.
    if (!picked.isEmpty()) {
        const QString folder = withDelimiter(picked);
        setLabelState(lblDatabaseDirectory, folder, false);
        // The picked folder is checked without creating it. A failure shows it in red and reports
        // it, yet the folder still becomes the new default, and finishing checks it again, this
        // time with creation.
        checkDatabaseDirectory(folder, false);
        databaseDirectoryDefault = folder;
    }
    // Stay-on-top is restored whether or not a folder was picked.
    setStayOnTop(true);
    redrawFolderLabels();
}

// Uses the Dialogs service unless it is the QtDialogs implementation. In that case a QFileDialog
// is built here in folder-only mode with its own labels, and cancelling or an empty selection
// yields an empty string.
QString WelcomeDialog::pickFolder(const QString &startFolder)
{
    const QString title = QStringLiteral("Please select Quillory Database Folder");
    Dialogs &dialogs = Dialogs::instance();
    if (!dynamic_cast<QtDialogs *>(&dialogs))
        return dialogs.existingFolder(this, title, startFolder);
    QFileDialog FolderOpenDialog(this, title, startFolder);
    FolderOpenDialog.setFileMode(QFileDialog::Directory);
    FolderOpenDialog.setOption(QFileDialog::ShowDirsOnly, true);
    FolderOpenDialog.setLabelText(QFileDialog::FileName, QStringLiteral("Folder:"));
    FolderOpenDialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select Folder"));
    if (FolderOpenDialog.exec() != QDialog::Accepted || FolderOpenDialog.selectedFiles().isEmpty())
        return QString();
    return FolderOpenDialog.selectedFiles().constFirst();
}

void WelcomeDialog::finishIfSecondPageValid()
{
    // When a check fails, nothing more happens: the dialog stays open with the errors shown.
    if (!isSecondPageValid())
        return;
    TWelcomeChoice c;
    if (sourceItemIndex() == 1) {
        c.mode = PORTABLE;
        c.databaseDirectory = databaseDirectoryPortable;
        c.settingsDirectory = settingsDirectoryPortable;
    } else {
        c.mode = DEFAULT;
        c.databaseDirectory = databaseDirectoryDefault;
        c.settingsDirectory = settingsDirectoryDefault;
    }
    // The database folder carries a trailing delimiter, so plain concatenation puts the category
    // file directly inside it.
    c.categoryFileAndPath = c.databaseDirectory + QString::fromUtf16(storage::defaultCategoryFileName);
    m_choice = c;
    // welcomeResult is set before accept, so showWelcome reads it after exec returns.
    welcomeResult = true;
    accept();
}

// Every check runs even after an earlier one fails, because each call comes before '|| error'.
// This way all failing folders are marked and reported together. Only PORTABLE has a temp folder
// to test.
bool WelcomeDialog::isSecondPageValid()
{
    bool error = false;
    if (sourceItemIndex() == 1) {
        error = checkDatabaseDirectory(databaseDirectoryPortable, true) || error;
        error = checkSettingsDirectoryCreatePath(settingsDirectoryPortable) || error;
        error = checkTempDirectoryCreatePath() || error;
    } else {
        error = checkDatabaseDirectory(databaseDirectoryDefault, true) || error;
        error = checkSettingsDirectoryCreatePath(settingsDirectoryDefault) || error;
    }
    return !error;
}

// --- Folder checks ---------------------------------------------------------------------------

bool WelcomeDialog::checkDatabaseDirectory(const QString &folder, bool create)
{
    return checkFolder(folder, create, lblDatabaseDirectory);
}

bool WelcomeDialog::checkSettingsDirectoryCreatePath(const QString &folder)
{
    return checkFolder(folder, true, lblSettingsDirectory);
}

bool WelcomeDialog::checkTempDirectoryCreatePath()
{
    return checkFolder(tempDirectoryPortable, true, nullptr);
}

// Creates the folder only when asked to and when it is not already a directory. A failed creation
// sets code 6 and skips the rights test; otherwise testDirectoryRights supplies the code, and 0
// means no error.
bool WelcomeDialog::checkFolder(const QString &folder, bool create, QLabel *label)
{
    int code = 0;
    bool created = true;
    if (create && !QFileInfo(folder).isDir()) {
        created = storage::forceFolder(folder);
    }
    if (!created)
        code = 6;
    else
        code = testDirectoryRights(folder, [this](const QString &text) { showPlainErrorMessage(text); });

    const bool error = code != 0;
    // The details are opened before the label turns red and the problem is reported, so the
    // failing folder is visible. The temp check passes no label and is only reported.
    if (error)
        toggleFolders();
    if (label)
        setLabelState(label, error ? QStringLiteral("Error: ") + folder : folder, error);
    if (error)
        reportDirectoryProblem(code, folder, [this](const QString &text) { showPlainErrorMessage(text); });
    // Redrawing afterwards abbreviates the full path that was just set, including the 'Error: '
    // prefix.
    redrawFolderLabels();
    return error;
}

// Colours the text through the palette's WindowText role: red for errors, black otherwise.
void WelcomeDialog::setLabelState(QLabel *label, const QString &text, bool error)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, error ? Qt::red : Qt::black);
    label->setPalette(palette);
    label->setText(text);
}

// Abbreviates each folder label's current text and restores the fixed width. Because it works on
// the displayed text, a label must be set again from the full path before it shows a different
// folder.
void WelcomeDialog::redrawFolderLabels()
{
    for (QLabel *l : {lblDatabaseDirectory, lblInstallDirectory, lblSettingsDirectory}) {
        l->setText(abbreviatePath(l->text(), kPathLabelLength));
        l->resize(kFolderLabelWidth, l->height());
    }
}

// Used by checkFolder as the message callback for both testDirectoryRights and
// reportDirectoryProblem.
void WelcomeDialog::showPlainErrorMessage(const QString &text)
{
    Dialogs::instance().message(Dialogs::Kind::Error, text, this);
}

// --- Window events ---------------------------------------------------------------------------

void WelcomeDialog::setStayOnTop(bool on)
{
    // Through the native window, so that a shown (modal) dialog is not hidden and re-shown.
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

// Called from showEvent so that stay-on-top is applied once the native window exists.
void WelcomeDialog::placeOnTop()
{
    setStayOnTop(true);
}

// Enter and Return act as the start button whatever widget has focus, and Escape cancels with
// welcomeResult false. Every other key gets QDialog's default handling.
void WelcomeDialog::handleWindowKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        startChosen();
        break;
    case Qt::Key_Escape:
        event->accept();
        welcomeResult = false;
        reject();
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

// A left press hands the move to the window system, so dragging a filtered background or caption
// moves the dialog; without a native window handle nothing happens.
void WelcomeDialog::FakeClient(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (QWindow *window = windowHandle())
            window->startSystemMove();
    }
}

void WelcomeDialog::keyPressEvent(QKeyEvent *event)
{
    handleWindowKey(event);
}

void WelcomeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeOnTop();
}

// A refused close is ignored, and the dialog stays open.
void WelcomeDialog::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        QDialog::closeEvent(event); // closing leaves welcomeResult as it is (false unless finished)
    else
        event->ignore();
}

// Returning false passes the press on, so the watched widget still receives it after the move has
// started.
bool WelcomeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        FakeClient(static_cast<QMouseEvent *>(event));
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Entry -----------------------------------------------------------------------------------

bool showWelcome(const QString &versionText, QWidget *owner, TWelcomeChoice *choice, const TWelcomeFolders &folders)
{
    WelcomeDialog box(versionText, folders, owner);
    // Uses the owner's screen, or the primary screen when there is no owner; with no screen at
    // all, the dialog keeps its default position.
    QScreen *screen = owner ? owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        box.move(WelcomeDialog::welcomePosition(screen->geometry()));
    box.exec();
    // The choice is copied only when the dialog was completed, so a cancelled run leaves *choice
    // untouched.
    if (box.welcomeResult && choice)
        *choice = box.choice();
    return box.welcomeResult;
}
