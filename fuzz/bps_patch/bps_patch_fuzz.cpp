// A ROM-patch mod's "patch.bps" against a ROM image.
//   input: ROM length (u8), the ROM, then the patch.
// On success the image must have been produced whole; on failure the output stays untouched.
#include <cstdlib>

#include "fuzz_support.h"
#include "recomp/patcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t rom_size = std::min<size_t>(data[0], size - 1);
    const std::span<const uint8_t> rom(data + 1, rom_size);
    const std::span<const uint8_t> patch(data + 1 + rom_size, size - 1 - rom_size);
    std::vector<uint8_t> out{0xEE};
    const int result = recomp::patcher::patch_rom(rom, patch, out);
    if (result < 0 || result > 2) std::abort();
    if (result != 0 && (out.size() != 1 || out[0] != 0xEE)) std::abort();
    if (result == 0 && recomp::patcher::calculate_crc32(out) != (patch[patch.size() - 8] | patch[patch.size() - 7] << 8 |
                                                                  patch[patch.size() - 6] << 16 |
                                                                  uint32_t(patch[patch.size() - 5]) << 24))
        std::abort();
    return 0;
}
