// The menu screen on the real runtime: SysMain's front end and a new game, whose first area's
// process opens an item shop in the event-scene loop. Its pages are area views whose polygon
// sets are the option tables; an SDL virtual controller (through the port shell's input) walks
// from the main page to the list, the buy page, back, the sell page, back and out, every page
// change going through the loop's type-33 message. Then area (5, 1), whose set-up stream
// creates the menu actor by type, runs a (3, 71) choice page to the actor's area request.
#include <atomic>
#include <bit>
#include <tuple>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"

#include <SDL.h>

#include "game/kit/call.h"
#include "game/loops/area_views.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/menus/menu_actor.h"
#include "game/menus/menu_screen.h"
#include "game/standins.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "tezo/game_program.h"
#include "tezo/input.h"

namespace {

using namespace game;
using game::testing::AreaWorld;
namespace sf = menu_screen_flag;

constexpr int32_t kNewGameType = 40, kActorType = 41;
constexpr uint32_t kNewGameInit = 0x800FFF00, kNewGameUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<int> g_stick_y{0};
std::atomic<bool> g_button_a{false}, g_button_b{false};
std::atomic<uint32_t> g_checker_slot{0};

void pump(void* data) {
    if (g_pad != nullptr) {
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(g_stick_y.load()));
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_A, g_button_a.load() ? 1 : 0);
        SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_B, g_button_b.load() ? 1 : 0);
    }
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void new_game_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {kChecker, 0u, kCheckerPriority});
        HARNESS_CHECK(slot >= 0 && slot < static_cast<int32_t>(kThreadSlotCount), "the checker thread has a slot");
        g_checker_slot.store(static_cast<uint32_t>(slot));
        HARNESS_CHECK(call(func_80098688, rdram, ctx, {static_cast<uint32_t>(slot)}) == 0, "the checker hears the retraces");
        call(Thread_Start, rdram, ctx, {static_cast<uint32_t>(slot)});
    }
    set_v0(ctx, 0);
}

// The first area's process opens the item shop once.
void new_game_update(uint8_t* rdram, recomp_context* ctx) {
    static bool opened = false;
    if (!opened && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0) {
        opened = true;
        // The character holds one object of kind 5.
        call(func_80029C8C, rdram, ctx, {5});
        MenuScreenMode.set(rdram, kShopMode, kItemEntryPage);
        GameStateFlags(rdram) |= game_flag::kEventScene;
    }
    set_v0(ctx, 0);
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

bool idle(uint8_t* rdram) {
    return (MenuScreenFlags(rdram) & (sf::kModeChangeSent | sf::kModeChangeRequested | sf::kMessageShown)) == 0 && MenuSequenceStep(rdram) == 0 &&
           MenuTransitionType(rdram) == 0 && MenuHighlightTimer(rdram) <= 0.0f && (GameStateFlags(rdram) & game_flag::kEventScene) != 0;
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    std::vector<std::string> route;
    int retraces = 0, settle = 0, release = 0;
    int32_t last_page = -1;
    bool listed = false, bought = false, sold = false, shop_done = false, actor_started = false, chosen = false;
    auto press = [&](std::atomic<bool>& b) {
        b.store(true);
        release = retraces + 6;
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        require(retraces < 20000, "the menu scenario ends in time");
        if (release != 0 && retraces >= release) {
            g_button_a.store(false);
            g_button_b.store(false);
            g_stick_y.store(0);
            release = 0;
        }
        if (release != 0) continue;
        if (!shop_done) {
            if (!idle(rdram)) {
                if (listed && (GameStateFlags(rdram) & game_flag::kEventScene) == 0 && (MenuModeFlags(rdram) & menu_flag::kMenuDone) != 0) {
                    shop_done = true;
                    std::string line = "[menu] route";
                    for (const auto& r : route) line += " " + r;
                    // The window's counter rolls the pending change into the balance frame by
                    // frame, so only their sum is fixed when the shop closes.
                    const int32_t money = CounterTotal(rdram) + CounterPending(rdram);
                    line += "; money " + std::to_string(money);
                    harness::note(line.c_str());
                    HARNESS_CHECK(sold && bought && money == 5000 - 10 + 50, "an item bought and one sold, through the pending money");
                    HARNESS_CHECK(WorldObjectKindCounts(rdram, 1) == 1 && WorldObjectKindCounts(rdram, 5) == 0, "the bought item held, the sold one gone");
                    harness::note("[menu] the shop closed by steps 11-14");
                    NextAreaId.set(rdram, static_cast<int16_t>(kAreaRequest | 5), 1);
                }
                continue;
            }
            const int32_t page = MenuShownSubMode(rdram);
            if (page != last_page) {
                last_page = page;
                settle = 3;
                if (page == kItemMainPage || page == kItemListPage || page == kBuyPage || page == kSellPage) {
                    route.push_back(std::to_string(page) + "@" + std::to_string(MenuCursor(rdram).get()));
                }
            }
            if (settle-- > 0) continue;
            switch (page) {
                case kItemMainPage:
                    if (!listed) {
                        listed = true;
                        harness::note("[menu] the item shop opened by steps 1-3 on (11, 7)");
                        press(g_button_a);
                    } else if (!sold) {
                        if (MenuCursor(rdram) == 0) {
                            g_stick_y.store(32767);
                            release = retraces + 3;
                        } else {
                            press(g_button_a);
                        }
                    } else {
                        press(g_button_b);
                    }
                    break;
                case kItemListPage:
                    press(g_button_a);
                    break;
                case kBuyPage:
                    if (!bought) {
                        bought = true;
                        HARNESS_CHECK(CarriedObjectModel(rdram) != 0 && MenuLoadedItem(rdram) == MenuSelectedEntry(rdram), "the buy page shows its item's model");
                        press(g_button_a);
                    } else {
                        press(g_button_b);
                    }
                    break;
                case kSellPage:
                    if (!sold) {
                        sold = true;
                        press(g_button_a);
                    } else {
                        press(g_button_b);
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        // The menu actor of area (5, 1).
        if (!actor_started && CurrentAreaId.is(rdram, 5, 1) && (GameStateFlags(rdram) & game_flag::kEventScene) != 0) {
            actor_started = true;
            HARNESS_CHECK(MenuScreenMode.is(rdram, kChoiceMode, kChoicePage) && MenuCursor(rdram) == 0, "the actor opens (3, 71) on option 0");
            harness::note("[menu] the menu actor, created by type, opened the (3, 71) page");
        }
        if (actor_started && !chosen && idle(rdram) && MenuHighlightCommand(rdram) == 3) {
            chosen = true;
            press(g_button_a);
        }
        if (chosen && (AreaTransitionFlags(rdram) & kMenuAreaRequest) != 0) {
            HARNESS_CHECK(NextAreaId.is(rdram, 2, 1) && AreaEntryIndex(rdram) == 3 && AreaTransitionType(rdram) == kFrameRectTransition,
                          "the chosen option becomes the area request (2, 1), entry 3, transition 12");
            harness::note("[menu] the actor's choice became the area request");
            harness::note("[menu] checks done");
            harness::finish();
            for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }
uint32_t event_rom(GuestAddr v) { return AreaWorld::kEventRom + (v - AreaWorld::kEventVirtual); }

struct Texts {
    harness::RomBuilder& rom;
    uint32_t next = 0x1000;  // past what other data puts in the event assets
    uint32_t put(const std::string& s) {
        const GuestAddr at = AreaWorld::kEventVirtual + 0x20000 + next;
        std::vector<uint8_t> bytes(s.begin(), s.end());
        bytes.resize(bytes.size() + 72, 0);
        rom.put(event_rom(at), bytes);
        next += static_cast<uint32_t>(bytes.size() + 3) & ~3u;
        return at;
    }
};

void put16(harness::RomBuilder& rom, GuestAddr a, uint16_t v) { rom.put(image_offset(a), std::vector<uint8_t>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }
void put_f32(harness::RomBuilder& rom, GuestAddr a, float f) { rom.put_u32(image_offset(a), std::bit_cast<uint32_t>(f)); }

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                              game::testing::resource_constant_words(), game::testing::resident_type_words()}) {
        for (const auto& [addr, value] : words) rom.put_u32(image_offset(addr), value);
    }
    for (auto [type, init, update] : {std::tuple{kNewGameType, kNewGameInit, kNewGameUpdate}, std::tuple{kActorType, 0x80080AA0u, 0x80080C28u}}) {
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(type)), init);
        rom.put_u32(image_offset(ProcessTypeTable + 8 * static_cast<uint32_t>(type) + 4), update);
    }
    AreaWorld areas;
    areas.window_sets();
    areas.image_set(1, 1, {});
    areas.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kNewGameType)}}));
    areas.image_set(5, 1, {});
    areas.area(5, 1, AreaWorld::stream({.images = {{5, 1}}, .processes = {static_cast<uint16_t>(kActorType)}}));
    areas.image_set(2, 1, {});
    areas.area(2, 1, AreaWorld::stream({.images = {{2, 1}}}));
    using P = AreaWorld::Point;
    auto page = [&](int16_t mode, int16_t sub_mode, std::vector<P> points) {
        areas.image_set(mode, sub_mode, {.points = std::move(points)});
        areas.area(static_cast<uint16_t>(mode), static_cast<uint16_t>(sub_mode), AreaWorld::stream({.images = {{static_cast<uint16_t>(mode), static_cast<uint16_t>(sub_mode)}}}));
    };
    page(kShopMode, kItemEntryPage, {});
    page(kShopMode, kItemMainPage, {{{-100, 40, 0, 60, 1, 0x7FFF, kShopMode, kItemListPage}}, {{-100, 20, 0, 30, 2, 0x7FFF, kShopMode, kSellPage}}});
    std::vector<P> list;
    for (int32_t i = 0; i < 6; ++i) list.push_back({{-100, 60 - 20 * i, 0, 70 - 20 * i, 0, 0x7FFF, kShopMode, kBuyPage}});
    page(kShopMode, kItemListPage, list);
    page(kShopMode, kBuyPage, {{{-60, -40, 60, -20, 3, 0x7FFF, -1, 3}}});
    page(kShopMode, kSellPage, {{{-60, -40, 60, -20, 4, 0x7FFF, -1, 4}}});
    std::vector<P> grid;
    for (int32_t i = 0; i < 7; ++i) grid.push_back({{-120 + 30 * i, -10, -100 + 30 * i, 10, 0, 0x7FFF, 20 * i, 0}});
    page(kChoiceMode, kChoicePage, grid);
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);

    // The shop's data: items (entry e costs e + 1 tens), labels, messages and formats.
    Texts texts{rom};
    for (uint32_t e = 0; e < kShopItems; ++e) {
        const GuestAddr r = ShopItems.at(e);
        rom.put_u32(image_offset(r), texts.put("ITEM" + std::to_string(e) + "\n"));
        rom.put_u32(image_offset(r + 4), texts.put("ABOUT" + std::to_string(e)));
        put16(rom, r + 8, static_cast<uint16_t>(e + 1));
        put16(rom, r + 12, 3);
        put_f32(rom, r + 16, 1.0f);
    }
    for (uint32_t i = 0; i < kLabelCount; ++i) {
        rom.put_u32(image_offset(kLabelTableA + 4 * i), texts.put("A" + std::to_string(i) + "\n"));
        rom.put_u32(image_offset(kLabelTableB + 4 * i), texts.put("B" + std::to_string(i) + "\n"));
    }
    for (uint32_t m = 0; m < 6; ++m) rom.put_u32(image_offset(ShopItemMessages.at(m)), texts.put("M" + std::to_string(m)));
    for (uint32_t m = 0; m < 3; ++m) rom.put_u32(image_offset(ShopServiceMessages.at(m)), texts.put("S" + std::to_string(m)));
    for (uint32_t style = 0; style < 5; ++style) {
        const uint16_t steps[4] = {0xFFFF, 1, 1, 0xFFFF};
        for (uint32_t d = 0; d < 4; ++d) put16(rom, kCursorStepTable + 8 * style + 2 * d, steps[d]);
    }
    for (GuestAddr rate : {0x800EF458u, 0x800EF46Cu, 0x800EF4B8u, 0x800EF4CCu}) put_f32(rom, rate, 0.25f);
    put_f32(rom, 0x800EF318, 0.01f);
    put_f32(rom, 0x800EF31C, 1.0f);
    for (GuestAddr d : {0x800EF328u, 0x800EF330u, 0x800EF338u, 0x800EF340u, 0x800EF348u, 0x800EF350u, 0x800EF358u, 0x800EF360u}) {
        const uint64_t bits = std::bit_cast<uint64_t>(360.0);
        rom.put_u32(image_offset(d), static_cast<uint32_t>(bits >> 32));
        rom.put_u32(image_offset(d + 4), static_cast<uint32_t>(bits));
    }
    const uint64_t fall = std::bit_cast<uint64_t>(-30.0);
    rom.put_u32(image_offset(0x800EF368), static_cast<uint32_t>(fall >> 32));
    rom.put_u32(image_offset(0x800EF36C), static_cast<uint32_t>(fall));
    // The actor: two parts and one, no script; no record names the area left, so (3, 71) opens
    // on option 0, which leads to (2, 1) entry 3; the slide runs 130 retraces.
    rom.put(image_offset(kSpritePartCounts), std::vector<uint8_t>{2, 1});
    put16(rom, kActorScriptTable, 0xFFFF);
    const std::vector<int8_t> destinations = {3, 71, 0, 2, 1, 3, -2, -1};
    rom.put(image_offset(kDestinationTable), std::vector<uint8_t>(destinations.begin(), destinations.end()));
    put_f32(rom, SlideEnd.addr, 130.0f);
    put_f32(rom, SlideShakeEnd.addr, 125.0f);
    harness::put_game_start_data(rom, false);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_menu) {
    harness::Scenario s;
    s.functions = harness::game_functions({});
    s.functions.push_back({kNewGameInit, new_game_init});
    s.functions.push_back({kNewGameUpdate, new_game_update});
    s.functions.push_back({kChecker, checker_thread});
    s.build_rom = build_rom;
    harness::drive_with_virtual_pad(s, "menu pad", g_pad);
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
        g_harness_gfx = config.gfx_callbacks;
        config.gfx_callbacks.update_gfx = pump;
        harness::use_shell_input(config);
    };
    s.timeout_seconds = 300;
    return s;
}
