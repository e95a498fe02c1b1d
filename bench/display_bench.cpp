// Measures a Qt program from outside, on an X server (Xvfb in `make bench`):
//
//   display_bench startup RUNS PROGRAM FLOOR
//       Starts PROGRAM and FLOOR alternately, RUNS times each, and times each
//       start from the moment the process is spawned until the window's
//       finished picture is on the X server. Also reads the resident memory
//       once the window is shown. Prints each run, the medians and the ratios
//       PROGRAM/FLOOR.
//
//   display_bench confirm CLICKS PROGRAM
//       Starts PROGRAM, then CLICKS times: moves the pointer over the top band
//       (which clears the result), onto the confirm control, clicks, and times
//       the click until the result picture's pixels are on the X server.
//
// "On the X server" is seen through the DAMAGE extension: every time the
// program draws into its window the server reports it, and the window's pixels
// are read back right then. The finished picture is the one the window settles
// on; the time of a frame is the first report after which the pixels already
// equal it. A blinking text cursor makes the settled window alternate between
// two pictures, so every picture seen during the last second counts as settled.
//
// Figures only: nothing here judges them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// Errors on windows that went away between an event and a read are expected.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

std::uint64_t fnv1a(const char* bytes, std::size_t size) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    }
    return hash;
}

struct Rect {
    int x, y, width, height;
};

struct Frame {
    double time;
    std::uint64_t hash;
};

class Child {
public:
    explicit Child(const std::string& path) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        started_ = now();
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    pid_t pid() const { return pid_; }
    double started() const { return started_; }
    bool alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    void stop() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            sleepFor(0.01);
        }
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // Resident and proportional set size, in KiB.
    std::pair<long, long> memory() const {
        long rss = -1;
        long pss = -1;
        std::ifstream rollup("/proc/" + std::to_string(pid_) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line)) {
            long value = 0;
            if (std::sscanf(line.c_str(), "Rss: %ld", &value) == 1) {
                rss = value;
            } else if (std::sscanf(line.c_str(), "Pss: %ld", &value) == 1) {
                pss = value;
            }
        }
        return {rss, pss};
    }

private:
    pid_t pid_ = -1;
    double started_ = 0;
};

class XServer {
public:
    XServer() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            std::fprintf(stderr, "display_bench: cannot open the X display\n");
            std::exit(2);
        }
        int errorBase = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &errorBase)) {
            std::fprintf(stderr, "display_bench: the X server has no DAMAGE extension\n");
            std::exit(2);
        }
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display_, &errorBase, &errorBase, &major, &minor)) {
            std::fprintf(stderr, "display_bench: the X server has no XTEST extension\n");
            std::exit(2);
        }
        XSetErrorHandler(ignoreXError);
        root_ = DefaultRootWindow(display_);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { XCloseDisplay(display_); }

    // Waits for a top-level window of this process to be mapped. Every new
    // top-level window is watched from its creation, so no drawing into it
    // is missed. Returns 0 on a timeout or when the process ends.
    Window waitForWindow(const Child& child, double timeout) {
        const double deadline = now() + timeout;
        dropWatches();
        while (now() < deadline && child.alive()) {
            if (!waitForEvents(0.05)) {
                continue;
            }
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == CreateNotify) {
                    watch(event.xcreatewindow.window);
                } else if (event.type == MapNotify && ownerPid(event.xmap.window) == child.pid()) {
                    window_ = event.xmap.window;
                    if (std::find(watchedWindows_.begin(), watchedWindows_.end(), window_) ==
                        watchedWindows_.end()) {
                        watch(window_);
                    }
                    return window_;
                }
            }
        }
        return 0;
    }

    Rect windowRect() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        return {0, 0, attributes.width, attributes.height};
    }

    // Collects frames of `area` (window coordinates): one read-back after each
    // batch of damage reports on the watched window. Stops at `until`, or once
    // `quiet` seconds pass with no drawing after at least one frame.
    std::vector<Frame> collectFrames(Rect area, double until, double quiet = 0) {
        std::vector<Frame> frames;
        frames.push_back({now(), readBack(area)});
        double lastDrawing = now();
        bool drew = false;
        while (now() < until) {
            if (drew && quiet > 0 && now() - lastDrawing >= quiet) {
                break;
            }
            waitForEvents(0.005);
            std::optional<double> firstReport;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == damageEvent_ + XDamageNotify &&
                    reinterpret_cast<XDamageNotifyEvent*>(&event)->drawable == window_) {
                    if (!firstReport) {
                        firstReport = now();
                    }
                }
            }
            if (firstReport) {
                frames.push_back({*firstReport, readBack(area)});
                lastDrawing = *firstReport;
                drew = true;
            }
        }
        return frames;
    }

    void movePointer(int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, root_, x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XFlush(display_);
    }

    void click() {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

private:
    bool waitForEvents(double seconds) {
        if (XPending(display_) > 0) {
            return true;
        }
        pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
        return poll(&descriptor, 1, static_cast<int>(seconds * 1000)) > 0;
    }

    void watch(Window window) {
        damages_.push_back(XDamageCreate(display_, window, XDamageReportRawRectangles));
        watchedWindows_.push_back(window);
    }

    void dropWatches() {
        for (const Damage damage : damages_) {
            XDamageDestroy(display_, damage);
        }
        damages_.clear();
        watchedWindows_.clear();
        window_ = 0;
        XSync(display_, False);
    }

    long ownerPid(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &remaining, &data) == Success &&
            data != nullptr) {
            if (format == 32 && count == 1) {
                pid = *reinterpret_cast<long*>(data);
            }
            XFree(data);
        }
        return pid;
    }

    std::uint64_t readBack(Rect area) {
        XImage* image =
            XGetImage(display_, window_, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return 0;
        }
        const std::uint64_t hash =
            fnv1a(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return hash;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Window window_ = 0;
    Atom pidAtom_ = None;
    int damageEvent_ = 0;
    std::vector<Damage> damages_;
    std::vector<Window> watchedWindows_;
};

// The time of the first frame whose pixels equal a settled picture: the last
// one, or one seen in the last `settledSpan` seconds before `end`.
std::optional<double> firstSettledTime(const std::vector<Frame>& frames, double end,
                                       double settledSpan) {
    if (frames.empty()) {
        return std::nullopt;
    }
    std::set<std::uint64_t> settled{frames.back().hash};
    for (const Frame& frame : frames) {
        if (frame.time >= end - settledSpan) {
            settled.insert(frame.hash);
        }
    }
    for (const Frame& frame : frames) {
        if (settled.count(frame.hash) != 0) {
            return frame.time;
        }
    }
    return std::nullopt;
}

struct StartupRun {
    double startup = NAN; // seconds from spawn to the settled picture
    double mapped = NAN;  // seconds from spawn to the window being mapped
    long rssKiB = -1;
    long pssKiB = -1;
};

StartupRun measureStartup(XServer& server, const std::string& program) {
    constexpr double kSettle = 1.5;
    StartupRun run;
    Child child(program);
    const Window window = server.waitForWindow(child, 20);
    if (window == 0) {
        std::fprintf(stderr, "display_bench: %s showed no window\n", program.c_str());
        return run;
    }
    run.mapped = now() - child.started();
    // Collect for kSettle seconds after mapping, and on while the first
    // drawing is less than a second old, so a slow start is not cut short.
    std::vector<Frame> frames = server.collectFrames(server.windowRect(), now() + kSettle);
    while (frames.size() < 2 || now() - frames[1].time < 1.0) {
        if (now() - child.started() > 15) {
            break;
        }
        const std::vector<Frame> more = server.collectFrames(server.windowRect(), now() + 0.5);
        frames.insert(frames.end(), more.begin() + 1, more.end());
    }
    const auto settledAt = firstSettledTime(frames, now(), 1.1);
    if (settledAt) {
        run.startup = *settledAt - child.started();
    }
    // DISPLAY_BENCH_FRAMES=1 lists every picture seen, to check what was timed.
    if (std::getenv("DISPLAY_BENCH_FRAMES") != nullptr) {
        for (const Frame& frame : frames) {
            std::printf("    %s frame at %8.2f ms: %016llx%s\n", program.c_str(),
                        (frame.time - child.started()) * 1000,
                        static_cast<unsigned long long>(frame.hash),
                        settledAt && frame.time == *settledAt ? "  <- first settled" : "");
        }
    }
    std::tie(run.rssKiB, run.pssKiB) = child.memory();
    return run;
}

int runStartup(int runs, const std::string& program, const std::string& floor) {
    XServer server;
    // One start of each first, not counted: fills the font and file caches.
    measureStartup(server, program);
    measureStartup(server, floor);

    std::vector<StartupRun> programRuns;
    std::vector<StartupRun> floorRuns;
    std::printf("run  program: start-up ms  mapped ms  RSS KiB  PSS KiB | floor: start-up ms  "
                "mapped ms  RSS KiB  PSS KiB\n");
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always follows the other.
        StartupRun p;
        StartupRun f;
        if (i % 2 == 0) {
            p = measureStartup(server, program);
            f = measureStartup(server, floor);
        } else {
            f = measureStartup(server, floor);
            p = measureStartup(server, program);
        }
        programRuns.push_back(p);
        floorRuns.push_back(f);
        std::printf("%3d  %17.1f  %9.1f  %7ld  %7ld | %17.1f  %9.1f  %7ld  %7ld\n", i + 1,
                    p.startup * 1000, p.mapped * 1000, p.rssKiB, p.pssKiB, f.startup * 1000,
                    f.mapped * 1000, f.rssKiB, f.pssKiB);
        std::fflush(stdout);
    }

    auto medianOf = [](const std::vector<StartupRun>& list, auto field) {
        std::vector<double> values;
        for (const StartupRun& run : list) {
            const double value = static_cast<double>(field(run));
            if (!std::isnan(value) && value >= 0) {
                values.push_back(value);
            }
        }
        return median(values);
    };
    const double pStart = medianOf(programRuns, [](const StartupRun& r) { return r.startup; });
    const double fStart = medianOf(floorRuns, [](const StartupRun& r) { return r.startup; });
    const double pRss = medianOf(programRuns, [](const StartupRun& r) { return r.rssKiB; });
    const double fRss = medianOf(floorRuns, [](const StartupRun& r) { return r.rssKiB; });
    const double pPss = medianOf(programRuns, [](const StartupRun& r) { return r.pssKiB; });
    const double fPss = medianOf(floorRuns, [](const StartupRun& r) { return r.pssKiB; });
    std::printf("median start-up to first painted frame: program %.1f ms, floor %.1f ms, "
                "ratio %.3f\n",
                pStart * 1000, fStart * 1000, pStart / fStart);
    std::printf("median resident memory once shown: program %.0f KiB, floor %.0f KiB, "
                "ratio %.3f\n",
                pRss, fRss, pRss / fRss);
    std::printf("median proportional memory once shown: program %.0f KiB, floor %.0f KiB, "
                "ratio %.3f\n",
                pPss, fPss, pPss / fPss);
    return std::isnan(pStart) || std::isnan(fStart) ? 1 : 0;
}

// Points in the window's client area, in pixels: the confirm control, a
// spot of the top band's hover area away from the lists and labels, and the
// result area (its part inside the client area).
constexpr int kConfirmX = 48;
constexpr int kConfirmY = 96;
constexpr int kTopBandX = 150;
constexpr int kTopBandY = 44;
constexpr Rect kResultArea{0, 104, 268, 193};

int runConfirm(int clicks, const std::string& program) {
    XServer server;
    Child child(program);
    if (server.waitForWindow(child, 20) == 0) {
        std::fprintf(stderr, "display_bench: %s showed no window\n", program.c_str());
        return 1;
    }
    server.collectFrames(server.windowRect(), now() + 1.0);

    std::vector<double> latencies;
    int misses = 0;
    for (int i = 0; i < clicks && child.alive(); ++i) {
        server.movePointer(kTopBandX, kTopBandY);
        server.collectFrames(kResultArea, now() + 1.0, 0.15);
        server.movePointer(kConfirmX, kConfirmY);
        const std::uint64_t cleared = server.collectFrames(kResultArea, now() + 0.04).back().hash;

        const double clicked = now();
        server.click();
        const std::vector<Frame> frames = server.collectFrames(kResultArea, clicked + 2.0, 0.15);
        if (frames.back().hash == cleared) {
            ++misses;
            continue;
        }
        // The first frame equal to what the area settled on.
        for (const Frame& frame : frames) {
            if (frame.hash == frames.back().hash) {
                latencies.push_back(frame.time - clicked);
                break;
            }
        }
    }
    const bool alive = child.alive();
    std::printf(
        "confirm latency over %zu clicks: median %.2f ms, 90th percentile %.2f ms, "
        "min %.2f ms, max %.2f ms; clicks without a new picture: %d; program %s\n",
        latencies.size(), median(latencies) * 1000, percentile(latencies, 0.9) * 1000,
        latencies.empty() ? NAN : *std::min_element(latencies.begin(), latencies.end()) * 1000,
        latencies.empty() ? NAN : *std::max_element(latencies.begin(), latencies.end()) * 1000,
        misses, alive ? "still running" : "ENDED");
    return latencies.empty() || !alive ? 1 : 0;
}

int usage() {
    std::fprintf(stderr, "usage: display_bench startup RUNS PROGRAM FLOOR\n"
                         "       display_bench confirm CLICKS PROGRAM\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const std::string mode = argv[1];
    const int count = std::atoi(argv[2]);
    if (mode == "startup" && argc == 5 && count > 0) {
        return runStartup(count, argv[3], argv[4]);
    }
    if (mode == "confirm" && argc == 4 && count > 0) {
        return runConfirm(count, argv[3]);
    }
    return usage();
}
