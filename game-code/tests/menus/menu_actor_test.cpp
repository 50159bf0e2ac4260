// The menu actor in a test area: its page, the option read back, the slide and the request.
#include <cmath>
#include <string>

#include "game/loops/area_views.h"
#include "game/loops/process.h"
#include "game/residents/fade_overlay.h"
#include "game/residents/registry.h"
#include "menus/menu_test_support.h"

using namespace game;

namespace {

class MenuActorTest : public MenuTest {
protected:
    static constexpr int32_t kActorType = 30;
    MenuActorTest() {
        // Sprite kinds 0 and 1 have two parts and one; the script has no entries.
        poke<uint8_t>(kSpritePartCounts + 0, 2);
        poke<uint8_t>(kSpritePartCounts + 1, 1);
        poke<int16_t>(kActorScriptTable, -1);
        destinations({{3, 71, 2, 4, 5, 1, -2}, {3, 71, 4, 1, 2, 0, -2}, {3, 71, 3, 1, 2, 0, 77}, {3, 72, 4, 1, 2, 3, 55}, {3, 71, 6, 1, 3, 0, 91}});
        PreviousAreaId.set(rdram, 1, 2);
        SlideEnd(rdram) = 400.0f;
        SlideShakeEnd(rdram) = 380.0f;
        SlideShakeFactor(rdram) = 3.14159265358979 / 180.0;
        SlidePhaseWord(rdram) = 0u;
        fade = ProcessTable.at(20);
        // A finished fade in the resident registry: the actor's slide does not wait for it.
        View<Process>(rdram, fade)[Process::type] = kFadeTransition;
        ResidentRegistry(rdram, 7) = fade;
        poke<uint32_t>(fade + Process::state.offset, process_state::kExitFinished);
        const View<ProcessType> t(rdram, ProcessTypeTable + ProcessType::kSize * kActorType);
        t[ProcessType::init] = 0x80080AA0u;
        t[ProcessType::update] = 0x80080C28u;
        NextAreaId.set(rdram, 1, 2);
    }
    void destinations(const std::vector<std::vector<int8_t>>& records) {
        uint32_t at = kDestinationTable;
        for (const auto& r : records) {
            for (int8_t b : r) poke<uint8_t>(at++, static_cast<uint8_t>(b));
        }
        poke<uint8_t>(at, 0xFF);
    }
    // Creates the actor by type as the area's set-up does; its Process.
    uint32_t create() {
        EXPECT_EQ(run(func_80004654, {kActorType}), 0);
        return peek<uint32_t>(LastCreatedProcess.addr);
    }
    View<MenuActorData> data(uint32_t process) { return View<MenuActorData>(rdram, peek<uint32_t>(process + kMenuActorDataWord)); }
    void update(uint32_t process) { EXPECT_EQ(run(func_80080C28, {process}), 0); }
    // Runs the actor to the menu screen, then "chooses" `option` as the screen would.
    void choose(uint32_t process, int16_t option) {
        for (int i = 0; i < 3; ++i) update(process);
        ASSERT_EQ(data(process)[MenuActorData::state], 3);
        ASSERT_NE(GameStateFlags(rdram) & game_flag::kEventScene, 0);
        update(process);  // the screen runs: nothing moves
        EXPECT_EQ(data(process)[MenuActorData::state], 3);
        MenuCursor(rdram) = option;
        GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~game_flag::kEventScene);
        update(process);
    }
    uint32_t fade = 0;
};

TEST_F(MenuActorTest, ThePageComesFromTheDestinationTable) {
    struct Row {
        int16_t a, b, key;
        int16_t mode, sub_mode, cursor;
    };
    for (const Row& r : {Row{1, 2, 0, 3, 71, 4}, Row{1, 2, 3, 3, 72, 4}, Row{9, 9, 0, 3, 71, 0}, Row{9, 9, 1, 3, 72, 3}, Row{1, 2, 7, 3, 72, 3}}) {
        PreviousAreaId.set(rdram, r.a, r.b);
        ChoicePageKey(rdram) = r.key;
        const uint32_t p = create();
        const View<MenuActorData> d = data(p);
        EXPECT_EQ(d[MenuActorData::page_mode], r.mode);
        EXPECT_EQ(d[MenuActorData::page_sub_mode], r.sub_mode);
        EXPECT_EQ(d[MenuActorData::start_cursor], r.cursor);
        // Both sets made, for camera 5 at order 60; the character stands at (0, -75).
        const View<SpriteSet> fixed(rdram, d[MenuActorData::fixed_set]), character(rdram, d[MenuActorData::character_set]);
        EXPECT_EQ(fixed[SpriteSet::parts], 2);
        EXPECT_EQ(character[SpriteSet::parts], 1);
        const View<GfxObject> o(rdram, character[SpriteSet::objects]);
        EXPECT_EQ(o[GfxObject::cameraMask], 0x20);
        EXPECT_EQ(o[GfxObject::order_key], 60);
        EXPECT_EQ(o[GfxObject::flags] & 0xCu, 0xCu);
        EXPECT_EQ(o[GfxObject::pos(1)], -75.0f);
        EXPECT_EQ(d[MenuActorData::state], 0);
        EXPECT_EQ(d[MenuActorData::flags], menu_actor_flag::kScriptRunning);
        run(func_80004510);  // the area's processes go
    }
}

TEST_F(MenuActorTest, ChosenAreaIsRequestedAfterTheSlide) {
    const uint32_t p = create();
    clear_sounds();
    choose(p, 2);  // (4, 5) entry 1, no event; 2 is before the starting cursor 4
    const View<MenuActorData> d = data(p);
    EXPECT_EQ(d[MenuActorData::state], 4);
    EXPECT_EQ(d[MenuActorData::direction], 0);
    EXPECT_NE(d[MenuActorData::flags] & menu_actor_flag::kSlideRunning, 0);
    // The slide's first step ran in the same frame: the picture covers, the fade is the next area change's.
    EXPECT_EQ(d[MenuActorData::slide_timer], 1.0f);
    EXPECT_EQ(peek<float>(fade + FadeOverlay::change.offset), -2.0f);
    EXPECT_EQ(AreaTransitionType(rdram), kFadeTransition);
    struct Seen {
        float fade_speed = 0;
        float camera_x = 0;
    };
    std::map<int, Seen> seen;  // by the slide timer after the frame
    int frames = 0;
    while (d[MenuActorData::state] == 4 && frames < 500) {
        update(p);
        ++frames;
        seen[frames + 1] = {peek<float>(fade + FadeOverlay::change.offset), peek<float>(Cameras.at(5) + 0xA0 + 0x30)};
        poke<uint32_t>(fade + Process::state.offset, process_state::kExitFinished);
    }
    EXPECT_EQ(frames, 400);  // the timer runs to L, then the state moves on
    EXPECT_EQ(seen[119].fade_speed, -2.0f);
    EXPECT_EQ(seen[120].fade_speed, 2.0f);
    EXPECT_EQ(SlidePhaseWord(rdram), 0u);
    EXPECT_EQ(sounds(), (std::vector<int32_t>{63, 63, 13}));
    // Left first (direction 0), back in from the right, then the shake; at rest past M.
    EXPECT_EQ(std::fabs(seen[50].camera_x), 50.0f);
    EXPECT_EQ(std::fabs(seen[300].camera_x), 20.0f);
    EXPECT_LE(std::fabs(seen[330].camera_x), 2.0f);
    EXPECT_EQ(seen[390].camera_x, 0.0f);
    for (int i = 0; i < 3 && d[MenuActorData::state] != kMenuActorFinished; ++i) update(p);
    EXPECT_EQ(d[MenuActorData::state], kMenuActorFinished);
    EXPECT_TRUE(NextAreaId.is(rdram, 4, 5));
    EXPECT_EQ(AreaEntryIndex(rdram), 1);
    EXPECT_EQ(AreaTransitionType(rdram), kFrameRectTransition);
    EXPECT_NE(AreaTransitionFlags(rdram) & kMenuAreaRequest, 0);
    EXPECT_EQ(FrameRectTransitionArg(rdram), 2u);
    EXPECT_EQ(TransitionFrameTime(rdram), 20.0f);
    ChoicePageKey(rdram) = 1;
    update(p);
    EXPECT_EQ(ChoicePageKey(rdram), 0);  // cleared every frame once finished
}

TEST_F(MenuActorTest, EventsAndStaysDoNotSlide) {
    struct Row {
        const char* what;
        int16_t option;
        int16_t event;
        bool area_request;
    };
    // Option 6 names the area left (entry = the key) with the event of its first record.
    for (const Row& r : {Row{"an event here", 3, 77, false}, Row{"option 6 stays", 6, -2, true}, Row{"the area left", 4, -2, true}}) {
        SCOPED_TRACE(r.what);
        NextAreaId.set(rdram, 1, 2);
        AreaTransitionFlags(rdram) = 0;
        EventNumber(rdram) = -2;
        ChoicePageKey(rdram) = 0;
        const uint32_t p = create();
        choose(p, r.option);
        const View<MenuActorData> d = data(p);
        EXPECT_EQ(d[MenuActorData::state], 5);
        EXPECT_EQ(d[MenuActorData::flags] & menu_actor_flag::kSlideRunning, 0);
        for (int i = 0; i < 4; ++i) update(p);
        EXPECT_EQ(d[MenuActorData::state], kMenuActorFinished);
        EXPECT_EQ(EventNumber(rdram), r.event == -2 ? -2 : r.event);
        if (r.area_request) {
            EXPECT_NE(AreaTransitionFlags(rdram) & kMenuAreaRequest, 0);
        } else {
            EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x8001));  // the request bit on the ids already there
            EXPECT_EQ(NextAreaId.b(rdram), 2);
        }
        run(func_80004510);
    }
}

TEST_F(MenuActorTest, ArrivalSoundOnlyWhenTheTimerHitsExactly320) {
    const uint32_t p = create();
    const View<MenuActorData> d = data(p);
    SlidePhaseWord(rdram) = 0u;
    struct Row {
        float timer, step;
        bool sound;
    };
    for (const Row& r : {Row{319.0f, 1.0f, true}, Row{318.8f, 1.5f, false}, Row{320.0f, 1.0f, false}, Row{318.0f, 2.0f, true}}) {
        clear_sounds();
        SlidePhaseWord(rdram) = 0u;  // phase B's first-frame work is not due
        d[MenuActorData::slide_timer] = r.timer;
        FrameStep(rdram) = r.step;
        EXPECT_EQ(run(func_80081554, {d.addr()}), 0);
        EXPECT_EQ(sounds(), r.sound ? std::vector<int32_t>{13} : std::vector<int32_t>{}) << r.timer << " + " << r.step;
    }
}

TEST_F(MenuActorTest, WaitsForTheFadeBeforeItsScript) {
    poke<uint32_t>(fade + Process::state.offset, process_state::kRunning);
    const uint32_t p = create();
    for (int i = 0; i < 3; ++i) update(p);
    EXPECT_EQ(data(p)[MenuActorData::state], 0);
    poke<uint32_t>(fade + Process::state.offset, process_state::kExitFinished);
    update(p);
    EXPECT_EQ(data(p)[MenuActorData::state], 1);
    ResidentRegistry(rdram, 7) = 0u;  // no fade at all: no wait either
    const uint32_t q = create();
    update(q);
    EXPECT_EQ(data(q)[MenuActorData::state], 1);
}

TEST_F(MenuActorTest, AFullHeapRefusesTheActorAndKeepsNothing) {
    // No room at all, then room for the data and a set's record but not its arrays.
    for (uint32_t hole : {0u, 256u}) {
        SCOPED_TRACE(hole);
        std::vector<uint32_t> taken;
        for (uint32_t size : {65536u, 4096u}) {
            for (uint32_t b; (b = static_cast<uint32_t>(run(SysMem_HeapAlloc, {size}))) != 0;) taken.push_back(b);
        }
        const uint32_t room = hole == 0 ? 0u : static_cast<uint32_t>(run(SysMem_HeapAlloc, {hole}));
        fill_heap(taken);
        if (room != 0) run(SysMem_Free, {room});
        const uint32_t heap = free_space();
        const unsigned long warnings = warning_count();
        EXPECT_EQ(run(func_80004654, {kActorType}), -1);  // the init refused
        EXPECT_GT(warning_count(), warnings);
        EXPECT_EQ(free_space(), heap);
        for (uint32_t i = 0; i < kProcessCount; ++i) {
            const View<Process> p = ProcessTable(rdram, i);
            EXPECT_FALSE((p[Process::flags] & process_flag::kActive) != 0 && p[Process::type] == kActorType) << i;
        }
        const uint32_t p = ProcessTable.at(3);
        poke<uint32_t>(p + kMenuActorDataWord, 0xDEADBEEFu);
        EXPECT_EQ(run(func_80080AA0, {p}), -1);
        EXPECT_EQ(peek<uint32_t>(p + kMenuActorDataWord), 0u);
        EXPECT_EQ(free_space(), heap);
        free_all(taken);
    }
}

}  // namespace
