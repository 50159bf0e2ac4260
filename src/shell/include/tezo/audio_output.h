// Audio output: the game's 16-bit stereo buffers go to an SDL output device at the frequency the
// runtime asks for, with the user's volume, through a queue capped at 150 ms.
//
// The queue is our own ring of whole stereo frames that the device's callback drains, so the
// oldest audio can be dropped when the game runs ahead (SDL cannot take bytes back out of an
// output queue) and the amount still queued is exact.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tezo/audio_ring.h"

namespace tezo {

inline constexpr uint32_t kAudioChannels = AudioRing::kChannels;
inline constexpr uint32_t kAudioFrameBytes = 4;

// The rates a device is opened at; a rate outside them is refused (logged once) and the current
// device kept.
inline constexpr uint32_t kAudioMinFrequency = 4000;
inline constexpr uint32_t kAudioMaxFrequency = 192000;

// Entries of the runtime's audio callbacks.
void audio_set_frequency(uint32_t hz);
// `count` 16-bit samples, interleaved left/right.
void audio_queue_samples(int16_t* samples, size_t count);
// The queue's lead (see AudioRing::lead: the frames ahead of the newest buffer less half a
// device pull), which the runtime reports to the game as the audio interface's remaining length; 2048
// while no device is open.
size_t audio_get_frames_remaining();
// Every frame still queued for the device, the newest buffer included; 0 while no device is open.
size_t audio_queued_frames();

// 0..100, clamped.
void audio_set_volume(int32_t percent);
int32_t audio_volume();

// Closes the device (shutdown; tests).
void audio_close();

// Keeps the ALSA library SDL loads from printing its own diagnostics (a machine without a sound
// card gets a dozen lines); the shell's one line on a failed device open stays. Call before SDL
// starts its audio subsystem.
void silence_audio_backend_messages();

// A device without SDL, for tests that hold the clock: from the next open on (on: true), the
// device opens like a real one (its message, the observer's calls) but pulls only when
// audio_pull_virtual asks, so the queue runs on the caller's time instead of the host's.
void audio_use_virtual_device(bool on);
// One pull of the open virtual device into `out` (room for audio_device_buffer_frames frames of
// its rate): the queue's oldest frames, silence after them if it had too few, as a device plays
// an empty queue. Returns the frames the queue had; 0 with nothing written while none is open.
size_t audio_pull_virtual(int16_t* out);

// Frequency of the open device, 0 when none is open.
uint32_t audio_frequency();

// Sees what the queue does, for diagnostics and tests: every device opened (its stream starts
// anew), every device pull (frames asked for and frames the queue had) and every drop of the
// oldest frames by the 150 ms cap. Called with the device locked or not yet playing (pulls on
// SDL's audio thread, the rest on the game's), so the calls come in the queue's own order and
// must return quickly.
class AudioObserver {
public:
    virtual ~AudioObserver() = default;
    virtual void opened(uint32_t hz, uint32_t pull) = 0;
    virtual void pulled(size_t wanted, size_t got) = 0;
    virtual void dropped(size_t frames) = 0;
};
// Null removes it. The observer must outlive its use (remove it, or close the device, first).
void audio_set_observer(AudioObserver* observer);

}  // namespace tezo
