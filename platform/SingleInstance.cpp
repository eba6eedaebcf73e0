#include "platform/SingleInstance.h"
#include "app/HandOffRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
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

QString runtimeFolderProblem()
{
    if (!socketPath().isEmpty())
        return {};
    const QString variable = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString why = variable.isEmpty() ? QStringLiteral("XDG_RUNTIME_DIR is not set")
                                     : QStringLiteral("XDG_RUNTIME_DIR (%1) is not a private folder of this user").arg(variable);
    const uid_t uid = ::geteuid();
    const passwd *account = ::getpwuid(uid);
    const QString fallback = QDir::tempPath() + QStringLiteral("/runtime-")
        + (account ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid));
    struct stat s{};
    if (::lstat(QFile::encodeName(fallback).constData(), &s) == 0 && s.st_uid != uid)
        why += QStringLiteral(", and %1 belongs to another user").arg(fallback);
    else
        why += QStringLiteral(", and %1 cannot be used").arg(fallback);
    return why;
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

// One connection of a second start: its descriptor, what has arrived on it, and how long it
// may take. Plain descriptors and a notifier: the socket classes of Qt's network module would
// load that module and the libraries behind it at every start, for this alone.
class InstanceConnection : public QObject
{
public:
    InstanceConnection(int descriptor, QObject *parent)
        : QObject(parent), fd(descriptor), notifier(descriptor, QSocketNotifier::Read)
    {
        timer.setSingleShot(true);
    }
    ~InstanceConnection() override
    {
        notifier.setEnabled(false);
        ::close(fd);
    }
    // Nothing more is read: a record was taken or refused.
    void finish()
    {
        finished = true;
        notifier.setEnabled(false);
        timer.stop();
        data.clear();
    }
    void answer(char byte) { ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT); }

    const int fd;
    QSocketNotifier notifier;
    QByteArray data;
    bool finished = false;
    QTimer timer;
};

namespace {

// A listening socket at path that only this user can reach: bound in a private folder beside
// path, made the user's alone, and moved into place. -1 on failure.
int listenAt(const QString &path)
{
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.qXXXXXX";
    if (!::mkdtemp(folder.data()))
        return -1;
    const QByteArray bound = folder + "/s";
    sockaddr_un address;
    int fd = -1;
    if (fillAddress(QFile::decodeName(bound), address))
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        const bool ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::chmod(bound.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 30) == 0
            && ::rename(bound.constData(), QFile::encodeName(path).constData()) == 0;
        if (!ok) {
            ::close(fd);
            ::unlink(bound.constData());
            fd = -1;
        }
    }
    ::rmdir(folder.constData());
    return fd;
}

} // namespace

InstanceListener::InstanceListener(QObject *parent) : QObject(parent) {}

InstanceListener::~InstanceListener() { close(); }

bool InstanceListener::isListening() const { return m_listenFd >= 0; }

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
    m_listenFd = listenAt(path);
    if (m_listenFd < 0)
        return false;
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &InstanceListener::acceptConnections);
    m_path = path;
    return true;
}

void InstanceListener::close()
{
    if (!isListening())
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(m_path).constData()); // the socket file goes with the listener
}

void InstanceListener::acceptConnections()
{
    while (isListening()) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break; // none waiting any more
        }
        // Another user's process gets no answer and no message.
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto *c = new InstanceConnection(fd, this);
        connect(&c->timer, &QTimer::timeout, this, [this, c] {
            if (c->finished)
                return;
            if (c->data.isEmpty()) // connected and said nothing: not a record at all
                drop(c);
            else
                refuse(c, handoff::RecordStatus::Truncated);
        });
        connect(&c->notifier, &QSocketNotifier::activated, this, [this, c] { readFrom(c); });
        c->timer.start(m_readTimeoutMs);
        readFrom(c);
    }
}

void InstanceListener::readFrom(InstanceConnection *c)
{
    if (c->finished)
        return;
    using namespace handoff;
    // What has arrived, but never more than one byte past the longest record.
    const qsizetype most = headerSize + qsizetype(maximumBlockSize) + 1;
    bool ended = false;
    while (c->data.size() < most) {
        char buffer[4096];
        const size_t room = size_t(std::min<qsizetype>(most - c->data.size(), qsizetype(sizeof buffer)));
        const ssize_t n = ::recv(c->fd, buffer, room, MSG_DONTWAIT);
        if (n > 0) {
            c->data.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK); // closed by the peer, or broken
        break;
    }
    if (c->data.size() >= headerSize) {
        const Header header = readHeader(c->data);
        const RecordStatus status = checkHeader(header);
        if (status != RecordStatus::Valid) {
            refuse(c, status);
            return;
        }
        const qsizetype total = headerSize + qsizetype(header.size);
        // A sender waits for the answer after its record; more bytes are not one of ours.
        if (c->data.size() > total) {
            refuse(c, RecordStatus::TrailingBytes);
            return;
        }
        if (c->data.size() == total) {
            DecodedBlock decoded = decodeRecord(c->data);
            if (decoded.status != RecordStatus::Valid) {
                refuse(c, decoded.status);
                return;
            }
            c->finish();
            c->answer(acceptedAnswer);
            m_queue.push_back({c, std::move(decoded.parameters)});
            QMetaObject::invokeMethod(this, &InstanceListener::handleQueued, Qt::QueuedConnection);
            return;
        }
    }
    if (ended) {
        if (!c->data.isEmpty())
            refuse(c, RecordStatus::Truncated);
        else
            drop(c);
    }
}

void InstanceListener::drop(InstanceConnection *c)
{
    c->finish();
    c->deleteLater();
}

void InstanceListener::refuse(InstanceConnection *c, handoff::RecordStatus why)
{
    drop(c);
    if (!m_refusalHandler || m_refusalShowing)
        return;
    // The message is shown from the event loop, not from inside the socket's notification.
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
            } catch (const std::exception &) {
                // Memory running out while a handed-over category opens, say: the queue must
                // not stay blocked, and the sender still gets its answer.
            }
        }
        if (InstanceConnection *c = next.connection.data()) {
            c->answer(handledAnswer);
            c->deleteLater();
        }
    }
    m_handling = false;
}
