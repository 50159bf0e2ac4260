// Offline mods: a container x.offline.nrm with its library x.offline.so beside it, loaded,
// linked (an extended export through a shim, the mod's own event) and reached by guest address.
#include "mod_test_util.h"

#include <recomp/guest_memory.h>
#include <recomp/overlays.h>
#include <recomp/mods.h>

#include <gtest/gtest.h>
#include <v64ezadid/symbol_file.h>

#include <sys/mman.h>

namespace {

using namespace recomp::mods;
using Bytes = std::vector<uint8_t>;
namespace guest = recomp::guest;

// Two sections; mod_main and an unnamed callback in the first; an import of an extended export;
// an event of its own with that callback registered for it.
Bytes offline_symbols(size_t sections = 2) {
    V64Ezadid::Context c;
    for (uint32_t i = 0; i < sections; ++i) {
        V64Ezadid::Section& s = c.sections.emplace_back();
        s.rom_addr = 0x10 * i;
        s.ram_addr = 0x80400000 + 0x1000 * i;
        s.size = 0x10;
        c.section_functions.emplace_back();
    }
    for (uint32_t f = 0; f < 2; ++f) {
        V64Ezadid::Function& fn = c.functions.emplace_back();
        fn.vram = 0x80400000 + 8 * f;
        fn.rom = 8 * f;
        fn.words.assign(2, 0);
        fn.name = f == 0 ? "mod_main" : "";
        c.section_functions[0].push_back(f);
    }
    c.exported_funcs = {0};  // the symbol file names exported functions only
    c.add_dependency("*");
    c.add_dependency(".");
    c.add_import_symbol("recomp_get_config_u32", 0);
    c.add_event_symbol("ev");
    size_t event = 0;
    c.add_dependency_event("ev", 1, event);
    c.callbacks.push_back(V64Ezadid::Callback{1, event});
    return V64Ezadid::symbols_to_bin_v1(c);
}

struct Offline : recomp_test::ModFolder {
    uint8_t* rdram = static_cast<uint8_t*>(
        mmap(nullptr, guest::memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    recomp::GameEntry game;
    Offline() {
        game.mod_game_id = "tezo";
        recomp::register_heap_exports();
        register_config_exports();
    }
    ~Offline() {
        {
            std::lock_guard lock(mod_context_mutex);
            get_mod_context().unload_mods();
            get_mod_context().close_mods();
        }
        munmap(rdram, guest::memory_size);
    }
    void add(const std::string& container, const char* library, size_t sections = 2,
             const nlohmann::json& native_libraries = nullptr) {
        nlohmann::json m = recomp_test::mod_manifest("offline");
        if (!native_libraries.is_null()) m["native_libraries"] = native_libraries;
        m["minimum_recomp_version"] = "0.0.0";
        m["config_schema"] = {{"options", {{{"id", "up"}, {"name", "Up"}, {"type", "Number"}, {"min", 0}, {"max", 100}, {"default", 7}}}}};
        const Bytes symbols = offline_symbols(sections);
        recomp_test::write_zip_mod(mods / container, m,
                                   {{"mod_syms.bin", std::string(symbols.begin(), symbols.end()), {}},
                                    {"mod_binary.bin", std::string(0x20, '\0'), {}}});
        if (library != nullptr) {
            std::filesystem::path so = mods / container;
            so.replace_extension(".so");
            std::filesystem::copy_file(library, so);
        }
    }
    std::vector<ModLoadErrorDetails> load() {
        std::lock_guard lock(mod_context_mutex);
        ModContext& c = get_mod_context();
        prepare(c);
        c.scan_mod_folder(mods);
        c.load_mods_config();
        uint32_t ram_used = 0;
        return c.load_mods(game, rdram, 0x81000000, ram_used);
    }
};

TEST(OfflineMods, LoadLinkAndRunThroughTheLookup) {
    Offline o;
    o.add("x.offline.nrm", OFFLINE_MOD_GOOD);
    const auto errors = o.load();
    ASSERT_TRUE(errors.empty()) << errors[0].error_param;
    recomp_func_t* main = recomp::overlays::find_function(static_cast<int32_t>(0x81000000u));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(recomp::overlays::find_function(static_cast<int32_t>(0x81000008u)) != nullptr, true);
    recomp_context ctx{};
    const char option[] = "up";
    for (size_t i = 0; i < sizeof(option); ++i) guest::store_u8(o.rdram, 0x80200000 + uint32_t(i), uint8_t(option[i]));
    ctx.r4 = 0xFFFFFFFF80200000ull;
    main(o.rdram, &ctx);
    // The setting (through the shim that passes the mod's index) plus the first section's address.
    EXPECT_EQ(uint32_t(ctx.r2), 7u + 0x81000000u);
    uint32_t count = 0;
    std::memcpy(&count, o.rdram + 0x100000, 4);
    EXPECT_EQ(count, 1u);  // the event reached its callback
}

TEST(OfflineMods, LibrariesThatCannotServeAreRefused) {
    struct Case {
        const char* name;
        const char* container;
        const char* library;
        std::string expected;  // after the mod's folder
    };
    const Case cases[] = {
        {"no library", "x.offline.nrm", nullptr, "Failed to load offline mod library:{mods}/x.offline.so"},
        // The symbol file says two sections; the library's table holds one.
        {"short section table", "x.offline.nrm", OFFLINE_MOD_SHORT, "Failed to load offline mod library:{mods}/x.offline.so"},
        {"other API version", "x.offline.nrm", OFFLINE_MOD_V2, "Mod DLL has an unsupported API version:x.offline.so:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offline o;
        o.add(c.container, c.library);
        const auto errors = o.load();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].mod_id, "offline");
        EXPECT_EQ(errors[0].error, ModLoadError::FailedToLoadModCode);
        std::string expected = c.expected;
        if (auto at = expected.find("{mods}"); at != std::string::npos) expected.replace(at, 6, o.mods.string());
        EXPECT_EQ(errors[0].error_param, expected);
    }
}

// Native libraries a manifest lists, opened beside the container; their exports join the mod's.
TEST(OfflineMods, NativeLibrariesLoadOrReportWhy) {
    struct Case {
        const char* name;
        nlohmann::json listed;
        const char* library;  // copied to helper.so beside the container
        std::string expected;  // empty: loads
    };
    const Case cases[] = {
        {"loads", {{"helper", {"mod_main"}}}, OFFLINE_MOD_GOOD, ""},
        {"library missing", {{"helper", {"mod_main"}}}, nullptr, "Failed to load mod library:helper.so"},
        {"export missing", {{"helper", {"nope"}}}, OFFLINE_MOD_GOOD, "Failed to find native export:helper:nope"},
        {"export twice", {{"helper", {"mod_main", "mod_main"}}}, OFFLINE_MOD_GOOD, "Duplicate exports in mod:mod_main"},
        {"other API version", {{"helper", {"mod_main"}}}, OFFLINE_MOD_V2, "Mod DLL has an unsupported API version:helper.so:2"},
        {"name leaving the folder", {{"../helper", {"mod_main"}}}, OFFLINE_MOD_GOOD, "Failed to load mod library:../helper.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offline o;
        o.add("x.offline.nrm", OFFLINE_MOD_GOOD, 2, c.listed);
        if (c.library != nullptr) std::filesystem::copy_file(c.library, o.mods / "helper.so");
        // A library of the hostile name sits where "../" would reach.
        std::filesystem::copy_file(OFFLINE_MOD_GOOD, o.dir.path() / "helper.so");
        const auto errors = o.load();
        if (c.expected.empty()) {
            ASSERT_TRUE(errors.empty()) << errors[0].error_param;
            std::lock_guard lock(mod_context_mutex);
            GenericFunction f{static_cast<recomp_func_t*>(nullptr)};
            EXPECT_TRUE(get_mod_context().opened_mods.at(0).get_export_function("mod_main", f));
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].error_param, c.expected);
        }
    }
}

}  // namespace
