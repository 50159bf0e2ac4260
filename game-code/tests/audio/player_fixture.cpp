/*
 * Sets up guest memory for player tests by writing structures and files there, then running the
 * guest's own audio routines on them. The constructor initialises the driver heap first, as both
 * player configs hand that same heap record to the routines that create the players. Banks have to
 * be loaded and the music player created before a sequence is played, since that step gives the
 * player the loaded music bank. Rendering and queue inspection then work on whatever state these
 * calls left behind.
 */
#include "audio/player_fixture.h"

#include <cmath>

namespace game::testing {

PlayerTest::PlayerTest(int32_t physical_voices) : AudioTest(physical_voices) {
    run(alHeapInit, {AudioHeapRecord, kDriverHeapRegion, kDriverHeapBytes});
}

BankImage PlayerTest::load_banks(const BankFileDesc& desc) {
    BankImage img = write_bank_file(desc);
    // Both banks come from one image, so the offsets in the returned BankImage hold for either of
    // them.
    rom_image.bytes(kMusicBankRom, img.file).bytes(kMusicSamplesRom, img.samples);
    rom_image.bytes(kSoundBankRom, img.file).bytes(kSoundSamplesRom, img.samples);
    load_rom();
    run(AudioDriver_LoadBanks);
    return img;
}

void PlayerTest::new_music_player(int32_t voices, int32_t events, uint8_t channels) {
    const View<SeqPlayerConfig> c(rdram, kSeqConfig);
    c[SeqPlayerConfig::voiceCount] = voices;
    c[SeqPlayerConfig::eventCount] = events;
    c[SeqPlayerConfig::channelCount] = channels;
    c[SeqPlayerConfig::errorMask] = uint8_t{7};
    c[SeqPlayerConfig::heap] = AudioHeapRecord;
    run(AudioDriver_SetupOsc, {kSeqConfig});
    run(alCSPNew, {kSeqPlayer, kSeqConfig});
}

void PlayerTest::new_sound_player(int32_t count, int32_t events) {
    const View<SoundPlayerConfig> c(rdram, kSndConfig);
    c[SoundPlayerConfig::soundCount] = count;
    c[SoundPlayerConfig::eventCount] = events;
    c[SoundPlayerConfig::heap] = AudioHeapRecord;
    run(alSndpNew, {kSndPlayer, kSndConfig});
}

void PlayerTest::play_sequence(const std::vector<uint8_t>& image) {
    poke_bytes(kSeqImage, image);
    audio::set_sequence_image_bytes(kSeqImage, static_cast<uint32_t>(image.size()));
    run(alCSeqNew, {kSeqReader, kSeqImage});
    run(alSeqpSetBank, {kSeqPlayer, MusicBank(rdram).get()});
    run(alSeqpSetSeq, {kSeqPlayer, kSeqReader});
    run(alSeqpPlay, {kSeqPlayer});
}

std::vector<std::pair<int32_t, int16_t>> PlayerTest::pending(GuestAddr queue) {
    std::vector<std::pair<int32_t, int16_t>> out;
    int32_t t = 0;
    // Each item stores its time as a delta from the item before it, so the running sum gives times
    // from the head of the queue: deltas 15000 and 35000 come out as 15000 and 50000. The first
    // word of an item links to the next, and 0 ends the list; an empty queue gives an empty
    // vector.
    for (GuestAddr i = peek<uint32_t>(queue + EventQueue::pendingList.offset); i != 0; i = peek<uint32_t>(i)) {
        t += peek<int32_t>(i + EventQueueItem::delta.offset);
        out.emplace_back(t, peek<int16_t>(i + EventQueueItem::event.offset));
    }
    return out;
}

std::vector<int16_t> PlayerTest::render(uint32_t frames) {
    std::vector<int16_t> all;
    for (uint32_t f = 0; f < frames; ++f) {
        const int32_t count = frame();
        EXPECT_EQ(run_task(count), 1) << "frame " << f;  // the task ends at its break
        const std::vector<int16_t> out = output(kFrameSamples);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

WaveDesc sine_wave_desc(uint32_t period, uint32_t periods_in_loop, double amplitude) {
    const double w = 2 * M_PI / period;
    const uint32_t loop_start = 16 * period;  // whole frames of 16 and whole periods
    const uint32_t loop_end = loop_start + periods_in_loop * period;
    // Sixteen more periods follow the loop end, so the encoded data does not stop at the loop
    // point.
    std::vector<int16_t> pcm(loop_end + 16 * period);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(w * i)));
    WaveDesc wave;
    wave.type = 0;
    wave.book = rsp::test::sine_codebook(w);
    const rsp::test::AdpcmEncoded enc = rsp::test::adpcm_encode(pcm, wave.book);
    wave.samples = enc.bytes;
    LoopDesc loop;
    loop.start = loop_start;
    loop.end = loop_end;
    loop.count = -1;
    // The state is taken from the decoded samples, not from pcm, because the encoding is lossy and
    // the decoder must resume from the values it would itself have produced.
    for (uint32_t i = 0; i < 16; ++i) loop.state[i] = enc.decoded[(loop_start & ~15u) + i];
    wave.loop = loop;
    return wave;
}

}  // namespace game::testing
