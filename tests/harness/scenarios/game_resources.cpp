// The game resources on the real OS emulation: after the game's own start-up (which registers
// the model and sprite areas and the 100-matrix pool) the scenario compiles a textured, lit
// model from a generated ROM and loads a two-part sprite. Each of 300 frames resets the matrix pool, emits the projection and
// a look-at view, draws the model, steps the sprite and adds its parts, renders the draw lists
// and hands the list to the scheduler.
//
// shell_game_resources draws the frames on the port shell's window through the renderer, with
// the modes and lights the real ROM's start-up lists would set: the last frame, read back from
// guest memory, is saved as a PNG; each sprite part's colour is checked at the pixels its
// position and image size give, and the model's lit colour inside the silhouette its matrices
// give.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "harness.h"

#include "game/system/controller.h"
#include "game/graphics/dl_objects.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/graphics/render_pass.h"
#include "game/system/scheduler_clients.h"
#include "game/system/section_table.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/loops/sysmain.h"
#include "game/system/sysmem.h"
#include "game_frames.h"
#include "game/testing/game_image.h"
#include "game/system/thread.h"
#include "game/graphics/screen_state.h"
#include "window_capture.h"

namespace {

using namespace game;
using Bytes = std::vector<uint8_t>;

constexpr int kFrames = 300;
// Frames of the run on the window (each one rendered), and the background lines' colour there.
constexpr int kShellFrames = 12;
constexpr uint16_t kBackgroundLines = 9u << 11 | 9u << 6 | 9u << 1 | 1u;
bool g_on_window = false;
// Where the sprite's parts stand: the first where it was loaded, the second moved right so both show.
constexpr float kSpriteX = 40.0f, kSpriteY = 30.0f, kSecondPartShift = 40.0f;
// Each image of the sprite is one 16 x 16 piece of one palette index.
constexpr uint32_t kImageSize = 16;
constexpr uint32_t image_index(uint16_t image) { return image * 17u; }
constexpr uint16_t palette_colour(uint32_t index) { return static_cast<uint16_t>(index * 0x0101 | 1); }
// The model on the window: a light from the eye's side and an ambient light (grey levels), the
// model's square turned about y by a degree a frame.
constexpr uint8_t kLight = 0x60, kAmbient = 0x20;
constexpr int8_t kLightDir[3] = {0, 0, 127};
constexpr uint32_t kSysMainAddress = 0x80000450;
constexpr uint32_t kModelRom = 0x6E3A40, kModelVirtual = 0x809F1260;
constexpr uint32_t kStreamRom = 0x6E4000, kTextureRom = 0x6E4100, kVertexRom = 0x6E4300;
constexpr uint32_t kTextureTableRom = 0x6F74C0, kVertexTableRom = 0x714D90;
constexpr uint32_t kSpriteRom = 0x0F27E0, kSpriteVirtual = 0x80400000;
constexpr uint32_t kSpriteTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                       0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
constexpr uint32_t kSpriteId = 0x42;
constexpr uint16_t kModelId = 3;

uint32_t sprite_rom(uint32_t table, uint32_t offset) { return kSpriteRom + (kSpriteTables[table] - kSpriteVirtual) + offset; }

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}
Bytes stored(const Bytes& data) {
    Bytes c = {'S', 'P', 'I', 'N'};
    put32(c, static_cast<uint32_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

struct Scene {
    uint32_t model = 0, lights = 0;
    uint32_t objects = 0, records = 0, parts = 0, view = 0;
};

Scene set_up(uint8_t* rdram, recomp_context* ctx) {
    Scene s;
    s.model = static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {uint32_t{kModelId}, 1u, 0u}));
    auto alloc = [&](uint32_t n) { return static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {n})); };
    s.objects = alloc(2 * GfxObject::kSize);
    s.records = alloc(2 * SpriteRecord::kSize);
    s.parts = alloc(8);
    s.view = alloc(48);
    // One directional light, then the ambient one.
    s.lights = alloc(32);
    const uint8_t lights[32] = {kLight, kLight, kLight, 0, kLight, kLight, kLight, 0,
                                static_cast<uint8_t>(kLightDir[0]), static_cast<uint8_t>(kLightDir[1]),
                                static_cast<uint8_t>(kLightDir[2]), 0, 0, 0, 0, 0,
                                kAmbient, kAmbient, kAmbient, 0, kAmbient, kAmbient, kAmbient, 0};
    for (uint32_t i = 0; i < 32; ++i) store<uint8_t>(rdram, s.lights + i, lights[i]);
    store<uint32_t>(rdram, s.parts, s.objects);
    store<uint32_t>(rdram, s.parts + 4, s.records);
    for (uint32_t i = 0; i < 2; ++i) call(func_80099E2C, rdram, ctx, {s.objects + GfxObject::kSize * i});
    call(func_800B1B3C, rdram, ctx, {s.parts, s.parts + 4, 2u});
    // Target at the origin, eye 100 in front, no scaling, y up.
    const float view[12] = {0, 0, 0, 0, 0, 100, 1, 1, 1, 0, 1, 0};
    for (uint32_t i = 0; i < 12; ++i) store<float>(rdram, s.view + 4 * i, view[i]);
    return s;
}

struct Checks {
    int posted = 0, list_failures = 0, command_failures = 0, step_failures = 0;
    int images = 0;
    uint32_t last_image = 0;
};

bool has(uint8_t* rdram, uint32_t start, uint32_t end, uint32_t w0, uint32_t w1) {
    for (uint32_t a = start; a < end; a += 8) {
        if (load<uint32_t>(rdram, a) == w0 && load<uint32_t>(rdram, a + 4) == w1) return true;
    }
    return false;
}

// What the real ROM's start-up lists set before a model draws (the harness ROM has none): one
// cycle, an opaque surface, the shade as the colour, smooth lit shading and the scene's lights.
void put_model_modes(uint8_t* rdram, const Scene& scene) {
    const uint32_t lights = scene.lights & 0x1FFFFFFFu;
    const uint32_t words[][2] = {
        {0xBA001402u, 0u},                  // one cycle
        {0xB900031Du, 0x0F0A4000u},         // opaque surface
        {0xFCFFFFFFu, 0xFFFE793Cu},         // shade only
        {0xB6000000u, 0xFFFFFFFFu},         // every geometry mode off
        {0xB7000000u, 0x00020204u},         // shade, smooth shading, lighting
        {0xBC000002u, 0x80000000u + 2 * 32},  // one light
        {0x03860010u, lights},
        {0x03880010u, lights + 16},
    };
    uint32_t cursor = MainDisplayListCursor(rdram);
    for (const auto& w : words) {
        store<uint32_t>(rdram, cursor, w[0]);
        store<uint32_t>(rdram, cursor + 4, w[1]);
        cursor += 8;
    }
    MainDisplayListCursor(rdram) = cursor;
}

uint16_t frame_pixel(uint8_t* rdram, uint32_t frame_buffer, uint32_t x, uint32_t y) {
    return load<uint16_t>(rdram, frame_buffer + 2 * (320 * y + x));
}

// The screen box a part covers: a unit is a pixel at the view distance, x grows to the right and
// y upwards from the screen's middle, and the part's image hangs from there: its piece's first
// row at the top, growing right and down.
struct Box {
    int x0, y0, x1, y1;
};
Box part_box(float x, float y) {
    const int left = 160 + static_cast<int>(x), top = 120 - static_cast<int>(y);
    return {left, top, left + static_cast<int>(kImageSize), top + static_cast<int>(kImageSize)};
}

// A matrix of the frame's pool as the list hands it over: sixteen integer halves, then sixteen
// fraction halves, rows of a row-vector transform.
struct Matrix {
    double m[4][4];
};
Matrix pool_matrix(uint8_t* rdram, uint32_t physical) {
    const uint32_t at = physical | 0x80000000u;
    Matrix r;
    for (uint32_t i = 0; i < 16; ++i) {
        r.m[i / 4][i % 4] = load<int16_t>(rdram, at + 2 * i) + load<uint16_t>(rdram, at + 32 + 2 * i) / 65536.0;
    }
    return r;
}
std::array<double, 4> times(const std::array<double, 4>& v, const Matrix& m) {
    std::array<double, 4> r{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c] += v[k] * m.m[k][c];
    return r;
}

// The model in the last frame. Its silhouette: the compiled square's corners through the model,
// view and projection matrices the frame's list loads, onto the 320 x 240 screen. Inside it, away
// from the edges, the lit colour: per vertex the ambient plus the light times the normal's
// (unnormalised) cosine to the light after the model's turn about y, shaded between the vertices,
// within 10/255 (a 5-bit step and the shading's rounding). Outside it, the background.
int check_model(uint8_t* rdram, uint32_t frame_buffer, const Scene& scene, int last_frame, uint32_t half) {
    const uint32_t vertices = load<uint32_t>(rdram, scene.model + 64 + 4) | 0x80000000u;
    const Matrix projection = pool_matrix(rdram, half), view = pool_matrix(rdram, half + 64),
                 model = pool_matrix(rdram, half + 128);
    const double angle = static_cast<double>(last_frame % 360) * M_PI / 180.0;
    double corner[4][2];
    double darkest = 255.0, brightest = 0.0;
    for (uint32_t v = 0; v < 4; ++v) {
        const uint32_t at = vertices + 16 * v;
        std::array<double, 4> p = {static_cast<double>(load<int16_t>(rdram, at)), static_cast<double>(load<int16_t>(rdram, at + 2)),
                                   static_cast<double>(load<int16_t>(rdram, at + 4)), 1.0};
        p = times(times(times(p, model), view), projection);
        corner[v][0] = 160.0 + 160.0 * p[0] / p[3];
        corner[v][1] = 120.0 - 120.0 * p[1] / p[3];
        const double nx = load<int8_t>(rdram, at + 12), nz = load<int8_t>(rdram, at + 14);
        const double facing = (-nx * std::sin(angle) + nz * std::cos(angle)) * kLightDir[2] / (127.0 * 127.0);
        const double lit = std::min(255.0, kAmbient + kLight * std::max(0.0, facing));
        darkest = std::min(darkest, lit), brightest = std::max(brightest, lit);
    }
    // Signed distance inside the quad (positive inside), whichever way its corners turn.
    const auto inside_by = [&](double x, double y) {
        double area = 0;
        for (int i = 0; i < 4; ++i) area += corner[i][0] * corner[(i + 1) % 4][1] - corner[(i + 1) % 4][0] * corner[i][1];
        double d = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double* a = corner[i];
            const double* b = corner[(i + 1) % 4];
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            const double cross = (ex * (y - a[1]) - ey * (x - a[0])) / std::hypot(ex, ey);
            d = std::min(d, area > 0 ? cross : -cross);
        }
        return d;
    };
    int wrong = 0, inside_pixels = 0;
    for (uint32_t y = 60; y < 180; ++y) {
        for (uint32_t x = 100; x < 195; ++x) {
            const double d = inside_by(x + 0.5, y + 0.5);
            const uint16_t got = frame_pixel(rdram, frame_buffer, x, y);
            if (d > 2.0) {
                ++inside_pixels;
                const auto c = harness::rgba5551_rgb(got);
                for (uint8_t k : c) wrong += k < darkest - 10.0 || k > brightest + 10.0;
            } else if (d < -2.0 && got != kBackgroundLines) {
                ++wrong;
            }
        }
    }
    char text[200];
    std::snprintf(text, sizeof text, "[game] model frame read back (middle 0x%04X, lit %.1f to %.1f, %d pixels inside, %d wrong)",
                  frame_pixel(rdram, frame_buffer, 160, 120), darkest, brightest, inside_pixels, wrong);
    harness::note(text);
    return inside_pixels > 100 ? wrong : -1;
}

// The last frame as guest memory holds it, saved as a PNG: inside each part's box, away from its
// filtered edges, the colour of the part's image; around the parts, the background lines.
void check_last_frame(uint8_t* rdram, uint32_t frame_buffer, const Scene& scene, int last_frame, uint32_t half) {
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const auto c = harness::rgba5551_rgb(frame_pixel(rdram, frame_buffer, x, y));
            for (int k = 0; k < 3; ++k) rgb[3 * (320 * y + x) + k] = c[k];
        }
    }
    const std::filesystem::path out = harness::output_dir();
    if (!out.empty()) harness::save_png(out / "game_resources_frame.png", 320, 240, rgb);
    // The first part plays images 5 and 6, the second holds image 7.
    const struct {
        Box box;
        std::vector<uint16_t> colours;
    } parts[] = {
        {part_box(kSpriteX, kSpriteY), {palette_colour(image_index(5)), palette_colour(image_index(6))}},
        {part_box(kSpriteX + kSecondPartShift, kSpriteY), {palette_colour(image_index(7))}},
    };
    int wrong = 0;
    for (const auto& p : parts) {
        const uint16_t first = frame_pixel(rdram, frame_buffer, p.box.x0 + 2, p.box.y0 + 2);
        bool known = false;
        for (uint16_t c : p.colours) known = known || (first | 1) == (c | 1);
        if (!known) ++wrong;
        for (int y = p.box.y0 + 2; y < p.box.y1 - 2; ++y)
            for (int x = p.box.x0 + 2; x < p.box.x1 - 2; ++x)
                if (frame_pixel(rdram, frame_buffer, x, y) != first) ++wrong;
        for (const auto& [x, y] : {std::pair{p.box.x0 - 3, p.box.y0 + 8}, std::pair{p.box.x0 + 8, p.box.y0 - 3},
                                   std::pair{p.box.x0 + 8, p.box.y1 + 2}}) {
            if (frame_pixel(rdram, frame_buffer, x, y) != kBackgroundLines) ++wrong;
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "[game] sprite frame read back (part 0 0x%04X, part 1 0x%04X, %d wrong pixels)",
                  frame_pixel(rdram, frame_buffer, parts[0].box.x0 + 8, parts[0].box.y0 + 8),
                  frame_pixel(rdram, frame_buffer, parts[1].box.x0 + 8, parts[1].box.y0 + 8), wrong);
    harness::note(text);
    HARNESS_CHECK(wrong == 0, "each sprite part shows its image's colour at its pixels over the background");
    HARNESS_CHECK(check_model(rdram, frame_buffer, scene, last_frame, half) == 0,
                  "the model shows its lit colour inside its silhouette over the background");
}

void scenario_main(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = game::sysmain_startup(rdram, ctx, a0(ctx));
    HARNESS_CHECK(ModelAssetRomBase(rdram) == kModelRom && ModelAssetVirtualBase(rdram) == kModelVirtual &&
                      SpriteAssetRomBase(rdram) == kSpriteRom && SpriteAssetVirtualBase(rdram) == kSpriteVirtual &&
                      SpriteAssetTables(rdram, 0) == kSpriteTables[0] && SpriteAssetTables(rdram, 8) == kSpriteTables[8],
                  "the start-up registered the model and sprite areas this ROM is laid out for");
    call(func_80098820, rdram, ctx);
    call(func_80098868, rdram, ctx);
    const Scene scene = set_up(rdram, ctx);
    // G_TEXTURE, the texture's seven, G_VTX, two triangles, G_ENDDL.
    HARNESS_CHECK(heap_block_room(rdram, scene.model) == 12 * 8, "the model compiled from the ROM into twelve commands");
    HARNESS_CHECK(load<uint32_t>(rdram, scene.model + 8) == 0xFD100000u, "the model loads its texture");
    HARNESS_CHECK(load<int8_t>(rdram, (load<uint32_t>(rdram, scene.model + 64 + 4) | 0x80000000u) + 14) > 0,
                  "the lit model's vertices carry normals");
    HARNESS_CHECK(call(func_800B202C, rdram, ctx,
                       {scene.parts, scene.parts + 4, kSpriteId, 1u, float_bits(kSpriteX), float_bits(kSpriteY), 0u}) == 2,
                  "the two-part sprite loaded");
    if (g_on_window) {
        store<float>(rdram, scene.objects + GfxObject::kSize + GfxObject::pos(0).offset, kSpriteX + kSecondPartShift);
        call(func_800ABB58, rdram, ctx, {0u, 240u, kBackgroundLines});
        harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    DrawListFlags(rdram) = 0u;
    DrawListFlagMask(rdram) = 0xFFFFFFFFu;

    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    Checks c;
    const int frames = g_on_window ? kShellFrames : kFrames;
    uint32_t last_frame_buffer = 0, last_half = 0;
    for (int f = 0; f < frames; ++f) {
        harness::begin_frame(rdram, ctx, slot, message);
        call(func_800B1250, rdram, ctx, {MainDisplayListCursor.addr, scene.view, 0u});
        call(MtxUtil_TranslateLocal, rdram, ctx, {0.0f, 0.0f, float_bits(-20.0f)});
        call(MtxUtil_RotateY, rdram, ctx, {static_cast<float>(f % 360)});
        if (g_on_window) put_model_modes(rdram, scene);
        call(func_800B18C4, rdram, ctx, {MainDisplayListCursor.addr, scene.model, 1u});
        if (call(func_800B2748, rdram, ctx, {scene.parts, scene.parts + 4}) != 2) ++c.step_failures;
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t o = scene.objects + GfxObject::kSize * i;
            // The game adds the view distance to every depth and its projection looks down
            // negative z: on the window the parts stand on the far side of the eye, at the view
            // distance, where a unit is a pixel.
            if (g_on_window) store<float>(rdram, o + GfxObject::pos(2).offset, -2.0f * ViewOffset.z(rdram));
            call(MtxUtil_PushIdentity, rdram, ctx);
            call(func_8009A14C, rdram, ctx, {o});
            call(func_800997D8, rdram, ctx, {o});
            call(MtxUtil_Pop, rdram, ctx);
        }
        const uint32_t image = load<uint32_t>(rdram, scene.objects + GfxObject::texture.offset);
        if (image != c.last_image) ++c.images, c.last_image = image;
        call(func_8009A664, rdram, ctx, {MainDisplayListCursor.addr});
        call(Main_GfxFullSync, rdram, ctx);
        last_frame_buffer = DrawFrameBuffer(rdram);

        const uint32_t start = MainDisplayListStart(rdram), end = MainDisplayListCursor(rdram);
        const uint32_t buffer = display_list_buffer_of(start);
        if (buffer == 0 || end > buffer + kDisplayListBufferSize || load<uint32_t>(rdram, end - 8) != 0xB8000000u) {
            ++c.list_failures;
        }
        const uint32_t half = ModelMatrixHalf(rdram) & 0x1FFFFFFFu;
        last_half = half;
        // Near 10 and far 1000 normalise to 131072 / 1010.
        const bool commands = has(rdram, start, end, 0xBC00000Eu, 129u) &&
                              has(rdram, start, end, 0x01030040u, half) && has(rdram, start, end, 0x01020040u, half + 64) &&
                              has(rdram, start, end, 0x01040040u, half + 128) &&
                              has(rdram, start, end, 0x06000000u, scene.model & 0x1FFFFFFFu) && ModelMatrixUsed(rdram) == 3;
        if (!commands) ++c.command_failures;
        if (call(CreateGfxTask, rdram, ctx, {start, end - start}) == 0) ++c.posted;
        call(Update_ControllerRaw, rdram, ctx);
        call(func_80099450, rdram, ctx);
    }
    HARNESS_CHECK(c.posted == frames, "every frame's task was accepted");
    HARNESS_CHECK(c.list_failures == 0, "every list ends inside its 32 KiB buffer");
    HARNESS_CHECK(c.command_failures == 0, "every frame has its projection, view and model from this frame's pool half");
    HARNESS_CHECK(c.step_failures == 0, "both sprite parts stepped every frame");
    HARNESS_CHECK(c.images > (g_on_window ? 2 : 10), "the sprite's first part changed its image as it played");
    char text[160];
    std::snprintf(text, sizeof(text), "[game] resource frames %d, %d sprite image changes", frames, c.images);
    harness::note(text);
    harness::note("[game] resources checks done");
    if (g_on_window) {
        // The last frame must be drawn and shown before it is read back.
        harness::wait_for_frames_shown(rdram, ctx, slot, message);
        check_last_frame(rdram, last_frame_buffer, scene, frames - 1, last_half);
    }
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

std::vector<harness::Function> image_functions() { return harness::game_functions({{kSysMainAddress, scenario_main}}); }

void put_words(harness::RomBuilder& rom, const std::vector<std::pair<uint32_t, uint32_t>>& words) {
    for (const auto& [addr, value] : words) rom.put_u32(harness::code_rom_offset + (addr - harness::entry_address), value);
}

void put_model(harness::RomBuilder& rom) {
    // Texture 0 (8 x 8), vertex block 0 (a square of four), and model 3 using both.
    Bytes texels;
    for (uint32_t i = 0; i < 64; ++i) put16(texels, static_cast<uint16_t>(0xF801 + i * 0x42));
    rom.put(kTextureRom, stored(texels));
    rom.put_u32(kTextureTableRom, kModelVirtual + (kTextureRom - kModelRom));
    Bytes vertices;
    for (const auto& v : {std::array<int16_t, 5>{-10, -10, 0, 0, 0}, std::array<int16_t, 5>{10, -10, 0, 256, 0},
                          std::array<int16_t, 5>{10, 10, 0, 256, 256}, std::array<int16_t, 5>{-10, 10, 0, 0, 256}}) {
        for (int16_t x : v) put16(vertices, static_cast<uint16_t>(x));
    }
    rom.put(kVertexRom, stored(vertices));
    rom.put_u32(kVertexTableRom, kModelVirtual + (kVertexRom - kModelRom));
    const Bytes stream = {3, 0, 0, 0, 8, 8, 2, 0x30, 0, 0, 0, 0, 1, 0, 0, 0x12, 1, 0, 0, 0x23};
    rom.put(kStreamRom, stored(stream));
    put_words(rom, {{ModelTable + 4u * kModelId, kModelVirtual + (kStreamRom - kModelRom)}});
}

void put_sprite(harness::RomBuilder& rom) {
    Bytes headers;
    put32(headers, kSpriteId);
    put32(headers, 0);
    headers.insert(headers.end(), {0, 0, 0, 0, 0, 0, 2, 0});
    headers.resize(0x9B40, 0xFF);
    rom.put(sprite_rom(0, 0), headers);
    Bytes parts;
    put16(parts, 0);
    put16(parts, 1);
    rom.put(sprite_rom(1, 0), parts);
    // Animation 0 cycles images 5 and 6, animation 1 holds image 7; four units a frame.
    struct F {
        uint16_t word;
        uint8_t target, time;
    };
    auto animation = [&](uint32_t index, uint32_t frames_offset, std::vector<F> frames) {
        Bytes a;
        put32(a, frames_offset);
        a.resize(16, 0);
        a.insert(a.end(), {static_cast<uint8_t>(frames.size()), 0, 0, 0});
        rom.put(sprite_rom(2, 20 * index), a);
        Bytes t;
        for (const F& f : frames) {
            put16(t, f.word);
            t.insert(t.end(), {f.target, 0xFF, f.time, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        }
        rom.put(sprite_rom(3, frames_offset), t);
    };
    animation(0, 0, {{5, 0xFF, 4}, {6, 0xFF, 4}, {0x8000, 0, 0}});
    animation(1, 0x40, {{7, 0xFF, 8}, {0x8000, 0, 0}});
    for (uint16_t n : {5, 6, 7}) {
        Bytes e;
        put32(e, 0x200u * n);
        e.insert(e.end(), {16, 16, 0, 0});
        rom.put(sprite_rom(4, 8u * n), e);
        // The game draws sprite images as piece streams: one 16 x 16 piece of one index, then the
        // end marker.
        Bytes piece;
        for (uint16_t v : {0, 0, 16, 16}) put16(piece, v);
        piece.insert(piece.end(), 256, static_cast<uint8_t>(n * 17));
        put16(piece, 0x8000);
        put16(piece, 0);
        rom.put(sprite_rom(5, 0x200u * n), stored(piece));
    }
    Bytes palette;
    for (uint32_t i = 0; i < 256; ++i) put16(palette, static_cast<uint16_t>(i * 0x0101 | 1));
    rom.put(sprite_rom(6, 512), palette);
}

}  // namespace

HARNESS_SCENARIO(game_resources) {
    harness::Scenario s;
    s.functions = image_functions();
    s.build_rom = [] {
        harness::RomBuilder rom;
        put_words(rom, {{0x800E8CBC, 1}});
        put_words(rom, game::testing::graphics_constant_words());
        put_words(rom, game::testing::math_constant_words());
        put_words(rom, game::testing::resource_constant_words());
        put_model(rom);
        put_sprite(rom);
        // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
        for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
        harness::put_game_audio_image(rom, harness::code_rom_offset, harness::entry_address);
        harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address);
        return rom.build();
    };
    s.configure_runtime = harness::configure_audio_runtime;
    s.timeout_seconds = 90;
    return s;
}

HARNESS_SCENARIO(shell_game_resources) {
    g_on_window = true;
    return harness::on_shell_window(harness_scenario_game_resources());
}
