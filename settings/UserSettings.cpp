/*
 * Marks the held record as changed and emits changed(), or marks it written, which also lets the
 * next write failure be reported again.
 */
#include "settings/UserSettings.h"

UserSettings::UserSettings(QObject *parent) : QObject(parent) {}

void UserSettings::markChanged()
{
    m_changed = true;
    Q_EMIT changed();
}

void UserSettings::markWritten()
{
    m_changed = false;
    m_writeErrorReported = false;
}
