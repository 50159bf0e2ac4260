// The test mods built from MIPS sources at build time read back through the symbol-file reader
// with the functions, relocations and links the fixture tool was asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <v64ezadid/symbol_file.h>

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row of mod_funcs.txt. index is the position in context.functions, and size counts bytes, so
// it is compared with four times the number of words.
struct ListedFunction {
    size_t index;
    uint32_t vram;
    uint32_t size;
    std::string name;
};

std::vector<ListedFunction> read_listing(const std::string& dir) {
    std::ifstream in(dir + "/mod_funcs.txt");
    std::vector<ListedFunction> out;
    ListedFunction f;
    std::string vram;
    // vram is read as text because it is hexadecimal, while index and size are read as decimal.
    // Reading stops at the first row that does not fit the four columns, and a missing file gives
    // an empty list.
    while (in >> f.index >> vram >> f.size >> f.name) {
        f.vram = uint32_t(std::stoul(vram, nullptr, 16));
        out.push_back(f);
    }
    return out;
}

// must_have need not be complete: the test looks for these names in the listing and checks the
// total count separately.
struct Fixture {
    const char* dir;
    std::vector<std::string> must_have;  // functions the sources define
};

// Checks three views of each mod against one another: the parsed context, the tool's listing and
// the raw bytes. A failed ASSERT ends the test, so later fixtures are then not tried, while a
// failed EXPECT lets it go on.
TEST(ModFixtures, EachTestModReadsBackAsBuilt) {
    const Fixture fixtures[] = {
        {TEZO_MOD_KERNELS_DIR, {"crc32_test", "vm_run", "fp_dot3", "fp_classify", "calls_many", "calls_fib"}},
        {TEZO_MOD_LIKELY_DIR, {"likely_count", "likely_select", "delay_slots", "unaligned", "muldiv", "wide"}},
        {TEZO_MOD_LINKAGE_DIR, {"linkage_entry", "linkage_callback", "linkage_replacement", "linkage_hook"}},
    };
    for (const auto& fixture : fixtures) {
        // Adds the directory to failure messages, since all fixtures share the same assertions.
        SCOPED_TRACE(fixture.dir);
        const std::string dir = fixture.dir;
        auto syms = read_file(dir + "/mod_syms.bin");
        auto image = read_file(dir + "/mod_binary.bin");
        auto listing = read_listing(dir);
        V64Ezadid::Context context;
        // The pair ties 0x1000 to section 5: the linkage test below meets the first as
        // base_section_vrom and the second as target_section.
        ASSERT_EQ(V64Ezadid::parse_mod_symbols(syms, image, {{0x1000, 5}}, context), V64Ezadid::ModSymbolsError::Good);
        ASSERT_EQ(context.sections.size(), 1u);
        ASSERT_EQ(context.functions.size(), listing.size());
        for (const auto& name : fixture.must_have) {
            EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [&](const auto& f) { return f.name == name; })) << name;
        }
        const auto& section = context.sections[0];
        for (const auto& f : listing) {
            // Rows are matched by their index column, not by their order in the listing.
            const auto& fn = context.functions[f.index];
            EXPECT_EQ(fn.vram, f.vram) << f.name;
            EXPECT_EQ(fn.words.size() * 4, f.size) << f.name;
            // rom counts from the start of the section: a function 0x40 bytes above ram_addr must
            // have rom 0x40.
            EXPECT_EQ(fn.rom, f.vram - section.ram_addr) << f.name;
        }
        // Every local target lies inside the section and every relocated word inside a function
        // or the section's data.
        for (const auto& reloc : section.relocs) {
            EXPECT_GE(reloc.address, section.ram_addr);
            EXPECT_LT(reloc.address, section.ram_addr + section.size);
            // Targets reached through a reference symbol lie outside this section, so its bounds
            // do not apply to them. Local targets may also fall in bss, which adds to the limit
            // here but not to the one for the relocated word itself.
            if (!reloc.reference_symbol) {
                EXPECT_LT(reloc.target_section_offset, section.size + section.bss_size);
            }
        }
        // The writer gives back the very file.
        EXPECT_EQ(V64Ezadid::symbols_to_bin_v1(context), syms);
    }
}

// Returns a reference into listing, which must outlive it. An unknown name throws, which the test
// framework reports as a failure instead of letting a test go on with a wrong function.
const ListedFunction& by_name(const std::vector<ListedFunction>& listing, const std::string& name) {
    for (const auto& f : listing)
        if (f.name == name) return f;
    throw std::runtime_error("no function " + name);
}

// Counts relocations by kind and by where they point, which shows that targets kept their meaning
// and not just that entries exist.
TEST(ModFixtures, JumpTablesAndCallsAreRelocated) {
    const std::string dir = TEZO_MOD_KERNELS_DIR;
    V64Ezadid::Context context;
    ASSERT_EQ(V64Ezadid::parse_mod_symbols(read_file(dir + "/mod_syms.bin"), read_file(dir + "/mod_binary.bin"), {}, context),
              V64Ezadid::ModSymbolsError::Good);
    auto listing = read_listing(dir);
    const auto& vm = by_name(listing, "vm_run");
    const auto& fib = by_name(listing, "calls_fib");
    const auto& section = context.sections[0];
    // Type 2 marks whole address words, 4 jump targets, and 5 and 6 the high and low halves of an
    // address.
    int table_words = 0, calls_to_fib = 0, hi = 0, lo = 0;
    for (const auto& r : section.relocs) {
        // Jump-table words live in the data after the code and point into vm_run.
        if (r.type == 2 && r.target_section_offset + section.ram_addr >= vm.vram &&
            r.target_section_offset + section.ram_addr < vm.vram + vm.size)
            table_words++;
        // Target offsets are relative to the section, so ram_addr is added before comparing with
        // the listing's absolute addresses.
        if (r.type == 4 && r.target_section_offset + section.ram_addr == fib.vram) calls_to_fib++;
        hi += r.type == 5;
        lo += r.type == 6;
    }
    // Lower bounds, not exact counts, so the compiler may lay out the code differently without
    // breaking the test.
    EXPECT_GE(table_words, 10);
    EXPECT_GE(calls_to_fib, 2);
    EXPECT_GT(hi, 0);
    // One high half can serve several low halves, so there may be more low ones than high ones.
    EXPECT_GE(lo, hi);
}

// Follows each kind of link from the symbol file's tables to the function it names, then to the
// calls that use it.
TEST(ModFixtures, LinksDeclaredToTheToolReachTheSymbolFile) {
    const std::string dir = TEZO_MOD_LINKAGE_DIR;
    V64Ezadid::Context context;
    ASSERT_EQ(V64Ezadid::parse_mod_symbols(read_file(dir + "/mod_syms.bin"), read_file(dir + "/mod_binary.bin"),
                                           {{0x1000, 5}}, context),
              V64Ezadid::ModSymbolsError::Good);
    auto listing = read_listing(dir);
    // Indexes are looked up by name, so the test does not depend on the order in which functions
    // were laid out.
    const size_t entry = by_name(listing, "linkage_entry").index;
    const size_t callback = by_name(listing, "linkage_callback").index;
    const size_t replacement = by_name(listing, "linkage_replacement").index;
    const size_t hook = by_name(listing, "linkage_hook").index;

    ASSERT_EQ(context.exported_funcs, std::vector<size_t>{entry});
    EXPECT_EQ(context.functions[entry].name, "linkage_entry");
    ASSERT_EQ(context.dependencies, std::vector<std::string>{"dep_mod"});
    // The size checks are ASSERTs because the lines after them read element 0, which would be out
    // of bounds in an empty table.
    ASSERT_EQ(context.import_symbols.size(), 1u);
    EXPECT_EQ(context.import_symbols[0].base.name, "other_mod_value");
    ASSERT_EQ(context.event_symbols.size(), 1u);
    EXPECT_EQ(context.event_symbols[0].name, "on_thing_done");
    ASSERT_EQ(context.dependency_events.size(), 1u);
    EXPECT_EQ(context.dependency_events[0].event_name, "thing_ready");
    ASSERT_EQ(context.callbacks.size(), 1u);
    EXPECT_EQ(context.callbacks[0].function_index, callback);
    ASSERT_EQ(context.replacements.size(), 1u);
    EXPECT_EQ(context.replacements[0].func_index, replacement);
    EXPECT_EQ(context.replacements[0].base_section_vrom, 0x1000u);
    EXPECT_EQ(context.replacements[0].base_vram, 0x80001000u);
    EXPECT_EQ(context.replacements[0].flags, 1u);
    ASSERT_EQ(context.hooks.size(), 1u);
    EXPECT_EQ(context.hooks[0].func_index, hook);
    // This address is 0x40 above the replacement's, so the two links name different base
    // functions.
    EXPECT_EQ(context.hooks[0].base_vram, 0x80001040u);
    EXPECT_EQ(context.hooks[0].flags, 1u);

    int imports = 0, events = 0, bases = 0;
    for (const auto& r : context.sections[0].relocs) {
        // Just jump targets count here; address halves pointing at the same symbols would
        // otherwise spoil the exact counts.
        if (r.type != 4) continue;
        // symbol_index 0 is the single entry checked above, in import_symbols here and in
        // event_symbols on the next line.
        imports += r.target_section == V64Ezadid::SectionImport && r.symbol_index == 0;
        events += r.target_section == V64Ezadid::SectionEvent && r.symbol_index == 0;
        // A call into the base program names its section, 5, and an offset in it, and must be
        // marked as a reference.
        bases += r.target_section == 5 && r.target_section_offset == 0x40 && r.reference_symbol;
    }
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(bases, 1);
}

}  // namespace
