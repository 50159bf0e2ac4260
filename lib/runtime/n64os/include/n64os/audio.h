// The console's audio interface, turned into calls of the port's audio callbacks.
#ifndef N64OS_AUDIO_H
#define N64OS_AUDIO_H

#include <cstddef>
#include <cstdint>

namespace n64os {

struct audio_callbacks_t {
    void (*queue_samples)(int16_t* samples, size_t count) = nullptr;
    // Stereo frames still to play before the newest buffer handed over, less what the device is
    // about to take: the game sizes its next buffer from this.
    size_t (*get_frames_remaining)() = nullptr;
    void (*set_frequency)(uint32_t hz) = nullptr;
};

void set_audio_callbacks(const audio_callbacks_t& callbacks);

// Output frequency 48000.
void init_audio();
void set_audio_frequency(uint32_t rate);
// Queues byte_count / 2 samples from the guest buffer (in guest byte order, converted to host
// 16-bit samples). Fewer than 2 bytes queue nothing.
void queue_audio_buffer(uint8_t* rdram, uint32_t buffer, uint32_t byte_count);
// The audio interface's remaining length in bytes: four per frame of get_frames_remaining (100
// without that callback).
uint32_t get_remaining_audio_bytes();

}  // namespace n64os

#endif
