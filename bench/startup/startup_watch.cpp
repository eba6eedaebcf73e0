// Start-up watcher: starts a program and watches the X server from outside while its first
// window appears, the same way for every program measured.
//
//   startup_watch [--quiet MS] [--timeout MS] [--verbose] -- PROGRAM [ARGS...]
//
// Before the start it waits until the screen has been still for a moment. It then forks and
// execs the program, and from that instant on (time 0) it notices
//   map    the MapNotify of the program's first top-level window (no window manager runs, so
//          top-level windows are children of the root window), and
//   done   the last change of the screen's contents: DAMAGE on the root window reports every
//          drawing into any window. It is the last report before the screen stayed still for
//          --quiet milliseconds. Reports no wider or no higher than a blinking text caret are
//          not counted as changes.
// Then it ends the program with SIGTERM (SIGKILL after 10 s) and takes the program's peak
// resident memory from wait4.
//
// Prints one line: "map_ms=... first_paint_ms=... done_ms=... maxrss_kib=... exit=...".
// Exits 1 when the program mapped no window or drew nothing within --timeout.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Options {
    int quietMs = 600;
    int timeoutMs = 20000;
    bool verbose = false;
    char **program = nullptr;
};

bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quiet") && i + 1 < argc) {
            o.quietMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) {
            o.timeoutMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--verbose")) {
            o.verbose = true;
        } else if (!std::strcmp(argv[i], "--") && i + 1 < argc) {
            o.program = argv + i + 1;
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// A rectangle as thin as a text caret (with the pixel or two around it that an editor
// repaints with it): its blinking is no start-up work.
bool isCaretSized(const xcb_rectangle_t &r)
{
    return r.width <= 4 || r.height <= 2;
}

class Watcher
{
public:
    bool connect()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c)) {
            std::fprintf(stderr, "startup_watch: cannot open the display\n");
            return false;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (!ext || !ext->present) {
            std::fprintf(stderr, "startup_watch: the X server has no DAMAGE extension\n");
            return false;
        }
        m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        const xcb_damage_damage_t damage = xcb_generate_id(m_c);
        xcb_damage_create(m_c, damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(m_c);
        return !xcb_connection_has_error(m_c);
    }

    // Waits until nothing has been drawn for ms milliseconds (at most 5 s).
    void waitUntilStill(int ms)
    {
        const double limit = nowMs() + 5000;
        double last = nowMs();
        while (nowMs() < limit && nowMs() - last < ms) {
            if (poll(int(last + ms - nowMs()) + 1) > 0)
                last = nowMs();
        }
    }

    // Handles what arrives within timeoutMs; returns how many events counted as changes.
    int poll(int timeoutMs)
    {
        int counted = 0;
        auto handle = [&](xcb_generic_event_t *e) {
            const double t = nowMs();
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (!m->override_redirect && m_mapMs < 0)
                    m_mapMs = t;
                ++counted;
            } else if (type == m_damageEvent) {
                const auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
                if (m_verbose)
                    std::fprintf(stderr, "%9.1f damage %d,%d %dx%d\n", t - m_startMs, d->area.x, d->area.y,
                                 d->area.width, d->area.height);
                if (!isCaretSized(d->area)) {
                    if (m_firstPaintMs < 0 && m_mapMs >= 0)
                        m_firstPaintMs = t;
                    m_lastChangeMs = t;
                    ++counted;
                }
            }
            free(e);
        };
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
            handle(e);
        if (counted > 0)
            return counted;
        pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
                handle(e);
        }
        return counted;
    }

    void startClock()
    {
        m_startMs = nowMs();
        m_mapMs = m_firstPaintMs = m_lastChangeMs = -1;
    }
    bool connectionBroken() const { return xcb_connection_has_error(m_c) != 0; }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    int m_damageEvent = -1;
    bool m_verbose = false;
    double m_startMs = 0;
    double m_mapMs = -1;
    double m_firstPaintMs = -1;
    double m_lastChangeMs = -1;
};

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: startup_watch [--quiet MS] [--timeout MS] [--verbose] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    Watcher w;
    w.m_verbose = o.verbose;
    if (!w.connect())
        return 2;
    w.waitUntilStill(300);

    w.startClock();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        execvp(o.program[0], o.program);
        std::perror(o.program[0]);
        _exit(127);
    }

    bool exited = false;
    int status = 0;
    rusage usage{};
    const double limit = w.m_startMs + o.timeoutMs;
    while (nowMs() < limit && !w.connectionBroken()) {
        const double quietSince = w.m_lastChangeMs >= 0 ? w.m_lastChangeMs : nowMs();
        if (w.m_mapMs >= 0 && w.m_lastChangeMs >= 0 && nowMs() - quietSince >= o.quietMs)
            break;
        w.poll(50);
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            exited = true;
            break;
        }
    }
    if (!exited) {
        kill(pid, SIGTERM);
        const double killAt = nowMs() + 10000;
        while (!exited) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                exited = true;
            } else if (nowMs() > killAt) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                exited = true;
            } else {
                usleep(5000);
            }
        }
    }
    auto rel = [&](double t) { return t < 0 ? -1.0 : t - w.m_startMs; };
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("map_ms=%.1f first_paint_ms=%.1f done_ms=%.1f maxrss_kib=%ld exit=%d\n", rel(w.m_mapMs),
                rel(w.m_firstPaintMs), rel(w.m_lastChangeMs), usage.ru_maxrss, code);
    return (w.m_mapMs >= 0 && w.m_lastChangeMs >= 0) ? 0 : 1;
}
