#include <v64ezadid/symbol_file.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace V64Ezadid;
using Bytes = std::vector<uint8_t>;
using Record2 = std::array<uint32_t, 2>;
using Record3 = std::array<uint32_t, 3>;
using Record4 = std::array<uint32_t, 4>;

constexpr uint32_t BaseSectionRom = 0x00100000;
constexpr uint16_t BaseSectionIndex = 2;
constexpr uint32_t Local = 0x80000000u;
const BaseSectionMap BaseSections{{BaseSectionRom, BaseSectionIndex}, {0x00200000, 0}};

// A symbol file put together record by record; header counts follow the records unless a
// case overrides them.
struct SymbolFile {
    struct Section {
        uint32_t flags = 0, file_offset = 0, vram = 0x80000000u, size = 0, bss_size = 0;
        std::vector<Record2> funcs;
        std::vector<Record4> relocs;
        std::optional<uint32_t> num_funcs, num_relocs;  // set by cases that claim more than they hold
    };
    std::string strings;
    std::vector<Section> sections;
    std::vector<Record3> dependencies, imports, dependency_events, exports;
    std::vector<Record4> replacements, hooks;
    std::vector<Record2> callbacks, events;
    // Header words 3..12 (counts and string size) replaced by a case.
    std::array<std::optional<uint32_t>, 13> header;
    Bytes trailing;

    // Places a name in the string data; names are added in the order the writer adds them.
    Record2 name(const std::string& text) {
        const Record2 placed{uint32_t(strings.size()), uint32_t(text.size())};
        strings += text;
        return placed;
    }

    Bytes build() const {
        Bytes out;
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
        };
        std::string padded = strings;
        while (padded.size() % 4) padded.push_back('\0');
        const uint32_t words[13] = {0x5234364E, 0x534D5953, 1, uint32_t(sections.size()), uint32_t(dependencies.size()),
                                    uint32_t(imports.size()), uint32_t(dependency_events.size()),
                                    uint32_t(replacements.size()), uint32_t(exports.size()),
                                    uint32_t(callbacks.size()), uint32_t(events.size()), uint32_t(hooks.size()),
                                    uint32_t(padded.size())};
        for (int i = 0; i < 13; i++) put(header[i].value_or(words[i]));
        out.insert(out.end(), padded.begin(), padded.end());
        for (const Section& s : sections) {
            for (uint32_t v : {s.flags, s.file_offset, s.vram, s.size, s.bss_size, s.num_funcs.value_or(uint32_t(s.funcs.size())),
                               s.num_relocs.value_or(uint32_t(s.relocs.size()))})
                put(v);
            for (const auto& r : s.funcs) for (uint32_t v : r) put(v);
            for (const auto& r : s.relocs) for (uint32_t v : r) put(v);
        }
        for (const auto* group : {&dependencies, &imports, &dependency_events})
            for (const auto& r : *group) for (uint32_t v : r) put(v);
        for (const auto& r : replacements) for (uint32_t v : r) put(v);
        for (const auto& r : exports) for (uint32_t v : r) put(v);
        for (const auto& r : callbacks) for (uint32_t v : r) put(v);
        for (const auto& r : events) for (uint32_t v : r) put(v);
        for (const auto& r : hooks) for (uint32_t v : r) put(v);
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }
};

// One section with two functions and a relocation of every kind (not in address order), one
// record in every other group.
SymbolFile sample_file() {
    SymbolFile f;
    SymbolFile::Section s;
    s.size = 16;
    s.bss_size = 8;
    s.funcs = {{0, 8}, {8, 8}};
    s.relocs = {{12, 6, 8, Local | 0},  // LO16 of a local address
                {8, 4, 0, 0xFFFFFFFE},  // jump to import 0
                {4, 4, 0, 0xFFFFFFFD},  // jump to event 0
                {0, 5, 0x40, BaseSectionRom}};
    f.sections.push_back(s);
    const Record2 dep = f.name("base_mod");
    const Record2 imp = f.name("imported");
    const Record2 dev = f.name("dep_event");
    const Record2 exp = f.name("exported");
    const Record2 ev = f.name("provided");
    f.dependencies = {{0, dep[0], dep[1]}};
    f.imports = {{imp[0], imp[1], 0}};
    f.dependency_events = {{dev[0], dev[1], 0}};
    f.replacements = {{0, 0x00200000, 0x80001000, 1}};
    f.exports = {{1, exp[0], exp[1]}};
    f.callbacks = {{0, 1}};
    f.events = {{ev[0], ev[1]}};
    f.hooks = {{1, BaseSectionRom, 0x80002000, 1}};
    return f;
}

Bytes sample_image() {
    Bytes image(16);
    for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(0xA0 + i);
    return image;
}

struct Parsed {
    ModSymbolsError result;
    std::string output;
    Context context;
};

Parsed parse(const Bytes& file, const Bytes& image = sample_image(), const BaseSectionMap& map = BaseSections) {
    Parsed p;
    p.context.trace_mode = true;  // any failure must leave a default Context
    testing::internal::CaptureStdout();
    p.result = parse_mod_symbols(file, image, map, p.context);
    p.output = testing::internal::GetCapturedStdout();
    return p;
}

void expect_default(const Context& c) {
    EXPECT_TRUE(c.sections.empty());
    EXPECT_TRUE(c.functions.empty());
    EXPECT_TRUE(c.section_functions.empty());
    EXPECT_TRUE(c.reference_sections.empty());
    EXPECT_TRUE(c.dependencies.empty());
    EXPECT_TRUE(c.import_symbols.empty());
    EXPECT_TRUE(c.replacements.empty());
    EXPECT_TRUE(c.exported_funcs.empty());
    EXPECT_TRUE(c.hooks.empty());
    EXPECT_FALSE(c.trace_mode);
    EXPECT_TRUE(c.skip_validating_reference_symbols);
}

// The fields the symbol file carries, as comparable tuples.
auto fields(const Reloc& r) {
    return std::tie(r.address, r.target_section_offset, r.symbol_index, r.target_section, r.type, r.reference_symbol);
}
auto fields(const Section& s) {
    return std::tie(s.rom_addr, s.ram_addr, s.size, s.bss_size, s.name, s.relocatable, s.fixed_address,
                    s.globally_loaded);
}
auto fields(const Function& f) { return std::tie(f.vram, f.rom, f.words, f.name, f.section_index); }
auto fields(const ReferenceSection& s) { return std::tie(s.rom_addr); }
auto fields(const ReferenceSymbol& s) { return std::tie(s.name, s.section_index); }
auto fields(const ImportSymbol& i) { return std::tie(i.base.name, i.dependency_index); }
auto fields(const DependencyEvent& e) { return std::tie(e.dependency_index, e.event_name); }
auto fields(const FunctionReplacement& r) { return std::tie(r.func_index, r.base_section_vrom, r.base_vram, r.flags); }
auto fields(const Callback& c) { return std::tie(c.function_index, c.dependency_event_index); }
auto fields(const FunctionHook& h) { return std::tie(h.func_index, h.base_section_vrom, h.base_vram, h.flags); }

template <typename T>
void expect_each_same(const std::vector<T>& a, const std::vector<T>& b, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) EXPECT_EQ(fields(a[i]), fields(b[i])) << "entry " << i;
}

void expect_same(const Context& a, const Context& b) {
    expect_each_same(a.sections, b.sections, "sections");
    for (size_t i = 0; i < std::min(a.sections.size(), b.sections.size()); i++)
        expect_each_same(a.sections[i].relocs, b.sections[i].relocs, "relocs");
    expect_each_same(a.functions, b.functions, "functions");
    EXPECT_EQ(a.section_functions, b.section_functions);
    EXPECT_EQ(a.functions_by_vram, b.functions_by_vram);
    expect_each_same(a.reference_sections, b.reference_sections, "reference sections");
    EXPECT_EQ(a.dependencies, b.dependencies);
    EXPECT_EQ(a.dependencies_by_name, b.dependencies_by_name);
    expect_each_same(a.import_symbols, b.import_symbols, "imports");
    EXPECT_EQ(a.dependency_imports_by_name, b.dependency_imports_by_name);
    expect_each_same(a.dependency_events, b.dependency_events, "dependency events");
    EXPECT_EQ(a.dependency_events_by_name, b.dependency_events_by_name);
    expect_each_same(a.replacements, b.replacements, "replacements");
    EXPECT_EQ(a.exported_funcs, b.exported_funcs);
    expect_each_same(a.callbacks, b.callbacks, "callbacks");
    expect_each_same(a.event_symbols, b.event_symbols, "events");
    expect_each_same(a.hooks, b.hooks, "hooks");
}

TEST(ModSymbolFile, ReadsEveryGroupOfTheSampleFile) {
    const Parsed p = parse(sample_file().build());
    ASSERT_EQ(p.result, ModSymbolsError::Good);
    EXPECT_EQ(p.output, "");
    const Context& c = p.context;
    ASSERT_EQ(c.sections.size(), 1u);
    EXPECT_EQ(c.sections[0].name, "mod_section_0");
    EXPECT_TRUE(c.sections[0].relocatable);
    EXPECT_EQ(c.sections[0].bss_size, 8u);
    ASSERT_EQ(c.functions.size(), 2u);
    EXPECT_EQ(c.functions[1].vram, 0x80000008u);
    EXPECT_EQ(c.functions[1].rom, 8u);
    EXPECT_EQ(c.functions[1].name, "exported");
    EXPECT_EQ(c.functions[0].name, "");
    // Words keep the image's byte order.
    const uint8_t first[4] = {0xA0, 0xA1, 0xA2, 0xA3};
    EXPECT_EQ(std::memcmp(c.functions[0].words.data(), first, 4), 0);
    EXPECT_EQ(c.functions_by_vram.at(0x80000008u), std::vector<size_t>{1});
    EXPECT_EQ(c.section_functions, (std::vector<std::vector<size_t>>{{0, 1}}));
    // Each base section's ROM address sits at its index; the gap stays default.
    ASSERT_EQ(c.reference_sections.size(), 3u);
    EXPECT_EQ(c.reference_sections[BaseSectionIndex].rom_addr, BaseSectionRom);
    EXPECT_EQ(c.reference_sections[0].rom_addr, 0x00200000u);
    EXPECT_EQ(c.reference_sections[1].rom_addr, 0u);

    // Relocations stay in file order, which is not address order here.
    const std::vector<Reloc>& relocs = c.sections[0].relocs;
    ASSERT_EQ(relocs.size(), 4u);
    EXPECT_EQ(relocs[0].address, 0x8000000Cu);
    EXPECT_EQ(relocs[0].target_section, 0);
    EXPECT_EQ(relocs[0].target_section_offset, 8u);
    EXPECT_FALSE(relocs[0].reference_symbol);
    EXPECT_EQ(relocs[1].target_section, SectionImport);
    EXPECT_TRUE(relocs[1].reference_symbol);
    EXPECT_EQ(relocs[2].target_section, SectionEvent);
    EXPECT_EQ(relocs[3].target_section, BaseSectionIndex);
    EXPECT_EQ(relocs[3].target_section_offset, 0x40u);
    EXPECT_EQ(relocs[3].type, 5);

    EXPECT_EQ(c.dependencies, std::vector<std::string>{"base_mod"});
    ASSERT_EQ(c.import_symbols.size(), 1u);
    EXPECT_EQ(c.import_symbols[0].base.name, "imported");
    ASSERT_EQ(c.dependency_events.size(), 1u);
    EXPECT_EQ(c.dependency_events[0].event_name, "dep_event");
    EXPECT_EQ(c.replacements[0].base_vram, 0x80001000u);
    EXPECT_EQ(c.exported_funcs, std::vector<size_t>{1});
    EXPECT_EQ(c.callbacks[0].function_index, 1u);
    EXPECT_EQ(c.event_symbols[0].name, "provided");
    EXPECT_EQ(c.reference_symbols_by_name.at("provided").section_index, SectionEvent);
    EXPECT_EQ(c.hooks[0].flags, 1u);
    EXPECT_TRUE(c.rom.empty());
}

TEST(ModSymbolFile, OddFormsThatStillRead) {
    {  // bare header
        SymbolFile f;
        const Parsed p = parse(f.build());
        EXPECT_EQ(p.result, ModSymbolsError::Good);
        EXPECT_TRUE(p.context.sections.empty());
    }
    {  // flags 3 and 7 both mean fixed and globally loaded; bits 16-30 of a local target are ignored
        SymbolFile f = sample_file();
        f.sections[0].flags = 7;
        f.sections[0].relocs[0][3] = Local | 0x7FFF0000u;
        const Parsed p = parse(f.build());
        ASSERT_EQ(p.result, ModSymbolsError::Good);
        EXPECT_TRUE(p.context.sections[0].fixed_address);
        EXPECT_TRUE(p.context.sections[0].globally_loaded);
        EXPECT_EQ(p.context.sections[0].relocs[0].target_section, 0);
    }
    {  // repeated dependency ids and dependency events collapse; an event of no dependency is dropped
        SymbolFile f = sample_file();
        f.dependencies.push_back(f.dependencies[0]);
        f.dependency_events.push_back(f.dependency_events[0]);
        f.dependency_events.push_back({f.dependency_events[0][0], f.dependency_events[0][1], 7});
        const Parsed p = parse(f.build());
        ASSERT_EQ(p.result, ModSymbolsError::Good) << p.output;
        EXPECT_EQ(p.output, "");
        EXPECT_EQ(p.context.dependencies.size(), 1u);
        EXPECT_EQ(p.context.dependency_events.size(), 1u);
    }
}

struct MalformedCase {
    const char* what;
    std::function<void(SymbolFile&)> edit;
    ModSymbolsError result;
    const char* message;
};

// Header word indices.
constexpr int Sections = 3, Dependencies = 4, Imports = 5, DependencyEvents = 6, Replacements = 7, Exports = 8,
              Callbacks = 9, Events = 10, Hooks = 11, StringSize = 12;
constexpr uint32_t Huge = 0xFFFFFFFF;

const MalformedCase malformed_cases[] = {
    {"string size not a multiple of 4", [](SymbolFile& f) { f.header[StringSize] = 6; },
     ModSymbolsError::CorruptSymbolFile, "String data size of 6 is not a multiple of 4\n"},
    {"string data past the end", [](SymbolFile& f) { f.header[StringSize] = 0x10000000; },
     ModSymbolsError::CorruptSymbolFile, ""},
    {"a byte past the hooks", [](SymbolFile& f) { f.trailing = {0}; }, ModSymbolsError::CorruptSymbolFile, ""},
    {"more sections than indices", [](SymbolFile& f) { f.header[Sections] = Huge; },
     ModSymbolsError::CorruptSymbolFile, "Symbol file has 4294967295 sections, but at most 65532 are supported\n"},
    {"sections past the end",
     [](SymbolFile& f) {
         f = SymbolFile{};
         f.header[Sections] = 60000;
     },
     ModSymbolsError::CorruptSymbolFile, ""},
    {"globally loaded only", [](SymbolFile& f) { f.sections[0].flags = 2; }, ModSymbolsError::CorruptSymbolFile,
     "A globally loaded section must have a fixed address\n"},
    {"fixed address only", [](SymbolFile& f) { f.sections[0].flags = 1; }, ModSymbolsError::CorruptSymbolFile,
     "Fixed address sections that aren't globally loaded aren't currently supported\n"},
    {"functions past the end", [](SymbolFile& f) { f.sections[0].num_funcs = 0x7FFFFFFF; },
     ModSymbolsError::CorruptSymbolFile, "Failed to read funcs (count: 2147483647)\n"},
    {"relocations past the end", [](SymbolFile& f) { f.sections[0].num_relocs = 0x10000; },
     ModSymbolsError::CorruptSymbolFile, "Failed to read relocs (count: 65536)\n"},
    {"function off a word in the image", [](SymbolFile& f) { f.sections[0].file_offset = 2; },
     ModSymbolsError::CorruptSymbolFile, "Function 0 in section 0 file offset is not a multiple of 4\n"},
    {"function size off a word", [](SymbolFile& f) { f.sections[0].funcs[1][1] = 6; },
     ModSymbolsError::CorruptSymbolFile, "Function 1 in section 0 size is not a multiple of 4\n"},
    {"relocation to a missing local section", [](SymbolFile& f) { f.sections[0].relocs[0][3] = Local | 5; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 0 in section 0 references local section 5, but only 1 exist\n"},
    {"relocation to an unknown base section", [](SymbolFile& f) { f.sections[0].relocs[3][3] = 0x00ABCDEF; },
     ModSymbolsError::CorruptSymbolFile,
     "Reloc 3 in section 0 has a target section vrom (00ABCDEF) that doesn't match any original section\n"},
    {"relocation to a missing import", [](SymbolFile& f) { f.sections[0].relocs[1][2] = 1; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 1 in section 0 references import 1, but only 1 exist\n"},
    {"relocation to a missing event", [](SymbolFile& f) { f.sections[0].relocs[2][2] = 3; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 2 in section 0 references event 3, but only 1 exist\n"},
    // Only calls may name an import or an event: an address of one would be read from a section
    // table that has no entry for it.
    {"HI16 relocation to an import", [](SymbolFile& f) { f.sections[0].relocs[1][1] = 5; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 1 in section 0 has type 5, which cannot refer to an import\n"},
    {"LO16 relocation to an event", [](SymbolFile& f) { f.sections[0].relocs[2][1] = 6; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 2 in section 0 has type 6, which cannot refer to an event\n"},
    {"32-bit word relocation to an import", [](SymbolFile& f) { f.sections[0].relocs[1][1] = 2; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 1 in section 0 has type 2, which cannot refer to an import\n"},
    {"unknown relocation type to a local section", [](SymbolFile& f) { f.sections[0].relocs[0][1] = 7; },
     ModSymbolsError::CorruptSymbolFile,
     "Reloc 0 in section 0 has type 7, which cannot refer to a section of the mod\n"},
    {"no relocation type to a base section", [](SymbolFile& f) { f.sections[0].relocs[3][1] = 0x100; },
     ModSymbolsError::CorruptSymbolFile, "Reloc 3 in section 0 has type 0, which cannot refer to a base section\n"},
    {"dependencies past the end", [](SymbolFile& f) { f.header[Dependencies] = Huge; },
     ModSymbolsError::CorruptSymbolFile, "Failed to read dependencies (count: 4294967295)\n"},
    {"dependency name past the strings", [](SymbolFile& f) { f.dependencies[0][1] = 0xFFFFFFF0; },
     ModSymbolsError::CorruptSymbolFile,
     "Dependency 0 has a name start of 4294967280 and size of 8, which extend beyond the string data's total "
     "size of 44\n"},
    {"imports past the end", [](SymbolFile& f) { f.header[Imports] = Huge; }, ModSymbolsError::CorruptSymbolFile,
     "Failed to read imports (count: 4294967295)\n"},
    {"import name past the strings", [](SymbolFile& f) { f.imports[0][1] = 40; }, ModSymbolsError::CorruptSymbolFile,
     "Import 0 has a name start of 8 and size of 40, which extend beyond the string data's total size of 44\n"},
    {"import of a missing dependency", [](SymbolFile& f) { f.imports[0][2] = 1; }, ModSymbolsError::CorruptSymbolFile,
     "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n"},
    {"import of a repeated dependency's index",
     [](SymbolFile& f) {
         f.dependencies.push_back(f.dependencies[0]);
         f.imports[0][2] = 1;
     },
     ModSymbolsError::CorruptSymbolFile, "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n"},
    {"dependency events past the end", [](SymbolFile& f) { f.header[DependencyEvents] = Huge; },
     ModSymbolsError::CorruptSymbolFile, "Failed to read dependency events (count: 4294967295)\n"},
    {"dependency event name past the strings", [](SymbolFile& f) { f.dependency_events[0][0] = 41; },
     ModSymbolsError::CorruptSymbolFile,
     "Dependency event 0 has a name start of 41 and size of 9, which extend beyond the string data's total size "
     "of 44\n"},
    {"replacements past the end", [](SymbolFile& f) { f.header[Replacements] = Huge; },
     ModSymbolsError::CorruptSymbolFile, "Failed to read replacements (count: 4294967295)\n"},
    {"replacement of a missing function", [](SymbolFile& f) { f.replacements[0][0] = 2; },
     ModSymbolsError::CorruptSymbolFile,
     "Replacement 0 has a function index of 2, but the symbol file only has 2 functions\n"},
    {"exports past the end", [](SymbolFile& f) { f.header[Exports] = Huge; }, ModSymbolsError::CorruptSymbolFile,
     "Failed to read exports (count: 4294967295)\n"},
    {"export of a missing function", [](SymbolFile& f) { f.exports[0][0] = 9; }, ModSymbolsError::CorruptSymbolFile,
     "Export 0 has a function index of 9, but the symbol file only has 2 functions\n"},
    {"export name past the strings", [](SymbolFile& f) { f.exports[0][2] = 100; }, ModSymbolsError::CorruptSymbolFile,
     "Export 0 has a name start of 25 and size of 100, which extend beyond the string data's total size of 44\n"},
    {"function exported twice",
     [](SymbolFile& f) {
         const Record2 other = f.name("again");
         f.exports.push_back({1, other[0], other[1]});
     },
     ModSymbolsError::CorruptSymbolFile, "Function 1 is exported twice (exported and again)\n"},
    {"function exported twice, first without a name",
     [](SymbolFile& f) {
         f.exports.insert(f.exports.begin(), {1, 0, 0});
     },
     ModSymbolsError::CorruptSymbolFile, "Function 1 is exported twice ( and exported)\n"},
    {"callbacks past the end", [](SymbolFile& f) { f.header[Callbacks] = Huge; }, ModSymbolsError::CorruptSymbolFile,
     "Failed to read callbacks (count: 4294967295)\n"},
    {"callback on a missing dependency event", [](SymbolFile& f) { f.callbacks[0][0] = 1; },
     ModSymbolsError::CorruptSymbolFile,
     "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n"},
    {"callback on a dropped dependency event",
     [](SymbolFile& f) {
         f.dependency_events.push_back({0, 4, 5});  // names no dependency: dropped
         f.callbacks[0][0] = 1;
     },
     ModSymbolsError::CorruptSymbolFile,
     "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n"},
    {"callback of a missing function", [](SymbolFile& f) { f.callbacks[0][1] = 2; },
     ModSymbolsError::CorruptSymbolFile, "Callback 0 uses function 2, but only 2 functions were specified\n"},
    {"events past the end", [](SymbolFile& f) { f.header[Events] = Huge; }, ModSymbolsError::CorruptSymbolFile,
     "Failed to read events (count: 4294967295)\n"},
    {"event name past the strings", [](SymbolFile& f) { f.events[0][1] = 12; }, ModSymbolsError::CorruptSymbolFile,
     "Event 0 has a name start of 33 and size of 12, which extend beyond the string data's total size of 44\n"},
    {"hooks past the end", [](SymbolFile& f) { f.header[Hooks] = Huge; }, ModSymbolsError::CorruptSymbolFile,
     "Failed to read hooks (count: 4294967295)\n"},
    {"hook of a missing function", [](SymbolFile& f) { f.hooks[0][0] = 2; }, ModSymbolsError::CorruptSymbolFile,
     "Hook 0 has a function index of 2, but the symbol file only has 2 functions\n"},
    {"function past the code image", [](SymbolFile& f) { f.sections[0].funcs[1][1] = 12; },
     ModSymbolsError::FunctionOutOfBounds, ""},
    // The image offset wraps to 0 in 32 bits; the function lies past any image.
    {"function offset past 4 GiB",
     [](SymbolFile& f) {
         f.sections[0].file_offset = 0xFFFFFFF0;
         f.sections[0].funcs = {{0x10, 8}, {0x18, 8}};
     },
     ModSymbolsError::FunctionOutOfBounds, ""},
};

TEST(ModSymbolFile, MalformedFilesGiveOneMessageAndADefaultContext) {
    for (const MalformedCase& test : malformed_cases) {
        SCOPED_TRACE(test.what);
        SymbolFile f = sample_file();
        test.edit(f);
        const Parsed p = parse(f.build());
        EXPECT_EQ(p.result, test.result);
        EXPECT_EQ(p.output, test.message);
        expect_default(p.context);
    }
}

// Records may share bytes of the string data or of the code image; a small file whose records all
// name the same large span would otherwise copy it once per record, growing with the square of
// the file's size. These files are under 100 KiB.
TEST(ModSymbolFile, ASmallFileCannotAskForCopiesWithoutBound) {
    {
        SymbolFile f = sample_file();
        const Record2 everything = f.name(std::string(16 * 1024, 'x'));
        f.events.assign(5000, Record2{0, everything[0] + everything[1]});
        const Parsed p = parse(f.build());
        EXPECT_EQ(p.result, ModSymbolsError::CorruptSymbolFile);
        EXPECT_NE(p.output.find("brings the names' copies past"), std::string::npos) << p.output;
        expect_default(p.context);
    }
    {
        SymbolFile f = sample_file();
        const Bytes image(64 * 1024, 0);
        f.sections[0].funcs.assign(2000, Record2{0, uint32_t(image.size())});
        f.exports.clear();
        f.callbacks.clear();
        f.hooks.clear();
        f.replacements.clear();
        const Parsed p = parse(f.build(), image);
        EXPECT_EQ(p.result, ModSymbolsError::CorruptSymbolFile);
        EXPECT_EQ(p.output, "Symbol file functions take 131072000 bytes of code, more than 4 times the code image\n");
        expect_default(p.context);
    }
}

TEST(ModSymbolFile, NotASymbolFileOrAnotherVersion) {
    Bytes file = sample_file().build();
    EXPECT_EQ(parse(Bytes(file.begin(), file.begin() + 11)).result, ModSymbolsError::NotASymbolFile);
    EXPECT_EQ(parse(Bytes(file.begin(), file.begin() + 40)).result, ModSymbolsError::CorruptSymbolFile);
    Bytes wrong_version = file;
    wrong_version[8] = 2;
    EXPECT_EQ(parse(wrong_version).result, ModSymbolsError::UnknownSymbolFileVersion);
    file[0] = 'n';
    const Parsed p = parse(file);
    EXPECT_EQ(p.result, ModSymbolsError::NotASymbolFile);
    EXPECT_EQ(p.output, "");
    expect_default(p.context);
}

TEST(ModSymbolFile, WhatIsWrittenReadsBackTheSame) {
    const Bytes file = sample_file().build();
    const Parsed first = parse(file);
    ASSERT_EQ(first.result, ModSymbolsError::Good);
    const Bytes written = symbols_to_bin_v1(first.context);
    // The sample's names are laid out the way the writer lays them out.
    EXPECT_EQ(written, file);
    const Parsed second = parse(written);
    ASSERT_EQ(second.result, ModSymbolsError::Good);
    expect_same(first.context, second.context);
}

TEST(ModSymbolFile, AContextBuiltInMemoryRoundTrips) {
    Context c;
    c.reference_sections.resize(2);
    c.reference_sections[1].rom_addr = 0x00300000;
    for (uint32_t i = 0; i < 2; i++) {
        Section& s = c.sections.emplace_back();
        s.rom_addr = 0x20 * i;
        s.ram_addr = 0x80400000 + 0x1000 * i;
        s.size = 0x20;
        s.name = "mod_section_" + std::to_string(i);
        s.relocatable = true;
        s.fixed_address = s.globally_loaded = i == 1;
        s.relocs.push_back(Reloc{s.ram_addr + 4, 0x10, 0, uint16_t(1 - i), 5, false});
        s.relocs.push_back(Reloc{s.ram_addr, 0x24, 0, 1, 6, true});
        c.section_functions.emplace_back();
        for (uint32_t j = 0; j < 2; j++) {
            Function& f = c.functions.emplace_back();
            f.vram = s.ram_addr + 0x10 * j;
            f.rom = s.rom_addr + 0x10 * j;
            f.words.assign(4, 0);
            f.section_index = uint16_t(i);
            c.functions_by_vram[f.vram].push_back(c.functions.size() - 1);
            c.section_functions.back().push_back(c.functions.size() - 1);
        }
    }
    c.add_dependency("a");
    c.add_dependency("b");
    c.add_import_symbol("f", 1);
    size_t event;
    c.add_dependency_event("e", 0, event);
    c.add_event_symbol("mine");
    c.functions[3].name = "last";
    c.exported_funcs = {3};
    c.callbacks.push_back(Callback{2, 0});
    c.hooks.push_back(FunctionHook{0, 0x00300000, 0x80001234, 0});
    c.replacements.push_back(FunctionReplacement{1, 0x00300000, 0x80005678, 0});

    const Bytes written = symbols_to_bin_v1(c);
    ASSERT_FALSE(written.empty());
    const Bytes image(0x40, 0);
    const Parsed back = parse(written, image, BaseSectionMap{{0x00300000, 1}});
    ASSERT_EQ(back.result, ModSymbolsError::Good) << back.output;
    // The reader leaves unmapped base sections at their default address.
    expect_same(c, back.context);
}

TEST(ModSymbolFile, TheWriterRefusesWhatItCannotWrite) {
    const struct {
        const char* what;
        std::function<void(Context&)> edit;
        const char* message;
    } cases[] = {
        {"a section without a function list", [](Context& c) { c.section_functions.clear(); },
         "Internal error: section 0 has no function list (only 0 exist). Please report this issue.\n"},
        {"a base section past the reference list", [](Context& c) { c.reference_sections.resize(2); },
         "Internal error: reloc 3 in section 0 references base section 2, but only 2 exist. Please report this "
         "issue.\n"},
        {"an absolute relocation", [](Context& c) { c.sections[0].relocs[2].target_section = SectionAbsolute; },
         "Internal error: reloc 2 in section 0 references an absolute symbol and should have been relocated "
         "already. Please report this issue.\n"},
        {"a local section past the sections", [](Context& c) { c.sections[0].relocs[0].target_section = 1; },
         "Internal error: reloc 0 in section 0 references section 1, but only 1 exist. Please report this issue.\n"},
        {"a listed function that does not exist", [](Context& c) { c.section_functions[0].push_back(5); },
         "Internal error: section 0 lists function 5, but only 2 exist. Please report this issue.\n"},
        {"an export of a function that does not exist", [](Context& c) { c.exported_funcs.push_back(7); },
         "Internal error: export 1 names function 7, but only 2 exist. Please report this issue.\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Parsed p = parse(sample_file().build());
        ASSERT_EQ(p.result, ModSymbolsError::Good);
        test.edit(p.context);
        testing::internal::CaptureStdout();
        const Bytes written = symbols_to_bin_v1(p.context);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), test.message);
        EXPECT_TRUE(written.empty());
    }
}

}  // namespace
