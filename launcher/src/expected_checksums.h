// The boot checksums of the two releases the launcher accepts. They are build settings
// (TEZO_JP_BOOT_CRC / TEZO_EN_BOOT_CRC); a build without them accepts no ROM.
#pragma once

#include "boot_checksum.h"

#include <optional>

namespace tezo_launcher {

struct ExpectedRelease {
    std::optional<BootChecksum> checksum; // empty when the build setting was not given
    const char* setting;                  // name of the build setting that supplies it
};

ExpectedRelease expected_jp_release();
ExpectedRelease expected_en_release();

} // namespace tezo_launcher
