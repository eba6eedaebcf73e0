#pragma once
// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal on the user-interface thread (self-pipe),
// so a logout or shutdown runs the normal exit path and saves the notes.
#include <QObject>

class QSocketNotifier;

class UnixSignals : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignals(QObject *parent = nullptr);
    ~UnixSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};
