// Behaving actors in the frame on the fake console: the graphics and sprite set-up of the
// resource tests (sprites from a test ROM at the game's offsets), the behaviour threads' queues
// and the frame driver, a character with its parameter record and sprite parts, actors in the
// sixteen slots, and the area's regions as the area view holds them.
#ifndef GAME_TESTS_BEHAVIOUR_FRAME_FIXTURE_H
#define GAME_TESTS_BEHAVIOUR_FRAME_FIXTURE_H

#include <vector>

#include "game/audio/sfx.h"
#include "game/behaviour/area_geometry.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/motions.h"
#include "game/graphics/layers.h"
#include "game/kit/heap.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/standins.h"
#include "game/system/os_imports.h"
#include "game/system/thread.h"
#include "game/testing/area_regions.h"
#include "game/testing/frame_driver.h"
#include "game/world/frame_services.h"
#include "resources/sprite_test_support.h"

using game::testing::RegionSpec;

class FrameTest : public resource_test::ResourceTest, protected sprite_test::SpriteRom {
protected:
    static constexpr uint32_t kAreaDataRom = 0x492860u, kAreaDataVirtual = 0x807A0080u;
    static constexpr uint32_t kLayerObject = 0x801A7340u;

    FrameTest() : SpriteRom(rom), frames(os, rdram) {
        using namespace game;
        standins::reset();
        standins::set_recording(true);
        run(Thread_Init);
        run(osCreateMesgQueue_recomp, {BehaviourHandoffQueue, BehaviourHandoffQueueBuffer, 8u});
        BehaviourSyncFlag(rdram) = 1u;
        SpriteAssetRomBase(rdram) = kRomBase;
        SpriteAssetVirtualBase(rdram) = kVirtual;
        register_sprite_tables();
        AreaDataRomBase(rdram) = kAreaDataRom;
        AreaDataVirtualBase(rdram) = kAreaDataVirtual;
        LayerGroups(rdram, 0)[LayerGroup::first] = kLayerObject;
        FrameStep(rdram) = 1.0f;
        EventNumber(rdram) = int16_t{-1};
        params = zeroed(84);
        CharacterParamsPointer(rdram) = params;
        for (uint32_t set = 0; set < 256; ++set) poke<uint8_t>(SpriteSetSizes + set, 4);
        run(func_800B9CEC);
    }
    // The sound effects asked for since the last call, in order (the requests are taken back).
    std::vector<int32_t> sounds() {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < game::kSoundRequestCount; ++i) {
            if (game::SoundRequests(rdram, i)[game::SoundRequest::flags] == 0u) break;
            ids.push_back(static_cast<int32_t>(game::SoundSlots(rdram, i)[game::SoundSlot::soundId].get()));
        }
        run(func_800B9CEC);
        return ids;
    }
    ~FrameTest() override {
        game::standins::reset();
        game::standins::set_recording(false);
    }

    uint32_t zeroed(uint32_t bytes) {
        const uint32_t b = game::heap_alloc(rdram, ctx, bytes);
        for (uint32_t i = 0; i < bytes; i += 4) poke<uint32_t>(b + i, 0);
        return b;
    }
    game::Ref<int16_t> param(uint32_t k) { return {rdram, params + 2 * k}; }

    // A new actor of sprite set `set` with four parts, in slot `slot`; slot 0 is the character.
    game::View<game::BehaviourActor> actor(uint32_t slot, int16_t set, float x = 0.0f, float y = 0.0f) {
        using namespace game;
        const View<BehaviourActor> a(rdram, static_cast<uint32_t>(run(func_8005E908)));
        a[BehaviourActor::x] = x;
        a[BehaviourActor::y] = y;
        run(func_8005EC54, {a.addr(), int32_t{set}});
        a[BehaviourActor::sprite_set] = set;
        BehaviourActorSlots(rdram, slot) = a.addr();
        if (slot == 0) CharacterObject(rdram) = a.addr();
        return a;
    }
    game::View<game::BehaviourActor> character() { return {rdram, game::CharacterObject(rdram)}; }

    // The area's regions in a heap block, with the end record, as the area view loads them.
    void regions(const std::vector<RegionSpec>& rs) { game::testing::write_area_regions(rdram, ctx, rs, kLayerObject); }
    // The region shape table of the area data segment: entry n names shape n, whose bytes are n.
    void region_shapes() {
        constexpr uint32_t kEntries = 0x807A8000u, kShapes = 0x807A9000u;
        auto rom_of = [](uint32_t v) { return kAreaDataRom + (v - kAreaDataVirtual); };
        for (uint32_t n = 0; n < game::kRegionShapeEntries; ++n) {
            rom.u32(rom_of(game::RegionShapeTable + 4 * n), kEntries + 8 * n);
            rom.u32(rom_of(kEntries + 8 * n), kShapes + 64 * n);
            rom.bytes(rom_of(kShapes + 64 * n), std::vector<uint8_t>(40, static_cast<uint8_t>(n)));
        }
        use_rom(rom);
    }

    // A sprite header of `id` whose parts play animation `anim` with `frames`; box sets and
    // sounds as given. Headers must be given all at once (sorted) through sprites().
    struct Sprite {
        uint32_t id;
        uint16_t attribute = 0;
        uint8_t parts = 1;
        std::vector<sprite_test::Frame> frames = {sprite_test::show(1)};
        std::array<uint16_t, 2> sounds = {0, 0};
        int16_t second = 0, third = 0;  // the header's second and third attributes
    };
    void sprites(std::vector<Sprite> list) {
        std::sort(list.begin(), list.end(), [](const Sprite& a, const Sprite& b) { return a.id < b.id; });
        std::vector<sprite_test::Header> hs;
        uint32_t frames_at = 0;
        for (uint32_t i = 0; i < list.size(); ++i) {
            hs.push_back({list[i].id, 2 * 8 * i, list[i].attribute, list[i].second, list[i].third, list[i].parts, 0});
            part_list(2 * 8 * i, std::vector<uint16_t>(list[i].parts, static_cast<uint16_t>(i)));
            animation(i, frames_at, list[i].frames, {}, list[i].sounds);
            frames_at += 14 * static_cast<uint32_t>(list[i].frames.size());
            for (const auto& f : list[i].frames)
                if (!(f.word & 0x8000)) image(f.word, 4, 2);
        }
        headers(hs);
        palette(1);
        use_rom(rom);
    }
    // Box set `set`: boxes of kinds 0-3 (left, top, right, bottom), counted per kind.
    void box_set(uint16_t set, const std::array<std::vector<std::array<int16_t, 4>>, 4>& kinds) {
        static uint32_t next_offset = 0;
        resource_test::Bytes head, boxes;
        const uint32_t offset = 0x100u * set;
        resource_test::put32(head, offset);
        for (const auto& k : kinds) head.push_back(static_cast<uint8_t>(k.size()));
        for (const auto& k : kinds)
            for (const auto& b : k)
                for (int16_t v : b) resource_test::put16(boxes, static_cast<uint16_t>(v));
        rom.bytes(rom_of(7, 8u * set), head);
        rom.bytes(rom_of(8, offset), boxes);
        (void)next_offset;
        use_rom(rom);
    }
    static sprite_test::Frame boxed(uint16_t image, uint16_t set, uint8_t time = 1) {
        sprite_test::Frame f = sprite_test::show(image, time);
        f.target = static_cast<uint8_t>(set >> 8);
        f.loops = static_cast<uint8_t>(set);
        return f;
    }

    uint32_t free_heap() { return static_cast<uint32_t>(run(SysMem_GetFreeSpace)); }

    void register_sprite_tables() {
        game::StackFrame frame(ctx, 16 + 24);
        for (uint32_t i = 4; i < 9; ++i) poke<uint32_t>(frame.addr(16 + 4 * (i - 4)), kTables[i]);
        poke<uint32_t>(frame.addr(16 + 20), 3u);
        ctx->r4 = S32(kTables[0]);
        ctx->r5 = S32(kTables[1]);
        ctx->r6 = S32(kTables[2]);
        ctx->r7 = S32(kTables[3]);
        const gpr saved = ctx->r29;
        ctx->r29 = S32(frame.base());
        ::func_800B1A50(rdram, ctx);
        ctx->r29 = saved;
    }

    // A thread on a descriptor as the creators leave it, with its slot queue; the slot.
    uint32_t thread_on(uint32_t descriptor, int32_t priority = 13) {
        const auto slot = static_cast<uint32_t>(run(Thread_CreateSimple, {0x80400000u, descriptor, priority}));
        poke<uint8_t>(descriptor, static_cast<uint8_t>(slot));
        poke<int32_t>(descriptor + 4, priority);
        poke<uint32_t>(descriptor + 0x18, game::ThreadSlots.at(slot));
        poke<uint8_t>(descriptor + 0x20, 1);
        run(func_800C1154, {slot, game::kSlotQueueCapacity});
        return slot;
    }

    uint32_t params = 0;
    game::testing::FrameDriver frames;
};

#endif
