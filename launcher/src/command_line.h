// The launcher's entry flow: settings from launcher.ini, TEZO_ROM and the command line, discovery,
// then the dry run, the command-line launch or the menu.
#pragma once

namespace tezo_launcher {

extern const char* const kUsageText;

// The whole run of `tezo-launcher`; returns its exit status (or never returns after a launch).
int run_launcher(int argc, char** argv);

} // namespace tezo_launcher
