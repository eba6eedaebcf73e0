#pragma once
// The category open in the window: which file it is, the state of that file as last loaded or
// saved, whether the pages hold changes the file does not have, and loading and saving it
// safely between several instances (the write mark, the stamp check, conflict copies).
#include "storage/CategoryModel.h"
#include "storage/FileStamp.h"
#include "storage/Paths.h"
#include "storage/SafeSave.h"
#include "storage/TagReader.h"

#include <QObject>
#include <QStringList>

class CategoryPages;
class Messages;
class UserSettings;

namespace storage {
class SaveFileSystem;
}

// Interactive: failures are asked about and said at once. Automatic (the autosave): no
// question; what the save has to say waits for the next interactive save.
enum class SaveMode { Interactive, Automatic };

class CategorySession : public QObject
{
    Q_OBJECT
public:
    CategorySession(UserSettings &settings, Messages &messages, CategoryPages &pages, QObject *parent = nullptr);

    // The program's folders (settings, categories, temp) and the current category file.
    storage::StorageLocations &locations() { return m_locations; }
    // The current category file; a change of it is a change of the settings.
    QString categoryFileAndPath();
    void setCategoryFileAndPath(const QString &path);
    // The current category file, cleaned; empty when none is set.
    QString currentCategoryPath() const;

    // The category's information line.
    const QString &information() const { return m_information; }
    void setInformation(const QString &information);
    const storage::FileStamp &stamp() const { return m_stamp; }

    // The pages hold changes the file does not have.
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    // A failed save was reported: the next failure of the same run is quiet.
    bool isSaveErrorReported() const { return m_saveErrorReported; }
    void setSaveErrorReported(bool reported) { m_saveErrorReported = reported; }

    // The first start reads the file once, without waiting for a busy file to come free.
    void setFirstRun(bool firstRun) { m_firstRun = firstRun; }
    // The program is ending: a save that met another instance's version does not reload.
    void setExiting(bool exiting) { m_exiting = exiting; }
    // The file operations of the save; tests put a failing one here (nullptr: the real ones).
    void setSaveFileSystem(storage::SaveFileSystem *fileSystem) { m_fileSystem = fileSystem; }

    void loadCategory();
    void saveCategory(SaveMode mode = SaveMode::Interactive);
    // Loads the file again, keeping the page on screen and the place of the caret.
    void reloadCategory();
    // Shows category as if it had been loaded (a journal's version): not an edit.
    void showCategory(storage::Category category);
    // Writes content as the category file in one safe step (a pasted category); the pages are
    // loaded from it when it is in place.
    storage::SaveOutcome replaceCategoryFile(const QByteArray &content);
    // The category as the file is to hold it.
    storage::Category categoryModel();

    // Before an edit: the file must be reachable and unchanged by others, and is marked as being
    // written by this instance. False when the edit must not happen.
    bool lockActualCategory();
    bool unlockActualCategory();
    bool isWriteProtectedByOtherInstance();
    bool isCategoryTimestampChanged();
    // False when the category file cannot be looked at (its drive or share is away, or it
    // was moved): edits wait, nothing is reloaded or discarded.
    bool isCategoryReachable();
    // Keeps unsaved changes in a conflict copy, then reloads; false (nothing reloaded) when no
    // copy could be written.
    bool reloadAfterOutsideChange();
    // At exit, after a save that failed: the changes go to a copy beside the category.
    void rescueUnsavedChanges();

Q_SIGNALS:
    void modifiedChanged(bool modified);
    // A category was loaded and is on screen.
    void loaded();
    // The category was saved (or its changes went into a conflict copy).
    void saved();
    // The category was locked for an edit.
    void locked();
    // The file to load is not there; the window finds another one (or ends).
    void fileMissing(const QString &path);
    // A fault after which going on could lose notes: the program must end now.
    void emergencyExitRequested(bool showMessage);

private:
    // What the locations changed of the settings reaches them.
    void takeLocationChanges();
    // A fault of the program itself: it is said, with the bug-report request, and the program ends.
    void endAfterInternalError(const QString &text);
    void recreateEmptyCategory(const QString &path);
    // Turns what cut-short saves left in folder into copies and tells the user.
    void recoverLeftovers(const QString &folder);
    void reportRecoveredLeftovers(const QString &folder, const QStringList &recovered);
    bool repairDamagedFile(const QString &path, const QString &displayName, storage::TInternalLoadSaveState state);
    void showHeldMessages();
    void report(const QString &text, SaveMode mode);
    storage::SaveFileSystem &fileSystem();

    UserSettings &m_settings;
    Messages &m_messages;
    CategoryPages &m_pages;
    storage::StorageLocations m_locations;
    storage::FileStamp m_stamp; // of the category file as last loaded or saved
    QString m_information;
    storage::SaveFileSystem *m_fileSystem = nullptr;
    bool m_modified = false;
    bool m_loading = false;
    bool m_saving = false;
    bool m_saveErrorReported = false;
    bool m_firstRun = false;
    bool m_exiting = false;
    QString m_writeMarkReportedFor; // the category whose write mark could not be set, told once
    QStringList m_heldMessages;     // what an automatic save had to say
};
