#include "tezo/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace tezo {

namespace {

std::mutex g_audio_mtx;  // device open/close
std::atomic<uint32_t> g_freq{0};
std::atomic<int32_t> g_volume{100};
std::atomic<SDL_AudioDeviceID> g_device{0};  // written under g_audio_mtx, read by game threads

// Whole stereo frames waiting for the device. Written by game threads and drained by SDL's
// audio thread; both sides hold the device lock (SDL_LockAudioDevice / the callback).
AudioRing g_ring;
std::atomic<uint32_t> g_pull{0};  // frames the open device takes per callback, as granted
std::vector<int16_t> g_scratch;  // the incoming buffer after volume scaling (game thread only)
AudioObserver* g_observer = nullptr;  // read and written with the device locked (or none open)

// The virtual device: no SDL device, pulls made by audio_pull_virtual on the caller's clock.
std::atomic<bool> g_use_virtual{false};  // for the next open
std::atomic<bool> g_virtual_open{false};
std::mutex g_virtual_mtx;  // the virtual device's lock, in place of SDL's device lock

bool device_open() { return (g_device != 0 || g_virtual_open) && g_freq != 0; }

// Keeps the queue's two sides apart: the open device's lock (its callback runs on SDL's audio
// thread), or the virtual device's own.
class DeviceLock {
public:
    DeviceLock() : device_(g_device) {
        if (device_ != 0) {
            SDL_LockAudioDevice(device_);
        } else {
            virtual_ = std::unique_lock(g_virtual_mtx);
        }
    }
    ~DeviceLock() {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
    std::unique_lock<std::mutex> virtual_;
};

void SDLCALL fill_device(void*, Uint8* stream, int len) {
    const size_t want = size_t(len) / kAudioFrameBytes;
    const size_t got = g_ring.pop(reinterpret_cast<int16_t*>(stream), want);
    if (g_observer != nullptr) g_observer->pulled(want, got);
    // An empty queue plays silence rather than stale data.
    std::memset(stream + got * kAudioFrameBytes, 0, size_t(len) - got * kAudioFrameBytes);
}

}  // namespace

namespace {

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silence_audio_backend_messages() {
    // SDL loads ALSA at run time; the handler is set on the same library instance, kept loaded.
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // no ALSA, nothing to silence
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(ignore_alsa_message);
}

uint32_t audio_frequency() { return g_freq.load(); }

void audio_set_volume(int32_t percent) { g_volume = std::clamp(percent, 0, 100); }
int32_t audio_volume() { return g_volume.load(); }

void audio_close() {
    std::lock_guard lock(g_audio_mtx);
    if (const SDL_AudioDeviceID device = g_device.exchange(0); device != 0) SDL_CloseAudioDevice(device);
    g_virtual_open = false;
    g_freq = 0;
}

void audio_use_virtual_device(bool on) { g_use_virtual = on; }

size_t audio_pull_virtual(int16_t* out) {
    if (!g_virtual_open || g_freq == 0) return 0;
    std::lock_guard lock(g_virtual_mtx);
    const size_t pull = g_pull.load();
    const size_t got = g_ring.pop(out, pull);
    if (g_observer != nullptr) g_observer->pulled(pull, got);
    std::memset(out + got * kAudioChannels, 0, (pull - got) * kAudioFrameBytes);
    return got;
}

void audio_set_frequency(uint32_t hz) {
    std::lock_guard lock(g_audio_mtx);
    if (hz < kAudioMinFrequency || hz > kAudioMaxFrequency) {
        // A rate from the game outside what any device plays: keep the current device and ring.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            std::fprintf(stderr, "[TEZO/Audio] Ignoring an audio rate of %u Hz (outside %u-%u Hz)\n", hz,
                         kAudioMinFrequency, kAudioMaxFrequency);
        return;
    }
    if (device_open() && g_freq == hz && g_virtual_open == g_use_virtual) return;
    if (const SDL_AudioDeviceID device = g_device.exchange(0); device != 0) SDL_CloseAudioDevice(device);
    g_virtual_open = false;
    g_freq = 0;
    if (g_use_virtual) {
        std::lock_guard ring_lock(g_virtual_mtx);
        g_ring.reset(std::max<uint32_t>(audio_window_frames(hz), 1));
        g_pull = audio_device_buffer_frames(hz);
        if (g_observer != nullptr) g_observer->opened(hz, g_pull);
        g_virtual_open = true;
        g_freq = hz;
        std::fprintf(stderr, "[TEZO/Audio] Opened device: %u Hz, %u channels, buffer=%u samples (%.1fms)\n", hz,
                     unsigned(kAudioChannels), unsigned(g_pull.load()), g_pull.load() * 1000.0 / hz);
        return;
    }
    SDL_AudioSpec want{};
    want.freq = int(hz);
    want.format = AUDIO_S16LSB;
    want.channels = kAudioChannels;
    want.samples = Uint16(audio_device_buffer_frames(hz));
    want.callback = fill_device;
    SDL_AudioSpec have{};
    g_ring.reset(std::max<uint32_t>(audio_window_frames(hz), 1));
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "[TEZO/Audio] SDL_OpenAudioDevice(%u Hz) failed: %s\n", hz, SDL_GetError());
        return;
    }
    g_pull = uint32_t(have.samples);
    if (g_observer != nullptr) g_observer->opened(hz, g_pull);  // before the device plays
    g_device = device;
    g_freq = hz;
    SDL_PauseAudioDevice(device, 0);
    std::fprintf(stderr, "[TEZO/Audio] Opened device: %u Hz, %u channels, buffer=%u samples (%.1fms)\n",
                 unsigned(have.freq), unsigned(have.channels), unsigned(have.samples),
                 have.freq ? have.samples * 1000.0 / have.freq : 0.0);
}

void audio_queue_samples(int16_t* samples, size_t count) {
    if (!device_open() || samples == nullptr) return;
    // Whole frames only: a trailing half frame would shift every later frame to the other channel.
    const size_t frames = count / kAudioChannels;
    const int32_t volume = g_volume.load();
    const int16_t* source = samples;
    if (volume < 100) {
        g_scratch.resize(frames * kAudioChannels);
        for (size_t i = 0; i < frames * kAudioChannels; ++i) g_scratch[i] = int16_t(samples[i] * volume / 100);
        source = g_scratch.data();
    }
    DeviceLock lock;
    const size_t dropped = g_ring.push(source, frames);
    if (dropped != 0 && g_observer != nullptr) g_observer->dropped(dropped);
}

void audio_set_observer(AudioObserver* observer) {
    std::lock_guard lock(g_audio_mtx);
    DeviceLock device_lock;
    g_observer = observer;
}

size_t audio_get_frames_remaining() {
    if (!device_open()) return 2048;
    DeviceLock lock;
    return g_ring.lead(g_pull.load());
}

size_t audio_queued_frames() {
    if (!device_open()) return 0;
    DeviceLock lock;
    return g_ring.frames();
}

}  // namespace tezo
