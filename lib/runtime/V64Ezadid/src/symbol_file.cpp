/*
 * Converts between a mod's binary symbol file and a Context, in both directions. parse_mod_symbols
 * checks the magic and version, has parse_v1 walk the records with one FileReader that only moves
 * forward, and then copies each function's words out of the code image. The groups are read in
 * file order, since records refer by index to groups before them; relocations to imports and
 * events point ahead instead and are checked once those groups are in. symbols_to_bin_v1 emits the
 * same layout, so a change to a record must be made on both sides. A fault ends the work: reading
 * returns an error code, writing an empty vector.
 */
#include <v64ezadid/symbol_file.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace V64Ezadid {
namespace {

// Eight characters with no terminating zero, so it is compared and written by sizeof and must not
// be used as a C string.
constexpr char Magic[8] = {'N', '6', '4', 'R', 'S', 'Y', 'M', 'S'};
constexpr uint32_t Version = 1;

// 8 bytes of magic, 4 of version and ten 4-byte words: 8 + 4 + 40 = 52. The string data starts
// right behind it.
constexpr size_t HeaderSize = 52;
// Seven words. The section's function records and then its relocation records follow directly,
// before the next section record.
constexpr size_t SectionRecordSize = 28;
constexpr size_t FuncRecordSize = 8;
constexpr size_t RelocRecordSize = 16;
// Three words, of which the reader uses the last two; the writer puts 0 in the first.
constexpr size_t DependencyRecordSize = 12;
constexpr size_t ImportRecordSize = 12;
constexpr size_t DependencyEventRecordSize = 12;
constexpr size_t ReplacementRecordSize = 16;
constexpr size_t ExportRecordSize = 12;
constexpr size_t CallbackRecordSize = 8;
constexpr size_t EventRecordSize = 8;
constexpr size_t HookRecordSize = 16;

// Relocation target words that name something other than a section's ROM address.
constexpr uint32_t TargetImport = 0xFFFFFFFE;
constexpr uint32_t TargetEvent = 0xFFFFFFFD;
// With this bit set, the low 16 bits are the index of a section of the same file: 0x80000003 is
// section 3.
constexpr uint32_t TargetLocalBit = 0x80000000u;

constexpr uint32_t SectionFixedAddress = 1u << 0;
constexpr uint32_t SectionGloballyLoaded = 1u << 1;

// Section indices at and above the first special index cannot name a section of the file.
constexpr size_t MaxSections = SectionEvent;

// Relocation types the loader and the translator know how to apply.
constexpr uint8_t RelocWord32 = 2, RelocJump26 = 4, RelocHi16 = 5, RelocLo16 = 6;

// What a relocation may point at, and the types each kind takes. Imports and events are only
// ever called: an address of one has no section table entry to be read from.
enum class TargetKind { LocalSection, BaseSection, Import, Event };
// One row of the table below: a kind of target, its wording for error messages, and the relocation
// types it accepts. A new TargetKind needs a row there, or refused_target turns down every
// relocation to it.
struct TargetRule {
    TargetKind kind;
    const char* name;
    bool word32, jump26, hi16, lo16;
};
constexpr TargetRule TargetRules[] = {
    {TargetKind::LocalSection, "a section of the mod", true, true, true, true},
    {TargetKind::BaseSection, "a base section", true, true, true, true},
    {TargetKind::Import, "an import", false, true, false, false},
    {TargetKind::Event, "an event", false, true, false, false},
};

// Null when `type` may refer to `kind`; else the kind's name for the message.
const char* refused_target(uint8_t type, TargetKind kind) {
    for (const TargetRule& rule : TargetRules) {
        if (rule.kind != kind) continue;
        // A type other than the four known ones matches no term, so it is refused for every kind
        // of target. An import takes only type 4: type 2 against an import returns "an import" for
        // the message.
        const bool allowed = (type == RelocWord32 && rule.word32) || (type == RelocJump26 && rule.jump26) ||
                             (type == RelocHi16 && rule.hi16) || (type == RelocLo16 && rule.lo16);
        return allowed ? nullptr : rule.name;
    }
    // Reached only when no row of TargetRules has this kind.
    return "an unknown target";
}

// Prints a message to stdout. The format attribute lets the compiler check the arguments against
// the format string, and the flush gets the text out even if the process ends abruptly afterwards.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// Assembles the value byte by byte, so the file is little-endian whatever the host is and p needs
// no alignment: bytes 01 02 00 00 give 0x0201. Four bytes must be readable at p.
uint32_t load_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Where a function's words lie in the code image; they are copied once the whole file is read.
struct PendingWords {
    uint64_t image_offset;  // not wrapped at 32 bits: a function past 4 GiB lies past any image
    // In 4-byte words, not bytes: a function of 0x20 bytes has a count of 8.
    uint32_t count;
};

// A cursor over the symbol file. Every record group is checked against the file before its
// records are read or any container is sized from its count.
class FileReader {
public:
    FileReader(std::span<const uint8_t> file, size_t pos) : file_(file), pos_(pos) {}

    // The count is 64 bits wide so that a large one from the file cannot wrap: 0xFFFFFFFF records
    // of 28 bytes come to about 120 GB and simply do not fit, where a 32-bit product would look
    // small.
    bool fits(uint64_t count, size_t record_size) const { return pos_ + count * record_size <= file_.size(); }
    // Rounds down, so a partial record at the end does not count. The cursor must not be past the
    // end, or the unsigned subtraction wraps.
    size_t records_left(size_t record_size) const { return (file_.size() - pos_) / record_size; }
    // Word `word` of record `record` of a group of `record_size`-byte records at the cursor.
    uint32_t word(size_t record_size, size_t record, size_t word) const {
        // Does no bounds check of its own: the caller must have asked fits() for the whole group
        // first. The cursor stays put, so records can be read in any order until skip().
        return load_u32(file_.data() + pos_ + record * record_size + word * 4);
    }
    // Call only after fits() has accepted the same count and size; that keeps the cursor within
    // the file.
    void skip(uint64_t count, size_t record_size) { pos_ += count * record_size; }
    bool at_end() const { return pos_ == file_.size(); }

private:
    std::span<const uint8_t> file_;
    size_t pos_;
};

// Records copy names out of the string data, and any number of records may name the same bytes:
// the copies together may take a few times the string data, no more, so a small file cannot ask
// for memory without bound.
constexpr size_t NameCopiesPerStringByte = 4;
// A flat allowance on top of the multiple, so that tiny files are not refused. The budget for code
// words adds it as well.
constexpr size_t NameCopiesSlack = 4096;
// Likewise for functions copying their words out of the code image.
constexpr size_t WordCopiesPerImageByte = 4;

// A view of the string data together with the running total of bytes copied out of it. For each
// name the order is holds(), charge(), then get(); name_fits does the first two. The view owns
// nothing, so the file's bytes must outlive it.
class StringData {
public:
    explicit StringData(std::span<const uint8_t> bytes)
        : bytes_(bytes), budget_(bytes.size() * NameCopiesPerStringByte + NameCopiesSlack) {}
    // Widened before adding: a start of 0xFFFFFFFF with a size of 2 would wrap to 1 in 32 bits and
    // pass. A size of 0 is accepted up to and including the end.
    bool holds(uint32_t start, uint32_t size) const { return uint64_t(start) + size <= bytes_.size(); }
    // Counts a copy of `size` bytes; false once the copies exceed the budget.
    bool charge(uint32_t size) const {
        // The total covers all record groups and never goes down. With 100 bytes of string data
        // the budget is 100 * 4 + 4096 = 4496, so 44 copies of the full 100 bytes pass and the
        // 45th is refused. The counter is mutable because the parser passes the object around as
        // const.
        copied_ += size;
        return copied_ <= budget_;
    }
    size_t budget() const { return budget_; }
    // Unchecked: the range must have passed holds(). The result is a copy, so names stay valid
    // after the file's bytes are gone.
    std::string get(uint32_t start, uint32_t size) const {
        return std::string(reinterpret_cast<const char*>(bytes_.data()) + start, size);
    }
    size_t size() const { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t budget_;
    mutable size_t copied_ = 0;
};

// One record of a group: its words by index.
class Record {
public:
    // Keeps a reference to the reader and is resolved against its current cursor, so a Record
    // means something else once skip() has run. read_group therefore skips only after the last
    // record has been handled.
    Record(const FileReader& r, size_t record_size, size_t index) : r_(r), size_(record_size), index_(index) {}
    uint32_t operator[](size_t word) const { return r_.word(size_, index_, word); }

private:
    const FileReader& r_;
    size_t size_;
    size_t index_;
};

// Reads a group of `count` records at the cursor. The whole group must lie within the file
// before any record is read, so nothing is sized from a count the file cannot hold.
// `read(index, record)` returns false to stop at a fault it has reported.
template <typename ReadRecord>
bool read_group(FileReader& r, uint32_t count, size_t record_size, const char* group, ReadRecord&& read) {
    if (!r.fits(count, record_size)) {
        say("Failed to read %s (count: %zu)\n", group, size_t(count));
        return false;
    }
    for (size_t i = 0; i < count; i++)
        if (!read(i, Record(r, record_size, i))) return false;
    // Moves the cursor to the next group. On a fault it stays where it was, which does no harm
    // because parsing stops there.
    r.skip(count, record_size);
    return true;
}

// Checks that a name lies in the string data and charges its copy to the budget. Callers run it
// once, right before StringData::get, since a second call would charge the same name twice.
// `record` and `index` serve only the message.
bool name_fits(const StringData& strings, const char* record, size_t index, uint32_t start, uint32_t size) {
    if (!strings.holds(start, size)) {
        say("%s %zu has a name start of %u and size of %u, which extend beyond the string data's total size of %zu\n",
            record, index, start, size, strings.size());
        return false;
    }
    if (!strings.charge(size)) {
        say("%s %zu brings the names' copies past %zu bytes, more than %zu times the string data\n", record, index,
            strings.budget(), NameCopiesPerStringByte);
        return false;
    }
    return true;
}

struct Header {
    uint32_t num_sections, num_dependencies, num_imports, num_dependency_events, num_replacements, num_exports,
        num_callbacks, num_provided_events, num_hooks, string_data_size;
};

// Starts at byte 12, behind the magic and the version, and needs HeaderSize bytes, which parse_v1
// checks beforehand. The initializers follow the member order of Header, so a member moved there
// changes which count is which.
Header read_header(std::span<const uint8_t> file) {
    const uint8_t* p = file.data();
    return Header{load_u32(p + 12), load_u32(p + 16), load_u32(p + 20), load_u32(p + 24), load_u32(p + 28),
                  load_u32(p + 32), load_u32(p + 36), load_u32(p + 40), load_u32(p + 44), load_u32(p + 48)};
}

// Reads each section record with the functions and relocations that follow it. These groups are
// nested per section, so read_group is not used and each one is checked with fits() here.
// Functions go into one list shared by all sections, and each adds one entry to `pending`, whose
// order must match ctx.functions because parse_mod_symbols pairs the two by index.
bool read_sections(FileReader& r, const Header& h, const BaseSectionMap& base_sections, Context& ctx,
                   std::vector<PendingWords>& pending) {
    if (h.num_sections > MaxSections) {
        say("Symbol file has %zu sections, but at most %zu are supported\n", size_t(h.num_sections), MaxSections);
        return false;
    }
    // The count is not proven yet, so the reservation is capped by what the rest of the file could
    // hold: a claim of 60000 sections with 280 bytes left reserves 10.
    const size_t expected = std::min<size_t>(h.num_sections, r.records_left(SectionRecordSize));
    ctx.sections.reserve(expected);
    ctx.section_functions.reserve(expected);
    for (size_t i = 0; i < h.num_sections; i++) {
        if (!r.fits(1, SectionRecordSize)) return false;
        const uint32_t flags = r.word(SectionRecordSize, 0, 0);
        Section section;
        section.rom_addr = r.word(SectionRecordSize, 0, 1);
        section.ram_addr = r.word(SectionRecordSize, 0, 2);
        section.size = r.word(SectionRecordSize, 0, 3);
        section.bss_size = r.word(SectionRecordSize, 0, 4);
        const uint32_t num_funcs = r.word(SectionRecordSize, 0, 5);
        const uint32_t num_relocs = r.word(SectionRecordSize, 0, 6);
        // From here on the cursor is at the section's first function record, so the section's own
        // words must have been read by now.
        r.skip(1, SectionRecordSize);
        // The file carries no section names, so one is made up from the index; the writer does not
        // store it either.
        section.name = "mod_section_" + std::to_string(i);
        section.relocatable = true;
        section.fixed_address = (flags & SectionFixedAddress) != 0;
        section.globally_loaded = (flags & SectionGloballyLoaded) != 0;
        // Together with the next check this leaves two accepted combinations: both flags clear or
        // both set.
        if (section.globally_loaded && !section.fixed_address) {
            say("A globally loaded section must have a fixed address\n");
            return false;
        }
        if (section.fixed_address && !section.globally_loaded) {
            say("Fixed address sections that aren't globally loaded aren't currently supported\n");
            return false;
        }
        if (!r.fits(num_funcs, FuncRecordSize)) {
            say("Failed to read funcs (count: %d)\n", static_cast<int>(num_funcs));
            return false;
        }
        // The cursor is still in front of the functions, so the size tested spans both groups: 2
        // functions and 3 relocations need 2 * 8 + 3 * 16 = 64 bytes. After this neither loop
        // needs another check.
        if (!r.fits(1, uint64_t(num_funcs) * FuncRecordSize + uint64_t(num_relocs) * RelocRecordSize)) {
            say("Failed to read relocs (count: %d)\n", static_cast<int>(num_relocs));
            return false;
        }

        std::vector<size_t>& listed = ctx.section_functions.emplace_back();
        // Sized straight from the file's count, which is fine only because the function records
        // are now known to be there.
        listed.reserve(num_funcs);
        for (size_t j = 0; j < num_funcs; j++) {
            const uint32_t offset = r.word(FuncRecordSize, j, 0);
            const uint32_t size = r.word(FuncRecordSize, j, 1);
            // The sum is tested rather than the offset alone: a section at 0x1002 with an offset
            // of 2 passes, as the function starts at 0x1004.
            if ((section.rom_addr + offset) % 4 != 0) {
                say("Function %zu in section %zu file offset is not a multiple of 4\n", j, i);
                return false;
            }
            if (size % 4 != 0) {
                say("Function %zu in section %zu size is not a multiple of 4\n", j, i);
                return false;
            }
            // Taken before the append, so it is the new function's own position in the shared
            // list.
            const size_t index = ctx.functions.size();
            Function& function = ctx.functions.emplace_back();
            // The file stores offsets into the section. With a ram_addr of 0x80400000, offset 0x40
            // becomes 0x80400040; the writer subtracts ram_addr again.
            function.vram = offset + section.ram_addr;
            function.rom = offset + section.rom_addr;
            function.section_index = static_cast<uint16_t>(i);
            // Holds a list for each address, because functions of different sections may share
            // one.
            ctx.functions_by_vram[function.vram].push_back(index);
            listed.push_back(index);
            // Widened before adding, so a rom_addr of 0xFFFFFFF0 with offset 0x20 gives
            // 0x100000010, which the later bounds check refuses, and not a plausible 0x10.
            pending.push_back(PendingWords{uint64_t(section.rom_addr) + offset, size / 4});
        }
        r.skip(num_funcs, FuncRecordSize);

        section.relocs.resize(num_relocs);
        for (size_t k = 0; k < num_relocs; k++) {
            Reloc& reloc = section.relocs[k];
            reloc.address = r.word(RelocRecordSize, k, 0) + section.ram_addr;
            reloc.type = static_cast<uint8_t>(r.word(RelocRecordSize, k, 1));
            const uint32_t target_word = r.word(RelocRecordSize, k, 2);
            const uint32_t target_vrom = r.word(RelocRecordSize, k, 3);
            // The two markers have to be tested before the local bit, because they have that bit
            // set too: 0xFFFFFFFE would otherwise be taken for a local section.
            const TargetKind kind = target_vrom == TargetImport  ? TargetKind::Import
                                    : target_vrom == TargetEvent ? TargetKind::Event
                                    : (target_vrom & TargetLocalBit) ? TargetKind::LocalSection
                                                                     : TargetKind::BaseSection;
            if (const char* target = refused_target(reloc.type, kind)) {
                say("Reloc %zu in section %zu has type %u, which cannot refer to %s\n", k, i, unsigned(reloc.type),
                    target);
                return false;
            }
            // For the markers the third word is an index into the imports or events, not an
            // offset. Those groups come later in the file, so the index is stored unchecked and
            // check_marker_relocs looks at it afterwards.
            if (target_vrom == TargetImport || target_vrom == TargetEvent) {
                reloc.target_section = target_vrom == TargetImport ? SectionImport : SectionEvent;
                reloc.symbol_index = target_word;
                reloc.reference_symbol = true;
            } else if (target_vrom & TargetLocalBit) {
                const uint32_t local = target_vrom & 0xFFFF;
                // Compared with the header's count and not with the sections read so far, so a
                // relocation may point to a later section or to its own.
                if (local >= h.num_sections) {
                    say("Reloc %zu in section %zu references local section %u, but only %zu exist\n", k, i, local,
                        size_t(h.num_sections));
                    return false;
                }
                reloc.target_section = static_cast<uint16_t>(local);
                reloc.target_section_offset = target_word;
            } else {
                // The remaining values are the ROM address of a base section, which must match a
                // key of the caller's map exactly; an address inside a section is not found.
                const auto found = base_sections.find(target_vrom);
                if (found == base_sections.end()) {
                    say("Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any original "
                        "section\n",
                        k, i, target_vrom);
                    return false;
                }
                reloc.target_section = found->second;
                reloc.target_section_offset = target_word;
                // Tells the writer to look the index up in reference_sections and not among the
                // mod's own sections, where the same number would mean something else.
                reloc.reference_symbol = true;
            }
        }
        r.skip(num_relocs, RelocRecordSize);
        // Appended only when complete, and section_functions got its entry above, so both lists
        // have one entry per section under the same index.
        ctx.sections.push_back(std::move(section));
    }
    return true;
}

// Relocations to imports and provided events carry an index that must name one of those read.
bool check_marker_relocs(const Context& ctx, uint16_t marker, const char* what, size_t count) {
    // Runs after the group in question has been read, as the relocations come before it in the
    // file. `marker` selects which relocations to look at, and `count` is the number of entries
    // actually kept in the Context.
    for (size_t i = 0; i < ctx.sections.size(); i++) {
        const std::vector<Reloc>& relocs = ctx.sections[i].relocs;
        for (size_t k = 0; k < relocs.size(); k++) {
            if (relocs[k].target_section == marker && relocs[k].symbol_index >= count) {
                say("Reloc %zu in section %zu references %s %u, but only %zu exist\n", k, i, what,
                    relocs[k].symbol_index, count);
                return false;
            }
        }
    }
    return true;
}

// Reads the whole file behind the version check into ctx, apart from the functions' code, which is
// only noted in `pending`. On false, ctx may be half filled, so the caller must discard it.
bool parse_v1(std::span<const uint8_t> file, const BaseSectionMap& base_sections, Context& ctx,
              std::vector<PendingWords>& pending) {
    // The caller has vouched for 12 bytes only, while read_header loads up to byte 51.
    if (file.size() < HeaderSize) return false;
    const Header h = read_header(file);
    if (h.string_data_size % 4 != 0) {
        say("String data size of %zu is not a multiple of 4\n", size_t(h.string_data_size));
        return false;
    }
    // Keeps the subspan below in range and the cursor's start within the file, which records_left
    // relies on.
    if (file.size() < HeaderSize + uint64_t(h.string_data_size)) return false;
    const StringData strings(file.subspan(HeaderSize, h.string_data_size));
    FileReader r(file, HeaderSize + h.string_data_size);

    // Turns the map round, from ROM address to index into index to ROM address, which is what the
    // writer needs to put base relocations back. The list grows to the highest index: a map
    // holding only index 5 gives six entries, of which the first five are untouched.
    for (const auto& [rom_addr, index] : base_sections) {
        if (index >= ctx.reference_sections.size()) ctx.reference_sections.resize(size_t(index) + 1);
        ctx.reference_sections[index].rom_addr = rom_addr;
    }

    if (!read_sections(r, h, base_sections, ctx, pending)) return false;

    // One flag per function. No later group adds functions, so the size stays right.
    std::vector<bool> exported(ctx.functions.size());
    // The && chain fixes the order of the groups: each read_group starts where the one before left
    // the cursor, and the first fault stops the rest.
    const bool read_all =
        read_group(r, h.num_dependencies, DependencyRecordSize, "dependencies",
                   [&](size_t d, const Record& rec) {
                       if (!name_fits(strings, "Dependency", d, rec[1], rec[2])) return false;
                       ctx.add_dependency(strings.get(rec[1], rec[2]));  // a repeated id is skipped
                       return true;
                   }) &&
        read_group(r, h.num_imports, ImportRecordSize, "imports",
                   [&](size_t m, const Record& rec) {
                       if (!name_fits(strings, "Import", m, rec[0], rec[1])) return false;
                       // Repeated dependency ids leave fewer dependencies than records: check
                       // against those kept.
                       if (rec[2] >= ctx.dependencies.size()) {
                           say("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", m,
                               rec[2], ctx.dependencies.size());
                           return false;
                       }
                       ctx.add_import_symbol(strings.get(rec[0], rec[1]), rec[2]);
                       return true;
                   }) &&
        check_marker_relocs(ctx, SectionImport, "import", ctx.import_symbols.size()) &&
        read_group(r, h.num_dependency_events, DependencyEventRecordSize, "dependency events",
                   [&](size_t e, const Record& rec) {
                       if (!name_fits(strings, "Dependency event", e, rec[0], rec[1])) return false;
                       // An event of an unknown dependency is dropped; a repeated one is shared.
                       size_t unused;
                       // Neither the outcome nor the index handed back is used: a dropped event is
                       // no fault here, and callbacks refer to events by position in
                       // ctx.dependency_events.
                       ctx.add_dependency_event(strings.get(rec[0], rec[1]), rec[2], unused);
                       return true;
                   }) &&
        read_group(r, h.num_replacements, ReplacementRecordSize, "replacements",
                   [&](size_t p, const Record& rec) {
                       // Words in file order: function, base section, base address, flags. Only
                       // the function index is checked here; the others are stored as read.
                       const FunctionReplacement replacement{rec[0], rec[1], rec[2], rec[3]};
                       if (replacement.func_index >= ctx.functions.size()) {
                           say("Replacement %zu has a function index of %u, but the symbol file only has %zu "
                               "functions\n",
                               p, replacement.func_index, ctx.functions.size());
                           return false;
                       }
                       ctx.replacements.push_back(replacement);
                       return true;
                   }) &&
        read_group(r, h.num_exports, ExportRecordSize, "exports",
                   [&](size_t x, const Record& rec) {
                       const uint32_t index = rec[0];
                       if (index >= ctx.functions.size()) {
                           say("Export %zu has a function index of %u, but the symbol file only has %zu functions\n",
                               x, index, ctx.functions.size());
                           return false;
                       }
                       if (!name_fits(strings, "Export", x, rec[1], rec[2])) return false;
                       std::string name = strings.get(rec[1], rec[2]);
                       // The reference stays valid because nothing is added to ctx.functions in
                       // this group.
                       Function& function = ctx.functions[index];
                       // An empty export name must not let a second export of the function pass.
                       if (exported[index]) {
                           say("Function %u is exported twice (%s and %s)\n", index, function.name.c_str(),
                               name.c_str());
                           return false;
                       }
                       ctx.exported_funcs.push_back(index);
                       exported[index] = true;
                       // The export's name becomes the function's name, the one place it is kept,
                       // and the writer takes it from there. That is why a function can have only
                       // one export.
                       function.name = std::move(name);
                       return true;
                   }) &&
        read_group(r, h.num_callbacks, CallbackRecordSize, "callbacks",
                   [&](size_t c, const Record& rec) {
                       const uint32_t event = rec[0];
                       const uint32_t function = rec[1];
                       // Dropped and shared dependency events leave fewer events than records.
                       if (event >= ctx.dependency_events.size()) {
                           say("Callback %zu is connected to dependency event %u, but only %zu dependency events "
                               "were specified\n",
                               c, event, ctx.dependency_events.size());
                           return false;
                       }
                       if (function >= ctx.functions.size()) {
                           say("Callback %zu uses function %u, but only %zu functions were specified\n", c, function,
                               ctx.functions.size());
                           return false;
                       }
                       // The file has the event first and the function second, while Callback
                       // takes them the other way round.
                       ctx.callbacks.push_back(Callback{function, event});
                       return true;
                   }) &&
        read_group(r, h.num_provided_events, EventRecordSize, "events",
                   [&](size_t v, const Record& rec) {
                       if (!name_fits(strings, "Event", v, rec[0], rec[1])) return false;
                       ctx.add_event_symbol(strings.get(rec[0], rec[1]));
                       return true;
                   }) &&
        check_marker_relocs(ctx, SectionEvent, "event", ctx.event_symbols.size()) &&
        read_group(r, h.num_hooks, HookRecordSize, "hooks", [&](size_t k, const Record& rec) {
            const FunctionHook hook{rec[0], rec[1], rec[2], rec[3]};
            if (hook.func_index >= ctx.functions.size()) {
                say("Hook %zu has a function index of %u, but the symbol file only has %zu functions\n", k,
                    hook.func_index, ctx.functions.size());
                return false;
            }
            ctx.hooks.push_back(hook);
            return true;
        });
    // The file ends exactly after the last hook.
    return read_all && r.at_end();
}

// A growing byte buffer that writes words in the little-endian order load_u32 reads. set_u32
// overwrites four bytes already written and does not extend the buffer; take() moves the content
// out, so it comes last.
class Writer {
public:
    Writer() { bytes_.reserve(1024); }
    void u32(uint32_t value) {
        const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    void put(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void set_u32(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; i++) bytes_[offset + i] = uint8_t(value >> (8 * i));
    }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Where a name was placed: its offset from the start of the string data and its length in bytes,
// with no terminator counted.
struct Name {
    uint32_t start = 0;
    uint32_t size = 0;
};

}  // namespace

// Fills context_out only when the result is Good. It is cleared first and all work goes into a
// local Context, so after any error the caller has an empty one and not a partial one. Errors come
// in a fixed order: magic, version, file structure, total code size, then the bounds of each
// function.
ModSymbolsError parse_mod_symbols(std::span<const uint8_t> symbol_file, std::span<const uint8_t> code_image,
                                  const BaseSectionMap& base_sections, Context& context_out) {
    context_out = Context{};
    // 12 bytes cover the magic and the version word loaded next.
    if (symbol_file.size() < 12 || std::memcmp(symbol_file.data(), Magic, sizeof(Magic)) != 0)
        return ModSymbolsError::NotASymbolFile;
    if (load_u32(symbol_file.data() + 8) != Version) return ModSymbolsError::UnknownSymbolFileVersion;

    Context ctx;
    try {
        std::vector<PendingWords> pending;
        if (!parse_v1(symbol_file, base_sections, ctx, pending)) return ModSymbolsError::CorruptSymbolFile;
        uint64_t word_bytes = 0;
        const uint64_t word_budget = uint64_t(code_image.size()) * WordCopiesPerImageByte + NameCopiesSlack;
        // Summed over all functions before anything is copied, since many functions may cover the
        // same bytes and each would pass its own bounds check. An image of 1000 bytes allows 1000
        // * 4 + 4096 = 8096: eight functions spanning all of it pass, nine do not.
        for (const PendingWords& where : pending) word_bytes += uint64_t(where.count) * 4;
        if (word_bytes > word_budget) {
            say("Symbol file functions take %llu bytes of code, more than %zu times the code image\n",
                static_cast<unsigned long long>(word_bytes), WordCopiesPerImageByte);
            return ModSymbolsError::CorruptSymbolFile;
        }
        for (size_t f = 0; f < pending.size(); f++) {
            const PendingWords& where = pending[f];
            // Both terms are 64 bits wide, so the sum cannot wrap. A function ending exactly at
            // the end of the image is accepted.
            if (where.image_offset + uint64_t(where.count) * 4 > code_image.size())
                return ModSymbolsError::FunctionOutOfBounds;
            // The index carries over because read_sections appended to both lists together.
            std::vector<uint32_t>& words = ctx.functions[f].words;
            words.resize(where.count);
            // An empty vector may have a null data pointer, and memcpy must not be given one even
            // for zero bytes. The words are copied as they lie in the image, without changing byte
            // order.
            if (where.count != 0) std::memcpy(words.data(), code_image.data() + where.image_offset, where.count * 4);
        }
    } catch (const std::bad_alloc&) {
        // Names may be shared by any number of records; a file can still ask for more than there is.
        say("Not enough memory to read the symbol file\n");
        return ModSymbolsError::CorruptSymbolFile;
    }
    context_out = std::move(ctx);
    return ModSymbolsError::Good;
}

// Writes the header, the string data, the sections with their functions and relocations, and then
// the other groups in the order parse_v1 reads them. All names are placed first, because the
// records need their offsets and the string data comes before the records. If the Context's
// indices do not agree with each other, a message is printed and the result is empty, never a
// partial file.
std::vector<uint8_t> symbols_to_bin_v1(const Context& context) {
    Writer w;
    w.put(std::string_view(Magic, sizeof(Magic)));
    w.u32(Version);
    w.u32(uint32_t(context.sections.size()));
    w.u32(uint32_t(context.dependencies_by_name.size()));
    w.u32(uint32_t(context.import_symbols.size()));
    w.u32(uint32_t(context.dependency_events.size()));
    w.u32(uint32_t(context.replacements.size()));
    w.u32(uint32_t(context.exported_funcs.size()));
    w.u32(uint32_t(context.callbacks.size()));
    w.u32(uint32_t(context.event_symbols.size()));
    w.u32(uint32_t(context.hooks.size()));
    // The size is known only after the names are placed, so its position is remembered and the 0
    // is overwritten later.
    const size_t string_size_at = w.size();
    w.u32(0);

    const size_t strings_start = w.size();
    // Appends a name and returns where it went. Equal names are not shared: each call stores its
    // own copy.
    auto add_name = [&](const std::string& name) {
        const Name placed{uint32_t(w.size() - strings_start), uint32_t(name.size())};
        w.put(name);
        return placed;
    };

    std::vector<Name> dependency_names(context.dependencies_by_name.size());
    std::vector<const std::string*> dependency_ids(context.dependencies_by_name.size(), nullptr);
    // Inverts the map so that the ids come out in index order. Imports and dependency events refer
    // to dependencies by index, so writing them in the map's own order would attach them to the
    // wrong ones. The pointers refer to keys of the unchanged map.
    for (const auto& [id, index] : context.dependencies_by_name) {
        if (index >= dependency_ids.size()) {
            say("Internal error: dependency %s has index %zu, but only %zu exist. Please report this issue.\n",
                id.c_str(), index, dependency_ids.size());
            return {};
        }
        dependency_ids[index] = &id;
    }
    for (size_t d = 0; d < dependency_ids.size(); d++) {
        // Two ids with the same index leave another index empty: with a and b both at 0, nothing
        // is found at 1.
        if (!dependency_ids[d]) {
            say("Internal error: no dependency has index %zu. Please report this issue.\n", d);
            return {};
        }
        dependency_names[d] = add_name(*dependency_ids[d]);
    }
    std::vector<Name> import_names;
    for (const ImportSymbol& import : context.import_symbols) import_names.push_back(add_name(import.base.name));
    std::vector<Name> dependency_event_names;
    for (const DependencyEvent& event : context.dependency_events)
        dependency_event_names.push_back(add_name(event.event_name));
    std::vector<Name> export_names;
    for (size_t x = 0; x < context.exported_funcs.size(); x++) {
        const size_t index = context.exported_funcs[x];
        // The name is fetched through the index, so this must be checked before the records are
        // written further down.
        if (index >= context.functions.size()) {
            say("Internal error: export %zu names function %zu, but only %zu exist. Please report this issue.\n", x,
                index, context.functions.size());
            return {};
        }
        export_names.push_back(add_name(context.functions[index].name));
    }
    std::vector<Name> event_names;
    for (const ReferenceSymbol& event : context.event_symbols) event_names.push_back(add_name(event.name));
    while ((w.size() - strings_start) % 4 != 0) w.put(std::string_view("\0", 1));
    // Includes the zero padding, as parse_v1 refuses a size that is not a multiple of 4: names of
    // 10 bytes in total give 12.
    w.set_u32(string_size_at, uint32_t(w.size() - strings_start));

    for (size_t i = 0; i < context.sections.size(); i++) {
        const Section& section = context.sections[i];
        if (i >= context.section_functions.size()) {
            say("Internal error: section %zu has no function list (only %zu exist). Please report this issue.\n", i,
                context.section_functions.size());
            return {};
        }
        const std::vector<size_t>& listed = context.section_functions[i];
        w.u32((section.fixed_address ? SectionFixedAddress : 0) | (section.globally_loaded ? SectionGloballyLoaded : 0));
        w.u32(section.rom_addr);
        w.u32(section.ram_addr);
        w.u32(section.size);
        w.u32(section.bss_size);
        // The two counts tell the reader how many records follow this section, so exactly that
        // many must be written below.
        w.u32(uint32_t(listed.size()));
        w.u32(uint32_t(section.relocs.size()));
        for (const size_t index : listed) {
            if (index >= context.functions.size()) {
                say("Internal error: section %zu lists function %zu, but only %zu exist. Please report this issue.\n",
                    i, index, context.functions.size());
                return {};
            }
            const Function& function = context.functions[index];
            w.u32(function.vram - section.ram_addr);
            // The size comes from the words held, not from a stored value: 8 words give 0x20
            // bytes.
            w.u32(uint32_t(function.words.size() * 4));
        }
        for (size_t k = 0; k < section.relocs.size(); k++) {
            const Reloc& reloc = section.relocs[k];
            w.u32(reloc.address - section.ram_addr);
            w.u32(reloc.type);
            // The file format has no way to express an absolute target. The words already written
            // do not matter, as the buffer is dropped.
            if (reloc.target_section == SectionAbsolute) {
                say("Internal error: reloc %zu in section %zu references an absolute symbol and should have been "
                    "relocated already. Please report this issue.\n",
                    k, i);
                return {};
            }
            // The mirror of the reader's marker case: the index takes the place of the offset,
            // followed by the marker word.
            if (reloc.target_section == SectionImport || reloc.target_section == SectionEvent) {
                w.u32(reloc.symbol_index);
                w.u32(reloc.target_section == SectionImport ? TargetImport : TargetEvent);
                continue;
            }
            w.u32(reloc.target_section_offset);
            // The same index is looked up in different lists on each side of this test. Base
            // sections are stored by ROM address, so that the reader can find them in its own map
            // whatever index they have there.
            if (reloc.reference_symbol) {
                if (reloc.target_section >= context.reference_sections.size()) {
                    say("Internal error: reloc %zu in section %zu references base section %u, but only %zu exist. "
                        "Please report this issue.\n",
                        k, i, unsigned(reloc.target_section), context.reference_sections.size());
                    return {};
                }
                w.u32(context.reference_sections[reloc.target_section].rom_addr);
            } else {
                if (reloc.target_section >= context.sections.size()) {
                    say("Internal error: reloc %zu in section %zu references section %u, but only %zu exist. Please "
                        "report this issue.\n",
                        k, i, unsigned(reloc.target_section), context.sections.size());
                    return {};
                }
                w.u32(reloc.target_section | TargetLocalBit);
            }
        }
    }

    for (const Name& name : dependency_names) {
        w.u32(0);
        w.u32(name.start);
        w.u32(name.size);
    }
    for (size_t m = 0; m < context.import_symbols.size(); m++) {
        w.u32(import_names[m].start);
        w.u32(import_names[m].size);
        w.u32(uint32_t(context.import_symbols[m].dependency_index));
    }
    for (size_t e = 0; e < context.dependency_events.size(); e++) {
        w.u32(dependency_event_names[e].start);
        w.u32(dependency_event_names[e].size);
        w.u32(uint32_t(context.dependency_events[e].dependency_index));
    }
    for (const FunctionReplacement& replacement : context.replacements) {
        w.u32(replacement.func_index);
        w.u32(replacement.base_section_vrom);
        w.u32(replacement.base_vram);
        // Only the Force bit is written; other flag bits in the Context are lost.
        w.u32(replacement.flags & uint32_t(ReplacementFlags::Force));
    }
    for (size_t x = 0; x < context.exported_funcs.size(); x++) {
        // The loop that placed export_names ran over the same list, so x selects the name
        // belonging to this function.
        w.u32(uint32_t(context.exported_funcs[x]));
        w.u32(export_names[x].start);
        w.u32(export_names[x].size);
    }
    for (const Callback& callback : context.callbacks) {
        // Event before function, the order parse_v1 expects.
        w.u32(uint32_t(callback.dependency_event_index));
        w.u32(uint32_t(callback.function_index));
    }
    for (const Name& name : event_names) {
        w.u32(name.start);
        w.u32(name.size);
    }
    for (const FunctionHook& hook : context.hooks) {
        w.u32(hook.func_index);
        w.u32(hook.base_section_vrom);
        w.u32(hook.base_vram);
        // Only the AtReturn bit is written, as with the replacements' flags.
        w.u32(hook.flags & uint32_t(HookFlags::AtReturn));
    }
    return w.take();
}

}  // namespace V64Ezadid
