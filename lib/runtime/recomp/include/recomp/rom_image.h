// The cartridge image in host memory (big-endian, as the cartridge holds it) and the copies
// out of it into guest memory. ROM offset n is cartridge address 0x10000000 + n.
#ifndef RECOMP_ROM_IMAGE_H
#define RECOMP_ROM_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace recomp {

inline constexpr uint32_t cart_rom_base = 0x10000000u;

void set_rom_contents(std::vector<uint8_t>&& rom);
std::span<const uint8_t> get_rom();
bool is_rom_loaded();

// True when [rom_offset, rom_offset + size) lies inside the image.
bool is_rom_range_valid(uint64_t rom_offset, uint64_t size);

// Copies `size` ROM bytes from cartridge address `physical_address` to guest memory at
// `ram_address` (sign-extended guest address), in guest byte order. A source range outside the
// image or a destination outside guest memory is a fatal error naming the range.
void do_rom_read(uint8_t* rdram, uint64_t ram_address, uint32_t physical_address, size_t size);
// One 32-bit word.
void do_rom_pio(uint8_t* rdram, uint64_t ram_address, uint32_t physical_address);

}  // namespace recomp

#endif
