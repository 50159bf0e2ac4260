// Runtime functions published to mods: the mod heap, the calling mod's settings, version,
// dependencies and paths, and the save-file switch. Extended exports receive the calling mod's
// index as their bound value.
#include <recomp/fatal.h>
#include <recomp/guest_memory.h>
#include <recomp/mods.h>
#include <recomp/patches.h>
#include <recomp/save.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace recomp::mods {

namespace {

// Longest guest string an export reads (option ids, mod ids, save names).
constexpr size_t max_guest_string = 64 * 1024;

// Keeps the low 32 bits, because registers hold addresses sign-extended: 0xFFFFFFFF80001000
// becomes 0x80001000.
uint32_t guest_address(gpr reg) { return static_cast<uint32_t>(reg); }

// Printed and flushed first, so the text is already on stdout when the fatal handler ends the run.
// Text beyond 255 characters is cut by snprintf.
[[noreturn]] void bad_address(const char* export_name, uint32_t address, const char* what) {
    char text[256];
    std::snprintf(text, sizeof(text), "Mod function %s was given %s at 0x%08X, outside guest memory.", export_name,
                  what, address);
    std::printf("%s\n", text);
    std::fflush(stdout);
    RECOMP_FATAL(text, export_name);
}

// Reads a guest string; an address outside guest memory, or a string without its end inside the
// limit, ends the run with a message naming the export.
std::string read_string(const uint8_t* rdram, uint32_t address, const char* export_name) {
    std::string out;
    for (size_t i = 0; i < max_guest_string; ++i) {
        uint8_t c = 0;
        // Each byte is checked by itself, so a string may end right at the edge of guest memory.
        // The message gives the address where the string starts, not the byte that failed.
        if (!guest::try_load_u8(rdram, address + static_cast<uint32_t>(i), c)) bad_address(export_name, address, "a string");
        if (c == 0) return out;
        out.push_back(static_cast<char>(c));
    }
    // Reached after 65536 bytes without a zero, so the longest accepted string has 65535
    // characters plus its terminator.
    bad_address(export_name, address, "an unterminated string");
}

// Sign-extends a 32-bit value, the form MIPS code expects in a 64-bit register: 0x80001000 becomes
// 0xFFFFFFFF80001000.
gpr to_v0(uint32_t guest) { return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(guest))); }

// Turns a host pointer into a guest address by its distance from rdram. The block must lie inside
// rdram; free_block does the reverse with offset_of.
uint32_t to_guest(const uint8_t* rdram, const void* block) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(block) - rdram) + guest::base_address;
}

// A heap copy of `text` as a guest string in a block of its length plus one rounded up to 16;
// 0 when the heap cannot supply it.
uint32_t heap_string(uint8_t* rdram, const std::string& text, uint64_t mod_index) {
    // The 1 is for the terminator and the 15 rounds up. A text of 15 characters gives 31, masked
    // to 16; one of 16 gives 32. An empty text still takes 16 bytes.
    const size_t block_size = (text.size() + 1 + 15) & ~size_t{15};
    void* block = recomp::alloc(rdram, block_size, static_cast<size_t>(mod_index));
    if (block == nullptr) return 0;
    const uint32_t address = to_guest(rdram, block);
    for (size_t i = 0; i < text.size(); ++i)
        guest::raw_store_u8(rdram, address + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
    guest::raw_store_u8(rdram, address + static_cast<uint32_t>(text.size()), 0);
    return address;
}

// Shared by both free exports; export_name only changes the message. Address 0 is accepted and
// does nothing, as with C's free. An address that is not a block of the mod heap ends the run
// before the heap is touched.
void free_block(uint8_t* rdram, recomp_context* ctx, const char* export_name, uint64_t mod_index) {
    const uint32_t address = guest_address(ctx->RECOMP_REG_A0);
    if (address == 0) return;
    // An address outside guest memory leaves block null, so rdram is not indexed with it and the
    // heap is not asked about it.
    void* block = guest::is_valid_address(address) ? rdram + guest::offset_of(address) : nullptr;
    if (block == nullptr || !recomp::is_heap_block(rdram, block)) {
        char text[256];
        std::snprintf(text, sizeof(text), "Mod function %s was given 0x%08X, which is not a block of the mod heap.",
                      export_name, address);
        std::printf("%s\n", text);
        std::fflush(stdout);
        RECOMP_FATAL(text, export_name);
    }
    recomp::free(rdram, block, static_cast<size_t>(mod_index));
}

// The size is the low 32 bits of a0 taken as unsigned. When the heap cannot supply the block, the
// mod gets 0 in v0.
void recomp_alloc(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    void* block = recomp::alloc(rdram, static_cast<uint32_t>(ctx->RECOMP_REG_A0), static_cast<size_t>(mod_index));
    ctx->RECOMP_REG_V0 = block == nullptr ? 0 : to_v0(to_guest(rdram, block));
}

void recomp_free(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    free_block(rdram, ctx, "recomp_free", mod_index);
}

void recomp_free_config_string(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    free_block(rdram, ctx, "recomp_free_config_string", mod_index);
}

// Takes the option's name from the guest string in a0. The getters below then pick the variant
// member they can use and fall back to a default for the others.
ConfigValue option_of(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index, const char* export_name) {
    const std::string option = read_string(rdram, guest_address(ctx->RECOMP_REG_A0), export_name);
    return get_mod_config_value(static_cast<size_t>(mod_index), option);
}

// An integer option is passed through bit for bit, a double is truncated (3.9 gives 3), and a
// value of another type gives 0. The result is sign-extended even though the export is unsigned,
// because v0 holds a 32-bit value.
void recomp_get_config_u32(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    const ConfigValue value = option_of(rdram, ctx, mod_index, "recomp_get_config_u32");
    uint32_t result = 0;
    if (const uint32_t* u = std::get_if<uint32_t>(&value)) result = *u;
    // Out of range and NaN give what the console's truncation gives.
    if (const double* d = std::get_if<double>(&value)) result = static_cast<uint32_t>(do_trunc_w_d(*d));
    ctx->RECOMP_REG_V0 = to_v0(result);
}

// The result goes to f0, where MIPS code looks for a floating-point return value. An integer
// option widens without loss; a value that is not a number gives 0.0.
void recomp_get_config_double(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    const ConfigValue value = option_of(rdram, ctx, mod_index, "recomp_get_config_double");
    double result = 0.0;
    if (const uint32_t* u = std::get_if<uint32_t>(&value)) result = *u;
    if (const double* d = std::get_if<double>(&value)) result = *d;
    ctx->f0.d = result;
}

// Every successful call makes a new heap block, which the mod has to free, with
// recomp_free_config_string or recomp_free. A result of 0 means either that the option is not a
// string or that the heap had no room.
void recomp_get_config_string(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    const ConfigValue value = option_of(rdram, ctx, mod_index, "recomp_get_config_string");
    const std::string* s = std::get_if<std::string>(&value);
    ctx->RECOMP_REG_V0 = s == nullptr ? 0 : to_v0(heap_string(rdram, *s, mod_index));
}

void recomp_get_mod_version(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    const Version version = get_mod_version(static_cast<size_t>(mod_index));
    // a0 to a2 are pointers to three guest words that receive major, minor and patch. Each must be
    // a multiple of 4: 0x80001002 leaves 2 after the mask and ends the run.
    const gpr targets[3] = {ctx->RECOMP_REG_A0, ctx->RECOMP_REG_A1, ctx->RECOMP_REG_A2};
    const int32_t values[3] = {version.major, version.minor, version.patch};
    // Check all three before writing any.
    for (gpr t : targets)
        if (!guest::is_valid_range(static_cast<uint32_t>(t), 4) || (t & 3) != 0)
            bad_address("recomp_get_mod_version", static_cast<uint32_t>(t), "a version word");
    for (int i = 0; i < 3; ++i) guest::store_u32(rdram, static_cast<uint32_t>(targets[i]), static_cast<uint32_t>(values[i]));
}

void recomp_change_save_file(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    const std::string name = read_string(rdram, guest_address(ctx->RECOMP_REG_A0), "recomp_change_save_file");
    // Both strings are copied byte for byte into char8_t strings, with no conversion or check of
    // the encoding here.
    const std::string mod_id = get_mod_id(static_cast<size_t>(mod_index));
    // change_save_file refuses names that are not one plain file name.
    n64os::change_save_file(std::u8string(mod_id.begin(), mod_id.end()), std::u8string(name.begin(), name.end()));
}

// Returns the path in v0 as a new heap string, or 0 when the heap has no room. An empty path skips
// absolute and comes back as an empty string, not as 0, so a mod can tell the two apart. If the
// absolute form cannot be found, the path is returned as it was.
void return_path(uint8_t* rdram, recomp_context* ctx, const std::filesystem::path& path, uint64_t mod_index) {
    std::error_code ec;
    std::filesystem::path absolute = path.empty() ? path : std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    ctx->RECOMP_REG_V0 = to_v0(heap_string(rdram, absolute.string(), mod_index));
}

void recomp_get_save_file_path(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    return_path(rdram, ctx, n64os::get_save_file_path(), mod_index);
}

void recomp_get_mod_folder_path(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    return_path(rdram, ctx, get_mods_directory(), mod_index);
}

void recomp_get_mod_file_path(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    return_path(rdram, ctx, get_mod_path(static_cast<size_t>(mod_index)), mod_index);
}

// Only Met gives 1. Every other outcome gives 0, so the mod cannot tell the reasons for a failed
// check apart.
void recomp_is_dependency_met(uint8_t* rdram, recomp_context* ctx, uint64_t mod_index) {
    const std::string id = read_string(rdram, guest_address(ctx->RECOMP_REG_A0), "recomp_is_dependency_met");
    ctx->RECOMP_REG_V0 = is_dependency_met(static_cast<size_t>(mod_index), id) == DependencyCheck::Met ? 1 : 0;
}

}  // namespace

// These names are what mods refer to. Several are repeated as literals inside the functions, for
// their error messages, so a rename has to change both places.
void register_config_exports() {
    using overlays::register_base_export;
    using overlays::register_ext_base_export;
    register_ext_base_export("recomp_get_config_u32", recomp_get_config_u32);
    register_ext_base_export("recomp_get_config_double", recomp_get_config_double);
    register_ext_base_export("recomp_get_config_string", recomp_get_config_string);
    register_ext_base_export("recomp_free_config_string", recomp_free_config_string);
    register_ext_base_export("recomp_get_mod_version", recomp_get_mod_version);
    register_ext_base_export("recomp_change_save_file", recomp_change_save_file);
    // The heap's users name their mod: damage they find in it is reported against that mod.
    register_ext_base_export("recomp_get_save_file_path", recomp_get_save_file_path);
    register_ext_base_export("recomp_get_mod_folder_path", recomp_get_mod_folder_path);
    register_ext_base_export("recomp_get_mod_file_path", recomp_get_mod_file_path);
    register_ext_base_export("recomp_is_dependency_met", recomp_is_dependency_met);
}

}  // namespace recomp::mods

namespace recomp {

// Lives in namespace recomp but reaches functions in the unnamed namespace of recomp::mods, which
// works only from this source file.
void register_heap_exports() {
    overlays::register_ext_base_export("recomp_alloc", mods::recomp_alloc);
    overlays::register_ext_base_export("recomp_free", mods::recomp_free);
}

}  // namespace recomp
