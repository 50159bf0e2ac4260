// The runtime functions mods import: heap, settings, version and paths, on guest memory.
#include "mod_test_util.h"

#include <recomp/guest_memory.h>
#include <recomp/heap.h>
#include <recomp/mods.h>
#include <recomp/game_registry.h>
#include <recomp/patches.h>
#include <recomp/save.h>

#include <n64os/lifecycle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/mman.h>

namespace {

using namespace recomp::mods;
using json = nlohmann::json;
namespace guest = recomp::guest;

// A private anonymous mapping over the guest's whole address range. Its pages read as zero and
// take host memory once touched, so a test can reserve the full range and use a few pages. The
// destructor gives the range back, and pointers into rdram end with it.
struct GuestMemory {
    uint8_t* rdram = static_cast<uint8_t*>(
        mmap(nullptr, guest::memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ~GuestMemory() { munmap(rdram, guest::memory_size); }
};

// The process's own context holds one mod with settings of every kind.
struct Exports : recomp_test::ModFolder {
    GuestMemory memory;
    // Copies the pointer out of memory, so memory has to stay declared above it: members are
    // initialised in declaration order.
    uint8_t* rdram = memory.rdram;
    size_t mod_index = 0;
    // Holds the context's lock for the whole setup. The scan opens the mod before its index is
    // looked up, and at() throws if the mod did not open. The heap starts at guest address
    // 0x81000000, which is rdram + 0x01000000 on the host, above the strings and out values the
    // tests place at 0x80100000.
    Exports() {
        std::lock_guard lock(mod_context_mutex);
        ModContext& c = get_mod_context();
        prepare(c);
        json m = recomp_test::mod_manifest("settings_mod");
        // The defaults are picked for their conversions: "d" has option index 3, 2.9 and -2.9 show
        // which way a fraction is dropped, and the two strings take 16 and 17 bytes with their
        // terminators.
        m["config_schema"] = {
            {"options",
             {{{"id", "mode"}, {"name", "Mode"}, {"type", "Enum"}, {"options", {"a", "b", "c", "d"}}, {"default", "d"}},
              {{"id", "up"}, {"name", "Up"}, {"type", "Number"}, {"min", -10}, {"max", 10}, {"default", 2.9}},
              {{"id", "down"}, {"name", "Down"}, {"type", "Number"}, {"min", -10}, {"max", 10}, {"default", -2.9}},
              {{"id", "s15"}, {"name", "S15"}, {"type", "String"}, {"default", "fifteen-bytes!!"}},
              {{"id", "s16"}, {"name", "S16"}, {"type", "String"}, {"default", "sixteen-bytes!!!"}}}}};
        recomp_test::write_zip_mod(mods / "settings.nrm", m);
        c.scan_mod_folder(mods);
        mod_index = c.opened_mods_by_id.at("settings_mod");
        recomp::register_heap_exports();
        register_config_exports();
        recomp::init_heap(rdram, 0x81000000);
    }
    // The context belongs to the process, so the mods are closed for the next test. The guest
    // memory is still mapped here, because members are destroyed after this body.
    ~Exports() {
        std::lock_guard lock(mod_context_mutex);
        get_mod_context().close_mods();
    }
    // Writes size() + 1 bytes, the last being the terminator, and returns the address so that the
    // call can stand as an argument. Going through store_u8 puts the bytes where guest loads look
    // for them.
    uint32_t string_at(uint32_t address, const std::string& s) {
        for (size_t i = 0; i <= s.size(); ++i) guest::store_u8(rdram, address + uint32_t(i), i < s.size() ? s[i] : 0);
        return address;
    }
    // Calls an export as guest code would: arguments in a0 to a2 (r4 to r6), results read from the
    // returned context, r2 for integers and f0 for doubles.
    recomp_context call(const char* name, uint64_t a0, uint64_t a1 = 0, uint64_t a2 = 0) {
        recomp_context ctx{};
        ctx.r4 = a0;
        ctx.r5 = a1;
        ctx.r6 = a2;
        // Plain exports are tried first. The extended ones also take the index of the calling mod,
        // which is how the settings and path calls know whose data to use.
        if (auto* f = recomp::overlays::get_base_export(name)) {
            f(rdram, &ctx);
        } else {
            recomp::overlays::get_ext_base_export(name)(rdram, &ctx, mod_index);
        }
        return ctx;
    }
};

TEST(ModExports, SettingsReadAsEachKind) {
    Exports e;
    const uint32_t id = 0x80100000;
    auto u32 = [&](const char* option) { return e.call("recomp_get_config_u32", e.string_at(id, option)).r2; };
    auto dbl = [&](const char* option) { return e.call("recomp_get_config_double", e.string_at(id, option)).f0.d; };
    // Numbers are cut toward zero: 2.9 gives 2, and -2.9 gives -2, not -3, sign-extended to 64
    // bits as a MIPS register holds it.
    EXPECT_EQ(u32("up"), 2u);
    EXPECT_EQ(u32("down"), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(u32("mode"), 3u);
    // A string setting read as a number gives the same 0 as an unknown id.
    EXPECT_EQ(u32("s15"), 0u);
    EXPECT_EQ(u32("unknown"), 0u);
    EXPECT_EQ(dbl("mode"), 3.0);
    EXPECT_EQ(dbl("up"), 2.9);
    // -0.0 == 0.0 holds, so the sign bit is checked separately.
    EXPECT_TRUE(dbl("s15") == 0.0 && !std::signbit(dbl("s15")));

    const recomp::heap::Diagnostics before = recomp::heap::get_diagnostics(e.rdram + 0x01000000);
    // An option of another kind yields a null address instead of its text.
    EXPECT_EQ(e.call("recomp_get_config_string", e.string_at(id, "up")).r2, 0u);
    EXPECT_EQ(recomp::heap::get_diagnostics(e.rdram + 0x01000000).allocated, before.allocated);  // nothing allocated
    for (const char* option : {"s15", "s16"}) {
        const gpr v0 = e.call("recomp_get_config_string", e.string_at(id, option)).r2;
        ASSERT_NE(v0, 0u);
        EXPECT_EQ(v0 >> 32, 0xFFFFFFFFu);  // sign-extended guest address
        EXPECT_EQ(guest::load_string(e.rdram, uint32_t(v0)), option == std::string("s15") ? "fifteen-bytes!!" : "sixteen-bytes!!!");
        // Strictly above the heap's start, since the allocator's own record sits there.
        EXPECT_GT(uint32_t(v0), 0x81000000u);
        e.call("recomp_free_config_string", v0);
    }
    // Freeing null is accepted and leaves the allocated total as it was before the strings.
    e.call("recomp_free_config_string", 0);
    EXPECT_EQ(recomp::heap::get_diagnostics(e.rdram + 0x01000000).allocated, before.allocated);
}

TEST(ModExports, HeapVersionAndPaths) {
    Exports e;
    const gpr block = e.call("recomp_alloc", 100).r2;
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % 16, 0u);
    // A request too large for the heap returns null and the run goes on; the two frees below still
    // work.
    EXPECT_EQ(e.call("recomp_alloc", 0x7FFFFFFF).r2, 0u);
    e.call("recomp_free", block);
    e.call("recomp_free", 0);

    e.call("recomp_get_mod_version", 0x80100000, 0x80100004, 0x80100008);
    EXPECT_EQ(guest::load_u32(e.rdram, 0x80100000), 1u);
    EXPECT_EQ(guest::load_u32(e.rdram, 0x80100004), 0u);
    EXPECT_EQ(guest::load_u32(e.rdram, 0x80100008), 0u);

    const gpr path = e.call("recomp_get_mod_file_path", 0).r2;
    EXPECT_EQ(guest::load_string(e.rdram, uint32_t(path)), (e.mods / "settings.nrm").string());
}

// A mod picks its save file by name: one plain file name, kept under the mod's own folder of
// the saves folder; any other name leaves the current file in place.
TEST(ModExports, SaveFileNamesStayInsideTheModsSaveFolder) {
    Exports e;
    // The saves folder is found under the config path, so the path is registered before saving
    // starts.
    recomp::register_config_path(e.dir.path());
    recomp::init_saving_for(nullptr, u8"exports_test", recomp::SaveType::AllowAll);
    const std::filesystem::path saves = e.dir.path() / "saves";
    ASSERT_EQ(n64os::get_save_file_path(), saves / "exports_test.bin");
    for (const char* name : {"../escape", "/abs", "a/b", "..", ""}) {
        e.call("recomp_change_save_file", e.string_at(0x80100000, name));
        EXPECT_EQ(n64os::get_save_file_path(), saves / "exports_test.bin") << name;
    }
    e.call("recomp_change_save_file", e.string_at(0x80100000, "slot_b"));
    // An accepted name gets the mod's id as its folder and ".bin" as its extension.
    EXPECT_EQ(n64os::get_save_file_path(), saves / "settings_mod" / "slot_b.bin");
    // The exit request has to come before the join, which waits for the saving thread to finish.
    // The reset then clears the state for later tests in this process.
    n64os::request_exit();
    n64os::join_saving_thread();
    n64os::reset_for_restart();
}

TEST(ModExportsDeathTest, BadAddressesEndTheRunNamingTheExport) {
    // In this style GoogleTest starts the test binary again for the child, so the fixture and the
    // lines ahead of the checked statement run there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Exports e;
    EXPECT_EXIT(e.call("recomp_get_mod_version", 0x80100000, 0x10, 0x80100008), testing::ExitedWithCode(1),
                "recomp_get_mod_version");
    EXPECT_EXIT(e.call("recomp_get_config_u32", 0xA0000000u), testing::ExitedWithCode(1), "recomp_get_config_u32");
    // A valid guest address, but below the heap's start at 0x81000000, so no block can lie there.
    EXPECT_EXIT(e.call("recomp_free", 0x80100000), testing::ExitedWithCode(1), "recomp_free");
}

// A mod that writes to a block after freeing it overwrites the heap's links, which live in guest
// memory: the next call that would follow them ends the run naming the damage and the mod.
TEST(ModExportsDeathTest, AHeapDamagedByAModEndsTheRunNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Exports e;
    // The message names the export that met the damage and the mod calling it.
    const char* expected = "Mod heap corruption found in recomp_alloc called by mod \"settings_mod\"";
    const std::vector<std::pair<const char*, uint32_t>> writes = {
        {"the first word of a freed block", 0x02000000u},   // its next free link, inside the reservation
        {"the first word of a freed block", 0xFFFFFFF0u},   // past the 4 GiB reservation
        {"the word in front of a freed block", 0x40000000u},  // its size, past the region
    };
    for (const auto& [what, value] : writes) {
        SCOPED_TRACE(what);
        // Two blocks are taken and the second is given back, so a live block remains in the heap
        // when the damage is done.
        const uint32_t kept = uint32_t(e.call("recomp_alloc", 100).r2);
        const uint32_t freed = uint32_t(e.call("recomp_alloc", 100).r2);
        ASSERT_NE(freed, 0u);
        e.call("recomp_free", freed);
        // The size word lies 8 bytes in front of the block's address. The std::string makes this
        // compare text, not pointers.
        const uint32_t at = std::string(what) == "the word in front of a freed block" ? freed - 8 : freed;
        // The allocation that ends the run happens in the child. The parent's heap carries the
        // damage too, so the old word is put back before kept is freed and the next case starts.
        const uint32_t before = guest::load_u32(e.rdram, at);
        guest::store_u32(e.rdram, at, value);
        EXPECT_EXIT(e.call("recomp_alloc", 100), testing::ExitedWithCode(1), expected);
        guest::store_u32(e.rdram, at, before);
        e.call("recomp_free", kept);
    }
    // The allocator's record at the region's start, widened past guest memory.
    const uint32_t record = recomp::mod_heap_start();
    guest::store_u32(e.rdram, record + 132, 0x7FFFFFE0u);
    EXPECT_EXIT(e.call("recomp_alloc", 100), testing::ExitedWithCode(1), expected);
}

}  // namespace
