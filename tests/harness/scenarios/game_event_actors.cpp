// The event actors on the real runtime and area loader. The new game enters (1, 1) with event
// 500, whose program plays script (600, 0, 0) in area (2, 1). The script sets up a sprite
// figure (actor 5) from a generated sprite, starts its motion, walks it right with 0xC015 and
// holds itself on 0xC00A until the figure reaches x 0, stops it there, fades it out and waits
// for the fade, shows the master actor's text sprite with a line that carries the completion
// percentage, sets up the view's pivot, the viewpoint at z -500 and model 0x4005 of two nodes
// (two squares of the ROM's model area, each of one texture's colour), waits 30 ticks and ends.
// A checker thread follows each step in guest memory, frame by frame.
//
// shell_game_event_actors draws the same run on the port shell's window through the renderer,
// over a background of one known colour, with the effects' clock held at one step a frame. The
// area's process names three frames to read back from the frame buffer, each once no task is in
// flight (the loop held meanwhile, so nothing draws over it): one mid-walk, where the figure's
// 16 x 16 image shows its palette colour inside the box its position gives and the background
// around it and where it started; one part-way through the fade, where the image's colour is
// blended over the background at the part's alpha; one with the text sprite shown, where the
// faded figure leaves the background in its box and around it; and one with the model, where
// each node's square, carried through the matrices and viewport that frame's display list
// loads, shows its texture's colour inside and the background around it and between the two.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "game_frames.h"

#include "game/events/actor_slots.h"
#include "game/events/event_actors.h"
#include "game/events/event_data.h"
#include "game/events/script.h"
#include "game/graphics/display_list.h"
#include "game/graphics/screen_state.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/loops/process.h"
#include "game/resources/model_matrices.h"
#include "game/rules/event_flags.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler_clients.h"
#include "game/system/thread.h"
#include "game/testing/area_world.h"
#include "game/testing/game_image.h"
#include "game/testing/model_data.h"

namespace {

using namespace game;
using game::testing::AreaWorld;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kNewGameType = 40;
constexpr uint32_t kNewGameInit = 0x800FFF00, kNewGameUpdate = 0x800FFF10, kChecker = 0x800FFF20;
constexpr int32_t kCheckerPriority = 20;
constexpr uint16_t kFigure = 5, kModel = 0x4005;
constexpr int16_t kStartX = -100, kViewZ = -500;
constexpr uint32_t kModelEntries = 0x800DA000u;  // the model's entry list, in the game data
// The model: the actor in front of the eye, left of the text sprite, inside the view camera's
// scissor; its nodes two squares of the same vertex block one above the other, the first 1.5
// times larger, the second turned 45 degrees about z.
constexpr int16_t kModelX = -92, kModelY = 8, kModelZ = -100;
constexpr int16_t kSquareHalf = 10;
constexpr uint8_t kSquareTexels = 8;
struct ModelNodeFixture {
    uint16_t model;
    float y, rot_z, scale;
    uint16_t colour;  // its texture's texels (RGBA 5551)
};
constexpr ModelNodeFixture kModelNodes[2] = {{20, 33.0f, 0.0f, 1.5f, 0x07C1}, {21, -33.0f, 45.0f, 1.0f, 0x003F}};
constexpr char kLine[] = "DONE %d%%";

std::atomic<uint32_t> g_checker_slot{0};
bool g_on_window = false;

// On the window: the background every frame paints (RGBA 5551), the figure's image size and the
// palette colours its two images show (image n's pixels are index 17 n; palette entry i is
// i * 0x0101 | 1).
constexpr uint16_t kBackground = 0xF801;
constexpr int32_t kImageSize = 16;
constexpr uint16_t image_colour(uint16_t image) { return static_cast<uint16_t>((image * 17) * 0x0101 | 1); }
constexpr uint16_t kImageColours[2] = {image_colour(5), image_colour(6)};

void new_game_init(uint8_t* rdram, recomp_context* ctx) {
    static bool started = false;
    if (!started) {
        started = true;
        harness::start_retrace_thread(rdram, ctx, kChecker, kCheckerPriority, "checker", g_checker_slot);
        if (g_on_window) harness::show_game_frames(rdram, ctx, harness::kNtsc320Mode);
    }
    set_v0(ctx, 0);
}

GuestAddr actor_of(uint8_t* rdram, uint16_t id) {
    for (uint32_t i = 0; i < kEventActorSlotCount; ++i) {
        const GuestAddr a = EventActorSlots(rdram, i);
        if (a != 0 && View<EventActor>(rdram, a)[EventActor::id] == id && View<EventActor>(rdram, a)[EventActor::body] != 0u) return a;
    }
    return 0;
}
View<EventActorBody> body_of(uint8_t* rdram, GuestAddr a) { return {rdram, View<EventActor>(rdram, a)[EventActor::body]}; }
View<GfxObject> first_part_of(uint8_t* rdram, GuestAddr a) { return {rdram, body_of(rdram, a)[EventActorBody::parts]}; }
// An actor whose set-up has finished: a model's later nodes compile after its first is linked,
// and the compiles wait for their DMA, when other threads run.
bool set_up(uint8_t* rdram, GuestAddr a) { return a != 0 && (View<EventActor>(rdram, a)[EventActor::state] & actor_state::kSetUp) != 0; }

// A frame named for reading back: its buffer and the figure's state it was drawn with.
enum class Sample { kNone, kDrain, kWalk, kFade, kText, kModel };
// A model node as the held frame draws it: its square's corners on the screen.
struct ProjectedNode {
    std::array<std::array<double, 2>, 4> corner{};
    harness::ScreenRect scissor{};  // the view camera's, that it is drawn in
    bool found = false;
};
struct Held {
    std::atomic<Sample> kind{Sample::kNone};
    uint32_t buffer = 0, frame = 0;
    float x = 0, y = 0;
    int16_t alpha = 0;
    int waits = 0;
    // The text sprite as the text frame was drawn with it: its texture's texels and position.
    std::vector<uint8_t> text_texels;
    float text_x = 0, text_y = 0;
    std::array<ProjectedNode, 2> nodes{};
};
Held g_held;
bool g_walk_named = false, g_fade_named = false, g_text_named = false, g_model_named = false;
std::atomic<int> g_frames_checked{0};
uint32_t g_text_frames = 0, g_model_frames = 0;

void hold_frame(uint8_t* rdram, Sample kind) {
    g_held.buffer = ShownFrameBuffer(rdram);
    g_held.frame = FrameCounter(rdram);
    harness::hold_loop_frames(rdram);
    g_held.kind.store(kind);
}

// The part's box on the screen: a unit is a pixel, x grows to the right and y upwards from the
// screen's middle (moved by the view offset), and the image hangs from there.
harness::ScreenRect part_box(uint8_t* rdram, float x, float y) {
    const int32_t left = 160 + static_cast<int32_t>(std::lround(x + ViewOffset.x(rdram)));
    const int32_t top = 120 - static_cast<int32_t>(std::lround(y + ViewOffset.y(rdram)));
    return {left, top, left + kImageSize, top + kImageSize};
}

uint16_t pixel(uint8_t* rdram, uint32_t fb, int32_t x, int32_t y) {
    if (x < 0 || x >= 320 || y < 0 || y >= 240) return 0;
    return load<uint16_t>(rdram, fb + 2 * static_cast<uint32_t>(y * 320 + x));
}
// The low bit of a pixel is its coverage, not its colour.
bool same(uint16_t a, uint16_t b) { return (a | 1u) == (b | 1u); }

// The fixed-point matrices a display list loads: sixteen integer halves, then sixteen fraction
// halves, rows of a row-vector transform.
using Matrix = std::array<std::array<double, 4>, 4>;
constexpr Matrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Matrix fixed_matrix(uint8_t* rdram, GuestAddr at) {
    Matrix m{};
    for (uint32_t i = 0; i < 16; ++i) m[i / 4][i % 4] = load<int16_t>(rdram, at + 2 * i) + load<uint16_t>(rdram, at + 32 + 2 * i) / 65536.0;
    return m;
}
Matrix times(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Follows a frame's list for its matrices and viewport as the microcode keeps them (the lists it
// calls here load neither), up to its end; at each node list's call, carries the node's square
// through the modelview, the projection and the viewport onto the screen.
std::array<ProjectedNode, 2> project_nodes(uint8_t* rdram, GuestAddr list, const std::array<GuestAddr, 2>& node_lists) {
    std::array<ProjectedNode, 2> out{};
    Matrix projection = kIdentity, modelview = kIdentity;
    std::vector<Matrix> pushed;
    double scale[2] = {160, 120}, centre[2] = {160, 120};
    harness::ScreenRect scissor{0, 0, 320, 240};
    const std::vector<game::testing::ModelData::Vertex> square = game::testing::ModelData::square(kSquareHalf, kSquareTexels);
    for (GuestAddr a = list; a < list + kDisplayListBufferSize; a += 8) {
        const uint32_t w0 = load<uint32_t>(rdram, a), w1 = load<uint32_t>(rdram, a + 4);
        const uint32_t op = w0 >> 24, param = (w0 >> 16) & 0xFFu;
        if (op == 0xB8) break;
        if (op == 0x01) {
            const Matrix m = fixed_matrix(rdram, w1 | 0x80000000u);
            const bool to_projection = (param & 1u) != 0;
            if (!to_projection && (param & 4u) != 0) pushed.push_back(modelview);
            Matrix& target = to_projection ? projection : modelview;
            target = (param & 2u) != 0 ? m : times(m, target);
        } else if (op == 0xBD && !pushed.empty()) {
            modelview = pushed.back();
            pushed.pop_back();
        } else if (op == 0x03 && param == 0x80) {
            // Viewport scale and centre, in quarter pixels.
            for (uint32_t k = 0; k < 2; ++k) {
                scale[k] = load<int16_t>(rdram, (w1 | 0x80000000u) + 2 * k) / 4.0;
                centre[k] = load<int16_t>(rdram, (w1 | 0x80000000u) + 8 + 2 * k) / 4.0;
            }
        } else if (op == 0xED) {
            // Scissor edges, in quarter pixels.
            scissor = {static_cast<int32_t>((w0 >> 12) & 0xFFFu) / 4, static_cast<int32_t>(w0 & 0xFFFu) / 4,
                       static_cast<int32_t>((w1 >> 12) & 0xFFFu) / 4, static_cast<int32_t>(w1 & 0xFFFu) / 4};
        } else if (op == 0x06) {
            for (size_t n = 0; n < node_lists.size(); ++n) {
                if (node_lists[n] == 0 || (w1 & kPhysicalMask) != (node_lists[n] & kPhysicalMask)) continue;
                const Matrix clip = times(modelview, projection);
                for (size_t v = 0; v < 4; ++v) {
                    const std::array<double, 4> p = {static_cast<double>(square[v].x), static_cast<double>(square[v].y),
                                                     static_cast<double>(square[v].z), 1.0};
                    std::array<double, 4> q{};
                    for (int c = 0; c < 4; ++c)
                        for (int k = 0; k < 4; ++k) q[c] += p[k] * clip[k][c];
                    out[n].corner[v] = {centre[0] + scale[0] * q[0] / q[3], centre[1] - scale[1] * q[1] / q[3]};
                }
                out[n].scissor = scissor;
                out[n].found = true;
            }
        }
    }
    return out;
}

// The area's process, once a frame: on the window it holds the effects' clock, paints the
// background and names the frames to read back.
void new_game_update(uint8_t* rdram, recomp_context* ctx) {
    if (!g_on_window) return set_v0(ctx, 0);
    // Rendered frames take many retraces here: a frame step measured from them would walk and
    // fade the figure within a frame or two.
    FrameStep(rdram) = 1.0f;
    for (uint32_t band = 0; band < 4; ++band) call(func_800ABB58, rdram, ctx, {band * 60u, 60u, uint32_t{kBackground}});
    static harness::DrawnFrame drawn;
    const GuestAddr figure = actor_of(rdram, kFigure);
    if (g_held.kind.load() != Sample::kNone || figure == 0 || body_of(rdram, figure)[EventActorBody::parts] == 0u) return set_v0(ctx, 0);
    const View<EventActorBody> b = body_of(rdram, figure);
    const View<GfxObject> part = first_part_of(rdram, figure);
    const float x = part[GfxObject::pos(0)];
    const int16_t alpha = part[GfxObject::alpha];
    const GuestAddr master = actor_of(rdram, kMasterActorId);
    const bool text = master != 0 && (body_of(rdram, master)[EventActorBody::flags] & body_flag::kText) != 0;
    if (text) ++g_text_frames;
    const GuestAddr model = actor_of(rdram, kModel);
    if (set_up(rdram, model) && body_of(rdram, model)[EventActorBody::sprites] != 0u) ++g_model_frames;
    Sample want = Sample::kNone;
    // Both buffers hold the background (far from the figure's path) once the painted lines have
    // reached the frames.
    const bool painted = same(pixel(rdram, kColourBuffer0, 160, 40), kBackground) && same(pixel(rdram, kColourBuffer1, 160, 40), kBackground);
    if (!g_walk_named && painted && b[EventActorBody::action] == 0xE002 && x >= -76.0f && x <= -20.0f && alpha == 255) want = Sample::kWalk;
    if (!g_fade_named && (b[EventActorBody::flags] & body_flag::kFading) != 0 && alpha >= 100 && alpha <= 200) want = Sample::kFade;
    // A few frames in: the text sprite's two textures have both been drawn.
    if (!g_text_named && g_fade_named && text && g_text_frames >= 4 && alpha == 0) want = Sample::kText;
    // The same for the viewpoint and the model's two nodes.
    if (!g_model_named && g_text_named && g_model_frames >= 4) want = Sample::kModel;
    if (want == Sample::kNone || !harness::last_frame_drawn(rdram, drawn, false, [rdram] { hold_frame(rdram, Sample::kDrain); })) {
        return set_v0(ctx, 0);
    }
    g_held.x = x;
    g_held.y = part[GfxObject::pos(1)];
    g_held.alpha = alpha;
    if (want == Sample::kWalk) g_walk_named = true;
    if (want == Sample::kFade) g_fade_named = true;
    if (want == Sample::kModel) {
        g_model_named = true;
        // The frame to read was built in the other list buffer, which nothing writes while its
        // picture is held.
        const GuestAddr list = MainDisplayListBuffer(rdram) == kDisplayListBufferA ? kDisplayListBufferB : kDisplayListBufferA;
        const GuestAddr first = body_of(rdram, model)[EventActorBody::sprites];
        const GuestAddr second = View<ModelNode>(rdram, first)[ModelNode::next];
        g_held.nodes = project_nodes(rdram, list, {View<ModelNode>(rdram, first)[ModelNode::list].get(),
                                                   second != 0 ? View<ModelNode>(rdram, second)[ModelNode::list].get() : 0u});
    }
    if (want == Sample::kText) {
        g_text_named = true;
        // The script goes on while the frame waits to be read: the sprite is kept as drawn.
        const View<GfxObject> sprite(rdram, View<EventTextRecord>(rdram, body_of(rdram, master)[EventActorBody::text])[EventTextRecord::sprite]);
        const GuestAddr texture = sprite[GfxObject::texture];
        g_held.text_texels.assign(texture != 0 ? static_cast<size_t>(kTextSpriteWidth * kTextSpriteHeight) : 0, 0);
        for (size_t i = 0; i < g_held.text_texels.size(); ++i) g_held.text_texels[i] = load<uint8_t>(rdram, texture + static_cast<uint32_t>(i));
        g_held.text_x = sprite[GfxObject::pos(0)];
        g_held.text_y = sprite[GfxObject::pos(1)];
    }
    hold_frame(rdram, want);
    char text_note[120];
    std::snprintf(text_note, sizeof text_note, "[actors] holding the frames after frame %u (figure at x %.1f, alpha %d)", g_held.frame,
                  static_cast<double>(x), alpha);
    harness::note(text_note);
    set_v0(ctx, 0);
}

std::vector<uint16_t> frame_pixels(uint8_t* rdram, uint32_t fb) {
    std::vector<uint16_t> out(320 * 240);
    for (int32_t i = 0; i < 320 * 240; ++i) out[static_cast<size_t>(i)] = load<uint16_t>(rdram, fb + 2 * static_cast<uint32_t>(i));
    return out;
}
std::array<double, 3> rgb(uint16_t c) {
    const auto v = harness::rgba5551_rgb(c);
    return {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
}
// Within `tolerance` of 255 on each channel (a 5-bit step is 8).
bool looks(uint16_t got, const std::array<double, 3>& want, double tolerance) {
    return harness::within(harness::rgba5551_rgb(got), {want[0] / 255.0, want[1] / 255.0, want[2] / 255.0}, tolerance);
}
// Points around a box, four pixels out (past the filtered edge and a frame's step of the walk).
std::vector<std::pair<int32_t, int32_t>> around(const harness::ScreenRect& r) {
    const int32_t mx = (r.x0 + r.x1) / 2, my = (r.y0 + r.y1) / 2;
    return {{r.x0 - 5, my}, {r.x1 + 4, my}, {mx, r.y0 - 5}, {mx, r.y1 + 4}};
}

// Mid-walk: inside the figure's box, away from its filtered edges (and a frame's step either
// way), one of its images' colours; around it and where it started, the background.
void check_walk(uint8_t* rdram) {
    const uint32_t fb = g_held.buffer;
    harness::save_frame_png(frame_pixels(rdram, fb), "game_event_actors_walk.png");
    const harness::ScreenRect box = part_box(rdram, g_held.x, g_held.y);
    const uint16_t first = pixel(rdram, fb, box.x0 + 4, box.y0 + 4);
    int wrong = same(first, kImageColours[0]) || same(first, kImageColours[1]) ? 0 : 1, inside = 0;
    for (int32_t y = box.y0 + 4; y < box.y1 - 4; ++y) {
        for (int32_t x = box.x0 + 4; x < box.x1 - 4; ++x) {
            ++inside;
            wrong += !same(pixel(rdram, fb, x, y), first);
        }
    }
    auto outside = around(box);
    const harness::ScreenRect start = part_box(rdram, kStartX, g_held.y);
    outside.push_back({(start.x0 + start.x1) / 2, (start.y0 + start.y1) / 2});
    int background_wrong = 0;
    for (const auto& [x, y] : outside) background_wrong += !same(pixel(rdram, fb, x, y), kBackground);
    char text[220];
    std::snprintf(text, sizeof text,
                  "[actors] walk frame read back: figure at x %.1f, box (%d, %d)-(%d, %d) shows 0x%04X, %d of %d inside wrong, %d of %zu around wrong",
                  static_cast<double>(g_held.x), box.x0, box.y0, box.x1, box.y1, first, wrong, inside, background_wrong, outside.size());
    harness::note(text);
    HARNESS_CHECK(wrong == 0, "mid-walk the figure shows its image's palette colour inside its box");
    HARNESS_CHECK(background_wrong == 0, "around the walking figure and where it started, the background shows");
}

// Part-way through the fade: inside the box, an image's colour over the background at the part's
// alpha; around it, the background.
void check_fade(uint8_t* rdram) {
    const uint32_t fb = g_held.buffer;
    harness::save_frame_png(frame_pixels(rdram, fb), "game_event_actors_fade.png");
    const harness::ScreenRect box = part_box(rdram, g_held.x, g_held.y);
    const double a = g_held.alpha / 255.0;
    std::array<std::array<double, 3>, 2> want{};
    for (uint32_t k = 0; k < 2; ++k) {
        const auto image = rgb(kImageColours[k]), ground = rgb(kBackground);
        for (uint32_t i = 0; i < 3; ++i) want[k][i] = image[i] * a + ground[i] * (1.0 - a);
    }
    int wrong = 0, inside = 0;
    for (int32_t y = box.y0 + 4; y < box.y1 - 4; ++y) {
        for (int32_t x = box.x0 + 4; x < box.x1 - 4; ++x) {
            ++inside;
            const uint16_t got = pixel(rdram, fb, x, y);
            wrong += !looks(got, want[0], 14.0) && !looks(got, want[1], 14.0);
        }
    }
    int background_wrong = 0;
    for (const auto& [x, y] : around(box)) background_wrong += !same(pixel(rdram, fb, x, y), kBackground);
    const uint16_t middle = pixel(rdram, fb, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    char text[240];
    std::snprintf(text, sizeof text,
                  "[actors] fade frame read back: alpha %d, middle 0x%04X, want (%.0f, %.0f, %.0f) or (%.0f, %.0f, %.0f), %d of %d inside wrong, %d around wrong",
                  g_held.alpha, middle, want[0][0], want[0][1], want[0][2], want[1][0], want[1][1], want[1][2], wrong, inside, background_wrong);
    harness::note(text);
    HARNESS_CHECK(g_held.alpha > 0 && g_held.alpha < 255 && wrong == 0, "part-way through the fade the figure's colour is blended over the background at its alpha");
    HARNESS_CHECK(background_wrong == 0, "around the fading figure, the background shows");
}

// The master actor's text sprite: its texture's ink (texels other than 0 and the paper, whose
// palette entry is cleared) shows over the background on the screen, where the sprite's position
// puts its middle (found within a few pixels, as the screen's rounding may move it), and the
// background shows through the paper around the glyphs.
void check_text_sprite(uint8_t* rdram, uint32_t fb) {
    constexpr uint8_t kPaper = 16;
    constexpr int32_t kSlack = 10;
    HARNESS_CHECK(!g_held.text_texels.empty(), "the text sprite had its texture when its frame was held");
    if (g_held.text_texels.empty()) return;
    const int32_t w = static_cast<int32_t>(kTextSpriteWidth), h = static_cast<int32_t>(kTextSpriteHeight);
    auto ink = [&](int32_t u, int32_t v) {
        if (u < 0 || v < 0 || u >= w || v >= h) return false;
        const uint8_t t = g_held.text_texels[static_cast<size_t>(v * w + u)];
        return t != 0 && t != kPaper;
    };
    const int32_t left = 160 + static_cast<int32_t>(std::lround(g_held.text_x - w / 2.0f + ViewOffset.x(rdram)));
    const int32_t top = 120 - static_cast<int32_t>(std::lround(g_held.text_y + h / 2.0f + ViewOffset.y(rdram)));
    std::vector<std::pair<int32_t, int32_t>> inked_texels;
    for (int32_t v = 0; v < h; ++v)
        for (int32_t u = 0; u < w; ++u)
            if (ink(u, v)) inked_texels.push_back({u, v});
    const int inked = static_cast<int>(inked_texels.size());
    int best = -1, best_dx = 0, best_dy = 0;
    for (int32_t dy = -kSlack; dy <= kSlack; ++dy) {
        for (int32_t dx = -kSlack; dx <= kSlack; ++dx) {
            int shown = 0;
            for (const auto& [u, v] : inked_texels) shown += !same(pixel(rdram, fb, left + dx + u, top + dy + v), kBackground) ? 1 : 0;
            if (shown > best) {
                best = shown;
                best_dx = dx;
                best_dy = dy;
            }
        }
    }
    // Paper texels away from any ink show the background.
    int paper = 0, paper_wrong = 0;
    for (int32_t v = 0; v < h; v += 2) {
        for (int32_t u = 0; u < w; u += 2) {
            bool near = false;
            for (int32_t e = -2; e <= 2 && !near; ++e)
                for (int32_t f = -2; f <= 2 && !near; ++f) near = ink(u + f, v + e);
            const int32_t x = left + best_dx + u, y = top + best_dy + v;
            if (near || x < 0 || x >= 320 || y < 0 || y >= 240) continue;
            ++paper;
            paper_wrong += !same(pixel(rdram, fb, x, y), kBackground) ? 1 : 0;
        }
    }
    char text[220];
    std::snprintf(text, sizeof text, "[actors] text sprite read back: %d ink texels, %d show at (%d, %d) moved by (%d, %d); %d of %d paper points off the background",
                  inked, best, left, top, best_dx, best_dy, paper_wrong, paper);
    harness::note(text);
    HARNESS_CHECK(inked > 0 && 10 * best >= 9 * inked, "the text sprite's ink shows over the background");
    HARNESS_CHECK(paper > 0 && paper_wrong == 0, "the background shows through the text sprite's paper");
}

// With the text sprite shown: the figure, faded out where it stands, leaves the background in
// its box and around it.
void check_text(uint8_t* rdram) {
    const uint32_t fb = g_held.buffer;
    harness::save_frame_png(frame_pixels(rdram, fb), "game_event_actors_text.png");
    const harness::ScreenRect box = part_box(rdram, g_held.x, g_held.y);
    int wrong = 0, checked = 0;
    for (int32_t y = box.y0 - 4; y < box.y1 + 4; ++y) {
        for (int32_t x = box.x0 - 4; x < box.x1 + 4; ++x) {
            ++checked;
            wrong += !same(pixel(rdram, fb, x, y), kBackground);
        }
    }
    char text[200];
    std::snprintf(text, sizeof text, "[actors] faded frame read back: figure at x %.1f, alpha %d, %d of %d pixels of its box and around it off the background",
                  static_cast<double>(g_held.x), g_held.alpha, wrong, checked);
    harness::note(text);
    HARNESS_CHECK(wrong == 0, "once faded out, the figure's place shows the background");
    check_text_sprite(rdram, fb);
}

// The model: inside each node's square, away from its filtered edges, its texture's colour (lit
// by the view's white ambient light alone); in a band around each square and between the two,
// the background.
void check_model(uint8_t* rdram) {
    const uint32_t fb = g_held.buffer;
    harness::save_frame_png(frame_pixels(rdram, fb), "game_event_actors_model.png");
    int inside[2] = {0, 0}, wrong = 0, around = 0, around_wrong = 0;
    bool placed = true, as_placed = true, in_scissor = true;
    char text[260];
    std::string where;
    for (size_t n = 0; n < 2; ++n) {
        const ProjectedNode& node = g_held.nodes[n];
        if (!node.found) {
            placed = false;
            continue;
        }
        const auto& c = node.corner;
        double area = 0;
        for (int i = 0; i < 4; ++i) area += c[i][0] * c[(i + 1) % 4][1] - c[(i + 1) % 4][0] * c[i][1];
        // Signed distance from the square's edges, positive inside, whichever way the corners turn.
        auto inside_by = [&](double x, double y) {
            double d = 1e9;
            for (int i = 0; i < 4; ++i) {
                const auto& a = c[i];
                const auto& b = c[(i + 1) % 4];
                const double ex = b[0] - a[0], ey = b[1] - a[1];
                const double cross = (ex * (y - a[1]) - ey * (x - a[0])) / std::hypot(ex, ey);
                d = std::min(d, area > 0 ? cross : -cross);
            }
            return d;
        };
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const auto& p : c) {
            x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
        }
        // Where the fixture puts the square, apart from the game's matrices: the actor's position
        // plus the entry's offset, the square turned and scaled as the entry says, seen from the
        // eye at the origin through the frame's projection (its field of view at 4:3).
        const double focal = 1.0 / std::tan(static_cast<double>(ProjectionFov(rdram).get()) * M_PI / 360.0);
        const double pixels = 120.0 * focal / -kModelZ;  // per unit, on both axes
        const double turn = kModelNodes[n].rot_z * M_PI / 180.0;
        const double reach = kSquareHalf * kModelNodes[n].scale * (std::fabs(std::cos(turn)) + std::fabs(std::sin(turn))) * pixels;
        const double want_x = 160.0 + kModelX * pixels, want_y = 120.0 - (kModelY + kModelNodes[n].y) * pixels;
        as_placed = as_placed && std::fabs((x0 + x1) / 2 - want_x) < 1.0 && std::fabs((y0 + y1) / 2 - want_y) < 1.0 &&
                    std::fabs((x1 - x0) / 2 - reach) < 1.0 && std::fabs((y1 - y0) / 2 - reach) < 1.0;
        // The square lies inside the view camera's scissor, and so does the band read around it.
        const harness::ScreenRect& clip = node.scissor;
        in_scissor = in_scissor && x0 - 4 >= clip.x0 && y0 - 4 >= clip.y0 && x1 + 4 < clip.x1 && y1 + 4 < clip.y1;
        for (int32_t y = std::max(clip.y0, static_cast<int32_t>(y0) - 8); y <= std::min(clip.y1 - 1, static_cast<int32_t>(y1) + 8); ++y) {
            for (int32_t x = std::max(clip.x0, static_cast<int32_t>(x0) - 8); x <= std::min(clip.x1 - 1, static_cast<int32_t>(x1) + 8); ++x) {
                const double d = inside_by(x + 0.5, y + 0.5);
                const uint16_t got = pixel(rdram, fb, x, y);
                if (d > 2.5) {
                    ++inside[n];
                    wrong += !looks(got, rgb(kModelNodes[n].colour), 14.0);
                } else if (d < -3.0 && d > -8.0) {
                    ++around;
                    around_wrong += !same(got, kBackground);
                }
            }
        }
        std::snprintf(text, sizeof text, "%s node %zu (%.1f, %.1f)-(%.1f, %.1f) in (%d, %d)-(%d, %d) shows 0x%04X", n ? "," : "", n, x0, y0,
                      x1, y1, clip.x0, clip.y0, clip.x1, clip.y1,
                      pixel(rdram, fb, static_cast<int32_t>((x0 + x1) / 2), static_cast<int32_t>((y0 + y1) / 2)));
        where += text;
    }
    if (placed) {
        const auto mid = [](const ProjectedNode& p, int axis) { return (p.corner[0][axis] + p.corner[2][axis]) / 2.0; };
        const int32_t mx = static_cast<int32_t>((mid(g_held.nodes[0], 0) + mid(g_held.nodes[1], 0)) / 2.0);
        const int32_t my = static_cast<int32_t>((mid(g_held.nodes[0], 1) + mid(g_held.nodes[1], 1)) / 2.0);
        for (int32_t y = my - 2; y <= my + 2; ++y)
            for (int32_t x = mx - 2; x <= mx + 2; ++x) {
                ++around;
                around_wrong += !same(pixel(rdram, fb, x, y), kBackground);
            }
    }
    std::snprintf(text, sizeof text, "[actors] model frame read back:%s; %d and %d pixels inside, %d wrong, %d of %d around off the background",
                  where.c_str(), inside[0], inside[1], wrong, around_wrong, around);
    harness::note(text);
    HARNESS_CHECK(placed, "the held frame's list calls both model nodes' lists");
    HARNESS_CHECK(as_placed, "the frame's matrices put each node where the actor, its entry and the projection say");
    HARNESS_CHECK(in_scissor, "the model's squares lie inside the view camera's scissor");
    HARNESS_CHECK(inside[0] > 200 && inside[1] > 200 && wrong == 0, "each model node shows its texture's colour inside its square");
    HARNESS_CHECK(around > 0 && around_wrong == 0, "around and between the model's nodes, the background shows");
}

// A named frame is read once every task has finished; then the loop goes on.
void read_held_frame(uint8_t* rdram) {
    const Sample kind = g_held.kind.load();
    if (kind == Sample::kNone) return;
    if (!harness::loop_tasks_done(rdram)) {
        if (++g_held.waits % 600 == 0) harness::note("[actors] waiting for the held frame's task");
        return;
    }
    if (kind == Sample::kWalk) check_walk(rdram);
    if (kind == Sample::kFade) check_fade(rdram);
    if (kind == Sample::kText) check_text(rdram);
    if (kind == Sample::kModel) check_model(rdram);
    if (kind != Sample::kDrain) g_frames_checked.fetch_add(1);
    harness::release_loop_frames(rdram);
    g_held.kind.store(Sample::kNone);
}

// Rendered frames take many retraces each: the guards against a stuck run allow for them.
int patience() { return g_on_window ? 30 : 1; }

void checker_thread(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = g_checker_slot.load();
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    enum { kWalk, kFade, kText, kView, kEnd, kDone } phase = kWalk;
    int retraces = 0, phase_start = 0;
    float last_x = kStartX;
    bool held_while_walking = false;
    char text[200];
    auto next = [&](auto p) {
        phase = p;
        phase_start = retraces;
    };
    auto require = [&](bool ok, const char* what) {
        if (ok) return;
        harness::fail(what);
        harness::finish();
    };
    for (;;) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        ++retraces;
        read_held_frame(rdram);
        const GuestAddr figure = actor_of(rdram, kFigure);
        switch (phase) {
            case kWalk: {
                if (figure == 0 || body_of(rdram, figure)[EventActorBody::parts] == 0u) break;
                const View<EventActorBody> b = body_of(rdram, figure);
                const float x = first_part_of(rdram, figure)[GfxObject::pos(0)];
                HARNESS_CHECK(x >= last_x, "the figure walks right");
                last_x = x;
                if (b[EventActorBody::action] == 0xE002 && x < 0.0f) {
                    const GuestAddr c = EventScriptContext(rdram);
                    held_while_walking |= c != 0 && (View<ScriptContext>(rdram, c)[ScriptContext::status] & script_status::kWaitSet) != 0;
                }
                if ((b[EventActorBody::flags] & body_flag::kFading) != 0) {
                    HARNESS_CHECK(held_while_walking, "the script was held while the figure walked to x 0");
                    HARNESS_CHECK(x >= 0.0f, "the fade started only once the figure had reached x 0");
                    HARNESS_CHECK((b[EventActorBody::flags] & (body_flag::kShown | body_flag::kAnimating)) == (body_flag::kShown | body_flag::kAnimating),
                                  "the figure's motion showed it and runs");
                    std::snprintf(text, sizeof text, "[actors] the figure walked from x %d to x %.1f with 0xC015 and 0xC00A", kStartX, x);
                    harness::note(text);
                    next(kFade);
                }
                require(retraces < phase_start + 1200 * patience(), "the figure reaches x 0");
                break;
            }
            case kFade:
                if (figure != 0 && first_part_of(rdram, figure)[GfxObject::alpha] == 0 &&
                    (body_flag::kFading & body_of(rdram, figure)[EventActorBody::flags]) == 0) {
                    harness::note("[actors] the figure faded out to alpha 0");
                    next(kText);
                }
                require(retraces < phase_start + 1200 * patience(), "the figure fades out");
                break;
            case kText: {
                const GuestAddr master = actor_of(rdram, kMasterActorId);
                if (master == 0 || (body_of(rdram, master)[EventActorBody::flags] & body_flag::kText) == 0) {
                    require(retraces < phase_start + 600 * patience(), "the master actor shows its text sprite");
                    break;
                }
                const View<EventTextRecord> r(rdram, body_of(rdram, master)[EventActorBody::text]);
                const GuestAddr list = r[EventTextRecord::list], buffer = r[EventTextRecord::buffer];
                HARNESS_CHECK(list != 0 && load<uint32_t>(rdram, list) != 0 && load<uint32_t>(rdram, list + 4) == 0, "the text sprite lists one line");
                std::string line;
                for (GuestAddr p = load<uint32_t>(rdram, list); load<uint8_t>(rdram, p) != 0 && line.size() < 95; ++p) line += static_cast<char>(load<uint8_t>(rdram, p));
                HARNESS_CHECK(line == kLine, "the line comes from the event's string block");
                HARNESS_CHECK(View<GfxObject>(rdram, r[EventTextRecord::sprite])[GfxObject::pos(0)] == 40.0f, "the text sprite stands at x 40");
                (void)buffer;
                std::snprintf(text, sizeof text, "[actors] the master actor's text sprite shows \"%s\" (completion %u%%)", line.c_str(),
                              static_cast<unsigned>(CompletionPercent(rdram).get()));
                harness::note(text);
                next(kView);
                break;
            }
            case kView: {
                const GuestAddr model = actor_of(rdram, kModel), view = actor_of(rdram, kViewActorId);
                const View<ViewRecord> look(rdram, EventLookAt);
                if (set_up(rdram, model) && view != 0 && std::fabs(look[ViewRecord::eye(2)] - kViewZ) < 0.1f) {
                    HARNESS_CHECK(std::fabs(look[ViewRecord::up(1)] - 1.0f) < 1e-3f, "the view's up axis is y");
                    // Each node from its entry, its list compiled from its model's stream: G_TEXTURE,
                    // the texture's seven, G_VTX, two triangles, G_ENDDL.
                    GuestAddr node = body_of(rdram, model)[EventActorBody::sprites];
                    int nodes = 0, compiled = 0;
                    for (; node != 0 && nodes < 3; node = View<ModelNode>(rdram, node)[ModelNode::next], ++nodes) {
                        const View<ModelNode> m(rdram, node);
                        const GuestAddr list = m[ModelNode::list];
                        compiled += nodes < 2 && m[ModelNode::entry] == kModelEntries + ModelEntry::kSize * static_cast<uint32_t>(nodes) &&
                                    m[ModelNode::model] == kModelNodes[nodes].model && list != 0 && heap_block_room(rdram, list) == 12 * 8 &&
                                    load<uint32_t>(rdram, list + 8) == 0xFD100000u && load<uint32_t>(rdram, list + 64) == 0x04300040u;
                    }
                    HARNESS_CHECK(nodes == 2 && compiled == 2, "the model has its two nodes, each compiled from its model's stream");
                    harness::note("[actors] the viewpoint looks from z -500 at the pivot, and the model has its two nodes");
                    next(kEnd);
                }
                require(retraces < phase_start + 600 * patience(), "the viewpoint and the model are set up");
                break;
            }
            case kEnd: {
                const GuestAddr c = EventScriptContext(rdram);
                if (c == 0 || (View<ScriptContext>(rdram, c)[ScriptContext::status] & script_status::kEnded) != 0 ||
                    actor_of(rdram, kFigure) == 0) {
                    harness::note("[actors] the script released the figure and ended");
                    next(kDone);
                }
                require(retraces < phase_start + 1200 * patience(), "the script ends");
                break;
            }
            case kDone:
                if (g_on_window) {
                    if (g_held.kind.load() != Sample::kNone) break;
                    HARNESS_CHECK(g_frames_checked.load() == 4, "the walk, fade, text and model frames were read back");
                }
                harness::note("[actors] checks done");
                harness::finish();
                for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        }
    }
}

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }
uint32_t event_rom(GuestAddr v) { return AreaWorld::kEventRom + (v - AreaWorld::kEventVirtual); }

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}
Bytes be(const std::vector<uint16_t>& words) {
    Bytes out;
    for (uint16_t w : words) put16(out, w);
    return out;
}
// A stored (uncompressed) container.
Bytes stored(const Bytes& data) {
    Bytes block = {'S', 'P', 'I', 'N'};
    put32(block, static_cast<uint32_t>(data.size()));
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// Sprite 0x00050001 (kind 5, motion 1): one part, two frames of 16 x 16 images, palette 1.
constexpr uint32_t kSpriteRom = 0x0F27E0, kSpriteVirtual = 0x80400000;
constexpr uint32_t kSpriteTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                       0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
uint32_t sprite_rom(uint32_t table, uint32_t offset) { return kSpriteRom + (kSpriteTables[table] - kSpriteVirtual) + offset; }

void put_sprite(harness::RomBuilder& rom) {
    Bytes headers;
    put32(headers, 0x00050001u);
    put32(headers, 0);
    headers.insert(headers.end(), {0, 0, 0, 0, 0, 0, 1, 0});
    headers.resize(0x9B40, 0xFF);
    rom.put(sprite_rom(0, 0), headers);
    rom.put(sprite_rom(1, 0), be({0}));
    Bytes a;
    put32(a, 0);
    a.resize(16, 0);
    a.insert(a.end(), {3, 0, 0, 0});
    rom.put(sprite_rom(2, 0), a);
    Bytes t;
    for (const auto& [word, target, time] : {std::tuple<uint16_t, uint8_t, uint8_t>{5, 0xFF, 4}, {6, 0xFF, 4}, {0x8000, 0, 0}}) {
        put16(t, word);
        t.insert(t.end(), {target, 0xFF, time, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    rom.put(sprite_rom(3, 0), t);
    for (uint16_t n : {5, 6}) {
        Bytes e;
        put32(e, 0x200u * n);
        e.insert(e.end(), {16, 16, 0, 0});
        rom.put(sprite_rom(4, 8u * n), e);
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

void put_events(harness::RomBuilder& rom) {
    const std::vector<uint16_t> script = {
        0xC002, kFigure, static_cast<uint16_t>(kStartX), 0, 0, 1,  // set up (palette 1)
        0xC003, kFigure, 1, 0, 0, 0xFFFF,                          // motion 1
        0xC015, kFigure, 0x0200, 0, 0,                             // walk right, 2 a frame
        0xC00A, 0xE002, kFigure, 0,                                // until x 0
        0xC015, kFigure, 0, 0, 0,                                  // and stands there
        0xC01A, kFigure, 0xFE80,                                   // fade out, -1.5 a frame
        0xC00A, 0xE009, kFigure, 0,                                // until alpha 0
        0xC020, 40, 30, 0,                                         // the master's text sprite, text 0
        0xC002, kPivotActorId, 0, 0, 0, 0xFFFF,                    // the view's pivot
        0xC002, kViewActorId, 0, 0, static_cast<uint16_t>(kViewZ), 0xFFFF,
        0xC002, kModel, static_cast<uint16_t>(kModelX), static_cast<uint16_t>(kModelY), static_cast<uint16_t>(kModelZ), 0xFFFF,  // a model of two nodes
        0xC00A, 0xE000, 30, 0,                                     // 30 ticks
        0xC021,                                                    // the text sprite goes
        0xC012, kFigure, 0,                                        // the figure is released
        0xC001};
    Bytes keys;
    for (int16_t k : {int16_t{600}, int16_t{0}, int16_t{0}, int16_t{0}}) put16(keys, static_cast<uint16_t>(k));
    put32(keys, 0);
    for (int16_t k : {int16_t{-1}, int16_t{-1}, int16_t{-1}, int16_t{0}}) put16(keys, static_cast<uint16_t>(k));
    put32(keys, static_cast<uint32_t>(script.size()));
    rom.put(event_rom(kEventTables[1].keys), keys);
    rom.put(event_rom(kEventTables[1].scripts), be(script));
    rom.put(event_rom(kEventTables[0].keys), be({0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0}));
    const std::vector<uint16_t> program = {0xC000, 600, 0, 0, 0xC001, 2, 1};
    Bytes index;
    put16(index, 500);
    put16(index, 0);
    put32(index, 0);
    put16(index, 0xFFFF);
    put16(index, 0);
    put32(index, static_cast<uint32_t>(2 * program.size()));
    rom.put(event_rom(kEventTables[1].index), index);
    rom.put(event_rom(kEventTables[1].programs), be(program));
    rom.put(event_rom(kEventTables[0].index), be({0xFFFF, 0, 0, 0}));
    // String block B (scripts of keys 500 and up): text 0 is one line.
    Bytes strings(kLine, kLine + sizeof kLine);
    strings.push_back(1);
    rom.put(event_rom(kEventStringAssetB), stored(strings));
    rom.put(event_rom(kEventStringAssetA), stored(Bytes{0, 1}));
    Bytes offsets;
    put32(offsets, 0);
    put32(offsets, static_cast<uint32_t>(strings.size()));
    rom.put(event_rom(0x809968B0u), offsets);
    for (const auto& [type, init, update] : {std::tuple<int32_t, uint32_t, uint32_t>{kEventProcessType, 0x8000D580u, 0x8000DB14u},
                                             {kEventControllerType, 0x8000B7A0u, 0u},
                                             {kEventActorType, 0x8000DDE0u, 0x8000DE84u}}) {
        harness::put_process_type(rom, static_cast<uint32_t>(type), init, update);
    }
    // The game data the actors read: the figure's part count, the model's entry list.
    rom.put(image_offset(ActorPartCounts + kFigure), {1});
    rom.put_u32(image_offset(ModelEntryLists + 4u * (kModel - 0x4000u)), kModelEntries);
    Bytes entries;
    for (const ModelNodeFixture& n : kModelNodes) {
        put32(entries, n.model);
        put32(entries, 0xFFFFFFFFu);  // following no actor
        for (float v : {0.0f, n.y, 0.0f, 0.0f, 0.0f, n.rot_z, n.scale}) put32(entries, std::bit_cast<uint32_t>(v));
    }
    put32(entries, 0xFFFFFFFFu);
    rom.put(image_offset(kModelEntries), entries);
}

// The models the nodes draw, in the model area: a square of one texture's colour each, from one
// vertex block.
void put_models(harness::RomBuilder& rom) {
    game::testing::ModelData m;
    m.vertices(0, game::testing::ModelData::square(kSquareHalf, kSquareTexels));
    for (uint16_t n = 0; n < 2; ++n) {
        m.texture(static_cast<int16_t>(n), std::vector<uint16_t>(kSquareTexels * kSquareTexels, kModelNodes[n].colour));
        m.model(kModelNodes[n].model, game::testing::ModelData::square_model(n, kSquareTexels, 0));
    }
    for (const auto& b : m.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : m.rom()) rom.put(b.addr, b.bytes);
}

// The game data the viewpoint draws with: its set-up list (the texture modes a model of one
// RGBA texture needs: no palette, point sampling, perspective), a white ambient light and two
// dark directional ones, so a model shows its texture's own colour, and a default fog near
// distance at the view's far one (996), so the view draws without fog.
void put_view_data(harness::RomBuilder& rom) {
    const uint32_t setup[][2] = {
        {0xE7000000u, 0u},          // pipe sync
        {0xBA000E02u, 0u},          // no texture palette
        {0xBA000C02u, 0u},          // point sampling
        {0xBA000903u, 0x00000C00u}, // texels filtered, not converted
        {0xBA001301u, 0x00080000u}, // perspective-correct textures
        {0xBA001001u, 0u},          // one tile, no level of detail
        {0xBA001102u, 0u},
        {0xB9000002u, 0u},          // no alpha compare
        {0xB8000000u, 0u},
    };
    for (uint32_t i = 0; i < std::size(setup); ++i) {
        rom.put_u32(image_offset(ViewSetupList + 8 * i), setup[i][0]);
        rom.put_u32(image_offset(ViewSetupList + 8 * i + 4), setup[i][1]);
    }
    rom.put(image_offset(ViewAmbient), {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0});
    for (GuestAddr light : {ViewLight0, ViewLight1}) rom.put(image_offset(light), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0, 0, 0, 0, 0});
    rom.put_u32(image_offset(DefaultFogNear.addr), std::bit_cast<uint32_t>(996.0f));
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x700000);
    rom.put_u32(image_offset(0x800E8CBC), 1);
    harness::put_game_constants(rom);
    harness::put_process_type(rom, static_cast<uint32_t>(kNewGameType), kNewGameInit, kNewGameUpdate);
    rom.put(image_offset(CompletionFlagList), {kCompletionListEnd});
    AreaWorld areas;
    areas.window_sets();
    for (int16_t a = 1; a <= 2; ++a) {
        areas.image_set(a, 1, {});
        AreaWorld::Stream stream{.images = {{static_cast<uint16_t>(a), uint16_t{1}}}};
        if (a == 2) stream.processes = {static_cast<uint16_t>(kNewGameType)};
        areas.area(static_cast<uint16_t>(a), 1, AreaWorld::stream(stream));
    }
    for (const auto& b : areas.ram()) rom.put(image_offset(b.addr), b.bytes);
    for (const auto& b : areas.rom()) rom.put(b.addr, b.bytes);
    put_sprite(rom);
    put_events(rom);
    put_models(rom);
    put_view_data(rom);
    // The two static lists every frame calls (the real ROM's set-up lists): here they only end.
    for (uint32_t entry : {0x58u, 0x80u}) rom.put_u32(game::kStaticDisplayListsRom + entry, 0xB8000000u);
    // The actors' texts reach into the kanji: the whole font.
    harness::put_game_start_data(rom, false, harness::code_rom_offset, harness::entry_address, harness::startup_font::kLastIndex);
    return rom.build();
}

}  // namespace

HARNESS_SCENARIO(game_event_actors) {
    harness::Scenario s;
    s.functions = harness::game_functions({});
    s.functions.push_back({kNewGameInit, new_game_init});
    s.functions.push_back({kNewGameUpdate, new_game_update});
    s.functions.push_back({kChecker, checker_thread});
    s.build_rom = build_rom;
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        game::standins::reset();
    };
    s.timeout_seconds = 180;
    return s;
}

HARNESS_SCENARIO(shell_game_event_actors) {
    g_on_window = true;
    harness::Scenario s = harness::around_shell_window(harness_scenario_game_event_actors());
    s.timeout_seconds = 600;
    return s;
}
