// The output queue of whole stereo frames between the game's buffers and the device's pulls,
// capped at a window: a buffer that would overflow it drops the oldest frames.
//
// Its lead is what the game is told is still waiting ahead of it: the frames queued ahead of the
// newest buffer (just handed over, as the console's interface reports only the buffer playing),
// less half a device pull. The game sizes each frame from the lead, so a lead that counted the
// newest buffer would keep every frame at its minimum and starve the device; the device takes
// whole pulls at once, so the game keeps half of one more queued, which covers a pull that comes
// at any point between two hand-overs without holding a whole pull of extra delay.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tezo {

// The queue's window, 150 ms in whole frames, and the device buffer in frames for a frequency:
// the largest power of two not above 25 ms (512 frames at 22,050 Hz), at least 64. Every frame
// waits for its pull, so the pull sets most of the delay from hand-over to the speaker.
inline uint32_t audio_window_frames(uint32_t hz) { return uint32_t(uint64_t(hz) * 3 / 20); }
inline uint32_t audio_device_buffer_frames(uint32_t hz) {
    uint32_t n = 64;
    while (n < 8192 && 2 * n <= hz / 40) n <<= 1;
    return n;
}

class AudioRing {
public:
    static constexpr size_t kChannels = 2;

    void reset(size_t capacity_frames) {
        samples_.assign(capacity_frames * kChannels, 0);
        head_ = frames_ = newest_ = 0;
    }
    size_t capacity() const { return samples_.size() / kChannels; }
    size_t frames() const { return frames_; }

    // Queues `n` frames, dropping the oldest to make room (of a buffer longer than the capacity
    // only its newest frames stay); returns the frames dropped.
    size_t push(const int16_t* src, size_t n) {
        if (n == 0) return 0;
        if (capacity() == 0) return n;
        size_t dropped = 0;
        if (n > capacity()) {
            dropped = n - capacity();
            src += dropped * kChannels;
            n = capacity();
        }
        const size_t old = frames_ + n > capacity() ? frames_ + n - capacity() : 0;
        dropped += old;
        head_ = (head_ + old) % capacity();
        frames_ -= old;
        newest_ = n;
        size_t tail = (head_ + frames_) % capacity();
        while (n > 0) {
            const size_t run = std::min(n, capacity() - tail);
            std::memcpy(&samples_[tail * kChannels], src, run * kChannels * sizeof(int16_t));
            src += run * kChannels;
            frames_ += run;
            n -= run;
            tail = (tail + run) % capacity();
        }
        return dropped;
    }

    // Takes up to `n` frames; returns how many it took.
    size_t pop(int16_t* dst, size_t n) {
        n = std::min(n, frames_);
        size_t left = n;
        while (left > 0) {
            const size_t run = std::min(left, capacity() - head_);
            std::memcpy(dst, &samples_[head_ * kChannels], run * kChannels * sizeof(int16_t));
            dst += run * kChannels;
            head_ = (head_ + run) % capacity();
            frames_ -= run;
            left -= run;
        }
        return n;
    }

    // Frames queued ahead of the newest buffer, less half a device pull of `pull` frames.
    size_t lead(size_t pull) const {
        const size_t ahead = frames_ - std::min(newest_, frames_);
        return ahead > pull / 2 ? ahead - pull / 2 : 0;
    }

private:
    std::vector<int16_t> samples_;  // capacity() frames
    size_t head_ = 0;               // first queued frame
    size_t frames_ = 0;
    size_t newest_ = 0;  // frames of the newest buffer (its unplayed part is the queue's tail)
};

}  // namespace tezo
