// The launcher's SDL menu: check the ROMs, pick the variant and settings, make the English ROM,
// save, and start the game.
#pragma once

#include "config.h"

#include <filesystem>

namespace tezo_launcher {

// Runs the menu until the user quits (0), SDL cannot be set up (1) or a launch fails (its status).
// Edits its own copy of the settings.
int run_ui(const std::filesystem::path& config_file, Config config);

} // namespace tezo_launcher
