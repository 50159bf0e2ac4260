/*
 * Holds the loaded ROM in host memory and copies ranges of it into guest memory, ending the run
 * with a message when either end of a copy is out of range.
 */
#include <recomp/rom_image.h>

#include <recomp/fatal.h>
#include <recomp/guest_memory.h>

#include <cstdio>

namespace recomp {
namespace {

std::vector<uint8_t> rom;

std::string describe_read(uint64_t ram_address, uint32_t physical_address, size_t size) {
    char text[192];
    std::snprintf(text, sizeof(text), "ROM read of 0x%zX bytes from cartridge address 0x%08X to 0x%08X is out of range",
                  size, physical_address, static_cast<uint32_t>(ram_address));
    return text;
}

}  // namespace

void set_rom_contents(std::vector<uint8_t>&& contents) {
    rom = std::move(contents);
    contents.clear();
    contents.shrink_to_fit();
}

std::span<const uint8_t> get_rom() { return rom; }

bool is_rom_loaded() { return !rom.empty(); }

// Subtracting instead of adding keeps huge sizes from wrapping. In a 0x1000-byte ROM, offset 0xFF0
// leaves 0x10 bytes, so size 0x20 fails; offset 0x1000 passes with size 0.
bool is_rom_range_valid(uint64_t rom_offset, uint64_t size) {
    return rom_offset <= rom.size() && size <= rom.size() - rom_offset;
}

void do_rom_read(uint8_t* rdram, uint64_t ram_address, uint32_t physical_address, size_t size) {
    const uint32_t dest = guest::from_register(ram_address);
    // Wraps to a huge value for an address below the base, which the next test rejects before the
    // offset is used.
    const uint64_t offset = uint64_t{physical_address} - cart_rom_base;
    if (physical_address < cart_rom_base || !is_rom_range_valid(offset, size) || !guest::is_valid_range(dest, size))
        RECOMP_FATAL(describe_read(ram_address, physical_address, size), "do_rom_read");
    guest::detail::stream_to_guest(rdram, dest, rom.data() + offset, size);
}

void do_rom_pio(uint8_t* rdram, uint64_t ram_address, uint32_t physical_address) {
    do_rom_read(rdram, ram_address, physical_address, 4);
}

}  // namespace recomp
