// The XTest sink against a real X server: a private Xvfb that the tests
// start on a free display and stop. What the sink fakes is observed as
// XInput2 raw events on the root window, which report the key code and the
// button number exactly as the server received them.
#include "platform/native/XTestEventSink.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/native/KeyCodeMap.h"
#include "platform/native/OutputChoice.h"
#include "relay/BindingTables.h"
#include "support/XServer.h"

// After the standard headers: Xlib defines macros with common names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace pivrel::platform::native {
namespace {

using namespace std::chrono_literals;
using pivrel::testing::Launched;
using pivrel::testing::XServer;

// A missing Xvfb is an error, not a reason to skip: the build machine is
// meant to have it. Its messages go to the test's stderr (no log).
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

class XTestSinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<Launched<XServer>>(StartServer()); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(*server_) << server_->Failure().message;
    ASSERT_EQ(observer_.Start(DisplayName()), "");
    OutputFailure failure;
    sink_ = XTestEventSink::Create(DisplayName(), failure);
    ASSERT_NE(sink_, nullptr) << failure.Describe();
  }

  static const std::string& DisplayName() { return (*server_)->Display(); }

  static inline std::unique_ptr<Launched<XServer>> server_;
  RawInputObserver observer_;
  std::unique_ptr<XTestEventSink> sink_;
};

// Xvfb as Debian builds it uses the evdev key code set; the sink, which
// goes by key names, must then land on Linux key code + 8 for every key.
TEST_F(XTestSinkTest, FindsEveryKeyByNameOnAnEvdevServer) {
  XkbDescPtr desc = XkbAllocKeyboard();
  ASSERT_NE(desc, nullptr);
  ASSERT_EQ(XkbGetNames(observer_.Get(), XkbKeycodesNameMask, desc), Success);
  char* keycodes = XGetAtomName(observer_.Get(), desc->names->keycodes);
  const std::string keycodes_name = keycodes ? keycodes : "";
  XFree(keycodes);
  XkbFreeKeyboard(desc, 0, True);
  ASSERT_EQ(keycodes_name.rfind("evdev", 0), 0u) << "Xvfb's key codes are " << keycodes_name;

  EXPECT_EQ(sink_->Source(), XTestEventSink::KeycodeSource::KeyNames);
  for (const KeyCodePair& pair : KeyCodePairs()) {
    EXPECT_EQ(sink_->KeycodeForLinuxKey(pair.linux_key), pair.linux_key + 8)
        << "Linux key " << pair.linux_key << " <" << XkbKeyNameForLinuxKey(pair.linux_key) << ">";
  }
}

TEST_F(XTestSinkTest, EveryBindableKeyArrivesAsItsKeycode) {
  for (int code = 0; code < 256; ++code) {
    if (!relay::ScanCodeTable(static_cast<std::uint32_t>(code))) continue;
    SCOPED_TRACE(code);
    const auto scan = static_cast<std::uint8_t>(code);
    const int keycode = *LinuxKeyForKeyboardCode(scan) + 8;
    sink_->KeyEvent(0, scan, 0);
    sink_->KeyEvent(0, scan, KEYEVENTF_KEYUP);
    EXPECT_EQ(observer_.Take(2), (std::vector<RawEvent>{{XI_RawKeyPress, keycode}, {XI_RawKeyRelease, keycode}}));
  }
  EXPECT_FALSE(sink_->TakeFailureLine().has_value());
}

TEST_F(XTestSinkTest, SpotKeysOfTheEvdevSet) {
  // Fixed points of the evdev key codes, independent of the key code map.
  struct Case {
    std::uint8_t scan_code;
    int keycode;
  };
  const Case cases[] = {{0x1D, 37}, {0x02, 10}, {0x39, 65}, {0x9D, 105}, {0x9C, 104}, {0xC5, 127}, {0xDD, 135}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.scan_code});
    sink_->KeyEvent(0, c.scan_code, 0);
    sink_->KeyEvent(0, c.scan_code, KEYEVENTF_KEYUP);
    EXPECT_EQ(observer_.Take(2), (std::vector<RawEvent>{{XI_RawKeyPress, c.keycode}, {XI_RawKeyRelease, c.keycode}}));
  }
}

TEST_F(XTestSinkTest, EveryMouseButtonArrivesAsItsButtonNumber) {
  const int expected[] = {1, 3, 2, 8, 9};  // left, right, middle, first extra, second extra
  for (std::uint32_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(index);
    const auto row = relay::MouseButtonTable(index);
    ASSERT_TRUE(row.has_value());
    sink_->MouseEvent(row->down_flags, row->extra_data);
    sink_->MouseEvent(row->up_flags, row->extra_data);
    EXPECT_EQ(observer_.Take(2), (std::vector<RawEvent>{{XI_RawButtonPress, expected[index]},
                                                        {XI_RawButtonRelease, expected[index]}}));
  }
  EXPECT_FALSE(sink_->TakeFailureLine().has_value());
}

TEST_F(XTestSinkTest, EventsWithoutAKeyOrButtonSendNothing) {
  sink_->KeyEvent(0, 0x54, 0);
  sink_->MouseEvent(0, 0);
  sink_->MouseEvent(MOUSEEVENTF_XDOWN, 0);
  // The first thing to arrive is the marker key sent after them.
  sink_->KeyEvent(0, 0x10, 0);
  EXPECT_EQ(observer_.Take(1), (std::vector<RawEvent>{{XI_RawKeyPress, KEY_Q + 8}}));
  sink_->KeyEvent(0, 0x10, KEYEVENTF_KEYUP);
  EXPECT_EQ(observer_.Take(1), (std::vector<RawEvent>{{XI_RawKeyRelease, KEY_Q + 8}}));
}

TEST_F(XTestSinkTest, ChoiceTakesXTestWhereUinputIsUnusable) {
  struct Case {
    bool wayland;
    const char* method_line;
  };
  const Case cases[] = {{false, "- Output: X11 (XTest)"},
                        {true, "- Output: X11 (XTest), reaches X11 applications only"}};
  for (const Case& c : cases) {
    const OutputChoice choice = ChooseOutput({"/nonexistent/pivrel/uinput", DisplayName(), c.wayland});
    ASSERT_NE(choice.sink, nullptr);
    EXPECT_EQ(choice.sink->Method(), OutputMethod::XTest);
    EXPECT_EQ(choice.method_line, c.method_line);
    EXPECT_TRUE(choice.problem_line.empty()) << choice.problem_line;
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

// A server whose key codes do not follow the evdev numbering: the sink goes
// by the key names, and a key the server does not name is not sent but
// reported, once.
TEST(XTestSinkKeyNames, FollowTheServerAndReportAMissingKeyOnce) {
  auto server = StartServer();
  ASSERT_TRUE(server) << server.Failure().message;
  RawInputObserver observer;
  ASSERT_EQ(observer.Start(server->Display()), "");
  // <RCTL> moves from 105 to 109; <LCTL> (37) loses its name.
  RenameKeys(observer.Get(), {{105, "ZZZA"}, {109, "RCTL"}, {37, "ZZZB"}});
  OutputFailure failure;
  auto sink = XTestEventSink::Create(server->Display(), failure);
  ASSERT_NE(sink, nullptr) << failure.Describe();
  EXPECT_EQ(sink->Source(), XTestEventSink::KeycodeSource::KeyNames);
  EXPECT_EQ(sink->KeycodeForLinuxKey(KEY_RIGHTCTRL), 109);
  EXPECT_FALSE(sink->KeycodeForLinuxKey(KEY_LEFTCTRL).has_value());
  EXPECT_EQ(sink->KeycodeForLinuxKey(KEY_A), KEY_A + 8);  // untouched keys stay

  sink->KeyEvent(0, 0x1D, 0);  // left control: not sent
  sink->KeyEvent(0, 0x1D, KEYEVENTF_KEYUP);
  sink->KeyEvent(0, 0x9D, 0);  // right control
  sink->KeyEvent(0, 0x9D, KEYEVENTF_KEYUP);
  EXPECT_EQ(observer.Take(2), (std::vector<RawEvent>{{XI_RawKeyPress, 109}, {XI_RawKeyRelease, 109}}));

  const auto line = sink->TakeFailureLine();
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find("no key <LCTL>"), std::string::npos) << *line;
  sink->KeyEvent(0, 0x1D, 0);
  EXPECT_FALSE(sink->TakeFailureLine().has_value());
}

// The X server going away must neither end the program (Xlib's default)
// nor fill the task monitor: one line, then silence.
TEST(XTestSinkLostServer, IsReportedOnceAndNeverEndsTheProgram) {
  auto server = StartServer();
  ASSERT_TRUE(server) << server.Failure().message;
  OutputFailure failure;
  auto sink = XTestEventSink::Create(server->Display(), failure);
  ASSERT_NE(sink, nullptr) << failure.Describe();
  sink->KeyEvent(0, 0x1D, 0);
  EXPECT_FALSE(sink->TakeFailureLine().has_value());

  server->Stop();
  for (int i = 0; i < 5; ++i) {
    sink->KeyEvent(0, 0x1D, KEYEVENTF_KEYUP);
    sink->MouseEvent(MOUSEEVENTF_LEFTDOWN, 0);
  }
  const auto line = sink->TakeFailureLine();
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find("X display " + server->Display()), std::string::npos) << *line;
  EXPECT_FALSE(sink->TakeFailureLine().has_value());
  sink->KeyEvent(0, 0x1D, 0);
  EXPECT_FALSE(sink->TakeFailureLine().has_value());
}

}  // namespace
}  // namespace pivrel::platform::native
