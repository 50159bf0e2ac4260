/*
 * Brings up the audio driver for tests and gives them access to its records. The constructor
 * writes constants and starts the heap, threads and DMA queue before it lays out the ROM, and runs
 * the driver's set-up last, since that works from what the earlier steps provide. The helpers read
 * and write guest records directly through the players' pointers, so they belong after the set-up.
 */
#include "audio/driver_fixture.h"

#include "audio/player_fixture.h"
#include "game/system/sysmem.h"
#include "game/testing/audio_data.h"
#include "game/testing/game_image.h"
#include "game/system/thread.h"

namespace game::testing {

namespace {

BankFileDesc sound_bank() {
    // Both sounds share the wave and key map and differ in envelope; the second one's decay time
    // of -1 makes it a held sound. Instrument 0 is left without sounds.
    BankFileDesc d;
    d.waves.push_back(sine_wave_desc(50, 4));
    d.key_maps.push_back(KeyMapDesc{});
    d.envelopes.push_back(EnvelopeDesc{1000, 200000, 50000, 127, 100});
    d.envelopes.push_back(EnvelopeDesc{1000, -1, 50000, 127, 127});
    d.sounds.push_back(SoundDesc{0, 0, 0});
    d.sounds.push_back(SoundDesc{1, 0, 0});
    d.instruments.push_back(InstrumentDesc{.sounds = {}});
    d.instruments.push_back(InstrumentDesc{.sounds = {0, 1}});
    d.banks.push_back(BankDesc{.instruments = {0, 1}});
    return d;
}

std::vector<uint8_t> short_sequence(uint8_t key) {
    CompressedTrack t;
    t.note(0, 0, key, 100, 48).end(96);
    return write_compressed_sequence(96, {t});
}

}  // namespace

AudioDriverTest::AudioDriverTest(bool set_up) {
    write_audio_constants(rdram);
    write_math_constants(rdram);
    run(SysMem_HeapInit);
    run(Thread_Init);
    create_dma_queue();

    const BankImage bank = write_bank_file(sound_bank());
    sequence_a = short_sequence(60);
    sequence_b = short_sequence(67);
    // Two bytes more than the sequence buffer holds, for the BGM id that must be refused.
    const std::vector<uint8_t> too_long(kSequenceBufferBytes + 2, 0);
    rom.bytes(kMusicBankRom, bank.file).bytes(kMusicSamplesRom, bank.samples);
    rom.bytes(kSoundBankRom, bank.file).bytes(kSoundSamplesRom, bank.samples);
    rom.bytes(kSequenceFileRom, write_sequence_file({sequence_a, sequence_b, too_long}));
    use_rom(rom);
    // Number 7 lies past the three sequences in the file, 0 to 2, and number 2 is the overlong
    // one.
    for (const auto& [id, number] : {std::pair{kBgmA, 0}, {kBgmB, 1}, {kBgmMissing, 7}, {kBgmTooLong, 2}}) {
        poke<int32_t>(BgmTable + kBgmEntryBytes * static_cast<uint32_t>(id), number);
    }
    if (set_up) run(func_800B84F0);
}

void AudioDriverTest::sound(int32_t id, const std::vector<uint16_t>& script, uint8_t group) {
    const GuestAddr entry = SoundTable + SoundTableEntry::kSize * static_cast<uint32_t>(id);
    // Scripts are laid end to end from next_script, so setting an id again points its entry at a
    // new copy and leaves the old words in place.
    poke<uint32_t>(entry, next_script);
    poke<uint8_t>(entry + 4, group);
    for (uint16_t w : script) {
        poke<uint16_t>(next_script, w);
        next_script += 2;
    }
}

void AudioDriverTest::music_player_state(int32_t state) {
    View<SeqPlayer>(rdram, MusicPlayer(rdram))[SeqPlayer::state] = state;
}

void AudioDriverTest::sound_state(int16_t handle, int32_t state) {
    const View<SoundPlayer> p(rdram, SoundPlayerRecord(rdram));
    View<SoundState>(rdram, p[SoundPlayer::sounds] + SoundState::kSize * static_cast<uint32_t>(handle))[SoundState::state] =
        state;
}

int32_t AudioDriverTest::sounds_held() {
    const View<SoundPlayer> p(rdram, SoundPlayerRecord(rdram));
    int32_t held = 0;
    for (int32_t i = 0; i < p[SoundPlayer::soundCount]; ++i) {
        // A state counts as held while its sound pointer is not 0.
        held += View<SoundState>(rdram, p[SoundPlayer::sounds] + SoundState::kSize * static_cast<uint32_t>(i))[SoundState::sound] != 0;
    }
    return held;
}

std::vector<int32_t> AudioDriverTest::release_states() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < kSoundReleaseCount; ++i) out.push_back(SoundReleases(rdram, i)[SoundReleaseEntry::state]);
    return out;
}

}  // namespace game::testing
