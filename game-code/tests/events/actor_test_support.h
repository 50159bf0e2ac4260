// What the event-actor tests share: the event heap, graphics set up as the game leaves it
// (matrix stack, draw lists, cameras, the frame's display list), the world-object pool, the game
// data the actors read (part counts, constants) as documented fixture values, a sprite asset
// area, and helpers to spawn an actor, queue its commands and run its update.
#ifndef GAME_TESTS_ACTOR_TEST_SUPPORT_H
#define GAME_TESTS_ACTOR_TEST_SUPPORT_H

#include <cmath>
#include <vector>

#include "events/event_test_support.h"
#include "game/events/event_actors.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/graphics/screen_state.h"
#include "game/loops/area_views.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_assets.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/testing/game_image.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"
#include "resources/sprite_test_support.h"

namespace game::testing {

// Fixture values of the game data (the real ones come with the game image).
inline constexpr double kDepthScale = 0.01, kFadeLimit = 254.5;
// kSwayDegrees is pi / 180, the factor from degrees to radians: 90 becomes about 1.5708.
inline constexpr double kSwayWrap = 360.0, kSwayDegrees = 3.14159265358979323846 / 180.0, kSwaySpeed = 360.0;
inline constexpr double kCueRangeY = 120.0, kCueSubtractY = 120.0, kCueDistance = 160.0;
// The two near values differ, so a result of 900 or 850 tells which of the two constants was read.
inline constexpr float kFogNear = 900.0f, kFogNearDefault = 850.0f, kFogFarDefault = 950.0f;
inline constexpr float kGround = 40.0f;

// Base for tests that drive actors. The constructor leaves graphics, pool and sprite tables ready;
// a test then calls set_up, or make and queue, followed by update.
class ActorTest : public EventTest {
protected:
    static constexpr uint32_t kList = kDisplayListBufferB;
    static constexpr uint32_t kParams = 0x80370000u;  // the character's parameter record
    static constexpr int16_t kDefaultPalette = 6;

    ActorTest() : rom(0x500000), sprites(rom) {
        write_math_constants(rdram);
        write_graphics_constants(rdram);
        run(MtxUtil_InitStack);
        run(func_80099660, {60u + 1512u});
        run(func_80099768);
        run(func_800ACE50);
        run(func_800A6440);
        run(func_800AF060, {16});  // the model matrix pool and this frame's half
        run(func_800AFB28);
        ClipRect.x1(rdram) = 320.0f;
        ClipRect.y1(rdram) = 240.0f;
        // All ones, so an AND with either mask clears no flag.
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        RenderFlagsAnd(rdram) = 0xFFFFFFFFu;
        start_list();
        lay_out_pool();
        run(func_80028468);
        CurrentAreaId.set(rdram, 3, 1);
        AreaReferenceZ(rdram) = kGround;
        CharacterParamsPointer(rdram) = kParams;
        poke<int16_t>(kParams + 0x42, kDefaultPalette);
        poke<double>(DepthScaleX.addr, kDepthScale);
        poke<double>(DepthScaleY.addr, kDepthScale);
        poke<double>(FadeInLimit.addr, kFadeLimit);
        // The sets of sway constants get identical values, so an expected sway does not depend on
        // which set is used.
        for (const SwayConstants& c : kSwayConstants) {
            poke<double>(c.wrap.addr, kSwayWrap);
            poke<double>(c.wrap_amount.addr, kSwayWrap);
            poke<double>(c.angle.addr, kSwayDegrees);
            poke<double>(c.speed.addr, kSwaySpeed);
            poke<double>(c.start_angle.addr, kSwayDegrees);
        }
        poke<double>(CueFreeRangeY.addr, kCueRangeY);
        poke<double>(CueSubtractY.addr, kCueSubtractY);
        poke<double>(CueAttenuation.addr, kCueDistance);
        poke<float>(DefaultFogNear.addr, kFogNear);
        poke<float>(FogNearDefault.addr, kFogNearDefault);
        poke<float>(FogFarDefault.addr, kFogFarDefault);
        // Entry i holds i / 2: entry 0 is 0, entry 2 is 1.0 and entry 7 is 3.5, so a scale read
        // back identifies its index.
        for (uint32_t i = 0; i < 8; ++i) poke<float>(ActorScaleTable + 4 * i, 0.5f * static_cast<float>(i));
        // The loop covers ids 0 to 0x3F and writes no count for higher ones.
        for (uint32_t id = 0; id < 0x40; ++id) poke<uint8_t>(ActorPartCounts + id, 2);
        SpriteAssetRomBase(rdram) = sprite_test::SpriteRom::kRomBase;
        SpriteAssetVirtualBase(rdram) = sprite_test::SpriteRom::kVirtual;
        register_sprite_tables();
        use_rom(rom);
        AreaViewMode(rdram) = 0;
    }

    // Passes ten arguments by the MIPS calling convention: tables 0 to 3 in r4 to r7, then tables
    // 4 to 8 and the number 3 on the stack. The stacked words start 16 bytes up, above the room
    // reserved for the four register arguments, hence a frame of 16 + 24 bytes.
    void register_sprite_tables() {
        StackFrame frame(ctx, 16 + 24);
        for (uint32_t i = 4; i < 9; ++i) poke<uint32_t>(frame.addr(16 + 4 * (i - 4)), sprite_test::SpriteRom::kTables[i]);
        poke<uint32_t>(frame.addr(16 + 20), 3u);
        ctx->r4 = S32(sprite_test::SpriteRom::kTables[0]);
        ctx->r5 = S32(sprite_test::SpriteRom::kTables[1]);
        ctx->r6 = S32(sprite_test::SpriteRom::kTables[2]);
        ctx->r7 = S32(sprite_test::SpriteRom::kTables[3]);
        // r29 is the stack pointer. It must be the frame's base during the call, or the stacked
        // words are not found, and it is put back so that later calls do not run on this frame.
        const gpr saved = ctx->r29;
        ctx->r29 = S32(frame.base());
        ::func_800B1A50(rdram, ctx);
        ctx->r29 = saved;
    }

    // Cursor and start are set after start_frame_list so that kList is what stands. Calling this
    // again makes commands() return nothing until something new is drawn.
    void start_list() {
        start_frame_list();
        poke<uint32_t>(MainDisplayListCursor.addr, kList);
        poke<uint32_t>(MainDisplayListStart.addr, kList);
    }
    // Reads the list as pairs of 32-bit words, 8 bytes a command, up to the cursor: a cursor at
    // kList + 24 gives three pairs.
    std::vector<std::pair<uint32_t, uint32_t>> commands() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t a = kList; a < peek<uint32_t>(MainDisplayListCursor.addr); a += 8) out.push_back({peek<uint32_t>(a), peek<uint32_t>(a + 4)});
        return out;
    }

    // An actor spawned with `id`; its address.
    uint32_t make(uint16_t id) {
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value; the
        // test goes on after a failed spawn.
        EXPECT_EQ(spawn(id), 0) << id;
        return find(id);
    }
    // The count passed is in 16-bit words, not bytes. Each call writes its words at kScratch, over
    // those of the call before.
    int32_t queue(uint16_t id, const std::vector<uint16_t>& words) {
        return run(func_8000D934, {uint32_t{id}, static_cast<uint32_t>(words.size()), words_at(kScratch, words)});
    }
    int32_t update(uint32_t actor) { return run(func_8000DE84, {actor}); }
    // Spawns, sets up with 0xC002 at (x, y, z) and runs the set-up frame.
    uint32_t set_up(uint16_t id, int16_t x = 0, int16_t y = 0, int16_t z = 0, uint16_t palette = 0xFFFF) {
        const uint32_t a = make(id);
        // The casts keep the bits of negative coordinates: -5 is queued as 0xFFFB.
        queue(id, {0xC002, id, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z), palette});
        update(a);
        return a;
    }
    // Write cursor minus read cursor: 9 and 4 give 5, and 0 means that the reader has caught up.
    float unread(uint32_t actor) { return act(actor)[EventActor::write_cursor] - act(actor)[EventActor::read_cursor]; }

    View<EventActor> act(uint32_t a) { return View<EventActor>(rdram, a); }
    View<EventActorBody> body(uint32_t a) { return View<EventActorBody>(rdram, act(a)[EventActor::body]); }
    // Follows the actor's body pointer, then steps i records into its parts. The index is not
    // checked against the actor's part count.
    View<GfxObject> part(uint32_t a, uint32_t i = 0) { return View<GfxObject>(rdram, body(a)[EventActorBody::parts] + GfxObject::kSize * i); }

    // Must stay declared before sprites: members are initialised in declaration order, and sprites
    // is built from rom.
    RomBuilder rom;
    sprite_test::SpriteRom sprites;
};

}  // namespace game::testing

#endif
