// Integers from guest memory at the ends of their range: each sum, difference and doubling keeps
// the console's wrapped result (the test preset's sanitizer stops at any signed overflow).
#include <cstdint>
#include <functional>

#include "game/graphics/dl_objects.h"
#include "game/graphics/scene_lighting.h"
#include "graphics/gfx_test_support.h"

using namespace game;
using gfx_test::GfxTest;

namespace {

// The console's 32-bit arithmetic, done on unsigned words.
constexpr int32_t wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Adds nothing to the shared fixture; the separate name only groups these tests.
class ExtremeInputsTest : public GfxTest {};

TEST_F(ExtremeInputsTest, GraphicsIntegersWrapAsTheConsoleDoes) {
    struct Row {
        const char* what;
        // Each check is a lambda returning void, so a failed ASSERT inside it ends that row only
        // and the loop goes on to the next.
        std::function<void()> check;
    };
    const Row rows[] = {
        {"fog with both distances at the lowest",
         [&] {
             EXPECT_EQ(run(func_800A57C4, {INT32_MIN, INT32_MIN, 0, 0, 0, 0}), 0);
             // One below the lowest value wraps round to the highest, 2147483647, while the far
             // distance is stored unchanged.
             EXPECT_EQ(FogNear(rdram).get(), wrapped(int64_t{INT32_MIN} - 1));
             EXPECT_EQ(FogFar(rdram).get(), INT32_MIN);
         }},
        {"menu frame corners at the lowest edges",
         [&] {
             const uint32_t o = static_cast<uint32_t>(run(func_800A3918));
             ASSERT_NE(o, 0u);
             EXPECT_EQ(run(func_800A39C4, {o, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}), 0);
             const uint32_t block = peek<uint32_t>(o + GfxObject::texture.offset);
             // Only the low 16 bits are kept. INT32_MIN gives 0, and 8 less wraps to 0x7FFFFFF8,
             // whose low half is -8.
             const int16_t left = static_cast<int16_t>(INT32_MIN), right = static_cast<int16_t>(wrapped(int64_t{INT32_MIN} - 8));
             // The vertical edge is negated, and negating INT32_MIN in 32 bits gives the same word
             // back, so top is 0 and bottom is -8.
             const int16_t top = static_cast<int16_t>(wrapped(-int64_t{INT32_MIN}));
             const int16_t bottom = static_cast<int16_t>(wrapped(-int64_t{INT32_MIN} - 8));
             const int16_t corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
             for (uint32_t i = 0; i < 4; ++i) {
                 // The four corner records are 72 bytes apart, with x at +0 and y at +2.
                 EXPECT_EQ(peek<int16_t>(block + 72 * i), corners[i][0]) << i;
                 EXPECT_EQ(peek<int16_t>(block + 72 * i + 2), corners[i][1]) << i;
             }
             run(func_800A3FC0, {o});
         }},
        {"camera viewport sizes past half the range",
         [&] {
             const auto c = Cameras(rdram, 0);
             // Each size fits in 32 bits by itself and leaves the range only when doubled.
             const float sizes[4] = {1.5e9f, -1.5e9f, 2.0e9f, 1.25e9f};  // width, height, centre x, centre y
             c[CameraRecord::vp_width] = sizes[0];
             c[CameraRecord::vp_height] = sizes[1];
             c[CameraRecord::vp_center_x] = sizes[2];
             c[CameraRecord::vp_center_y] = sizes[3];
             EXPECT_EQ(run(func_800AD1E4, {kCursor, 0u}), 0);
             const uint32_t vp = c.addr() + CameraRecord::viewport(buffer_slot(rdram));
             const uint32_t at[4] = {0, 2, 8, 10};
             for (uint32_t i = 0; i < 4; ++i) {
                 // Doubling 1.5e9 gives 3000000000, or 0xB2D05E00, whose low half 0x5E00 is stored
                 // as 24064.
                 const int16_t doubled = static_cast<int16_t>(wrapped(2 * static_cast<int64_t>(sizes[i])));
                 EXPECT_EQ(peek<int16_t>(vp + at[i]), doubled) << i;
             }
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row begins with a fresh command list, so it does not depend on what the row before
        // it emitted.
        start_list();
        r.check();
    }
}

}  // namespace
