// The launch plan: which game program to start, with which arguments and environment, and the
// exec that replaces the launcher with it.
#pragma once

#include "config.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tezo_launcher {

struct LaunchPlan {
    std::filesystem::path executable;
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> environment;
    Variant variant = Variant::Japanese;
};

// "en" for English, "jp" for anything else.
const char* variant_name(Variant variant);

// "tezo-jp" or "tezo-en".
const char* game_program_name(Variant variant);

// The first executable regular file among the configured program and the fixed places around the
// launcher's own folder and the working directory, made absolute; nullopt when none is.
std::optional<std::filesystem::path> resolve_game_program(const std::filesystem::path& configured, Variant variant);

// `error` is left non-empty (and the plan must not be used) when the launch cannot go ahead.
LaunchPlan make_plan(const Config& config, bool allow_generate, std::string* error);

// "variant=..", the eight environment entries, "exec=..", one a line.
std::string describe_plan(const LaunchPlan& plan);

// Replaces the process with the game program; returns 1 with "execvp failed: <reason>" only when
// that fails.
int launch(const LaunchPlan& plan, std::string* error);

} // namespace tezo_launcher
