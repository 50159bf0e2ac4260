// The game's audio from its start-up to the output device: the real set-up and audio thread, the
// scheduler, the microcode and the port's output queue, on a ROM carrying a music bank, a sound
// bank and a sequence file. The device is the output's virtual one, on the game's own clock: it
// plays 22,050 frames for every 30 buffers the game hands over, pulling whole buffers as they
// fall due, whatever the host's timing. The main thread acts as the game: once the device has
// taken its first full buffer it starts a looping melody, plays a sound effect over it and fades
// the music out. The scenario records what the driver test judges: every buffer the game hands
// to the audio interface (its samples and when), every device pull (and what it played) and every
// frame the queue's cap drops, and where in the game's stream each request was made.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "harness.h"
#include "game_frames.h"

#include "audio_test_kit.h"
#include "game/audio/bank.h"
#include "game/audio/interface.h"
#include "game/audio/music.h"
#include "game/audio/sfx.h"
#include "game/kit/call.h"
#include "game/testing/audio_data.h"
#include "game_audio_layout.h"
#include "tezo/audio_output.h"

namespace {

using namespace game;
using namespace game::testing;
namespace layout = harness::game_audio;

constexpr uint32_t kSysMainAddress = 0x80000450;
constexpr GuestAddr kScript = 0x800D8000;  // in the image, among code addresses no data uses

uint32_t image_offset(uint32_t addr) { return harness::code_rom_offset + (addr - harness::entry_address); }

using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();
int64_t now_us() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_start).count(); }

// What happened, in the order the queue saw it (hand-overs, pulls and drops) with host times.
class Recorder final : public tezo::AudioObserver {
public:
    // The game's buffer, on its audio thread.
    void handed_over(const int16_t* samples, size_t count) {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        const size_t frames = count / 2;
        for (size_t i = 0; i < frames; ++i) {
            if (onset_ < 0 && (samples[2 * i] != 0 || samples[2 * i + 1] != 0)) onset_ = int64_t(stream_.size() / 2 + i);
        }
        stream_.insert(stream_.end(), samples, samples + frames * 2);
        log_.push_back("H " + std::to_string(frames) + " " + std::to_string(now_us()));
        stream_frames_.store(stream_.size() / 2);
        if (onset_ >= 0) onset_frame_.store(onset_);
    }
    void opened(uint32_t hz, uint32_t pull) override {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        log_.push_back("O " + std::to_string(hz) + " " + std::to_string(pull));
        device_.clear();  // the device's stream starts anew
    }
    // What a pull of the device played.
    void played(const int16_t* samples, size_t frames) {
        std::lock_guard lock(mutex_);
        if (!closed_) device_.insert(device_.end(), samples, samples + 2 * frames);
    }
    void pulled(size_t wanted, size_t got) override {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        log_.push_back("P " + std::to_string(wanted) + " " + std::to_string(got) + " " + std::to_string(now_us()));
        if (got == wanted) full_pull_.store(true);
    }
    void dropped(size_t frames) override {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        log_.push_back("D " + std::to_string(frames) + " " + std::to_string(now_us()));
    }
    void mark(const std::string& what) {
        std::lock_guard lock(mutex_);
        log_.push_back("M " + what + " " + std::to_string(stream_.size() / 2));
    }
    // Stops recording and writes the stream and the log into `dir`.
    bool write(const std::filesystem::path& dir) {
        std::lock_guard lock(mutex_);
        closed_ = true;
        std::ofstream raw(dir / layout::kStreamFile, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(stream_.data()), std::streamsize(stream_.size() * 2));
        std::ofstream device(dir / layout::kDeviceFile, std::ios::binary);
        device.write(reinterpret_cast<const char*>(device_.data()), std::streamsize(device_.size() * 2));
        std::ofstream log(dir / layout::kLogFile);
        for (const std::string& line : log_) log << line << '\n';
        return raw.good() && device.good() && log.good();
    }

    std::atomic<bool> full_pull_{false};
    std::atomic<size_t> stream_frames_{0};
    std::atomic<int64_t> onset_frame_{-1};

private:
    std::mutex mutex_;
    bool closed_ = false;
    std::vector<int16_t> stream_;
    std::vector<int16_t> device_;
    std::vector<std::string> log_;
    int64_t onset_ = -1;
};
Recorder g_recorder;

// The virtual device's clock: the game hands a buffer over every other retrace, so hand-over n
// comes (n / 30) s after the device opened; every pull due by then is made first.
struct DeviceClock final {
    uint64_t handovers = 0, pulls = 0;
    uint32_t hz = 0, pull = 0;
} g_clock;

void record_and_queue(int16_t* samples, size_t count) {
    ++g_clock.handovers;
    std::vector<int16_t> played(2 * size_t(g_clock.pull));
    while (g_clock.pull != 0 && g_clock.pulls * g_clock.pull * 30 <= g_clock.handovers * g_clock.hz) {
        tezo::audio_pull_virtual(played.data());
        g_recorder.played(played.data(), g_clock.pull);
        ++g_clock.pulls;
    }
    g_recorder.handed_over(samples, count);
    tezo::audio_queue_samples(samples, count);
}

// Sees the device open before the recorder does, to start the clock anew.
class ClockedRecorder final : public tezo::AudioObserver {
public:
    void opened(uint32_t hz, uint32_t pull) override {
        g_clock = {0, 0, hz, pull};
        g_recorder.opened(hz, pull);
    }
    void pulled(size_t wanted, size_t got) override { g_recorder.pulled(wanted, got); }
    void dropped(size_t frames) override { g_recorder.dropped(frames); }
} g_observer;

// ---- the ROM ---------------------------------------------------------------------------------

// A looping ADPCM sine of `period` samples, encoded so that the decoder gives it back exactly.
WaveDesc sine_wave(uint32_t period, uint32_t periods_in_loop, double amplitude) {
    const double w = 2 * M_PI / period;
    const uint32_t loop_start = 16 * period;  // whole ADPCM frames and whole periods
    const uint32_t loop_end = loop_start + periods_in_loop * period;
    std::vector<int16_t> pcm(loop_end + 16 * period);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(w * double(i))));
    WaveDesc wave;
    wave.book = rsp::test::sine_codebook(w);
    const rsp::test::AdpcmEncoded enc = rsp::test::adpcm_encode(pcm, wave.book);
    wave.samples = enc.bytes;
    LoopDesc loop{loop_start, loop_end, -1, {}};
    for (uint32_t i = 0; i < 16; ++i) loop.state[i] = enc.decoded[loop_start + i];
    wave.loop = loop;
    return wave;
}

BankImage music_bank() {
    BankFileDesc d;
    d.envelopes.push_back({layout::kMusicAttackUs, layout::kMusicDecayUs, layout::kMusicReleaseUs, 127, 127});
    d.key_maps.push_back({0, 127, 0, 127, layout::kBaseKey, 0});
    d.waves.push_back(sine_wave(layout::kMusicPeriod, 25, layout::kAmplitude));
    d.sounds.push_back({0, 0, 0, 64, 127});
    InstrumentDesc melody;
    melody.sounds = {0};
    d.instruments.push_back(melody);
    d.banks.push_back({{0}, -1});
    return write_bank_file(d);
}

// Sound number 0x0100: instrument 1's first sound, the effect.
BankImage sound_bank() {
    BankFileDesc d;
    d.envelopes.push_back({layout::kEffectAttackUs, layout::kEffectDecayUs, layout::kEffectReleaseUs,
                           layout::kEffectAttackVolume, layout::kEffectDecayVolume});
    d.key_maps.push_back({0, 127, 0, 127, layout::kBaseKey, 0});
    d.waves.push_back(sine_wave(layout::kEffectPeriod, 64, layout::kAmplitude));
    d.sounds.push_back({0, 0, 0, 64, 127});
    d.instruments.push_back(InstrumentDesc{.sounds = {}});
    d.instruments.push_back(InstrumentDesc{.sounds = {0}});
    d.banks.push_back({{0, 1}, -1});
    return write_bank_file(d);
}

// The melody: three short notes and a long one, looping for ever; channel 0 dry at full volume.
std::vector<uint8_t> melody_sequence() {
    CompressedTrack t;
    t.control(0, 0, 7, 127).control(0, 0, 91, 0).loop_start(0);
    const uint32_t mark = t.position();
    for (size_t n = 0; n < layout::kNotes.size(); ++n) {
        const layout::Note& note = layout::kNotes[n];
        const uint32_t delta = n == 0 ? 0 : note.tick - layout::kNotes[n - 1].tick;
        t.note(delta, 0, note.key, 127, note.ticks);
    }
    t.loop_end(layout::kLoopTicks - layout::kNotes.back().tick, 0xFF, mark).end(0);
    return write_compressed_sequence(layout::kDivision, {t});
}

std::vector<uint8_t> be16(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}

std::vector<uint8_t> build_rom() {
    harness::RomBuilder rom(harness::default_internal_name, 0x7A0000);
    rom.put_u32(image_offset(0x800E8CBC), 1);  // the one-shot un-blank word
    for (const auto& [addr, value] : game::testing::math_constant_words()) rom.put_u32(image_offset(addr), value);
    harness::put_game_audio_image(rom, harness::code_rom_offset, harness::entry_address);
    harness::put_game_rule_data(rom, harness::code_rom_offset, harness::entry_address);

    const BankImage music = music_bank(), sounds = sound_bank();
    rom.put(kMusicBankRom, music.file).put(kMusicSamplesRom, music.samples);
    rom.put(kSoundBankRom, sounds.file).put(kSoundSamplesRom, sounds.samples);
    rom.put(kSequenceFileRom, write_sequence_file({melody_sequence()}));

    // BGM id 0 plays sequence 0; sound id 1 runs the effect's script, panned left with a strong
    // send to the reverb, and frees its request when the sound has ended.
    rom.put_u32(image_offset(BgmTable + kBgmEntryBytes * layout::kBgmId), 0);
    rom.put_u32(image_offset(SoundTable + SoundTableEntry::kSize * layout::kSoundId), kScript);
    rom.put(image_offset(kScript), be16({ScriptSelectSound, 0x0100, ScriptSetPan, 0, ScriptSetFxMix, layout::kEffectFxMix,
                                         ScriptPlay, 1, ScriptWaitSound, ScriptEnd}));
    return rom.build();
}

// ---- the game ----------------------------------------------------------------------------------

void scenario_main(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = game::sysmain_startup(rdram, ctx, a0(ctx));
    StackFrame frame(ctx, 16 + 8);
    const GuestAddr message = frame.addr(16);
    auto wait_until = [&](auto done) {
        while (!done()) harness::wait_for_retrace(rdram, ctx, slot, message);
    };
    auto stream_reaches = [&](double seconds) {
        return [seconds] {
            const int64_t onset = g_recorder.onset_frame_.load();
            return onset >= 0 && double(g_recorder.stream_frames_.load()) >= double(onset) + seconds * layout::kRate;
        };
    };

    // The music starts once the device plays the game's frames whole, so all of it is counted.
    wait_until([] { return g_recorder.full_pull_.load(); });
    g_recorder.mark("music");
    call(AudioGeneral_PlayBGM, rdram, ctx, {layout::kBgmId});
    wait_until(stream_reaches(layout::kEffectAt));
    g_recorder.mark("effect");
    call(func_800B9000, rdram, ctx, {layout::kSoundId});
    wait_until(stream_reaches(layout::kFadeAt));
    g_recorder.mark("fade");
    call(AudioGeneral_BGMFadeOut, rdram, ctx, {layout::kFadeUpdates});
    wait_until(stream_reaches(layout::kEndAt));

    HARNESS_CHECK(MusicState(rdram) == MusicIdle, "the faded music has stopped");
    HARNESS_CHECK(g_recorder.write(harness::config_dir()), "the recording is written");
    harness::note("[game_audio] recorded " + std::to_string(g_recorder.stream_frames_.load()) + " frames");
    harness::finish();
    for (;;) call(Thread_ReceiveMsgInThread, rdram, ctx, {slot, message, 1u});
}

}  // namespace

HARNESS_SCENARIO(game_audio) {
    harness::Scenario s;
    s.functions = harness::game_functions({{kSysMainAddress, scenario_main}});
    s.build_rom = build_rom;
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        tezo::audio_use_virtual_device(true);
        tezo::audio_set_observer(&g_observer);
        return harness::store_rom(dir, rom);
    };
    s.configure_runtime = [](recomp::Configuration& config) {
        harness::configure_audio_runtime(config);
        config.audio_callbacks.queue_samples = record_and_queue;
        config.audio_callbacks.get_frames_remaining = tezo::audio_get_frames_remaining;
        config.audio_callbacks.set_frequency = tezo::audio_set_frequency;
    };
    s.after_shutdown = [](recomp::StartResult result) {
        tezo::audio_close();
        tezo::audio_set_observer(nullptr);
        tezo::audio_use_virtual_device(false);
        return harness::failure_count() == 0 && result == recomp::StartResult::Ok ? 0 : 1;
    };
    s.timeout_seconds = 240;
    return s;
}
