// The N64 boot-code checksum (CIC-NUS-6102 form) that a ROM header stores at 0x10/0x14.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tezo_launcher {

struct BootChecksum {
    uint32_t crc1 = 0;
    uint32_t crc2 = 0;
    friend bool operator==(const BootChecksum&, const BootChecksum&) = default;
};

// Header and boot code, then the 1 MiB the checksum covers.
inline constexpr std::size_t kBootChecksumStart = 0x1000;
inline constexpr std::size_t kBootChecksumLength = 0x100000;
inline constexpr std::size_t kBootChecksumMinSize = kBootChecksumStart + kBootChecksumLength;

// `image` must hold at least kBootChecksumMinSize bytes (big-endian z64 order, as stored).
BootChecksum boot_checksum(std::span<const uint8_t> image);

} // namespace tezo_launcher
