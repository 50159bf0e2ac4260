// The ROM-free end-to-end harness: a game program on the real runtime and OS emulation whose
// "translated game" is a handful of hand-written functions, booted from a ROM image the
// scenario generates. Each scenario is selected by name on the harness's command line.
//
// A scenario file (scenarios/<name>.cpp) defines its functions and registers itself:
//
//   static void entry(uint8_t* rdram, recomp_context* ctx) { ...; harness::finish(); }
//   HARNESS_SCENARIO(my_scenario) {
//       harness::Scenario s;
//       s.functions = {{0x80000400, entry}};
//       s.build_rom = [] { return harness::RomBuilder().build(); };
//       return s;
//   }
#ifndef TEZO_HARNESS_H
#define TEZO_HARNESS_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <recomp.h>
#include <recomp/game.h>
#include <recomp/runtime.h>

namespace harness {

// Where the harness game's code lives: one section at the entry point.
inline constexpr uint32_t entry_address = 0x80000400u;
inline constexpr uint32_t code_rom_offset = 0x1000u;
inline constexpr uint32_t code_section_size = 0x100000u;
// The section's number among the image's sections, unlike its position (0) in the table, as in
// the game, so nothing can take one for the other.
inline constexpr uint16_t code_section_index = 2;
inline constexpr size_t num_sections = 3;
inline constexpr const char* default_internal_name = "Falvane";

struct Function {
    uint32_t address;  // inside [entry_address, entry_address + code_section_size)
    recomp_func_t* func;
    uint32_t size = 0;  // bytes of MIPS code at the address in the image; 0: not hookable
};

// Builds a big-endian cartridge image: header (magic, internal name at 0x20), the code region
// (a MiB from 0x1000) and whatever the scenario places.
class RomBuilder {
public:
    explicit RomBuilder(std::string internal_name = default_internal_name, size_t size = 0x180000);
    // Bytes at a ROM offset (grows the image when needed).
    RomBuilder& put(uint32_t rom_offset, const std::vector<uint8_t>& bytes);
    RomBuilder& put_u32(uint32_t rom_offset, uint32_t value);
    // A recognisable pattern over [rom_offset, rom_offset + size): byte i = (i * 7 + seed) & 0xFF.
    RomBuilder& pattern(uint32_t rom_offset, uint32_t size, uint8_t seed);
    std::vector<uint8_t> build() const { return image_; }

private:
    std::vector<uint8_t> image_;
};

// The pattern byte RomBuilder::pattern writes at position i.
constexpr uint8_t pattern_byte(uint32_t i, uint8_t seed) { return static_cast<uint8_t>(i * 7u + seed); }

struct Scenario {
    std::string name;
    std::vector<Function> functions;
    std::function<std::vector<uint8_t>()> build_rom;
    // Adjusts the registered game entry (save type, internal name, callbacks, ...).
    std::function<void(recomp::GameEntry&)> configure_game;
    // Adjusts the runtime configuration (callbacks the scenario needs).
    std::function<void(recomp::Configuration&)> configure_runtime;
    // Runs before the runtime starts, with the configuration directory and the generated image;
    // by default the image is stored as the game's stored ROM copy. Return false to fail.
    std::function<bool(const std::filesystem::path& config_dir, const std::vector<uint8_t>& rom)> prepare;
    // Runs after recomp::start returned; returns the process exit status (default: 0 when no
    // check failed and the runtime reported success, else 1).
    std::function<int(recomp::StartResult result)> after_shutdown;
    // Seconds until the harness gives up and exits with status 124.
    int timeout_seconds = 120;
};

using ScenarioFactory = Scenario (*)();
bool register_scenario(const char* name, ScenarioFactory factory);

#define HARNESS_SCENARIO(name)                                                              \
    static ::harness::Scenario harness_scenario_##name();                                   \
    [[maybe_unused]] static const bool harness_registered_##name =                          \
        ::harness::register_scenario(#name, &harness_scenario_##name);                      \
    static ::harness::Scenario harness_scenario_##name()

// Records a failed check (printed as "HARNESS FAIL: <text>"); the run then exits with status 1.
void fail(const std::string& text);
#define HARNESS_CHECK(cond, text)                                                                   \
    do {                                                                                             \
        if (!(cond)) ::harness::fail(std::string(text) + " [" #cond "] at " __FILE__ ":" + std::to_string(__LINE__)); \
    } while (0)
size_t failure_count();

// Prints a line on stdout (flushed), for the driver to look for.
void note(const std::string& text);

// Asks the harness's event pump to quit, as closing the window does.
void finish();

// The generated ROM image and the configuration directory of this run.
const std::vector<uint8_t>& rom_image();
const std::filesystem::path& config_dir();
// Host thread id of the main thread (the one inside recomp::start).
bool on_main_thread();

// Stores `rom` as the game's stored copy under `config_dir`.
bool store_rom(const std::filesystem::path& config_dir, const std::vector<uint8_t>& rom);
inline constexpr const char* game_id = "tezo_harness";

}  // namespace harness

#endif
