// The program's entry routine, shared by the shipped program and the test
// build: the application object, the look, then one run on the real
// platform. Returns the exit status (0, also after a failed start).
#pragma once

#include <functional>
#include <memory>

namespace pivrel::app {

class ProgramRun;
struct ProgramPlatform;

// `before_start` runs once the run exists, before it starts (the test
// build attaches its drivers there); what it returns is kept until the run
// has ended, then destroyed before the run and the application object.
using RunAttachment = std::function<std::shared_ptr<void>(ProgramRun&)>;
// `adjust_platform` may replace ports of the real platform before the run
// is made (the test build's scripted controller).
using PlatformAdjustment = std::function<void(ProgramPlatform&)>;
int RunPivrel(int& argc, char** argv, const RunAttachment& before_start = {},
              const PlatformAdjustment& adjust_platform = {});

}  // namespace pivrel::app
