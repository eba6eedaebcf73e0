#include "platform/SingleInstance.h"
#include "app/HandOffRecord.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char acceptedAnswer = 'A';
constexpr char handledAnswer = 'D';

// The descriptor's peer runs as this process's user.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

bool fillAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

// A connected socket to path, or -1.
int connectTo(const QString &path)
{
    sockaddr_un address;
    if (!fillAddress(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// One byte of answer: the byte, 0 when the peer closed, -1 on timeout or error. timeoutMs < 0
// waits without limit.
int readAnswer(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0)
        return -1;
    char byte = 0;
    ssize_t n;
    do {
        n = ::recv(fd, &byte, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return 0;
    if (n < 0)
        return -1;
    return uchar(byte);
}

// path is a socket of this user (and not, say, a file someone put there).
bool isOwnSocket(const QString &path)
{
    struct stat s{};
    if (::lstat(QFile::encodeName(path).constData(), &s) != 0)
        return false;
    return S_ISSOCK(s.st_mode) && s.st_uid == ::geteuid();
}

// Holds an exclusive lock on the socket's lock file while it lives, so that two instances
// starting together do not both decide that a socket is stale and replace each other's.
class StartLock
{
public:
    explicit StartLock(const QString &socketPath)
    {
        m_fd = ::open(QFile::encodeName(socketPath + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

namespace SingleInstance {

QString displayKey()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArray key;
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
        key = "offscreen";
    } else if (QByteArray display = qgetenv("DISPLAY"); !display.isEmpty()) {
        // ":0.0" and ":0" are the same display.
        const qsizetype colon = display.lastIndexOf(':');
        const qsizetype dot = display.lastIndexOf('.');
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
        key = "x" + display;
    } else if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY"); !wayland.isEmpty()) {
        key = "wayland-" + wayland.mid(wayland.lastIndexOf('/') + 1);
    } else {
        key = "none";
    }
    QString out = QString::fromLocal8Bit(key);
    for (QChar &c : out) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u':' && c != u'-' && c != u'_')
            c = u'_';
    }
    return out;
}

QString socketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    return runtime + QStringLiteral("/quillory-editor-") + displayKey();
}

SendResult send(const QString &path, const QByteArray &record, int acceptTimeoutMs)
{
    const int fd = connectTo(path);
    if (fd < 0)
        return SendResult::NoInstance;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The parameters are for this user's own window only.
    if (!peerIsThisUser(fd))
        return SendResult::NoInstance;
    if (!writeAll(fd, record))
        return SendResult::Refused;
    const int accepted = readAnswer(fd, acceptTimeoutMs);
    if (accepted < 0)
        return SendResult::NotAnswering;
    if (accepted != acceptedAnswer)
        return SendResult::Refused;
    // Taken: now wait while the running window opens the files (it may ask the user something).
    readAnswer(fd, -1);
    return SendResult::Handled;
}

} // namespace SingleInstance

// ------------------------------------------------------------------------------------------------

namespace {

// What has arrived on one connection.
struct Reception : QObject {
    QByteArray data;
    bool finished = false; // taken or refused: nothing more is read
    QTimer timer;
    explicit Reception(QObject *socket) : QObject(socket) { timer.setSingleShot(true); }
};

Reception *receptionOf(QLocalSocket *socket)
{
    for (QObject *child : socket->children()) {
        if (auto *r = dynamic_cast<Reception *>(child))
            return r;
    }
    return nullptr;
}

} // namespace

InstanceListener::InstanceListener(QObject *parent) : QObject(parent) {}

InstanceListener::~InstanceListener() { close(); }

bool InstanceListener::isListening() const { return m_server && m_server->isListening(); }

bool InstanceListener::listen(const QString &path)
{
    if (isListening())
        return true;
    if (path.isEmpty())
        return false;
    const StartLock lock(path);
    struct stat existing{};
    if (::lstat(QFile::encodeName(path).constData(), &existing) == 0) {
        const int fd = connectTo(path);
        if (fd >= 0) {
            ::close(fd); // another instance listens there
            return false;
        }
        // Left behind by an instance that crashed: replace it, but only a socket of ours.
        if (!isOwnSocket(path) || ::unlink(QFile::encodeName(path).constData()) != 0)
            return false;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceListener::acceptConnections);
    }
    if (!m_server->listen(path))
        return false;
    m_path = path;
    return true;
}

void InstanceListener::close()
{
    if (m_server && m_server->isListening())
        m_server->close(); // removes the socket file
}

void InstanceListener::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // Another user's process gets no answer and no message.
        if (!peerIsThisUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *reception = new Reception(socket);
        connect(&reception->timer, &QTimer::timeout, this, [this, socket] {
            Reception *r = receptionOf(socket);
            if (r && !r->finished) {
                if (r->data.isEmpty()) // connected and said nothing: not a record at all
                    connectionEnded(socket);
                else
                    refuse(socket, handoff::RecordStatus::Truncated);
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { connectionEnded(socket); });
        reception->timer.start(m_readTimeoutMs);
        readFrom(socket);
    }
}

void InstanceListener::readFrom(QLocalSocket *socket)
{
    Reception *r = receptionOf(socket);
    if (!r || r->finished)
        return;
    using namespace handoff;
    if (r->data.size() < headerSize) {
        r->data += socket->read(headerSize - r->data.size());
        if (r->data.size() < headerSize)
            return;
        const RecordStatus status = checkHeader(readHeader(r->data));
        if (status != RecordStatus::Valid) {
            refuse(socket, status);
            return;
        }
    }
    const qsizetype total = headerSize + qsizetype(readHeader(r->data).size);
    if (r->data.size() < total)
        r->data += socket->read(total - r->data.size());
    if (r->data.size() < total)
        return;
    // A sender waits for the answer after its record; more bytes are not one of ours.
    if (socket->bytesAvailable() > 0) {
        refuse(socket, RecordStatus::TrailingBytes);
        return;
    }
    DecodedBlock decoded = decodeRecord(r->data);
    if (decoded.status != RecordStatus::Valid) {
        refuse(socket, decoded.status);
        return;
    }
    r->finished = true;
    r->timer.stop();
    r->data.clear();
    socket->write(&acceptedAnswer, 1);
    socket->flush();
    m_queue.push_back({socket, std::move(decoded.parameters)});
    QMetaObject::invokeMethod(this, &InstanceListener::handleQueued, Qt::QueuedConnection);
}

void InstanceListener::connectionEnded(QLocalSocket *socket)
{
    Reception *r = receptionOf(socket);
    if (r && !r->finished && !r->data.isEmpty()) {
        refuse(socket, handoff::RecordStatus::Truncated);
        return;
    }
    if (r && r->finished)
        return; // a record taken: the socket goes once it was handled
    socket->abort();
    socket->deleteLater();
}

void InstanceListener::refuse(QLocalSocket *socket, handoff::RecordStatus why)
{
    if (Reception *r = receptionOf(socket)) {
        r->finished = true;
        r->timer.stop();
        r->data.clear();
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (!m_refusalHandler || m_refusalShowing)
        return;
    // The message is shown from the event loop, not from inside the socket's signal.
    QTimer::singleShot(0, this, [this, why] {
        if (m_refusalShowing)
            return;
        m_refusalShowing = true;
        m_refusalHandler(why);
        m_refusalShowing = false;
    });
}

void InstanceListener::handleQueued()
{
    if (m_handling)
        return; // the record being handled waits for a message box; this one follows it
    if (m_queue.empty())
        return;
    if (m_ready && !m_ready()) {
        if (!m_retryPending) {
            m_retryPending = true;
            QTimer::singleShot(m_retryMs, this, [this] {
                m_retryPending = false;
                handleQueued();
            });
        }
        return;
    }
    m_handling = true;
    while (!m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_handler) {
            try {
                m_handler(next.parameters);
            } catch (...) {
                // The handler reports its own errors; the sender still gets its answer.
            }
        }
        if (QLocalSocket *socket = next.socket.data()) {
            if (socket->state() == QLocalSocket::ConnectedState) {
                socket->write(&handledAnswer, 1);
                socket->flush();
                socket->disconnectFromServer();
            }
            socket->deleteLater();
        }
    }
    m_handling = false;
}
