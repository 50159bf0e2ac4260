// The load pipeline's failures and its ROM patch, on mods the tests write; native library names.
#include "mod_test_util.h"

#include <recomp/mods.h>
#include <recomp/rom_image.h>

#include <gtest/gtest.h>
#include <tezo_test/bps_writer.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace recomp::mods;
using Bytes = std::vector<uint8_t>;

nlohmann::json manifest(const std::string& id, const std::string& version = "1.0.0") {
    nlohmann::json m = recomp_test::mod_manifest(id);
    m["version"] = version;
    m["minimum_recomp_version"] = "0.0.0";
    return m;
}

struct Loader : recomp_test::ModFolder {
    ModContext context;
    recomp::GameEntry game;
    Loader() {
        prepare(context);
        game.mod_game_id = "tezo";
    }
    void add(const std::string& file, const nlohmann::json& m, std::vector<tezo_test::ZipMember> extra = {}) {
        recomp_test::write_zip_mod(mods / file, m, std::move(extra));
    }
    std::vector<ModLoadErrorDetails> load() {
        context.scan_mod_folder(mods);
        context.load_mods_config();
        uint32_t ram_used = 99;
        auto errors = context.load_mods(game, nullptr, 0x81000000, ram_used);
        EXPECT_EQ(ram_used, 0u);
        return errors;
    }
};

std::string text_of(const std::vector<ModLoadErrorDetails>& errors) {
    std::vector<std::string> lines;
    for (const auto& e : errors) lines.push_back(e.mod_id + ": " + error_to_string(e.error) + " (" + e.error_param + ")");
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

tezo_test::ZipMember member(const std::string& name, const Bytes& bytes) {
    return {name, std::string(bytes.begin(), bytes.end()), {}};
}

const Bytes rom{'R', 'O', 'M', '!', 0, 1, 2, 3};
const Bytes patched_rom{'R', 'O', 'M', '?', 0, 1, 2, 3};

Bytes good_patch() {
    return tezo_test::BpsWriter(8, 8).source_read(3).target_read(Bytes{'?'}).source_copy(4, 4).finish(rom, patched_rom);
}

TEST(ModLoading, FailuresOfEachPhaseAreReportedPerMod) {
    struct Case {
        const char* name;
        std::function<void(Loader&)> setup;
        std::string expected;
    };
    const Case cases[] = {
        {"newer project version",
         [](Loader& l) {
             auto m = manifest("needs_new");
             m["minimum_recomp_version"] = "0.0.1";
             l.add("a.nrm", m);
         },
         "needs_new: Mod requires a newer version of this project (0.0.1)\n"},
        {"missing and old dependencies",
         [](Loader& l) {
             auto a = manifest("a");
             a["dependencies"] = {"gone:1.0.0", "x:1.2.0"};
             auto b = manifest("b");
             b["optional_dependencies"] = {"x:9.0.0"};  // optional: not examined
             l.add("a.nrm", a);
             l.add("b.nrm", b);
             l.add("x.nrm", manifest("x", "1.1.9"));
         },
         "a: Missing dependency (gone)\na: Wrong dependency version (requires mod \"x\" 1.2.0, got 1.1.9)\n"},
        {"two ROM patches",
         [](Loader& l) {
             l.add("p1.nrm", manifest("p1"), {member("patch.bps", good_patch())});
             l.add("p2.nrm", manifest("p2"), {member("patch.bps", good_patch())});
         },
         "p2: ROM patch mod conflict (conflicts with p1!)\n"},
        {"patch that does not apply",
         [](Loader& l) { l.add("p.nrm", manifest("p"), {member("patch.bps", Bytes{'B', 'P', 'S', '1'})}); },
         "p: Invalid ROM patch ()\n"},
        {"game not registered for mods", [](Loader& l) { l.game.mod_game_id = "other"; }, "other: Invalid game ()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recomp::set_rom_contents(Bytes(rom));
        Loader l;
        c.setup(l);
        auto errors = l.load();
        if (std::string_view(c.name) == "two ROM patches") {
            // Which one is first depends on the folder order: check the shape.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].error, ModLoadError::RomPatchModConflict);
            const std::string first = errors[0].mod_id == "p1" ? "p2" : "p1";
            EXPECT_EQ(errors[0].error_param, "conflicts with " + first + "!");
        } else {
            EXPECT_EQ(text_of(errors), c.expected);
        }
        EXPECT_TRUE(l.context.loaded_mods_by_id.empty());  // unloaded after the failure
        EXPECT_EQ(l.context.loaded_game_index, no_index);
        EXPECT_EQ(Bytes(recomp::get_rom().begin(), recomp::get_rom().end()), rom);
    }
}

TEST(ModLoading, ARomPatchModIsAppliedAndDisabledModsAreIgnored) {
    recomp::set_rom_contents(Bytes(rom));
    Loader l;
    l.add("p.nrm", manifest("p"), {member("patch.bps", good_patch())});
    auto a = manifest("off");
    a["dependencies"] = {"gone"};
    l.add("off.nrm", a);
    recomp_test::write_text(l.dir.path() / "mods.json",
                            nlohmann::json{{"enabled_mods", {"p"}}, {"mod_order", {"p", "off"}}}.dump());
    l.context.scan_mod_folder(l.mods);
    l.context.load_mods_config();
    l.context.enable_mod("off", false, false);
    uint32_t ram_used = 0;
    EXPECT_TRUE(l.context.load_mods(l.game, nullptr, 0x81000000, ram_used).empty());
    EXPECT_EQ(Bytes(recomp::get_rom().begin(), recomp::get_rom().end()), patched_rom);
    EXPECT_EQ(l.context.loaded_game_index, 0u);
    EXPECT_EQ(recomp::mods::num_hook_slots(), 0u);
    l.context.unload_mods();
}

TEST(ModLoading, NativeLibraryNamesMustBePlainFileNames) {
    Loader l;
    l.add("n.nrm", manifest("n"));
    l.context.scan_mod_folder(l.mods);
    ModHandle& mod = l.context.opened_mods.at(0);
    // A library of this name exists on every system: a bare or relative name must not reach it.
    for (const std::string name : {"../n", "/usr/lib/x86_64-linux-gnu/libc", "sub/n", "", ".", "..", "libc"}) {
        std::string param;
        EXPECT_EQ(mod.load_native_library(NativeLibraryManifest{name, {}}, param), CodeModLoadError::LibraryLoadFailed)
            << name;
        EXPECT_EQ(param, name + ".so");
    }
}

int original_calls = 0;
int replacement_calls = 0;
__attribute__((noinline, aligned(16))) void original(uint8_t*, recomp_context*) {
    asm volatile("");
    ++original_calls;
}
__attribute__((noinline)) void replacement(uint8_t*, recomp_context*) { ++replacement_calls; }

TEST(ModLoading, PatchedFunctionsJumpToTheirReplacementAndComeBack) {
    PatchData data;
    data.replaced_bytes.assign(reinterpret_cast<const uint8_t*>(&original), reinterpret_cast<const uint8_t*>(&original) + 16);
    patch_func(original, replacement);
    auto* volatile call = &original;
    call(nullptr, nullptr);
    EXPECT_EQ(replacement_calls, 1);
    EXPECT_EQ(original_calls, 0);
    unpatch_func(original, data);
    call(nullptr, nullptr);
    EXPECT_EQ(original_calls, 1);
}

// Patching rewrites a function while other threads run code on the same page: the page stays
// executable throughout. A page of our own holds the patched entry and, after it, a function
// another thread calls all the while; a page left writable but not executable stops that thread.
TEST(ModLoadingDeathTest, CodeBesideAPatchedFunctionRunsWhileItIsPatched) {
    EXPECT_EXIT(
        {
            const size_t page_size = static_cast<size_t>(getpagesize());
            auto* page = static_cast<uint8_t*>(
                mmap(nullptr, page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            std::memset(page, 0xC3, 64);  // ret: the entry to patch, and the neighbour at 32
            mprotect(page, page_size, PROT_READ | PROT_EXEC);
            auto* entry = reinterpret_cast<recomp_func_t*>(page);
            auto* neighbour = reinterpret_cast<void (*)()>(page + 32);
            PatchData data;
            data.replaced_bytes.assign(page, page + 16);
            std::atomic<bool> running{true};
            std::atomic<uint64_t> calls{0};
            std::thread other([&] {
                while (running.load(std::memory_order_relaxed)) {
                    neighbour();
                    calls.fetch_add(1, std::memory_order_relaxed);
                }
            });
            for (int i = 0; i < 4000 || calls.load() < 1000; ++i) {
                patch_func(entry, replacement);
                unpatch_func(entry, data);
            }
            running = false;
            other.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// ---- Placing a code mod's sections in guest memory ----

#include <recomp/guest_memory.h>
#include <v64ezadid/symbol_file.h>

#include <sys/mman.h>

namespace {

struct Placement : Loader {
    uint8_t* rdram = static_cast<uint8_t*>(mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ~Placement() { munmap(rdram, recomp::guest::memory_size); }

    // A code mod whose sections have these sizes (bss after), each linked at 0x80400000 + 0x10000 * i,
    // its bytes at 0x100 * i in the binary.
    ModHandle& mod(const std::string& id, const std::vector<std::pair<uint32_t, uint32_t>>& sizes,
                   const std::function<void(V64Ezadid::Context&, Bytes&)>& edit = {}) {
        V64Ezadid::Context c;
        Bytes binary;
        for (size_t i = 0; i < sizes.size(); ++i) {
            V64Ezadid::Section& s = c.sections.emplace_back();
            s.rom_addr = uint32_t(binary.size());
            s.ram_addr = 0x80400000 + 0x10000 * uint32_t(i);
            s.size = sizes[i].first;
            s.bss_size = sizes[i].second;
            c.section_functions.emplace_back();
            for (uint32_t b = 0; b < s.size; ++b) binary.push_back(uint8_t(b + i));
        }
        if (edit) edit(c, binary);
        add(id + ".nrm", manifest(id), {member("mod_syms.bin", V64Ezadid::symbols_to_bin_v1(c)), member("mod_binary.bin", binary)});
        context.scan_mod_folder(mods);
        return context.opened_mods.back();
    }
    CodeModLoadError init(ModHandle& m, int32_t at, uint32_t& used) {
        std::string param;
        return context.init_mod_code(rdram, {}, m, at, true, used, param);
    }
};

TEST(ModPlacement, SectionsFollowOneAnotherWithAGapAndRelocationsMoveWords) {
    Placement p;
    ModHandle& first = p.mod("first", {{0x1234, 0}, {0x10, 0x20}}, [](V64Ezadid::Context& c, Bytes& binary) {
        // The first word of section 0 points at 0x8 bytes into section 1.
        const uint32_t word = 0x80410008;
        for (int b = 0; b < 4; ++b) binary[b] = uint8_t(word >> (24 - 8 * b));
        c.sections[0].relocs.push_back(V64Ezadid::Reloc{0x80400000, 8, 0, 1, 2, false});
    });
    uint32_t used = 0;
    ASSERT_EQ(p.init(first, 0x81000000, used), CodeModLoadError::Good);
    EXPECT_EQ(first.section_load_addresses, (std::vector<int32_t>{int32_t(0x81000000), int32_t(0x81001640)}));
    EXPECT_EQ(used, 0x1A70u);
    EXPECT_EQ(recomp::guest::load_u32(p.rdram, 0x81000000), 0x81001648u);
    EXPECT_EQ(recomp::guest::load_u8(p.rdram, 0x81000005), 5u);
    EXPECT_EQ(recomp::guest::load_u8(p.rdram, 0x81001641), 2u);  // section 1's bytes start at i = 1
    EXPECT_EQ(recomp::guest::load_u8(p.rdram, 0x8100165F), 0u);  // bss cleared
}

TEST(ModPlacement, PlacementThatDoesNotFitIsRefused) {
    struct Case {
        const char* name;
        int32_t at;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
        std::function<void(V64Ezadid::Context&, Bytes&)> edit;
    };
    const Case cases[] = {
        {"bytes past the binary", int32_t(0x81000000), {{0x20, 0}},
         [](V64Ezadid::Context& c, Bytes&) { c.sections[0].size = 0x40; }},
        {"past the end of guest memory", int32_t(0x9FFFFF00), {{0x80, 0x100}}, {}},
        {"a gap that passes the window", int32_t(0x9FFFFC00), {{0x80, 0}}, {}},
        {"below guest memory", int32_t(0x10000000), {{0x10, 0}}, {}},
        {"relocation outside its section", int32_t(0x81000000), {{0x20, 0}},
         [](V64Ezadid::Context& c, Bytes&) { c.sections[0].relocs.push_back(V64Ezadid::Reloc{0x80400020, 0, 0, 0, 2, false}); }},
        {"relocation before its section", int32_t(0x81000000), {{0x20, 0}},
         [](V64Ezadid::Context& c, Bytes&) { c.sections[0].relocs.push_back(V64Ezadid::Reloc{0x803FFFFC, 0, 0, 0, 2, false}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placement p;
        uint32_t used = 0;
        EXPECT_EQ(p.init(p.mod("m", c.sizes, c.edit), c.at, used), CodeModLoadError::SymbolFileParseFailed);
    }
}

}  // namespace
