// A synthesizer on guest memory: the audio constants, an audio heap, the DMA cache set up as
// the driver sets it up, a ROM with sample data, a test player whose handler runs a script,
// and the microcode run on the frame's command list as the runtime's task runner runs it.
#ifndef GAME_TESTS_AUDIO_FIXTURE_H
#define GAME_TESTS_AUDIO_FIXTURE_H

#include <cstdint>
#include <functional>
#include <vector>

#include "audio_test_kit.h"
#include "game/audio/buses.h"
#include "game/audio/dma.h"
#include "game/audio/envmixer.h"
#include "game/audio/loader.h"
#include "game/audio/resampler.h"
#include "game/audio/synth.h"
#include "game/audio/voice.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"

namespace game::testing {

class AudioTest : public GameTest {
protected:
    static constexpr GuestAddr kSynth = 0x80300000, kConfig = 0x80300100, kHeap = 0x80300200, kPlayer = 0x80300300,
                               kVoiceConfig = 0x80300380, kVoices = 0x80300400, kWaves = 0x80300800,
                               kBooks = 0x80300A00, kLoops = 0x80300C00, kOutput = 0x80310000,
                               kCommandList = 0x80320000, kHeapRegion = 0x80340000, kSilence = 0x803A0000,
                               kDmaBlocks = 0x80200000;
    static constexpr GuestAddr kHandler = 0x80001000;  // the test player's handler
    static constexpr GuestAddr kSourcePull = 0x80001040, kSourceParam = 0x80001080;  // a test source filter
    static constexpr GuestAddr kTestSource = 0x80300F00;
    static constexpr uint32_t kHeapBytes = 390000;
    static constexpr uint32_t kFrameSamples = 736;

    explicit AudioTest(int32_t physical_voices = 4, int32_t updates = 128);

public:
    // The test player: `script` runs on every handler call and returns microseconds.
    std::function<int32_t()> script;
    std::vector<GuestAddr> calls;  // the player of every handler call
    std::vector<int32_t> source_pulls;  // sample counts the test source was pulled for
    static AudioTest* current;

protected:

    GuestAddr voice(uint32_t i) const { return kVoices + SynthVoice::kSize * i; }
    View<Synthesizer> synth() { return View<Synthesizer>(rdram, kSynth); }
    GuestAddr physical_voice(uint32_t i);

    // Bank records: an ADPCM wave of `frames` at ROM `rom`, with a loop when end > start.
    GuestAddr adpcm_wave(uint32_t index, uint32_t rom, const std::vector<uint8_t>& frames,
                         const std::vector<int16_t>& book, uint32_t loop_start = 0, uint32_t loop_end = 0,
                         int32_t loop_count = 0, const int16_t* loop_state = nullptr);
    GuestAddr raw_wave(uint32_t index, uint32_t rom, uint32_t bytes, uint32_t loop_start = 0, uint32_t loop_end = 0,
                       int32_t loop_count = 0);

    void add_player(GuestAddr player = kPlayer);
    void write_loop(GuestAddr loop, uint32_t start, uint32_t end, int32_t count);
    // One audio frame: the DMA clean-up, then alAudioFrame. Returns the command count.
    int32_t frame(uint32_t samples = kFrameSamples, GuestAddr out = kOutput);
    std::vector<AudioCommand> commands(int32_t count, GuestAddr list = kCommandList);
    // Runs the list through the microcode as the runtime does; returns the exit reason.
    int32_t run_task(int32_t count, GuestAddr list = kCommandList);
    std::vector<int16_t> output(uint32_t samples, GuestAddr out = kOutput);

    rsp::test::DmemBlock dmem;
    RomBuilder rom_image{0x40000};
    void load_rom() { use_rom(rom_image); }
};

}  // namespace game::testing

#endif
