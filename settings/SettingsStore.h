#pragma once
// The settings file: found and read at start (or, on the first start, the welcome asks where
// notes and settings go), written soon after the settings changed and at exit, and replaced by
// the defaults when it is damaged.
#include <QObject>

class CategorySession;
class Messages;
class QTimer;
class QWidget;
class UserSettings;
struct TUserFileWriting;

class SettingsStore : public QObject
{
    Q_OBJECT
public:
    // window: the main window, whose first picture a write at start waits for.
    SettingsStore(UserSettings &settings, CategorySession &session, Messages &messages, QWidget &window);

    // Reads the settings, or runs the welcome on the first start. False when the user closed
    // the welcome: the program ends.
    bool readAtStart();
    // The first start: the welcome chose the folders.
    bool isFirstRun() const { return m_firstRun; }
    // Reads the settings file into the settings (the storage folders must be known).
    void load();
    // Writes the settings when they changed; a failure asks once whether to try again.
    void save();
    // The history, the home or the current category changed: the file is written soon, once
    // for all changes of the same moment (never before the window's first picture).
    void saveSoon();
    void resetToDefaults();
    // The storage mode and folders the settings name take effect.
    void applyStorageSettings();

    // While the window starts, a write waits for its first picture; once the program ends,
    // only save() writes.
    void setStarting(bool starting) { m_starting = starting; }
    void setExiting(bool exiting) { m_exiting = exiting; }

Q_SIGNALS:
    // Just before a write: the window puts its share (place, size, page on screen) into the record.
    void aboutToWrite();
    // The settings file cannot be used: the program must end now.
    void emergencyExitRequested(bool showMessage);
    // A damaged settings file was moved aside and the defaults written.
    void repaired();

private:
    void writeQuietly();
    // Writes the settings (see writeUserChanges); on success the file holds them. Returns as
    // writeUserFile.
    int write(bool saveErrorReported, const TUserFileWriting &writing);

    UserSettings &m_settings;
    CategorySession &m_session;
    Messages &m_messages;
    QWidget &m_window;
    QTimer *m_writeTimer = nullptr;
    bool m_writeAfterPaint = false;
    bool m_firstRun = false;
    bool m_starting = false;
    bool m_exiting = false;
};
