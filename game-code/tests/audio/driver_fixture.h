// The game's audio brought up as at start-up, on the fake console: the game heap and thread
// slots, a ROM with the kit's bank and sequence files at the game's offsets, the BGM and sound
// tables with their scripts in guest memory, and the audio set-up run. Helpers drive the music
// and sound updates and stand in for the players' own progress (a player's or a sound's state).
#ifndef GAME_TESTS_AUDIO_DRIVER_FIXTURE_H
#define GAME_TESTS_AUDIO_DRIVER_FIXTURE_H

#include <cstdint>
#include <vector>

#include "game/audio/bank.h"
#include "game/audio/interface.h"
#include "game/audio/manager.h"
#include "game/audio/music.h"
#include "game/audio/setup.h"
#include "game/audio/sfx.h"
#include "game/audio/sndplayer.h"
#include "game/testing/fixture.h"

namespace game::testing {

class AudioDriverTest : public GameTest {
protected:
    static constexpr GuestAddr kScripts = 0x803E0000;  // past the game heap
    // BGM ids: 0 and 1 play sequences 0 and 1; 2 names a sequence past the directory; 3 a
    // sequence whose entry is longer than the sequence buffer.
    static constexpr int32_t kBgmA = 0, kBgmB = 1, kBgmMissing = 2, kBgmTooLong = 3;
    // Sound numbers of the sound bank: a one-shot and a held sound (decay time -1).
    static constexpr uint16_t kOneShot = 0x0100, kHeld = 0x0101;

    // With `set_up` false the test runs the set-up itself (or the manager's start, which does).
    explicit AudioDriverTest(bool set_up = true);

    // Writes a sound id's script (and its group) into the sound table.
    void sound(int32_t id, const std::vector<uint16_t>& script, uint8_t group = 0);
    // The music update and the sound update, as the driver runs them.
    void music_update() { run(AudioDriver_UpdateSequence); }
    void sound_update() { run(AudioDriver_UpdateSounds); }
    // What the players report: the music player's state, a sound's state.
    void music_player_state(int32_t state);
    void sound_state(int16_t handle, int32_t state);
    View<SoundRequest> request(uint32_t i) { return SoundRequests(rdram, i); }
    View<SoundSlot> slot(uint32_t i) { return SoundSlots(rdram, i); }
    // Sounds the sound player holds (allocated states).
    int32_t sounds_held();
    std::vector<int32_t> release_states();

    std::vector<uint8_t> sequence_a, sequence_b;
    RomBuilder rom{0x100000};
    GuestAddr next_script = kScripts;
};

}  // namespace game::testing

#endif
