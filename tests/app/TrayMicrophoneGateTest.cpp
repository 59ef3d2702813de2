// The tray's "Microphone gate" item and the open-microphone icon, on the
// program run on fakes.
#include <QAction>
#include <QIcon>
#include <QPushButton>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/TrayIcon.h"

namespace pivrel::testing {
namespace {

using TrayMicrophoneGateTest = AppTest;

// The tray's "Microphone gate": checked as stored, switched and stored by
// the user; while it is on and the relay bound, the icon shows an open
// microphone exactly while the bound button is held.
TEST_F(TrayMicrophoneGateTest, ItemAndIconFollowTheGate) {
  StoreSettings({{"Jbutton", "03"}, {"Sound", "false"}, {"Microphone gate", "true"}});
  StartWithQuickSplash();
  QAction* gate = nullptr;
  for (QAction* action : Program().Tray().Menu().actions()) {
    if (action->objectName() == u"MicrophoneGate1") gate = action;
  }
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->isCheckable());
  EXPECT_TRUE(gate->isChecked());
  const QIcon idle = Program().Tray().Icon().icon();

  Control<QPushButton>("Button1").click();
  Pad().Hold({3});
  ASSERT_TRUE(WaitFor([&] { return Program().Tray().ShowsMicrophoneOpen(); }));
  EXPECT_EQ(Program().Tray().Icon().icon().pixmap(32).toImage(), app::OpenMicrophoneIcon().pixmap(32).toImage());
  Pad().Hold({});
  ASSERT_TRUE(WaitFor([&] { return !Program().Tray().ShowsMicrophoneOpen(); }));
  EXPECT_EQ(Program().Tray().Icon().icon().pixmap(32).toImage(), idle.pixmap(32).toImage());

  gate->trigger();  // as the user's click
  EXPECT_FALSE(gate->isChecked());
  EXPECT_FALSE(Program().Session().MicrophoneGateOn());
  EXPECT_EQ(StoredSetting("Microphone gate"), "false");
  Pad().Hold({3});
  ASSERT_TRUE(WaitFor([&] { return Program().Session().RelayHeld(); }));
  EXPECT_FALSE(Program().Tray().ShowsMicrophoneOpen());
  EXPECT_EQ(*output, (Lines{"mic arm", "mic open", "mic close", "mic disarm"}));
}

}  // namespace
}  // namespace pivrel::testing
