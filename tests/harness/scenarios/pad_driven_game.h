// The shape most game scenarios share: the test steers the game with a virtual pad and draws the
// frames the game hands over itself.
#ifndef HARNESS_PAD_DRIVEN_GAME_H
#define HARNESS_PAD_DRIVEN_GAME_H

#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "game/standins.h"
#include "game_frames.h"
#include "harness.h"
#include "tezo/pak/controller_paks.h"
#include "virtual_pads.h"

namespace harness {

// The game's functions (with `replacements` run in their place) and the scenario's own, its ROM, the
// audio runtime with fresh stand-ins (`also` adds to that set-up), each frame the game hands over
// through `pump` (the runtime's own callbacks kept in `saved`) and the pad named `pad_name` through the
// shell's input, as the programs read it.
inline Scenario pad_driven_game(const std::vector<Function>& own, std::function<std::vector<uint8_t>()> build_rom,
                                const char* pad_name, SDL_Joystick*& pad, n64os::gfx_callbacks_t& saved,
                                void (*pump)(n64os::gfx_data_t), std::function<void()> also = {},
                                const std::map<uint32_t, recomp_func_t*>& replacements = {}) {
    Scenario s;
    s.functions = game_functions(replacements);
    s.functions.insert(s.functions.end(), own.begin(), own.end());
    s.build_rom = std::move(build_rom);
    drive_with_virtual_pad(s, pad_name, pad);
    s.configure_runtime = [&saved, pump, also = std::move(also)](recomp::Configuration& config) {
        configure_audio_runtime(config);
        game::standins::reset();
        if (also) also();
        saved = config.gfx_callbacks;
        config.gfx_callbacks.update_gfx = pump;
        use_shell_input(config);
    };
    s.timeout_seconds = 300;
    return s;
}

// The Controller Pak images live in the run's configuration folder, as the game program hands it down.
inline void keep_paks_in_run_folder(Scenario& s) {
    s.prepare = [plug = s.prepare](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        tezo::pak::ControllerPaks::instance().use_folder(dir);
        return plug(dir, rom);
    };
}

}  // namespace harness

#endif
