// Recorders for the task monitor and the error box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "relay/Notices.h"

namespace pivrel::testing {

class RecordingTaskMonitor final : public relay::TaskMonitor {
 public:
  void AppendLogLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class RecordingErrorBox final : public relay::ErrorBox {
 public:
  void ShowError(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

}  // namespace pivrel::testing
