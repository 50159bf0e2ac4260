// Turns a linked big-endian MIPS ELF (one output section ".mod" with its relocations kept by
// --emit-relocs, and an optional ".mod_bss") into a mod's "mod_syms.bin" and "mod_binary.bin",
// plus "mod_funcs.txt" (one line per function: index, vram, size in bytes, ELF name) for tests.
//
//   mod_fixture_tool <mod.elf> <out dir> [options]
//     --export NAME                 export the function NAME under its own name
//     --import DEP:NAME             calls to NAME are calls of an import from mod DEP
//     --event NAME                  calls to NAME trigger the provided event NAME
//     --callback DEP:EVENT:FUNC     FUNC runs when DEP raises EVENT
//     --replace FUNC:SECROM:VRAM[:force]
//     --hook FUNC:SECROM:VRAM[:return]
//     --base NAME:SECROM:OFFSET     references to NAME go to a base-program section
// Numbers take C syntax (0x...). Names given to --import, --event and --base must be defined
// to distinct addresses outside the mod when linking (the CMake helper does that).
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <v64ezadid/context.h>
#include <v64ezadid/symbol_file.h>

namespace {

// Errors travel as exceptions up to main, which prints them and returns 1. The noreturn mark lets
// helpers such as func_of end a failing path here without returning a value.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

// Builds the value from single bytes, so the host's byte order does not matter. It serves the ELF
// file and, through word_at, the extracted image, and a read past either end throws.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) fail("ELF read past the end");
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint16_t be16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size()) fail("ELF read past the end");
    return uint16_t((b[at] << 8) | b[at + 1]);
}

struct ElfSection {
    std::string name;
    uint32_t type, flags, addr, offset, size, link, info, entsize;
};
// Symbols stay in table order, including the null entry 0, because relocations refer to them by
// index.
struct ElfSymbol {
    std::string name;
    uint32_t value, size;
    uint8_t type;
    uint16_t shndx;
};
struct ElfReloc {
    uint32_t offset;  // address in the linked image
    uint32_t sym;
    uint8_t type;
};

// Empty parts in the middle are kept but a trailing separator adds none: "a:b" gives two parts,
// "a:" gives one and an empty string gives none. The option parser relies on these counts to
// reject incomplete values.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}
// Base 0 means "0x10" is 16 and "010" is octal 8. Empty text, trailing characters and values above
// 32 bits are errors, not truncated.
uint32_t number(const std::string& s) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (s.empty() || *end != '\0' || v > 0xFFFFFFFFull) fail("bad number '" + s + "'");
    return uint32_t(v);
}

struct BaseRef {
    uint32_t section_rom;
    uint32_t offset;
};

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) fail("cannot write " + path);
}

int run(int argc, char** argv) {
    if (argc < 3) fail("usage: mod_fixture_tool <mod.elf> <out dir> [options]");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) fail(std::string("cannot open ") + argv[1]);
    std::vector<uint8_t> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string out_dir = argv[2];

    // 52 bytes is the size of a 32-bit ELF header, so the fixed header fields read below are
    // present. The magic is written as two literals because E and F are hex digits and would
    // otherwise join the \x7F escape.
    if (elf.size() < 52 || std::memcmp(elf.data(), "\x7F" "ELF", 4) != 0 || elf[4] != 1 || elf[5] != 2)
        fail("not a big-endian 32-bit ELF file");
    if (be16(elf, 18) != 8) fail("not a MIPS ELF file");
    const uint32_t shoff = be32(elf, 32);
    const uint16_t shentsize = be16(elf, 46), shnum = be16(elf, 48), shstrndx = be16(elf, 50);
    std::vector<ElfSection> sections(shnum);
    for (size_t i = 0; i < shnum; i++) {
        size_t at = shoff + i * shentsize;
        ElfSection& s = sections[i];
        s.type = be32(elf, at + 4);
        s.flags = be32(elf, at + 8);
        s.addr = be32(elf, at + 12);
        s.offset = be32(elf, at + 16);
        s.size = be32(elf, at + 20);
        s.link = be32(elf, at + 24);
        s.info = be32(elf, at + 28);
        s.entsize = be32(elf, at + 36);
        // The sum is made in 64 bits so that a large offset plus size cannot wrap and pass. NOBITS
        // sections occupy no file bytes, so their offset and size are not tested.
        if (s.type != 8 /* NOBITS */ && uint64_t(s.offset) + s.size > elf.size()) fail("section past the file");
        // The name's string table offset is parked here as decimal text, since the header of the
        // string table itself may come later in this loop.
        s.name = std::to_string(be32(elf, at));  // resolved below
    }
    // Stops at the terminating zero or at the end of the file, whichever comes first. A table
    // index outside the section list throws from at().
    auto c_string = [&](uint32_t table, uint32_t at) {
        size_t start = size_t(sections.at(table).offset) + at;
        std::string s;
        while (start < elf.size() && elf[start] != 0) s += char(elf[start++]);
        return s;
    };
    for (auto& s : sections) s.name = c_string(shstrndx, number(s.name));

    int mod_index = -1, bss_index = -1, symtab_index = -1, rel_index = -1;
    for (size_t i = 0; i < sections.size(); i++) {
        if (sections[i].name == ".mod") mod_index = int(i);
        else if (sections[i].name == ".mod_bss") bss_index = int(i);
        else if (sections[i].type == 2 /* SYMTAB */) symtab_index = int(i);
    }
    if (mod_index < 0 || symtab_index < 0) fail("no .mod section or no symbol table");
    for (size_t i = 0; i < sections.size(); i++) {
        // The targets are worked out from the linked instructions, and the entries are read as
        // 8-byte REL records without an addend, so RELA records for .mod cannot be handled.
        if (sections[i].type == 4 /* RELA */ && sections[i].info == uint32_t(mod_index)) fail("RELA relocations are not expected");
        if (sections[i].type == 9 /* REL */ && sections[i].info == uint32_t(mod_index)) rel_index = int(i);
    }
    for (size_t i = 0; i < sections.size(); i++) {
        // Just .mod and .mod_bss reach the output, so contents placed in another allocated section
        // would be lost silently. Empty ones do no harm and pass.
        if ((sections[i].flags & 2 /* ALLOC */) && int(i) != mod_index && int(i) != bss_index && sections[i].size != 0)
            fail("unexpected allocated section " + sections[i].name + " (link script misses it)");
    }
    const ElfSection& mod = sections[mod_index];
    const uint32_t vram = mod.addr;
    uint32_t bss_size = 0;
    if (bss_index >= 0 && sections[bss_index].size != 0) {
        const ElfSection& bss = sections[bss_index];
        if (bss.addr < vram + mod.size) fail(".mod_bss overlaps .mod");
        // Measured from the end of .mod, so an alignment gap counts as bss. With .mod ending at
        // 0x80000104 and .mod_bss at 0x80000110 holding 0x20 bytes, the result is 0x2C.
        bss_size = bss.addr + bss.size - (vram + mod.size);
    }
    if (mod.type == 8 || vram % 4 != 0) fail(".mod must hold contents at a word-aligned address");
    std::vector<uint8_t> image(elf.begin() + mod.offset, elf.begin() + mod.offset + mod.size);
    while (image.size() % 4) image.push_back(0);

    const ElfSection& symtab = sections[symtab_index];
    // A 32-bit ELF symbol entry takes 16 bytes. The low four bits of its info byte are the type;
    // the upper four, the binding, are dropped.
    std::vector<ElfSymbol> symbols(symtab.size / 16);
    for (size_t i = 0; i < symbols.size(); i++) {
        size_t at = symtab.offset + i * 16;
        symbols[i].name = c_string(symtab.link, be32(elf, at));
        symbols[i].value = be32(elf, at + 4);
        symbols[i].size = be32(elf, at + 8);
        symbols[i].type = elf.at(at + 12) & 0xF;
        symbols[i].shndx = be16(elf, at + 14);
    }

    // Options.
    std::vector<std::string> exports;
    std::map<std::string, std::pair<std::string, std::string>> imports;  // symbol -> (dep, name)
    // The map sorts by symbol name, so this list keeps the command-line order in which
    // dependencies and imports are added.
    std::vector<std::string> import_order;
    std::vector<std::string> events;
    std::vector<std::array<std::string, 3>> callbacks;
    std::vector<std::vector<std::string>> replaces, hooks;
    std::map<std::string, BaseRef> bases;
    for (int i = 3; i < argc; i++) {
        std::string opt = argv[i];
        // Options come in pairs, so the value is consumed here and the loop's own step moves to
        // the next option.
        if (i + 1 >= argc) fail("option " + opt + " needs a value");
        std::string value = argv[++i];
        auto parts = split(value, ':');
        // The part count belongs to each test, so a known option with a malformed value falls
        // through to the error at the end. For example, --hook f:0x1000:0x80001000:force is
        // refused, since the fourth part of a hook may only be "return".
        if (opt == "--export" && parts.size() == 1) exports.push_back(value);
        else if (opt == "--import" && parts.size() == 2) { imports[parts[1]] = {parts[0], parts[1]}; import_order.push_back(parts[1]); }
        else if (opt == "--event" && parts.size() == 1) events.push_back(value);
        else if (opt == "--callback" && parts.size() == 3) callbacks.push_back({parts[0], parts[1], parts[2]});
        else if (opt == "--replace" && (parts.size() == 3 || (parts.size() == 4 && parts[3] == "force"))) replaces.push_back(parts);
        else if (opt == "--hook" && (parts.size() == 3 || (parts.size() == 4 && parts[3] == "return"))) hooks.push_back(parts);
        else if (opt == "--base" && parts.size() == 3) bases[parts[0]] = {number(parts[1]), number(parts[2])};
        else fail("bad option " + opt + " " + value);
    }

    V64Ezadid::Context context;
    V64Ezadid::Section section;
    section.rom_addr = 0;
    section.ram_addr = vram;
    section.size = uint32_t(image.size());
    section.bss_size = bss_size;
    section.name = "mod_section_0";
    section.executable = true;
    section.relocatable = true;

    // Functions: the FUNC symbols of .mod by address (aliases of one address count once).
    std::map<uint32_t, const ElfSymbol*> funcs;
    for (const auto& sym : symbols) {
        // The first symbol seen at an address wins. Later aliases get no entry in func_index, so
        // options cannot name the function by them. Symbols of size zero are skipped.
        if (sym.type == 2 /* FUNC */ && sym.shndx == uint16_t(mod_index) && sym.size != 0 && !funcs.count(sym.value))
            funcs[sym.value] = &sym;
    }
    std::map<std::string, size_t> func_index;
    std::string listing;
    // The map yields ascending addresses, so comparing each start with the previous end is enough
    // to find every overlap.
    uint32_t last_end = vram;
    for (const auto& [addr, sym] : funcs) {
        if (addr < last_end || sym->size % 4 || addr % 4 || addr + sym->size > vram + mod.size)
            fail("function " + sym->name + " overlaps another or leaves the section");
        last_end = addr + sym->size;
        V64Ezadid::Function f;
        f.vram = addr;
        f.rom = addr - vram;
        f.words.resize(sym->size / 4);
        // The bytes are copied unchanged, so each word keeps the image's big-endian layout in
        // memory whatever the host is.
        for (size_t w = 0; w < f.words.size(); w++) std::memcpy(&f.words[w], &image[f.rom + 4 * w], 4);
        f.section_index = 0;
        // Taken before the push_back at the end of the loop, so it is the position this function
        // will have. The listing, func_index and functions_by_vram all depend on that match.
        size_t index = context.functions.size();
        func_index[sym->name] = index;
        context.functions_by_vram[addr].push_back(index);
        char line[96];
        std::snprintf(line, sizeof line, "%zu 0x%08" PRIX32 " %" PRIu32 " ", index, addr, sym->size);
        // The name is appended outside the fixed buffer, so a long symbol name is not cut off.
        listing += line + sym->name + "\n";
        context.functions.push_back(std::move(f));
    }
    auto func_of = [&](const std::string& name) {
        auto it = func_index.find(name);
        if (it == func_index.end()) fail("no function named " + name);
        return it->second;
    };

    for (const auto& name : import_order) {
        const auto& [dep, import_name] = imports[name];
        // Several imports may name the same mod; the dependency is added at the first one and
        // looked up for the rest.
        if (!context.dependencies_by_name.count(dep)) context.add_dependency(dep);
        context.add_import_symbol(import_name, context.dependencies_by_name[dep]);
    }
    std::map<std::string, size_t> event_index;
    for (const auto& name : events) {
        // The count before the call is the index the new event takes; relocations use it later as
        // their symbol index.
        event_index[name] = context.event_symbols.size();
        context.add_event_symbol(name);
    }

    // Relocations: each target is read back from the linked instruction or word, which hold the
    // final address; a LO16 pairs with the nearest HI16 of the same symbol before it (the
    // assembler's order), a HI16 with the first LO16 of its symbol after it.
    std::vector<ElfReloc> relocs;
    if (rel_index >= 0) {
        const ElfSection& rel = sections[rel_index];
        for (size_t at = rel.offset; at + 8 <= size_t(rel.offset) + rel.size; at += 8) {
            // The low eight bits are the relocation type and the rest is the symbol index:
            // 0x00000C05 is type 5 on symbol 12.
            uint32_t info = be32(elf, at + 4);
            relocs.push_back({be32(elf, at), info >> 8, uint8_t(info & 0xFF)});
        }
    }
    auto word_at = [&](uint32_t addr) { return be32(image, addr - vram); };
    // The low half is signed, so the upper half may be one too high to make up for it. Halves
    // 0x8001 and 0x8000 give 0x80010000 - 0x8000 = 0x80008000. The shift also drops the opcode
    // bits of the HI16 instruction.
    auto pair_value = [&](size_t hi, size_t lo) {
        return (word_at(relocs[hi].offset) << 16) + uint32_t(int32_t(int16_t(word_at(relocs[lo].offset) & 0xFFFF)));
    };
    std::map<uint32_t, uint16_t> reference_index;  // base section ROM -> reference section
    for (size_t k = 0; k < relocs.size(); k++) {
        const ElfReloc& r = relocs[k];
        if (r.type == 0) continue;
        if (r.offset < vram || r.offset + 4 > vram + mod.size) fail("relocation outside .mod");
        const ElfSymbol& sym = symbols.at(r.sym);
        uint32_t target = 0;
        switch (r.type) {
        case 2: target = word_at(r.offset); break;  // 32-bit word (jump tables, pointers)
        // A jump stores 26 bits of a word address and takes the top four bits from its delay
        // slot's address. The word 0x0C000040 at 0x80000010 has field 0x40, so the target is
        // 0x80000100.
        case 4: target = ((r.offset + 4) & 0xF0000000u) | ((word_at(r.offset) & 0x03FFFFFFu) << 2); break;
        // The instruction holds the upper half alone, and the borrow depends on the sign of the
        // lower half. The search does not use up the LO16, so several HI16 entries can share one.
        case 5: {
            size_t lo = k + 1;
            while (lo < relocs.size() && !(relocs[lo].type == 6 && relocs[lo].sym == r.sym)) lo++;
            if (lo == relocs.size()) fail("HI16 without a LO16 at " + std::to_string(r.offset));
            target = pair_value(k, lo);
            break;
        }
        case 6: {
            std::optional<size_t> hi;
            // Counts down from k - 1 to 0 without an unsigned wrap; for k = 0 the body does not
            // run and the missing HI16 is reported.
            for (size_t j = k; j-- > 0;) {
                if (relocs[j].type == 5 && relocs[j].sym == r.sym) { hi = j; break; }
            }
            if (!hi) fail("LO16 without a HI16 at " + std::to_string(r.offset));
            target = pair_value(*hi, k);
            break;
        }
        default: fail("relocation type " + std::to_string(r.type) + " is not supported");
        }
        V64Ezadid::Reloc out;
        out.address = r.offset;
        out.type = r.type;
        // The names are tested in a fixed order: a name given as both import and event is treated
        // as an import, and either wins over a base symbol. Imports and events are identified by
        // index, so the computed target is not used for them.
        if (imports.count(sym.name)) {
            out.target_section = V64Ezadid::SectionImport;
            out.symbol_index = uint32_t(context.dependency_imports_by_name[context.dependencies_by_name[imports[sym.name].first]][sym.name]);
            out.reference_symbol = true;
        } else if (event_index.count(sym.name)) {
            out.target_section = V64Ezadid::SectionEvent;
            out.symbol_index = uint32_t(event_index[sym.name]);
            out.reference_symbol = true;
        } else if (bases.count(sym.name)) {
            const BaseRef& base = bases[sym.name];
            // The linked address of NAME stands for the base symbol's offset; an addend carries over.
            auto [ref, added] = reference_index.try_emplace(base.section_rom, uint16_t(context.reference_sections.size()));
            // try_emplace was given the list size before this push, which is the index filled
            // here. Names in the same base section share one entry, and a second distinct section
            // gets index 1.
            if (added) context.reference_sections.push_back({base.section_rom, 0, 0, true});
            out.target_section = ref->second;
            // With a base offset of 0x40, NAME linked at 0x90000000 and a target of 0x90000008,
            // the result is 0x48.
            out.target_section_offset = base.offset + (target - sym.value);
            out.reference_symbol = true;
        } else {
            // The bss range counts as inside the mod, so pointers into .mod_bss pass and get
            // offsets beyond the section's contents.
            if (target < vram || target >= vram + mod.size + bss_size) {
                char text[128];
                std::snprintf(text, sizeof text, "relocation at 0x%08" PRIX32 " targets 0x%08" PRIX32 " outside the mod (symbol %s)",
                              r.offset, target, sym.name.c_str());
                fail(text);
            }
            out.target_section = 0;
            out.target_section_offset = target - vram;
        }
        section.relocs.push_back(out);
    }
    // The section is moved in only after its relocations are collected. It must be entry 0,
    // because the functions and the local relocations above already refer to section 0.
    context.sections.push_back(std::move(section));
    context.section_functions.emplace_back();
    for (size_t i = 0; i < context.functions.size(); i++) context.section_functions[0].push_back(i);

    for (const auto& name : exports) {
        size_t f = func_of(name);
        // Names are set on exported functions alone; the others stay unnamed in the context and
        // are listed by their ELF names in the text file.
        context.functions[f].name = name;
        context.exported_funcs.push_back(f);
    }
    for (const auto& cb : callbacks) {
        // A callback may name a mod that no import mentioned, so the dependency is added on demand
        // and its index is that of the last entry.
        auto dep = context.dependencies_by_name.find(cb[0]);
        size_t dep_index;
        if (dep == context.dependencies_by_name.end()) {
            context.add_dependency(cb[0]);
            dep_index = context.dependencies.size() - 1;
        } else {
            dep_index = dep->second;
        }
        size_t event = 0;
        context.add_dependency_event(cb[1], dep_index, event);
        context.callbacks.push_back({func_of(cb[2]), event});
    }
    for (const auto& r : replaces) {
        // A fourth part is enough to set the flag, since the option parser accepted no other word
        // than "force" there. Hooks do the same with "return".
        context.replacements.push_back({uint32_t(func_of(r[0])), number(r[1]), number(r[2]), r.size() == 4 ? 1u : 0u});
    }
    for (const auto& h : hooks) {
        context.hooks.push_back({uint32_t(func_of(h[0])), number(h[1]), number(h[2]), h.size() == 4 ? 1u : 0u});
    }

    std::vector<uint8_t> symbols_file = V64Ezadid::symbols_to_bin_v1(context);
    // An empty result means refusal. The test comes before the first write, so a refused mod
    // leaves the output directory unchanged.
    if (symbols_file.empty()) fail("the symbol file writer refused the mod");
    write_file(out_dir + "/mod_syms.bin", symbols_file);
    write_file(out_dir + "/mod_binary.bin", image);
    write_file(out_dir + "/mod_funcs.txt", std::vector<uint8_t>(listing.begin(), listing.end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // This also catches standard exceptions such as an out-of-range at() on a bad symbol or
    // section index.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mod_fixture_tool: %s\n", e.what());
        return 1;
    }
}
