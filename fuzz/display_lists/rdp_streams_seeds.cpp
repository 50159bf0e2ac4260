#include "seed_image.h"

using namespace Prism::test;

void tezo::fuzz::write_seeds(Seeds& seeds) {
    GuestImage image(0x2000);
    ListWriter list{image, 0x1000};
    list.cmd(0xFF10013Fu, 0x00100000u);  // colour image: RGBA16, 320 wide, at 0x100000
    list.cmd(0xED000000u, 0x005003C0u);  // scissor 320x240
    list.cmd(0xF7000000u, 0xFFFFFFFFu);  // fill colour
    list.cmd(0xF6100100u, 0x00000000u);  // fill rectangle 64x64
    list.cmd(0xE7000000u, 0x00000000u);  // pipe sync
    list.cmd(0xE9000000u, 0x00000000u);  // full sync
    Bytes input;
    // One whole range, then the same stream split mid-way and cut mid-command.
    for (uint32_t w : {0x1000u, 0x1030u, 0x1000u, 0x1010u, 0x1010u, 0x1024u, 0x1024u, 0x1030u})
        fuzz_dl::put_be32(input, w);
    fuzz_dl::append_console_order(input, image, 0x2000);
    seeds.add("fill_rectangle", input);
}
