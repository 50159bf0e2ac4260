// Writes the expected-checksum header of the test launcher: the boot checksums of the synthetic
// Japanese and English images the tests generate.
#include "boot_checksum.h"
#include "synthetic_roms.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const auto jp = tezo_launcher::boot_checksum(launcher_test::japanese_image());
    const auto en = tezo_launcher::boot_checksum(launcher_test::english_image());
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        return 1;
    }
    std::fprintf(out,
                 "#pragma once\n"
                 "#define TEZO_LAUNCHER_JP_BOOT_SET 1\n#define TEZO_LAUNCHER_JP_BOOT_CRC1 0x%08xu\n"
                 "#define TEZO_LAUNCHER_JP_BOOT_CRC2 0x%08xu\n"
                 "#define TEZO_LAUNCHER_EN_BOOT_SET 1\n#define TEZO_LAUNCHER_EN_BOOT_CRC1 0x%08xu\n"
                 "#define TEZO_LAUNCHER_EN_BOOT_CRC2 0x%08xu\n",
                 jp.crc1, jp.crc2, en.crc1, en.crc2);
    return std::fclose(out) == 0 ? 0 : 1;
}
