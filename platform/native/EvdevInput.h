// The real input device layer: game controllers, the system keyboard and the
// system mouse read from Linux event nodes through libevdev.
//
// - Controllers are the event nodes that udev would call joysticks, judged
//   from each node's own capability bits, listed in ascending node order;
//   a controller's instance id is its node path ("/dev/input/event5").
// - Nodes are opened read-only and never grabbed, so every other program
//   keeps receiving their events.
// - GUID_SysKeyboard and GUID_SysMouse read every readable keyboard (mouse)
//   node together, OR-ed with what the program's own windows receive.
//   They read the keys held at the moment of GetDeviceState, never a stream
//   of keystrokes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceLayer.h"
#include "platform/native/EvdevWindowInput.h"

namespace pivrel::platform::native {

struct EvdevOptions {
  // Where the event nodes are.
  std::string input_dir = "/dev/input";
  // Keys and mouse buttons of the program's own windows; may be null (then
  // only event nodes are read).
  std::shared_ptr<WindowInputState> window_input;
  // Devices never read as input, by device name: the program's own virtual
  // output device, whose keys are the ones the relay itself sends.
  std::vector<std::string> own_device_names = {"Pivrel virtual input"};
};

// The factory of the real root. Creating the root fails only when
// `options.input_dir` cannot be listed (call "opendir" with errno).
//
// Root:
// - EnumDevices(DI8DEVCLASS_GAMECTRL, ...) reports each controller node
//   (productName: the device name); nodes that cannot be opened are skipped.
//   Other device classes: DIERR_INVALIDPARAM.
// - CreateDevice(node path) opens a controller node: DIERR_ACCESSDENIED or
//   DIERR_DEVICENOTREG (with call and errno) when it cannot be opened, and
//   DIERR_DEVICENOTREG for ids that are no event node of input_dir or no
//   controller. CreateDevice(GUID_SysKeyboard / GUID_SysMouse) always
//   succeeds, even when no such node is readable.
//
// Devices:
// - SetDataFormat must match the kind (else DIERR_INVALIDPARAM) and comes
//   before Acquire (else DIERR_NOTINITIALIZED).
// - SetCooperativeLevel accepts only DISCL_NONEXCLUSIVE | DISCL_BACKGROUND.
// - A controller keeps its node open from creation until Unacquire or
//   destruction; Acquire (re)opens it if needed and brings the state up to
//   date, Poll and GetDeviceState read the pending events (resyncing after
//   dropped events). Once the node is gone they answer DIERR_UNPLUGGED for
//   good. Acquire never answers DIERR_INPUTLOST.
// - The system keyboard and mouse open their nodes at Acquire, with every
//   event masked so that the kernel queues nothing for them, and close them
//   at Unacquire; GetDeviceState asks each node which keys are down now.
InputRootFactory MakeEvdevInputRootFactory(EvdevOptions options = {});

}  // namespace pivrel::platform::native
