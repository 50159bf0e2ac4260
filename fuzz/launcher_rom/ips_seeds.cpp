/*
 * Seeds a patch from the synthetic ROM helpers and two small hand-built ones, the last without its
 * end marker.
 */
#include "fuzz_support.h"
#include "synthetic_roms.h"

void tezo::fuzz::write_seeds(Seeds& seeds) {
    seeds.add("english.ips", launcher_test::english_patch());
    Bytes small = launcher_test::ips_header();
    const uint8_t literal[] = {1, 2, 3, 4};
    launcher_test::ips_literal(small, 0x100, literal);
    // 0x7FFFF0 + 0x20 ends at 0x800010, 16 bytes past 8 MiB.
    launcher_test::ips_run(small, 0x7FFFF0, 0x20, 0xAA);
    launcher_test::ips_eof(small);
    seeds.add("small.ips", small);
    Bytes unterminated = launcher_test::ips_header();
    launcher_test::ips_literal(unterminated, 0x10, literal);
    seeds.add("unterminated.ips", unterminated);
}
