// Mods with MIPS code on the real runtime: two zipped mods, compiled live at start-up, hook a
// function of the game whose MIPS code lies in the image; the first reads the hooked result,
// raises its event (which the second handles) and calls the native library its manifest lists.
#include "harness.h"

#include <recomp/guest_memory.h>

#include <nlohmann/json.hpp>
#include <tezo_test/zip_writer.h>

#include <fstream>
#include <iterator>

namespace {

// The scenario runs a small guest function under two mods built on the spot and reads back what
// they left in guest memory. A ROM carrying the function's MIPS words is built, and `prepare` puts
// the mods, their native library, the mod list and that ROM into the run folder. After start-up
// `live_entry` calls the function by its guest address and reads the report block at 0x80300000.
// The sum alone is checked here; the values written by the mods come out as notes.
constexpr uint32_t hooked_address = harness::entry_address + 0x100;
constexpr uint32_t report = 0x80300000;  // where the mods write (see mods/live/live_log.h)

// addu v0, a0, a1; jr ra; nop — and its translation.
const uint32_t hooked_code[] = {0x00851021, 0x03E00008, 0x00000000};
// Adding as unsigned wraps at 32 bits, and S32 then sign-extends the sum into the 64-bit register,
// as addu does.
void hooked_add(uint8_t*, recomp_context* ctx) { ctx->r2 = S32(uint32_t(ctx->r4) + uint32_t(ctx->r5)); }

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An input file that cannot be opened goes in as an empty entry; the result covers only the
// writing of the container.
bool write_mod(const std::filesystem::path& container, const nlohmann::json& manifest, const std::filesystem::path& files) {
    const auto zip = tezo_test::make_zip({{"mod.json", manifest.dump(), {}},
                                          {"mod_syms.bin", read_file(files / "mod_syms.bin"), {}},
                                          {"mod_binary.bin", read_file(files / "mod_binary.bin"), {}}});
    std::ofstream out(container, std::ios::binary);
    out.write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    return bool(out);
}

nlohmann::json manifest(const std::string& id) {
    return {{"game_id", "tezo"}, {"id", id}, {"display_name", id}, {"version", "1.0.0"},
            {"authors", {"harness"}}, {"minimum_recomp_version", "0.1.0"}};
}

void live_entry(uint8_t* rdram, recomp_context* ctx) {
    // Working on a copy leaves the caller's registers as they were.
    recomp_context c = *ctx;
    c.r4 = 20;
    c.r5 = 1;
    c.r29 = S32(0x80280000u);
    // The call goes through the runtime's lookup by address instead of naming hooked_add directly.
    // With 20 and 1 as arguments, r2 must come back as 21.
    get_function(int32_t(hooked_address))(rdram, &c);
    HARNESS_CHECK(c.r2 == 21, "the hooked function still computes its result");
    std::string log;
    const uint32_t count = recomp::guest::load_u32(rdram, report);
    // The word at +0 counts the log characters, which start at +0x20, one byte each. At most 16
    // are read, so a wild count cannot run the loop on.
    for (uint32_t i = 0; i < count && i < 16; ++i) log += char(recomp::guest::load_u8(rdram, report + 0x20 + i));
    harness::note("[live mods] hook order " + log);
    harness::note("[live mods] return hook read " + std::to_string(int32_t(recomp::guest::load_u32(rdram, report + 0x10))));
    harness::note("[live mods] event handled with " + std::to_string(int32_t(recomp::guest::load_u32(rdram, report + 0x18))));
    harness::note("[live mods] native library gave " + std::to_string(int32_t(recomp::guest::load_u32(rdram, report + 0x14))));
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(v64_live_mods) {
    harness::Scenario s;
    // The third value is the function's size in bytes: three words, 12.
    s.functions = {{harness::entry_address, live_entry}, {hooked_address, hooked_add, uint32_t(sizeof hooked_code)}};
    // This must equal the manifests' game_id.
    s.configure_game = [](recomp::GameEntry& game) { game.mod_game_id = "tezo"; };
    s.build_rom = [] {
        harness::RomBuilder rom;
        // The words land 0x100, 0x104 and 0x108 bytes past code_rom_offset, matching the guest
        // address registered above.
        for (size_t i = 0; i < std::size(hooked_code); ++i)
            rom.put_u32(harness::code_rom_offset + (hooked_address - harness::entry_address) + 4 * uint32_t(i), hooked_code[i]);
        return rom.build();
    };
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        const auto mods = dir / "mods";
        std::filesystem::create_directories(mods);
        nlohmann::json a = manifest("live_a");
        // The nested braces make an object: library name to a list of its functions. The name is
        // that of the copied file without ".so".
        a["native_libraries"] = {{"live_helper", {"helper_twice"}}};
        nlohmann::json b = manifest("live_b");
        // The id and version here must agree with live_a's own manifest, whose version is 1.0.0.
        b["dependencies"] = {"live_a:1.0.0"};
        std::error_code error;
        // A failed copy sets `error` instead of throwing. An existing file is not overwritten but
        // counts as a failure too.
        std::filesystem::copy_file(TEZO_LIVE_HELPER, mods / "live_helper.so", error);
        std::ofstream(dir / "mods.json") << nlohmann::json{{"mod_order", {"live_a", "live_b"}},
                                                           {"enabled_mods", {"live_a", "live_b"}}}.dump();
        // The first failure stops the chain, so the ROM is stored only once the library and both
        // mods are in place.
        return !error && write_mod(mods / "live_a.nrm", a, TEZO_LIVE_A_DIR) &&
               write_mod(mods / "live_b.nrm", b, TEZO_LIVE_B_DIR) && harness::store_rom(dir, rom);
    };
    return s;
}
