#include "seed_image.h"

using namespace Prism;
using namespace Prism::test;

void tezo::fuzz::write_seeds(Seeds& seeds) {
    constexpr uint32_t kUsed = 0x21000;  // the scene's lists and segment data end below this
    for (const GBIUCode family : SceneFamilies) {
        GuestImage image(kUsed);
        writeScene(image, family);
        Bytes input;
        fuzz_dl::put_be32(input, uint32_t(family));
        fuzz_dl::put_be32(input, 0);
        fuzz_dl::put_be32(input, 0);
        fuzz_dl::put_be32(input, 0x80000000u + SceneLayout::MainList);
        fuzz_dl::put_be32(input, 0x100);
        fuzz_dl::put_be32(input, 2);
        fuzz_dl::append_console_order(input, image, kUsed);
        seeds.add(std::string("scene_") + familyName(family), input);
    }
    // An unknown microcode in the task: the fallback reads the list.
    GuestImage image(kUsed);
    writeScene(image, GBIUCode::F3D);
    Bytes input;
    for (uint32_t w : {0xFFu, 0x80001000u, 0x80002000u, 0x80000000u + SceneLayout::MainList, 0x100u, 0u})
        fuzz_dl::put_be32(input, w);
    fuzz_dl::append_console_order(input, image, kUsed);
    seeds.add("task_unknown_microcode", input);
}
