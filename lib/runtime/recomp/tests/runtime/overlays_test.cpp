#include <recomp.h>
#include <recomp/overlays.h>
#include <recomp/patches.h>

#include <gtest/gtest.h>

#include <n64os/messages.h>
#include <n64os/timers.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace recomp::overlays;

template <int N>
void fn(uint8_t*, recomp_context* ctx) {
    ctx->r2 = N;
}

// Two sections registered in the order the generator emits them (not sorted by ROM address):
// main (0x1050, 3 functions) and entry (0x1000, 1 function).
FuncEntry entry_funcs[] = {{fn<1>, 0, 0x38}};
FuncEntry main_funcs[] = {{fn<10>, 0x0, 0x20}, {fn<11>, 0x20, 0x40}, {fn<12>, 0xF1400, 0x90}};
SectionTableEntry sections[] = {
    {0x1050, 0x80000450, 0xF1490, main_funcs, 3, nullptr, 0, 5},
    {0x1000, 0x80000400, 0x50, entry_funcs, 1, nullptr, 0, 3},
};
const int32_t overlay_ids[] = {-1};

struct Overlays : ::testing::Test {
    void SetUp() override {
        register_overlays({sections, 2, 26}, {overlay_ids, 1});
        init_overlays();
    }
    static int32_t call(int32_t vram) {
        recomp_context ctx{};
        get_function(vram)(nullptr, &ctx);
        return static_cast<int32_t>(ctx.r2);
    }
};

TEST_F(Overlays, LoadsWholeSectionsInsideTheRomRange) {
    load_overlays(0x1000, static_cast<int32_t>(0x80000400u), 0x100000);
    EXPECT_EQ(num_loaded_functions(), 4u);
    // Every registered function answers at its own address.
    EXPECT_EQ(call(static_cast<int32_t>(0x80000400u)), 1);
    EXPECT_EQ(call(static_cast<int32_t>(0x80000450u)), 10);
    EXPECT_EQ(call(static_cast<int32_t>(0x80000470u)), 11);
    EXPECT_EQ(call(static_cast<int32_t>(0x800F1850u)), 12);

    init_overlays();
    load_overlays(0x1000, static_cast<int32_t>(0x80000400u), 0x50);
    EXPECT_EQ(num_loaded_functions(), 1u);  // only the entry section lies wholly inside
    init_overlays();
    load_overlays(0x1010, static_cast<int32_t>(0x80000410u), 0x100);
    EXPECT_EQ(num_loaded_functions(), 0u);  // entry starts before, main ends after
}

TEST_F(Overlays, LaterRegistrationWinsAndQueriesFindFunctions) {
    load_overlays(0x1000, static_cast<int32_t>(0x80000400u), 0x100000);
    add_loaded_function(static_cast<int32_t>(0x80000470u), fn<99>);
    EXPECT_EQ(call(static_cast<int32_t>(0x80000470u)), 99);
    EXPECT_EQ(find_function(static_cast<int32_t>(0x80000404u)), nullptr);

    EXPECT_EQ(get_func_by_section_index_function_offset(5, 0), &fn<10>);
    EXPECT_EQ(get_func_by_section_index_function_offset(5, 0x20), &fn<11>);
    EXPECT_EQ(get_func_by_section_index_function_offset(5, 0xF1490), nullptr);
    EXPECT_EQ(get_func_by_section_index_function_offset(5, 0x24), nullptr);
    FuncEntry e{};
    EXPECT_TRUE(get_func_entry_by_section_index_function_offset(5, 0xF1400, e));
    EXPECT_EQ(e.size, 0x90u);
    EXPECT_EQ(get_func_by_section_rom_function_vram(0x1050, 0x80000470u), &fn<11>);
    EXPECT_EQ(get_func_by_section_rom_function_vram(0x2000, 0x80000470u), nullptr);
    auto relocs = get_section_relocs(2);
    EXPECT_EQ(relocs.first, nullptr);
    EXPECT_EQ(relocs.second, 0u);

    EXPECT_TRUE(is_manual_patch_symbol(0x8F000000u));
    EXPECT_TRUE(is_manual_patch_symbol(0x8FFFFFFFu));
    EXPECT_FALSE(is_manual_patch_symbol(0x90000000u));
}

// A section has one number, its section index (3 and 5 here), whatever its position in the table
// sorted by ROM address (0 and 1): the ROM map gives it, every query takes it, and the address
// table mod code reads is indexed by it and stays where it is across game starts.
TEST_F(Overlays, SectionsAreNamedByTheirSectionIndexAlone) {
    const int32_t* table = get_section_addresses();
    struct Row {
        uint32_t rom;
        uint16_t index;
        uint32_t ram;
        uint32_t first_function_offset;
        recomp_func_t* first_function;
    };
    for (const Row& row : {Row{0x1000, 3, 0x80000400u, 0, fn<1>}, Row{0x1050, 5, 0x80000450u, 0, fn<10>}}) {
        SCOPED_TRACE(row.index);
        ASSERT_EQ(get_vrom_to_section_map().at(row.rom), row.index);
        EXPECT_EQ(table[row.index], static_cast<int32_t>(row.ram));
        EXPECT_EQ(get_section_ram_addr(row.index), static_cast<int32_t>(row.ram));
        EXPECT_EQ(get_func_by_section_index_function_offset(row.index, row.first_function_offset), row.first_function);
    }
    // Positions are no section numbers.
    for (uint16_t unknown : {0, 1, 2, 4, 6}) {
        EXPECT_EQ(get_section_ram_addr(unknown), 0) << unknown;
        EXPECT_EQ(get_func_by_section_index_function_offset(unknown, 0), nullptr) << unknown;
        EXPECT_EQ(table[unknown], 0) << unknown;
    }

    // Loading a section elsewhere moves its entry; a new start refills the same table.
    load_overlays(0x1050, static_cast<int32_t>(0x80200000u), 0xF1490);
    EXPECT_EQ(table[5], static_cast<int32_t>(0x80200000u));
    init_overlays();
    EXPECT_EQ(get_section_addresses(), table);
    EXPECT_EQ(table[5], static_cast<int32_t>(0x80000450u));
}

TEST_F(Overlays, MapSurvivesGrowthAndErasure) {
    // Many mod functions force rehashing; erasing through unload keeps the rest reachable.
    std::vector<uint32_t> addrs;
    for (uint32_t i = 0; i < 5000; ++i) {
        addrs.push_back(0x81000000u + i * 0x40);
        add_loaded_function(static_cast<int32_t>(addrs.back()), (i & 1) ? fn<2> : fn<3>);
    }
    load_overlays(0x1000, static_cast<int32_t>(0x80000400u), 0x100000);
    EXPECT_EQ(num_loaded_functions(), 5004u);
    unload_overlays(0x80000450u, 0xF1490);  // the main section, wholly inside
    EXPECT_EQ(find_function(static_cast<int32_t>(0x80000450u)), nullptr);
    EXPECT_EQ(call(static_cast<int32_t>(0x80000400u)), 1);
    for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(call(static_cast<int32_t>(addrs[i])), (i & 1) ? 2 : 3);
}

TEST_F(Overlays, OverlaysByIdMoveAndUnload) {
    // Overlay 0 is the entry section (position 0 once sorted).
    static const int32_t ids[] = {0};
    register_overlays({sections, 2, 26}, {ids, 1});
    init_overlays();
    load_overlay_by_id(0, 0x80000400u);
    EXPECT_EQ(call(static_cast<int32_t>(0x80000400u)), 1);
    unload_overlay_by_id(0);
    EXPECT_EQ(find_function(static_cast<int32_t>(0x80000400u)), nullptr);
    load_overlay_by_id(7, 0x80000400u);  // unknown id: nothing happens
    EXPECT_EQ(num_loaded_functions(), 0u);
}

TEST(Status, FrBitMovesOddRegistersAndOtherBitsAreFatal) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    auto* base = reinterpret_cast<uint8_t*>(&ctx);
    cop0_status_write(&ctx, RECOMP_STATUS_FR);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd) - base, 264);
    EXPECT_EQ(ctx.fr_mode, 1);
    cop0_status_write(&ctx, RECOMP_STATUS_FR);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd) - base, 264);
    ctx.f13.u32l = 0x12345678;
    EXPECT_EQ(*recomp_fpr_odd(&ctx, 13), 0x12345678u);
    cop0_status_write(&ctx, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd) - base, 260);
    EXPECT_EQ(ctx.fr_mode, 0);
}

TEST(StatusDeathTest, ChangingAnotherBitEndsTheProcess) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    EXPECT_EXIT(cop0_status_write(&ctx, 1), ::testing::ExitedWithCode(1), "");
    ctx.cop0_status = 0x80000000u;
    EXPECT_EQ(cop0_status_read(&ctx), 0xFFFFFFFF80000000ull);
}

using TrapsDeathTest = Overlays;

TEST_F(TrapsDeathTest, TrapsEndTheProcessWithTheirMessages) {
    load_overlays(0x1000, static_cast<int32_t>(0x80000400u), 0x100000);
    EXPECT_EXIT(get_function(static_cast<int32_t>(0x80000404u)), ::testing::ExitedWithCode(1),
                "Failed to find function at 0x80000404");
    EXPECT_EXIT(unload_overlays(0x80000500u, 0x100), ::testing::ExitedWithCode(1), "Cannot partially unload section");
}

TEST(TrapsOutputDeathTest, TrapMessagesGoToStdout) {
    // Death-test matchers see stderr only; route stdout there to check the texts.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            switch_error("func_80001234", 0x80001250u, 0x800F0000u);
        },
        ::testing::ExitedWithCode(1),
        "Switch-case out of bounds in func_80001234 at 0x80001250 for jump table at 0x800F0000");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            do_break(0x80002000u);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x80002000");
}

// A trap on a game thread while the clock threads run: the process must end with status 1, not
// wait on the queues the other threads are blocked on or still pushing into.
TEST(TrapsOutputDeathTest, ATrapEndsTheProcessWhileTheClockThreadsRun) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        n64os::init_timers(nullptr);
        std::thread pusher([] {
            for (;;) {
                n64os::enqueue_external_message(0x80001000, 1, false, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        pusher.detach();
        std::thread([] { do_break(0x80002000u); }).join();
        _exit(0);
    }
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the process was still running 30 s after the trap";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Patches, ExportsAndEventsWithoutPatches) {
    // A name of this test's own: the export table lives for the process, and other tests
    // register the runtime's exports in it.
    register_base_export("patches_test_export", fn<1>);
    register_base_export("patches_test_export", fn<2>);
    EXPECT_EQ(get_base_export("patches_test_export"), &fn<1>);
    EXPECT_EQ(get_base_export("nothing"), nullptr);
    EXPECT_EQ(get_ext_base_export("nothing"), nullptr);
    EXPECT_EQ(get_base_event_index("anything"), -1);
    EXPECT_EQ(num_base_events(), 0u);
    EXPECT_EQ(get_patch_section_ram_addr(0), -1);
    EXPECT_TRUE(get_patch_binary().empty());
    EXPECT_TRUE(get_base_patched_funcs().empty());
    EXPECT_EQ(get_func_by_section_index_function_offset(absolute_section_index, 0x8F000010u), nullptr);
}

// Registers patches, symbols, exports and events and counts the queries that answer wrongly.
int check_patch_registration() {
    static FuncEntry patch_funcs[] = {{fn<50>, 0, 8}, {fn<51>, 0x10, 8}};
    static SectionTableEntry patch_sections[] = {{0, 0x80801000u, 0x20, patch_funcs, 2, nullptr, 0, 0}};
    static const char data[] = {1, 2, 3, 4, 5};
    static FuncEntry base_funcs[] = {{fn<51>, 0, 4}, {fn<60>, 4, 4}};
    static SectionTableEntry base[] = {{0x1000, 0x80000400u, 0x10, base_funcs, 2, nullptr, 0, 0}};
    static const FunctionExport exports[] = {{"patched", 0x80801010u}, {"unknown", 0x80801004u}, {nullptr, 0}};
    static const char* const events[] = {"on_a", "on_b", "on_a", nullptr};
    static const ManualPatchSymbol symbols[] = {{0x8F000010u, fn<70>}, {0, nullptr}};
    register_patches(data, sizeof(data), patch_sections, 1);
    register_manual_patch_symbols(symbols);
    register_base_exports(exports);
    register_base_events(events);
    register_overlays({base, 1, 1}, {overlay_ids, 1});
    init_overlays();
    int bad = 0;
    bad += find_function(static_cast<int32_t>(0x80801010u)) != &fn<51>;  // patch function in the lookup
    bad += get_base_export("patched") != &fn<51>;
    bad += get_base_export("unknown") != nullptr;
    bad += get_base_event_index("on_b") != 1 || get_base_event_index("on_a") != 0 || num_base_events() != 2;
    bad += get_func_by_section_index_function_offset(absolute_section_index, 0x8F000010u) != &fn<70>;
    bad += get_patch_section_ram_addr(0) != static_cast<int32_t>(0x80801000u) || get_patch_section_rom_addr(1) != -1;
    bad += get_patch_function_entry(0, 1) == nullptr || get_patch_function_entry(0, 2) != nullptr;
    const auto patched = get_base_patched_funcs();
    bad += patched.size() != 1 || patched.at(&fn<51>).function_index != 1;
    std::vector<uint8_t> guest(0x802000);
    read_patch_data(guest.data(), S32(0x80801000u));
    bad += guest[0x801000 ^ 3] != 1 || guest[0x801004 ^ 3] != 5;
    return bad;
}

// Patch registration is once per process: run it in a child and report through the exit code.
TEST(PatchesDeathTest, PatchSectionsReachTheLookupAndExports) {
    EXPECT_EXIT(std::exit(check_patch_registration()), ::testing::ExitedWithCode(0), "");
}

TEST(PatchesDeathTest, DuplicateManualPatchSymbolIsFatal) {
    static const ManualPatchSymbol symbols[] = {{0x8F000010u, fn<1>}, {0x8F000010u, fn<2>}, {0, nullptr}};
    EXPECT_EXIT(register_manual_patch_symbols(symbols), ::testing::ExitedWithCode(1),
                "Duplicate manual patch symbol address");
}

}  // namespace

extern "C" void twin_function_a(uint8_t* rdram, recomp_context* ctx);
extern "C" void twin_function_b(uint8_t* rdram, recomp_context* ctx);

namespace {

// Patching writes over a function's own body: two game functions that happen to compile to the
// same code must still be two functions, neither an alias of nor a jump to the other.
TEST(TranslatedCode, IdenticalFunctionsKeepTheirOwnBodies) {
    const auto* a = reinterpret_cast<const uint8_t*>(&twin_function_a);
    const auto* b = reinterpret_cast<const uint8_t*>(&twin_function_b);
    ASSERT_NE(a, b);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 16), std::vector<uint8_t>(b, b + 16));
    for (const uint8_t* f : {a, b}) EXPECT_TRUE(f[0] != 0xE9 && f[0] != 0xEB) << "a jump in place of a body";
}

}  // namespace
