// Compiled once per launcher variant, each with its own expected_checksum_values.h.
#include "expected_checksums.h"

#include "expected_checksum_values.h"

namespace tezo_launcher {

ExpectedRelease expected_jp_release()
{
    // This is not a template, so the branch that is not taken is still compiled: the values header
    // must define both CRC macros even when the SET macro is false.
    if constexpr (TEZO_LAUNCHER_JP_BOOT_SET) {
        return {BootChecksum{TEZO_LAUNCHER_JP_BOOT_CRC1, TEZO_LAUNCHER_JP_BOOT_CRC2}, "TEZO_JP_BOOT_CRC"};
    }
    // The setting's name is returned even without a checksum.
    return {std::nullopt, "TEZO_JP_BOOT_CRC"};
}

ExpectedRelease expected_en_release()
{
    if constexpr (TEZO_LAUNCHER_EN_BOOT_SET) {
        return {BootChecksum{TEZO_LAUNCHER_EN_BOOT_CRC1, TEZO_LAUNCHER_EN_BOOT_CRC2}, "TEZO_EN_BOOT_CRC"};
    }
    return {std::nullopt, "TEZO_EN_BOOT_CRC"};
}

} // namespace tezo_launcher
