/*
 * Writes each seed as six big-endian head words followed by a guest-memory image in console byte
 * order. There is a scene for each listed microcode family, one task whose microcode must be
 * looked up, and a set of lists that once showed renderer faults. The images are built by shared
 * test helpers, so the head words must name the address where the helper put its list.
 */
#include "found_lists.h"
#include "guest_run.h"
#include "seed_image.h"

using namespace Prism;
using namespace Prism::test;

void tezo::fuzz::write_seeds(Seeds& seeds) {
    constexpr uint32_t kUsed = 0x21000;  // the scene's lists and segment data end below this
    for (const GBIUCode family : SceneFamilies) {
        GuestImage image(kUsed);
        writeScene(image, family);
        Bytes input;
        // The family number serves as the target's choice word and selects the microcode directly.
        // The two zero words after it matter only to the second task, which looks its microcode
        // up.
        fuzz_dl::put_be32(input, uint32_t(family));
        fuzz_dl::put_be32(input, 0);
        fuzz_dl::put_be32(input, 0);
        fuzz_dl::put_be32(input, 0x80000000u + SceneLayout::MainList);
        fuzz_dl::put_be32(input, 0x100);
        // Bit 1 asks for a second task on the same state; bit 0 is clear, so extended RDRAM stays
        // off.
        fuzz_dl::put_be32(input, 2);
        fuzz_dl::append_console_order(input, image, kUsed);
        seeds.add(std::string("scene_") + familyName(family), input);
    }
    // An unknown microcode in the task: the fallback reads the list.
    GuestImage image(kUsed);
    writeScene(image, GBIUCode::F3D);
    Bytes input;
    // 0xFF is above the family range, so the target looks up the text and data addresses that
    // follow.
    for (uint32_t w : {0xFFu, 0x80001000u, 0x80002000u, 0x80000000u + SceneLayout::MainList, 0x100u, 0u})
        fuzz_dl::put_be32(input, w);
    fuzz_dl::append_console_order(input, image, kUsed);
    seeds.add("task_unknown_microcode", input);

    // Lists random lists turned up as renderer faults, their images inside this target's memory.
    struct Found {
        const char *name;
        GBIUCode family;
        void (*write)(GuestImage &);
    };
    const Found found[] = {
        {"found_evicted_texture_loop", FoundList::DestroyedViewFamily, [](GuestImage &i) { writeEvictedTextureLoop(i, 0x20000); }},
        {"found_draw_before_colour_image", FoundList::Family, writeDrawBeforeColorImage},
        {"found_full_sync_loop", FoundList::Family, [](GuestImage &i) { writeFullSyncLoop(i, 0x20000); }},
        {"found_tall_fill", FoundList::Family, [](GuestImage &i) { writeTallFill(i, 0x30000); }},
        {"found_fifth_frame_reuses_workload", FoundList::Family,
         [](GuestImage &i) {
             const uint32_t images[3] = {0x10000, 0x20000, 0x30000};
             writeFifthFrameReusesTheFirstWorkload(i, images);
         }},
    };
    for (const Found &f : found) {
        // These get the full 0x40000 bytes, since some place images as high as 0x30000, beyond the
        // scenes' kUsed.
        GuestImage list(fuzz_dl::kImageSize);
        f.write(list);
        Bytes seed;
        for (uint32_t w : {uint32_t(f.family), 0u, 0u, 0x80000000u + FoundList::Start, 0x100u, 0u}) fuzz_dl::put_be32(seed, w);
        fuzz_dl::append_console_order(seed, list, list.size());
        seeds.add(f.name, seed);
    }
}
