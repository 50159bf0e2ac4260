// Mods with MIPS code and no library: compiled at load, linked and reached by guest address.
#include "mod_test_util.h"
#include "tezo_test/process_maps.h"

#include <recomp/guest_memory.h>
#include <recomp/mods.h>
#include <recomp/overlays.h>

#include <gtest/gtest.h>
#include <v64ezadid/symbol_file.h>

#include <sys/mman.h>

namespace {

using namespace recomp::mods;
using Bytes = std::vector<uint8_t>;
namespace guest = recomp::guest;

// The MIPS syscall instruction, put in place of the usual lui as first word to make compiling
// fail.
constexpr uint32_t syscall_word = 0x0000000C;

// mod_main returns a0 plus its section's address (a relocated lui/addiu pair) and raises the
// mod's own event; the unnamed callback counts calls at 0x80100000.
struct LiveSymbols {
    Bytes symbols, binary;
    // Builds the two files of a code mod, the symbol file and the big-endian binary, with
    // first_word as the first instruction of mod_main. The hooks refer to the functions by index:
    // 0 is mod_main, 1 the counter, 2 the one that stores v0.
    explicit LiveSymbols(uint32_t first_word, const std::vector<V64Ezadid::FunctionHook>& hooks = {}) {
        const std::vector<uint32_t> words = {
            first_word, 0x24420000,  // lui v0, %hi(section); addiu v0, v0, %lo(section)
            0x0C000000, 0x00441021,  // jal ev; addu v0, v0, a0
            0x03E00008, 0,           // jr ra
            0x3C088010, 0x8D090000, 0x25290001, 0xAD090000, 0x03E00008, 0,  // count += 1
            0x3C088010, 0xAD020004, 0x03E00008, 0,                          // *0x80100004 = v0
        };
        for (uint32_t w : words) {
            // Most significant byte first, as MIPS code is stored: 0x24420000 becomes 24 42 00 00.
            for (int shift = 24; shift >= 0; shift -= 8) binary.push_back(uint8_t(w >> shift));
        }
        V64Ezadid::Context c;
        V64Ezadid::Section& s = c.sections.emplace_back();
        s.ram_addr = 0x80400000;
        s.size = uint32_t(binary.size());
        s.executable = true;
        s.relocatable = true;
        // The relocations cover the first three words. 5 and 6 are the MIPS HI16 and LO16 types
        // for the lui/addiu pair, 4 is the 26-bit jump target. The jal refers to event 0 instead
        // of a section address.
        s.relocs = {{0x80400000, 0, 0, 0, 5, false}, {0x80400004, 0, 0, 0, 6, false},
                    {0x80400008, 0, 0, V64Ezadid::SectionEvent, 4, true}};
        c.section_functions.emplace_back();
        // The functions start at 0, 0x18 and 0x30 and have 6, 6 and 4 words, which adds up to the
        // 16 words of the binary. Their word lists are zeros of the right length, since the
        // instructions are in the binary; a change to the code above must keep these sizes in
        // step.
        for (uint32_t f = 0; f < 3; ++f) {
            V64Ezadid::Function& fn = c.functions.emplace_back();
            fn.vram = 0x80400000 + 0x18 * f;
            fn.rom = 0x18 * f;
            fn.words.assign(f == 2 ? 4 : 6, 0);
            fn.name = f == 0 ? "mod_main" : "";
            c.section_functions[0].push_back(f);
        }
        c.exported_funcs = {0};
        // The name "." stands for the mod itself, so it can subscribe to the event it declares.
        c.add_dependency(".");
        c.add_event_symbol("ev");
        size_t event = 0;
        // Fills in event, which the callback below needs, so the two steps cannot be swapped.
        c.add_dependency_event("ev", 0, event);
        c.callbacks.push_back(V64Ezadid::Callback{1, event});
        c.hooks = hooks;
        symbols = V64Ezadid::symbols_to_bin_v1(c);
    }
};

struct LiveMod : recomp_test::ModFolder {
    uint8_t* rdram = static_cast<uint8_t*>(
        mmap(nullptr, guest::memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    recomp::GameEntry game;
    // Has to be the game the test manifests belong to.
    LiveMod() { game.mod_game_id = "tezo"; }
    // Mods are unloaded, then closed, under the context's lock. The guest memory goes last,
    // because the loaded section was placed in it.
    ~LiveMod() {
        {
            std::lock_guard lock(mod_context_mutex);
            get_mod_context().unload_mods();
            get_mod_context().close_mods();
        }
        munmap(rdram, guest::memory_size);
    }
    // Packs the mod, opens it and loads it at 0x81000000, returning the load errors, empty on
    // success. That address differs from the link address 0x80400000, so code whose relocations
    // were not applied gives a wrong result.
    std::vector<ModLoadErrorDetails> load(uint32_t first_word, const std::vector<V64Ezadid::FunctionHook>& hooks = {}) {
        nlohmann::json m = recomp_test::mod_manifest("live");
        m["minimum_recomp_version"] = "0.0.0";
        const LiveSymbols code(first_word, hooks);
        recomp_test::write_zip_mod(mods / "live.nrm", m,
                                   {{"mod_syms.bin", std::string(code.symbols.begin(), code.symbols.end()), {}},
                                    {"mod_binary.bin", std::string(code.binary.begin(), code.binary.end()), {}}});
        std::lock_guard lock(mod_context_mutex);
        ModContext& c = get_mod_context();
        prepare(c);
        c.scan_mod_folder(mods);
        c.load_mods_config();
        uint32_t ram_used = 0;
        return c.load_mods(game, rdram, 0x81000000, ram_used);
    }
};

TEST(LiveMods, CompiledAtLoadLinkedAndReachedThroughTheLookup) {
    LiveMod m;
    const auto errors = m.load(0x3C020000);
    ASSERT_TRUE(errors.empty()) << errors[0].error_param;
    // mod_main is the section's first function, so its address is the load address itself.
    recomp_func_t* main = recomp::overlays::find_function(static_cast<int32_t>(0x81000000u));
    ASSERT_NE(main, nullptr);
    recomp_context ctx{};
    recomp_context_init(&ctx);
    ctx.r4 = 5;
    main(m.rdram, &ctx);
    // v0 is 0x81000000 + 5, sign-extended from 32 bits.
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF81000005ull);  // placed at 0x81000000, not at its link address
    uint32_t count = 0;
    // Guest address 0x80100000 on the host. The counter reads 1 because mod_main raised the event
    // once and its callback ran.
    std::memcpy(&count, m.rdram + 0x100000, 4);
    EXPECT_EQ(count, 1u);
    // The compiled code and its call shims are never writable while they can run.
    EXPECT_EQ(tezo_test::writable_and_executable_mappings(), "");
}

TEST(LiveMods, CodeThatCannotBeCompiledFailsTheMod) {
    LiveMod m;
    const auto errors = m.load(syscall_word);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].mod_id, "live");
    EXPECT_EQ(errors[0].error, ModLoadError::FailedToLoadModCode);
    EXPECT_EQ(errors[0].error_param, "Failed to recompile mod");
}

}  // namespace

// ---- Hooks on base functions: the hooked function compiled again from the ROM ----

#include <recomp/rom_image.h>

extern "C" void twin_function_a(uint8_t* rdram, recomp_context* ctx);
extern "C" void twin_function_b(uint8_t* rdram, recomp_context* ctx);

namespace {

// One code section at ROM 0x1000, RAM 0x80000400: twin_function_a's MIPS code (16 bytes), a
// function the runtime replaces (size 0), and one whose size runs past the image.
FuncEntry hook_funcs[] = {{twin_function_a, 0, 16}, {twin_function_b, 0x10, 0}, {twin_function_b, 0x20, 0x1000}};
// An array cannot be empty in C++, so it has one unused element and the section gives a count of
// 0.
RelocEntry no_relocs[1] = {};
SectionTableEntry hook_sections[] = {{0x1000, 0x80000400, 0x30, hook_funcs, 3, no_relocs, 0, 0}};
const int32_t no_overlays[] = {-1};

// Registers the base program and supplies a ROM image ending at 0x1030, exactly where the section
// ends. The third function starts at ROM 0x1020 and claims 0x1000 bytes, so it reaches past that
// end. This has to run before a mod with hooks is loaded, as loading looks the functions up.
void install_base_program() {
    recomp::overlays::register_overlays({hook_sections, 1, 1}, {no_overlays, 1});
    recomp::overlays::init_overlays();
    Bytes rom(0x1030, 0);
    const uint32_t code[] = {0x00851021, 0x00861826, 0x03E00008, 0xAFA20000};  // addu; xor; jr ra; sw v0, 0(sp)
    // Splits the words into big-endian bytes: for i = 1 the shift is 16, giving 0x85 from
    // 0x00851021.
    for (size_t i = 0; i < 16; ++i) rom[0x1000 + i] = uint8_t(code[i / 4] >> (24 - 8 * (i % 4)));
    recomp::set_rom_contents(std::move(rom));
}

V64Ezadid::FunctionHook hook(uint32_t func, uint32_t rom, uint32_t vram, bool at_return) {
    return {func, rom, vram, at_return ? uint32_t(V64Ezadid::HookFlags::AtReturn) : 0u};
}

TEST(HookRegeneration, AHookedBaseFunctionRunsItsHooksAroundItsOwnCode) {
    install_base_program();
    LiveMod m;
    // The counter runs on entry and the function storing v0 runs at return, so the two words in
    // guest memory tell the hooks apart.
    const auto errors = m.load(0x3C020000, {hook(1, 0x1000, 0x80000400, false), hook(2, 0x1000, 0x80000400, true)});
    ASSERT_TRUE(errors.empty()) << errors[0].error_param;
    recomp_context ctx{};
    recomp_context_init(&ctx);
    ctx.r4 = 40;
    ctx.r5 = 2;
    // The code's last instruction stores v0 at sp, so sp must point into guest memory.
    ctx.r29 = 0xFFFFFFFF80200000ull;
    // Being volatile, the pointer is read at run time and the call goes to the function's real
    // address. A body inlined by the compiler would run without the hooks.
    auto* volatile original = &twin_function_a;
    original(m.rdram, &ctx);
    EXPECT_EQ(ctx.r2, 42u);
    uint32_t entry_count = 0, seen_at_return = 0;
    std::memcpy(&entry_count, m.rdram + 0x100000, 4);
    std::memcpy(&seen_at_return, m.rdram + 0x100004, 4);
    // mod_main is not called in this test, so the event is not raised and the count comes from the
    // entry hook alone.
    EXPECT_EQ(entry_count, 1u);
    // The return hook saw the finished sum, 40 + 2; v0 was still unset on entry.
    EXPECT_EQ(seen_at_return, 42u);
}

TEST(HookRegeneration, HooksThatCannotBeServedFailWithTheirLocation) {
    struct Case {
        const char* name;
        V64Ezadid::FunctionHook hook;
        std::string expected;
    };
    // Two kinds of refusal: no function starts at the given place, or one does but its code cannot
    // be compiled again, being of size 0 or running past the image.
    const Case cases[] = {
        {"no such section", hook(1, 0x2000, 0x80000450, false), "Function to be hooked does not exist:section: 0x2000 func: 0x80000450"},
        {"not a function start", hook(1, 0x1000, 0x80000404, false), "Function to be hooked does not exist:section: 0x1000 func: 0x80000404"},
        {"replaced by the runtime", hook(1, 0x1000, 0x80000410, true), "Function is not hookable:section: 0x1000 func: 0x80000410"},
        {"code past the image", hook(1, 0x1000, 0x80000420, false), "Function is not hookable:section: 0x1000 func: 0x80000420"},
    };
    install_base_program();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so the failed mod is unloaded and closed before the next
        // load.
        LiveMod m;
        const auto errors = m.load(0x3C020000, {c.hook});
        ASSERT_EQ(errors.size(), 1u);
        // A hook failure carries no mod id; the location in the message identifies it.
        EXPECT_EQ(errors[0].mod_id, "");
        EXPECT_EQ(errors[0].error, ModLoadError::FailedToLoadModCode);
        EXPECT_EQ(errors[0].error_param, c.expected);
    }
}

}  // namespace
