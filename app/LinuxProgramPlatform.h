// The real Linux platform, as a run of the program takes it: the ports, the
// output lines worded, and later problems worded into the run's task monitor.
#pragma once

#include "app/ProgramRun.h"

namespace pivrel::app {

// Must be called once the application object exists.
ProgramPlatform CreateLinuxProgramPlatform();

}  // namespace pivrel::app
