/*
 * Drives the game's sprite routines on a fake console, from the header lookup to images, palettes,
 * motion, hit boxes and bounds. A test writes headers, animations and images into a ROM image,
 * loads them into guest memory and calls the routines by address. The object holds what is drawn
 * (position, flags, texture), while its record holds the playing state (frame, clock, velocity,
 * buffers). A load comes before the steps, because it shows frame 0 and starts its clock. With the
 * fixed clock a step takes 0.5 unit, so a one-unit frame lasts two steps, and the expected values
 * build on that count.
 */
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "resources/sprite_test_support.h"

using namespace game;
using namespace sprite_test;

namespace {

constexpr uint32_t kId = 0x120;

// The cache is a single header in guest memory. A hit replaces it, and a miss has to leave it
// alone, so that the sprite looked up last can still be found without another ROM read.
TEST_F(SpriteTest, HeaderLookupReadsTheTableOnceAndKeepsTheCacheOnMisses) {
    headers({{0x100, 0, 1, 2, 3, 1, 0}, {0x120, 4, 7, -2, 3, 2, 1}, {0x300, 8, 0, 0, 0, 1, 0}});
    use_rom(rom);
    StackFrame out(ctx, 16);
    // Counts the ROM reads that start at the beginning of section 0, where the header table lies.
    // Reads of other sections do not disturb the count.
    auto table_reads = [&] {
        int n = 0;
        for (const auto& r : os.pi_reads) n += r.rom == rom_of(0);
        return n;
    };
    // The second round asks for the same id, so the count of 1 after both rounds shows that the
    // cached header answered it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(run(func_800B3EC0, {out.base(), 0x120u}), 0);
        EXPECT_EQ(table_reads(), 1);
    }
    EXPECT_EQ(peek<uint32_t>(out.base() + 4), 4u);
    EXPECT_EQ(peek<uint8_t>(out.base() + 15), 1u);
    // 0x110 falls between two ids of the table and 0x301 lies past the last one, so the search is
    // tried both with a larger id still ahead and with none.
    for (uint32_t missing : {0x110u, 0x301u}) {
        EXPECT_EQ(run(func_800B3EC0, {out.base(), missing}), -1);
        EXPECT_EQ(SpriteHeaderCache(rdram)[SpriteHeader::id], 0x120u);
    }
    // This lookup hits but replaces the cached header, so the table must be read again. Whatever
    // heap block that takes has to be given back before the call returns.
    const uint32_t free_before = free_space();
    EXPECT_EQ(run(func_800B3EC0, {out.base(), 0x300u}), 0);
    EXPECT_EQ(free_space(), free_before);
    // Header attributes through a local copy; null destinations are skipped.
    EXPECT_EQ(run(func_800B3230, {out.base(), 0u, out.base() + 4, 0x120u}), 0);
    EXPECT_EQ(peek<uint16_t>(out.base()), 7u);
    EXPECT_EQ(peek<int16_t>(out.base() + 4), 3);
    // With no destination at all the result still tells a missing id from a found one.
    EXPECT_EQ(run(func_800B3230, {0u, 0u, 0u, 0x121u}), -1);
}

// The header's motion values are in sixteenths: 32, -48, 16 and 8 become 2, -3, 1 and 0.5. Option
// bit 0 negates the x velocity and acceleration and bit 1 the y pair, so option 3 gives -2, 3, -1
// and -0.5.
TEST_F(SpriteTest, LoadSetsUpMotionWithFlipsAndReusesTheRecordsBuffers) {
    one_part(kId, {show(10, 3)}, {32, -48, 16, 8});
    struct Case {
        uint32_t options;
        float vx, vy, ax, ay;
    };
    const Case cases[] = {{0, 2, -3, 1, 0.5f}, {1, -2, -3, -1, 0.5f}, {2, 2, 3, 1, -0.5f}, {3, -2, 3, -1, -0.5f}};
    uint32_t buffers[3] = {};
    uint32_t free_after_first = 0;
    for (const Case& c : cases) {
        // Hidden is set by hand before each load, so the check below proves that the load clears
        // it and does not merely find it clear.
        obj()[GfxObject::flags] = gfx_flag::kHidden;
        ASSERT_EQ(load(kId, c.options), 1);
        EXPECT_EQ(rec()[SpriteRecord::velocity_x], c.vx);
        EXPECT_EQ(rec()[SpriteRecord::velocity_y], c.vy);
        EXPECT_EQ(rec()[SpriteRecord::accel_x], c.ax);
        EXPECT_EQ(rec()[SpriteRecord::accel_y], c.ay);
        // The load stores the velocity but leaves x at 100, because this frame has no motion
        // flags. MotionClampsAndStops loads a frame that has them and sees x move at once.
        EXPECT_EQ(obj()[GfxObject::pos(0)], 100.0f);
        EXPECT_EQ(obj()[GfxObject::flags] & gfx_flag::kHidden, 0u);
        const uint32_t now[3] = {rec()[SpriteRecord::header], rec()[SpriteRecord::animation], rec()[SpriteRecord::frames]};
        // Option 0 must stay the first case: it records the three buffer addresses and the free
        // space that the later loads are compared with. A load that allocated again would leak a
        // set of buffers each time a record is reused.
        if (c.options == 0) {
            std::copy(now, now + 3, buffers);
            free_after_first = free_space();
        } else {
            EXPECT_TRUE(std::equal(now, now + 3, buffers));
            EXPECT_EQ(free_space(), free_after_first);
        }
    }
    // A missing id fails without touching the flags; freeing and resetting returns the heap.
    rec()[SpriteRecord::flags] = uint16_t{0x0200};
    EXPECT_EQ(load(0x999, 0), -1);
    EXPECT_EQ(rec()[SpriteRecord::flags], 0x0200);
    run(func_800B1BC8, {object(0), record(0)});
    EXPECT_EQ(rec()[SpriteRecord::header], 0u);
    EXPECT_EQ(rec()[SpriteRecord::image_id], -1);
    EXPECT_EQ(obj()[GfxObject::buf_block(0)], 0u);
    EXPECT_GT(free_space(), free_after_first);
    // A reset with one address 0 touches only the other.
    rec()[SpriteRecord::header] = 0x1234u;
    obj()[GfxObject::buf_block(1)] = 0x5678u;
    run(func_800B1E58, {0u, record(0)});
    EXPECT_EQ(rec()[SpriteRecord::header], 0u);
    EXPECT_EQ(obj()[GfxObject::buf_block(1)], 0x5678u);
    run(func_800B1E58, {object(0), 0u});
    EXPECT_EQ(obj()[GfxObject::buf_block(1)], 0u);
}

TEST_F(SpriteTest, MultiPartLoadsCountExtraPartsAndHideFailedOnes) {
    // The last two numbers of a header are its ordinary and its extra parts, and the second is
    // where its part list starts. Sprite 0x10 has 2 + 1 parts: option 0x4 loads all three, option
    // 0 the first two.
    headers({{0x10, 0, 0, 0, 0, 2, 1}, {0x20, 8, 0, 0, 0, 2, 0}, {0x30, 16, 0, 0, 0, 17, 0}});
    part_list(0, {0, 1, 2});
    part_list(8, {1, 1});
    animation(0, 0, {show(10)});
    animation(1, 0x40, {});  // no frames: fails
    animation(2, 0x80, {show(12)});
    image(10, 2, 2);
    image(12, 2, 2);
    palette(1);
    // Part 1 fails for lack of frames but still counts, so the result is 3 and part 2 keeps its
    // index. A caller cannot conclude from a positive count that each part is shown.
    EXPECT_EQ(load_parts(0x10, 0x4), 3);
    EXPECT_EQ(rec(1)[SpriteRecord::flags] & sprite_flag::kFailed, sprite_flag::kFailed);
    EXPECT_NE(obj(1)[GfxObject::flags] & gfx_flag::kHidden, 0u);
    EXPECT_EQ(obj(2)[GfxObject::flags] & gfx_flag::kHidden, 0u);
    EXPECT_EQ(obj(2)[GfxObject::kind], 1);
    EXPECT_EQ(load_parts(0x10, 0), 2);
    // Both parts of 0x20 use the animation without frames. With no part left that loaded, the
    // result turns from a count into -1.
    EXPECT_EQ(load_parts(0x20, 0), -1);
    EXPECT_EQ(load_parts(0x30, 0), -1);  // over 16 parts
    EXPECT_NE(rec(0)[SpriteRecord::flags] & sprite_flag::kFailed, 0u);
    // Command 6 hides the first extra part at the next pass.
    ASSERT_EQ(load_parts(0x10, 0x4), 3);
    EXPECT_EQ(run(func_800B2CBC, {kPartWords, kPartWords + 4, 6u}), 3);
    // Index 2 is the first extra part because the header has two ordinary ones, at 0 and 1.
    EXPECT_NE(obj(2)[GfxObject::flags] & gfx_flag::kHidden, 0u);
    EXPECT_EQ(run(func_800B32E4, {kPartWords + 4, 0u}), 0);
    // Releasing three parts has to reach the extra one as well, so the last record's animation
    // word is the one checked.
    run(func_800B1C10, {kPartWords, kPartWords + 4, 3u});
    EXPECT_EQ(rec(2)[SpriteRecord::animation], 0u);
}

// A part whose sprite never loaded can hold anything in its animation and frame words: the step
// of all parts warns and stops that part, and the others go on.
TEST_F(SpriteTest, APartWithWordsOutsideMemoryStopsAndTheOthersStep) {
    headers({{0x10, 0, 0, 0, 0, 2, 1}});
    part_list(0, {0, 0, 0});
    // Both frames last one unit, so part 0 still has a frame to go to when its step ends the first
    // one.
    animation(0, 0, {show(10, 1), show(10, 1)});
    image(10, 2, 2);
    palette(1);
    ASSERT_EQ(load_parts(0x10, 0x4), 3);
    // The pairs put the bad address in the animation word, in the frames word and in both. None of
    // them is an address in console RAM, which starts at 0x80000000; 0x7FFFFFF0 lies just below
    // it.
    for (const auto& [animation_word, frames_word] : {std::pair{2u, 0u}, {0u, 0x12u}, {0x7FFFFFF0u, 0xFFFFFFF0u}}) {
        rec(1)[SpriteRecord::animation] = animation_word;
        rec(1)[SpriteRecord::frames] = frames_word;
        // The pass before left this part marked as failed. The mark is cleared so that the part is
        // stepped again and meets the new words. The cast is needed because ~ widens the 16-bit
        // flags to int.
        rec(1)[SpriteRecord::flags] = static_cast<uint16_t>(rec(1)[SpriteRecord::flags] & ~sprite_flag::kFailed);
        // Part 0 goes back to its first frame, so that three passes over one load do not run it
        // off the end of its two-frame script.
        rec(0)[SpriteRecord::frame] = uint8_t{0};
        const unsigned long warned = warning_count();
        run(func_800B2748, {kPartWords, kPartWords + 4});
        // One warning per pass is expected even for the pair where both words are bad, because the
        // part stops at the first one it meets.
        EXPECT_EQ(warning_count() - warned, 1u) << animation_word << " " << frames_word;
        EXPECT_NE(rec(1)[SpriteRecord::flags] & sprite_flag::kFailed, 0u);
        EXPECT_EQ(rec(0)[SpriteRecord::flags] & sprite_flag::kFailed, 0u);
    }
}

// A script as the frame index it rests on after each step (0.5 per step, one unit a frame).
struct Script {
    const char* name;
    std::vector<Frame> frames;
    int steps;
    // Needs one entry for each of the steps, since the whole vector is compared.
    std::vector<uint32_t> trace;
    int32_t last;  // result of the last step
};

// Control entries take no time: a step that uses up a frame follows them until a display frame
// holds or the script ends. Such a chain has to end by itself even if the entries form a circle,
// or one step would hang the game.
TEST_F(SpriteTest, FrameScriptsLoopFallBackAndStop) {
    // In the first script frame 0 ends at steps 2, 4 and 6. The loop entry sends the first two
    // back to 0 and lets the third pass to frame 2, which gives five zeros and then twos. A loop
    // count of 0 has no such end. In the two circles at entry 1 the step gives up with -1. A
    // display frame of zero units is spent at once, and its image number then decides what
    // happens: 2 works like operation 2 and goes back to frame 0, while 11 falls through to frame
    // 2.
    const std::vector<Script> scripts = {
        {"loop twice more", {show(10), ctrl(1, 0, 2), show(12), ctrl(0, 2)}, 8, {0, 0, 0, 0, 0, 2, 2, 2}, 1},
        {"loop for ever", {show(10), ctrl(1, 0, 0), show(12)}, 12, std::vector<uint32_t>(12, 0), 1},
        {"past the end", {show(10), ctrl(5)}, 3, {0, 1, 1}, -1},
        {"loop end moves the fallback", {show(10), ctrl(1, 0, 1), ctrl(7)}, 4, {0, 0, 0, 0}, -1},
        {"cycle of control entries", {show(10), ctrl(0, 1)}, 2, {0, 1}, -1},
        {"spent display frames", {show(10), show(11, 0), ctrl(0, 1)}, 2, {0, 1}, -1},
        {"spent display word 2 acts as operation 2", {show(10), {2, 0, 0, 0}, show(12)}, 4, {0, 0, 0, 0}, 1},
        {"spent display word 11 passes on", {show(10), show(11, 0), show(12)}, 3, {0, 2, 2}, 1},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        one_part(kId, s.frames);
        // Image 2 exists for the script whose display word is 2.
        image(2, 4, 2);
        // The fixed clock keeps the 0.5 per step independent of the console's frame step, and the
        // traces rely on it.
        ASSERT_EQ(load(kId, sprite_option::kFixedClock), 1);
        std::vector<uint32_t> trace;
        int32_t result = 0;
        for (int i = 0; i < s.steps; ++i) {
            // The result of each step overwrites the one before, so a script is judged by its last
            // step alone.
            result = run(func_800B26E0, {object(0), record(0)});
            trace.push_back(frame_index());
        }
        EXPECT_EQ(trace, s.trace);
        EXPECT_EQ(result, s.last);
    }
}

// Operations 2 and 4 hold a script on an earlier frame until a command lets it go on. Each leaves
// its own flag in the record when it sends the script back, and command 1 or 2 works on that
// state.
TEST_F(SpriteTest, OperationFourSkipsAndCommandOneShowsTwice) {
    Frame stepped = show(12);
    // Each showing of this frame moves the object by 3 in x, so the position tells how often it
    // was shown: 103 is once, 106 twice.
    stepped.sx = 3;
    one_part(kId, {show(10), ctrl(4, 0), stepped, show(13), ctrl(0, 3)});
    ASSERT_EQ(load(kId, sprite_option::kFixedClock), 1);
    run(func_800B26E0, {object(0), record(0)});
    run(func_800B26E0, {object(0), record(0)});
    // The second step ended frame 0, met the operation 4 entry and went back to its target 0. The
    // index looks as if nothing had happened; the flag below is the proof.
    EXPECT_EQ(frame_index(), 0u);
    EXPECT_NE(rec()[SpriteRecord::flags] & sprite_flag::kOp4, 0u);
    // Command 2 without a code-3 entry ahead only arms the skip.
    EXPECT_EQ(run(func_800B2C4C, {object(0), record(0), 2u}), 1);
    EXPECT_EQ(rec()[SpriteRecord::flags] & (sprite_flag::kSkipArmed | sprite_flag::kOp4), sprite_flag::kSkipArmed | sprite_flag::kOp4);
    run(func_800B26E0, {object(0), record(0)});
    run(func_800B26E0, {object(0), record(0)});
    // The skip showed frame 2 (its step applied once), the script went on to frame 3.
    EXPECT_EQ(frame_index(), 3u);
    EXPECT_EQ(obj()[GfxObject::pos(0)], 103.0f);
    EXPECT_EQ(rec()[SpriteRecord::flags] & (sprite_flag::kSkipArmed | sprite_flag::kOp4), 0u);

    one_part(kId + 1, {show(10), ctrl(2, 0), stepped});
    // A load reuses the buffers that a record already names, so the words of a record used for the
    // first time are cleared beforehand.
    run(func_800B1E58, {object(1), record(1)});
    ASSERT_EQ(load(kId + 1, sprite_option::kFixedClock, 1, 1), 1);
    run(func_800B26E0, {object(1), record(1)});
    run(func_800B26E0, {object(1), record(1)});
    EXPECT_NE(rec(1)[SpriteRecord::flags] & sprite_flag::kOp2, 0u);
    // Unlike command 2, this one does not wait for a step: frame 2 is current as soon as the call
    // returns, and its movement has been applied twice, 100 + 2 x 3.
    EXPECT_EQ(run(func_800B2C4C, {object(1), record(1), 1u}), 1);
    EXPECT_EQ(frame_index(1), 2u);
    EXPECT_EQ(obj(1)[GfxObject::pos(0)], 106.0f);
    EXPECT_EQ(rec(1)[SpriteRecord::clock], 3.0f);  // frame 0's unit and frame 2's twice
    // A second command 1 has nothing armed; commands 3 and 4 pause and resume.
    EXPECT_EQ(run(func_800B2C4C, {object(1), record(1), 1u}), 1);
    EXPECT_EQ(run(func_800B2C4C, {object(1), record(1), 3u}), 1);
    // Paused steps still report 1, so a caller cannot tell a pause from normal play by the result.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run(func_800B26E0, {object(1), record(1)}), 1);
    EXPECT_EQ(rec(1)[SpriteRecord::clock], 3.0f);
    EXPECT_EQ(run(func_800B2C4C, {object(1), record(1), 4u}), 1);
    run(func_800B26E0, {object(1), record(1)});
    EXPECT_EQ(rec(1)[SpriteRecord::clock], 2.5f);
}

// The first image goes to slot 1 and later ones to 2, 0 and 1 again, so an image's block stays
// alive until the third image after it is loaded. That keeps pixels in place that a picture in
// progress may still use.
TEST_F(SpriteTest, ImagesTurnOverThreeSlotsAndPalettesFollowTheirIds) {
    one_part(kId, {show(10), show(11), show(12), show(13), show(13)});
    ASSERT_EQ(load(kId, sprite_option::kFixedClock), 1);
    const uint32_t first = obj()[GfxObject::texture];
    // The test images are filled with their own number, so one byte identifies the image in a
    // block.
    EXPECT_EQ(peek<uint8_t>(first), 10u);
    EXPECT_EQ(obj()[GfxObject::buf_block(0)], first);
    std::vector<uint32_t> slots = {rec()[SpriteRecord::image_slot]};
    // Two steps use up a one-unit frame, so each round moves on by one image.
    for (int frame = 1; frame < 4; ++frame) {
        run(func_800B26E0, {object(0), record(0)});
        run(func_800B26E0, {object(0), record(0)});
        slots.push_back(rec()[SpriteRecord::image_slot]);
    }
    EXPECT_EQ(slots, (std::vector<uint32_t>{1, 2, 0, 1}));
    EXPECT_EQ(peek<uint8_t>(obj()[GfxObject::buf_block(0)]), 13u);
    EXPECT_EQ(heap_block_room(rdram, first), 0u);  // the first image's block was freed
    // The same image again reloads nothing but rewrites the object's fields.
    const size_t reads = os.pi_reads.size();
    // Both fields are spoilt by hand. The load of an unchanged image must put back the width 4 and
    // the anchor 0, although it fetches no pixels.
    obj()[GfxObject::size_w] = int16_t{99};
    obj()[GfxObject::anchor] = uint16_t{5};
    run(func_800B26E0, {object(0), record(0)});
    run(func_800B26E0, {object(0), record(0)});
    EXPECT_EQ(frame_index(), 4u);
    EXPECT_EQ(obj()[GfxObject::size_w], 4);
    EXPECT_EQ(obj()[GfxObject::anchor], 0);
    EXPECT_EQ(os.pi_reads.size() - reads, 1u);  // the image entry only

    // Palettes: the area view's block by index, an unchanged id does nothing.
    const uint32_t view = 0x80318000u, block = 0x80319000u;
    // The view is a bare address entered as the first layer group, with just the two palette
    // fields filled in.
    store<uint32_t>(rdram, LayerGroups.at(0), view);
    View<GfxObject>(rdram, view)[GfxObject::palette] = block;
    View<GfxObject>(rdram, view)[GfxObject::palette_count] = int16_t{4};
    const uint32_t own = rec()[SpriteRecord::palette_buffer(0)];
    // The high bit selects the area view's palettes and the rest is the index: 0x8003 is the
    // fourth palette, 3 x 512 bytes into the block. It is pointed at, not copied, so the record's
    // own buffer stays as it was.
    run(LoadPalette, {object(0), record(0), 0x8003u});
    EXPECT_EQ(obj()[GfxObject::palette], block + 3 * 512);
    EXPECT_EQ(rec()[SpriteRecord::palette_buffer(0)], own);
    // The pointer is zeroed by hand, so that it staying 0 proves the repeated id returned early.
    obj()[GfxObject::palette] = 0u;
    run(LoadPalette, {object(0), record(0), 0x8003u});
    EXPECT_EQ(obj()[GfxObject::palette], 0u);
    const unsigned long warned = warning_count();
    // The view has 4 palettes, so index 3 is the last one. The refused id must not be recorded, or
    // a later request for it would be taken as already done.
    run(LoadPalette, {object(0), record(0), 0x8004u});  // past the view's palettes
    EXPECT_EQ(rec()[SpriteRecord::palette_id], int16_t(0x8003));
    EXPECT_EQ(warning_count() - warned, 1u);
    palette(2);
    // The ROM has gained a palette since the last load, so it is handed over again before the
    // direct call.
    use_rom(rom);
    run(func_800B3DBC, {kPartWords, kPartWords + 4, 2u});
    EXPECT_EQ(peek<uint8_t>(obj()[GfxObject::palette]), 2u);
    EXPECT_EQ(rec()[SpriteRecord::palette_slot], 2);
}

TEST_F(SpriteTest, RawImagesRefillOneSlotAndFailedLoadsKeepTheLastImage) {
    register_tables(1);
    one_part(kId, {show(10), show(11), show(12)});
    image(10, 4, 2, false);
    image(11, 4, 2, false);
    Frame mirrored = show(12);
    mirrored.flags = 0x0001;
    // Replaces the animation set up by one_part, because the third frame needs its mirror bit.
    animation(0, 0, {show(10), show(11), mirrored});
    // Table entries are 8 bytes, so image 12 starts at 8 x 12. A 4-byte offset and four small
    // bytes, the first two being the size 4 x 2, fill it exactly.
    rom.bytes(rom_of(4, 8 * 12), Bytes(8, 0));
    resource_test::Bytes entry;
    resource_test::put32(entry, 0x7000000u);  // far past the ROM: reads as zero
    entry.insert(entry.end(), {4, 2, 0, 0});
    rom.bytes(rom_of(4, 8 * 12), entry);
    ASSERT_EQ(load(kId, sprite_option::kFixedClock | sprite_option::kFlipX), 1);
    const uint32_t first = obj()[GfxObject::texture];
    EXPECT_NE(obj()[GfxObject::flags] & gfx_flag::kMirror, 0u);
    EXPECT_EQ(obj()[GfxObject::flags] & gfx_flag::kPieces, gfx_flag::kPieces);
    run(func_800B26E0, {object(0), record(0)});
    run(func_800B26E0, {object(0), record(0)});
    // Raw images do not rotate through three slots: the refill goes to slot 0 and the block of the
    // image before is freed at once.
    EXPECT_EQ(rec()[SpriteRecord::image_slot], 0);
    EXPECT_EQ(peek<uint8_t>(obj()[GfxObject::buf_block(0)]), 11u);
    EXPECT_EQ(heap_block_room(rdram, first), 0u);
    // Frame 2's raw image lies past the ROM: zeros, which still load as pixels. Its mirror bit
    // cancels the record's flip.
    register_tables(3);
    const uint32_t shown = obj()[GfxObject::texture];
    run(func_800B26E0, {object(0), record(0)});
    run(func_800B26E0, {object(0), record(0)});
    // The script moves on although the image fails. The frame index is 2 while texture and image
    // id still belong to image 11, and the flags below already follow the new frame.
    EXPECT_EQ(frame_index(), 2u);
    EXPECT_EQ(obj()[GfxObject::texture], shown);  // no container there: the last image stays
    EXPECT_EQ(rec()[SpriteRecord::image_id], 11);
    EXPECT_EQ(obj()[GfxObject::flags] & (gfx_flag::kMirror | gfx_flag::kPieces), gfx_flag::kPieces);
}

// The clock runs at 0.5 unit times the console's frame step, unless the fixed clock is chosen.
// Flags of a frame can be looked at as often as wanted, or taken, which works once per frame
// shown.
TEST_F(SpriteTest, StepsFollowTheFrameStepAndFlagsAreReportedOncePerFrame) {
    Frame flagged = show(11, 4);
    flagged.flags = 0x0040 | 0x0002;
    one_part(kId, {show(10, 6), flagged, show(12, 200)});
    struct Case {
        uint32_t options;
        float frame_step, clock_after_one;
    };
    // From 6 units, a frame step of 3 takes 1.5 and leaves 4.5. With the fixed clock, or with a
    // frame step of 1, 0.5 is taken and 5.5 remain.
    for (const Case c : {Case{0, 3.0f, 4.5f}, Case{sprite_option::kFixedClock, 3.0f, 5.5f}, Case{0, 1.0f, 5.5f}}) {
        FrameStep(rdram) = c.frame_step;
        ASSERT_EQ(load(kId, c.options), 1);
        run(func_800B26E0, {object(0), record(0)});
        EXPECT_EQ(rec()[SpriteRecord::clock], c.clock_after_one) << c.options << " " << c.frame_step;
    }
    FrameStep(rdram) = 2.0f;  // one unit a step
    ASSERT_EQ(load(kId, 0), 1);
    EXPECT_EQ(run(func_800B351C, {record(0)}), 0);  // frame 0 has no flags
    // Six steps of one unit use up frame 0 exactly, and the sixth one shows the flagged frame.
    for (int i = 0; i < 6; ++i) run(func_800B26E0, {object(0), record(0)});
    ASSERT_EQ(frame_index(), 1u);
    // Frame flag 0x40 sets record flag 1, which stops the clock.
    EXPECT_EQ(rec()[SpriteRecord::flags] & 0x1u, 1u);
    const float clock = rec()[SpriteRecord::clock];
    run(func_800B26E0, {object(0), record(0)});
    EXPECT_EQ(rec()[SpriteRecord::clock], clock);
    // The order matters here: func_800B3590 looks without taking, so func_800B351C can still
    // report 0x42 once and gives 0 after that.
    EXPECT_EQ(run(func_800B3590, {record(0)}), 0x42);
    EXPECT_EQ(run(func_800B351C, {record(0)}), 0x42);
    EXPECT_EQ(run(func_800B351C, {record(0)}), 0);
    // The part-level calls differ in the same way: func_800B3434 finds the flags already taken,
    // while func_800B334C still sees them.
    EXPECT_EQ(run(func_800B3434, {kPartWords + 4, 0u}), 0);
    EXPECT_EQ(run(func_800B334C, {kPartWords + 4, 0u}), 0x42);
    EXPECT_EQ(run(func_800B334C, {kPartWords + 4, 4u}), 0);  // loaded without extra parts
    EXPECT_EQ(run(func_800B32E4, {kPartWords + 4, 1u}), 22);
    // Loaded with extra parts while the header has none.
    ASSERT_EQ(load(kId, sprite_option::kExtraParts), 1);
    EXPECT_EQ(run(func_800B334C, {kPartWords + 4, 4u}), 0x1000);
    // After the last frame the step keeps failing on the last frame.
    one_part(kId, {show(10, 1)});
    ASSERT_EQ(load(kId, 0), 1);
    // The frame step is still 2, so the very first step spends the single unit. Further calls have
    // to stay on frame 0 and not run past the one entry.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run(func_800B26E0, {object(0), record(0)}), -1);
        EXPECT_EQ(frame_index(), 0u);
    }
}

TEST_F(SpriteTest, MotionClampsAndStops) {
    // The frame lasts 50 units and the test uses 3 of them, so no frame change disturbs the
    // motion.
    Frame moving = show(10, 50);
    moving.flags = 0x0004 | 0x0010 | 0x0020;
    one_part(kId, {moving}, {16 * 80, 16 * 2, -16 * 20, -16 * 4});
    ASSERT_EQ(load(kId, sprite_option::kFixedClock), 1);
    // Shown once: 80 - 20 x 0.5 clamped to 50, x moved by 50 x 0.5.
    EXPECT_EQ(rec()[SpriteRecord::velocity_x], 50.0f);
    EXPECT_EQ(obj()[GfxObject::pos(0)], 125.0f);
    // The x velocity goes 40, 30, 20, 10, 0, so five is the exact number of steps that ends it.
    for (int i = 0; i < 5; ++i) run(func_800B26E0, {object(0), record(0)});
    // x: 50 - 10 per step reaches 0 and stops (velocity and acceleration cleared); y turned
    // negative at once and keeps its values.
    EXPECT_EQ(rec()[SpriteRecord::velocity_x], 0.0f);
    EXPECT_EQ(rec()[SpriteRecord::accel_x], 0.0f);
    EXPECT_LT(rec()[SpriteRecord::velocity_y], 0.0f);
    EXPECT_EQ(rec()[SpriteRecord::accel_y], -4.0f);
}

TEST_F(SpriteTest, HitBoxesMirrorAroundThePositionAndBoundsCoverEveryPart) {
    Frame boxed = show(10);
    // For a display frame, target and loops are not a jump: here they name the hit-box set.
    boxed.target = 0;
    boxed.loops = 1;  // box set 1
    boxed.flags = 0x0001;
    one_part(kId, {boxed});
    Bytes set;
    resource_test::put32(set, 0x40);
    // Set 1 is the second 8-byte entry and points at 0x40 in the box section. The call with 1
    // returns the second and third group of four values below, not the first.
    set.insert(set.end(), {1, 2, 0, 0});
    rom.bytes(rom_of(7, 8), set);
    Bytes boxes;
    for (int16_t v : {0, 0, 1, 1, -4, -8, 6, 2, 10, 20, 30, 40}) resource_test::put16(boxes, static_cast<uint16_t>(v));
    rom.bytes(rom_of(8, 0x40), boxes);
    ASSERT_EQ(load(kId, 0), 1);
    StackFrame out(ctx, 16 + 64);
    const uint32_t at = out.addr(16);
    EXPECT_EQ(run(func_800B35D4, {at, object(0), record(0), 1u}), 2);
    // A mirrored box swaps its x edges as well as their signs: -4 to 6 becomes -6 to 4, so the
    // smaller edge still comes first. The y edges are just added to 50.
    const float want[8] = {100 - 6, 50 - 8, 100 + 4, 50 + 2, 100 - 30, 50 + 20, 100 - 10, 50 + 40};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(peek<float>(at + 4 * i), want[i]) << i;
    EXPECT_EQ(run(func_800B35D4, {at, object(0), record(0), 2u}), 0);
    EXPECT_EQ(run(func_800B35D4, {at, object(0), record(0), 4u}), 0);
    // With the heap used up the boxes cannot be read: none, and a warning.
    std::vector<uint32_t> taken;
    // The sizes go down to 16 bytes, so that the small gaps left by the large blocks are used up
    // too.
    for (uint32_t size : {0x10000u, 0x100u, 0x10u}) {
        while (uint32_t b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {size}))) taken.push_back(b);
    }
    const unsigned long warned = warning_count();
    // A marker in the output shows that a failed read returns 0 boxes without writing part of a
    // result.
    poke<float>(at, 1234.0f);
    EXPECT_EQ(run(func_800B35D4, {at, object(0), record(0), 1u}), 0);
    EXPECT_EQ(warning_count() - warned, 1u);
    EXPECT_EQ(peek<float>(at), 1234.0f);
    // The blocks go back before the bounds are tested, so those calls run with a normal heap.
    for (uint32_t b : taken) run(SysMem_Free, {b});

    // Bounds: one part of 4x2 at offsets (-2, 3), scale 2, mirrored in x.
    obj()[GfxObject::origin_x] = -2;
    obj()[GfxObject::origin_y] = 3;
    obj()[GfxObject::scale(0)] = 2.0f;
    StackFrame b(ctx, 16 + 16);
    EXPECT_EQ(run(func_800B3A24, {b.addr(16), kPartWords, kPartWords + 4}), 0);
    // In x, -2 to 2 is doubled to -4 to 4, and mirroring leaves it the same. In y the origin is
    // the upper edge: 3 - 2 = 1 up to 3, unscaled.
    const float bounds[4] = {100 - 2 * 2, 50 + 1, 100 + 4, 50 + 3};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(peek<float>(b.addr(16) + 4 * i), bounds[i]) << i;
    // Origins at the ends of the range: the size is added with the console's wrap, which puts
    // every edge outside the start box (under the sanitizer an overflow would stop the test).
    const float empty[4] = {32767.0f, 32767.0f, -32768.0f, -32768.0f};
    obj()[GfxObject::origin_x] = INT32_MAX;
    obj()[GfxObject::origin_y] = INT32_MIN;
    obj()[GfxObject::scale(0)] = 1.0f;
    EXPECT_EQ(run(func_800B3A24, {b.addr(16), kPartWords, kPartWords + 4}), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(peek<float>(b.addr(16) + 4 * i), empty[i]) << i;
    // Only the record is cleared and the object keeps its size. A part without a loaded record
    // must not count, and the call still returns 0.
    run(func_800B1E58, {0u, record(0)});
    EXPECT_EQ(run(func_800B3A24, {b.addr(16), kPartWords, kPartWords + 4}), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(peek<float>(b.addr(16) + 4 * i), empty[i]) << i;
}

}  // namespace
