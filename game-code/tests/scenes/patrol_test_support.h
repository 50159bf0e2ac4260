// The patrolled maze on the fake console: an open 160 x 160-cell maze map under an empty 8 x 8
// tile map, the avatar's sprite pair, a model table, destination and message tables, walkers
// and gates made to order, the game data's constants as fixture values, and helpers for the
// frame, the maze cells, the sounds and the queued models.
#ifndef GAME_TESTS_SCENES_PATROL_TEST_SUPPORT_H
#define GAME_TESTS_SCENES_PATROL_TEST_SUPPORT_H

#include <cmath>
#include <vector>

#include "audio/driver_fixture.h"
#include "game/audio/sfx.h"
#include "game/graphics/dl_objects.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/scene_lighting.h"
#include "game/kit/heap.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_assets.h"
#include "game/scenes/maze_walkers.h"
#include "game/scenes/patrolled_maze.h"
#include "game/scenes/positional_sound.h"
#include "game/scenes/scene_dispatch.h"
#include "game/scenes/scene_words.h"
#include "game/scenes/zone_map.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/testing/game_image.h"
#include "game/world/character.h"
#include "game/world/message_window.h"

namespace patrol_test {

using game::GuestAddr;

// Display lists of the model table: only their addresses travel.
inline constexpr GuestAddr kModel = 0x80390000u;
inline GuestAddr model_list(uint32_t i) { return kModel + 0x40u * i; }

class PatrolTest : public game::testing::AudioDriverTest {
protected:
    static constexpr GuestAddr kList = 0x80700000u;  // the frame's display list, past everything else
    static constexpr GuestAddr kDestinations = 0x803CF000u, kTexts = 0x803CF100u, kNoMasks = 0x803CE000u;
    static constexpr float kStart = 405.0f;  // the middle of cell (40, 40)

    PatrolTest() {
        using namespace game;
        run(MtxUtil_InitStack);
        game::testing::write_math_constants(rdram);
        game::testing::write_graphics_constants(rdram);
        game::testing::write_resource_constants(rdram);
        set_default_buttons(rdram);
        run(func_800AF060, {64u});
        run(func_800A41B4, {200u});
        FrameStep(rdram) = 1.0f;
        ProjectionNear(rdram) = 2;
        MessageWindowState(rdram) = 0;
        MessageAutoAdvance(rdram) = 1;
        write_data();
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType, 0x80031D94u);
        poke<uint32_t>(ProcessTypeTable + ProcessType::kSize * kSoundEmitterType + 4, 0x80031FF4u);

        // An open maze: no tiles, so the maze map is all free.
        const GuestAddr field = alloc(TileField::kSize), grid = alloc(64);
        for (uint32_t i = 0; i < 64; ++i) poke<uint8_t>(grid + i, kNoTile);
        poke<uint32_t>(field, grid);
        CurrentTileField(rdram) = field;
        run(func_80043F14, {8u, 8u, kNoMasks, field});
        map = peek<uint32_t>(field + 4);

        const GuestAddr lists = alloc(4 * 8);
        for (uint32_t i = 0; i < 8; ++i) poke<uint32_t>(lists + 4 * i, model_list(i));
        SceneDisplayLists(rdram) = lists;
        const GuestAddr o = alloc(GfxObject::kSize), r = alloc(SpriteRecord::kSize);
        run(func_80099E2C, {o});
        run(func_800B1B04, {o, r});
        SceneAvatarObject(rdram) = o;
        SceneAvatarRecord(rdram) = r;
        for (uint32_t axis = 0; axis < 3; ++axis) {
            SceneLookAt(rdram)[SceneLookAtRecord::scale(axis)] = 1.0f;
            SceneLookAt(rdram)[SceneLookAtRecord::up(axis)] = axis == 1 ? 1.0f : 0.0f;
        }
        SceneRecord(rdram) = kDestinations;
        SceneTextTable(rdram) = kTexts;
        for (uint32_t i = 0; i < 8; ++i) poke<uint32_t>(kTexts + 4 * i, 0x80A00000u + 0x40u * i);
        SceneMarkers(rdram) = 0u;
        SceneGate(rdram) = 0u;
        SceneCreature(rdram) = 0u;
        SceneCameraDistance(rdram) = 1.0f;
        SceneAvatarX(rdram) = kStart;
        SceneAvatarY(rdram) = 40.0f;
        SceneAvatarZ(rdram) = kStart;
        SceneAvatarHeading(rdram) = 0.0f;
        SceneStep(rdram) = patrol::kStanding;
        PatrolActionState(rdram) = patrol::kFree;
        NextAreaId.set(rdram, 3, 4);
        AreaEntryIndex(rdram) = 0;
    }

    // The game data's constants: degrees to radians, full turns of 360, the camera quarter's
    // upper limit 315, and the alert turn 90 down, 90 up, 360 its limit; the pan's centre 127.
    void write_data() {
        using namespace game;
        PatrolCameraRadians(rdram) = M_PI / 180.0;
        PatrolOverlayHeight(rdram) = 0.0f;
        WalkerRelativeWrap(rdram) = 360.0;
        WalkerQuarterLimit(rdram) = 315.0f;
        WalkerViewWrap(rdram) = 360.0;
        WalkerWallWrap(rdram) = 360.0;
        WalkerFacingWrap(rdram) = 360.0;
        WalkerAlertTurnDown(rdram) = 90.0;
        WalkerAlertTurnUp(rdram) = 90.0;
        WalkerAlertTurnLimit(rdram) = 360.0;
        ScenePanCentre(rdram) = 127.0;
    }

    GuestAddr alloc(uint32_t bytes) {
        const GuestAddr a = game::heap_alloc(rdram, ctx, bytes);
        EXPECT_NE(a, 0u);
        for (uint32_t i = 0; i < bytes; ++i) poke<uint8_t>(a + i, 0);
        return a;
    }

    // One frame with pad 0's stick at (x, y); the sounds started and the models queued are
    // those of this frame.
    void frame(float x = 0.0f, float y = 0.0f) {
        using namespace game;
        run(func_800B9CEC);
        LastCreatedProcess(rdram) = 0u;
        LatchedPad0StickX(rdram) = x;
        LatchedPad0StickY(rdram) = y;
        MainDisplayListCursor(rdram) = kList;
        run(func_800AFB28);
        run(func_80099768);
        run(func_8003E700);
        ++frames;
    }

    // Cell (column, row) of the maze map.
    void cell(uint32_t column, uint32_t row, uint8_t v) {
        const GuestAddr b = map + column / 2 + row * 80;
        const uint8_t old = peek<uint8_t>(b);
        poke<uint8_t>(b, column % 2 != 0 ? static_cast<uint8_t>((old & 0xF0) | v) : static_cast<uint8_t>((old & 0x0F) | v << 4));
    }
    void fill(uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1, uint8_t v) {
        for (uint32_t r = r0; r <= r1; ++r)
            for (uint32_t c = c0; c <= c1; ++c) cell(c, r, v);
    }

    // A walker at (x, z) with its sprite pair, appended to the walker list.
    GuestAddr walker(float x, float z, float heading, uint16_t state = game::patrol_walker::kPatrolling) {
        using namespace game;
        const GuestAddr w = alloc(PatrolWalker::kSize);
        run(func_80099E2C, {w + PatrolWalker::kObject});
        run(func_800B1B04, {w + PatrolWalker::kObject, w + PatrolWalker::kRecord});
        const View<PatrolWalker> v(rdram, w);
        v[PatrolWalker::x] = x;
        v[PatrolWalker::z] = z;
        v[PatrolWalker::heading] = heading;
        v[PatrolWalker::image] = patrol_walker::kBack;
        v[PatrolWalker::state] = state;
        append(SceneMarkers.addr, w, PatrolWalker::next.offset);
        return w;
    }
    game::View<game::PatrolWalker> walker_at(GuestAddr w) { return game::View<game::PatrolWalker>(rdram, w); }

    GuestAddr gate(float x, float z, uint16_t kind, float angle = 0.0f) {
        using namespace game;
        const GuestAddr g = alloc(PatrolGate::kSize);
        const View<PatrolGate> v(rdram, g);
        v[PatrolGate::x] = x;
        v[PatrolGate::z] = z;
        v[PatrolGate::angle] = angle;
        v[PatrolGate::kind] = kind;
        append(SceneGate.addr, g, PatrolGate::next.offset);
        return g;
    }
    game::View<game::PatrolGate> gate_at(GuestAddr g) { return game::View<game::PatrolGate>(rdram, g); }

    void append(GuestAddr head, GuestAddr item, uint32_t next_offset) {
        GuestAddr link = head;
        while (peek<uint32_t>(link) != 0) link = peek<uint32_t>(link) + next_offset;
        poke<uint32_t>(link, item);
    }

    // The sounds this frame started, and whether one went to a new positional emitter.
    std::vector<int32_t> sounds() {
        using namespace game;
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
            if (SoundRequests(rdram, i)[SoundRequest::flags] != 0) ids.push_back(SoundSlots(rdram, i)[SoundSlot::soundId]);
        }
        return ids;
    }
    bool played(int32_t id) {
        for (int32_t s : sounds())
            if (s == id) return true;
        return false;
    }
    bool positional() { return game::LastCreatedProcess(rdram) != 0; }

    // The display lists queued this frame, and the world position each was queued at.
    struct Queued {
        GuestAddr list;
        float x, z;
    };
    std::vector<Queued> queued() {
        using namespace game;
        std::vector<Queued> out;
        for (int32_t i = 0; i < PreparedListCount(rdram); ++i) {
            const GuestAddr r = PreparedListPool(rdram) + DlDrawRecord::kSize * static_cast<uint32_t>(i);
            out.push_back({peek<uint32_t>(r + DlDrawRecord::display_list.offset), peek<float>(r + DlDrawRecord::world.offset + 0x30),
                           peek<float>(r + DlDrawRecord::world.offset + 0x38)});
        }
        return out;
    }
    std::vector<GuestAddr> queued_lists() {
        std::vector<GuestAddr> out;
        for (const Queued& q : queued()) out.push_back(q.list);
        return out;
    }

    GuestAddr map = 0;
    int frames = 0;
};

}  // namespace patrol_test

#endif
