// Audio through the port shell: the game sets its rate, hands stereo buffers to the audio
// interface and sizes its next buffer from osAiGetLength; the samples reach SDL's disk driver
// (SDL_DISKAUDIOFILE, set by the driver test) with the volume of TEZO_AUDIO_VOLUME.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "harness.h"

#include <SDL.h>
#include <recomp/guest_memory.h>
#include <recomp/library_replacements.h>

#include "tezo/audio_output.h"
#include "tezo/settings.h"

namespace {

namespace g = recomp::guest;

constexpr uint32_t kRate = 32000;
constexpr uint32_t kBuffer = 0x80200000u;
constexpr uint32_t kFrames = 800;  // one game buffer, 25 ms at 32 kHz

// The tone the game plays: left only, a recognisable ramp.
int16_t left_sample(uint32_t frame) { return int16_t(1000 + frame % 200); }

uint32_t call(recomp_func_t* fn, uint8_t* rdram, recomp_context* ctx, uint32_t a0 = 0, uint32_t a1 = 0) {
    ctx->r4 = S32(a0);
    ctx->r5 = S32(a1);
    fn(rdram, ctx);
    return uint32_t(ctx->r2);
}

void write_buffer(uint8_t* rdram, uint32_t base_frame) {
    for (uint32_t i = 0; i < kFrames; ++i) {
        // A stereo frame is one guest word: left halfword first, right second.
        g::store_u16(rdram, kBuffer + 4 * i, uint16_t(left_sample(base_frame + i)));
        g::store_u16(rdram, kBuffer + 4 * i + 2, 0);
    }
}

void audio_entry(uint8_t* rdram, recomp_context* ctx) {
    call(osAiSetFrequency_recomp, rdram, ctx, kRate);
    HARNESS_CHECK(tezo::audio_frequency() == kRate, "the device runs at the game's rate");

    // Wait for the device to pull its first (silent) buffer so the queue is ours alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint32_t empty_length = call(osAiGetLength_recomp, rdram, ctx);
    write_buffer(rdram, 0);
    call(osAiSetNextBuffer_recomp, rdram, ctx, kBuffer, kFrames * 4);
    const uint32_t length = call(osAiGetLength_recomp, rdram, ctx);
    // osAiGetLength reports the frames queued ahead of the buffer just handed over, less half a
    // device pull; a fuller queue reports more and the game makes its next buffer smaller.
    harness::note("[audio] empty length " + std::to_string(empty_length) + ", after one buffer " + std::to_string(length));
    HARNESS_CHECK(empty_length == 0, "an empty queue reports no remaining audio");
    HARNESS_CHECK(length == 0, "the buffer just handed over is not reported");

    // The game runs far ahead: the queue never holds more than 150 ms. The device only takes
    // frames meanwhile, so the length lies between the leads of the queue before and after.
    const uint32_t pull = tezo::audio_device_buffer_frames(kRate);
    const auto lead_bytes = [&](size_t queued) {
        return queued > kFrames + pull / 2 ? uint32_t(queued - kFrames - pull / 2) * 4 : 0u;
    };
    uint32_t longest = 0;
    for (uint32_t b = 1; b < 40; ++b) {
        write_buffer(rdram, b * kFrames);
        call(osAiSetNextBuffer_recomp, rdram, ctx, kBuffer, kFrames * 4);
        const size_t before = tezo::audio_queued_frames();
        const uint32_t ahead = call(osAiGetLength_recomp, rdram, ctx);
        const size_t after = tezo::audio_queued_frames();
        HARNESS_CHECK(before <= tezo::audio_window_frames(kRate), "queue capped at 150 ms");
        HARNESS_CHECK(ahead <= lead_bytes(before) && ahead >= lead_bytes(after),
                      "the length is the queue ahead of the newest buffer less half a pull");
        longest = std::max(longest, ahead);
    }
    harness::note("[audio] queued frames after 40 buffers: " + std::to_string(tezo::audio_queued_frames()) +
                  ", longest length " + std::to_string(longest));
    while (tezo::audio_queued_frames() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    HARNESS_CHECK(call(osAiGetLength_recomp, rdram, ctx) == 0, "the queue drains");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    harness::finish();
}

}  // namespace

HARNESS_SCENARIO(shell_audio) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, audio_entry}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        tezo::audio_set_volume(tezo::parse_volume(std::getenv("TEZO_AUDIO_VOLUME")));
        return harness::store_rom(dir, rom);
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        config.audio_callbacks.queue_samples = tezo::audio_queue_samples;
        config.audio_callbacks.get_frames_remaining = tezo::audio_get_frames_remaining;
        config.audio_callbacks.set_frequency = tezo::audio_set_frequency;
    };
    s.after_shutdown = [](recomp::StartResult result) {
        tezo::audio_close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return harness::failure_count() == 0 && result == recomp::StartResult::Ok ? 0 : 1;
    };
    return s;
}
