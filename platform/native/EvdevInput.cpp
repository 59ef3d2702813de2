#include "platform/native/EvdevInput.h"

#include <algorithm>

#include "platform/native/EvdevClassify.h"
#include "platform/native/EvdevDevices.h"
#include "platform/native/EvdevNode.h"

namespace pivrel::platform::native {

DiResult CheckCooperativeLevel(std::uint32_t flags) {
  const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
  const bool shared = (flags & DISCL_NONEXCLUSIVE) != 0;
  const bool foreground = (flags & DISCL_FOREGROUND) != 0;
  const bool background = (flags & DISCL_BACKGROUND) != 0;
  return !exclusive && shared && !foreground && background ? DI_OK : DIERR_INVALIDPARAM;
}

namespace {

class EvdevRoot final : public InputRoot {
 public:
  explicit EvdevRoot(EvdevOptions options) : options_(std::move(options)) {}

  DiResult EnumDevices(std::uint32_t device_class, const EnumCallback& callback, std::uint32_t) override {
    if (device_class != DI8DEVCLASS_GAMECTRL) return DIERR_INVALIDPARAM;
    std::vector<std::string> paths;
    if (const DiResult listed = ListEventNodes(options_.input_dir, paths); listed.Failed()) return listed;
    for (const std::string& path : paths) {
      DeviceInstance instance;
      {
        // Closed before the callback, which usually opens the node itself.
        EvdevNode node;
        if (EvdevNode::Open(path, node).Failed()) continue;
        if (!IsGameController(node.Capabilities()) || IsOwnDevice(node.DeviceName())) continue;
        instance = DeviceInstance{DeviceGuid{path}, std::string(node.DeviceName())};
      }
      if (callback(instance) == EnumAction::Stop) break;
    }
    return DI_OK;
  }

  DiResult CreateDevice(const DeviceGuid& guid, std::unique_ptr<InputDevice>& device) override {
    if (guid == GUID_SysKeyboard || guid == GUID_SysMouse) {
      device = std::make_unique<EvdevSystemDevice>(
          guid == GUID_SysKeyboard ? SystemDeviceKind::Keyboard : SystemDeviceKind::Mouse, options_.input_dir,
          options_.window_input, options_.own_device_names);
      return DI_OK;
    }
    // Only event nodes of the input directory: an id from stored settings
    // must never make the layer open some other file.
    if (!IsEventNodePath(guid.value)) return DIERR_DEVICENOTREG;
    return EvdevController::Create(guid.value, device);
  }

 private:
  bool IsOwnDevice(std::string_view name) const {
    const auto& own = options_.own_device_names;
    return std::find(own.begin(), own.end(), name) != own.end();
  }

  bool IsEventNodePath(const std::string& path) const {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    const std::string_view name = std::string_view(path).substr(slash + 1);
    return EventNodeNumber(name).has_value() && JoinPath(options_.input_dir, name) == path;
  }

  EvdevOptions options_;
};

}  // namespace

InputRootFactory MakeEvdevInputRootFactory(EvdevOptions options) {
  return [options = std::move(options)](std::unique_ptr<InputRoot>& root) -> DiResult {
    std::vector<std::string> paths;
    if (const DiResult listed = ListEventNodes(options.input_dir, paths); listed.Failed()) return listed;
    root = std::make_unique<EvdevRoot>(options);
    return DI_OK;
  };
}

}  // namespace pivrel::platform::native
