#include "platform/DeviceLayer.h"

#include <cstdio>
#include <cstring>

namespace pivrel::platform {

namespace {

const char* ResultName(HResult code) {
  switch (code) {
    case DI_OK: return "DI_OK";
    case DI_NOEFFECT: return "DI_NOEFFECT";
    case DIERR_INPUTLOST: return "DIERR_INPUTLOST";
    case DIERR_NOTACQUIRED: return "DIERR_NOTACQUIRED";
    case DIERR_UNPLUGGED: return "DIERR_UNPLUGGED";
    case DIERR_DEVICENOTREG: return "DIERR_DEVICENOTREG";
    case DIERR_ACCESSDENIED: return "DIERR_ACCESSDENIED";
    case DIERR_NOTINITIALIZED: return "DIERR_NOTINITIALIZED";
    case DIERR_INVALIDPARAM: return "DIERR_INVALIDPARAM";
    case DIERR_OUTOFMEMORY: return "DIERR_OUTOFMEMORY";
    case DIERR_GENERIC: return "DIERR_GENERIC";
    default: return nullptr;
  }
}

}  // namespace

std::string DescribeResult(const DiResult& result) {
  std::string text;
  if (const char* name = ResultName(result.code)) {
    text = name;
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<std::uint32_t>(result.code));
    text = hex;
  }
  if (result.call != nullptr) {
    text += " (";
    text += result.call;
    if (result.error_number != 0) {
      text += ": ";
      text += std::strerror(result.error_number);
    }
    text += ")";
  }
  return text;
}

DiResult AcquireWhileInputLost(InputDevice& device) {
  DiResult result;
  int attempts = 0;
  do {
    result = device.Acquire();
  } while (result.code == DIERR_INPUTLOST && ++attempts < kMaxAcquireAttempts);
  return result;
}

}  // namespace pivrel::platform
