/*
 * Builds a small synthesizer in guest memory and drives it one frame at a time. The constructor
 * writes the constants and registers the test's callbacks, sets up the DMA blocks and queues, then
 * the heap, and last runs alInit, whose configuration names that heap. A test then writes wave
 * records, adds a player and calls frame(); the count it returns goes to commands() or run_task(),
 * and output() reads back the samples. The callbacks get no test object, so they reach the test
 * through AudioTest::current, set on construction.
 */
#include "audio/fixture.h"

#include "game/system/os_imports.h"
#include "rsp/audio_microcode.h"

namespace game::testing {

AudioTest* AudioTest::current = nullptr;

namespace {
void test_player_handler(uint8_t*, recomp_context* ctx) {
    AudioTest::current->calls.push_back(a0(ctx));
    // Without a script the player asks to be called again after 1000000 microseconds, one second.
    set_v0(ctx, AudioTest::current->script ? AudioTest::current->script() : 1000000);
}
// A source that writes nothing and records how many samples it was asked for.
void test_source_pull(uint8_t* rdram, recomp_context* ctx) {
    AudioTest::current->source_pulls.push_back(static_cast<int32_t>(a2(ctx)));
    // The first stack argument is the command list position; handing it back unchanged adds no
    // commands.
    set_v0_u(ctx, stack_arg(rdram, ctx, 0));
}
void test_source_param(uint8_t*, recomp_context* ctx) { set_v0(ctx, 0); }
}  // namespace

AudioTest::AudioTest(int32_t physical_voices, int32_t updates) {
    current = this;
    write_audio_constants(rdram);
    register_function(kHandler, test_player_handler);
    register_function(kSourcePull, test_source_pull);
    register_function(kSourceParam, test_source_param);
    audio::filter_new(rdram, kTestSource, kSourcePull, kSourceParam, kFilterLoader);
    set_audio_command_list_capacity(kDefaultCommandListBytes);
    set_audio_dma_silence_block(kSilence);

    set_up_audio_dma_buffers(rdram, kDmaBlocks);
    run(osCreateMesgQueue_recomp, {AudioDmaQueue, AudioDmaQueueMessages, 96});
    run(osCreateMesgQueue_recomp, {AudioCopyQueue, AudioCopyQueueMessages, 1});
    AudioDmaIssued(rdram) = 0;
    AudioFrameCounter(rdram) = 0u;
    AudioDmaState(rdram)[AudioDmaStateRecord::initialised] = uint8_t{0};

    run(alHeapInit, {kHeap, kHeapRegion, kHeapBytes});
    const View<SynthConfig> c(rdram, kConfig);
    // With as many physical as virtual voices, no virtual voice has to go without one.
    c[SynthConfig::virtualVoices] = physical_voices;
    c[SynthConfig::physicalVoices] = physical_voices;
    c[SynthConfig::updateCount] = updates;
    c[SynthConfig::dmaSetup] = kAudioDmaSetup;
    c[SynthConfig::audioHeap] = kHeap;
    c[SynthConfig::sampleRate] = 22050;
    c[SynthConfig::effectKind] = uint8_t{0};
    run(alInit, {kSynth, kConfig});
}

GuestAddr AudioTest::physical_voice(uint32_t i) {
    // The aux bus's inputs are the voices' envelope mixers, in voice order.
    const View<AuxBusFilter> aux(rdram, synth()[Synthesizer::auxBuses]);
    // Each input is the address of an envelope mixer embedded in a voice, so taking off the
    // member's offset gives the voice itself.
    return load<uint32_t>(rdram, aux[AuxBusFilter::inputs] + 4 * i) - PhysicalVoice::envMixer;
}

void AudioTest::write_loop(GuestAddr loop, uint32_t start, uint32_t end, int32_t count) {
    const View<AdpcmLoop> lp(rdram, loop);
    lp[AdpcmLoop::start] = start;
    lp[AdpcmLoop::end] = end;
    lp[AdpcmLoop::count] = count;
}

GuestAddr AudioTest::adpcm_wave(uint32_t index, uint32_t rom, const std::vector<uint8_t>& frames,
                                const std::vector<int16_t>& book, uint32_t loop_start, uint32_t loop_end,
                                int32_t loop_count, const int16_t* loop_state) {
    rom_image.bytes(rom, frames);
    load_rom();
    const GuestAddr w = kWaves + 0x20 * index, b = kBooks + 0x100 * index, l = kLoops + 0x40 * index;
    const View<AdpcmBook> bk(rdram, b);
    bk[AdpcmBook::order] = 2;
    // At order 2 a predictor has 2 x 8 = 16 coefficients, so a book of 32 values holds 2.
    bk[AdpcmBook::npredictors] = static_cast<int32_t>(book.size() / 16);
    for (size_t i = 0; i < book.size(); ++i) poke<int16_t>(b + AdpcmBook::book + 2 * static_cast<uint32_t>(i), book[i]);
    const View<WaveTable> wt(rdram, w);
    wt[WaveTable::base] = rom;
    wt[WaveTable::len] = static_cast<int32_t>(frames.size());
    wt[WaveTable::type] = kWaveAdpcm;
    wt[WaveTable::book] = b;
    wt[WaveTable::loop] = 0u;
    // Either bound being nonzero makes a loop, so one that starts at sample 0 counts. Without a
    // loop_state the saved state is 16 zeros.
    if (loop_end != 0 || loop_start != 0) {
        write_loop(l, loop_start, loop_end, loop_count);
        for (uint32_t i = 0; i < 16; ++i) poke<int16_t>(l + AdpcmLoop::state + 2 * i, loop_state ? loop_state[i] : 0);
        wt[WaveTable::loop] = l;
    }
    return w;
}

// Writes only the records: the samples are whatever the ROM image has at that address.
GuestAddr AudioTest::raw_wave(uint32_t index, uint32_t rom, uint32_t bytes, uint32_t loop_start, uint32_t loop_end,
                              int32_t loop_count) {
    const GuestAddr w = kWaves + 0x20 * index, l = kLoops + 0x40 * index;
    const View<WaveTable> wt(rdram, w);
    wt[WaveTable::base] = rom;
    wt[WaveTable::len] = static_cast<int32_t>(bytes);
    wt[WaveTable::type] = kWaveRaw16;
    wt[WaveTable::loop] = 0u;
    if (loop_end != 0 || loop_start != 0) {
        write_loop(l, loop_start, loop_end, loop_count);
        wt[WaveTable::loop] = l;
    }
    return w;
}

void AudioTest::add_player(GuestAddr player) {
    const View<SynthPlayer> p(rdram, player);
    p[SynthPlayer::handler] = kHandler;
    // The handler gets this word as its argument, so calls records which player was run.
    p[SynthPlayer::clientData] = player;
    run(alSynAddPlayer, {kSynth, player});
}

int32_t AudioTest::frame(uint32_t samples, GuestAddr out) {
    run(AudioMgr_ClearAudioDMA);
    // The count lies 8 bytes below the list, out of the way of the commands written upwards from
    // it.
    const GuestAddr count = kCommandList - 8;
    // The audio manager hands over the buffer's physical address, as the microcode takes it.
    run(alAudioFrame, {kCommandList, count, out & 0x1FFFFFFFu, samples});
    return peek<int32_t>(count);
}

std::vector<AudioCommand> AudioTest::commands(int32_t count, GuestAddr list) {
    std::vector<AudioCommand> out;
    for (int32_t i = 0; i < count; ++i) out.push_back({peek<uint32_t>(list + 8 * i), peek<uint32_t>(list + 8 * i + 4)});
    return out;
}

int32_t AudioTest::run_task(int32_t count, GuestAddr list) {
    // A command is two 32-bit words, hence 8 bytes; the mask turns 0x80320000 into physical
    // 0x00320000.
    dmem.install_task(list & 0x1FFFFFFFu, static_cast<uint32_t>(count) * 8u);
    return rsp::run_audio_task(rdram, dmem.data());
}

std::vector<int16_t> AudioTest::output(uint32_t samples, GuestAddr out) {
    // Stereo: two values per sample, so a frame of 736 gives 1472.
    std::vector<int16_t> v(2 * samples);
    for (uint32_t i = 0; i < 2 * samples; ++i) v[i] = peek<int16_t>(out + 2 * i);
    return v;
}

}  // namespace game::testing
