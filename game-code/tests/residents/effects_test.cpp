/*
 * Arms the game's screen effects on emulated RAM, steps them one update at a time and compares
 * their records with values worked out by hand. A test fetches a resident process, calls the game
 * function that arms it with floats passed as raw bits where needed, then calls frame() and reads
 * state, alphas, scissors and the draw count. The capture, fade, wipe and view tests share one
 * fixture that paints a known picture into the shown frame buffer, and the clip tests add their
 * limits to it. Effects that hold a captured picture give it back one update after they finish, so
 * free space is compared only after that extra frame.
 */
#include <cmath>
#include <string>
#include <vector>

#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/kit/log.h"
#include "game/loops/area_entry.h"
#include "game/residents/capture_layer.h"
#include "game/residents/clip_rect_transition.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/frame_rect_wipe.h"
#include "game/residents/screen_capture.h"
#include "game/residents/transition_views.h"
#include "residents/resident_fixture.h"

using namespace game;
using resident_test::ResidentTest;

namespace {

// A picture is 320 x 240 x 2 = 153600 (0x25800) bytes, so this one ends at 0x803A5800, below the
// end of RAM at 0x80400000.
constexpr uint32_t kFrameBuffer = 0x80380000u;
// Ends at 0x80365800, so painting it leaves the shown picture at 0x80380000 untouched.
constexpr uint32_t kSecondPicture = 0x80340000u;
constexpr uint32_t kRequest = 0x80300000u;

// A picture whose every pixel tells where it came from.
uint16_t pattern(uint32_t x, uint32_t y, uint32_t seed) { return static_cast<uint16_t>((x * 7 + y * 331 + seed * 977) | 1); }

// Every test starts with the effects registered and seed 1 in the shown buffer. A test that
// repaints the buffer uses another seed, so the pixels read back tell which picture was captured.
class ScreenEffectTest : public ResidentTest {
protected:
    ScreenEffectTest() {
        register_effects();
        paint(kFrameBuffer, 1);
        os.vi_current_fb = kFrameBuffer;
    }
    // pattern() sets the lowest bit, so no painted pixel is 0. A 0 read back from a capture
    // therefore cannot have come from a painted picture.
    void paint(uint32_t at, uint32_t seed) {
        std::vector<uint8_t> bytes(kCaptureWidth * kCaptureHeight * 2);
        for (uint32_t y = 0; y < kCaptureHeight; ++y) {
            for (uint32_t x = 0; x < kCaptureWidth; ++x) {
                const uint16_t p = pattern(x, y, seed);
                // High byte first, the console's byte order; the loop below joins each pair again,
                // so poke receives the pixel as a plain 16-bit value.
                bytes[2 * (y * kCaptureWidth + x)] = static_cast<uint8_t>(p >> 8);
                bytes[2 * (y * kCaptureWidth + x) + 1] = static_cast<uint8_t>(p);
            }
        }
        for (uint32_t i = 0; i < bytes.size(); i += 2) poke<uint16_t>(at + i, static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]));
    }
    View<GfxObject> object(uint32_t p) { return View<GfxObject>(rdram, p); }
    View<CameraRecord> camera(uint32_t i) { return Cameras(rdram, i); }
    // The pixel (x, y) of the picture as the tile list holds it, or -1 when no tile covers it.
    // The tile is found by its record's x; rows follow the list order.
    int32_t tile_pixel(uint32_t list, uint32_t x, uint32_t y) {
        // Tiles are 64 x 32 pixels, five to a row. Pixel (200, 131) is in row 131 / 32 = 4, so
        // records 20 to 24 are searched. The record with x = 32 starts at screen column 192, and
        // the pixel lies 2 * (3 * 64 + 8) = 400 bytes into its data.
        for (uint32_t c = 0; c < 5; ++c) {
            const View<CaptureTile> tile(rdram, list + ((y / 32) * 5 + c) * CaptureTile::kSize);
            // Tile x counts from the middle of the screen, -160 to 96; adding 160 turns it into a
            // column from 0 to 256.
            const uint32_t tx = static_cast<uint32_t>(tile[CaptureTile::x] + 160);
            if (x >= tx && x < tx + 64) return peek<uint16_t>(tile[CaptureTile::pixels] + 2 * ((y % 32) * 64 + (x - tx)));
        }
        // -1 cannot be mistaken for a pixel, since a pixel is an unsigned 16-bit value and black
        // is 0.
        return -1;
    }
    // Fills the request record that func_80016620 reads. A positive change uncovers the screen and
    // a negative one covers it, by that much alpha per update. The colours become 10, 20 and 30,
    // so a swapped channel would show.
    void fade_request(float change, int32_t width = 320, float x_offset = 0.0f) {
        const View<FadeRequest> r(rdram, kRequest);
        r[FadeRequest::change] = change;
        for (uint32_t i = 0; i < 3; ++i) r[FadeRequest::colour(i)] = static_cast<int32_t>(10 * (i + 1));
        r[FadeRequest::width] = width;
        r[FadeRequest::height] = 240;
        r[FadeRequest::x_offset] = x_offset;
        r[FadeRequest::y] = 10.0f;
        r[FadeRequest::z] = 0.0f;
        r[FadeRequest::order_key] = 1000;
    }
};

// ---- screen capture --------------------------------------------------------------------

TEST_F(ScreenEffectTest, CaptureCutsThePictureIntoFortyTiles) {
    // The capture is made straight into a process slot, without arming an effect, so the test must
    // release it itself at the end.
    const uint32_t obj = ProcessTable.at(30);
    // The fraction shows how tile y is rounded: -120 + 3.7 = -116.3 must become -116, toward zero,
    // where rounding down would give -117.
    ViewOffset.y(rdram) = 3.7f;
    run(func_800198F8, {obj, kCapturePlain});
    const View<GfxObject> o = object(obj);
    EXPECT_EQ(o[GfxObject::kind], kKindRgba16);
    EXPECT_EQ(o[GfxObject::flags], kCaptureFlags);
    EXPECT_EQ(o[GfxObject::cameraMask], 64);
    const uint32_t image = o[GfxObject::buf_block(0)], list = o[GfxObject::texture];
    ASSERT_NE(image, 0u);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(block_flags(image), kBlockUsed);
    for (uint32_t r = 0; r < 8; ++r) {
        for (uint32_t c = 0; c < 5; ++c) {
            const View<CaptureTile> t(rdram, list + (r * 5 + c) * CaptureTile::kSize);
            EXPECT_EQ(t[CaptureTile::x], static_cast<int16_t>(c * 64 - 160));
            EXPECT_EQ(t[CaptureTile::y], static_cast<int16_t>(std::trunc(static_cast<float>(r * 32) - 120.0f + 3.7f)));
            EXPECT_EQ(t[CaptureTile::width], 64);
            EXPECT_EQ(t[CaptureTile::height], 32);
        }
    }
    EXPECT_EQ(View<CaptureTile>(rdram, list)[CaptureTile::y], -116);
    EXPECT_EQ(View<CaptureTile>(rdram, list + 5 * CaptureTile::kSize)[CaptureTile::y], -84);
    const View<CaptureTile> last(rdram, list + 39 * CaptureTile::kSize);
    EXPECT_EQ(last[CaptureTile::x], 96);
    EXPECT_EQ(last[CaptureTile::y], 104 + 3);
    // Seven rows of five full tiles take 35 * 4096 = 143360 bytes. The picture has only 240 - 224
    // = 16 lines left for the last row, so its tiles lie 2048 bytes apart and the fifth starts at
    // 143360 + 4 * 2048 = 151552.
    EXPECT_EQ(last[CaptureTile::pixels], image + 151552);
    // 40 records of 12 bytes end at 480; the end mark stands in both of the next two halfwords.
    EXPECT_EQ(peek<int16_t>(list + 480), kCaptureListEnd);
    EXPECT_EQ(peek<int16_t>(list + 482), kCaptureListEnd);
    // Every pixel of the picture is in its tile; what lies below the picture stays 0.
    for (uint32_t y = 0; y < 240; ++y) {
        // ASSERT stops at the first wrong pixel; EXPECT could print up to 76800 failures.
        for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(tile_pixel(list, x, y), pattern(x, y, 1)) << x << "," << y;
    }
    // The last tile is recorded as 32 lines high but has 16 lines of picture, so its lower half
    // reaches past byte 153600 into these zeros.
    for (uint8_t b : peek_bytes(image + 153600, kCaptureImageBytes - 153600)) ASSERT_EQ(b, 0);
    // Releases both the image and the tile list; either one left behind would keep free space
    // below the baseline.
    run(func_80019F4C, {obj});
    EXPECT_EQ(free_space(), baseline_free);
}

TEST_F(ScreenEffectTest, CaptureSourcesAndLockModes) {
    // One capture: the lock mode, the address the video interface shows, an optional source
    // address, and what must come of it. The flag black means that the blocks are taken but hold
    // only zeros.
    struct Row {
        const char* what;
        uint32_t lock;
        uint32_t shown;
        bool given;  // the picture comes as an argument
        uint32_t source;
        bool blocks, locked, black;
    };
    // A source that does not lie wholly in cached RAM gives a black picture, not a failure:
    // 0x803F0000 + 0x25800 = 0x80415800 runs past 0x80400000, and 0xA0380000 is the uncached alias
    // of the very buffer that works as 0x80380000.
    for (const Row& r : {Row{"locked", kCaptureLocked, kFrameBuffer, false, 0, true, true, false},
                         Row{"a given picture", kCapturePlain, kFrameBuffer, true, kSecondPicture, true, false, false},
                         Row{"shown buffer outside RAM", kCapturePlain, 0x80400000u, false, 0, true, false, true},
                         Row{"shown buffer ending past RAM", kCapturePlain, 0x803F0000u, false, 0, true, false, true},
                         Row{"shown buffer 0", kCapturePlain, 0, false, 0, true, false, true},
                         Row{"given picture in KSEG1", kCapturePlain, kFrameBuffer, true, 0xA0380000u, true, false, true},
                         Row{"lock mode 2 takes nothing", 2, kFrameBuffer, false, 0, false, false, false}}) {
        SCOPED_TRACE(r.what);
        // Seed 2 here against seed 1 in the shown buffer proves that a given address is used in
        // place of the shown one.
        paint(kSecondPicture, 2);
        os.vi_current_fb = r.shown;
        const uint32_t obj = ProcessTable.at(30);
        // Two entry points: func_80019C20 takes the picture's address as an argument,
        // func_800198F8 uses the buffer being shown.
        if (r.given) {
            run(func_80019C20, {obj, r.lock, r.source});
        } else {
            run(func_800198F8, {obj, r.lock});
        }
        const View<GfxObject> o = object(obj);
        EXPECT_EQ(o[GfxObject::cameraMask], 64);
        const uint32_t image = o[GfxObject::buf_block(0)], list = o[GfxObject::texture];
        // True only if both blocks exist. When none are expected, the branch below checks each for
        // 0, since one block alone would also make this false.
        EXPECT_EQ(image != 0 && list != 0, r.blocks);
        if (!r.blocks) {
            EXPECT_EQ(image, 0u);
            EXPECT_EQ(list, 0u);
            EXPECT_EQ(free_space(), baseline_free);
            continue;
        }
        EXPECT_EQ(block_flags(image), kBlockUsed | (r.locked ? kBlockLocked : 0));
        EXPECT_EQ(block_flags(list), kBlockUsed | (r.locked ? kBlockLocked : 0));
        for (uint32_t y : {0u, 131u, 239u}) {
            for (uint32_t x : {0u, 64u, 200u, 319u}) {
                const int32_t want = r.black ? 0 : pattern(x, y, r.given ? 2 : 1);
                EXPECT_EQ(tile_pixel(list, x, y), want) << x << "," << y;
            }
        }
        run(func_80019F4C, {obj});
        EXPECT_EQ(free_space(), baseline_free);
    }
}

// Running out of heap is not an arming error: the call still returns 0, logs one warning and
// leaves both pointers 0. The effect then has to run its full timing without a picture, because
// its cameras must still reach their end values.
TEST_F(ScreenEffectTest, ACaptureWithoutRoomTakesNothingAndIsNeitherDrawnNorReleased) {
    struct Row {
        const char* what;
        int32_t type;
        int finishes;  // the update that ends the effect's timing
    };
    // The wipe notices only in the update after its fourth that the time is up, so it finishes in
    // 5. The capture layer finishes in the update that completes its last fade, max(2, 0 + 2) = 2.
    for (const Row& r : {Row{"wipe, 4 updates", kResidentFrameRect, 5}, Row{"capture layer, 2 + 0 + 2 updates", kResidentCaptureLayer, 2}}) {
        SCOPED_TRACE(r.what);
        const std::vector<uint32_t> taken = exhaust_heap(0x20000);
        const uint32_t before = free_space();
        unsigned long warnings = warning_count();
        if (r.type == kResidentFrameRect) {
            ASSERT_EQ(run(func_80017B80, {2, float_bits(4.0f)}), 0);
        } else {
            ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(2.0f), float_bits(0.0f), float_bits(2.0f)}), 0);
        }
        EXPECT_EQ(warning_count(), warnings + 1);
        warnings = warning_count();
        // Fetched only after the arming, since the row decides which of the two residents is
        // looked at.
        const uint32_t effect = resident(r.type);
        EXPECT_EQ(object(effect)[GfxObject::texture], 0u);
        EXPECT_EQ(object(effect)[GfxObject::buf_block(0)], 0u);
        EXPECT_EQ(free_space(), before);
        // The effect keeps its timing with nothing drawn, then it ends and is idle.
        int finished = 0;
        for (int u = 1; u <= 6; ++u) {
            frame();
            EXPECT_EQ(drawn(), 0) << u;
            // Keeps the first update with the flag. Six updates are enough for the slower row: it
            // finishes in 5 and is idle after 6.
            if (finished == 0 && (state(effect) & process_state::kExitFinished) != 0) finished = u;
        }
        EXPECT_EQ(finished, r.finishes);
        EXPECT_EQ(state(effect), 0u);
        if (r.type == kResidentCaptureLayer) {
            // The fades reach their ends without a picture: camera 6 is out and camera 5 fully in.
            EXPECT_EQ(camera(6)[CameraRecord::alphaFactor], 0.0f);
            EXPECT_EQ(camera(5)[CameraRecord::alphaFactor], 255.0f);
        }
        // Its release found no blocks: no free of 0, no warning.
        EXPECT_EQ(free_space(), before);
        EXPECT_EQ(warning_count(), warnings);
        // Gives back the blocks held since the start of the row, so the next row fills the same
        // heap.
        for (uint32_t b : taken) run(SysMem_Free, {b});
    }
}

// ---- fade overlay ----------------------------------------------------------------------

TEST_F(ScreenEffectTest, FadeOverlayRamps) {
    const uint32_t fade = resident(15);
    const View<GfxObject> o = object(fade);
    EXPECT_EQ(state(fade), process_state::kNeverArmed);
    EXPECT_EQ(o[GfxObject::flags], kFadeIdleFlags);
    // Two units beyond the near plane, on the negative z axis, where the near plane does not cut
    // the overlay away.
    EXPECT_EQ(o[GfxObject::pos(2)], static_cast<float>(-ProjectionNear(rdram) - 2));
    frame();
    EXPECT_EQ(drawn(), 0) << "a never-armed fade is not drawn";
    struct Row {
        const char* what;
        float change;
        float level_before;  // -1: the first arming
        std::vector<int16_t> first_alphas;
        int end_update;
        int16_t end_alpha;
    };
    // An uncover at 16 goes 239, 223, 207 and stands at 15 after 15 updates, so the 16th is held
    // at 0. A cover at -4 needs 64 updates, as 63 * 4 = 252 is still short of 255. With level 0
    // left from an earlier ramp there is nothing to run through, so the last two rows end in their
    // first update.
    const std::vector<Row> rows = {
        {"first uncover at 16.0", 16.0f, -1, {239, 223, 207}, 16, 0},
        {"first cover at -4.0", -4.0f, -1, {4, 8, 12}, 64, 255},
        {"change 0 after a cover", 0.0f, 0.0f, {}, 1, 0},
        {"covering again after a cover", -4.0f, 0.0f, {}, 1, 255},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The first arming starts a full ramp only from the never-armed state. The other rows
        // start from idle, with the level set by hand below.
        process(fade)[Process::state] = r.level_before < 0 ? process_state::kNeverArmed : 0u;
        if (r.level_before >= 0) View<FadeOverlay>(rdram, fade)[FadeOverlay::level] = r.level_before;
        fade_request(r.change);
        ASSERT_EQ(run(func_80016620, {kRequest}), 0);
        EXPECT_EQ(o[GfxObject::flags], kFadeArmedFlags);
        EXPECT_EQ(o[GfxObject::order_key], 1000);
        EXPECT_EQ(o[GfxObject::colour(2)], 30);
        int ended = 0;
        // 300 is only a stop for a ramp that never ends; ended then stays 0 and the check after
        // the loop fails.
        for (int u = 1; u <= 300 && ended == 0; ++u) {
            frame();
            EXPECT_EQ(drawn(), 1) << u;
            if (u <= static_cast<int>(r.first_alphas.size())) { EXPECT_EQ(o[GfxObject::alpha], r.first_alphas[static_cast<size_t>(u - 1)]) << u; }
            if ((state(fade) & process_state::kExitFinished) != 0) ended = u;
        }
        EXPECT_EQ(ended, r.end_update);
        EXPECT_EQ(o[GfxObject::alpha], r.end_alpha);
        EXPECT_EQ(run(func_80016138, {15}), 0);
        // The finished flag lasts for one update. This frame clears it and shows what remains on
        // screen: a cover with alpha 255 is still drawn, an uncover with alpha 0 is not.
        frame();
        EXPECT_EQ(state(fade), 0u) << "finished for one update";
        EXPECT_EQ(drawn(), r.end_alpha != 0 ? 1 : 0) << "a cover stays drawn, an uncover does not";
    }
}

TEST_F(ScreenEffectTest, FadeOverlayHoldAndPlacement) {
    const uint32_t fade = resident(15);
    const View<GfxObject> o = object(fade);
    fade_request(16.0f, 160, 10.7f);
    ASSERT_EQ(run(func_80016620, {kRequest}), 0);
    EXPECT_EQ(o[GfxObject::size_w], 160);
    // The x offset is cut to a whole pixel, 10.7 to 10, while y is kept as a float in the
    // position.
    EXPECT_EQ(o[GfxObject::origin_x], 10);
    EXPECT_EQ(o[GfxObject::pos(1)], 10.0f);
    frame();
    // A held fade stays on screen with its alpha frozen, unlike a held capture layer, which is not
    // drawn.
    process(fade)[Process::state] |= process_state::kHold;
    for (int u = 0; u < 3; ++u) {
        frame();
        EXPECT_EQ(o[GfxObject::alpha], 239);
        EXPECT_EQ(drawn(), 1);
    }
    process(fade)[Process::state] &= ~process_state::kHold;
    frame();
    // 239 - 16 = 223: the three held updates are not made up for afterwards.
    EXPECT_EQ(o[GfxObject::alpha], 223);
    // Unregistered: the arming is refused.
    run(func_80015FB4, {15});
    EXPECT_EQ(run(func_80016620, {kRequest}), -1);
}

// ---- capture layer ---------------------------------------------------------------------

TEST_F(ScreenEffectTest, CaptureLayerCrossFadesTheCameras) {
    const uint32_t layer = resident(11);
    const View<GfxObject> o = object(layer);
    // Camera 6 fades out over 60 updates; camera 5 waits 15 and then fades in over 60. The times
    // are floats passed as their bits in integer arguments.
    ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(60.0f), float_bits(15.0f), float_bits(60.0f)}), 0);
    // The captured picture is drawn by the camera that fades out, so it disappears together with
    // that camera.
    EXPECT_EQ(o[GfxObject::cameraMask], 1 << 6);
    const uint32_t image = o[GfxObject::buf_block(0)];
    ASSERT_NE(image, 0u);
    EXPECT_EQ(block_flags(image), kBlockUsed | kBlockLocked);
    float a_before = camera(6)[CameraRecord::alphaFactor], b_before = camera(5)[CameraRecord::alphaFactor];
    EXPECT_EQ(a_before, 255.0f);
    EXPECT_EQ(b_before, 0.0f);
    int finished = 0;
    // The effect lasts max(60, 15 + 60) = 75 updates; the 76th lets it go idle and frees the
    // picture.
    for (int u = 1; u <= 76; ++u) {
        SCOPED_TRACE(u);
        frame();
        const float a = camera(6)[CameraRecord::alphaFactor], b = camera(5)[CameraRecord::alphaFactor];
        if (u <= 60) { EXPECT_LT(a, a_before); }
        if (u > 60) { EXPECT_EQ(a, 0.0f); }
        if (u < 16) { EXPECT_EQ(b, 0.0f); }
        // Camera 5 first moves in update 16, the one after the delay of 15. Update 75 is left out
        // here because its end value 255 is checked after the loop.
        if (u >= 16 && u < 75) { EXPECT_GT(b, b_before); }
        if ((state(layer) & process_state::kExitFinished) != 0 && finished == 0) finished = u;
        if (u < 75) {
            EXPECT_EQ(drawn(), 1);
            // The flag must be set while the effect runs and cleared once it is over, or later
            // frames would still use the reversed draw list.
            EXPECT_NE(DrawListFlags(rdram) & kDrawListFlagReverse, 0u);
        }
        if (u == 75) { EXPECT_EQ(drawn(), 0); }
        if (u <= 75) { EXPECT_NE(free_space(), baseline_free) << "the picture is kept while the effect runs"; }
        a_before = a;
        b_before = b;
    }
    EXPECT_EQ(finished, 75);
    EXPECT_EQ(camera(5)[CameraRecord::alphaFactor], 255.0f);
    EXPECT_EQ(state(layer), 0u);
    EXPECT_EQ(free_space(), baseline_free) << "freed in update 76";
    EXPECT_EQ(DrawListFlags(rdram) & kDrawListFlagReverse, 0u);
}

TEST_F(ScreenEffectTest, CaptureLayerTimingCases) {
    const uint32_t layer = resident(11);
    const View<CaptureLayer> l(rdram, layer);
    struct Row {
        const char* what;
        float step, fade_out, delay, fade_in;
        std::vector<float> fade_out_left;  // after each update until finished
        int finishes;
    };
    // With step 1.5 the time left goes 2.0, 0.5, -1.0. Overshooting does not finish the effect;
    // the next update sets 0 and finishes it. Landing exactly on 0, as 3, 2, 1, 0 does with step
    // 1, finishes in that same update. With a fade-in of 0 the delay is not waited for.
    for (const Row& r : {Row{"frame step 1.5, fade-out 2", 1.5f, 2.0f, 0.0f, 1.0f, {0.5f, -1.0f, 0.0f}, 3},
                         Row{"fade-in 0 ends with the fade-out, delay or not", 1.0f, 3.0f, 10.0f, 0.0f, {2.0f, 1.0f, 0.0f}, 3},
                         Row{"both 0 ends at once", 1.0f, 0.0f, 5.0f, 0.0f, {0.0f}, 1}}) {
        SCOPED_TRACE(r.what);
        FrameStep(rdram) = r.step;
        process(layer)[Process::state] = 0u;
        ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(r.fade_out), float_bits(r.delay), float_bits(r.fade_in)}), 0);
        int finished = 0;
        // The list has one entry for each update up to the finish, so its length also sets how
        // many updates are run.
        for (size_t u = 0; u < r.fade_out_left.size(); ++u) {
            frame();
            EXPECT_EQ(l[CaptureLayer::fade_out_left], r.fade_out_left[u]) << u + 1;
            if ((state(layer) & process_state::kExitFinished) != 0) finished = static_cast<int>(u) + 1;
        }
        EXPECT_EQ(finished, r.finishes);
        EXPECT_EQ(camera(5)[CameraRecord::alphaFactor], 255.0f);
        // One more update, so that the picture is freed before the next row captures its own.
        frame();
        EXPECT_EQ(free_space(), baseline_free);
    }
}

TEST_F(ScreenEffectTest, CaptureLayerHoldAndRearming) {
    const uint32_t layer = resident(11);
    ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(10.0f), float_bits(0.0f), float_bits(10.0f)}), 0);
    // Kept so that the second arming can be shown to reuse the same tile list.
    const uint32_t list = object(layer)[GfxObject::texture];
    frame();
    const float a = camera(6)[CameraRecord::alphaFactor], b = camera(5)[CameraRecord::alphaFactor];
    process(layer)[Process::state] |= process_state::kHold;
    frame();
    EXPECT_EQ(drawn(), 0) << "held: not drawn";
    EXPECT_EQ(camera(6)[CameraRecord::alphaFactor], a);
    EXPECT_EQ(camera(5)[CameraRecord::alphaFactor], b);
    // Arming again while busy clears the hold, restarts the alphas and keeps the first picture.
    paint(kFrameBuffer, 3);
    ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(10.0f), float_bits(0.0f), float_bits(10.0f)}), 0);
    EXPECT_EQ(object(layer)[GfxObject::texture], list);
    EXPECT_EQ(tile_pixel(list, 5, 7), pattern(5, 7, 1));
    EXPECT_EQ(camera(6)[CameraRecord::alphaFactor], 255.0f);
    frame();
    EXPECT_EQ(drawn(), 1);
    // Cameras that are not cameras are refused.
    const unsigned long warnings = warning_count();
    // 8 is the first index past cameras 0 to 7; the refusal is -1 with exactly one warning.
    EXPECT_EQ(run(func_8001A040, {8u, 5u, float_bits(1.0f), float_bits(0.0f), float_bits(1.0f)}), -1);
    EXPECT_EQ(warning_count(), warnings + 1);
}

// Camera indices are floats in the record: an update that finds anything but cameras 0 to 7
// stops the effect with a warning, draws nothing and frees the picture in the next update.
TEST_F(ScreenEffectTest, CaptureLayerStopsOnCamerasThatAreNotCameras) {
    const uint32_t layer = resident(11);
    const View<CaptureLayer> l(rdram, layer);
    struct Row {
        const char* what;
        float a, b;
    };
    // 3e9 is above 2147483647, so it does not fit a signed 32-bit integer and has to be caught
    // while still a float. 7.9 is accepted because dropping the fraction gives camera 7.
    for (const Row& r : {Row{"camera A 8", 8.0f, 5.0f}, Row{"camera B -1", 6.0f, -1.0f}, Row{"camera A 3e9", 3e9f, 5.0f},
                         Row{"camera B 7.9 is camera 7", 6.0f, 7.9f}}) {
        SCOPED_TRACE(r.what);
        const bool valid = r.b == 7.9f;
        ASSERT_EQ(run(func_8001A040, {6u, 5u, float_bits(10.0f), float_bits(0.0f), float_bits(10.0f)}), 0);
        // The arming itself refuses bad cameras, so it gets good ones and the record is changed
        // afterwards; only then does the update's own check run.
        l[CaptureLayer::camera_a] = r.a;
        l[CaptureLayer::camera_b] = r.b;
        const unsigned long warnings = warning_count();
        frame();
        EXPECT_EQ(warning_count(), warnings + (valid ? 0 : 1));
        EXPECT_EQ(drawn(), valid ? 1 : 0);
        EXPECT_EQ(state(layer), valid ? process_state::kRunning : process_state::kExitFinished);
        // The valid row would run on for its 10 updates; marking it finished lets the next frame
        // free its picture, as in the other rows.
        if (valid) process(layer)[Process::state] = process_state::kExitFinished;
        frame();
        EXPECT_EQ(state(layer), 0u);
        EXPECT_EQ(free_space(), baseline_free);
        EXPECT_EQ(warning_count(), warnings + (valid ? 0 : 1));
    }
}

// ---- frame-rectangle wipe --------------------------------------------------------------

struct Terms {
    // Viewport centre and size of one camera. The centres are in half pixels, 320 for the middle
    // of a 320-pixel screen, while the sizes are in whole pixels.
    float cx, w, cy, h;
};
Terms terms(const View<CameraRecord>& c) {
    return {c[CameraRecord::vp_center_x], c[CameraRecord::vp_width], c[CameraRecord::vp_center_y], c[CameraRecord::vp_height]};
}
std::vector<float> scissor(const View<CameraRecord>& c) {
    return {c[CameraRecord::scissor_req(0)], c[CameraRecord::scissor_req(1)], c[CameraRecord::scissor_req(2)], c[CameraRecord::scissor_req(3)]};
}

TEST_F(ScreenEffectTest, WipeModeTwoHalfWay) {
    const uint32_t wipe = resident(12);
    // Camera 5 starts one pixel wide at centre 640, the right edge of the screen, and moves in
    // while camera 6 is squeezed to the left.
    ASSERT_EQ(run(func_80017B80, {2, float_bits(32.0f)}), 0);
    EXPECT_EQ(terms(camera(5)).cx, 640.0f);
    EXPECT_EQ(terms(camera(5)).w, 1.0f);
    for (int u = 0; u < 16; ++u) frame();
    // After 16 of 32 updates camera 5 is 1 + 320 * 16 / 32 = 161 wide and camera 6 is 320 - 160 =
    // 160. The frame reaches 140 pixels to each side of the centre at full width, so it shrinks to
    // 140 * 161 / 320 = 70.4375 and to 70.
    const Terms t5 = terms(camera(5)), t6 = terms(camera(6));
    EXPECT_EQ(t5.cx, 480.0f);
    EXPECT_EQ(t5.w, 161.0f);
    EXPECT_EQ(t6.cx, 160.0f);
    EXPECT_EQ(t6.w, 160.0f);
    EXPECT_EQ(t5.cy, 240.0f);
    EXPECT_EQ(t6.h, 240.0f);
    // Camera 5: 170.0625 to 310.9375, lowered to 301; camera 6: 10 raised to 19, to 150; y the outer frame.
    EXPECT_EQ(scissor(camera(5)), (std::vector<float>{170.0625f, 26.0f, 301.0f, 194.0f}));
    EXPECT_EQ(scissor(camera(6)), (std::vector<float>{19.0f, 26.0f, 150.0f, 194.0f}));
    EXPECT_EQ(drawn(), 1);
    // After all 32 updates the wipe still counts as running; the time is compared in the update
    // that follows.
    for (int u = 17; u <= 32; ++u) frame();
    EXPECT_EQ(state(wipe), process_state::kRunning);
    frame();  // update 33 finds the time out
    EXPECT_EQ(state(wipe), process_state::kExitFinished);
    EXPECT_EQ(drawn(), 0);
    // Both cameras are back at the full screen in the finishing update itself, one update before
    // the picture is freed.
    for (uint32_t c : {5u, 6u}) {
        EXPECT_EQ(terms(camera(c)).cx, 320.0f);
        EXPECT_EQ(terms(camera(c)).h, 240.0f);
        EXPECT_EQ(scissor(camera(c)), (std::vector<float>{20.0f, 26.0f, 300.0f, 194.0f}));
    }
    EXPECT_NE(free_space(), baseline_free);
    frame();
    EXPECT_EQ(state(wipe), 0u);
    EXPECT_EQ(free_space(), baseline_free);
}

TEST_F(ScreenEffectTest, WipeFramesAndOtherModes) {
    const uint32_t wipe = resident(12);
    struct Row {
        const char* what;
        int32_t mode;
        int16_t game_flags;
        int updates;
        std::vector<float> want5, want6;  // scissors after the updates
    };
    // A cut leaves camera 6 a strip one line high at the top instead of a moving edge. Mode
    // numbers outside the table, on either side, leave both cameras at the full frame but still
    // run for the given time.
    const std::vector<Row> rows = {
        // Centre at T = 8, half way: sizes 161 x 121 and 160 x 120, both centred.
        {"centre", 8, 0, 4, {160.0f - 140.0f * 161.0f / 320.0f, 120.0f - 94.0f * 121.0f / 240.0f, 160.0f + 140.0f * 161.0f / 320.0f, 120.0f + 72.0f * 121.0f / 240.0f},
         {90.0f, 73.0f, 230.0f, 156.0f}},
        {"cut", 9, 0, 3, {20.0f, 26.0f, 300.0f, 194.0f}, {20.0f, 0.0f, 300.0f, 1.0f}},
        {"cut, wide frame", 9, kWideFrameFlag, 3, {20.0f, 2.0f, 300.0f, 225.0f}, {20.0f, 0.0f, 300.0f, 1.0f}},
        {"a mode past the table", 12, 0, 3, {20.0f, 26.0f, 300.0f, 194.0f}, {20.0f, 26.0f, 300.0f, 194.0f}},
        {"a negative mode", -3, 0, 3, {20.0f, 26.0f, 300.0f, 194.0f}, {20.0f, 26.0f, 300.0f, 194.0f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GameStateFlags(rdram) = r.game_flags;
        process(wipe)[Process::state] = 0u;
        ASSERT_EQ(run(func_80017B80, {r.mode, float_bits(8.0f)}), 0);
        for (int u = 0; u < r.updates; ++u) frame();
        EXPECT_EQ(drawn(), 1);
        EXPECT_EQ(scissor(camera(5)), r.want5);
        EXPECT_EQ(scissor(camera(6)), r.want6);
        if (r.mode == 8) {
            EXPECT_EQ(terms(camera(5)).cx, 320.0f);
            EXPECT_EQ(terms(camera(6)).cy, 240.0f);
        }
        // With a time of 8 the wipe finishes in update 9 and is idle after 10; even the rows that
        // ran 3 updates have passed that by now.
        for (int u = 0; u < 12; ++u) frame();
        EXPECT_EQ(state(wipe), 0u);
        EXPECT_EQ(scissor(camera(6)), r.game_flags != 0 ? (std::vector<float>{20.0f, 2.0f, 300.0f, 225.0f})
                                                                              : (std::vector<float>{20.0f, 26.0f, 300.0f, 194.0f}));
        EXPECT_EQ(free_space(), baseline_free);
    }
}

TEST_F(ScreenEffectTest, WipeRearmingRestartsButKeepsTheFirstPicture) {
    const uint32_t wipe = resident(12);
    ASSERT_EQ(run(func_80017B80, {6, float_bits(10.0f)}), 0);
    const uint32_t list = object(wipe)[GfxObject::texture];
    for (int u = 0; u < 4; ++u) frame();
    // 1 + 320 * 4 / 10 = 129, so the width has clearly moved before the second arming sets it back
    // to 1.
    EXPECT_EQ(terms(camera(5)).w, 129.0f);
    // A new capture would show seed 4. The tile list still holds seed 1, so arming a busy wipe
    // takes no second picture.
    paint(kFrameBuffer, 4);
    ASSERT_EQ(run(func_80017B80, {6, float_bits(10.0f)}), 0);
    EXPECT_EQ(object(wipe)[GfxObject::texture], list);
    EXPECT_EQ(tile_pixel(list, 100, 100), pattern(100, 100, 1));
    EXPECT_EQ(terms(camera(5)).w, 1.0f);
    EXPECT_EQ(terms(camera(5)).cx, 1.0f);
    // Once the resident is unregistered there is nothing to arm, and the call returns -1.
    run(func_80015FB4, {12});
    EXPECT_EQ(run(func_80017B80, {6, float_bits(10.0f)}), -1);
}

// ---- transition views ------------------------------------------------------------------

TEST_F(ScreenEffectTest, TransitionViewsFadeTheirLists) {
    const uint32_t views = resident(13);
    const uint32_t out = 0x80330000, in = out + GfxObject::kSize, in2 = in + GfxObject::kSize;
    // The objects are laid end to end in free RAM and must be set up by the game before they are
    // put in a list.
    for (uint32_t o : {out, in, in2}) run(func_80099E2C, {o});
    EXPECT_EQ(run(func_80017A20, {8.5f, 0x20u}), -1) << "both lists empty";
    EXPECT_EQ(run(func_800177D8, {out}), 0);
    // 1 means that the object is already in the list; it is not linked a second time.
    EXPECT_EQ(run(func_800177D8, {out}), 1);
    EXPECT_EQ(run(func_800178D4, {in, 100u}), 0);
    EXPECT_EQ(run(func_800178D4, {in2, 300u}), 0);
    EXPECT_EQ(peek<int16_t>(in2 + 0x120), 255);
    // 0xFFFB is -5 as a signed 16-bit value. Adding an object again returns 1 but still replaces
    // its target, which is why 100 is set once more below.
    EXPECT_EQ(run(func_800178D4, {in, 0xFFFBu}), 1);
    EXPECT_EQ(peek<int16_t>(in + 0x120), 0) << "a target of -5 becomes 0";
    run(func_800178D4, {in, 100u});
    // The link at 0x150 runs from the object added first to the one added later, and 0 ends the
    // list.
    EXPECT_EQ(peek<uint32_t>(in + 0x150), in2);
    EXPECT_EQ(peek<uint32_t>(in2 + 0x150), 0u);
    ASSERT_EQ(run(func_80017A20, {8.5f, 0x20u}), 0);
    // The alpha is cut to an integer in every update: 255 - 8.5 gives 246, and 246 - 8.5 = 237.5
    // gives 237, not the 238 that an exact sum would give.
    const std::vector<int16_t> out_alphas = {246, 237};
    int ended = 0;
    for (int u = 1; u <= 40 && ended == 0; ++u) {
        frame();
        if (u <= 2) { EXPECT_EQ(object(out)[GfxObject::alpha], out_alphas[static_cast<size_t>(u - 1)]); }
        // Rising by 8.5 from a whole number gains only 8 after the cut, so 12 updates give 96. The
        // 13th would give 104 and is held at the target 100.
        if (u == 12) { EXPECT_EQ(object(in)[GfxObject::alpha], 96); }
        if (u == 13) { EXPECT_EQ(object(in)[GfxObject::alpha], 100) << "stops at its target"; }
        if (u < 30) { EXPECT_EQ(object(in2)[GfxObject::flags] & 0x20u, 0x20u); }
        if ((state(views) & process_state::kExitFinished) != 0) ended = u;
    }
    // The length is 255 / 8.5 = 30 updates, whatever the alphas lose by rounding. Gains of 8 alone
    // would bring the second object only to 240, so the end has to set it to its target 255.
    EXPECT_EQ(ended, 30);
    EXPECT_EQ(object(out)[GfxObject::alpha], 0);
    EXPECT_EQ(object(in2)[GfxObject::alpha], 255);
    for (uint32_t o : {out, in, in2}) EXPECT_EQ(object(o)[GfxObject::flags] & 0x20u, 0u);
    frame();
    EXPECT_EQ(state(views), 0u);
    EXPECT_EQ(View<TransitionViews>(rdram, views)[TransitionViews::fade_out_list], 0u);
    EXPECT_EQ(View<TransitionViews>(rdram, views)[TransitionViews::fade_in_list], 0u);
}

TEST_F(ScreenEffectTest, TransitionViewsCutADamagedList) {
    const uint32_t views = resident(13);
    const uint32_t a = 0x80330000, b = a + GfxObject::kSize;
    for (uint32_t o : {a, b}) run(func_80099E2C, {o});
    run(func_800177D8, {a});
    run(func_800177D8, {b});
    // Without this link b would end the list. With it the list is a ring, and a walk that looked
    // only for 0 would not stop.
    poke<uint32_t>(b + 0x150, a);  // comes round again
    run(func_80017A20, {8.5f, 0u});
    const unsigned long warnings = warning_count();
    frame();
    EXPECT_GT(warning_count(), warnings);
    // 246 is one step down from 255; a second pass round the ring in the same update would have
    // left 237.
    EXPECT_EQ(object(a)[GfxObject::alpha], 246);
    EXPECT_EQ(object(b)[GfxObject::alpha], 246);
    EXPECT_EQ(state(views) & process_state::kRunning, process_state::kRunning);
}

// ---- clip-rectangle transition ---------------------------------------------------------

std::vector<float> clip(uint8_t* rdram) { return {ClipRect.x0(rdram), ClipRect.y0(rdram), ClipRect.x1(rdram), ClipRect.y1(rdram)}; }

// Sets limits of 20 to 300 and 2 to 225, inside the 320 x 240 screen, so the tests can tell
// clamping to the limits from reaching the screen edge.
class ClipRectTest : public ScreenEffectTest {
protected:
    ClipRectTest() {
        ClipRect.x_min(rdram) = 20.0f;
        ClipRect.y_min(rdram) = 2.0f;
        ClipRect.x_max(rdram) = 300.0f;
        ClipRect.y_max(rdram) = 225.0f;
        clip_process = resident(14);
        // The start-up code takes the rectangle from the limits, so it has to run after they are
        // written.
        run(func_80016B10, {clip_process});  // again, with the limits set
    }
    uint32_t clip_process = 0;
};

TEST_F(ClipRectTest, OpeningFromALineAndClosingOntoAPoint) {
    EXPECT_EQ(clip(rdram), (std::vector<float>{20.0f, 2.0f, 300.0f, 225.0f}));
    // Only the x bit is given, so y is at its full range throughout and the 0.0 passed for it has
    // no effect.
    ASSERT_EQ(run(func_80016BF4, {100.0f, 0.0f, clip_mode::kOpen | clip_mode::kX, float_bits(10.0f)}), 0);
    // Opening steps are measured to the screen edges, not to the limits: 100 / 10 = 10 to the left
    // and (320 - 100) / 10 = 22 to the right. The left side is held at 20 from the eighth update
    // on; the right side is at 298 after nine and is held at 300 in the tenth.
    const float x0[] = {90, 80, 70, 60, 50, 40, 30, 20, 20, 20};
    for (int u = 0; u < 10; ++u) {
        frame();
        EXPECT_EQ(ClipRect.x0(rdram), x0[u]) << u;
        EXPECT_EQ(ClipRect.x1(rdram), std::min(100.0f + 22.0f * static_cast<float>(u + 1), 300.0f)) << u;
    }
    frame();
    EXPECT_EQ(state(clip_process), process_state::kExitFinished);
    EXPECT_EQ(clip(rdram), (std::vector<float>{20.0f, 2.0f, 300.0f, 225.0f}));

    ASSERT_EQ(run(func_80016BF4, {160.0f, 120.0f, clip_mode::kClose | clip_mode::kX | clip_mode::kY, float_bits(20.0f)}), 0);
    frame();
    // Closing starts from the limits instead: (160 - 20) / 20 = 7 per update, and the same from
    // 300 on the right.
    EXPECT_EQ(ClipRect.x0(rdram), 27.0f);
    EXPECT_EQ(ClipRect.x1(rdram), 293.0f);
    // 19 more updates complete the 20; the frame after the loop is the one that finishes the
    // transition.
    for (int u = 1; u < 20; ++u) frame();
    frame();
    EXPECT_EQ(clip(rdram), (std::vector<float>{160.0f, 120.0f, 160.0f, 120.0f}));
    frame();
    EXPECT_EQ(state(clip_process), 0u);
    EXPECT_EQ(clip(rdram), (std::vector<float>{160.0f, 120.0f, 160.0f, 120.0f})) << "closed until the next start";
}

TEST_F(ClipRectTest, NeitherOpenNorCloseAndHold) {
    const std::vector<float> full = {20.0f, 2.0f, 300.0f, 225.0f};
    // Mode 3 has neither the open nor the close bit. The call returns 1 instead of 0, yet the
    // process runs for its time and leaves the rectangle alone.
    EXPECT_EQ(run(func_80016BF4, {50.0f, 50.0f, 3u, float_bits(3.0f)}), 1);
    for (int u = 0; u < 3; ++u) {
        frame();
        EXPECT_EQ(clip(rdram), full);
        EXPECT_EQ(state(clip_process), process_state::kRunning);
    }
    // Held: the rectangle stays, but what others write is clamped every update.
    ASSERT_EQ(run(func_80016BF4, {100.0f, 0.0f, clip_mode::kOpen | clip_mode::kX, float_bits(10.0f)}), 0);
    frame();
    process(clip_process)[Process::state] |= process_state::kHold;
    // Stands for another part of the game writing the rectangle during a hold: 400 must come back
    // to the limit 225, while x stays at the 90 and 122 of the first update.
    ClipRect.y1(rdram) = 400.0f;
    frame();
    EXPECT_EQ(clip(rdram), (std::vector<float>{90.0f, 2.0f, 122.0f, 225.0f}));
    run(func_80015FB4, {14});
    EXPECT_EQ(run(func_80016BF4, {0.0f, 0.0f, 4u, float_bits(1.0f)}), -1);
}

}  // namespace
