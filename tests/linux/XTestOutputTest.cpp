// XTest output against a real X server: a private Xvfb that the tests
// start on a free display and stop. What the output fakes is observed as
// XInput2 raw events on the root window, which report the key code and the
// button number exactly as the server received them.
#include "platform/linux/XTestOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/KeyTable.h"
#include "platform/linux/KeyCodes.h"
#include "platform/linux/OutputChoice.h"
#include "platform/linux/UniqueFd.h"
#include "linux/PrintFailure.h"
#include "support/XServer.h"

// After the standard headers: Xlib defines macros with common names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace pivrel::platform::gnu_linux {
namespace {

using namespace std::chrono_literals;

using pivrel::testing::Launched;
using pivrel::testing::XServer;
using namespace std::chrono_literals;

// A private Xvfb (a missing one is an error here, not a reason to skip: the
// tests need it, and bootstrap.sh installs it).
Launched<XServer> StartServer() {
  return XServer::Start({.screen = "640x480x24", .start_timeout = 20s, .log = {}});
}

struct CloseDisplay {
  void operator()(::Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<::Display, CloseDisplay>;

struct RawEvent {
  int type;    // XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease
  int detail;  // key code or button number
  friend bool operator==(const RawEvent&, const RawEvent&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RawEvent& e) {
    return os << "{type " << e.type << ", detail " << e.detail << "}";
  }
};

// A second client that sees every key and button the server receives.
class RawInputObserver {
 public:
  // Empty on success, else what went wrong.
  std::string Start(const std::string& display_name) {
    display_.reset(XOpenDisplay(display_name.c_str()));
    if (!display_) return "cannot open " + display_name;
    int event = 0, error = 0;
    if (!XQueryExtension(display_.get(), "XInputExtension", &opcode_, &event, &error)) return "no XInputExtension";
    int major = 2, minor = 2;
    if (XIQueryVersion(display_.get(), &major, &minor) != Success) return "XInput2 too old";
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_.get(), DefaultRootWindow(display_.get()), &mask, 1);
    XSync(display_.get(), False);
    return {};
  }

  ::Display* Get() const { return display_.get(); }

  std::optional<RawEvent> Next(std::chrono::milliseconds timeout = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      while (XPending(display_.get()) > 0) {
        XEvent event;
        XNextEvent(display_.get(), &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
        if (!XGetEventData(display_.get(), cookie)) continue;
        const RawEvent raw{cookie->evtype, static_cast<const XIRawEvent*>(cookie->data)->detail};
        XFreeEventData(display_.get(), cookie);
        return raw;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd p{ConnectionNumber(display_.get()), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    }
  }

  std::vector<RawEvent> Take(std::size_t count) {
    std::vector<RawEvent> events;
    while (events.size() < count) {
      const auto event = Next();
      if (!event) break;
      events.push_back(*event);
    }
    return events;
  }

 private:
  DisplayPtr display_;
  int opcode_ = 0;
};

// The problems an output told, in order.
struct ToldProblems {
  std::vector<OutputFailed> failures;
  ProblemSink Sink() {
    return [this](const PlatformProblem& problem) {
      const auto* failed = std::get_if<OutputFailed>(&problem);
      ASSERT_NE(failed, nullptr) << "an output tells only of its own failures";
      failures.push_back(*failed);
    };
  }
};

core::KeyboardKey Key(std::uint8_t code) { return {code, 0}; }

class XTestOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<Launched<XServer>>(StartServer()); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(*server_) << server_->Failure().message;
    ASSERT_EQ(observer_.Start(DisplayName()), "");
    SystemFailure failure;
    output_ = XTestOutput::Create(DisplayName(), told_.Sink(), failure);
    ASSERT_NE(output_, nullptr) << failure;
  }

  static const std::string& DisplayName() { return (*server_)->Display(); }
  static inline std::unique_ptr<Launched<XServer>> server_;
  RawInputObserver observer_;
  ToldProblems told_;
  std::unique_ptr<XTestOutput> output_;
};

// Xvfb as Debian builds it uses the evdev key code set; the output, which
// goes by key names, must then land on Linux key code + 8 for every key.
TEST_F(XTestOutputTest, FindsEveryKeyByNameOnAnEvdevServer) {
  XkbDescPtr desc = XkbAllocKeyboard();
  ASSERT_NE(desc, nullptr);
  ASSERT_EQ(XkbGetNames(observer_.Get(), XkbKeycodesNameMask, desc), Success);
  char* keycodes = XGetAtomName(observer_.Get(), desc->names->keycodes);
  const std::string keycodes_name = keycodes ? keycodes : "";
  XFree(keycodes);
  XkbFreeKeyboard(desc, 0, True);
  ASSERT_EQ(keycodes_name.rfind("evdev", 0), 0u) << "Xvfb's key codes are " << keycodes_name;

  EXPECT_EQ(output_->Source(), XTestOutput::KeycodeSource::KeyNames);
  for (const KeyCodePair& pair : KeyCodePairs()) {
    EXPECT_EQ(output_->KeycodeForLinuxKey(pair.linux_key), pair.linux_key + 8)
        << "Linux key " << pair.linux_key << " <" << XkbKeyNameForLinuxKey(pair.linux_key) << ">";
  }
}

TEST_F(XTestOutputTest, EveryBindableKeyArrivesAsItsKeycode) {
  for (std::uint32_t code = 0; code < 256; ++code) {
    const auto key = core::SupportedKey(code);
    if (!key) continue;
    SCOPED_TRACE(code);
    const int keycode = *LinuxKeyForKeyboardCode(key->code) + 8;
    output_->Press(*key);
    output_->Release(*key);
    EXPECT_EQ(observer_.Take(2), (std::vector<RawEvent>{{XI_RawKeyPress, keycode}, {XI_RawKeyRelease, keycode}}));
  }
  EXPECT_TRUE(told_.failures.empty());
}

TEST_F(XTestOutputTest, SpotKeysOfTheEvdevSet) {
  // Fixed points of the evdev key codes, independent of the key code map.
  struct Case {
    std::uint8_t code;
    int keycode;
  };
  const Case cases[] = {{0x1D, 37}, {0x02, 10}, {0x39, 65}, {0x9D, 105}, {0x9C, 104}, {0xC5, 127}, {0xDD, 135}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.code});
    output_->Press(Key(c.code));
    output_->Release(Key(c.code));
    EXPECT_EQ(observer_.Take(2), (std::vector<RawEvent>{{XI_RawKeyPress, c.keycode}, {XI_RawKeyRelease, c.keycode}}));
  }
}

TEST_F(XTestOutputTest, EveryMouseButtonArrivesAsItsButtonNumber) {
  const int expected[] = {1, 3, 2, 8, 9};  // left, right, middle, first extra, second extra
  for (std::uint32_t index = 0; index < core::kMouseButtonCount; ++index) {
    SCOPED_TRACE(index);
    const auto button = core::MouseButtonAt(index);
    ASSERT_TRUE(button.has_value());
    output_->Press(*button);
    output_->Release(*button);
    EXPECT_EQ(observer_.Take(2), (std::vector<RawEvent>{{XI_RawButtonPress, expected[index]},
                                                        {XI_RawButtonRelease, expected[index]}}));
  }
  EXPECT_TRUE(told_.failures.empty());
}

TEST_F(XTestOutputTest, AKeyboardCodeWithoutAKeySendsNothing) {
  output_->Press(Key(0x54));
  output_->Release(Key(0x54));
  // The first thing to arrive is the marker key sent after them.
  output_->Press(Key(0x10));
  EXPECT_EQ(observer_.Take(1), (std::vector<RawEvent>{{XI_RawKeyPress, KEY_Q + 8}}));
  output_->Release(Key(0x10));
  EXPECT_EQ(observer_.Take(1), (std::vector<RawEvent>{{XI_RawKeyRelease, KEY_Q + 8}}));
  EXPECT_TRUE(told_.failures.empty());
}

TEST_F(XTestOutputTest, ChoiceTakesXTestWhereUinputIsUnusable) {
  for (const bool wayland : {false, true}) {
    SCOPED_TRACE(wayland);
    const std::string missing = "/nonexistent/pivrel/uinput";
    const OutputChoice choice = ChooseOutput({missing, DisplayName(), wayland}, {});
    ASSERT_NE(choice.output, nullptr);
    EXPECT_NE(dynamic_cast<XTestOutput*>(choice.output.get()), nullptr);
    EXPECT_EQ(choice.report.method, OutputMethod::XTest);
    EXPECT_EQ(choice.report.wayland_session, wayland);
    ASSERT_TRUE(choice.report.virtual_device_failure.has_value());
    EXPECT_EQ(choice.report.virtual_device_failure->call, "open");
    EXPECT_FALSE(choice.report.xtest_failure.has_value());
  }
}

// Gives keys other names on the server, as a server with another key code
// set would have them.
void RenameKeys(::Display* display, std::initializer_list<std::pair<unsigned, const char*>> renames) {
  XkbDescPtr desc = XkbGetMap(display, 0, XkbUseCoreKbd);
  ASSERT_NE(desc, nullptr);
  ASSERT_EQ(XkbGetNames(display, XkbKeyNamesMask, desc), Success);
  unsigned first = 255, last = 0;
  for (const auto& [keycode, name] : renames) {
    std::memcpy(desc->names->keys[keycode].name, name, XkbKeyNameLength);
    first = std::min(first, keycode);
    last = std::max(last, keycode);
  }
  const Bool sent = XkbSetNames(display, XkbKeyNamesMask, first, last - first + 1, desc);
  XSync(display, False);
  XkbFreeKeyboard(desc, 0, True);
  ASSERT_TRUE(sent);
}

// A server whose key codes do not follow the evdev numbering: the output
// goes by the key names, and a key the server does not name is not sent but
// told, once.
TEST(XTestOutputKeyNames, FollowTheServerAndTellOfAMissingKeyOnce) {
  auto server = StartServer();
  ASSERT_TRUE(server) << server.Failure().message;
  RawInputObserver observer;
  ASSERT_EQ(observer.Start(server->Display()), "");
  // <RCTL> moves from 105 to 109; <LCTL> (37) loses its name.
  RenameKeys(observer.Get(), {{105, "ZZZA"}, {109, "RCTL"}, {37, "ZZZB"}});
  ToldProblems told;
  SystemFailure failure;
  auto output = XTestOutput::Create(server->Display(), told.Sink(), failure);
  ASSERT_NE(output, nullptr) << failure;
  EXPECT_EQ(output->Source(), XTestOutput::KeycodeSource::KeyNames);
  EXPECT_EQ(output->KeycodeForLinuxKey(KEY_RIGHTCTRL), 109);
  EXPECT_FALSE(output->KeycodeForLinuxKey(KEY_LEFTCTRL).has_value());
  EXPECT_EQ(output->KeycodeForLinuxKey(KEY_A), KEY_A + 8);  // untouched keys stay

  output->Press(Key(0x1D));  // left control: not sent, told at once
  ASSERT_EQ(told.failures.size(), 1u);
  EXPECT_EQ(told.failures[0].method, OutputMethod::XTest);
  EXPECT_EQ(told.failures[0].failure,
            (SystemFailure{"X display " + server->Display(), "", 0, "the server has no key <LCTL>"}));
  output->Release(Key(0x1D));
  output->Press(Key(0x9D));  // right control
  output->Release(Key(0x9D));
  EXPECT_EQ(observer.Take(2), (std::vector<RawEvent>{{XI_RawKeyPress, 109}, {XI_RawKeyRelease, 109}}));
  output->Press(Key(0x1D));
  EXPECT_EQ(told.failures.size(), 1u);
}

// The X server going away must neither end the program (Xlib's default)
// nor fill the task monitor: one problem, then silence.
TEST(XTestOutputLostServer, IsToldOnceAndNeverEndsTheProgram) {
  auto server = StartServer();
  ASSERT_TRUE(server) << server.Failure().message;
  ToldProblems told;
  SystemFailure failure;
  auto output = XTestOutput::Create(server->Display(), told.Sink(), failure);
  ASSERT_NE(output, nullptr) << failure;
  output->Press(Key(0x1D));
  EXPECT_TRUE(told.failures.empty());

  server->Stop();
  for (int i = 0; i < 5; ++i) {
    output->Release(Key(0x1D));
    output->Press(core::MouseButton::Left);
  }
  ASSERT_EQ(told.failures.size(), 1u);
  EXPECT_EQ(told.failures[0].method, OutputMethod::XTest);
  EXPECT_EQ(told.failures[0].failure.subject, "X display " + server->Display());
  EXPECT_EQ(told.failures[0].failure.detail, "connection lost");
  output->Press(Key(0x1D));
  EXPECT_EQ(told.failures.size(), 1u);
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
