// Seed files of the image readers, built as the texture-cache tests build theirs.
#include "fuzz_support.h"
#include "texture_file_builders.h"

using namespace prism_files;

// Adds one set of named files, picked at compile time by which SEEDS_OF_ macro is defined; with
// none defined, nothing is added.
void tezo::fuzz::write_seeds(Seeds &seeds) {
#if defined(SEEDS_OF_dds_layout)
    seeds.add("bc1_64x64_7_mips.dds", dds(71, 64, 64, 7));
    seeds.add("bc3_30x30.dds", dds(77, 30, 30, 1));
    seeds.add("rgba8_5x3_3_mips.dds", dds(28, 5, 3, 3));
    seeds.add("cube.dds", dds(28, 4, 4, 1, 3, 4));
#elif defined(SEEDS_OF_low_mip_cache)
    auto later = rgbaLowMip("a/b.dds", 4, 4, 3, 7);
    // The last pair is bytes per row of 4x4 blocks at 8 bytes each: 16 for width 8, 8 for width 4.
    auto bc1 = LowMipEntry{"c.dds", 71, 8, 8, {compressedLevel(8, 8, false, 1), compressedLevel(4, 4, false, 2)}, {16, 8}};
    seeds.add("two_entries.bin", lowMipCache({rgbaLowMip("a/b.dds", 8, 4, 2, 1), later}));
    seeds.add("bc1.bin", lowMipCache({bc1}));
    // Changed only after two_entries.bin is built from the same entry.
    later.version = 4;
    seeds.add("version_4.bin", lowMipCache({later}));
#elif defined(SEEDS_OF_png_gate)
    seeds.add("3x2.png", png(3, 2, rgbaImage(3, 2)));
    seeds.add("16x9.png", png(16, 9, rgbaImage(16, 9, 4)));
#endif
}
