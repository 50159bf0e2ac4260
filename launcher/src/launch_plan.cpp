/*
 * Turns the settings into a LaunchPlan and starts the game from it. make_plan settles the chosen
 * variant's ROM, then the program, then the settings folder, and returns a partly filled plan at
 * the first step that fails. Success shows only in `error` staying empty, so the caller must pass
 * an empty string. describe_plan prints a plan without starting anything, while launch exports its
 * environment and replaces the process.
 */
#include "launch_plan.h"

#include "discovery.h"
#include "english_rom.h"
#include "file_io.h"
#include "rom_verify.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tezo_launcher {

namespace fs = std::filesystem;

namespace {

// A directory or a plain data file under the program's name is not a program.
bool is_executable_file(const fs::path& p)
{
    struct stat st {};
    // stat follows links, so a link to an executable file counts. The empty test lets an unset
    // configured path pass through the candidate list harmlessly.
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Prefixes a relative path with the working directory; nothing is resolved or removed.
fs::path made_absolute(const fs::path& p)
{
    if (p.is_absolute()) {
        return p;
    }
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // The working directory can be unreadable or deleted; the path then stays relative.
    return ec ? p : cwd / p;
}

} // namespace

const char* variant_name(Variant variant)
{
    return variant == Variant::English ? "en" : "jp";
}

const char* game_program_name(Variant variant)
{
    return variant == Variant::English ? "tezo-en" : "tezo-jp";
}

std::optional<fs::path> resolve_game_program(const fs::path& configured, Variant variant)
{
    const std::string name = game_program_name(variant);
    // Order is priority: the configured program wins, then places around the launcher, then the
    // working directory. With the launcher in /opt/tezo/bin and the English variant, the tries
    // include /opt/tezo/bin/tezo-en and /opt/tezo/tezo-en.
    std::vector<fs::path> candidates{configured};
    const fs::path own = current_exe_dir();
    if (!own.empty()) {
        const fs::path parent = own.parent_path();
        candidates.push_back(own / name);
        candidates.push_back(own / "bin" / name);
        candidates.push_back(parent / "bin" / name);
        candidates.push_back(parent / name);
    }
    candidates.push_back(fs::path("bin") / name);
    candidates.push_back(fs::path(name));
    candidates.push_back(fs::path("..") / "bin" / name);
    for (const fs::path& candidate : candidates) {
        if (is_executable_file(candidate)) {
            return made_absolute(candidate);
        }
    }
    return std::nullopt;
}

LaunchPlan make_plan(const Config& config, bool allow_generate, std::string* error)
{
    LaunchPlan plan;
    plan.variant = config.variant;

    fs::path rom;
    fs::path configured_program;
    if (config.variant == Variant::English) {
        if (!ensure_en_rom(config, allow_generate, error)) {
            return plan;
        }
        rom = made_absolute(config.en_rom);
        configured_program = config.game_en;
    } else {
        if (!verify_jp_rom(config.jp_rom, error)) {
            return plan;
        }
        rom = made_absolute(config.jp_rom);
        configured_program = config.game_jp;
    }

    const auto program = resolve_game_program(configured_program, config.variant);
    if (!program) {
        // The plan still names the configured path, but its argv and environment stay empty.
        plan.executable = configured_program;
        set_error(error, "game executable not found: " + configured_program.string());
        return plan;
    }
    plan.executable = *program;
    plan.argv = {plan.executable.string()};

    fs::path root = config.config_dir;
    if (root.empty()) {
        // HOME is needed only when no config_dir is set, so a missing HOME is no error otherwise.
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            set_error(error, "set config_dir or HOME");
            return plan;
        }
        root = fs::path(home) / ".config" / "tezo-recomp" / "launcher";
    }
    // Each variant gets its own subfolder. With HOME=/home/user and no config_dir, English uses
    // /home/user/.config/tezo-recomp/launcher/en.
    const fs::path game_config = root / variant_name(config.variant);

    plan.environment = {
        {"TEZO_LAUNCHER", "1"},
        {"TEZO_VARIANT", variant_name(config.variant)},
        {"TEZO_ROM", rom.string()},
        {"TEZO_CONFIG_DIR", game_config.string()},
        {"TEZO_FULLSCREEN", config.fullscreen ? "1" : "0"},
        {"TEZO_INTEGER_SCALING", config.integer_scaling ? "1" : "0"},
        {"TEZO_AUDIO_VOLUME", std::to_string(config.audio_volume)},
        {"TEZO_GRAPHICS_API", config.graphics_api},
    };
    return plan;
}

std::string describe_plan(const LaunchPlan& plan)
{
    std::string text = std::string("variant=") + variant_name(plan.variant) + "\n";
    for (const auto& [name, value] : plan.environment) {
        text += name + "=" + value + "\n";
    }
    text += "exec=" + plan.executable.string() + "\n";
    return text;
}

int launch(const LaunchPlan& plan, std::string* error)
{
    // Existing variables of the same name are overwritten. This changes the launcher's own
    // environment, which the new program inherits, and the changes remain if execvp fails.
    for (const auto& [name, value] : plan.environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    args.reserve(plan.argv.size() + 1);
    for (const std::string& arg : plan.argv) {
        // The pointers lead into the strings of `plan.argv`, so the plan must stay alive and
        // unchanged until execvp. The cast only fits execvp's parameter type.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // Only the terminating null is present, so argv was empty and args[0] would be a null program
    // name.
    if (args.size() == 1) {
        set_error(error, std::string("execvp failed: ") + std::strerror(EINVAL));
        return 1;
    }
    ::execvp(args[0], args.data());
    // Reached only when execvp failed, since success does not return.
    set_error(error, std::string("execvp failed: ") + std::strerror(errno));
    return 1;
}

} // namespace tezo_launcher
