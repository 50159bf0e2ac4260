// Mods loaded when the game starts: offline mods made from MIPS C whose code replaces a harness
// function and handles another mod's event, a ROM patch read back by cartridge DMA, and each way
// a load fails (the message box, then status 1 once the window is closed).
#include "harness.h"
#include "cart_dma.h"

#include <recomp/guest_memory.h>
#include <recomp/mods.h>
#include <recomp/runtime.h>

#include <n64os/messages.h>
#include <n64os/threads.h>

#include <v64ezadid/context.h>
#include <v64ezadid/symbol_file.h>

#include <nlohmann/json.hpp>
#include <tezo_test/bps_writer.h>
#include <tezo_test/zip_writer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace g = recomp::guest;
using json = nlohmann::json;

// Each scenario's prepare step writes mod containers and a ROM into the run's folder, the harness
// then starts the game, and the outcome is checked either from guest code or from the start
// result. The offline and live scenarios share one entry function and one set of registered
// functions, so precompiled and live-compiled mods must produce the same numbers. The ROM patch
// scenario compares what cartridge DMA delivers with an image patched separately in memory. The
// refused loads pick one writer from a table by an environment variable, and a watcher thread ends
// the run once the boot has failed.
static_assert(HARNESS_MOD_BASE_SECTION_INDEX == harness::code_section_index,
              "the test mods' C text names the harness section by its index");

// Harness functions the mods reach, at the offsets the test mods were built with.
constexpr uint32_t replaced_function = 0x80000500u;
constexpr uint32_t twice_function = 0x80000600u;
// Added to the code section's ROM offset when the ROM is built, so the word is loaded with the
// section and the mods can read it there.
constexpr uint32_t word_offset = 0x800;  // HarnessWord, inside the code section
constexpr uint32_t word_value = 0x1234;
constexpr uint32_t event_word = 0x80180000u;  // where mod y keeps the value of x's event
// Differs from the manifest's default of 2 on purpose for the check: with value 5 the default
// would give 5670, while the stored setting gives 8170, so a mod that ignores its config file
// fails.
constexpr uint32_t scale_setting = 7;

// Binary mode keeps the symbol and code images byte for byte. A file that can't be opened yields
// an empty string, not an error.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when the call returns. The parent folder must exist already.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Goes through a string built from the range, which keeps zero bytes and the full length.
void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    write(p, std::string(bytes.begin(), bytes.end()));
}

// Keys in extra replace those set here, which is how a case swaps the minimum version of 0.1.0 for
// 99.0.0. The default is an empty object because update rejects a null value.
json manifest(const std::string& id, json extra = json::object()) {
    json m = {{"game_id", "tezo"},       {"id", id},
              {"display_name", id},       {"version", "1.0.0"},
              {"authors", {"harness"}},  {"minimum_recomp_version", "0.1.0"}};
    m.update(extra);
    return m;
}

// A zip container in the mods folder.
void write_zip_mod(const fs::path& dir, const std::string& file_name, const json& mod_json,
                   std::vector<tezo_test::ZipMember> members = {}) {
    // Succeeds when the folder is already there, so one scenario can write several mods in turn.
    fs::create_directories(dir / "mods");
    // The member list is taken by value because the manifest is inserted into it, ahead of what
    // the caller passed.
    members.insert(members.begin(), {"mod.json", mod_json.dump(), {}});
    write(dir / "mods" / file_name, tezo_test::make_zip(members));
}

// An offline mod: <id>.offline.nrm with the fixture's symbol file and code image, and beside it
// the library made from the same code's C text.
void write_offline_mod(const fs::path& dir, const std::string& id, const fs::path& fixture_dir,
                       const fs::path& library, const json& mod_json) {
    write_zip_mod(dir, id + ".offline.nrm", mod_json,
                  {{"mod_syms.bin", read_text(fixture_dir / "mod_syms.bin"), {}},
                   {"mod_binary.bin", read_text(fixture_dir / "mod_binary.bin"), {}}});
    // The library has the container's name up to the last extension, such as x.offline.nrm beside
    // x.offline.so. This copy relies on the mods folder made by the call above.
    fs::copy_file(library, dir / "mods" / (id + ".offline.so"), fs::copy_options::overwrite_existing);
}

// Mod x's manifest: its setting and the native library it lists.
json x_manifest(const std::string& id, json native_libraries) {
    // Permits whole numbers from 0 to 100, so the stored test setting of 7 is within range.
    const json scale = {{"id", "scale"}, {"name", "Scale"}, {"type", "Number"}, {"min", 0},  {"max", 100},
                        {"step", 1},     {"precision", 0},  {"percent", false}, {"default", 2}};
    return manifest(id, {{"native_libraries", std::move(native_libraries)}, {"config_schema", {{"options", {scale}}}}});
}

// The id is free while the fixture stays the same, so two calls with different ids give two mods
// with identical code.
void write_x(const fs::path& dir, const std::string& id, json native_libraries) {
    write_offline_mod(dir, id, HARNESS_MOD_X_DIR, HARNESS_MOD_X_LIBRARY, x_manifest(id, std::move(native_libraries)));
}

// An object that maps a library's name, without its extension, to the array of functions wanted
// from it.
const json x_helper_listing = {{"x_helper", {"x_helper_mix"}}};

// The copy is named x_helper.so whichever library is given, so another build can stand under the
// name the manifest lists. The folder must exist, so call this after a mod has been written there.
void write_x_helper(const fs::path& folder, const char* library = HARNESS_NATIVE_HELPER) {
    fs::copy_file(library, folder / "x_helper.so", fs::copy_options::overwrite_existing);
}

std::vector<uint8_t> harness_rom() {
    harness::RomBuilder rom;
    rom.put_u32(harness::code_rom_offset + word_offset, word_value);
    return rom.build();
}

// ---- An offline mod replacing a harness function, and a second mod handling its event ----

// Unmodded, the function gives -7.
void replaced(uint8_t*, recomp_context* ctx) { ctx->r2 = -7; }
// The multiplication is unsigned, so a large argument wraps instead of overflowing a signed
// integer.
void twice(uint8_t*, recomp_context* ctx) { ctx->r2 = S32(static_cast<uint32_t>(ctx->r4) * 2u); }

// What mod x's replacement computes: (value * scale) * 100 + (2 * value + HarnessWord).
int32_t expected_result(int32_t value) {
    // With the setting at 7 and the word at 4660, value 5 gives 3500 + 10 + 4660 = 8170 and value
    // 6 gives 4200 + 12 + 4660 = 8872. The unmodded -7 matches neither.
    return value * static_cast<int32_t>(scale_setting) * 100 + 2 * value + static_cast<int32_t>(word_value);
}

constexpr uint32_t stack_top = 0x80300000u;

void offline_entry(uint8_t* rdram, recomp_context* ctx) {
    ctx->r29 = S32(stack_top);  // mod code keeps its frame on the guest stack
    // Each route gets its own value, so a result left over from the direct call can't satisfy the
    // lookup's check.
    for (int32_t value : {5, 6}) {
        // Cleared before each call, so the later check proves that this call raised the event and
        // mod y handled it.
        g::store_u32(rdram, event_word, 0);
        ctx->r4 = value;
        // By name as game code calls it, then through the lookup as a table call does.
        if (value == 5)
            replaced(rdram, ctx);
        else
            get_function(static_cast<int32_t>(replaced_function))(rdram, ctx);
        const char* how = value == 5 ? "direct call" : "get_function";
        // The return value and the event word are held to the same number: x passes its result to
        // the event and y stores it.
        HARNESS_CHECK(static_cast<int32_t>(ctx->r2) == expected_result(value),
                      std::string(how) + " reaches mod x's replacement, got " + std::to_string(static_cast<int32_t>(ctx->r2)));
        HARNESS_CHECK(static_cast<int32_t>(g::load_u32(rdram, event_word)) == expected_result(value),
                      std::string(how) + ": mod y handled x's event");
    }
    harness::note("[mods] offline mods ran");
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(recomp_mods_offline) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, offline_entry}, {replaced_function, replaced}, {twice_function, twice}};
    s.build_rom = harness_rom;
    // Must equal the game_id in the manifests for the mods to belong to this game.
    s.configure_game = [](recomp::GameEntry& game) { game.mod_game_id = "tezo"; };
    s.prepare = [](const fs::path& dir, const std::vector<uint8_t>& rom) {
        // Mod x goes first because it creates the mods folder that the helper library is then
        // copied into.
        write_x(dir, "x", x_helper_listing);
        write_x_helper(dir / "mods");
        // Mod y depends on x at 1.0.0, the version that manifest() gives x.
        write_offline_mod(dir, "y", HARNESS_MOD_Y_DIR, HARNESS_MOD_Y_LIBRARY, manifest("y", {{"dependencies", {"x:1.0.0"}}}));
        fs::create_directories(dir / "mod_config");
        // The file is named after the mod's id and is in place before the game starts, so the
        // stored scale of 7 applies from the mod's first call.
        write(dir / "mod_config" / "x.json",
              json{{"mod_id", "x"}, {"mod_version", "1.0.0"}, {"storage", {{"scale", scale_setting}}}}.dump());
        return harness::store_rom(dir, rom);
    };
    return s;
}

// The same two mods without their libraries (containers x.nrm and y.nrm): compiled live.
HARNESS_SCENARIO(recomp_mods_offline_live) {
    // Keeps the functions, the ROM and the game settings, and replaces just the prepare step, so
    // offline_entry runs the same checks on live-compiled code.
    harness::Scenario s = harness_scenario_recomp_mods_offline();
    s.prepare = [](const fs::path& dir, const std::vector<uint8_t>& rom) {
        // Same symbols and code image as the offline form, but neither the .offline part of the
        // name nor a library beside the container.
        auto live = [&](const std::string& id, const fs::path& fixture_dir, const json& mod_json) {
            write_zip_mod(dir, id + ".nrm", mod_json,
                          {{"mod_syms.bin", read_text(fixture_dir / "mod_syms.bin"), {}},
                           {"mod_binary.bin", read_text(fixture_dir / "mod_binary.bin"), {}}});
        };
        live("x", HARNESS_MOD_X_DIR, x_manifest("x", x_helper_listing));
        // The native helper is still needed here: x lists it in its manifest however x's own code
        // is compiled.
        write_x_helper(dir / "mods");
        live("y", HARNESS_MOD_Y_DIR, manifest("y", {{"dependencies", {"x:1.0.0"}}}));
        fs::create_directories(dir / "mod_config");
        write(dir / "mod_config" / "x.json",
              json{{"mod_id", "x"}, {"mod_version", "1.0.0"}, {"storage", {{"scale", scale_setting}}}}.dump());
        return harness::store_rom(dir, rom);
    };
    return s;
}

// ---- A ROM patch read back through the cartridge ----

namespace {

constexpr uint32_t patched_rom_offset = 0x110000u;
const std::vector<uint8_t> patched_bytes = {0xFA, 0x1B, 0xA0, 0xE0, 0x01, 0x02, 0x03, 0x04};
constexpr uint32_t dma_thread = 0x80000700u;
constexpr uint32_t thread_record = 0x80200000u;
constexpr uint32_t thread_stack_top = 0x80300000u;
constexpr uint32_t queue = 0x80200200u;
// Room for four 4-byte messages, 16 bytes in all, which ends well before the receive slot 0x40
// further on.
constexpr uint32_t queue_slots = 0x80200240u;
constexpr uint32_t received = 0x80200280u;
constexpr uint32_t io_msg = 0x80200300u;
constexpr uint32_t buffer = 0x80210000u;
// Covers 8 patched bytes and 24 unchanged ones, so a patch that writes too much is caught as well
// as one that writes too little.
constexpr uint32_t read_size = 0x20;  // the patched bytes and the unchanged ones after them

// Works on its own copy, so the caller's ROM stays unpatched. The image must reach at least 8
// bytes past the patch offset, and its size doesn't change.
std::vector<uint8_t> patched_image(std::vector<uint8_t> rom) {
    std::copy(patched_bytes.begin(), patched_bytes.end(), rom.begin() + patched_rom_offset);
    return rom;
}

void dma_thread_body(uint8_t* rdram, recomp_context* ctx) {
    // The queue must exist before the transfer starts, since the completion message is sent to it.
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(queue_slots), 4);
    harness::start_rom_dma(rdram, ctx, io_msg, patched_rom_offset, buffer, read_size, queue);
    // Blocks until the completion message arrives. Reading the buffer earlier could find bytes
    // that haven't been transferred.
    const int32_t r = n64os::osRecvMesg(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(received),
                                        n64os::OS_MESG_BLOCK);
    HARNESS_CHECK(r == 0, "the transfer completed");
    // The expected bytes come from the harness's unpatched image and the byte list, not from the
    // patch file, so a fault in applying the patch can't hide in both sides.
    const std::vector<uint8_t> expected = patched_image(harness::rom_image());
    for (uint32_t i = 0; i < read_size; ++i)
        HARNESS_CHECK(g::load_u8(rdram, buffer + i) == expected[patched_rom_offset + i],
                      "byte " + std::to_string(i) + " read by DMA is the patched image's");
    harness::note("[mods] patched ROM read back");
    harness::finish();
    n64os::pause_self(rdram);
}

void dma_entry(uint8_t* rdram, recomp_context*) {
    // The entry just starts a thread at priority 10, and the blocking wait happens there.
    n64os::osCreateThread(rdram, static_cast<int32_t>(thread_record), 1, static_cast<int32_t>(dma_thread), 0,
                          static_cast<int32_t>(thread_stack_top), 10);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_record));
}

// A patch from `rom` to its patched image: copy, the new bytes, copy.
std::vector<uint8_t> rom_patch(const std::vector<uint8_t>& rom) {
    const std::vector<uint8_t> target = patched_image(rom);
    tezo_test::BpsWriter patch(rom.size(), target.size());
    // The first copy takes the 0x110000 bytes before the patch from the same positions in the
    // source; the 8 new bytes then come from the patch itself.
    patch.source_read(patched_rom_offset).target_read(patched_bytes);
    // The remainder after the new bytes. The three lengths must add up to the target size, here
    // equal to the ROM's size.
    patch.source_read(rom.size() - patched_rom_offset - patched_bytes.size());
    // Both images are needed because a BPS file ends with checksums of its source and its target.
    return patch.finish(rom, target);
}

}  // namespace

HARNESS_SCENARIO(recomp_mods_rom_patch) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, dma_entry}, {dma_thread, dma_thread_body}};
    s.configure_game = [](recomp::GameEntry& game) { game.mod_game_id = "tezo"; };
    // The pattern starts at the patched offset, so the bytes after the patch have known, varied
    // content to compare.
    s.build_rom = [] { return harness::RomBuilder().pattern(patched_rom_offset, 0x1000, 0x51).build(); };
    s.prepare = [](const fs::path& dir, const std::vector<uint8_t>& rom) {
        // Made from the same ROM that is stored below, which the patch's source checksum requires.
        const std::vector<uint8_t> patch = rom_patch(rom);
        write_zip_mod(dir, "patch.nrm", manifest("rom_patch"), {{"patch.bps", std::string(patch.begin(), patch.end()), {}}});
        return harness::store_rom(dir, rom);
    };
    return s;
}

// ---- Loads that fail ----

namespace {

// Raised by the game's init callback and polled by the watcher thread, hence atomic.
std::atomic<int> boot_attempts{0};

void count_boot_attempt(uint8_t*, recomp_context*) { ++boot_attempts; }

void never_runs(uint8_t*, recomp_context*) { harness::fail("the game booted although its mods failed to load"); }

// Closes the window once the first start has failed (its boot went back to waiting for a start).
void close_after_failed_boot() {
    // Started from the prepare step, before the game boots. It is detached, so nothing has to join
    // it.
    std::thread([] {
        // Both conditions are needed: the status can also be None before the first start, and
        // ending the run then would skip the failure under test.
        while (boot_attempts.load() == 0 || recomp::get_game_status() != recomp::GameStatus::None)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness::finish();
    }).detach();
}

// A code mod whose one section, with its zeroed data, is larger than guest memory.
std::vector<uint8_t> oversized_symbols() {
    V64Ezadid::Context context;
    V64Ezadid::Section section;
    section.ram_addr = 0x80800000u;
    section.size = 8;
    // With the 8 bytes of code the section takes 0x7FFFFFF8 bytes, far beyond guest memory yet
    // still below 0x80000000, so the sum fits a signed 32-bit value.
    section.bss_size = 0x7FFFFFF0u;
    section.name = "mod_section_0";
    section.executable = true;
    section.relocatable = true;
    context.sections.push_back(section);
    V64Ezadid::Function f;
    // The function starts at the section's address, which agrees with its offset of 0 in the code
    // image.
    f.vram = section.ram_addr;
    f.rom = 0;
    f.section_index = 0;
    f.words = {0x03E00008u, 0};  // jr ra; nop
    context.functions.push_back(f);
    // Both lookup tables refer to the function by its index, 0, and have to agree with the
    // functions list.
    context.functions_by_vram[f.vram].push_back(0);
    context.section_functions.push_back({0});
    return V64Ezadid::symbols_to_bin_v1(context);
}

using ModWriter = void (*)(const fs::path& dir);

// Returns the same static map on each call, so an iterator from one call may be compared with
// end() from another.
const std::map<std::string, ModWriter>& refused_loads() {
    static const std::map<std::string, ModWriter> cases = {
        {"newer_project", [](const fs::path& dir) {
             // A version far above the 0.1.0 that the other manifests ask for.
             write_zip_mod(dir, "newer.nrm", manifest("newer", {{"minimum_recomp_version", "99.0.0"}}));
         }},
        {"dependencies", [](const fs::path& dir) {
             // Two unmet dependencies at once: absent has no container at all, and helper is
             // present at 1.0.0 where 2.0.0 is asked for.
             write_zip_mod(dir, "needs.nrm", manifest("needs", {{"dependencies", {"absent:1.0.0", "helper:2.0.0"}}}));
             write_zip_mod(dir, "helper.nrm", manifest("helper"));
         }},
        {"two_rom_patches", [](const fs::path& dir) {
             // Each patch.bps holds just the format's four-byte marker, because the case is about
             // two mods both carrying a patch.
             write_zip_mod(dir, "patch_a.nrm", manifest("patch_a"), {{"patch.bps", "BPS1", {}}});
             write_zip_mod(dir, "patch_b.nrm", manifest("patch_b"), {{"patch.bps", "BPS1", {}}});
         }},
        {"two_replacements", [](const fs::path& dir) {
             write_x(dir, "x", x_helper_listing);
             // The same code under a second id, so both mods replace the same harness function.
             // The helper is installed too, which rules out a missing library as the cause.
             write_x(dir, "x_again", x_helper_listing);
             write_x_helper(dir / "mods");
         }},
        {"missing_native_export", [](const fs::path& dir) {
             // One listed function is exported and the other isn't, so finding the library and its
             // first function must not be enough.
             write_x(dir, "x", {{"x_helper", {"x_helper_mix", "x_helper_absent"}}});
             write_x_helper(dir / "mods");
         }},
        {"native_api_version", [](const fs::path& dir) {
             write_x(dir, "x", x_helper_listing);
             // The manifest is the ordinary one; the library under the listed name is what
             // differs.
             write_x_helper(dir / "mods", HARNESS_NATIVE_HELPER_V2);
         }},
        {"library_outside_the_mods_folder", [](const fs::path& dir) {
             // The library stands where "../x_helper.so" beside the container would reach.
             write_x(dir, "x", {{"../x_helper", {"x_helper_mix"}}});
             // Copied beside the mods folder, not into it. The file does exist, so the refusal
             // can't be put down to a missing library.
             write_x_helper(dir);
         }},
        {"sections_do_not_fit", [](const fs::path& dir) {
             // The code image is 8 bytes, matching the section's size, so what doesn't fit is the
             // zeroed data.
             const std::vector<uint8_t> symbols = oversized_symbols();
             write_zip_mod(dir, "big.nrm", manifest("big"),
                           {{"mod_syms.bin", std::string(symbols.begin(), symbols.end()), {}},
                            {"mod_binary.bin", std::string(8, '\0'), {}}});
         }},
    };
    return cases;
}

}  // namespace

// recomp_mods_refused <case>: the case is named by TEZO_HARNESS_CASE.
HARNESS_SCENARIO(recomp_mods_refused) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, never_runs}, {replaced_function, replaced}, {twice_function, twice}};
    s.configure_game = [](recomp::GameEntry& game) {
        game.mod_game_id = "tezo";
        // Counts the attempt that the watcher waits for; without it the loop would never end.
        game.on_init_callback = count_boot_attempt;
    };
    s.prepare = [](const fs::path& dir, const std::vector<uint8_t>& rom) {
        const char* name = std::getenv("TEZO_HARNESS_CASE");
        // An unset variable is treated like an unknown name, which avoids building a string from
        // null.
        auto it = name != nullptr ? refused_loads().find(name) : refused_loads().end();
        if (it == refused_loads().end()) {
            harness::fail(std::string("no refused load named ") + (name != nullptr ? name : "(none)"));
            return false;
        }
        it->second(dir);
        // Comes after the mods are written and before the runtime starts.
        close_after_failed_boot();
        return harness::store_rom(dir, rom);
    };
    s.build_rom = harness_rom;
    s.after_shutdown = [](recomp::StartResult result) {
        HARNESS_CHECK(result == recomp::StartResult::ModsFailed, "the start reports the mods' failure");
        // A failed start is the expected end here, so the status is 1 in any case; a wrong result
        // is reported by the check above.
        return 1;
    };
    return s;
}
