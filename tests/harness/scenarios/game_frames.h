// What the game scenarios that run their own frame loop after the game's start-up share: the
// image's function table, the frame pacing and the shown frame read back.
#ifndef HARNESS_GAME_FRAMES_H
#define HARNESS_GAME_FRAMES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "startup_font.h"
#include "window_capture.h"

#include "audio_test_kit.h"
#include "game/audio/manager.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/resources/model_matrices.h"
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/system/scheduler.h"
#include "game/system/sysmem.h"
#include "game/system/scheduler_clients.h"
#include "game/system/section_table.h"
#include "game/testing/game_image.h"
#include "game/testing/hud_data.h"
#include "game/testing/rule_data.h"
#include "game/loops/game_state.h"
#include "game/loops/main_loop.h"
#include "game/loops/process.h"
#include "game/loops/sysmain.h"
#include "game/system/thread.h"
#include "rsp/audio_microcode.h"

namespace harness {

// The game image's constants every game scenario's ROM carries (graphics, maths, resources and
// the residents' process types), at their places in the image at the harness's code offset.
inline void put_game_constants(RomBuilder& rom) {
    for (const auto& words : {game::testing::graphics_constant_words(), game::testing::math_constant_words(),
                              game::testing::resource_constant_words(), game::testing::resident_type_words()}) {
        for (const auto& [addr, value] : words) rom.put_u32(code_rom_offset + (addr - entry_address), value);
    }
}
// Binds process type `type` of the image's table to the scenario's `init` and `update` functions.
inline void put_process_type(RomBuilder& rom, uint32_t type, uint32_t init, uint32_t update) {
    const uint32_t row = game::ProcessTypeTable + game::ProcessType::kSize * type;
    rom.put_u32(code_rom_offset + (row + game::ProcessType::init.offset - entry_address), init);
    rom.put_u32(code_rom_offset + (row + game::ProcessType::update.offset - entry_address), update);
}
// What the game's audio needs of the boot image, at the image's place in a ROM whose code
// starts at `image_rom` (the image's first byte is guest `image_base`): the audio library's
// constants and the microcode's (synthetic) data image. The runtime takes the game's
// microcode lookup from configure_audio_runtime.
inline void put_game_audio_image(RomBuilder& rom, uint32_t image_rom, uint32_t image_base) {
    for (const game::testing::GuestBlock& b : game::testing::audio_constant_blocks()) {
        rom.put(image_rom + (b.addr - image_base), b.bytes);
    }
    // Only what lies in the image: the rest of the microcode's data memory is the game's zeroed
    // BSS, and ROM past the image holds the scenarios' own data.
    const std::vector<uint8_t>& data = rsp::test::synthetic_image();
    rom.put(image_rom + (game::kAudioUcodeData - image_base),
            std::vector<uint8_t>(data.begin(), data.begin() + (game::kBssStart - game::kAudioUcodeData)));
}
// The HUD's images, palettes and table in the window asset segment, and the game data its
// build reads, in the image.
inline void put_game_hud_data(RomBuilder& rom, uint32_t image_rom, uint32_t image_base,
                              const game::testing::HudData& hud = {}) {
    for (const auto& b : hud.rom()) rom.put(b.addr, b.bytes);
    for (const auto& w : hud.ram_words()) rom.put_u32(image_rom + (w.addr - image_base), w.value);
}

// The small rule data segment the start-up builds the character state from: its segment in
// the ROM, the game data naming its tables and the completion list in the image.
inline void put_game_rule_data(RomBuilder& rom, uint32_t image_rom, uint32_t image_base,
                               const game::testing::RuleData& data = {}) {
    for (const auto& p : data.rom()) rom.put(p.addr, p.bytes);
    for (const auto& p : data.ram()) rom.put(image_rom + (p.addr - image_base), p.bytes);
}
// The start-up data every game scenario's ROM holds, in a ROM whose code starts at `code_rom` for
// the image at `entry`: the halt's dither cell, the start-up font (generated glyphs up to
// `font_last`; by default it ends before the kanji, as the whole font takes half a megabyte of
// the game's heap), the game's audio image, the rule data and, when asked, the HUD's data (each in
// its own room).
inline void put_game_start_data(RomBuilder& rom, bool with_hud, uint32_t code_rom = code_rom_offset,
                                uint32_t entry = entry_address, int32_t font_last = startup_font::kLastBeforeKanji) {
    constexpr uint32_t kFontRom = 0x0068C280;
    for (uint32_t j = 0; j < 64; ++j) {
        const uint32_t v = (j / 8) * 320 + j % 8;
        rom.put(code_rom + (game::HaltDitherTable + 2 * j - entry), std::vector<uint8_t>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    }
    rom.put(kFontRom, startup_font::container(font_last));
    put_game_audio_image(rom, code_rom, entry);
    put_game_rule_data(rom, code_rom, entry);
    if (with_hud) put_game_hud_data(rom, code_rom, entry);
}

inline void configure_audio_runtime(recomp::Configuration& config) {
    config.rsp_callbacks.get_rsp_microcode = tezo::get_rsp_microcode;
}

// A game scenario drawn on the port shell's window through the real renderer.
inline Scenario on_shell_window(Scenario s) {
    s.prepare = open_shell_window;
    s.configure_runtime = [](recomp::Configuration& config) {
        use_shell_callbacks(config);
        configure_audio_runtime(config);
    };
    s.after_shutdown = close_shell_window;
    s.timeout_seconds = 300;  // rendered frames take long on a loaded machine under the sanitizers
    return s;
}

// A game scenario with set-up and checks of its own drawn on the shell's window: the window opens
// before its preparation, the shell's callbacks go in before its runtime set-up, and the window
// closes after its checks. A scenario whose pump runs the graphics callbacks it kept (`pumped`)
// runs the shell's from there, once a frame.
inline Scenario around_shell_window(Scenario s, n64os::gfx_callbacks_t* pumped = nullptr) {
    const auto prepare = s.prepare;
    s.prepare = [prepare](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        return open_shell_window(dir, rom) && (!prepare || prepare(dir, rom));
    };
    const auto configure = s.configure_runtime;
    s.configure_runtime = [configure, pumped](recomp::Configuration& config) {
        use_shell_callbacks(config);
        if (configure) configure(config);
        if (pumped != nullptr) pumped->update_gfx = harness_gfx_callbacks().update_gfx;
    };
    const auto after = s.after_shutdown;
    s.after_shutdown = [after](recomp::StartResult result) {
        const int status = after ? after(result) : 0;
        return close_shell_window(result) == 0 ? status : 1;
    };
    s.timeout_seconds = 300;
    return s;
}

// The game's functions for the image, each replaced where `replacements` names its address.
inline std::vector<Function> game_functions(const std::map<uint32_t, recomp_func_t*>& replacements) {
    std::vector<Function> functions;
    for (const game::GameFunction& f : game::jp_functions()) {
        const auto r = replacements.find(f.vram);
        functions.push_back({f.vram, r != replacements.end() ? r->second : f.func});
    }
    return functions;
}

// Creates and starts a thread of the scenario's own that hears the retraces (`what` names it in the
// checks). Its slot is in `slot_out` before it can run.
inline void start_retrace_thread(uint8_t* rdram, recomp_context* ctx, uint32_t entry, uint32_t priority, const char* what,
                                 std::atomic<uint32_t>& slot_out) {
    using namespace game;
    const int32_t slot = call(Thread_CreateSimple, rdram, ctx, {entry, 0u, priority});
    HARNESS_CHECK(slot >= 0 && slot < static_cast<int32_t>(kThreadSlotCount), std::string("the ") + what + " thread has a slot");
    slot_out.store(static_cast<uint32_t>(slot));
    HARNESS_CHECK(call(func_80098688, rdram, ctx, {static_cast<uint32_t>(slot)}) == 0, std::string("the ") + what + " hears the retraces");
    call(Thread_Start, rdram, ctx, {static_cast<uint32_t>(slot)});
}

// Waits on the main thread's slot queue for the next retrace record (type 1 or 5). Task
// replies arrive on the same queue; a frame whose task record is still in flight waits for its
// reply as well, so the loop never runs two frames ahead of the scheduler.
inline void wait_for_retrace(uint8_t* rdram, recomp_context* ctx, uint32_t slot, game::GuestAddr message) {
    using namespace game;
    const View<ThreadSlot> s = ThreadSlots(rdram, slot);
    const uint32_t next_task = FrameBufferIndex(rdram) == 0 ? 1 : 0;
    auto in_flight = [&] {
        return (s.at(ThreadSlot::tasks, next_task)[SchedulerTask::state] & (kStateRspOutstanding | kStateRdpOutstanding)) != 0;
    };
    bool retrace = false;
    while (!retrace || in_flight()) {
        call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
        const GuestAddr record = load<uint32_t>(rdram, message);
        if (record == 0) continue;
        const int16_t type = View<SysMessage>(rdram, record)[SysMessage::type];
        retrace = retrace || type == kMsgRetrace || type == kMsgAltRetrace;
    }
}

// Waits on the main thread's slot queue until every frame task it posted has ended and the video
// interface shows the buffer the last one named, with no swap pending: from then on nothing is
// drawn or flipped, so what the window shows is final. The wait is on the game's retraces, never
// on host time: the scheduler starts a task and swaps to its buffer only at a retrace, and only
// while the game's threads get to run.
inline void wait_for_frames_shown(uint8_t* rdram, recomp_context* ctx, uint32_t slot, game::GuestAddr message) {
    using namespace game;
    const auto settled = [&] {
        return !frame_task_out(rdram, slot) &&
               call(osViGetCurrentFramebuffer_recomp, rdram, ctx) == call(osViGetNextFramebuffer_recomp, rdram, ctx);
    };
    while (!settled()) wait_for_retrace(rdram, ctx, slot, message);
}

// The start of a scenario frame as the game's loop makes it: the next retrace, the frame step,
// the draw-list and matrix-pool resets and the projection.
inline void begin_frame(uint8_t* rdram, recomp_context* ctx, uint32_t slot, game::GuestAddr message) {
    using namespace game;
    wait_for_retrace(rdram, ctx, slot, message);
    call(func_80099520, rdram, ctx);
    call(func_80099768, rdram, ctx);
    call(func_800AFB28, rdram, ctx);
    call(func_800BE510, rdram, ctx, {45.0f, 10.0f, float_bits(1000.0f)});
}

// The frame the VI shows (320 x 240, 16 bits a pixel), read from guest memory.
struct ShownFrame {
    static constexpr int32_t kWidth = 320, kHeight = 240;
    std::vector<uint16_t> pixels;
    uint16_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(kWidth * y + x)]; }
    std::array<uint8_t, 3> rgb(int32_t x, int32_t y) const { return rgba5551_rgb(at(x, y)); }
};

inline ShownFrame read_shown_frame(uint8_t* rdram, recomp_context* ctx) {
    using namespace game;
    const uint32_t fb = static_cast<uint32_t>(call(osViGetCurrentFramebuffer_recomp, rdram, ctx));
    ShownFrame frame;
    frame.pixels.resize(ShownFrame::kWidth * ShownFrame::kHeight);
    for (uint32_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = load<uint16_t>(rdram, fb + 2 * i);
    return frame;
}

// 16-bit pixels saved as a PNG in the test output, when the run has one.
inline void save_frame_png(const std::vector<uint16_t>& pixels, const std::string& name) {
    const std::filesystem::path out = output_dir();
    if (out.empty()) return;
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto c = rgba5551_rgb(pixels[i]);
        for (size_t k = 0; k < 3; ++k) rgb[3 * i + k] = c[k];
    }
    save_png(out / name, ShownFrame::kWidth, ShownFrame::kHeight, rgb);
}

// A screen rectangle: columns x0 to x1 and rows y0 to y1, the right and bottom edges left out.
struct ScreenRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool holds(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    int32_t area() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
};

// What a camera clips its objects to: the rectangle its record asks for, moved by the view offset
// (right by x, down the screen by -y) and kept on the screen.
inline ScreenRect camera_scissor(uint8_t* rdram, uint32_t camera) {
    using namespace game;
    const View<CameraRecord> c = Cameras(rdram, camera);
    auto edge = [&](uint32_t k, float shift, int32_t screen) {
        return std::clamp(static_cast<int32_t>(c[CameraRecord::scissor_req(k)].get() + shift), 0, screen);
    };
    const float vx = ViewOffset.x(rdram), vy = ViewOffset.y(rdram);
    return {edge(0, vx, ShownFrame::kWidth), edge(1, -vy, ShownFrame::kHeight), edge(2, vx, ShownFrame::kWidth), edge(3, -vy, ShownFrame::kHeight)};
}

// Holding the game's loop on a frame to read it back. The loop builds no frame while an area
// entry is pending, so a frame named from a process update (whose buffer is then the one shown)
// stays in its buffer until the loop is let go; it is read once every task has ended.
inline bool loop_tasks_done(uint8_t* rdram) {
    using namespace game;
    const View<ThreadSlot> s = ThreadSlots(rdram, MainThreadSlotId(rdram));
    for (uint32_t k = 0; k < 2; ++k) {
        if ((s.at(ThreadSlot::tasks, k)[SchedulerTask::state] & (kStateRspOutstanding | kStateRdpOutstanding)) != 0) return false;
    }
    return true;
}
inline void hold_loop_frames(uint8_t* rdram) {
    using namespace game;
    GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) | game_flag::kAreaEntryPending);
}
inline void release_loop_frames(uint8_t* rdram) {
    using namespace game;
    GameStateFlags(rdram) = static_cast<int16_t>(GameStateFlags(rdram) & ~game_flag::kAreaEntryPending);
}

// A frame is read back only when it surely reached the renderer: the loop refuses a frame whose
// task slot is still busy, and still flips, so the buffer it names then holds an older picture.
// A frame built while no task is in flight is drawn; when tasks are in flight `drain` holds the
// loop until they end. Called from a process update (not while a frame is held, `busy`); true
// when the frame drawn last (whose buffer is the one shown) is such a frame, its state still in
// place.
struct DrawnFrame {
    bool marked = false;
    uint32_t mark = 0;
};
inline bool last_frame_drawn(uint8_t* rdram, DrawnFrame& d, bool busy, const std::function<void()>& drain) {
    using namespace game;
    const uint32_t now = FrameCounter(rdram);
    if (d.marked && now == d.mark + 1) return true;
    d.marked = false;
    if (busy) return false;
    if (loop_tasks_done(rdram)) {
        d.marked = true;
        d.mark = now;
    } else {
        drain();
    }
    return false;
}

// The video interface as the game's boot leaves it once its first frames are drawn: the mode
// record of its table (the harness image holds no table, so `mode` is NTSC at 320 pixels, 16
// bits), the picture no longer blacked out, without the gamma curve so the window shows the frame
// buffer's colours.
inline void show_game_frames(uint8_t* rdram, recomp_context* ctx, const uint32_t (&mode)[20]) {
    using namespace game;
    const uint32_t record = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {uint32_t{sizeof mode}}));
    for (uint32_t i = 0; i < 20; ++i) store<uint32_t>(rdram, record + 4 * i, mode[i]);
    call(osViSetMode_recomp, rdram, ctx, {record});
    call(osViBlack_recomp, rdram, ctx, {0u});
    call(osViSetSpecialFeatures_recomp, rdram, ctx, {0x02u});
}

}  // namespace harness

#endif
