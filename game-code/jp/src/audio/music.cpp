/*
 * Plays one background tune at a time through a sequence player, as a state machine in guest
 * memory: idle, playing, stopping. A tune id or volume ramp is merely recorded when it is set, and
 * AudioDriver_UpdateSequence acts on it later. A new tune is started only from idle, so a request
 * made during play first stops the old tune and stays pending until the stop has run its course.
 */
#include "game/audio/music.h"

#include "game/audio/bank.h"
#include "game/audio/cseq.h"
#include "game/audio/dma.h"
#include "game/audio/seqplayer.h"
#include "game/audio/setup.h"
#include "game/audio/sfx.h"
#include "game/kit/call.h"
#include "game/kit/log.h"

using namespace game;

namespace {

// A request refused once is not warned about again at every update while it waits.
int32_t refused_request = -1;

int32_t player_state(uint8_t* rdram) { return View<SeqPlayer>(rdram, MusicPlayer(rdram))[SeqPlayer::state]; }

// The directory entry of a sequence: its ROM address and its length made even. An entry that
// does not fit the sequence buffer is refused (it would overrun the reader record behind it).
struct SequenceEntry {
    uint32_t rom;
    int32_t bytes;
};

bool sequence_entry(uint8_t* rdram, int32_t number, SequenceEntry& out, bool quiet = false) {
    if (number < 0 || number >= SequenceCount(rdram)) {
        if (!quiet) warn("music: sequence number %d is not in the directory (%d sequences)", number, SequenceCount(rdram).get());
        return false;
    }
    const GuestAddr entry =
        SequenceDirectory(rdram) + SeqFileHeader::entries + SeqFileHeader::kEntryBytes * static_cast<uint32_t>(number);
    out.rom = load<uint32_t>(rdram, entry);
    const int32_t length = load<int32_t>(rdram, entry + 4);
    // The bare length is tested first so that adding the odd byte cannot overflow. The ROM test
    // subtracts for a like reason: rom + length could wrap around 32 bits.
    if (length < 0 || length > static_cast<int32_t>(kSequenceBufferBytes) ||
        (length & 1) + length > static_cast<int32_t>(kSequenceBufferBytes) ||
        out.rom > 0x0FFFFFFFu - static_cast<uint32_t>(length)) {
        if (!quiet) warn("music: sequence %d (ROM 0x%08X, %d bytes) does not fit the %u-byte sequence buffer", number, out.rom,
             length, kSequenceBufferBytes);
        return false;
    }
    // An odd length goes up by one: 4097 becomes 4098.
    out.bytes = length + (length & 1);
    return true;
}

// take_request has already checked the number and the idle state; nothing here tests the byte
// count that comes back.
void start_requested(uint8_t* rdram, recomp_context* ctx, int32_t number) {
    refused_request = -1;
    PlayingBgmId(rdram) = RequestedBgmId(rdram).get();
    // Marks the request as taken. Left in place, it would make the next update stop this tune
    // again.
    RequestedBgmId(rdram) = -1;
    const int32_t bytes = call(AudioDriver_GetSequence, rdram, ctx, {number});
    audio::set_sequence_image_bytes(MusicSequenceData(rdram), static_cast<uint32_t>(bytes));
    const GuestAddr player = MusicPlayer(rdram);
    call(alCSeqNew, rdram, ctx, {MusicSequence(rdram).get(), MusicSequenceData(rdram).get()});
    call(alSeqpSetSeq, rdram, ctx, {player, MusicSequence(rdram).get()});
    call(alSeqpSetBank, rdram, ctx, {player, MusicBank(rdram).get()});
    call(alSeqpPlay, rdram, ctx, {player});
    MusicState(rdram) = MusicPlaying;
}

// A tune that ends by itself takes the same stop path as one cut off. The countdown moves only in
// updates that find the player stopped, and not in the update that began the stop.
void follow_player(uint8_t* rdram, recomp_context* ctx) {
    if (MusicState(rdram) == MusicPlaying && player_state(rdram) == Stopped) {
        call(AudioDriver_StopSeqplayer, rdram, ctx);
    } else if (MusicState(rdram) == MusicStopping && player_state(rdram) == Stopped) {
        MusicStopDelay(rdram) -= 1;
        if (MusicStopDelay(rdram) == 0) MusicState(rdram) = MusicIdle;
    }
}

void take_request(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = RequestedBgmId(rdram);
    if (id == -1) return;
    // This comes before the id is checked, so a bad id silences the music too. The state is now
    // stopping, so the idle test below fails and the request waits.
    if (MusicState(rdram) == MusicPlaying) call(AudioDriver_StopSeqplayer, rdram, ctx);
    const GuestAddr entry = BgmTable + kBgmEntryBytes * static_cast<uint32_t>(id);
    if (!in_console_ram(entry)) {
        if (refused_request != id) warn("music: BGM id %d lies outside the BGM table's memory", id);
        refused_request = id;
        return;
    }
    const int32_t number = load<int32_t>(rdram, entry);
    // A number at or above the count leaves the request waiting with no warning; a negative one
    // gets through here and is refused by sequence_entry.
    if (number < SequenceCount(rdram) && MusicState(rdram) == MusicIdle) {
        SequenceEntry e{};
        // A refused entry counts as an invalid number: the request waits and the music is silent.
        if (!sequence_entry(rdram, number, e, refused_request == id)) {
            refused_request = id;
            return;
        }
        start_requested(rdram, ctx, number);
    }
}

// Takes one step toward the target and lands exactly on it: from 100 to 90 by 4 gives 96, 92, 90.
// A rise that overshoots is clamped first, so the falling branch does not then act on it.
void move_volume(uint8_t* rdram, recomp_context* ctx) {
    const int32_t step = MusicVolumeStep(rdram);
    const int32_t target = MusicVolumeTarget(rdram);
    if (MusicVolume(rdram) < target) {
        MusicVolume(rdram) += step;
        if (MusicVolume(rdram) < target) {
            MusicRampBusy(rdram) = kMusicRampBusy;
        } else {
            MusicVolume(rdram) = target;
        }
    }
    if (target < MusicVolume(rdram)) {
        MusicVolume(rdram) -= step;
        if (MusicVolume(rdram) > target) {
            MusicRampBusy(rdram) = kMusicRampBusy;
        } else {
            MusicVolume(rdram) = target;
            // Reached only when a fall arrives at the target in this update; a volume already at 0
            // does not trigger the stop.
            if (target == 0 && (MusicStopAtTarget(rdram) & 1) != 0) call(AudioDriver_StopSeqplayer, rdram, ctx);
        }
    }
    // Marked sent only when the player's queue takes it: a step dropped for want of room goes
    // again at the next update, so the player still ends at the ramp's target.
    const GuestAddr queue = MusicPlayer(rdram) + SeqPlayer::eventQueue.offset;
    if (MusicVolumeSent(rdram) != MusicVolume(rdram) && audio::event_queue_has_room(rdram, queue)) {
        MusicVolumeSent(rdram) = MusicVolume(rdram).get();
        call(alSeqpSetVol, rdram, ctx, {MusicPlayer(rdram).get(), MusicVolume(rdram).get()});
    }
}

}  // namespace

extern "C" {

void AudioDriver_Update(uint8_t* rdram, recomp_context* ctx) {
    AudioDriverTick(rdram) += 1;
    // The work is done on every second call, when the new count is odd.
    if ((AudioDriverTick(rdram) & 1) == 0) return;
    call(AudioDriver_UpdateSequence, rdram, ctx);
    call(AudioDriver_UpdateSounds, rdram, ctx);
}

void AudioDriver_UpdateSequence(uint8_t* rdram, recomp_context* ctx) {
    // Following the player first lets a stop that finishes now free the way for a waiting request
    // in the same update. The busy flag is cleared before the ramp, so it tells of this update
    // alone.
    follow_player(rdram, ctx);
    take_request(rdram, ctx);
    MusicRampBusy(rdram) = 0;
    if (MusicState(rdram) == MusicPlaying) move_volume(rdram, ctx);
}

// A later id replaces one not yet served, and -1 withdraws it.
void AudioDriver_UpdateSeqID(uint8_t* rdram, recomp_context* ctx) { RequestedBgmId(rdram) = static_cast<int32_t>(a0(ctx)); }

void AudioDriver_StopSeqplayer(uint8_t* rdram, recomp_context* ctx) {
    // A repeated call while stopping does nothing, so it cannot restart the countdown.
    if (MusicState(rdram) != MusicPlaying) return;
    call(alSeqpStop, rdram, ctx, {MusicPlayer(rdram).get()});
    MusicState(rdram) = MusicStopping;
    MusicStopDelay(rdram) = kMusicStopUpdates;
}

void AudioDriver_ConfigSeqPlayerVolume(uint8_t* rdram, recomp_context* ctx) {
    // An a0 of -1 keeps the current volume, so the ramp starts from wherever it stands.
    if (a0(ctx) != 0xFFFFFFFFu) MusicVolume(rdram) = static_cast<int32_t>(a0(ctx));
    MusicVolumeStep(rdram) = static_cast<int32_t>(a1(ctx) & 0xFFFF);
    MusicVolumeTarget(rdram) = static_cast<int16_t>(a2(ctx));
    MusicStopAtTarget(rdram) = static_cast<int32_t>(a3(ctx) & 0xFFFF);
}

// Setting the target as well ends a ramp in progress; move_volume then has only the new value to
// send.
void AudioDriver_SetSeqVolume(uint8_t* rdram, recomp_context* ctx) {
    MusicVolume(rdram) = static_cast<int32_t>(a0(ctx));
    MusicVolumeTarget(rdram) = static_cast<int32_t>(a0(ctx));
}

void AudioDriver_GetSequence(uint8_t* rdram, recomp_context* ctx) {
    SequenceEntry e{};
    if (!sequence_entry(rdram, static_cast<int32_t>(a0(ctx)), e)) return set_v0(ctx, 0);
    call(AudioDmaCopy, rdram, ctx, {e.rom, MusicSequenceData(rdram).get(), e.bytes});
    set_v0(ctx, e.bytes);
}

void func_800BB578(uint8_t* rdram, recomp_context* ctx) {
    // Zero only if all three values are zero, so a caller can test them at once.
    set_v0(ctx, MusicRampBusy(rdram) | MusicState(rdram) | SoundStatus(rdram));
}

}  // extern "C"
