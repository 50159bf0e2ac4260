// The save screen on the real runtime, drawn by the renderer on the port shell's window, its
// notes on the Controller Pak image in the run's configuration folder. Two runs of the program
// on one folder (GAME_SAVE_RUN selects the side):
// - "save": after SysMain's front end the new game's area (1, 1) sets a game (names, options,
//   money with some pending, completion, parameters, a table row, a flag, held and placed world
//   objects) and opens the in-game save screen (11, 25) in the event-scene loop. A checker thread
//   follows the states, points the cursor at slot 0 and then at the confirmation and presses A
//   on an SDL virtual pad; once the loop has left, the pak holds one note with the game's codes
//   and name, extension 00 00 00 00, holding what the game packs.
// - "continue": a fresh boot opens the title side (11, 24) of the same pak: the title menu's
//   play, slot 0, the options' OK. In state 10 the frame shown is read back from guest memory,
//   saved and checked at chosen pixels: the highlight frame over slot 0 and the ground around it,
//   the cursor resting there and the idle indicator (the ROM holds the screen's sprite 113);
//   the glyphs of the slot's first name are checked in the text sprite's texture. Once the loop has left, the game holds what was saved
//   (money with nothing pending) and packs into the note's very bytes.
#include <algorithm>
#include <bit>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "press_handshake.h"
#include "harness.h"
#include "virtual_pads.h"
#include "game_frames.h"
#include "pad_driven_game.h"
#include "save_screen_rom.h"

#include <SDL.h>

#include "game/behaviour/character_state.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/screen_state.h"
#include "game/loops/event_scene.h"
#include "game/loops/area_views.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/loops/process.h"
#include "game/menus/menu_actor.h"
#include "game/menus/menu_screen.h"
#include "game/menus/save_screen.h"
#include "game/residents/text_sprites.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/standins.h"
#include "game/system/contpak.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/testing/sprite_data.h"
#include "game/text/format.h"
#include "game/text/stacks.h"
#include "game/world/world_objects.h"
#include "game/world/world_save_image.h"
#include "tezo/input.h"
#include "tezo/pak/controller_paks.h"

namespace {

using namespace game;
using game::testing::AreaWorld;
namespace st = save_state_no;
namespace hs = hotspot_id;

constexpr int32_t kStarterType = 40;
constexpr uint32_t kStarterInit = 0x800FFF00, kStarterUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;

SDL_Joystick* g_pad = nullptr;
n64os::gfx_callbacks_t g_harness_gfx{};
std::atomic<bool> g_button_a{false};
std::atomic<uint32_t> g_checker_slot{0};
bool g_title_side = false;

// The game the first run saves and the second must get back.
constexpr uint8_t kFirstName[] = {0xB0, 0xA3, 0xB0, 0xA4, 0};  // codes 2, 3
constexpr uint8_t kSecondName[] = {0xB0, 0xA1 + 90, 0};        // code 90
constexpr int32_t kMoney = 4000, kPending = 250;
constexpr uint8_t kCompletion = 37;
constexpr uint16_t kTextRate = 3;   // code 1
constexpr uint8_t kStickSetting = 0;  // code 1
constexpr uint32_t kParam = 5;
constexpr int16_t kParamValue = 321;
constexpr uint32_t kTable = 2, kTableRow = 1, kTableSlot = 3;
constexpr int16_t kTableValue = -77;
constexpr int32_t kFlag = 7;
constexpr int16_t kHeldKinds[] = {5, 7};
constexpr int16_t kPlacedKind = 3;
constexpr float kPlacedX = 12.0f;


void pump(void* data) {
    if (g_pad != nullptr) SDL_JoystickSetVirtualButton(g_pad, SDL_CONTROLLER_BUTTON_A, g_button_a.load() ? 1 : 0);
    tezo::tezo_gfx_update_gfx(data);
    g_harness_gfx.update_gfx(data);
}

void require(bool ok, const char* text) {
    if (ok) return;
    harness::fail(text);
    harness::finish();
}

void note_line(const std::string& s) { harness::note("[save] " + s); }

int16_t table_value(uint8_t* rdram) {
    const GuestAddr table = load<uint32_t>(rdram, kCharacterTableWords[kTable].pointer_word);
    return load<int16_t>(rdram, table + ReactionKeySet::kSize * kTableRow + 2 * kTableSlot);
}

// The game the save run keeps: set once the area is entered.
void set_the_game(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < sizeof kFirstName; ++i) store_byte(rdram, NameString1 + i, kFirstName[i]);
    for (uint32_t i = 0; i < sizeof kSecondName; ++i) store_byte(rdram, NameString2 + i, kSecondName[i]);
    CounterTotal(rdram) = kMoney;
    CounterPending(rdram) = kPending;
    TextDefaultSpeedIndex(rdram) = kTextRate;
    SavedOptionFlag(rdram) = 1u;
    MoveSpeedSetting(rdram) = kStickSetting;
    store<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParam, kParamValue);
    const GuestAddr table = load<uint32_t>(rdram, kCharacterTableWords[kTable].pointer_word);
    store<int16_t>(rdram, table + ReactionKeySet::kSize * kTableRow + 2 * kTableSlot, kTableValue);
    call(func_8005F0DC, rdram, ctx, {kFlag});
    for (int16_t kind : kHeldKinds) call(func_80029C8C, rdram, ctx, {int32_t{kind}});
    call(func_800298A4, rdram, ctx, {int32_t{kSavedAreas[0][0]}, int32_t{kSavedAreas[0][1]}, int32_t{kPlacedKind}, kPlacedX, -200.0f});
    // Last: setting a flag works the percentage out afresh.
    CompletionPercent(rdram) = kCompletion;
}

void starter_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
        harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    set_v0(ctx, 0);
}

// The first area's process opens the save screen once, on its side.
void starter_update(uint8_t* rdram, recomp_context* ctx) {
    static bool opened = false;
    if (!opened && (GameStateFlags(rdram) & game_flag::kAreaEntryPending) == 0) {
        opened = true;
        if (!g_title_side) set_the_game(rdram, ctx);
        SaveScreenContextPointer(rdram) = 0u;
        MenuScreenMode.set(rdram, kSaveMode, g_title_side ? int16_t{24} : kInGameSaveSubMode);
        GameStateFlags(rdram) |= game_flag::kEventScene;
    }
    set_v0(ctx, 0);
}

// The hotspot `id` of the screen's list, when it has one.
bool find_hotspot(const View<SaveScreenContext>& c, uint16_t id, View<SaveScreenHotspot>& out) {
    for (uint32_t i = 0; i < kHotspotRecords; ++i) {
        const View<SaveScreenHotspot> h = c.at(SaveScreenContext::hotspots, i);
        if (h[SaveScreenHotspot::id] == kHotspotEnd) return false;
        if (h[SaveScreenHotspot::id] == id) {
            out = h;
            return true;
        }
    }
    return false;
}

// The cursor put on the middle of a hotspot, as a pointer would leave it.
bool point_at(const View<SaveScreenContext>& c, uint16_t id) {
    View<SaveScreenHotspot> h(c.rdram(), 0);
    if (!find_hotspot(c, id, h)) return false;
    c[SaveScreenContext::cursor_x] = static_cast<float>((h[SaveScreenHotspot::x0] + h[SaveScreenHotspot::x1]) / 2);
    c[SaveScreenContext::cursor_y] = static_cast<float>((h[SaveScreenHotspot::y0] + h[SaveScreenHotspot::y1]) / 2);
    return true;
}

// The note of slot 0 on channel 0's image: its entry and its bytes.
struct PakNote {
    int count = 0;
    tezo::pak::NoteInfo info;
    std::vector<uint8_t> bytes;
};
PakNote read_pak() {
    PakNote out;
    auto access = tezo::pak::ControllerPaks::instance().access();
    const tezo::pak::PakImage* image = access.image(0);
    if (image == nullptr) return out;
    out.count = image->used_notes();
    for (int n = 0; n < tezo::pak::kNoteCount; ++n) {
        const auto info = image->note(n);
        if (!info) continue;
        out.info = *info;
        std::vector<tezo::pak::Segment> segments;
        if (image->locate(n, 0, kSaveNoteBytes, segments) != tezo::pak::kOk) break;
        for (const auto& s : segments) out.bytes.insert(out.bytes.end(), image->bytes().begin() + s.image_offset, image->bytes().begin() + s.image_offset + s.length);
        break;
    }
    return out;
}

// The game packed now, over a copy of the note (bytes the pack leaves keep the note's).
std::vector<uint8_t> pack_now(uint8_t* rdram, recomp_context* ctx, const std::vector<uint8_t>& note) {
    const GuestAddr packed = static_cast<GuestAddr>(call(SysMem_HeapAlloc, rdram, ctx, {kSaveNoteBytes}));
    if (packed == 0) {
        harness::fail("no heap for the check's save buffer");
        return {};
    }
    for (uint32_t i = 0; i < kSaveNoteBytes; ++i) store_byte(rdram, packed + i, i < note.size() ? note[i] : 0);
    call(func_8008C854, rdram, ctx, {packed});
    std::vector<uint8_t> out(kSaveNoteBytes);
    for (uint32_t i = 0; i < kSaveNoteBytes; ++i) out[i] = load_byte(rdram, packed + i);
    call(SysMem_Free, rdram, ctx, {packed});
    return out;
}

std::string hex(const std::vector<uint8_t>& b, size_t from, size_t n) {
    std::string s;
    char t[4];
    for (size_t i = from; i < from + n && i < b.size(); ++i) {
        std::snprintf(t, sizeof t, "%02X", b[i]);
        s += (s.empty() ? "" : " ") + std::string(t);
    }
    return s;
}

void check_saved_note(uint8_t* rdram, recomp_context* ctx) {
    const PakNote note = read_pak();
    HARNESS_CHECK(note.count == 1, "the pak holds one note");
    HARNESS_CHECK(note.info.company == ContPakCompanyCode(rdram) && note.info.game == kPakGameCode, "the note has the game's codes");
    bool name = true;
    for (uint32_t i = 0; i < 16; ++i) name = name && note.info.name[i] == load_byte(rdram, kSaveNoteName + i);
    HARNESS_CHECK(name, "the note has the game's note name");
    HARNESS_CHECK(note.info.extension == (std::array<uint8_t, 4>{0, 0, 0, 0}), "slot 0's note has extension 00 00 00 00");
    require(note.bytes.size() == kSaveNoteBytes, "the note holds a whole save");
    HARNESS_CHECK(pack_now(rdram, ctx, note.bytes) == note.bytes, "the note holds the game as it packs");
    const std::vector<uint8_t> b = note.bytes;
    HARNESS_CHECK(hex(b, 0, 10) == "02 03 FF FF FF 5A FF FF FF FF", "the names' codes");
    HARNESS_CHECK(b[save_buffer::kOptions] == 0x13, "the options byte");
    HARNESS_CHECK(hex(b, save_buffer::kMoney, 4) == "00 00 10 9A", "money with the pending part");
    HARNESS_CHECK(hex(b, save_buffer::kCompletion, 2) == "00 25", "the completion");
    note_line("note: " + std::to_string(note.count) + " on the pak, extension " + hex({note.info.extension.begin(), note.info.extension.end()}, 0, 4) +
              ", names " + hex(b, 0, 10) + ", options " + hex(b, save_buffer::kOptions, 1) + ", money " + hex(b, save_buffer::kMoney, 4) +
              ", completion " + hex(b, save_buffer::kCompletion, 2) + ", world objects " + hex(b, save_buffer::kWorldObjects, 6));
}

void check_restored(uint8_t* rdram, recomp_context* ctx) {
    const PakNote note = read_pak();
    HARNESS_CHECK(note.count == 1, "continuing wrote no note");
    require(note.bytes.size() == kSaveNoteBytes, "the note is still there");
    bool names = true;
    for (uint32_t i = 0; i < sizeof kFirstName; ++i) names = names && load_byte(rdram, NameString1 + i) == kFirstName[i];
    for (uint32_t i = 0; i < sizeof kSecondName; ++i) names = names && load_byte(rdram, NameString2 + i) == kSecondName[i];
    HARNESS_CHECK(names, "the names are back");
    HARNESS_CHECK(TextDefaultSpeedIndex(rdram) == kTextRate && SavedOptionFlag(rdram) == 1u && MoveSpeedSetting(rdram) == kStickSetting,
                  "the options are back");
    HARNESS_CHECK(CounterTotal(rdram) == kMoney + kPending && CounterPending(rdram) == 0, "the money is back, nothing pending");
    HARNESS_CHECK(CompletionPercent(rdram) == kCompletion, "the completion is back");
    HARNESS_CHECK(load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParam) == kParamValue, "the parameter is back");
    HARNESS_CHECK(table_value(rdram) == kTableValue, "the table row is back");
    HARNESS_CHECK(call(func_8005F064, rdram, ctx, {kFlag}) != 0, "the flag is back");
    int held = 0;
    for (int16_t kind : kHeldKinds) held += WorldObjectKindCounts(rdram, static_cast<uint32_t>(kind)) > 0 ? 1 : 0;
    HARNESS_CHECK(held == 2 && WorldObjectKindCounts(rdram, kPlacedKind) > 0, "the world objects are back");
    HARNESS_CHECK(pack_now(rdram, ctx, note.bytes) == note.bytes, "the game packs into the note's bytes again");
    char text[200];
    std::snprintf(text, sizeof text, "restored: money %d pending %d, completion %u, text rate %u, parameter %d, table %d, flag %d", CounterTotal(rdram).get(),
                  CounterPending(rdram).get(), unsigned{CompletionPercent(rdram).get()}, unsigned{TextDefaultSpeedIndex(rdram).get()},
                  load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParam), table_value(rdram), call(func_8005F064, rdram, ctx, {kFlag}) != 0 ? 1 : 0);
    note_line(text);
}

constexpr int32_t kNameColumn = 34, kParameterColumn = 110, kFirstRow = 8, kRowHeight = 15;
constexpr uint8_t kPaperIndex = 16;
constexpr int32_t kNameSlack = 10;  // how far from the texture's place the screen may show it
constexpr float kHeldAlpha = 96.0f;  // of the pulse's 0-128
// One 5-bit step of the 16-bit frame buffer, in 8-bit units.
constexpr int kColourStep = 9;

// The screen's sprite 113: one part each for the idle and text indicators, the cursor and the
// cursor's press, every image one 8 x 8 square of its own colour (texel `index`) in palette 83.
// An image shown for its time also names the operation that follows: image numbers past the
// script's operations (0-4) just go on to the next frame, whose jump to the first holds it.
constexpr uint32_t kScreenSprite = 113;
constexpr uint16_t kScreenPalette = 83;
constexpr uint8_t kSpriteSide = 8;
struct ScreenSpriteImage {
    uint32_t sprite;
    uint16_t image;
    uint8_t index;
    uint16_t colour;
};
constexpr ScreenSpriteImage kIdleIndicator{0x710227, 16, 2, 0x07FF}, kTextIndicator{0x710228, 17, 3, 0xF83F},
    kCursor{0x710229, 18, 1, 0xFFC1}, kCursorPress{0x71022A, 18, 1, 0xFFC1};

// The screen places its objects at depth 0 while this ROM's view distance is positive: on the
// window the highlight frame and the text sprite are put on the far side of the eye at the view
// distance, where one unit is one pixel (as the other window scenarios place theirs).
void hold_in_view(uint8_t* rdram, const View<SaveScreenContext>& c) {
    const float z = -2.0f * ViewOffset.z(rdram);
    c[SaveScreenContext::highlight][GfxObject::pos(2)] = z;
    store<float>(rdram, c[SaveScreenContext::text_sprite] + GfxObject::pos(2).offset, z);
    // The frame's pulse held, so the picture shows one known intensity.
    c[SaveScreenContext::highlight_alpha] = kHeldAlpha;
    c[SaveScreenContext::highlight_change] = 0.0f;
}

// State 10's frame, read back: the highlight frame (red at the held intensity) over slot 0's
// hotspot, where the cursor rests, and the black ground elsewhere; the first name's glyphs in the
// text sprite's texture, at its place in slot 0's row.
void check_picture(uint8_t* rdram, recomp_context* ctx, const View<SaveScreenContext>& c) {
    const harness::ShownFrame frame = harness::read_shown_frame(rdram, ctx);
    harness::save_frame_png(frame.pixels, "game_save_screen_slots.png");
    View<SaveScreenHotspot> h(rdram, 0);
    require(find_hotspot(c, hs::kSlot0, h), "state 10 lists slot 0");
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    auto screen_x = [&](float x) { return 160 + static_cast<int32_t>(std::lround(x + vx)); };
    auto screen_y = [&](float y) { return 120 - static_cast<int32_t>(std::lround(y + vy)); };
    int wrong = 0, frame_pixels = 0, glyphs = 0, ink_shown = 0, ground = 0;
    auto expect = [&](int32_t x, int32_t y, bool ok, const char* what) {
        if (ok || wrong++ >= 8) return;
        const auto got = frame.rgb(x, y);
        char text[160];
        std::snprintf(text, sizeof text, "(%d, %d) shows %u %u %u, not the %s", x, y, got[0], got[1], got[2], what);
        note_line(text);
    };
    const int32_t x0 = screen_x(h[SaveScreenHotspot::x0]), x1 = screen_x(h[SaveScreenHotspot::x1]);
    const int32_t y0 = screen_y(h[SaveScreenHotspot::y1]), y1 = screen_y(h[SaveScreenHotspot::y0]);
    // The text sprite's texture: its texels where the first name is drawn, on the screen from the
    // sprite's top-left corner.
    const GuestAddr sprite = c[SaveScreenContext::text_sprite];
    const GuestAddr texture = load<uint32_t>(rdram, sprite + GfxObject::texture.offset);
    require(texture != 0, "the text sprite has its texture");
    const float sx = load<float>(rdram, sprite + GfxObject::pos(0).offset), sy = load<float>(rdram, sprite + GfxObject::pos(1).offset);
    const float w = load<float>(rdram, sprite + TextSprite::width_in.offset), ht = load<float>(rdram, sprite + TextSprite::height_in.offset);
    int32_t left = screen_x(sx - w / 2.0f), top = screen_y(sy + ht / 2.0f);
    // Texels the sprite shows: neither 0 nor the paper, whose palette entry the screen clears.
    auto texel_at = [&](int32_t x, int32_t y) -> uint8_t {
        const int32_t u = x - left, v = y - top;
        if (u < 0 || v < 0 || u >= static_cast<int32_t>(w) || v >= static_cast<int32_t>(ht)) return 0;
        const uint8_t t = load_byte(rdram, texture + static_cast<uint32_t>(v) * static_cast<uint32_t>(w) + static_cast<uint32_t>(u));
        return t == kPaperIndex ? 0 : t;
    };
    const auto in_box = [&](int32_t x, int32_t y) { return x >= x0 - 1 && x <= x1 && y >= y0 - 1 && y <= y1; };
    // The sprites drawn: the cursor and the idle indicator, each part's image hanging right and
    // down from its place, in its colour away from its filtered edges.
    struct Shown {
        const char* what;
        SubRecord<SpriteSet> set;
        ScreenSpriteImage image;
        int32_t left = 0, top = 0, pixels = 0;
    };
    Shown sprites[] = {{"cursor", SaveScreenContext::cursor_set, kCursor}, {"idle indicator", SaveScreenContext::idle_set, kIdleIndicator}};
    for (Shown& s : sprites) {
        const View<SpriteSet> set = c[s.set];
        require(set[SpriteSet::drawn] == 1 && set[SpriteSet::objects] != 0, "state 10 draws the sprite");
        const GuestAddr o = set[SpriteSet::objects];
        s.left = screen_x(load<float>(rdram, o + GfxObject::pos(0).offset));
        s.top = screen_y(load<float>(rdram, o + GfxObject::pos(1).offset));
    }
    const auto in_sprite = [&](int32_t x, int32_t y) {
        for (const Shown& s : sprites)
            if (x >= s.left - 1 && x <= s.left + kSpriteSide && y >= s.top - 1 && y <= s.top + kSpriteSide) return true;
        return false;
    };
    const auto near_ink = [&](int32_t x, int32_t y) {
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
                if (texel_at(x + dx, y + dy) != 0) return true;
        return false;
    };
    // The name's two glyphs in the texture: each the generated font's box for the glyph index of
    // its character, side by side from the first ink in the name's place.
    int32_t first_u = kParameterColumn, first_v = kFirstRow + kRowHeight;
    for (int32_t v = kFirstRow; v < kFirstRow + kRowHeight; ++v)
        for (int32_t u = kNameColumn; u < kParameterColumn; ++u)
            if (texel_at(left + u, top + v) != 0) {
                first_u = std::min(first_u, u);
                first_v = std::min(first_v, v);
            }
    int glyph_texels_wrong = 0;
    for (uint32_t k = 0; k < 2; ++k) {
        const int32_t index = euc_pair_to_linear(kFirstName[2 * k], kFirstName[2 * k + 1]) & 0x7FFF;
        for (uint32_t gy = 0; gy < harness::startup_font::kRows; ++gy)
            for (uint32_t gx = 0; gx < 12; ++gx) {
                const bool inked = texel_at(left + first_u + 12 * static_cast<int32_t>(k) + static_cast<int32_t>(gx), top + first_v + static_cast<int32_t>(gy)) != 0;
                glyph_texels_wrong += inked != harness::startup_font::ink(index, true, gx, gy);
            }
    }
    {
        char text[160];
        std::snprintf(text, sizeof text, "the name's glyphs from texel (%d, %d): %d of 288 texels off the font's", first_u, first_v, glyph_texels_wrong);
        note_line(text);
    }
    HARNESS_CHECK(glyph_texels_wrong == 0, "the first name's glyphs are the font's glyphs of its characters");
    // The name's glyphs on the screen: where the frame's red gives way to ink, as the texture's
    // ink texels lie, at the place (within a few pixels of the texture's) where most of them show.
    int best_shown = -1, best_dx = 0, best_dy = 0;
    for (int32_t dy = -kNameSlack; dy <= kNameSlack; ++dy) {
        for (int32_t dx = -kNameSlack; dx <= kNameSlack; ++dx) {
            int shown = 0;
            for (int32_t v = kFirstRow; v < kFirstRow + kRowHeight; ++v)
                for (int32_t u = kNameColumn; u < kParameterColumn; ++u) {
                    const int32_t x = left + u + dx, y = top + v + dy;
                    if (texel_at(left + u, top + v) == 0 || x < 0 || x >= 320 || y < 0 || y >= 240) continue;
                    shown += frame.rgb(x, y)[1] > 2 * kColourStep ? 1 : 0;
                }
            if (shown > best_shown) {
                best_shown = shown;
                best_dx = dx;
                best_dy = dy;
            }
        }
    }
    for (int32_t v = kFirstRow; v < kFirstRow + kRowHeight; ++v)
        for (int32_t u = kNameColumn; u < kParameterColumn; ++u) glyphs += texel_at(left + u, top + v) != 0 ? 1 : 0;
    ink_shown = best_shown;
    // The rest of the picture is read where the name was found.
    left += best_dx;
    top += best_dy;
    {
        char text[160];
        std::snprintf(text, sizeof text, "the name's %d ink texels: %d show on the screen, moved by (%d, %d)", glyphs, ink_shown, best_dx, best_dy);
        note_line(text);
    }
    // Inside slot 0's hotspot, away from the text: the frame's red at the held intensity, without
    // green or blue.
    for (int32_t y = std::max(y0 + 1, 0); y < std::min(y1 - 1, 240); ++y) {
        for (int32_t x = std::max(x0 + 1, 0); x < std::min(x1 - 1, 320); ++x) {
            const auto p = frame.rgb(x, y);
            // The glyphs and the sprites, and their filtered edges, are other than the frame.
            if (texel_at(x, y) != 0 || in_sprite(x, y)) continue;
            if (!near_ink(x, y)) {
                expect(x, y, std::abs(p[0] - static_cast<int>(kHeldAlpha)) <= 2 * kColourStep && p[1] == 0 && p[2] == 0, "highlight frame's red");
                ++frame_pixels;
            }
        }
    }
    // The ground: a grid over the screen, away from the hotspot and from any text.
    for (int32_t y = 2; y < 240; y += 6) {
        for (int32_t x = 2; x < 320; x += 6) {
            if (in_box(x, y) || in_sprite(x, y)) continue;
            bool near_text = false;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) near_text = near_text || texel_at(x + dx, y + dy) != 0;
            if (near_text) continue;
            expect(x, y, frame.rgb(x, y) == (std::array<uint8_t, 3>{0, 0, 0}), "ground");
            ++ground;
        }
    }
    for (Shown& s : sprites) {
        for (int32_t y = s.top + 1; y < s.top + kSpriteSide - 1; ++y)
            for (int32_t x = s.left + 1; x < s.left + kSpriteSide - 1; ++x) {
                if (x < 0 || x >= 320 || y < 0 || y >= 240) continue;
                expect(x, y, frame.rgb(x, y) == harness::rgba5551_rgb(s.image.colour), s.what);
                ++s.pixels;
            }
        char line[160];
        std::snprintf(line, sizeof line, "the %s drawn at (%d, %d): %d pixels checked", s.what, s.left, s.top, s.pixels);
        note_line(line);
    }
    char text[200];
    std::snprintf(text, sizeof text, "state 10 read back: %d frame pixels around (%d, %d)-(%d, %d), %d glyph pixels (%d shown), %d ground pixels; %d differ",
                  frame_pixels, x0, y0, x1, y1, glyphs, ink_shown, ground, wrong);
    note_line(text);
    HARNESS_CHECK(frame_pixels > 0 && ground > 0 && wrong == 0, "state 10 shows the highlight frame on the ground");
    HARNESS_CHECK(glyphs > 0 && 10 * ink_shown >= 9 * glyphs, "state 10 shows slot 0's name");
    HARNESS_CHECK(sprites[0].pixels == (kSpriteSide - 2) * (kSpriteSide - 2) && sprites[1].pixels == (kSpriteSide - 2) * (kSpriteSide - 2),
                  "state 10 shows the cursor and the idle indicator");
}

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    std::vector<int16_t> states;
    int retraces = 0, state_since = 0;
    harness::PressHandshake a_button;
    bool opened = false, pictured = false;
    int swaps = 0;
    uint32_t shown_buffer = 0;
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        require(retraces < 30000, "the save screen scenario ends in time");
        const bool game_holds_a = (Controllers(rdram, 0)[ControllerRecord::held] & ButtonMask_A(rdram)) != 0;
        g_button_a.store(a_button.step(game_holds_a));
        const GuestAddr addr = SaveScreenContextPointer(rdram);
        if (!opened) {
            if (addr == 0 || (MenuModeFlags(rdram) & menu_flag::kSaveScreen) == 0) continue;
            opened = true;
            note_line(g_title_side ? "the title side opened" : "the in-game screen opened");
        }
        const bool loop_left = (GameStateFlags(rdram) & game_flag::kEventScene) == 0;
        if (loop_left && (MenuModeFlags(rdram) & menu_flag::kSaveDone) != 0) {
            std::string line = "states";
            for (int16_t s : states) line += " " + std::to_string(s);
            note_line(line);
            const std::vector<int16_t> want = g_title_side ? std::vector<int16_t>{st::kCheckTitle, st::kScanTitle, st::kTitleMenu, st::kPlaySlot, st::kOptions, st::kEnd}
                                                           : std::vector<int16_t>{st::kCheckInGame, st::kScanInGame, st::kChooseSlot, st::kConfirmSave, st::kWriteInGame, st::kEnd};
            HARNESS_CHECK(states == want, "the screen went through its side's states");
            HARNESS_CHECK(g_title_side ? pictured : true, "state 10 was pictured");
            if (g_title_side) {
                check_restored(rdram, ctx);
            } else {
                check_saved_note(rdram, ctx);
            }
            note_line("checks done");
            harness::finish();
            for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        }
        if (addr == 0) continue;
        const View<SaveScreenContext> c(rdram, addr);
        const int16_t state = c[SaveScreenContext::state];
        if (states.empty() || states.back() != state) {
            states.push_back(state);
            note_line("state " + std::to_string(state) + " at retrace " + std::to_string(retraces));
            state_since = retraces;
        }
        if (retraces > state_since && (retraces - state_since) % 1500 == 0) {
            const View<ThreadSlot> main = ThreadSlots(rdram, MainThreadSlotId(rdram));
            char text[260];
            std::snprintf(text, sizeof text,
                          "state %d for %d retraces: flags 0x%04X, op flags 0x%04X, fade phase %d, frame %u (A %s, the game %s it), "
                          "main queue %d, tasks in flight %u",
                          state, retraces - state_since, unsigned{c[SaveScreenContext::flags].get()}, unsigned{c[SaveScreenContext::op_flags].get()},
                          c[SaveScreenContext::fade_phase].get(), FrameCounter(rdram).get(), g_button_a.load() ? "down" : "up", game_holds_a ? "holds" : "lets go of",
                          main[ThreadSlot::queue][OSMesgQueue::valid_count].get(), main[ThreadSlot::frame_word].get());
            note_line(text);
        }
        // A press the screen took has changed the state or started its change by the time the
        // game has seen the button down and up again; one its input filter held back leaves the
        // state as it was, and is made again.
        if (!a_button.idle()) continue;
        const uint16_t busy = save_flag::kGliding | save_flag::kFading | save_flag::kChangeRequested;
        if ((c[SaveScreenContext::flags] & busy) != 0) continue;
        uint16_t target = 0;
        switch (state) {
            case st::kChooseSlot: target = hs::kSlot0; break;
            case st::kConfirmSave: target = hs::kConfirmSave; break;
            case st::kTitleMenu: target = hs::kPlay; break;
            case st::kPlaySlot: target = hs::kSlot0; break;
            case st::kOptions: target = hs::kOk; break;
            default: break;
        }
        if (target == 0) continue;
        require(point_at(c, target), "the state lists the hotspot to choose");
        if (state == st::kPlaySlot && !pictured) {
            hold_in_view(rdram, c);
            // The frame is read after four buffer swaps with the cursor on slot 0 and the frame
            // held, so it was drawn after that.
            const uint32_t buffer = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
            if (buffer != shown_buffer) ++swaps;
            shown_buffer = buffer;
            if (swaps < 5 || (c[SaveScreenContext::flags] & save_flag::kHighlightShown) == 0) continue;
            pictured = true;
            check_picture(rdram, ctx, c);
        }
        a_button.press();
        g_button_a.store(a_button.step(game_holds_a));
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

// The screen's game data, with the Japanese name characters (two-byte codes from 0xB0A1).
void put_save_screen_data(harness::RomBuilder& rom) {
    harness::SaveScreenRom data;
    data.hotspot_texts = {{6, {0x4007, 0x4008}}, {7, {1, 2, 3, 4}}, {8, {0x4001}}, {9, {0x4005, 0x4001}}, {10, {0x4001}},
                          {22, {6, 7, 8, 10, 11, 13, 14, 15, 0x4000, 0x4001}}, {23, {0x4001}}};
    for (uint32_t n = 0; n < kNameCharacters; ++n) {
        data.name_characters.push_back(static_cast<uint8_t>(0xB0 + n / 94));
        data.name_characters.push_back(static_cast<uint8_t>(0xA1 + n % 94));
    }
    data.first_name = {1, 2, 3, 4, 5};
    data.second_name = {6, 7, 8, 0xFF, 0xFF};
    harness::put_save_screen_data(rom, data);
}

game::testing::SpriteData screen_sprites() {
    game::testing::SpriteData d;
    uint16_t animation = 0;
    for (const ScreenSpriteImage& i : {kIdleIndicator, kTextIndicator, kCursor, kCursorPress}) {
        d.image(i.image, kSpriteSide, kSpriteSide, std::vector<uint8_t>(kSpriteSide * kSpriteSide, i.index));
        d.animation(animation, {{i.image, 0xFF, 0xFF, 8}, {0x8000, 0, 0, 0}});
        d.sprite(i.sprite, {animation++});
    }
    d.palette(kScreenPalette, {{kIdleIndicator.index, kIdleIndicator.colour}, {kTextIndicator.index, kTextIndicator.colour}, {kCursor.index, kCursor.colour}});
    return d;
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x720000);
    rom.put(image_offset(kSpritePartCounts + kScreenSprite), std::vector<uint8_t>{1});
    for (const auto& b : screen_sprites().rom()) rom.put(b.addr, b.bytes);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kStarterType), kStarterInit, kStarterUpdate);
    AreaWorld areas;
    areas.window_sets();
    areas.image_set(1, 1, {});
    areas.area(1, 1, AreaWorld::stream({.images = {{1, 1}}, .processes = {static_cast<uint16_t>(kStarterType)}}));
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    put_save_screen_data(rom);
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    // The first name is two kanji: the whole font.
    harness::put_game_start_data(rom, false, harness::code_rom_offset, harness::entry_address, harness::startup_font::kLastIndex);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_save_screen) {
    const char* run = std::getenv("GAME_SAVE_RUN");
    g_title_side = run != nullptr && std::strcmp(run, "continue") == 0;
    harness::Scenario s = harness::pad_driven_game({{kStarterInit, starter_init}, {kStarterUpdate, starter_update}, {kChecker, checker_thread}},
                                                   build_rom, "save pad", g_pad, g_harness_gfx, pump);
    harness::keep_paks_in_run_folder(s);
    s = harness::around_shell_window(s, &g_harness_gfx);
    s.timeout_seconds = 600;  // each run's frames are rendered; on a loaded machine they take long
    return s;
}
