#pragma once
// The user's settings as the program holds them between reading and writing the settings file:
// the record and whether it holds changes the file does not have yet.
#include "settings/TUser.h"

#include <QObject>
#include <optional>
#include <utility>

class UserSettings : public QObject
{
    Q_OBJECT
public:
    explicit UserSettings(QObject *parent = nullptr);

    const TUser &values() const { return m_user; }

    // Changes the record through change(TUser &) and marks it changed.
    template <typename Change>
    void update(Change &&change)
    {
        std::forward<Change>(change)(m_user);
        markChanged();
    }
    // Marks the record changed (something it is written from changed) and says so.
    void markChanged();
    // The record as read from the settings file or reset: the file holds it, or is written next.
    void replace(const TUser &user) { m_user = user; }

    // The record as the settings file held it when this program last read or wrote it (as
    // userAsRead or userAsWritten give it), or none when that is not known. Another instance may
    // have written the file since: a write takes from this record only what differs from it
    // (see writeUserChanges).
    const std::optional<TUser> &inFile() const { return m_inFile; }
    void setInFile(std::optional<TUser> record) { m_inFile = std::move(record); }

    bool isChanged() const { return m_changed; }
    // The record is in the file.
    void markWritten();

    // A failed write was reported to the user: the next failure of the same run is quiet.
    bool isWriteErrorReported() const { return m_writeErrorReported; }
    void setWriteErrorReported(bool reported) { m_writeErrorReported = reported; }

Q_SIGNALS:
    void changed();

private:
    TUser m_user;
    std::optional<TUser> m_inFile;
    bool m_changed = false;
    bool m_writeErrorReported = false;
};
