// Footprint of the real pivrel program, measured from outside while it runs
// on a private Xvfb with the xcb platform and no test hook of its own:
//
//  - start-up: CLOCK_MONOTONIC just before the exec to the MapNotify of the
//    main window, seen on the root window. Without a controller the
//    "Joystick not found." box comes first; it is dismissed with a synthetic
//    Return after a fixed reaction time, and the time from that dismissal to
//    the main window is counted, not the reaction.
//  - resident memory from /proc/<pid>/status once the splash has gone;
//  - CPU from /proc/<pid>/stat (and the scheduler's own nanoseconds) over a
//    stretch of idling, as a share of one core.
//
// Here there is no controller: the program idles unbound. With --vm (inside
// tests/vm/run-in-vm.sh) a virtual gamepad exists before the program starts,
// its first button is bound to the left Ctrl key, and the idle stretch is
// measured unbound and then bound, after a real click on "Bind" whose effect
// is checked on the program's virtual output device. Fixed workloads timed
// here and in the VM (among them a stand-in for the bound relay's tick) tell
// how much slower the emulated machine is.
//
//   pivrel_app_footprint_bench [--vm] [--runs N] [--cpu-seconds S]
//       [--settle-seconds S] [--reaction-ms MS] [--binary PATH]
//       [--host-calibration FIGURES]
//
// --host-calibration takes the "calibration-for-vm:" figures of a run here
// (comma separated), so that a run in the VM prints how much slower it is
// and scales its CPU figures by that.

// Qt before Xlib: Xlib's macros (None, Bool, Status...) break Qt's headers.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/VirtualDevice.h"
#include "support/XServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pivrel::testing::ChildProcess;
using pivrel::testing::ChildLaunch;
using pivrel::testing::XServer;
using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kMainTitle = "Pivrel 1.3.1";
// Caption of the relay's error boxes ("Joystick not found." among them).
constexpr const char* kBoxTitle = "Pivrel";
constexpr const char* kOutputDeviceName = "Pivrel virtual input";
constexpr const char* kPadName = "footprint bench gamepad";
constexpr int kPadButton = BTN_SOUTH;    // joystick button 0 of the pad
constexpr int kBoundKey = KEY_LEFTCTRL;  // DirectInput code 0x1d
// Centre of "Bind" in the main window: Panel2 at (29,176) inside Panel1 at
// (0,0), Button1 at (4,3) in it, 89 x 21 (app/MainWindow.cpp's layout).
constexpr int kBindX = 29 + 4 + 89 / 2;
constexpr int kBindY = 176 + 3 + 21 / 2;

// app/SplashWindow.h's kSplashMilliseconds: the splash's fixed time before the
// main window.
constexpr int kSplashMs = 4000;

constexpr double kGoalRssMb = 40.0;
constexpr double kGoalCpuPercent = 0.1;
constexpr double kGoalStartMs = 300.0;

// Set by SIGINT and SIGTERM: the bench stops at the next wait and cleans up
// after itself (the program and the X server it started).
volatile sig_atomic_t g_interrupted = 0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last lines of a log, to show with a failure.
std::string Tail(const fs::path& file, std::size_t lines = 15) {
  std::vector<std::string> all;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += "    " + all[i] + "\n";
  return out.empty() ? "    (nothing)\n" : out;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/pivrel-footprint.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw Failure(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A private Xvfb on a display number of its own choosing; its messages go
// into `dir`/xvfb.log.
XServer StartXServer(const fs::path& dir) {
  auto started = XServer::Start({.screen = "1280x1024x24", .start_timeout = seconds(60), .log = dir / "xvfb.log"});
  if (!started) throw Failure("Xvfb did not start: " + started.Failure().message);
  return std::move(started).Take();
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // a window gone meanwhile

// What the bench sees of the program's top-level windows, with the time each
// change was seen.
struct Seen {
  Window box = None, splash = None, main = None;
  std::optional<Clock::time_point> box_map, box_unmap, splash_map, splash_unmap, main_map;
  int boxes = 0;
  std::vector<std::string> others;
};

// The bench's connection to the X server: watches map and unmap of every
// top-level window and sends synthetic input through XTest.
class XWatch {
 public:
  explicit XWatch(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str()), XCloseDisplay) {
    if (!display_) throw Failure("cannot open display " + display_name);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy(), &event_base, &error_base, &major, &minor)) {
      throw Failure("the X server has no XTest");
    }
    XSetErrorHandler(IgnoreXError);
    root_ = DefaultRootWindow(dpy());
    XSelectInput(dpy(), root_, SubstructureNotifyMask);
    net_wm_name_ = XInternAtom(dpy(), "_NET_WM_NAME", False);
    window_type_ = XInternAtom(dpy(), "_NET_WM_WINDOW_TYPE", False);
    type_splash_ = XInternAtom(dpy(), "_NET_WM_WINDOW_TYPE_SPLASH", False);
    XSync(dpy(), False);
  }

  Seen& Windows() { return seen_; }
  void Reset() {
    XSync(dpy(), True);  // drops what an earlier run left queued
    seen_ = Seen{};
  }

  // Handles X events until `done` holds (true) or `deadline` passes (false).
  // Throws when `child` ends meanwhile.
  bool PumpUntil(const std::function<bool()>& done, Clock::time_point deadline, ChildProcess& child) {
    for (;;) {
      while (XPending(dpy()) > 0) {
        XEvent event;
        XNextEvent(dpy(), &event);
        Handle(event, Clock::now());
      }
      if (done()) return true;
      if (g_interrupted) throw Failure("interrupted");
      if (auto status = child.ExitStatus()) {
        throw Failure("the program ended (status " + std::to_string(*status) + ") before it was done");
      }
      const auto now = Clock::now();
      if (now >= deadline) return false;
      // Wakes at once for X events; looks at the child each second.
      const auto left = std::min<long long>(std::chrono::duration_cast<milliseconds>(deadline - now).count() + 1, 1000);
      pollfd p{ConnectionNumber(dpy()), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
  }

  // What a window manager would do for a new dialog, then the user's Return.
  void PressReturnIn(Window window) {
    XSetInputFocus(dpy(), window, RevertToPointerRoot, CurrentTime);
    const KeyCode key = XKeysymToKeycode(dpy(), XK_Return);
    XTestFakeKeyEvent(dpy(), key, True, CurrentTime);
    XTestFakeKeyEvent(dpy(), key, False, CurrentTime);
    XFlush(dpy());
  }

  // A left click at (x, y) relative to `window`'s top-left corner.
  void ClickIn(Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child = None;
    if (!XTranslateCoordinates(dpy(), window, root_, 0, 0, &root_x, &root_y, &child)) {
      throw Failure("cannot find the main window's position");
    }
    XTestFakeMotionEvent(dpy(), -1, root_x + x, root_y + y, CurrentTime);
    XTestFakeButtonEvent(dpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy(), 1, False, CurrentTime);
    XFlush(dpy());
  }

 private:
  Display* dpy() const { return display_.get(); }

  std::string Title(Window window) {
    for (Atom property : {net_wm_name_, static_cast<Atom>(XA_WM_NAME)}) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy(), window, property, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr) {
        std::string title(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
        XFree(data);
        if (!title.empty()) return title;
      }
    }
    return {};
  }

  bool IsSplash(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool splash = false;
    if (XGetWindowProperty(dpy(), window, window_type_, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);  // format 32 arrives as longs
      for (unsigned long i = 0; i < count; ++i) splash = splash || atoms[i] == type_splash_;
      XFree(data);
    }
    return splash;
  }

  void Handle(const XEvent& event, Clock::time_point at) {
    if (event.type == MapNotify) {
      const Window window = event.xmap.window;
      const std::string title = Title(window);
      if (title == kMainTitle) {
        if (!seen_.main_map) seen_.main_map = at;
        seen_.main = window;
      } else if (IsSplash(window)) {
        if (!seen_.splash_map) seen_.splash_map = at;
        seen_.splash = window;
      } else if (title == kBoxTitle) {
        ++seen_.boxes;
        seen_.box = window;
        seen_.box_map = at;
        seen_.box_unmap.reset();
      } else {
        seen_.others.push_back(title.empty() ? "(untitled)" : title);
      }
    } else if (event.type == UnmapNotify) {
      const Window window = event.xunmap.window;
      if (window == seen_.splash && !seen_.splash_unmap) seen_.splash_unmap = at;
      if (window == seen_.box) seen_.box_unmap = at;
    }
  }

  std::unique_ptr<Display, int (*)(Display*)> display_;
  Window root_ = None;
  Atom net_wm_name_ = None, window_type_ = None, type_splash_ = None;
  Seen seen_;
};

// ---- /proc ----

// The "Name: number ..." lines of a /proc file, by name.
std::map<std::string, long> ReadFields(const std::string& path) {
  std::map<std::string, long> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    long value = 0;
    if (rest >> value) values[line.substr(0, colon)] = value;
  }
  return values;
}

std::map<std::string, long> ReadStatus(pid_t pid) { return ReadFields("/proc/" + std::to_string(pid) + "/status"); }

struct CpuSample {
  Clock::time_point at;
  long long ticks = 0;     // utime + stime, every thread of the process
  long long run_ns = 0;    // the scheduler's run time, summed over live threads
  long long switches = 0;  // context switches, summed over live threads
  long threads = 0;
};

CpuSample SampleCpu(pid_t pid) {
  CpuSample sample;
  sample.at = Clock::now();
  const fs::path proc = "/proc/" + std::to_string(pid);
  const std::string stat = ReadText(proc / "stat");
  // Fields after the command name, which is in parentheses and may hold spaces.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) throw Failure("cannot read " + (proc / "stat").string());
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  // state is field 3; utime and stime are fields 14 and 15.
  if (f.size() < 13) throw Failure("short " + (proc / "stat").string());
  sample.ticks = std::stoll(f[11]) + std::stoll(f[12]);
  std::error_code error;
  for (const auto& task : fs::directory_iterator(proc / "task", error)) {
    std::istringstream sched(ReadText(task.path() / "schedstat"));
    long long run = 0;
    if (sched >> run) sample.run_ns += run;
    const auto status = ReadStatus(static_cast<pid_t>(std::stol(task.path().filename().string())));
    for (const char* key : {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"}) {
      if (auto it = status.find(key); it != status.end()) sample.switches += it->second;
    }
    ++sample.threads;
  }
  return sample;
}

struct CpuFigures {
  double seconds = 0;
  double percent_ticks = 0;
  double percent_sched = 0;
  long long ticks = 0;
  double run_ms = 0;
  double wakeups_per_s = 0;
  long threads = 0;
  double server_percent = 0;
};

CpuFigures Difference(const CpuSample& a, const CpuSample& b, const CpuSample& server_a, const CpuSample& server_b) {
  static const double kTick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  CpuFigures f;
  f.seconds = std::chrono::duration<double>(b.at - a.at).count();
  f.ticks = b.ticks - a.ticks;
  f.percent_ticks = 100.0 * static_cast<double>(f.ticks) / kTick / f.seconds;
  f.run_ms = static_cast<double>(b.run_ns - a.run_ns) / 1e6;
  f.percent_sched = 100.0 * f.run_ms / 1000.0 / f.seconds;
  f.wakeups_per_s = static_cast<double>(b.switches - a.switches) / f.seconds;
  f.threads = b.threads;
  f.server_percent = 100.0 * static_cast<double>(server_b.ticks - server_a.ticks) / kTick / f.seconds;
  return f;
}

// ---- calibration: fixed workloads timed here and in the VM ----

volatile std::uint64_t g_sink = 0;

double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class Work>
double WallMs(Work work) {
  const auto start = Clock::now();
  work();
  return Ms(Clock::now() - start);
}

// For work that sleeps: the CPU it used, as the program's idle figure is.
template <class Work>
double CpuMs(Work work) {
  const double start = ProcessCpuMs();
  work();
  return ProcessCpuMs() - start;
}

// A stand-in for the bound program's idle tick: a precise 33 ms Qt timer
// whose handler makes two reads that find nothing, as the relay's poll of
// the controller does. The CPU of the ticking alone.
double QtTicks() {
  int argc = 1;
  char name[] = "pivrel_app_footprint_bench";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw Failure(std::string("pipe2: ") + std::strerror(errno));
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(33);
  QObject::connect(&tick, &QTimer::timeout, [fd = fds[0]] {
    char buffer[64];
    for (int i = 0; i < 2; ++i) g_sink = g_sink + static_cast<std::uint64_t>(::read(fd, buffer, sizeof buffer));
  });
  tick.start();
  QTimer::singleShot(10000, &application, &QCoreApplication::quit);
  const double ms = CpuMs([] { QCoreApplication::exec(); });
  ::close(fds[0]);
  ::close(fds[1]);
  return ms;
}

struct Workload {
  const char* name;
  int repeats;      // the best one counts
  double (*run)();  // ms
};

// Emulation slows each kind of work by a different factor.
constexpr std::array<Workload, 5> kWorkloads{{
    {"arithmetic loop", 3,
     [] {
       return WallMs([] {
         std::uint64_t x = 88172645463325252ull;
         double acc = 0;
         for (int i = 0; i < 50'000'000; ++i) {
           x ^= x << 13;
           x ^= x >> 7;
           x ^= x << 17;
           acc += static_cast<double>(x & 0xffff) * 1e-9;
         }
         g_sink = x + static_cast<std::uint64_t>(acc);
       });
     }},
    {"200,000 system calls", 3,
     [] {
       return WallMs([] {
         std::uint64_t sum = 0;
         for (int i = 0; i < 200'000; ++i) sum += static_cast<std::uint64_t>(::syscall(SYS_getppid));
         g_sink = sum;
       });
     }},
    {"1,000,000 clock reads", 3,
     [] {
       return WallMs([] {
         std::uint64_t sum = 0;
         timespec t{};
         for (int i = 0; i < 1'000'000; ++i) {
           ::clock_gettime(CLOCK_MONOTONIC, &t);
           sum += static_cast<std::uint64_t>(t.tv_nsec);
         }
         g_sink = sum;
       });
     }},
    // Waking every 33 ms and nothing else: the floor under any relay that
    // polls at that rate.
    {"300 wake-ups 33 ms apart (CPU time)", 1,
     [] {
       return CpuMs([] {
         for (int i = 0; i < 300; ++i) ::poll(nullptr, 0, 33);
       });
     }},
    {"10 s of 33 ms Qt ticks (CPU time)", 2, QtTicks},
}};
constexpr std::size_t kWakeups = 3;
constexpr std::size_t kQtTicks = 4;  // the workload nearest to the program's idling

using Calibration = std::array<double, kWorkloads.size()>;  // ms per workload

Calibration Calibrate() {
  Calibration result{};
  for (std::size_t w = 0; w < kWorkloads.size(); ++w) {
    double best = 1e300;
    for (int i = 0; i < kWorkloads[w].repeats; ++i) best = std::min(best, kWorkloads[w].run());
    result[w] = best;
  }
  return result;
}

std::string LoadAverage() {
  std::istringstream in(ReadText("/proc/loadavg"));
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

// ---- the runs ----

struct Options {
  bool vm = false;
  int runs = 10;
  double cpu_seconds = 60;
  double settle_seconds = 5;
  int reaction_ms = 500;
  std::string binary = PIVREL_BINARY;
  std::optional<Calibration> host;
};

struct StartupFigures {
  std::optional<double> box_ms;           // start -> box mapped
  std::optional<double> to_splash_ms;     // dismissal (or start) -> splash mapped
  double to_main_ms = 0;                  // dismissal (or start) -> main window mapped
  double total_ms = 0;                    // box_ms + to_main_ms
  std::optional<double> splash_shown_ms;  // splash mapped -> unmapped
  double own_ms = 0;                      // total without the splash's time on screen
};

class Bench {
 public:
  explicit Bench(Options options)
      : options_(std::move(options)), server_(StartXServer(temp_.Path())), watch_(server_.Display()) {
    if (options_.vm) {
      if (!pivrel::testing::KernelAvailable()) throw Failure("--vm needs a writable /dev/uinput");
      pad_ = std::make_unique<pivrel::testing::VirtualDevice>(pivrel::testing::VirtualDeviceShape{
          kPadName,
          {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START},
          {ABS_X, ABS_Y},
          {},
          {}});
    }
  }

  // Starts the program with fresh settings and a fresh runtime folder, gets
  // past the box when there is one, and waits for the main window.
  ChildProcess Start(StartupFigures& figures) {
    const fs::path config = temp_.Path() / "config";
    const fs::path runtime = temp_.Path() / "runtime";
    fs::remove_all(config);
    fs::remove_all(runtime);
    fs::create_directories(config);
    if (::mkdir(runtime.c_str(), 0700) != 0) throw Failure("mkdir " + runtime.string() + ": " + std::strerror(errno));
    if (options_.vm) {
      // The binding as the program stores it: button 00 to the left Ctrl
      // key, sounds off.
      fs::create_directories(config / "Zeq Software");
      std::ofstream(config / "Zeq Software" / "Pivrel.conf")
          << "[General]\nJbutton=00\nKeyboardkey=0x1d\nMouseButton=0\nDefault%20device=Keyboard\nSound=false\n";
    }
    log_ = temp_.Path() / ("pivrel-" + std::to_string(++starts_) + ".log");

    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      // No hooks, no other display, no session bus, no Qt overrides
      // (a scale factor would move the Bind button).
      if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XDG_CONFIG_HOME" || name == "XDG_RUNTIME_DIR" ||
          name == "XDG_SESSION_TYPE" || name == "DBUS_SESSION_BUS_ADDRESS" || name.rfind("QT_", 0) == 0 ||
          name.rfind("PIVREL_", 0) == 0) {
        continue;
      }
      env.push_back(text);
    }
    env.push_back("DISPLAY=" + server_.Display());
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_CONFIG_HOME=" + config.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());

    watch_.Reset();
    Seen& seen = watch_.Windows();
    ChildLaunch launch;
    launch.argv = {options_.binary};
    launch.environment = std::move(env);
    launch.stdout_to = ChildLaunch::Stdout::File;
    launch.stderr_to = ChildLaunch::Stderr::AsStdout;
    launch.log = log_;
    launch.append_log = true;
    auto launched = ChildProcess::Start(std::move(launch));
    if (!launched) throw Failure("cannot start " + options_.binary + ": " + launched.Failure().message);
    ChildProcess child = std::move(launched).Take();
    const auto started = child.StartedAt();
    const auto limit = started + (options_.vm ? seconds(300) : seconds(60));
    std::optional<Clock::time_point> dismissed;

    while (!seen.main_map) {
      const int boxes_before = seen.boxes;
      watch_.PumpUntil([&] { return seen.main_map.has_value() || seen.boxes > boxes_before; }, limit, child);
      if (seen.main_map) break;
      if (seen.boxes == boxes_before) throw Failure("no main window within the time limit\n" + Tail(log_));
      if (options_.vm)
        throw Failure("a \"Pivrel\" box came up: the program did not take the controller\n" + Tail(log_));
      if (seen.boxes > 1) throw Failure("more than one box came up\n" + Tail(log_));
      // The user's reaction; the box finishes drawing meanwhile.
      watch_.PumpUntil([] { return false; }, Clock::now() + milliseconds(options_.reaction_ms), child);
      dismissed = Clock::now();
      watch_.PressReturnIn(seen.box);
      if (!watch_.PumpUntil([&] { return seen.box_unmap.has_value(); }, Clock::now() + seconds(30), child)) {
        throw Failure("the box did not go away on Return\n" + Tail(log_));
      }
    }

    const auto from = dismissed.value_or(started);
    figures = StartupFigures{};
    if (seen.box_map) figures.box_ms = Ms(*seen.box_map - started);
    if (seen.splash_map) figures.to_splash_ms = Ms(*seen.splash_map - from);
    figures.to_main_ms = Ms(*seen.main_map - from);
    figures.total_ms = figures.box_ms.value_or(0) + figures.to_main_ms;
    if (seen.splash_map && seen.splash_unmap) figures.splash_shown_ms = Ms(*seen.splash_unmap - *seen.splash_map);
    figures.own_ms = figures.total_ms - figures.splash_shown_ms.value_or(0);
    for (const auto& other : seen.others) std::printf("    (another window was mapped: %s)\n", other.c_str());
    return child;
  }

  // SIGTERM, then SIGKILL after the grace; the exit status.
  int Stop(ChildProcess& child) { return child.Stop(SIGTERM, options_.vm ? seconds(60) : seconds(20)); }

  void StartupRuns() {
    std::printf("start-up, %d runs (CLOCK_MONOTONIC before exec -> MapNotify on the root window):\n", options_.runs);
    if (options_.runs <= 0) return;
    if (!options_.vm) {
      std::printf(
          "  no controller: the \"Joystick not found.\" box comes first; it is dismissed %d ms after it\n"
          "  was mapped (standing in for the user), and the time after the dismissal is counted\n",
          options_.reaction_ms);
    }
    std::vector<StartupFigures> all;
    for (int run = 1; run <= options_.runs; ++run) {
      StartupFigures f;
      auto child = Start(f);
      const int status = Stop(child);
      if (status != 0) throw Failure("the program ended with status " + std::to_string(status) + "\n" + Tail(log_));
      all.push_back(f);
      if (f.box_ms) {
        std::printf(
            "  run %2d: box %7.1f ms | dismissal -> splash %7.1f ms, -> main window %7.1f ms | sum %7.1f ms"
            " | without the splash on screen %7.1f ms\n",
            run, *f.box_ms, f.to_splash_ms.value_or(NAN), f.to_main_ms, f.total_ms, f.own_ms);
      } else {
        std::printf("  run %2d: splash %7.1f ms | main window %7.1f ms | without the splash on screen %7.1f ms\n", run,
                    f.to_splash_ms.value_or(NAN), f.total_ms, f.own_ms);
      }
      std::fflush(stdout);
    }
    auto summary = [&](const char* what, auto pick) {
      std::vector<double> values;
      for (const auto& f : all) {
        const std::optional<double> v = pick(f);
        if (v) values.push_back(*v);
      }
      if (values.empty()) return;
      std::sort(values.begin(), values.end());
      std::printf("  %-44s min %7.1f  median %7.1f  max %7.1f ms\n", what, values.front(), values[values.size() / 2],
                  values.back());
    };
    using O = std::optional<double>;
    if (!options_.vm) {
      summary("start -> box mapped", [](const StartupFigures& f) { return f.box_ms; });
      summary("dismissal -> splash mapped", [](const StartupFigures& f) { return f.to_splash_ms; });
      summary("dismissal -> main window mapped", [](const StartupFigures& f) { return O(f.to_main_ms); });
      summary("sum (box + after dismissal)", [](const StartupFigures& f) { return O(f.total_ms); });
    } else {
      summary("start -> splash mapped", [](const StartupFigures& f) { return f.to_splash_ms; });
      summary("start -> main window mapped", [](const StartupFigures& f) { return O(f.total_ms); });
    }
    summary("splash on screen", [](const StartupFigures& f) { return f.splash_shown_ms; });
    summary("main window, without the splash on screen", [](const StartupFigures& f) { return O(f.own_ms); });
    std::printf(
        "  the main window shows only after the splash's fixed %d ms; the program's own time is the\n"
        "  figure without the splash on screen (goal <= %.0f ms)%s\n",
        kSplashMs, kGoalStartMs, options_.vm ? "; VM figures are under software emulation" : "");
  }

  void Footprint() {
    std::printf("footprint (one more start; figures from /proc/<pid>):\n");
    StartupFigures f;
    auto child = Start(f);
    const pid_t pid = child.Pid();
    Seen& seen = watch_.Windows();
    // The splash is gone once the main window shows; settle after that.
    watch_.PumpUntil([] { return false; },
                     *seen.main_map + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(options_.settle_seconds)),
                     child);
    PrintMemory(pid, "after start-up");

    const CpuFigures unbound = MeasureCpu(child);
    PrintCpu(options_.vm      ? "not bound (the virtual gamepad present)"
             : seen.boxes > 0 ? "not bound (no controller)"
                              : "not bound",
             unbound);

    if (options_.vm) {
      const std::string out_node = pivrel::testing::FindEventNodeByName(kOutputDeviceName, seconds(5));
      if (out_node.empty()) throw Failure(std::string("no device named '") + kOutputDeviceName + "'\n" + Tail(log_));
      pivrel::testing::EventReader out(out_node, /*monotonic=*/true);
      // Still off: a press of the bound button gives nothing.
      if (KeyEdges(out) != 0) throw Failure("the relay answered before Bind was clicked");
      watch_.ClickIn(seen.main, kBindX, kBindY);
      watch_.PumpUntil([] { return false; }, Clock::now() + seconds(2), child);
      const int edges = KeyEdges(out);
      if (edges != 2) {
        throw Failure("after the click on Bind, a press and release of the bound button gave " + std::to_string(edges) +
                      " key edges instead of 2\n" + Tail(log_));
      }
      std::printf(
          "  clicked Bind at (%d,%d) in the window; the bound button's press and release came out as\n"
          "  the key's press and release on '%s'\n",
          kBindX, kBindY, kOutputDeviceName);
      watch_.PumpUntil([] { return false; }, Clock::now() + seconds(2), child);
      const CpuFigures bound = MeasureCpu(child);
      PrintCpu("bound, nothing pressed", bound);
    }
    PrintMemory(pid, "at the end");
    const int status = Stop(child);
    std::printf("  program exit status after SIGTERM: %d\n", status);
    if (status != 0) throw Failure("the program ended with status " + std::to_string(status) + "\n" + Tail(log_));
  }

  void PrintCalibration() {
    const Calibration c = Calibrate();
    std::printf(
        "calibration (fixed workloads, best of 3 (of 1 for the wake-ups, of 2 for the Qt ticks), wall time unless "
        "marked; load average %s):\n",
        LoadAverage().c_str());
    std::string args;
    for (std::size_t w = 0; w < c.size(); ++w) {
      std::printf("  %-34s %8.2f ms", kWorkloads[w].name, c[w]);
      if (options_.vm && options_.host) {
        ratios_[w] = c[w] / (*options_.host)[w];
        std::printf("   x%.1f the host's", ratios_[w]);
      }
      std::printf("\n");
      args += (w == 0 ? "" : ",") + std::to_string(c[w]);
    }
    std::printf(
        "  as shares of one core here: the bare wake-ups %.3f %%, the Qt ticks (a stand-in for the\n"
        "  bound relay's idle tick) %.3f %%\n",
        100.0 * c[kWakeups] / (300 * 33.0), 100.0 * c[kQtTicks] / 10000.0);
    if (!options_.vm) std::printf("calibration-for-vm: %s\n", args.c_str());
    if (options_.vm && !options_.host) std::printf("  (no host figures given: no ratios)\n");
  }

 private:
  // Presses and releases the pad's bound button; the key edges that come out.
  int KeyEdges(pivrel::testing::EventReader& out) {
    out.Drain(milliseconds(100));
    pad_->Press(kPadButton);
    std::this_thread::sleep_for(milliseconds(300));  // several relay ticks, even under emulation
    pad_->Release(kPadButton);
    int edges = 0;
    for (const auto& ev : out.Drain(milliseconds(1500))) {
      if (ev.type == EV_KEY && ev.code == kBoundKey) ++edges;
    }
    return edges;
  }

  CpuFigures MeasureCpu(ChildProcess& child) {
    load_before_ = LoadAverage();
    const auto a = SampleCpu(child.Pid());
    const auto sa = SampleCpu(server_.Pid());
    watch_.PumpUntil(
        [] { return false; },
        a.at + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.cpu_seconds)), child);
    const auto b = SampleCpu(child.Pid());
    const auto sb = SampleCpu(server_.Pid());
    return Difference(a, b, sa, sb);
  }

  void PrintCpu(const char* what, const CpuFigures& f) {
    std::printf(
        "  CPU over %.1f s, %s: %.3f %% of one core (utime+stime %lld ticks of %ld ms);\n"
        "    scheduler run time %.1f ms = %.3f %%; %.1f wake-ups/s over %ld threads; X server %.3f %%\n",
        f.seconds, what, f.percent_ticks, f.ticks, 1000 / ::sysconf(_SC_CLK_TCK), f.run_ms, f.percent_sched,
        f.wakeups_per_s, f.threads, f.server_percent);
    if (options_.vm) {
      std::printf("    (under software emulation");
      if (ratios_[kQtTicks] > 0) {
        double low = 1e300, high = 0;
        for (std::size_t w = 0; w < ratios_.size(); ++w) {
          if (w == kQtTicks) continue;
          low = std::min(low, ratios_[w]);
          high = std::max(high, ratios_[w]);
        }
        std::printf(
            "; scaled to this machine by the ratios above: %.3f %% by the Qt ticks, %.3f..%.3f %% by the others",
            f.percent_sched / ratios_[kQtTicks], f.percent_sched / high, f.percent_sched / low);
      }
      std::printf(")\n");
    }
    std::printf("    goal <= %.1f %%; load average (1, 5 min) before %s, after %s\n", kGoalCpuPercent,
                load_before_.c_str(), LoadAverage().c_str());
    std::fflush(stdout);
  }

  void PrintMemory(pid_t pid, const char* when) {
    const auto status = ReadStatus(pid);
    auto mb = [&](const char* key) {
      auto it = status.find(key);
      return it == status.end() ? NAN : static_cast<double>(it->second) / 1024.0;
    };
    std::printf(
        "  memory %s: VmRSS %.1f MB (anonymous %.1f, files %.1f, shared %.1f), VmHWM %.1f MB;"
        " goal <= %.0f MB\n",
        when, mb("VmRSS"), mb("RssAnon"), mb("RssFile"), mb("RssShmem"), mb("VmHWM"), kGoalRssMb);
    // The proportional share: what the program costs with the libraries it
    // shares with other processes divided among them.
    const auto rollup = ReadFields("/proc/" + std::to_string(pid) + "/smaps_rollup");
    auto rollup_mb = [&](const char* key) {
      auto it = rollup.find(key);
      return it == rollup.end() ? NAN : static_cast<double>(it->second) / 1024.0;
    };
    std::printf("    PSS %.1f MB (anonymous %.1f, files %.1f)\n", rollup_mb("Pss"), rollup_mb("Pss_Anon"),
                rollup_mb("Pss_File"));
    std::fflush(stdout);
  }

  Options options_;
  TempDir temp_;
  XServer server_;
  XWatch watch_;
  std::unique_ptr<pivrel::testing::VirtualDevice> pad_;
  fs::path log_;
  int starts_ = 0;
  Calibration ratios_{};
  std::string load_before_;
};

void Interrupt(int) { g_interrupted = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: pivrel_app_footprint_bench [--vm] [--runs N] [--cpu-seconds S] [--settle-seconds S]\n"
               "           [--reaction-ms MS] [--binary PATH] [--host-calibration FIGURES]\n");
  return 2;
}

std::optional<double> Number(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows through a pipe too
  // A closed pipe or an interruption must not leave the program and the X
  // server running: the bench ends through its destructors instead.
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction interrupt {};
  interrupt.sa_handler = Interrupt;  // no SA_RESTART: waits return at once
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &interrupt, nullptr);
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    auto value = [&]() -> std::optional<double> { return has_value ? Number(argv[++i]) : std::nullopt; };
    if (arg == "--vm") {
      options.vm = true;
    } else if (arg == "--runs") {
      const auto v = value();
      if (!v || *v < 0 || *v != std::floor(*v)) return Usage();
      options.runs = static_cast<int>(*v);
    } else if (arg == "--cpu-seconds") {
      const auto v = value();
      if (!v || *v <= 0) return Usage();
      options.cpu_seconds = *v;
    } else if (arg == "--settle-seconds") {
      const auto v = value();
      if (!v || *v < 0) return Usage();
      options.settle_seconds = *v;
    } else if (arg == "--reaction-ms") {
      const auto v = value();
      if (!v || *v < 0 || *v > 60000) return Usage();
      options.reaction_ms = static_cast<int>(*v);
    } else if (arg == "--binary" && has_value) {
      options.binary = argv[++i];
    } else if (arg == "--host-calibration" && has_value) {
      std::istringstream parts(argv[++i]);
      Calibration c{};
      for (double& field : c) {
        std::string part;
        const auto v = std::getline(parts, part, ',') ? Number(part) : std::nullopt;
        if (!v || *v <= 0) return Usage();
        field = *v;
      }
      if (std::string rest; std::getline(parts, rest)) return Usage();
      options.host = c;
    } else {
      return Usage();
    }
  }

  try {
    std::printf(
        "pivrel footprint, %s, binary %s\n",
        options.vm ? "in the test VM (software emulation, a virtual gamepad)" : "on this machine (no controller)",
        options.binary.c_str());
    Bench bench(options);
    bench.PrintCalibration();
    bench.StartupRuns();
    bench.Footprint();
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "pivrel_app_footprint_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
