#pragma once
// One running instance per user and display. The running window listens on a local socket in
// the user's runtime folder; a second start connects, sends its parameters (app/HandOffRecord.h)
// and ends once the running window has handled them.
//
// On the socket the receiver answers a valid record with 'A' at once and with 'D' when it has
// handled it; it closes the connection without an answer when it refuses the record.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>

class InstanceConnection;
class QSocketNotifier;

namespace handoff {
enum class RecordStatus;
}

namespace SingleInstance {

// The socket of this user's instance on this display: the runtime folder (XDG_RUNTIME_DIR) and
// a name that carries the display, since a window on another display cannot be brought to the
// front. Empty when the user has no usable runtime folder.
QString socketPath();
// The display part of the name, from the environment (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM).
QString displayKey();
// Why no second start (nor "quillory --toggle") can reach a window of this user here: the user
// has no private runtime folder. In words for the user ("XDG_RUNTIME_DIR is not set, and
// /tmp/runtime-ann belongs to another user"); empty when there is one (socketPath() is not
// empty). Without a usable XDG_RUNTIME_DIR the folder taken instead is "runtime-" and the user's
// name in the temp folder.
QString runtimeFolderProblem();

enum class SendResult {
    NoInstance,   // nothing listens (or a socket of another user): start normally
    Handled,      // the running instance took the record
    NotAnswering, // it connected but did not take the record in time
    Refused,      // it closed the connection without taking the record
};
// The second start's side: plain POSIX calls, so that it is quick and needs no application
// object. Waits acceptTimeoutMs for the record to be taken, then until it was handled.
SendResult send(const QString &path, const QByteArray &record, int acceptTimeoutMs = 5000);

} // namespace SingleInstance

// The running instance's side. Listens only while told to; checks that every peer belongs to
// this user, reads records without blocking (a peer that stalls is dropped after the read
// timeout) and hands the valid ones to the handler, one at a time, on the GUI thread.
class InstanceListener : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList &parameters)>;
    using RefusalHandler = std::function<void(handoff::RecordStatus why)>;

    explicit InstanceListener(QObject *parent = nullptr);
    ~InstanceListener() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Called for a record of this user's peer that is refused; never while an earlier call
    // still runs (a second refusal meanwhile is dropped silently).
    void setRefusalHandler(RefusalHandler handler) { m_refusalHandler = std::move(handler); }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    // Records taken wait while this says no (a modal dialog is open, say); it is asked again
    // every retryMs.
    void setReadyCheck(std::function<bool()> ready, int retryMs = 100)
    {
        m_ready = std::move(ready);
        m_retryMs = retryMs;
    }

    // Starts listening at path unless another instance listens there already; a socket that
    // a crashed instance left behind is replaced. False when not listening.
    bool listen(const QString &path = SingleInstance::socketPath());
    // Stops listening and removes the socket.
    void close();
    bool isListening() const;
    QString path() const { return m_path; }

private:
    struct Pending {
        QPointer<InstanceConnection> connection;
        QStringList parameters;
    };
    void acceptConnections();
    void readFrom(InstanceConnection *c);
    // The connection goes without an answer; refuse also reports why.
    void drop(InstanceConnection *c);
    void refuse(InstanceConnection *c, handoff::RecordStatus why);
    void handleQueued();

    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    QString m_path;
    Handler m_handler;
    RefusalHandler m_refusalHandler;
    std::function<bool()> m_ready;
    int m_retryMs = 100;
    bool m_retryPending = false;
    int m_readTimeoutMs = 3000;
    std::deque<Pending> m_queue;
    bool m_handling = false;
    bool m_refusalShowing = false;
};
