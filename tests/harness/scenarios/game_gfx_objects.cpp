// The graphics objects on the real OS emulation: the translated boot reaches the main thread's
// start-up; it loads a layer set from the ROM through the words its start-up writes, sets
// lights, fog and a prepared-list pool, and builds 300 frames as the main loop builds them:
// objects placed and added (an object list drawn as a chain, quads, pieces, a display-list
// object, prepared lists), both render passes, and the frame's task. Every task is accepted,
// every list stays inside its 32 KiB and every vertex inside the frame's scratch block.
//
// shell_game_gfx_objects draws the same frames on the port shell's window through the renderer:
// the last frame's picture, read back from guest memory and from the window, is saved as a PNG
// and checked at pixels chosen from the scene.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "harness.h"

#include "game/graphics/cameras.h"
#include "game/system/controller.h"
#include "game/graphics/dl_objects.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/graphics/layers.h"
#include "game/resources/model_matrices.h"
#include "game/system/os_imports.h"
#include "game/graphics/render_pass.h"
#include "game/graphics/scene_lighting.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_state.h"
#include "game/system/section_table.h"
#include "game/loops/sysmain.h"
#include "game_frames.h"
#include "game/system/sysmem.h"
#include "game/testing/game_image.h"
#include "game/system/thread.h"
#include "window_capture.h"

#include <n64os/events.h>

namespace {

using namespace game;

constexpr int kFrames = 300;
// Frames of the run on the window (each one rendered), and the background lines' colour there.
constexpr int kShellFrames = 12;
constexpr uint16_t kBackgroundLines = 9u << 11 | 9u << 6 | 9u << 1 | 1u;
bool g_on_window = false;
constexpr uint32_t kSysMainAddress = 0x80000450;
// ROM of the layer set: its stream, its image asset; the virtual base the header names.
constexpr uint32_t kStreamRom = 0x100000, kImageRom = 0x110000, kVirtualBase = 0x80400000;
constexpr uint32_t kCartridge = 0x10000000;
constexpr uint32_t kListObjects = 4;

uint32_t alloc(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    return static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {size}));
}

struct Scene {
    uint32_t image = 0, palette = 0, pieces = 0, model = 0, header = 0;
    uint32_t quad = 0, piece_quad = 0, dl_object = 0;
};

uint32_t make_object(uint8_t* rdram, recomp_context* ctx, const Scene& s, int16_t kind, int16_t w, int16_t h, uint32_t flags) {
    const uint32_t o = alloc(rdram, ctx, GfxObject::kSize);
    call(func_80099E2C, rdram, ctx, {o});
    const View<GfxObject> v(rdram, o);
    v[GfxObject::kind] = kind;
    v[GfxObject::size_w] = w;
    v[GfxObject::size_h] = h;
    v[GfxObject::flags] = flags;
    v[GfxObject::texture] = flags & gfx_flag::kPieces ? s.pieces : s.image;
    v[GfxObject::palette] = s.palette;
    return o;
}

Scene build_scene(uint8_t* rdram, recomp_context* ctx) {
    Scene s;
    s.image = alloc(rdram, ctx, 64 * 64 * 2);
    s.palette = alloc(rdram, ctx, 512);
    for (uint32_t i = 0; i < 64 * 64 * 2; i += 4) store<uint32_t>(rdram, s.image + i, i * 2654435761u);
    for (uint32_t i = 0; i < 512; i += 2) store<uint16_t>(rdram, s.palette + i, static_cast<uint16_t>(i * 129 + 1));
    // Three 8 x 8 pieces of inline texels, then the end marker.
    s.pieces = alloc(rdram, ctx, 3 * (8 + 64) + 8);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t at = s.pieces + 72 * i;
        const int16_t header[4] = {static_cast<int16_t>(8 * i), 0, 8, 8};
        for (uint32_t k = 0; k < 4; ++k) store<int16_t>(rdram, at + 2 * k, header[k]);
    }
    store<int16_t>(rdram, s.pieces + 216, -32768);
    s.model = alloc(rdram, ctx, 16);
    store<uint32_t>(rdram, s.model, 0xB8000000u);
    store<uint32_t>(rdram, s.model + 4, 0u);

    // An object list of four quads, drawn as one chain through the head's entry.
    for (uint32_t i = 0; i < kListObjects; ++i) {
        const uint32_t o = make_object(rdram, ctx, s, kKindRgba16, 32, 32, 0);
        store<float>(rdram, o + GfxObject::pos(0).offset, -60.0f + 40.0f * static_cast<float>(i));
        call(func_800A4074, rdram, ctx, {o});
    }
    s.quad = make_object(rdram, ctx, s, kKindIndexed8, 64, 64, gfx_flag::kTranslucent);
    s.piece_quad = make_object(rdram, ctx, s, kKindIndexed8, 0, 0, gfx_flag::kPieces | gfx_flag::kFog);
    s.dl_object = alloc(rdram, ctx, GfxObject::kSize);
    call(func_800A424C, rdram, ctx, {s.dl_object, s.model});
    return s;
}

// Places an object as the game's logic does and adds it; v0 of the add.
// The game adds the view distance to every depth and its projection looks down negative z: on
// the window the scene is placed on the far side of the eye, at the same distances, so it shows.
int32_t place_and_add(uint8_t* rdram, recomp_context* ctx, uint32_t o, float z) {
    if (g_on_window) z = -z - 2.0f * ViewOffset.z(rdram);
    store<float>(rdram, o + GfxObject::pos(2).offset, z);
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(func_8009A14C, rdram, ctx, {o});
    const int32_t r = call(func_800997D8, rdram, ctx, {o});
    call(MtxUtil_Pop, rdram, ctx);
    return r;
}

// The layer set: the words the main thread's start-up stores, a header, then the loader.
int32_t load_layer_set(uint8_t* rdram, recomp_context* ctx) {
    AreaLayerStreamRom(rdram) = kCartridge + kStreamRom;
    WindowLayerStreamRom(rdram) = kCartridge + kStreamRom;
    AreaDataRomBase(rdram) = kCartridge;
    AreaDataVirtualBase(rdram) = kVirtualBase;
    WindowDataRomBase(rdram) = kCartridge;
    WindowDataVirtualBase(rdram) = kVirtualBase;
    const uint32_t header = alloc(rdram, ctx, LayerSetHeader::kSize);
    const View<LayerSetHeader> h(rdram, header);
    h[LayerSetHeader::image] = kVirtualBase + kImageRom;
    h[LayerSetHeader::sub_areas] = 0u;
    h[LayerSetHeader::palettes] = 1u;
    h[LayerSetHeader::stream_offset] = 0u;
    return call(func_800A66EC, rdram, ctx, {0u, header, 16u, 1u, 12u, 10u, float_bits(6.0f), 32u});
}

struct Checks {
    int posted = 0;
    int list_failures = 0;
    int scratch_failures = 0;
    int triangle_failures = 0;
    uint32_t longest = 0;
    size_t triangles = 0;
};

size_t count_triangles(uint8_t* rdram, uint32_t start, uint32_t end) {
    size_t n = 0;
    for (uint32_t a = start; a < end; a += 8) n += load<uint32_t>(rdram, a) >> 24 == 0xBF;
    return n;
}

uint16_t frame_pixel(uint8_t* rdram, uint32_t frame_buffer, uint32_t x, uint32_t y) {
    return load<uint16_t>(rdram, frame_buffer + 2 * (320 * y + x));
}

// Pixels of the last frame chosen from its scene: the corners show the background lines; the
// middle of the 64 x 64 quad shows its texels, not the background; the middle of the piece quad
// shows its texels, all index 0, i.e. the palette's first colour.
struct ScenePixel {
    uint32_t x, y;
};
constexpr ScenePixel kCorners[] = {{4, 4}, {315, 4}, {4, 234}, {315, 234}};
constexpr ScenePixel kQuadMiddle{109, 120};
constexpr ScenePixel kPiecesMiddle{170, 123};

bool within_one_step(uint16_t got, uint16_t want) {
    for (uint32_t shift : {11u, 6u, 1u}) {
        const int d = static_cast<int>((got >> shift) & 31u) - static_cast<int>((want >> shift) & 31u);
        if (d > 1 || d < -1) return false;
    }
    return true;
}

// The frame's outermost two rows and columns on each side.
bool on_frame_edge(uint32_t x, uint32_t y) { return x < 2 || y < 2 || x + 2 >= 320 || y + 2 >= 240; }

// How a window shot differs from a frame buffer over the frame's edges: every window pixel whose
// frame pixel lies on an edge must show that pixel's colour within 2/255 (the picture fills the
// 4:3 window at an integer scale, each texel whole).
struct EdgeDifference {
    size_t pixels = 0, wrong = 0;
    uint32_t x = 0, y = 0;
    std::array<uint8_t, 3> got{};
    uint16_t want = 0;
};

EdgeDifference window_edge_difference(const harness::WindowImage& image, uint8_t* rdram, uint32_t frame_buffer) {
    EdgeDifference d;
    const uint32_t scale = std::min(image.width / 320, image.height / 240);
    if (scale == 0) return d;
    const uint32_t left = (image.width - 320 * scale) / 2, top = (image.height - 240 * scale) / 2;
    for (uint32_t y = top; y < top + 240 * scale; ++y) {
        for (uint32_t x = left; x < left + 320 * scale; ++x) {
            const uint32_t fx = (x - left) / scale, fy = (y - top) / scale;
            if (!on_frame_edge(fx, fy)) continue;
            ++d.pixels;
            const uint16_t want = frame_pixel(rdram, frame_buffer, fx, fy);
            const auto c = harness::rgba5551_rgb(want);
            if (harness::within(image.at(x, y), {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0}, 2.0)) continue;
            if (d.wrong++ == 0) d.x = x, d.y = y, d.got = image.at(x, y), d.want = want;
        }
    }
    return d;
}

// The last frame as guest memory holds it and as the window shows it, saved as PNGs and checked
// at the scene's pixels. The window shows the picture at twice the size, filtered: where the
// scene is of one colour (corners, the piece quad) it must show guest memory's colour within
// 2/255; over the quad's varied texels, anything but the background. Over the frame's edges it
// must show the frame buffer the video interface shows, pixel for pixel. Called once every frame
// is drawn and shown (`slot` and `message` are the main thread's, for waiting on retraces).
void check_last_frame(uint8_t* rdram, recomp_context* ctx, uint32_t slot, GuestAddr message, uint32_t frame_buffer,
                      const Scene& scene) {
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const auto c = harness::rgba5551_rgb(frame_pixel(rdram, frame_buffer, x, y));
            for (int k = 0; k < 3; ++k) rgb[3 * (320 * y + x) + k] = c[k];
        }
    }
    const std::filesystem::path out = harness::output_dir();
    if (!out.empty()) harness::save_png(out / "game_gfx_objects_frame.png", 320, 240, rgb);
    const auto pixel = [&](const ScenePixel& p) { return frame_pixel(rdram, frame_buffer, p.x, p.y); };
    for (const ScenePixel& p : kCorners) HARNESS_CHECK(pixel(p) == kBackgroundLines, "the background lines show in the corners");
    HARNESS_CHECK(!within_one_step(pixel(kQuadMiddle), kBackgroundLines), "the 64 x 64 quad shows over the background");
    const uint16_t first_colour = load<uint16_t>(rdram, scene.palette);
    HARNESS_CHECK(within_one_step(pixel(kPiecesMiddle), first_colour), "the piece quad shows the palette's first colour");
    // Every frame clears its buffer under the scissor the previous frame's render pass left
    // (0, 0)-(319, 239), whose lower-right edge is exclusive: the last column and row keep what
    // the buffer held before (zero here), the ones inside show the background lines.
    bool inside_edges = true, outside_edges = true;
    for (uint32_t y = 0; y < 239; ++y) {
        inside_edges = inside_edges && frame_pixel(rdram, frame_buffer, 0, y) == kBackgroundLines &&
                       frame_pixel(rdram, frame_buffer, 318, y) == kBackgroundLines;
        outside_edges = outside_edges && frame_pixel(rdram, frame_buffer, 319, y) == 0;
    }
    for (uint32_t x = 0; x < 319; ++x) {
        inside_edges = inside_edges && frame_pixel(rdram, frame_buffer, x, 0) == kBackgroundLines &&
                       frame_pixel(rdram, frame_buffer, x, 238) == kBackgroundLines;
        outside_edges = outside_edges && frame_pixel(rdram, frame_buffer, x, 239) == 0;
    }
    HARNESS_CHECK(inside_edges, "the background lines reach the scissor's edges");
    HARNESS_CHECK(outside_edges && frame_pixel(rdram, frame_buffer, 319, 239) == 0, "the scissor leaves the last column and row alone");

    std::vector<ScenePixel> uniform(std::begin(kCorners), std::end(kCorners));
    uniform.push_back(kPiecesMiddle);
    const auto colour = [](uint16_t c5551) {
        const auto c = harness::rgba5551_rgb(c5551);
        return std::array<double, 3>{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
    };
    const auto shows_frame = [&](const harness::WindowImage& image) {
        if (image.width < 640 || image.height < 480) return false;
        for (const ScenePixel& p : uniform)
            if (!harness::within(image.at(2 * p.x + 1, 2 * p.y + 1), colour(pixel(p)), 2.0)) return false;
        return !harness::within(image.at(2 * kQuadMiddle.x + 1, 2 * kQuadMiddle.y + 1), colour(kBackgroundLines), 2.0);
    };
    // The two buffers differ at the edges: the first frame cleared the first one in full, before
    // any scissor was set. The window must come to show the one the video interface shows, which
    // is the last frame's.
    const uint32_t shown = n64os::osVirtualToPhysical(n64os::osViGetCurrentFramebuffer()) | 0x80000000u;
    HARNESS_CHECK(shown == frame_buffer, "the video interface shows the last frame's buffer");
    const auto shows_edges = [&](const harness::WindowImage& image) {
        const EdgeDifference d = window_edge_difference(image, rdram, shown);
        return d.pixels != 0 && d.wrong == 0;
    };
    // Between two looks the thread waits for a retrace, not for host time, so that the game's
    // other threads (its scheduler among them) keep running.
    harness::WindowImage shot;
    const unsigned long window = harness::x11_window_of(harness::shell_window());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // only a failing run waits it out
    while (window != 0 && std::chrono::steady_clock::now() < limit) {
        if (harness::capture_window(window, shot) && shows_frame(shot) && shows_edges(shot)) break;
        harness::wait_for_retrace(rdram, ctx, slot, message);
    }
    HARNESS_CHECK(shows_frame(shot), "the window shows the frame's colours at the scene's pixels");
    {
        const EdgeDifference d = window_edge_difference(shot, rdram, shown);
        char text[240];
        std::snprintf(text, sizeof text,
                      "window edges show frame buffer 0x%08X: %zu of %zu pixels differ, first at (%u, %u): %u,%u,%u for 0x%04X", shown,
                      d.wrong, d.pixels, d.x, d.y, d.got[0], d.got[1], d.got[2], d.want);
        HARNESS_CHECK(d.pixels != 0 && d.wrong == 0, text);
    }
    if (!out.empty() && shot.width != 0) harness::save_png(out / "game_gfx_objects_window.png", shot.width, shot.height, shot.rgb);
    char text[160];
    std::snprintf(text, sizeof text, "[game] last frame read back (quad 0x%04X, pieces 0x%04X)", pixel(kQuadMiddle),
                  pixel(kPiecesMiddle));
    harness::note(text);
}

void scenario_main(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = game::sysmain_startup(rdram, ctx, a0(ctx));
    call(func_80098820, rdram, ctx);
    call(func_80098868, rdram, ctx);
    HARNESS_CHECK(load_layer_set(rdram, ctx) == 2, "a layer set of two layers loaded from the ROM");
    HARNESS_CHECK(LayerObjects(rdram, 1)[GfxObject::map_width] == 3, "the second layer took its own strip map");
    const Scene scene = build_scene(rdram, ctx);
    // As a game mode's entry sets them before its loop.
    DrawListFlags(rdram) = 0u;
    DrawListFlagMask(rdram) = 0xFFFFFFFFu;
    HARNESS_CHECK(call(func_800A41B4, rdram, ctx, {8u}) != -1, "a prepared-list pool");
    std::vector<uint32_t> lights(10, 0x40404000u);
    const uint32_t light_data = alloc(rdram, ctx, 40);
    for (uint32_t i = 0; i < 10; ++i) store<uint32_t>(rdram, light_data + 4 * i, lights[i]);
    call(func_800A5624, rdram, ctx, {2u, light_data});
    call(func_800A57C4, rdram, ctx, {994u, 1000u, 0u, 192u, 255u, 255u});

    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    Checks c;
    const int frames = g_on_window ? kShellFrames : kFrames;
    if (g_on_window) {
        call(func_800ABB58, rdram, ctx, {0u, 240u, kBackgroundLines});
        harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    uint32_t last_frame_buffer = 0;
    for (int f = 0; f < frames; ++f) {
        harness::begin_frame(rdram, ctx, slot, message);
        const float phase = static_cast<float>(f % 60);
        place_and_add(rdram, ctx, GfxObjectList(rdram), 40.0f + phase);
        place_and_add(rdram, ctx, scene.quad, 80.0f - phase);
        place_and_add(rdram, ctx, scene.piece_quad, 60.0f);
        place_and_add(rdram, ctx, scene.dl_object, 50.0f);
        call(MtxUtil_PushIdentity, rdram, ctx);
        for (int i = 0; i < 2; ++i) call(func_800A42C8, rdram, ctx, {scene.model, 8u});
        call(MtxUtil_Pop, rdram, ctx);
        call(func_8009A664, rdram, ctx, {MainDisplayListCursor.addr});
        // The second pass of the frame, after the alternative preamble.
        call(func_800BE684, rdram, ctx);
        place_and_add(rdram, ctx, scene.quad, 30.0f);
        call(func_8009A664, rdram, ctx, {MainDisplayListCursor.addr});
        call(Main_GfxFullSync, rdram, ctx);
        last_frame_buffer = DrawFrameBuffer(rdram);

        const uint32_t start = MainDisplayListStart(rdram), end = MainDisplayListCursor(rdram);
        const uint32_t buffer = display_list_buffer_of(start);
        if (buffer == 0 || end > buffer + kDisplayListBufferSize || load<uint32_t>(rdram, end - 8) != 0xB8000000u) {
            ++c.list_failures;
        }
        c.longest = std::max(c.longest, end - start);
        if (frame_scratch_end(rdram, FrameScratchCursor(rdram)) == 0) ++c.scratch_failures;
        const size_t triangles = count_triangles(rdram, start, end);
        if (f == 0) c.triangles = triangles;
        if (triangles != c.triangles) ++c.triangle_failures;
        if (call(CreateGfxTask, rdram, ctx, {start, end - start}) == 0) ++c.posted;
        call(Update_ControllerRaw, rdram, ctx);
        call(func_80099450, rdram, ctx);
    }

    // Chain of four (2 each), 64 x 64 at 8 bits in two strips (4), three pieces (6), twice the
    // 64 x 64 quad's second pass (4): drawn by camera 3 only.
    HARNESS_CHECK(c.triangles == 4 * 2 + 4 + 6 + 4, "each frame draws the scene's triangles");
    HARNESS_CHECK(c.triangle_failures == 0, "every frame draws the same triangles");
    HARNESS_CHECK(c.posted == frames, "every frame's task was accepted");
    HARNESS_CHECK(c.list_failures == 0, "every list ends inside its 32 KiB buffer");
    HARNESS_CHECK(c.scratch_failures == 0, "every vertex lies inside the frame's scratch block");
    char text[160];
    std::snprintf(text, sizeof(text), "[game] gfx frames %d, longest list %u bytes, %zu triangles a frame", frames,
                  c.longest, c.triangles);
    harness::note(text);
    harness::note("[game] graphics objects checks done");
    if (g_on_window) {
        // The last frame must be drawn and shown before it is read back: on a busy host its task
        // may not have started when the previous one ends.
        harness::wait_for_frames_shown(rdram, ctx, slot, message);
        check_last_frame(rdram, ctx, slot, message, last_frame_buffer, scene);
    }
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

std::vector<harness::Function> image_functions() { return harness::game_functions({{kSysMainAddress, scenario_main}}); }

void put_u16s(harness::RomBuilder& rom, uint32_t offset, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) bytes.push_back(static_cast<uint8_t>(w >> 8)), bytes.push_back(static_cast<uint8_t>(w));
    rom.put(offset, bytes);
}

}  // namespace

HARNESS_SCENARIO(game_gfx_objects) {
    harness::Scenario s;
    s.functions = image_functions();
    s.build_rom = [] {
        harness::RomBuilder rom;
        rom.put_u32(harness::code_rom_offset + (0x800E8CBC - harness::entry_address), 1);
        // The game's constants the frame reads: the graphics objects', the maths module's (sine,
        // tangent) and the matrices' (the projection's field of view among them).
        for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                                  game::testing::resource_constant_words()}) {
            for (const auto& [addr, value] : words) rom.put_u32(harness::code_rom_offset + (addr - harness::entry_address), value);
        }
        // Two layers: 2 x 1 and 3 x 1 strips; one palette and one block unit of image.
        put_u16s(rom, kStreamRom, {2, 1, 0, 2, 1, 0, 1, 2, 3, 1, 3, 4, 5, 0, 0, 0});
        const uint32_t size = 512 + 2048;
        std::vector<uint8_t> asset = {'S', 'P', 'I', 'N', 0, 0, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
        asset.resize(8 + size, 0x11);
        rom.put(kImageRom, asset);
        harness::put_game_audio_image(rom, harness::code_rom_offset, harness::entry_address);
        harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address);
        // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
        for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(kStaticDisplayListsRom + entry, 0xB8000000u);
        return rom.build();
    };
    s.configure_runtime = harness::configure_audio_runtime;
    s.timeout_seconds = 60;
    return s;
}

HARNESS_SCENARIO(shell_game_gfx_objects) {
    g_on_window = true;
    return harness::on_shell_window(harness_scenario_game_gfx_objects());
}
