#include "n64os/audio.h"

#include <atomic>
#include <vector>

#include "guest_records.h"

namespace n64os {

namespace {
audio_callbacks_t audio_callbacks{};
std::atomic<uint32_t> sample_rate{48000};
// Audio withheld from the reported amount, in video frames at 60 Hz (doubled below).
constexpr float buffer_offset_frames = 0.5f;
}  // namespace

void set_audio_callbacks(const audio_callbacks_t& callbacks) { audio_callbacks = callbacks; }

void init_audio() { set_audio_frequency(48000); }

void set_audio_frequency(uint32_t rate) {
    if (audio_callbacks.set_frequency != nullptr) audio_callbacks.set_frequency(rate);
    sample_rate.store(rate);
}

void queue_audio_buffer(uint8_t* rdram, uint32_t buffer, uint32_t byte_count) {
    if (byte_count < 2 || audio_callbacks.queue_samples == nullptr) return;
    uint32_t count = byte_count / 2;
    guest::check_range(buffer, uint64_t{count} * 2);
    // Guest memory keeps halfwords swizzled; the port receives them in sample order.
    thread_local std::vector<int16_t> samples;
    samples.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(guest::raw_load_u16(rdram, buffer + 2 * i));
    audio_callbacks.queue_samples(samples.data(), count);
}

uint32_t get_remaining_audio_bytes() {
    uint64_t queued = audio_callbacks.get_frames_remaining != nullptr ? audio_callbacks.get_frames_remaining() * 4 : 100;
    auto margin = static_cast<uint64_t>(static_cast<float>(sample_rate.load() / 60) * (buffer_offset_frames * 2));
    return queued > margin ? static_cast<uint32_t>(queued - margin) : 0;
}

}  // namespace n64os
