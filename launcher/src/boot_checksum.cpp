/*
 * Runs six 32-bit accumulators over the big-endian words of the checksummed area and folds them
 * into the two header values.
 */
#include "boot_checksum.h"

#include <bit>
#include <stdexcept>

namespace tezo_launcher {

BootChecksum boot_checksum(std::span<const uint8_t> image)
{
    if (image.size() < kBootChecksumMinSize) {
        throw std::runtime_error("boot_checksum: image shorter than the checksummed area");
    }
    constexpr uint32_t seed = 0xF8CA4DDCu; // the 6102 boot chip's starting value
    uint32_t t1 = seed, t2 = seed, t3 = seed, t4 = seed, t5 = seed, t6 = seed;
    const uint8_t* p = image.data() + kBootChecksumStart;
    for (std::size_t i = 0; i < kBootChecksumLength; i += 4) {
        const uint32_t d = (uint32_t{p[i]} << 24) | (uint32_t{p[i + 1]} << 16) | (uint32_t{p[i + 2]} << 8) |
                           uint32_t{p[i + 3]};
        const uint32_t sum = t6 + d;
        // A sum below the old t6 means the addition wrapped, so t4 counts the carries.
        if (sum < t6) {
            ++t4;
        }
        t6 = sum;
        t3 ^= d;
        // The word's own low five bits give the rotation, 0 to 31.
        const uint32_t r = std::rotl(d, static_cast<int>(d & 31));
        t5 += r;
        if (t2 > d) {
            t2 ^= r;
        } else {
            t2 ^= t6 ^ d;
        }
        t1 += t5 ^ d;
    }
    return {t6 ^ t4 ^ t3, t5 ^ t2 ^ t1};
}

} // namespace tezo_launcher
