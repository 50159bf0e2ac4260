// The live generator's observable edges, on small hand-assembled functions run natively:
// memory placement, unaligned access, division, relocations read at run time, switches, events,
// hooks, and the modules it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

#include <v64ezadid/live_generator.h>
#include <v64ezadid/recompiler.h>

namespace {

using V64Ezadid::Context;

// Link address of the hand-assembled section. Function, relocation and table offsets in these
// tests count from here.
constexpr uint32_t base = 0x80001000u;
constexpr size_t guest_size = 1u << 20;

// Packs a register instruction with major opcode 0. The order is rs, rt, rd, so addu at, at, a0 is
// r_type(at, a0, at, 0, 33). Fields are not masked, and a value too large would spill into its
// neighbour.
uint32_t r_type(int rs, int rt, int rd, int sa, int funct) {
    return uint32_t(rs) << 21 | uint32_t(rt) << 16 | uint32_t(rd) << 11 | uint32_t(sa) << 6 | uint32_t(funct);
}
// Takes the source or base register before the target: lw v0, 8(a0) is i_type(35, a0, v0, 8). For
// a branch the immediate counts in words from the delay slot.
uint32_t i_type(int op, int rs, int rt, uint16_t imm) { return uint32_t(op) << 26 | uint32_t(rs) << 21 | uint32_t(rt) << 16 | imm; }
constexpr uint32_t jr_ra = 0x03E00008u, nop = 0;
constexpr int a0 = 4, a1 = 5, v0 = 2, v1 = 3, t0 = 8, at = 1;

// One relocatable section at `base`; functions over its words.
struct Module {
    Context context;
    // The generated code reads this table while it runs, so a test can change an entry after
    // generation to move the section.
    std::vector<int32_t> section_addresses{int32_t(base)};
    V64Ezadid::LiveGeneratorInputs inputs;

    explicit Module(const std::vector<uint32_t>& words) {
        // Called from each constructor, so that the recompiler is initialised before any generator
        // is created.
        V64Ezadid::live_recompiler_init();
        V64Ezadid::Section section;
        section.ram_addr = base;
        section.size = uint32_t(words.size() * 4);
        section.relocatable = true;
        section.executable = true;
        context.sections.push_back(section);
        for (uint32_t w : words) {
            // The ROM image is big-endian, so the high byte goes first: 0x03E00008 is stored as 03
            // E0 00 08.
            for (int shift = 24; shift >= 0; shift -= 8) context.rom.push_back(uint8_t(w >> shift));
        }
        // inputs keeps a raw pointer into section_addresses. The vector must not grow after this,
        // as a reallocation would leave the pointer behind.
        inputs.local_section_addresses = section_addresses.data();
        inputs.local_section_count = section_addresses.size();
        context.all_reference_sections_relocatable = true;
    }
    // Registers count words from offset as a function and returns its index, which is also its
    // place in the generator's output. The count must take in the delay slot of the last jump.
    size_t function(uint32_t offset, size_t count, const std::string& name = "") {
        V64Ezadid::Function f;
        f.vram = base + offset;
        f.rom = offset;
        f.name = name;
        for (size_t i = 0; i < count; i++) {
            const uint8_t* p = &context.rom[offset + 4 * i];
            // The function's words are kept in the ROM's byte order, not as host integers, so
            // 0x03E00008 is swapped to 0x0800E003 on a little-endian host.
            f.words.push_back(__builtin_bswap32((uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]));
        }
        // The current size is the index the function is about to get, so this has to come before
        // the push_back that follows.
        context.functions_by_vram[f.vram].push_back(context.functions.size());
        context.functions.push_back(std::move(f));
        return context.functions.size() - 1;
    }
    // The type is the ELF MIPS relocation number: 2 for a full 32-bit word, 4 for a jump target, 5
    // for HI16 and 6 for LO16. The flag marks a target outside the module, such as a base section,
    // an import or an event.
    void reloc(uint32_t offset, uint8_t type, uint16_t section, uint32_t target, uint32_t symbol = 0, bool reference = false) {
        context.sections[0].relocs.push_back({base + offset, target, symbol, section, type, reference});
    }
    // Adds the functions in index order and stops at the first one that fails. finish() is still
    // called then, so that the caller can read the outcome from the good flag.
    V64Ezadid::LiveGeneratorOutput generate() {
        V64Ezadid::LiveGenerator generator(context.functions.size(), inputs);
        for (size_t i = 0; i < context.functions.size(); i++) {
            std::ostringstream scratch;
            if (!V64Ezadid::recompile_function_live(generator, context, i, scratch, {}, true)) break;
        }
        return generator.finish();
    }
};

// Fresh zeroed memory and a fresh context for one run, so that nothing carries over between cases.
struct Guest {
    std::vector<uint8_t> memory = std::vector<uint8_t>(guest_size);
    recomp_context ctx;
    Guest() { recomp_context_init(&ctx); }
    void operator()(recomp_func_t* f) { f(memory.data(), &ctx); }
};

// One load or store executed alone. An empty host_after marks a load, which is judged by v0;
// otherwise the first bytes of host memory are compared.
struct MemoryCase {
    const char* name;
    uint32_t instruction;
    uint64_t address;                  // in a0
    std::vector<uint8_t> host_before;  // at host offset 0
    uint64_t v0_before;
    uint64_t v0_after;                 // for loads
    std::vector<uint8_t> host_after;   // for stores (empty for loads)
};

TEST(LiveGenerator, LoadsAndStoresPlaceBytesAsGuestMemoryHoldsThem) {
    // Each group of four is a guest word in little-endian host order, so guest byte n of a word is
    // host byte 3 - n. The ld at 8 therefore reads the words 0xCCBBAA99 and 0x01F0EEDD, the first
    // one forming the upper half.
    const std::vector<uint8_t> words = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x01};
    auto lw_op = [](int op, int16_t offset) { return i_type(op, a0, v0, uint16_t(offset)); };
    // A partial load, traced: lwl at address 6 sees the word 0x88776655. Its bytes from offset 2
    // on are 66 55; they move into the upper half while the lower half keeps ABCD, which gives
    // 0x6655ABCD.
    const std::vector<MemoryCase> cases = {
        // host bytes: word 0x44332211 at +0 (guest bytes 44 33 22 11 at 0x80000000..3)
        {"lb at 0x80000001 reads host +2", lw_op(32, 1), 0xFFFFFFFF80000000ull, words, 0, 0x33, {}},
        {"lbu of a negative byte", lw_op(36, 0xE), 0xFFFFFFFF80000000ull, words, 0, 0xEE, {}},
        {"lb sign-extends", lw_op(32, 0xB), 0xFFFFFFFF80000000ull, words, 0, 0xFFFFFFFFFFFFFF99ull, {}},
        {"lh at 0x80000002 reads host +0", lw_op(33, 2), 0xFFFFFFFF80000000ull, words, 0, 0x2211, {}},
        {"lhu", lw_op(37, 8), 0xFFFFFFFF80000000ull, words, 0, 0xCCBB, {}},
        {"lw sign-extends", lw_op(35, 8), 0xFFFFFFFF80000000ull, words, 0, 0xFFFFFFFFCCBBAA99ull, {}},
        {"lwu", lw_op(39, 8), 0xFFFFFFFF80000000ull, words, 0, 0xCCBBAA99ull, {}},
        {"ld at 0x80000008", lw_op(55, 8), 0xFFFFFFFF80000000ull, words, 0, 0xCCBBAA9901F0EEDDull, {}},
        {"lwl at offset 0 loads the whole word", lw_op(34, 4), 0xFFFFFFFF80000000ull, words, 0x1234, 0xFFFFFFFF88776655ull, {}},
        {"lwr at offset 3 loads the whole word", lw_op(38, 7), 0xFFFFFFFF80000000ull, words, 0x1234, 0xFFFFFFFF88776655ull, {}},
        {"lwl at offset 2 keeps the low half", lw_op(34, 6), 0xFFFFFFFF80000000ull, words, 0xABCD, 0x6655ABCD, {}},
        {"lwr at offset 1 keeps the high half", lw_op(38, 5), 0xFFFFFFFF80000000ull, words, 0xFFFFFFFFABCD0000ull, 0xFFFFFFFFABCD8877ull, {}},
        {"ldl at offset 5", lw_op(26, 5), 0xFFFFFFFF80000000ull, words, 0x1122334455667788ull, 0x7766554455667788ull, {}},
        // A 64-bit base whose low half is 0x7FFFFFFF: the 32-bit sum 0x80000000 is host +0.
        {"the address keeps 32 bits", lw_op(32, 1), 0x000000007FFFFFFFull, words, 0, 0x44, {}},
        {"sb at 0x80000001 writes host +2", i_type(40, a0, v0, 1), 0xFFFFFFFF80000000ull, {0, 0, 0, 0}, 0xAB, 0, {0, 0, 0xAB, 0}},
        {"sh at 0x80000002 writes host +0", i_type(41, a0, v0, 2), 0xFFFFFFFF80000000ull, {0, 0, 0, 0}, 0xABCD, 0, {0xCD, 0xAB, 0, 0}},
        {"sd at 0x80000000", i_type(63, a0, v0, 0), 0xFFFFFFFF80000000ull, std::vector<uint8_t>(8), 0x0102030405060708ull, 0,
         {4, 3, 2, 1, 8, 7, 6, 5}},
        {"swl at offset 0 stores the whole word", i_type(42, a0, v0, 0), 0xFFFFFFFF80000000ull, {9, 9, 9, 9}, 0x11223344, 0, {0x44, 0x33, 0x22, 0x11}},
        {"swr at offset 3 stores the whole word", i_type(46, a0, v0, 3), 0xFFFFFFFF80000000ull, {9, 9, 9, 9}, 0x11223344, 0, {0x44, 0x33, 0x22, 0x11}},
        {"swl at offset 2 stores the high half low", i_type(42, a0, v0, 2), 0xFFFFFFFF80000000ull, {9, 9, 9, 9}, 0x11223344, 0, {0x22, 0x11, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The instruction is followed by a return and its delay slot, which makes a complete
        // function of three words.
        Module mod({c.instruction, jr_ra, nop});
        mod.function(0, 3);
        auto out = mod.generate();
        ASSERT_TRUE(out.good);
        Guest run;
        std::copy(c.host_before.begin(), c.host_before.end(), run.memory.begin());
        run.ctx.r4 = c.address;
        run.ctx.r2 = c.v0_before;
        run(out.functions[0]);
        // Chooses what to check. The comparison of a store covers host_after's length, four or
        // eight bytes from host offset 0.
        if (c.host_after.empty()) {
            EXPECT_EQ(run.ctx.r2, c.v0_after);
        } else {
            EXPECT_TRUE(std::equal(c.host_after.begin(), c.host_after.end(), run.memory.begin()));
        }
    }
}

struct MulDivCase {
    const char* name;
    int funct;
    uint64_t a, b;
    uint64_t lo, hi;
};

TEST(LiveGenerator, MultiplyAndDivideGiveTheConsolesResults) {
    const uint64_t min64 = 0x8000000000000000ull;
    // Division by zero does not trap here: lo becomes -1 for a non-negative dividend and 1 for a
    // negative one, and hi keeps the dividend. The smallest value divided by -1 wraps to itself
    // with remainder 0, an operation for which a native x86 divide would raise a fault.
    const std::vector<MulDivCase> cases = {
        {"div by zero, non-negative dividend", 26, 7, 0, ~0ull, 7},
        {"div by zero, negative dividend", 26, uint64_t(-7), 0, 1, uint64_t(-7)},
        {"div -2^31 by -1", 26, 0xFFFFFFFF80000000ull, ~0ull, 0xFFFFFFFF80000000ull, 0},
        {"div", 26, uint64_t(-7), 2, uint64_t(-3), uint64_t(-1)},
        {"divu by zero", 27, 0xFFFFFFFF80000000ull, 0, ~0ull, 0xFFFFFFFF80000000ull},
        {"divu", 27, 0xFFFFFFFFFFFFFFFEull, 2, 0x7FFFFFFF, 0},
        {"ddiv -2^63 by -1", 30, min64, ~0ull, min64, 0},
        {"ddiv by zero", 30, uint64_t(-9), 0, 1, uint64_t(-9)},
        {"ddivu by zero", 31, 5, 0, ~0ull, 5},
        {"mult 0x7FFFFFFF by 2", 24, 0x7FFFFFFF, 2, 0xFFFFFFFFFFFFFFFEull, 0},
        {"multu", 25, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 1, 0xFFFFFFFFFFFFFFFEull},
        {"dmult", 28, uint64_t(-2), 3, uint64_t(-6), ~0ull},
        {"dmultu", 29, ~0ull, 2, ~0ull - 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The operation is followed by mflo into v0 and mfhi into v1, so both halves of the result
        // can be read from the context. For -7 / 2 they are -3 and -1.
        Module mod({r_type(a0, a1, 0, 0, c.funct), r_type(0, 0, v0, 0, 18), r_type(0, 0, v1, 0, 16), jr_ra, nop});
        mod.function(0, 5);
        auto out = mod.generate();
        ASSERT_TRUE(out.good);
        Guest run;
        run.ctx.r4 = c.a;
        run.ctx.r5 = c.b;
        run(out.functions[0]);
        EXPECT_EQ(run.ctx.r2, c.lo);
        EXPECT_EQ(run.ctx.r3, c.hi);
    }
}

TEST(LiveGenerator, RelocatedPairsReadTheSectionTableAtRunTime) {
    // lui v0, %hi(x); addiu v0, v0, %lo(x); lui v1, %hi(x); lw v1, %lo(x)(v1)
    Module mod({i_type(15, 0, v0, 0), i_type(9, v0, v0, 0), i_type(15, 0, v1, 0), i_type(35, v1, v1, 0), jr_ra, nop});
    // The same target is used by two pairs, one that forms the address and one that loads through
    // it, so both ways of using a LO16 are covered.
    for (uint32_t offset : {0u, 8u}) {
        mod.reloc(offset, 5, 0, 0x8F00);
        mod.reloc(offset + 4, 6, 0, 0x8F00);
    }
    mod.function(0, 6);
    auto out = mod.generate();
    ASSERT_TRUE(out.good);
    // Section moved after generation; the low half of the target is negative (0x...8F00).
    for (int32_t section : {int32_t(0x80020000), int32_t(0x80047000)}) {
        // Writes to the vector that the inputs point to. The function is not generated again, so a
        // correct result shows that the address is read on each call.
        mod.section_addresses[0] = section;
        Guest run;
        // 0x80020000 + 0x8F00 is 0x80028F00. Its low half counts as negative when it is added, so
        // the upper half has to be 0x8003, not 0x8002. The second section gives 0x8004FF00, where
        // adding the offset also changes the low half.
        const uint32_t target = uint32_t(section) + 0x8F00u;
        const uint32_t value = 0x5EED0000u | (target & 0xFFFF);
        // An aligned guest word lies in the buffer in host order, so it can be copied directly.
        std::memcpy(&run.memory[target - 0x80000000u], &value, 4);
        run(out.functions[0]);
        EXPECT_EQ(run.ctx.r2, uint64_t(int64_t(int32_t(target))));
        EXPECT_EQ(run.ctx.r3, uint64_t(int64_t(int32_t(value))));
    }
}

// addu at, at, a0 takes a byte offset: a0 = 4 * case; the table follows the code.
std::vector<uint32_t> switch_image() {
    // Byte offsets: the dispatch code takes 0x00 to 0x13 with the jump at 0x0C, the three returns
    // of 10, 11 and 12 start at 0x14, 0x1C and 0x24, and the table follows at 0x2C.
    return {i_type(15, 0, at, 0x8000), r_type(at, a0, at, 0, 33), i_type(35, at, t0, 0x102C), r_type(t0, 0, 0, 0, 8), nop,
            jr_ra, i_type(9, 0, v0, 10), jr_ra, i_type(9, 0, v0, 11), jr_ra, i_type(9, 0, v0, 12),
            base + 0x14, base + 0x1C, base + 0x24};
}

Module switch_module() {
    Module mod(switch_image());
    // The HI16 and LO16 relocations sit on the lui and the lw, with the addu of the index between
    // them. Both name the table's offset, 0x2C.
    mod.reloc(0, 5, 0, 0x2C);
    mod.reloc(8, 6, 0, 0x2C);
    // Each table entry has its own 32-bit relocation to a case: 0x14, 0x1C and 0x24 for i = 0, 1
    // and 2.
    for (uint32_t i = 0; i < 3; i++) mod.reloc(0x2C + 4 * i, 2, 0, 0x14 + 8 * i);
    // The function ends after 11 words, 0x2C bytes, so the table is not decoded as instructions.
    // The name appears in the message the death test expects.
    mod.function(0, 11, "dispatch");
    // Returning by value is fine for the raw pointer in inputs, because a moved vector keeps its
    // storage.
    return mod;
}

// Prints what it was given and aborts. The death test needs both, a process that ends and the text
// on stderr.
void record_switch_error(const char* func, uint32_t vram, uint32_t table) {
    std::fprintf(stderr, "switch error in %s at 0x%08X table 0x%08X\n", func, vram, table);
    std::abort();
}

TEST(LiveGenerator, SwitchesJumpThroughTheirTable) {
    Module mod = switch_module();
    mod.inputs.switch_error = &record_switch_error;
    auto out = mod.generate();
    ASSERT_TRUE(out.good);
    ASSERT_EQ(out.jump_tables.size(), 1u);
    ASSERT_EQ(out.string_literals.size(), 1u);
    for (int i = 0; i < 3; i++) {
        Guest run;
        // The function takes a byte offset into the table, so case i is passed as 4 * i.
        run.ctx.r4 = uint64_t(4 * i);
        run(out.functions[0]);
        EXPECT_EQ(run.ctx.r2, uint64_t(10 + i));
    }
}

using LiveGeneratorDeathTest = ::testing::TestWithParam<uint64_t>;

TEST_P(LiveGeneratorDeathTest, AnIndexOutsideTheTableOrBetweenEntriesReachesSwitchError) {
    Module mod = switch_module();
    mod.inputs.switch_error = &record_switch_error;
    auto out = mod.generate();
    ASSERT_TRUE(out.good);
    Guest run;
    run.ctx.r4 = GetParam();
    // The call runs in a child process, which has to die with this text. 0x8000100C is the jump at
    // offset 0x0C and 0x8000102C is the table.
    EXPECT_DEATH(run(out.functions[0]), "switch error in dispatch at 0x8000100C table 0x8000102C");
}

// Valid offsets are 0, 4 and 8. The values tried are 12, just past the end; 2, between two
// entries; and -4, just before the table.
INSTANTIATE_TEST_SUITE_P(Indices, LiveGeneratorDeathTest, ::testing::Values(12u, 2u, uint64_t(-4)));

std::vector<std::pair<uint32_t, uint64_t>> events;
void record_event(uint8_t*, recomp_context* ctx, uint32_t index) { events.push_back({index, ctx->r4}); }
std::vector<std::pair<size_t, uint64_t>> hooks;
// Storing r2 along with the slot shows at which point of the function the hook ran.
void record_hook(uint8_t*, recomp_context* ctx, size_t slot) { hooks.push_back({slot, ctx->r2}); }

TEST(LiveGenerator, EventsAreOffsetByTheBaseIndexAndHooksRunAfterEntryAndBeforeEachReturn) {
    // f: v0 = 1; jal event 2; nop; bnez a0, +3; v0 = 2; jr ra; v0 = 3 (delay slot); jr ra; v0 = 4
    Module mod({i_type(9, 0, v0, 1), 0x0C000000, nop, i_type(5, a0, 0, 3), i_type(9, 0, v0, 2), jr_ra,
                i_type(9, 0, v0, 3), jr_ra, i_type(9, 0, v0, 4)});
    // The jal word has an empty target field. This relocation is what turns it into a trigger of
    // event 2.
    mod.reloc(4, 4, V64Ezadid::SectionEvent, 0, 2, true);
    mod.function(0, 9);
    mod.inputs.base_event_index = 5;
    mod.inputs.trigger_event = &record_event;
    mod.inputs.run_hook = &record_hook;
    // Each hook entry maps a function index to a slot number, and the slot is what run_hook
    // receives. Function 0 gets slot 7 on entry and slot 8 on return.
    mod.inputs.entry_func_hooks = {{0, 7}};
    mod.inputs.return_func_hooks = {{0, 8}};
    auto out = mod.generate();
    ASSERT_TRUE(out.good);
    for (uint64_t arg : {0u, 1u}) {
        events.clear();
        hooks.clear();
        Guest run;
        run.ctx.r4 = arg;
        // The function's first instruction overwrites this value, so an entry hook that sees 99
        // must have run before it.
        run.ctx.r2 = 99;
        run(out.functions[0]);
        ASSERT_EQ(events.size(), 1u);
        // Local event 2 plus the base index 5.
        EXPECT_EQ(events[0].first, 7u);
        // The branch at word 3 counts from its delay slot at word 4, so it reaches word 7. An
        // argument of 1 therefore takes the second return and gives 4, while 0 falls through to
        // the first and gives 3.
        const uint64_t result = arg ? 4 : 3;
        EXPECT_EQ(run.ctx.r2, result);
        // The return hook must see 3 or 4, the value set in the return's delay slot, and so runs
        // after that slot.
        EXPECT_EQ(hooks, (std::vector<std::pair<size_t, uint64_t>>{{7, 99}, {8, result}}));
    }
}

// The bound functions add to v0 instead of setting it, so the total counts how often each one was
// called.
void bound_import(uint8_t*, recomp_context* ctx) { ctx->r2 += 100; }
void bound_base(uint8_t*, recomp_context* ctx) { ctx->r2 += 1000; }

TEST(LiveGenerator, ImportAndBaseCallSitesCallWhatTheLoaderBinds) {
    // jal import 0 (three sites); jal base; jal import 1 (never bound)
    Module mod({0x0C000000, nop, 0x0C000000, nop, 0x0C000000, nop, 0x0C000000, nop, jr_ra, nop});
    for (uint32_t at_offset : {0u, 8u, 16u}) mod.reloc(at_offset, 4, V64Ezadid::SectionImport, 0, 0, true);
    // This call names base section 3, offset 0x40. It cannot be resolved during generation, so the
    // output lists it for the loader to bind.
    mod.reloc(24, 4, 3, 0x40, 0, true);
    mod.context.import_symbols.resize(2);
    mod.function(0, 10);
    auto out = mod.generate();
    ASSERT_TRUE(out.good);
    ASSERT_EQ(out.num_reference_symbol_jumps(), 1u);
    EXPECT_EQ(out.get_reference_symbol_jump_details(0).section, 3);
    EXPECT_EQ(out.get_reference_symbol_jump_details(0).section_offset, 0x40u);
    // One call binds the three sites of import 0. Binding has to come before the function runs.
    out.populate_import_symbol_jumps(0, &bound_import);
    out.populate_import_symbol_jumps(1, &bound_base);  // no call site: nothing changes
    out.set_reference_symbol_jump(0, &bound_base);
    Guest run;
    run(out.functions[0]);
    // Three calls to the import add 300 and one to the base function adds 1000, starting from 0.
    EXPECT_EQ(run.ctx.r2, 1300u);
}

// A chain of double operations keeps its value in a host register; whatever may change the
// register it stands for, or a second way into the code, must make the next operation read the
// register record again.
struct HeldDoubleCase {
    const char* name;
    std::vector<uint32_t> words;
    uint64_t a0;
    double f6;  // f6 = f0 + f2 at the end, with f2 = 1, f4 = 2 and 10.0 at guest 0x80000000
};

TEST(LiveGenerator, ADoubleKeptInARegisterIsReadAgainAfterAnythingThatMayChangeIt) {
    // With f2 = 1 and f4 = 2 these give f0 = 3, f8 = 2 and f0 = 4, so the final f6 tells which f0
    // was used: 4.0 for the first sum and 5.0 for the last.
    constexpr uint32_t add_f0_f2_f4 = 0x46241000, add_f8_f2_f2 = 0x46221200, add_f0_f4_f4 = 0x46242000;
    // The mtc1 to f1 replaces the upper half of the double in f0. 3.0 is 0x4008000000000000, so
    // clearing that half leaves 0.0 and the final sum is 1.0.
    constexpr uint32_t add_f6_f0_f2 = 0x46220180, ldc1_f0 = 0xD4800000, mtc1_zero_f1 = 0x44800800;
    const std::vector<HeldDoubleCase> cases = {
        {"a load into the register", {add_f0_f2_f4, ldc1_f0, add_f6_f0_f2, jr_ra, nop}, 0xFFFFFFFF80000000ull, 11.0},
        {"a move into its high half", {add_f0_f2_f4, mtc1_zero_f1, add_f6_f0_f2, jr_ra, nop}, 0, 1.0},
        // f8 is computed last on the taken path, f0 on the other; they meet at the label.
        {"a label reached with another register computed",
         {add_f0_f2_f4, add_f8_f2_f2, i_type(4, a0, 0, 2), nop, add_f0_f4_f4, add_f6_f0_f2, jr_ra, nop}, 0, 4.0},
        {"a label reached by falling through",
         {add_f0_f2_f4, add_f8_f2_f2, i_type(4, a0, 0, 2), nop, add_f0_f4_f4, add_f6_f0_f2, jr_ra, nop}, 1, 5.0},
        {"nothing in between", {add_f0_f2_f4, add_f6_f0_f2, jr_ra, nop}, 0, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Module mod(c.words);
        mod.function(0, c.words.size());
        const auto out = mod.generate();
        ASSERT_TRUE(out.good);
        Guest run;
        const double ten = 10.0;
        uint64_t bits;
        std::memcpy(&bits, &ten, 8);
        // The double goes into guest memory with its high word at the lower address, each word in
        // host order, which is how ldc1 reads it.
        const uint32_t words[2] = {uint32_t(bits >> 32), uint32_t(bits)};
        std::memcpy(run.memory.data(), words, 8);
        run.ctx.f2.d = 1.0;
        run.ctx.f4.d = 2.0;
        run.ctx.r4 = c.a0;
        run(out.functions[0]);
        // The values are small whole numbers that a double holds exactly, so exact equality is
        // right here.
        EXPECT_EQ(run.ctx.f6.d, c.f6);
    }
}

// A module that generation has to reject. setup adds the relocations and tables that make it
// invalid, after the function has been registered.
struct RefusalCase {
    const char* name;
    std::vector<uint32_t> words;
    std::function<void(Module&)> setup;
    size_t first_word = 0;  // where the function starts among the words
};

TEST(LiveGenerator, ModulesThatCannotRunAsWrittenAreNotGood) {
    // One base section's run-time address, for relocations read through the reference table.
    static int32_t one_base_section[1] = {int32_t(0x80200000)};
    auto with_base_table = [](Module& m) {
        m.inputs.reference_section_addresses = one_base_section;
        // With a count of 1, section 0 is the one valid index, so a relocation against section 1
        // lies past the table.
        m.inputs.reference_section_count = 1;
    };
    const std::vector<RefusalCase> cases = {
        {"an import index no import binds", {0x0C000000, nop, jr_ra, nop},
         [](Module& m) { m.reloc(0, 4, V64Ezadid::SectionImport, 0, 1, true); m.context.import_symbols.resize(1); }},
        {"a system call", {0x0000000C, jr_ra, nop}, [](Module&) {}},
        {"an unknown instruction word", {0xEC000000, jr_ra, nop}, [](Module&) {}},
        {"a HI16/LO16 pair against an import", {i_type(15, 0, v0, 0), i_type(9, v0, v0, 0), jr_ra, nop},
         [&](Module& m) {
             with_base_table(m);
             m.context.import_symbols.resize(1);
             // The reference table is supplied here, so that a missing table cannot be the reason
             // for the refusal.
             m.reloc(0, 5, V64Ezadid::SectionImport, 0, 0, true);
             m.reloc(4, 6, V64Ezadid::SectionImport, 0, 0, true);
         }},
        {"a LO16 store against an event", {i_type(43, 0, v0, 0), jr_ra, nop},
         [&](Module& m) {
             with_base_table(m);
             m.context.event_symbols.resize(1);
             m.reloc(0, 6, V64Ezadid::SectionEvent, 0, 0, true);
         }},
        {"a base section past the table", {i_type(15, 0, v0, 0), i_type(9, v0, v0, 0), jr_ra, nop},
         [&](Module& m) {
             with_base_table(m);
             m.reloc(0, 5, 1, 0, 0, true);
             m.reloc(4, 6, 1, 0, 0, true);
         }},
        {"a local section past the table", {i_type(15, 0, v0, 0), i_type(9, v0, v0, 0), jr_ra, nop},
         [](Module& m) {
             m.reloc(0, 5, 1, 0);
             m.reloc(4, 6, 1, 0);
         }},
        // The console would loop back to the word before the function; no label stands there.
        {"a branch below the function's start", {nop, i_type(5, v0, a0, 0xFFFE), nop, jr_ra, nop}, [](Module&) {}, 1},
        {"a branch past the function's end", {i_type(5, v0, a0, 3), nop, jr_ra, nop}, [](Module&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Module mod(c.words);
        // Skips first_word words. In the backward branch case the function starts at word 1, and
        // its offset of -2 from the delay slot at word 2 leads to word 0, outside the function.
        mod.function(uint32_t(4 * c.first_word), c.words.size() - c.first_word);
        c.setup(mod);
        // Keeps the expected error messages out of the test output. GoogleTest permits one stderr
        // capture at a time, so it has to be ended below before the next case begins.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(mod.generate().good);
        testing::internal::GetCapturedStderr();
    }
}

}  // namespace
