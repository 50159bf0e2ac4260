#include "n64os/audio.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "guest_records.h"

namespace n64os {

namespace {
audio_callbacks_t audio_callbacks{};
}  // namespace

void set_audio_callbacks(const audio_callbacks_t& callbacks) { audio_callbacks = callbacks; }

void init_audio() { set_audio_frequency(48000); }

void set_audio_frequency(uint32_t rate) {
    if (audio_callbacks.set_frequency != nullptr) audio_callbacks.set_frequency(rate);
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
    // The port's answer already leaves out the newest buffer and what the device is about to take.
    if (audio_callbacks.get_frames_remaining == nullptr) return 100;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{audio_callbacks.get_frames_remaining()} * 4, UINT32_MAX));
}

}  // namespace n64os
