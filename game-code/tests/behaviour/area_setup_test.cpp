#include <string_view>
#include <vector>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/log.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/loops/sysmain.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"
#include "game/standins.h"
#include "game/testing/area_world.h"
#include "game/world/world_objects.h"
#include "loops/main_thread_fixture.h"

using namespace game;
using game::testing::AreaWorld;
using Actor = View<BehaviourActor>;

namespace {

constexpr int16_t kEntryIndex = 3;

// Areas entered through the real area loader after SysMain's start-up: each area's set-up
// commands build the sixteen actor slots, the character and its threads.
class AreaSetupTest : public MainThreadTest {
protected:
    AreaSetupTest() {
        sysmain_startup(rdram, ctx, MainThreadControl);
        standins::set_recording(true);
        // All these areas get the same entry point, so differences between the rows come from the
        // area id and the state written before the entry, not from the area's data.
        for (auto [a, b] : {std::pair<int16_t, int16_t>{1, 1}, {7, 1}, {12, 1}, {10, 7}, {3, 1}, {3, 24}, {4, 4}}) {
            // An entry point with index 3 at x (10 + 30) / 2, depth 20, mirrored, with the start option.
            world.image_set(a, b, AreaWorld::Set{.layers = 1, .points = {AreaWorld::Point{{10, 20, 30, 40, 0x4000 | (kEntryIndex << 2), 0, 0x0101, 0}}}});
            world.area(static_cast<uint16_t>(a), static_cast<uint16_t>(b), AreaWorld::stream({.images = {{static_cast<uint16_t>(a), static_cast<uint16_t>(b)}}}));
        }
        // Area (2, 2) has no entry point and view mode 2; it serves the row that expects no
        // character.
        world.image_set(2, 2, AreaWorld::Set{.layers = 1});
        world.area(2, 2, AreaWorld::stream({.view_mode = 2, .images = {{2, 2}}}));
        world.window_sets();
        game::testing::RomBuilder rom;
        install_areas(world, rom);
        poke<int16_t>(EventNumber.addr, -2);
        poke<int16_t>(PreviousEventNumber.addr, -2);
        // Gives each sprite set between one and three objects: set 72 gets 72 % 3 + 1 = 1 and set
        // 34 gets 2.
        for (uint32_t set = 0; set < 256; ++set) poke<uint8_t>(SpriteSetSizes + set, static_cast<uint8_t>(set % 3 + 1));
        // Nine listed actors for area (4, 4), one for (1, 1); then the end.
        std::vector<int16_t> actors;
        // An entry is six halfwords: the two area numbers, x, y, sprite set and direction. Entry 3
        // is at (30, -3) with set 40 and direction 1. Only entry 0 has set 117, which the set-up
        // gives a different motion mode.
        for (int16_t i = 0; i < 9; ++i) actors.insert(actors.end(), {4, 4, static_cast<int16_t>(10 * i), static_cast<int16_t>(-i), i == 0 ? int16_t{117} : int16_t{40}, static_cast<int16_t>(i % 2)});
        actors.insert(actors.end(), {1, 1, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0});
        // The appended words are one entry for area (1, 1), which must not show up in (4, 4), and
        // six zeros that end the table.
        poke_words(AreaActorTable, actors);
        // Two world objects for (4, 4), one for another area; then the end.
        poke_words(AreaObjectPlacementTable, {4, 4, 3, 12, -8, 5, 5, 3, 1, 1, 4, 4, 7, 30, 40, 0, 0, 0, 0, 0});
        // Matches the index stored in the entry points above; with it the set-up finds the point
        // when the placement mode is 1.
        poke<int16_t>(AreaEntryIndex.addr, kEntryIndex);
    }
    void poke_words(uint32_t at, const std::vector<int16_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) poke<int16_t>(at + 2 * static_cast<uint32_t>(i), words[i]);
    }
    // Returns the loader's result, 0 when the entry worked. Clearing the calls first means that
    // calls_of() reports this entry alone.
    int32_t enter(int16_t a, int16_t b) {
        standins::calls().clear();
        CurrentAreaId.set(rdram, a, b);
        return run(func_80002F20);
    }
    Actor slot(uint32_t s) { return Actor(rdram, BehaviourActorSlots(rdram, s)); }
    Actor character() { return Actor(rdram, CharacterObject(rdram)); }
    Ref<int16_t> param(uint32_t k) { return Ref<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }
    // Collects the first argument of every recorded call with this name, in call order, which the
    // motion test relies on to tell the first motion from the later one.
    std::vector<uint32_t> calls_of(const char* name) {
        std::vector<uint32_t> out;
        for (const auto& c : standins::calls()) {
            if (std::string_view(c.name) == name) out.push_back(c.a0);
        }
        return out;
    }
    static bool has(const Actor& a, uint64_t bit) { return (a[BehaviourActor::flags] & bit) != 0; }

    AreaWorld world;
};

TEST_F(AreaSetupTest, SlotsDecorationsAndListedActors) {
    ASSERT_EQ(enter(4, 4), 0);
    for (uint32_t s = 0; s < kActorSlotCount; ++s) {
        SCOPED_TRACE(s);
        ASSERT_NE(BehaviourActorSlots(rdram, s), 0u);
        // The eight descriptors are used twice: slots 0 to 7 have their own number and slots 8 to
        // 15 start again at 0, so slot 11 has descriptor 3. A descriptor alone therefore does not
        // identify a slot.
        EXPECT_EQ(slot(s)[BehaviourActor::descriptor], s < 8 ? s : s - 8);
        EXPECT_NE(slot(s)[BehaviourActor::node_copy], 0u);
        EXPECT_NE(slot(s)[BehaviourActor::result_copy], 0u);
        EXPECT_EQ(slot(s)[BehaviourActor::scale_x], 1.0f);
        EXPECT_EQ(slot(s)[BehaviourActor::alpha], 255);
    }
    EXPECT_EQ(BehaviourActorSlots(rdram, 0), CharacterObject(rdram));
    // The two decorations, in use from the first command on.
    for (uint32_t s = 1; s <= 5; ++s) EXPECT_FALSE(has(slot(s), actor_flag::kInUse)) << s;
    struct Decoration {
        uint32_t slot, order, sprite_objects;
        uint16_t motion;
        float rotation;
    };
    // Slots 6 and 7 hold the decorations, and their order key and rotation must also have reached
    // the first graphic object, not just the actor.
    for (const Decoration& d : {Decoration{6, 62, 72 % 3 + 1, 410, 0.0f}, Decoration{7, 80, 34 % 3 + 1, 323, 90.0f}}) {
        SCOPED_TRACE(d.slot);
        const Actor a = slot(d.slot);
        EXPECT_TRUE(has(a, actor_flag::kInUse));
        EXPECT_EQ(a[BehaviourActor::order_key], d.order);
        EXPECT_EQ(a[BehaviourActor::motion], d.motion);
        EXPECT_EQ(a[BehaviourActor::rotation], d.rotation);
        const View<GfxObject> first(rdram, a[BehaviourActor::gfx_objects]);
        EXPECT_EQ(first[GfxObject::order_key], static_cast<int32_t>(d.order));
        EXPECT_EQ(first[GfxObject::cameraMask], 32);
        EXPECT_EQ(first[GfxObject::rot(2)], d.rotation);
    }
    // Bit 8 is taken out and bit 0x10 put in: 76 is 0x4C, which becomes 0x44 and then 0x54.
    EXPECT_EQ(slot(7)[BehaviourActor::gfx_flags], (76u & ~8u) | 0x10u);
    // Eight of the nine listed actors; the ninth (x 80) finds no slot.
    for (uint32_t s = 8; s < 16; ++s) {
        SCOPED_TRACE(s);
        const Actor a = slot(s);
        // Listed actors fill slots 8 to 15 in table order, so the slot number gives the entry.
        // Slot 9 holds entry 1: x 10, y -1, mirrored, facing 0. Even entries are not mirrored and
        // face 180.
        const auto i = static_cast<int16_t>(s - 8);
        EXPECT_TRUE(has(a, actor_flag::kInUse) && has(a, actor_flag::kActive));
        EXPECT_EQ(a[BehaviourActor::x], 10.0f * i);
        EXPECT_EQ(a[BehaviourActor::start_x], 10.0f * i);
        EXPECT_EQ(a[BehaviourActor::y], static_cast<float>(-i));
        EXPECT_EQ(a[BehaviourActor::facing], s % 2 == 0 ? 180.0f : 0.0f);
        EXPECT_EQ(has(a, actor_flag::kMirrored), i % 2 == 1);
        EXPECT_EQ(a[BehaviourActor::sprite_set], i == 0 ? 117 : 40);
        EXPECT_EQ(a[BehaviourActor::motion_mode], i == 0 ? 63u : 64u);
        EXPECT_EQ(a[BehaviourActor::motion], 31);
    }
    // The area's two world objects.
    int found = 0;
    // Looks for the two objects by kind and position, so their order in the list does not matter.
    // The object of area (5, 5) is the one at x 1.
    for (uint32_t n = AreaObjectList(rdram); n != 0; n = View<WorldObject>(rdram, n)[WorldObject::next]) {
        const View<WorldObject> o(rdram, n);
        if (o[WorldObject::kind] == 3 && o[WorldObject::x] == 12.0f && o[WorldObject::y] == -8.0f) ++found;
        if (o[WorldObject::kind] == 7 && o[WorldObject::x] == 30.0f && o[WorldObject::y] == 40.0f) ++found;
        EXPECT_NE(o[WorldObject::x], 1.0f) << "the other area's object";
    }
    EXPECT_EQ(found, 2);
    // The threads: the character's and the worker's, and the work block.
    EXPECT_EQ(View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running], 1);
    EXPECT_EQ(View<BehaviourThread>(rdram, WorkerThread)[BehaviourThread::running], 1);
    // The thread record stores a slot number, and that slot must lead back to the character, or
    // the thread would work on another actor.
    EXPECT_EQ(ThreadSlots(rdram, View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::slot])[ThreadSlot::actor], CharacterObject(rdram));
    EXPECT_NE(BehaviourWorkBlock(rdram), 0u);
    EXPECT_NE(RuleNodeBuffer(rdram), 0u);
    EXPECT_EQ(CoroutineSlotMask(rdram), 0);
}

// The character's placement and start motion by area, placement mode and the game state.
TEST_F(AreaSetupTest, CharacterPlacementAndStartMotion) {
    struct Row {
        const char* what;
        int16_t a, b;
        uint8_t mode;
        int16_t start_motion;
        uint16_t variant;
        bool placed;
        int32_t motion;  // the motion played; -1 none
        float x;
        bool start_flag;
    };
    // In mode 1 the character stands at the entry point, x (10 + 30) / 2 = 20; in mode 0 it stays
    // at 0. Start motions 171 and 172 are raised by 2 when the variant is 0, while variant 0x40
    // keeps 171 and leaves the start flag clear. Area (10, 7) plays 35 although the start motion
    // says 31.
    const std::vector<Row> rows = {
        {"the start reaction, placed by nothing", 4, 4, 0, 31, 0, true, 31, 0.0f, false},
        {"entry record, 171 without the variant bits", 4, 4, 1, 171, 0, true, 173, 20.0f, true},
        {"entry record, 171 with bit 6", 4, 4, 1, 171, 0x40, true, 171, 20.0f, false},
        {"entry record, 172 without the variant bits", 4, 4, 1, 172, 0, true, 174, 20.0f, true},
        {"entry record, another motion", 4, 4, 1, 160, 0, true, 160, 20.0f, true},
        {"area (10, 7) always plays 35", 10, 7, 0, 31, 0, true, 35, 0.0f, false},
        {"a first area id 12 gives no character", 12, 1, 0, 31, 0, false, -1, 0.0f, false},
        {"view mode 2 gives no character", 2, 2, 0, 31, 0, false, -1, 0.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CharacterPlacementMode(rdram) = r.mode;
        CharacterStartMotion(rdram) = r.start_motion;
        StartMotionVariant(rdram) = r.variant;
        ASSERT_EQ(enter(r.a, r.b), 0);
        const Actor c = character();
        EXPECT_EQ(has(c, actor_flag::kInUse), r.placed);
        EXPECT_EQ(has(c, actor_flag::kActive), r.placed);
        EXPECT_EQ(c[BehaviourActor::action], 5);
        // The start reaction's motion first; a placed character's start motion after it.
        std::vector<uint32_t> motions = calls_of("reaction motion");
        ASSERT_FALSE(motions.empty());
        // The first recorded motion belongs to the start reaction, which runs even where no
        // character is placed. Dropping it leaves the placement's own motion, or nothing for the
        // two rows without a character.
        motions.erase(motions.begin());
        if (r.motion < 0) {
            EXPECT_TRUE(motions.empty());
            EXPECT_EQ(c[BehaviourActor::flags] >> 32, 0u) << "the clear takes every bit from 31 up";
            continue;
        }
        ASSERT_EQ(motions.size(), 1u);
        EXPECT_EQ(motions[0], static_cast<uint32_t>(r.motion));
        EXPECT_EQ(c[BehaviourActor::x], r.x);
        EXPECT_EQ(has(c, actor_flag::kStartMotion), r.start_flag);
        if (r.mode == 1) {
            EXPECT_EQ(c[BehaviourActor::y], 20.0f);
            EXPECT_TRUE(has(c, actor_flag::kMirrored));
            EXPECT_TRUE(has(c, actor_flag::kEntryOption));
        }
    }
    // The flag set's high word comes first in memory.
    CharacterPlacementMode(rdram) = 0;
    ASSERT_EQ(enter(4, 4), 0);
    // The 64-bit flags are stored high word first, so the word at offset 0 must be empty and the
    // one at offset 4 holds 0x80000009 | 4 = 0x8000000D.
    EXPECT_EQ(peek<uint32_t>(CharacterObject(rdram)), 0u);
    // Bits 31, 3 and 0 from the set-up; bit 2 is the started motion's.
    EXPECT_EQ(peek<uint32_t>(CharacterObject(rdram) + 4), 0x80000009u | 0x4u);
}

// Parameters above 699 in slots 24-27 lose 50 at each set-up outside (7, 1).
TEST_F(AreaSetupTest, HighParametersFallOutsideTheStartArea) {
    struct Row {
        int16_t a, b;
        int16_t before, after;
    };
    // The limit is strict: 700 falls to 650 and 699 stays. All four parameters are written again
    // in each row, so a loss from the row before does not add up.
    for (const Row& r : {Row{4, 4, 724, 674}, Row{4, 4, 700, 650}, Row{4, 4, 699, 699}, Row{7, 1, 724, 724}}) {
        SCOPED_TRACE(r.before);
        for (uint32_t k = 24; k < 28; ++k) param(k) = r.before;
        ASSERT_EQ(enter(r.a, r.b), 0);
        for (uint32_t k = 24; k < 28; ++k) EXPECT_EQ(param(k), r.after) << k;
    }
}

// The character thread's body by area; the race area moves the first layer.
TEST_F(AreaSetupTest, CharacterThreadByArea) {
    struct Row {
        int16_t a, b;
        uint32_t entry;
        float shift;
    };
    // The order matters for the shift: the fight area comes after the race area, so its 0 shows
    // that the set-up resets the 800 and does not leave it behind.
    for (const Row& r : {Row{4, 4, kCharacterEntry, 0.0f}, Row{3, 1, kRaceCharacterEntry, 800.0f}, Row{3, 24, kFightCharacterEntry, 0.0f}}) {
        SCOPED_TRACE(r.entry);
        ASSERT_EQ(enter(r.a, r.b), 0);
        // Read after the entry, since the set-up assigns the slot. The fake system files its
        // threads under the address of the thread inside that slot, and the entry kept there tells
        // which body was started.
        const uint32_t slot = View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::slot];
        EXPECT_EQ(os.threads.at(ThreadSlots(rdram, slot).addr_of(ThreadSlot::thread)).entry, r.entry);
        EXPECT_EQ(AreaLayerShift(rdram), r.shift);
        if (r.a == 3 && r.b == 24) {
            EXPECT_EQ(FightValues(rdram, 0), 600);
            EXPECT_EQ(FightValues(rdram, 10), 1500);
            EXPECT_EQ(FightValues(rdram, 13), 500);
        }
    }
}

}  // namespace
