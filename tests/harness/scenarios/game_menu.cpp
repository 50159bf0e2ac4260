// The menu screen on the real runtime: SysMain's front end and a new game, whose first area's
// process opens an item shop in the event-scene loop. Its pages are area views whose polygon
// sets are the option tables; an SDL virtual controller (through the port shell's input) walks
// from the main page to the list, the buy page, back, the sell page, back and out, every page
// change going through the loop's type-33 message. Then area (5, 1), whose set-up stream
// creates the menu actor by type, runs a (3, 71) choice page to the actor's area request.
//
// shell_game_menu runs the same on the port shell's window through the renderer, over grey
// background lines: item 0's preview is a cube of one texture colour, drawn with the set-up
// list and viewport this ROM puts in the game data. Once the buy page's highlight is bright it is
// held, the frame shown is read back from guest memory, saved as a PNG and checked at chosen
// pixels: the highlight rectangle, the preview cube and the background around them.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <tuple>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "harness_renderer.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"

#include <SDL.h>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/loops/area_views.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/menus/menu_actor.h"
#include "game/menus/menu_screen.h"
#include "game/resources/model_resources.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/world/world_objects.h"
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
bool g_on_window = false;

// The buy page's one option (x1, y1, x2, y2, label bits, colour, action): its highlight
// rectangle stands clear of the screen's middle lines.
constexpr AreaWorld::Point kBuyOption{{30, -80, 130, -60, 3, 0x7FFF, -1, 3}};

// The highlight rectangle stands this many units above its option, and its camera (mask 16) is
// camera 4; the pulse's speed is the object's half-word at +0x120.
constexpr float kMarkerDrop = 6.0f;
constexpr uint32_t kHighlightCamera = 4;
constexpr Field<int16_t> kHighlightPulseSpeed{0x120};

// The menu's background lines on the window: grey, so what is drawn over them shows.
constexpr uint16_t kBackgroundLines = 9u << 11 | 9u << 6 | 9u << 1 | 1u;

// Item 0's preview model: a cube of one colour.
constexpr uint16_t kPreviewModel = 3;
constexpr int16_t kCubeHalf = 8;
// The viewport the model's set-up list loads, in the game data after the list.
constexpr GuestAddr kPreviewViewport = CarriedModelSetupList + 0x60;
constexpr uint16_t kPreviewTexel = 0x07C1;  // green
constexpr int16_t kPreviewStartAngles[2] = {30, 45};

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
        harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
        if (g_on_window) harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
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

int16_t highlight_alpha(uint8_t* rdram) {
    const GuestAddr o = MenuHighlightObject(rdram);
    return o != 0 ? View<GfxObject>(rdram, o)[GfxObject::alpha].get() : int16_t{-1};
}

// The game places its screen objects at the view distance and its projection looks down negative
// z, while this ROM's view distance is positive: on the window the highlight is put on the far
// side of the eye, at the view distance, where one unit is one pixel (as the other window
// scenarios place their objects). Its pulse is held at the intensity it has, so the frame read
// back shows one known intensity.
void hold_highlight(uint8_t* rdram) {
    const View<GfxObject> o(rdram, MenuHighlightObject(rdram));
    o[GfxObject::pos(2)] = -2.0f * ViewOffset.z(rdram);
    o[kHighlightPulseSpeed] = int16_t{0};
}

// One 5-bit step of the 16-bit frame buffer, in 8-bit units.
constexpr double kColourStep = 255.0 / 31.0;

// The buy page's frame as the VI shows it, read back, saved, and compared at chosen pixels with
// what the ROM's data and the game's placement rules put there:
// - inside the highlight rectangle (the option's box raised by the marker drop, a unit a pixel
//   from the screen's middle), red blended over the background lines at the held intensity
//   wherever the rectangle's alpha noise lets it through, the background elsewhere;
// - inside the preview cube's smallest silhouette (the cube's inscribed ball, whichever way it
//   has turned) the texture's green, the cube standing at its rest height 60 units in front of
//   the eye;
// - the background lines' grey on a grid of points clear of both, and on rings just outside them.
void check_buy_picture(uint8_t* rdram, recomp_context* ctx, int16_t intensity) {
    const harness::ShownFrame frame = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(frame.pixels, "game_menu_buy_page.png");
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    const int32_t x1 = kBuyOption.h[0], y1 = kBuyOption.h[1], x2 = kBuyOption.h[2], y2 = kBuyOption.h[3];
    const int32_t left = 160 + static_cast<int32_t>(std::lround(x1 + vx));
    const int32_t top = 120 - static_cast<int32_t>(std::lround(y2 + kMarkerDrop + vy));
    const harness::ScreenRect box{left, top, left + (x2 - x1), top + (y2 - y1)};
    const harness::ScreenRect clip = harness::camera_scissor(rdram, kHighlightCamera);
    // The cube: its middle projected with the frame's field of view, and the radii its inscribed
    // and circumscribed balls cover on the screen (two pixels less and more for the edges).
    const float focal = 120.0f / std::tan(ProjectionParams(rdram, 0) * static_cast<float>(M_PI) / 360.0f);
    const float rest = MenuPreviewPosition(rdram, 1), depth = 60.0f, distance = std::hypot(rest, depth);
    const float cx = 160.0f, cy = 120.0f - focal * rest / depth;
    const float inner = focal * kCubeHalf / distance - 2.0f;
    const float outer_ball = kCubeHalf * std::sqrt(3.0f);
    const float outer = focal * outer_ball / std::sqrt(distance * distance - outer_ball * outer_ball) + 2.0f;
    auto from_cube = [&](int32_t x, int32_t y) { return std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy); };

    const auto background = harness::rgba5551_rgb(kBackgroundLines);
    const auto green = harness::rgba5551_rgb(kPreviewTexel);
    const double a = intensity / 255.0;
    const std::array<double, 3> blended{255.0 * a + background[0] * (1.0 - a), background[1] * (1.0 - a), background[2] * (1.0 - a)};
    int wrong = 0, highlight = 0, model = 0, plain = 0;
    auto expect = [&](int32_t x, int32_t y, bool ok, const char* what) {
        if (ok) return;
        if (wrong++ < 8) {
            const auto got = frame.rgb(x, y);
            char text[160];
            std::snprintf(text, sizeof text, "[menu] (%d, %d) shows %u %u %u, not the %s", x, y, got[0], got[1], got[2], what);
            harness::note(text);
        }
    };
    // The rectangle's modes compare its alpha with noise: a pixel shows the blend or stays the
    // background, the blend about as often as the intensity says.
    int blends = 0;
    for (int32_t y = box.y0 + 1; y < box.y1 - 1; ++y) {
        for (int32_t x = box.x0 + 1; x < box.x1 - 1; ++x) {
            if (!clip.holds(x, y)) continue;
            const auto got = frame.rgb(x, y);
            bool blend = true;
            for (int k = 0; k < 3; ++k) blend = blend && std::abs(got[k] - blended[k]) <= kColourStep;
            expect(x, y, blend || got == background, "highlight's blend or the background");
            blends += blend ? 1 : 0;
            ++highlight;
        }
    }
    // At the held intensity (at least 160 of 255) the blend shows on well over a third.
    if (3 * blends < highlight) {
        ++wrong;
        char text[120];
        std::snprintf(text, sizeof text, "[menu] the highlight's blend shows on %d of %d pixels only", blends, highlight);
        harness::note(text);
    }
    for (int32_t y = static_cast<int32_t>(cy - inner); y <= static_cast<int32_t>(cy + inner); ++y) {
        for (int32_t x = static_cast<int32_t>(cx - inner); x <= static_cast<int32_t>(cx + inner); ++x) {
            if (from_cube(x, y) > inner) continue;
            expect(x, y, frame.rgb(x, y) == green, "preview model");
            ++model;
        }
    }
    // The background: a grid over the lines' rows, and the two rings, away from both objects.
    auto clear = [&](int32_t x, int32_t y) {
        const bool near_box = x >= box.x0 - 2 && x < box.x1 + 2 && y >= box.y0 - 2 && y < box.y1 + 2;
        return !near_box && from_cube(x, y) > outer;
    };
    auto plain_at = [&](int32_t x, int32_t y) {
        if (!clear(x, y)) return;
        expect(x, y, frame.rgb(x, y) == background, "background");
        ++plain;
    };
    for (int32_t y = 12; y < 220; y += 8) {
        for (int32_t x = 4; x < 320; x += 8) plain_at(x, y);
    }
    for (int32_t x = box.x0 - 3; x <= box.x1 + 2; ++x) {
        plain_at(x, box.y0 - 3);
        plain_at(x, box.y1 + 2);
    }
    for (int32_t y = box.y0 - 3; y <= box.y1 + 2; ++y) {
        plain_at(box.x0 - 3, y);
        plain_at(box.x1 + 2, y);
    }
    for (int32_t step = 0; step < 64; ++step) {
        const double t = step * 2.0 * M_PI / 64.0;
        plain_at(static_cast<int32_t>(std::lround(cx + (outer + 2.0f) * std::cos(t))), static_cast<int32_t>(std::lround(cy + (outer + 2.0f) * std::sin(t))));
    }
    char text[240];
    std::snprintf(text, sizeof text,
                  "[menu] buy page read back: %d highlight pixels in (%d, %d)-(%d, %d) at intensity %d (%d blended), %d preview model "
                  "pixels around (%.0f, %.0f), %d background pixels",
                  highlight, box.x0, box.y0, box.x1, box.y1, intensity, blends, model, cx, cy, plain);
    harness::note(text);
    std::snprintf(text, sizeof text, "[menu] buy page: %d pixels differ", wrong);
    harness::note(text);
    HARNESS_CHECK(highlight > 0 && model > 0 && plain > 0 && wrong == 0, "the buy page shows its highlight and its item's model over the background");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    std::vector<std::string> route;
    int retraces = 0, settle = 0, release = 0;
    int32_t last_page = -1;
    // The buy page's picture: the highlight's held intensity, the retraces and swaps seen.
    int16_t held = -1;
    int waited = 0, swaps = 0;
    uint32_t shown_buffer = 0;
    bool pictured = false;
    bool listed = false, bought = false, sold = false, shop_done = false, actor_started = false, chosen = false;
    // An input is held for some retraces and at least three game frames: the frame after the
    // one that latches it is the one that acts on it, and a drawn frame can take many retraces.
    uint32_t held_from = 0;
    auto hold = [&](int held_retraces) {
        release = retraces + held_retraces;
        held_from = FrameCounter(rdram);
    };
    auto press = [&](std::atomic<bool>& b) {
        b.store(true);
        hold(6);
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        require(retraces < 20000, "the menu scenario ends in time");
        if (release != 0 && retraces >= release && FrameCounter(rdram) - held_from >= 3) {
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
                        if (g_on_window) call(func_800ABB58, rdram, ctx, {0u, 240u, uint32_t{kBackgroundLines}});
                        press(g_button_a);
                    } else if (!sold) {
                        if (MenuCursor(rdram) == 0) {
                            g_stick_y.store(32767);
                            hold(3);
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
                    if (g_on_window && !pictured) {
                        // Once the highlight is bright, it is held and put in view; the frame is
                        // read after three buffer swaps, so it was drawn after that (the swaps
                        // come with finished frames behind a slow renderer).
                        require(++waited < 6000, "the buy page's highlight brightens and its frames are shown");
                        if (held < 0) {
                            if (highlight_alpha(rdram) < 160) break;
                            hold_highlight(rdram);
                            held = highlight_alpha(rdram);
                            shown_buffer = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
                            break;
                        }
                        const uint32_t buffer = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
                        if (buffer != shown_buffer) ++swaps;
                        shown_buffer = buffer;
                        if (swaps < 3) break;
                        pictured = true;
                        HARNESS_CHECK(highlight_alpha(rdram) == held, "the highlight keeps the intensity it is held at");
                        check_buy_picture(rdram, ctx, held);
                    }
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

void put16_at(harness::RomBuilder& rom, GuestAddr a, uint16_t v) { rom.put(image_offset(a), std::vector<uint8_t>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }
void put_f32(harness::RomBuilder& rom, GuestAddr a, float f) { rom.put_u32(image_offset(a), std::bit_cast<uint32_t>(f)); }

// Item 0's preview: a cube of one texture colour (texture 0, vertex block 0, model
// kPreviewModel), and the set-up list the carried-object model is drawn with: one cycle, an
// opaque surface without depth, the texel as the colour, no culling and no lighting, so every
// face shows the texture's colour whichever way the cube turns.
void put_preview_model(harness::RomBuilder& rom) {
    using Bytes = std::vector<uint8_t>;
    auto put16 = [](Bytes& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    };
    auto stored = [&](const Bytes& data) {
        Bytes c = {'S', 'P', 'I', 'N'};
        put16(c, static_cast<uint16_t>(data.size() >> 16));
        put16(c, static_cast<uint16_t>(data.size()));
        c.insert(c.end(), data.begin(), data.end());
        return c;
    };
    const uint32_t model_rom = ModelAssetArea.rom, model_virtual = ModelAssetArea.base;
    auto rom_of = [&](GuestAddr v) { return model_rom + (v - model_virtual); };
    constexpr uint32_t kStreamRom = 0x6E4000, kTextureRom = 0x6E4100, kVertexRom = 0x6E4300;
    Bytes texels;
    for (uint32_t i = 0; i < 64; ++i) put16(texels, kPreviewTexel);
    rom.put(kTextureRom, stored(texels));
    rom.put_u32(rom_of(kModelTextureTable), model_virtual + (kTextureRom - model_rom));
    Bytes vertices;
    for (uint32_t v = 0; v < 8; ++v) {
        for (uint32_t axis = 0; axis < 3; ++axis) put16(vertices, static_cast<uint16_t>((v >> axis & 1) != 0 ? kCubeHalf : -kCubeHalf));
        put16(vertices, static_cast<uint16_t>((v & 1) * 256));
        put16(vertices, static_cast<uint16_t>((v >> 1 & 1) * 256));
    }
    rom.put(kVertexRom, stored(vertices));
    rom.put_u32(rom_of(kModelVertexTable), model_virtual + (kVertexRom - model_rom));
    // Texture 0 of 8 x 8, the eight corners into slots 0-7, two triangles a face.
    Bytes stream = {3, 0, 0, 0, 8, 8, 2, 0x70, 0, 0, 0, 0};
    const uint8_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) {
        stream.insert(stream.end(), {1, 0, f[0], static_cast<uint8_t>(f[1] << 4 | f[2])});
        stream.insert(stream.end(), {1, 0, f[0], static_cast<uint8_t>(f[2] << 4 | f[3])});
    }
    rom.put(kStreamRom, stored(stream));
    rom.put_u32(image_offset(ModelTable + 4u * kPreviewModel), model_virtual + (kStreamRom - model_rom));
    put16_at(rom, ItemModelIds.at(0), kPreviewModel);
    put16_at(rom, ItemStartAngles.at(0), static_cast<uint16_t>(kPreviewStartAngles[0]));
    put16_at(rom, ItemStartAngles.at(1), static_cast<uint16_t>(kPreviewStartAngles[1]));
    const uint32_t setup[][2] = {
        {0xE7000000u, 0u},           // pipe sync
        {0xBA001402u, 0u},           // one cycle
        {0xB900031Du, 0x0F0A4000u},  // opaque surface, no depth
        {0xFCFFFFFFu, 0xFFFCF279u},  // the texel as colour and alpha
        {0xBA001301u, 0x00080000u},  // perspective texturing
        {0xBA000E02u, 0u},           // no palette
        {0xBA001001u, 0u},           // tile, no detail
        {0xB6000000u, 0x00033001u},  // no depth, culling, fog or lighting
        {0xB7000000u, 0x00000204u},  // smooth shading
        {0x03800010u, kPreviewViewport},  // the whole screen
        {0xB8000000u, 0u},
    };
    for (uint32_t i = 0; i < std::size(setup); ++i) {
        rom.put_u32(image_offset(CarriedModelSetupList + 8 * i), setup[i][0]);
        rom.put_u32(image_offset(CarriedModelSetupList + 8 * i + 4), setup[i][1]);
    }
    // Scale and translation in quarter pixels (and half the depth range): 320 x 240.
    const uint16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; ++i) put16_at(rom, kPreviewViewport + 2 * i, viewport[i]);
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x720000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    for (auto [type, init, update] : {std::tuple{kNewGameType, kNewGameInit, kNewGameUpdate}, std::tuple{kActorType, 0x80080AA0u, 0x80080C28u}}) {
        harness::put_process_type(rom, static_cast<uint32_t>(type), init, update);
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
    page(kShopMode, kBuyPage, {kBuyOption});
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
        put16_at(rom, r + 8, static_cast<uint16_t>(e + 1));
        put16_at(rom, r + 12, 3);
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
        for (uint32_t d = 0; d < 4; ++d) put16_at(rom, kCursorStepTable + 8 * style + 2 * d, steps[d]);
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
    put16_at(rom, kActorScriptTable, 0xFFFF);
    const std::vector<int8_t> destinations = {3, 71, 0, 2, 1, 3, -2, -1};
    rom.put(image_offset(kDestinationTable), std::vector<uint8_t>(destinations.begin(), destinations.end()));
    put_f32(rom, SlideEnd.addr, 130.0f);
    put_f32(rom, SlideShakeEnd.addr, 125.0f);
    put_preview_model(rom);
    // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    harness::put_game_start_data(rom, false);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_menu) {
    return harness::pad_driven_game({{kNewGameInit, new_game_init}, {kNewGameUpdate, new_game_update}, {kChecker, checker_thread}},
                                    build_rom, "menu pad", g_pad, g_harness_gfx, pump);
}

HARNESS_SCENARIO(shell_game_menu) {
    g_on_window = true;
    harness::Scenario s = harness::around_shell_window(harness_scenario_game_menu(), &g_harness_gfx);
    return s;
}
