// The BPS ROM patcher: applies a ROM-patch mod's "patch.bps" to the ROM image.
#ifndef RECOMP_PATCHER_H
#define RECOMP_PATCHER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace recomp::patcher {

enum PatchResult : int {
    PatchApplied = 0,
    PatchMalformed = 1,   // structure, bounds, checksums or sizes
    PatchWrongSource = 2, // made for a ROM of another size
};

// Largest target image (and so largest copy) a patch may produce.
inline constexpr uint64_t max_target_size = 256ull * 1024 * 1024;

// Applies `patch` to `rom`. On success `patched_rom` receives the new image; on failure it is
// left untouched. The three CRC-32 values of the footer and the target size are checked.
int patch_rom(std::span<const uint8_t> rom, std::span<const uint8_t> patch, std::vector<uint8_t>& patched_rom);

// The steps, exposed for tests. Each returns false when its check fails.
bool read_number(std::span<const uint8_t> data, size_t& position, uint64_t& value);
bool read_signed_number(std::span<const uint8_t> data, size_t& position, int64_t& value);
bool read_u32(std::span<const uint8_t> data, size_t& position, uint32_t& value);

// Standard CRC-32 (reflected 0xEDB88320, as zlib); 0 for no bytes.
uint32_t calculate_crc32(std::span<const uint8_t> data);

}  // namespace recomp::patcher

#endif
