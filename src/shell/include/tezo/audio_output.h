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
// The queue's lead (see AudioRing::lead: the frames ahead of the newest buffer less one device
// pull), which the runtime reports to the game as the audio interface's remaining length; 2048
// while no device is open.
size_t audio_get_frames_remaining();
// Every frame still queued for the device, the newest buffer included; 0 while no device is open.
size_t audio_queued_frames();

// 0..100, clamped.
void audio_set_volume(int32_t percent);
int32_t audio_volume();

// Closes the device (shutdown; tests).
void audio_close();

// Frequency of the open device, 0 when none is open.
uint32_t audio_frequency();

}  // namespace tezo
