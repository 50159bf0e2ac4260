/*
 * Turns the command line into one launcher run. Settings are layered in a Config: the file is
 * loaded first, TEZO_ROM may then replace a ROM path and the variant, and the options override
 * both before discovery runs. After an optional save, control goes to the plan-and-launch path or
 * to the UI. Errors go to stderr, while the usage and the plan go to stdout.
 */
#include "command_line.h"

#include "config.h"
#include "discovery.h"
#include "launch_plan.h"
#include "menu.h"
#include "rom_verify.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tezo_launcher {

// read_options keeps its own list of names, so an option added there needs a line here too.
const char* const kUsageText =
    "Usage: tezo-launcher [options]\n"
    "\n"
    "Options:\n"
    "  --config PATH       Launcher config file (default ~/.config/tezo-recomp/launcher.ini)\n"
    "  --variant jp|en     Select game variant\n"
    "  --jp-rom PATH       Original Japanese ROM\n"
    "  --en-rom PATH       Canonical English ROM (or generation target)\n"
    "  --ips PATH          English IPS patch\n"
    "  --game-jp PATH      Japanese recomp executable\n"
    "  --game-en PATH      English recomp executable\n"
    "  --fullscreen        Request fullscreen on launch\n"
    "  --windowed          Request windowed mode\n"
    "  --integer-scaling   Request integer scaling\n"
    "  --stretch           Request stretched scaling\n"
    "  --volume N          Audio volume 0..100\n"
    "  --graphics API      Auto, D3D12, or Vulkan\n"
    "  --make-en           Generate canonical EN ROM from JP + IPS when needed\n"
    "  --dry-run           Print the launch plan and exit\n"
    "  --save-config       Save overrides to the config file\n"
    "  --no-gui            Use the command-line flow instead of SDL UI\n"
    "  --help              Show this help\n";

namespace {

// Choices for this run only. They stay outside Config, so --save-config does not store them.
struct Flags {
    bool make_en = false;
    bool dry_run = false;
    bool save_config = false;
    bool no_gui = false;
};

void print_error(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Flushes what was printed; output that could not be written (a full disk, a closed pipe) is a
// failure, never a success.
int finish_output(int status)
{
    // The flush brings out a failure of text still in the buffer, and ferror catches a write that
    // failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        print_error(std::string("Cannot write the output: ") + std::strerror(errno));
        return 1;
    }
    return status;
}

// What the option pass decided: go on, or end with `status`.
struct OptionResult {
    bool finished = false;
    int status = 0;
};

OptionResult finish(int status)
{
    return {true, status};
}

// Applies the options from left to right, so the last one wins: --fullscreen --windowed ends
// windowed. An error ends the pass at once, with the options before it already applied to config.
OptionResult read_options(int argc, char** argv, Config& config, std::filesystem::path& config_file, Flags& flags)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Moves i past the value so the loop does not read it as an option. The next word is taken
        // whatever it is: --jp-rom --dry-run makes "--dry-run" the path.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                print_error("Missing value for " + option);
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Each option that reads text below must be listed here. Otherwise text would be empty and
        // the value would be parsed as the next option.
        static const char* const kValueOptions[] = {"--config", "--variant", "--jp-rom",   "--en-rom",
                                                    "--ips",    "--game-jp", "--game-en", "--volume",
                                                    "--graphics"};
        bool takes_value = false;
        for (const char* v : kValueOptions) {
            takes_value = takes_value || option == v;
        }
        std::string text;
        if (takes_value && !value(text)) {
            return finish(1);
        }

        if (option == "--config") {
            // The file has already been loaded by now; this path only decides where --save-config
            // writes.
            config_file = text;
        } else if (option == "--variant") {
            if (text == "jp" || text == "Japanese") {
                config.variant = Variant::Japanese;
            } else if (text == "en" || text == "English") {
                config.variant = Variant::English;
            } else {
                print_error("Invalid variant: " + text);
                return finish(1);
            }
        } else if (option == "--jp-rom") {
            config.jp_rom = text;
        } else if (option == "--en-rom") {
            config.en_rom = text;
        } else if (option == "--ips") {
            config.ips_patch = text;
        } else if (option == "--game-jp") {
            config.game_jp = text;
        } else if (option == "--game-en") {
            config.game_en = text;
        } else if (option == "--volume") {
            const auto volume = parse_int_prefix(text);
            if (!volume) {
                print_error("Invalid volume: " + text);
                return finish(1);
            }
            config.audio_volume = clamp_volume(*volume);
        } else if (option == "--graphics") {
            config.graphics_api = text;
        } else if (option == "--fullscreen") {
            config.fullscreen = true;
        } else if (option == "--windowed") {
            config.fullscreen = false;
        } else if (option == "--integer-scaling") {
            config.integer_scaling = true;
        } else if (option == "--stretch") {
            config.integer_scaling = false;
        } else if (option == "--make-en") {
            flags.make_en = true;
        } else if (option == "--dry-run") {
            flags.dry_run = true;
        } else if (option == "--save-config") {
            flags.save_config = true;
        } else if (option == "--no-gui") {
            flags.no_gui = true;
        } else if (option == "--help") {
            std::fputs(kUsageText, stdout);
            // Ends the pass here, so a bad option after --help goes unreported.
            return finish(0);
        } else {
            print_error("Unknown option: " + option);
            std::fputs(kUsageText, stdout);
            return finish(1);
        }
    }
    return {};
}

} // namespace

int run_launcher(int argc, char** argv)
{
    std::filesystem::path config_file = default_config_file();
    // --config anywhere on the line chooses the file that is read.
    for (int i = 1; i + 1 < argc; ++i) {
        // Needs its own pass because the file must be loaded before the options can override it.
        // The last --config wins, as in read_options, and one without a value is left for that
        // function to report.
        if (std::strcmp(argv[i], "--config") == 0) {
            config_file = argv[i + 1];
        }
    }

    std::string warning;
    Config config = load_config(config_file, &warning);
    if (!warning.empty()) {
        print_error("Config warning: " + warning);
    }

    // An unset or empty variable changes nothing, and neither does a file that passes neither
    // check. This comes before the options so that --variant and the ROM paths still win.
    if (const char* rom = std::getenv("TEZO_ROM"); rom != nullptr && rom[0] != '\0') {
        if (verify_jp_rom(rom, nullptr)) {
            config.jp_rom = rom;
            config.variant = Variant::Japanese;
        } else if (verify_en_rom(rom, nullptr)) {
            config.en_rom = rom;
            config.variant = Variant::English;
        }
    }

    Flags flags;
    const OptionResult options = read_options(argc, argv, config, config_file, flags);
    // Leaves before discovery and saving, so --help together with --save-config writes no file.
    if (options.finished) {
        return finish_output(options.status);
    }

    std::string exe_dir_problem;
    // A folder that cannot be determined is only reported; the run goes on.
    if (current_exe_dir(&exe_dir_problem).empty() && !exe_dir_problem.empty()) {
        print_error("Cannot tell the launcher's folder: " + exe_dir_problem);
    }
    discover_roms(config);
    discover_patch(config);

    // Saves after discovery, so what it put into config is stored as well. A dry run does not
    // prevent the save.
    if (flags.save_config) {
        std::string error;
        if (!save_config(config_file, config, &error)) {
            print_error("Cannot save config: " + error);
            return 1;
        }
    }

    if (flags.dry_run || flags.no_gui) {
        std::string error;
        // Failure is told by a non-empty error, not by the plan. Only this path uses make_en;
        // run_ui is not given it.
        const LaunchPlan plan = make_plan(config, flags.make_en, &error);
        if (!error.empty()) {
            print_error("Cannot prepare launch: " + error);
            return 1;
        }
        if (flags.dry_run) {
            const std::string text = describe_plan(plan);
            std::fwrite(text.data(), 1, text.size(), stdout);
            return finish_output(0);
        }
        // Empties both buffers first, so the launcher's own messages come out before anything the
        // started game prints.
        std::fflush(stdout);
        std::fflush(stderr);
        const int status = launch(plan, &error);
        print_error(error);
        return status;
    }

    return run_ui(config_file, config);
}

} // namespace tezo_launcher
