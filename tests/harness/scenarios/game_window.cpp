// The message window and the HUD on the port shell's window through the renderer: after the
// game's start-up, whose ROM carries the HUD's data, the HUD is built with the status and bar
// panels shown. With the window closed, frames draw both panels; then the window opens and types
// a text, and frames draw it with the status panel. The last frame of each, read back from guest
// memory, is saved as a PNG and compared with the pixels the HUD's objects must give: each
// image's texels through its palette at its object's place, the typed text as the window's typed
// image holds it, and the background lines elsewhere.
//
// Left open: a glyph's last row, which in guest memory is the next glyph's header (the picture
// shows the glyph's own texels there). The text frame is read a few frames after the typing
// ends: read at the frame after, the glyph typed last was missing from the picture.
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/render_pass.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/loops/sysmain.h"
#include "game/rules/event_flags.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler_clients.h"
#include "game/system/sysmem.h"
#include "game/system/thread.h"
#include "game/text/console.h"
#include "game/world/hud.h"
#include "game/world/message_window.h"
#include "game/world/world_objects.h"
#include "game_frames.h"
#include "window_capture.h"

namespace {

using namespace game;

constexpr uint32_t kSysMainAddress = 0x80000450;
constexpr uint16_t kBackgroundLines = 9u << 11 | 9u << 6 | 9u << 1 | 1u;
constexpr char kText[] = "THE WINDOW TYPES";
// The character's parameters the status panel shows: icon A's value, icon B's, the digits.
// Icon frames 3 and 2, whose images' texels lie outside the palette ranges the icons cycle.
constexpr int16_t kIconValueA = 0, kIconValueB = 30, kDigitsValue = 123;
constexpr int32_t kCounter = 4321;
constexpr uint8_t kHeldKinds[3] = {1, 2, 3};
constexpr int kPanelFrames = 6, kShownFrames = 6;

// The picture a frame must show, built from the HUD's objects as guest memory holds them: each
// image's texels through its palette over its object's box, the background lines elsewhere.
// Screen-placed objects at constant size show a texel per pixel: a piece stream from its
// object's place (the screen's middle plus x, minus y), a plain image around it as its anchor
// says. Colours compare without the coverage bit.
struct Picture {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(320 * 240, kBackgroundLines);
    std::vector<bool> open = std::vector<bool>(320 * 240, false);  // not compared
    void paint(int x, int y, uint16_t colour) {
        if (x >= 0 && x < 320 && y >= 0 && y < 240) pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = colour;
    }
    void leave_open(int x, int y) {
        if (x >= 0 && x < 320 && y >= 0 && y < 240) open[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = true;
    }
};

uint16_t palette_colour(uint8_t* rdram, GuestAddr palette, uint32_t index) { return load<uint16_t>(rdram, palette + 2 * index); }

// An indexed image of w x h texels at `texels`, its first texel at (left, top).
void paint_image(uint8_t* rdram, Picture& p, int left, int top, GuestAddr texels, int w, int h, GuestAddr palette,
                 bool see_through) {
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const uint16_t colour = palette_colour(rdram, palette, load<uint8_t>(rdram, texels + static_cast<uint32_t>(r * w + c)));
            if (!see_through || (colour & 1) != 0) p.paint(left + c, top + r, colour);
        }
    }
}

int object_x(uint8_t* rdram, GuestAddr o) { return 160 + static_cast<int>(load<float>(rdram, o + GfxObject::pos(0).offset)); }
int object_y(uint8_t* rdram, GuestAddr o) { return 120 - static_cast<int>(load<float>(rdram, o + GfxObject::pos(1).offset)); }

// A one-piece image (the HUD fixture's): its header's size, texels from +8.
void paint_piece_object(uint8_t* rdram, Picture& p, GuestAddr o, int dx = 0, int dy = 0) {
    const GuestAddr image = load<uint32_t>(rdram, o + GfxObject::texture.offset);
    const GuestAddr palette = load<uint32_t>(rdram, o + GfxObject::palette.offset);
    paint_image(rdram, p, object_x(rdram, o) + dx + load<int16_t>(rdram, image), object_y(rdram, o) + dy + load<int16_t>(rdram, image + 2),
                image + 8, load<int16_t>(rdram, image + 4), load<int16_t>(rdram, image + 6), palette, false);
}

// A plain image the size of its object, placed by its anchor.
void paint_plain_object(uint8_t* rdram, Picture& p, GuestAddr o) {
    const int w = load<int16_t>(rdram, o + GfxObject::size_w.offset), h = load<int16_t>(rdram, o + GfxObject::size_h.offset);
    const uint32_t anchor = load<uint16_t>(rdram, o + GfxObject::anchor.offset);
    const int col = anchor > 8 ? 0 : static_cast<int>(anchor % 3), row = anchor > 8 ? 0 : static_cast<int>(anchor / 3);
    const int left = object_x(rdram, o) + (col == 0 ? 0 : col == 1 ? -w / 2 : -w);
    const int top = object_y(rdram, o) - (row == 0 ? 0 : row == 1 ? h / 2 : h);
    const bool see_through = (load<uint32_t>(rdram, o + GfxObject::flags.offset) & gfx_flag::kTranslucent) != 0;
    paint_image(rdram, p, left, top, load<uint32_t>(rdram, o + GfxObject::texture.offset), w, h,
                load<uint32_t>(rdram, o + GfxObject::palette.offset), see_through);
}

// The status panel: the three digits (a part list over the glyph block) and the two icons.
void paint_status_panel(uint8_t* rdram, Picture& p) {
    const GuestAddr digits = DigitObject(rdram), parts = load<uint32_t>(rdram, digits + GfxObject::texture.offset);
    const GuestAddr palette = load<uint32_t>(rdram, digits + GfxObject::palette.offset);
    for (uint32_t i = 0; i < 3; ++i) {
        const GuestAddr part = parts + 12 * i;
        const int x = object_x(rdram, digits) + load<int16_t>(rdram, part), y = object_y(rdram, digits) + load<int16_t>(rdram, part + 2);
        const int w = load<int16_t>(rdram, part + 4), h = load<int16_t>(rdram, part + 6);
        paint_image(rdram, p, x, y, load<uint32_t>(rdram, part + 8), w, h, palette, false);
        // Glyphs lie 128 bytes apart with their texels from +8: a glyph's last row is the next
        // glyph's header in guest memory. What the picture shows there is left open.
        for (int c = 0; c < w; ++c) p.leave_open(x + c, y + h - 1);
    }
    paint_piece_object(rdram, p, IconObjectA(rdram));
    paint_piece_object(rdram, p, IconObjectB(rdram));
}

// The bar panel: its frame, the held kinds' slots (16 pixels apart from the frame's place), the
// counter and the percentage.
void paint_bar_panel(uint8_t* rdram, Picture& p, uint32_t kinds) {
    paint_piece_object(rdram, p, kBarFrameObject);
    for (uint32_t i = 0; i < kinds; ++i) {
        const GuestAddr slot = kBarSlotObjects + GfxObject::kSize * i;
        const GuestAddr image = load<uint32_t>(rdram, slot + GfxObject::texture.offset);
        paint_image(rdram, p, object_x(rdram, kBarFrameObject) + 16 * static_cast<int>(i), object_y(rdram, kBarFrameObject), image + 8,
                    load<int16_t>(rdram, image + 4), load<int16_t>(rdram, image + 6),
                    load<uint32_t>(rdram, slot + GfxObject::palette.offset), false);
    }
    paint_plain_object(rdram, p, CounterObject(rdram));
    paint_plain_object(rdram, p, PercentObject(rdram));
}

void save_picture(const std::vector<uint16_t>& pixels, const char* name) {
    const std::filesystem::path out = harness::output_dir();
    if (out.empty()) return;
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto c = harness::rgba5551_rgb(pixels[i]);
        for (size_t k = 0; k < 3; ++k) rgb[3 * i + k] = c[k];
    }
    harness::save_png(out / name, 320, 240, rgb);
}

// Compares the frame buffer with the picture (the right column and the last row lie outside
// what the background lines cover); the count of pixels that differ.
int compare_frame(uint8_t* rdram, uint32_t frame_buffer, const Picture& want, const char* name) {
    std::vector<uint16_t> got(320 * 240);
    int wrong = 0, first_x = -1, first_y = -1;
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const uint16_t g = load<uint16_t>(rdram, frame_buffer + 2 * (320 * y + x));
            got[320 * y + x] = g;
            if (x == 319 || y == 239 || want.open[320 * y + x]) continue;
            if ((g | 1) != (want.pixels[320 * y + x] | 1)) {
                if (wrong++ == 0) first_x = static_cast<int>(x), first_y = static_cast<int>(y);
            }
        }
    }
    save_picture(got, (std::string(name) + ".png").c_str());
    save_picture(want.pixels, (std::string(name) + "_expected.png").c_str());
    char text[200];
    std::snprintf(text, sizeof text, "[window] %s read back: %d pixels differ (first at %d, %d)", name, wrong, first_x, first_y);
    harness::note(text);
    return wrong;
}

// One frame as the game's loops draw the window: the window's update (panels and text), the
// render pass, the task.
uint32_t window_frame(uint8_t* rdram, recomp_context* ctx, uint32_t slot, GuestAddr message) {
    harness::begin_frame(rdram, ctx, slot, message);
    LatchedPads(rdram, 0)[ControllerRecord::pressed] = uint16_t{0};
    call(func_800305A4, rdram, ctx);
    call(func_8009A664, rdram, ctx, {MainDisplayListCursor.addr});
    call(Main_GfxFullSync, rdram, ctx);
    const uint32_t frame_buffer = DrawFrameBuffer(rdram);
    const uint32_t start = MainDisplayListStart(rdram), end = MainDisplayListCursor(rdram);
    HARNESS_CHECK(call(CreateGfxTask, rdram, ctx, {start, end - start}) == 0, "the frame's task was accepted");
    call(Update_ControllerRaw, rdram, ctx);
    call(func_80099450, rdram, ctx);
    return frame_buffer;
}

void scenario_main(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = game::sysmain_startup(rdram, ctx, a0(ctx));
    call(func_80098820, rdram, ctx);
    call(func_80098868, rdram, ctx);

    const GuestAddr params = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {0x80u}));
    const GuestAddr text = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {0x80u}));
    HARNESS_CHECK(params != 0 && text != 0, "room for the character's parameters and the text");
    for (uint32_t off = 0; off < 0x80; off += 4) store<uint32_t>(rdram, params + off, 0u), store<uint32_t>(rdram, text + off, 0u);
    store<int16_t>(rdram, params + 0, kIconValueA);
    store<int16_t>(rdram, params + 2, kIconValueB);
    store<int16_t>(rdram, params + 0x40, kDigitsValue);
    for (uint32_t i = 0; i < sizeof kText; ++i) store<uint8_t>(rdram, text + i, static_cast<uint8_t>(kText[i]));
    CharacterParamsPointer(rdram) = params;
    CounterTotal(rdram) = kCounter;
    for (uint32_t i = 0; i < 3; ++i) HeldKindBar(rdram, i) = kHeldKinds[i];

    // Style 0 shows the status and bar panels; both start in place. With the timer off, a typed
    // text stays up.
    call(func_8002F5C4, rdram, ctx, {0});
    StatusPanelSlide(rdram) = 0;
    BarPanelSlide(rdram) = 0;
    MessageTimerEnabled(rdram) = 0;
    DrawListFlags(rdram) = 0u;
    DrawListFlagMask(rdram) = 0xFFFFFFFFu;
    call(func_800ABB58, rdram, ctx, {0u, 240u, kBackgroundLines});
    harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);

    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    // The window closed: both panels.
    uint32_t frame_buffer = 0;
    for (int f = 0; f < kPanelFrames; ++f) frame_buffer = window_frame(rdram, ctx, slot, message);
    // The last frame is drawn and shown; the icons' palettes are as that frame drew them.
    harness::wait_for_frames_shown(rdram, ctx, slot, message);
    Picture panels;
    paint_bar_panel(rdram, panels, 3);
    paint_status_panel(rdram, panels);
    HARNESS_CHECK(compare_frame(rdram, frame_buffer, panels, "game_window_panels") == 0,
                  "the status and bar panels show their images at their places over the background");

    // The window open: the text is typed, then stays; the status panel stays, the bar panel goes.
    HARNESS_CHECK(call(func_80031874, rdram, ctx) == 0, "the window opened");
    HARNESS_CHECK(call(func_800319B0, rdram, ctx, {text}) == 0, "the text queued");
    int shown = 0;
    for (int f = 0; f < 300 && shown < kShownFrames; ++f) {
        frame_buffer = window_frame(rdram, ctx, slot, message);
        shown += MessageTextDone(rdram) != 0 && MessageWindowState(rdram) == window_state::kShowing && MessageTextVisible(rdram) != 0;
    }
    HARNESS_CHECK(shown == kShownFrames, "the text was typed and shown");
    harness::wait_for_retrace(rdram, ctx, slot, message);
    uint32_t inked = 0;
    for (uint32_t i = 0; i < kMessageImageBytes; ++i) inked += load<uint8_t>(rdram, MessageTextImage(rdram) + i) != 0;
    HARNESS_CHECK(inked > 0, "the typed image holds the text");
    Picture typed;
    paint_status_panel(rdram, typed);
    const GuestAddr objects = MessageTextObjects(rdram);
    for (uint32_t t = 0; t < 3; ++t) paint_plain_object(rdram, typed, objects + GfxObject::kSize * t);
    HARNESS_CHECK(compare_frame(rdram, frame_buffer, typed, "game_window_text") == 0,
                  "the typed text shows through the text palette beside the status panel over the background");
    char note[120];
    std::snprintf(note, sizeof note, "[window] typed image of %u inked texels, icon frames %d and %d", inked, IconFrameA(rdram).get(),
                  IconFrameB(rdram).get());
    harness::note(note);
    harness::note("[window] window checks done");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

}  // namespace

HARNESS_SCENARIO(shell_game_window) {
    harness::Scenario s;
    s.functions = harness::game_functions({{kSysMainAddress, scenario_main}});
    s.build_rom = [] {
        harness::RomBuilder rom;
        rom.put_u32(harness::code_rom_offset + (0x800E8CBC - harness::entry_address), 1);
        for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                                  game::testing::resource_constant_words()}) {
            for (const auto& [addr, value] : words) rom.put_u32(harness::code_rom_offset + (addr - harness::entry_address), value);
        }
        // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
        for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(kStaticDisplayListsRom + entry, 0xB8000000u);
        harness::put_game_start_data(rom, true);
        return rom.build();
    };
    return harness::on_shell_window(s);
}
