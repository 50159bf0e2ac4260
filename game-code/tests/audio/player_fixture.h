// The players on a synthesizer on guest memory: a driver heap, bank and sequence files written
// by the kit's writers into a ROM image at the game's offsets and loaded through the driver's
// loaders, the music player with the oscillator pool, and the sound player.
#ifndef GAME_TESTS_AUDIO_PLAYER_FIXTURE_H
#define GAME_TESTS_AUDIO_PLAYER_FIXTURE_H

#include <vector>

#include "audio/fixture.h"
#include "game/audio/bank.h"
#include "game/audio/cseq.h"
#include "game/audio/osc.h"
#include "game/audio/seqplayer.h"
#include "game/audio/sndplayer.h"
#include "game/testing/audio_data.h"

namespace game::testing {

class PlayerTest : public AudioTest {
protected:
    static constexpr GuestAddr kDriverHeapRegion = 0x80240000;
    static constexpr uint32_t kDriverHeapBytes = 0xB0000;
    static constexpr GuestAddr kSeqConfig = 0x80301000, kSndConfig = 0x80301040, kSeqPlayer = 0x80301100,
                               kSndPlayer = 0x80301200, kSeqReader = 0x80301300, kSeqImage = 0x80302000;

    explicit PlayerTest(int32_t physical_voices = 8);

    // Writes the bank file (as the music and the sound-effect bank) and loads both.
    BankImage load_banks(const BankFileDesc& desc);
    void new_music_player(int32_t voices = 20, int32_t events = 128, uint8_t channels = 16);
    void new_sound_player(int32_t sounds = 20, int32_t events = 128);
    // Places a compressed sequence in the driver's buffer, starts a reader on it and asks the
    // music player to play it with the music bank.
    void play_sequence(const std::vector<uint8_t>& image);
    // Runs the music player's handler once; returns its result.
    int32_t music_step() { return run(func_800C8FDC, {kSeqPlayer}); }
    int32_t sound_step() { return run(func_800C98CC, {kSndPlayer}); }

    View<SeqPlayer> music() { return View<SeqPlayer>(rdram, kSeqPlayer); }
    View<SoundPlayer> sounds() { return View<SoundPlayer>(rdram, kSndPlayer); }
    // Pending events of a player's queue: (absolute time, type).
    std::vector<std::pair<int32_t, int16_t>> pending(GuestAddr queue);
    // Frames rendered through the microcode into one stereo buffer.
    std::vector<int16_t> render(uint32_t frames);
};

// An ADPCM looping sine of `period` samples a cycle, encoded with the microcode kit's encoder.
WaveDesc sine_wave_desc(uint32_t period, uint32_t periods_in_loop, double amplitude = 12000.0);

}  // namespace game::testing

#endif
