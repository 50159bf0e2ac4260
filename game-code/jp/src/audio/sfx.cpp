/*
 * Plays sound effects by running small scripts of 16-bit words. A play call takes a free request
 * with its paired slot and points it at a script; a second call sets it running. At an update,
 * running scripts advance by one tick and mark what changed in the slot's dirty bits, and a later
 * pass sends those changes to the sound player. Player handles are given back through a release
 * table that stops a sound, waits until it has stopped and then frees it. func_800B9CEC has to run
 * first, because it ties the requests to their slots.
 */
#include "game/audio/sfx.h"

#include <algorithm>
#include <vector>

#include "game/audio/bank.h"
#include "game/audio/setup.h"
#include "game/audio/sndplayer.h"
#include "game/kit/call.h"
#include "game/kit/log.h"

using namespace game;

namespace {

using Request = View<SoundRequest>;
using Slot = View<SoundSlot>;

// Starting value of both pitch factors, the script's and the caller's. func_800BA748 divides them
// by separate divisors and multiplies the results.
constexpr int32_t kDefaultPitch = 10000;
// Middle of the 0 to 127 pan range; the sound player subtracts the same 64 when it adds the
// sample's own pan.
constexpr uint8_t kCentrePan = 0x40;
// Any value other than 0 stops the word loop in func_800B9F48, so no word after the script's end
// is read.
constexpr int32_t kScriptEndWait = 0xFFFF;

// Releases that found the queue full: retried at the next update, so no sound stays allocated.
struct PendingRelease {
    int16_t handle;
    int32_t state;
};
// Lives in host memory, outside the guest's release table, and so has to be cleared separately at
// initialisation.
std::vector<PendingRelease> pending_releases;

Request request_at(uint8_t* rdram, uint32_t i) { return SoundRequests(rdram, i); }
// The pairing is made once in func_800B9CEC and stays the same when the request is reused.
Slot slot_of(const Request& r) { return Slot(r.rdram(), r[SoundRequest::slot]); }
GuestAddr player(uint8_t* rdram) { return SoundPlayerRecord(rdram); }

// Takes the first free entry and returns its index, or -1 when the table is full. Writing the
// state is what claims the entry.
int32_t queue_release(uint8_t* rdram, int16_t handle, int32_t state) {
    for (uint32_t i = 0; i < kSoundReleaseCount; ++i) {
        const View<SoundReleaseEntry> e = SoundReleases(rdram, i);
        if (e[SoundReleaseEntry::state] != kReleaseFree) continue;
        e[SoundReleaseEntry::handle] = handle;
        e[SoundReleaseEntry::state] = state;
        return static_cast<int32_t>(i);
    }
    return -1;
}

void request_release(uint8_t* rdram, int16_t handle, int32_t state) {
    if (queue_release(rdram, handle, state) < 0) pending_releases.push_back({handle, state});
}

// Goes through AudioDriver_DeallocSound, which also sets the slot's handle to -1, so a repeated
// release does nothing.
void release_slot_sound(uint8_t* rdram, recomp_context* ctx, const Slot& s) {
    call(AudioDriver_DeallocSound, rdram, ctx, {s.addr()});
}

// Releases the request's sound and frees it.
void stop_request(uint8_t* rdram, recomp_context* ctx, const Request& r) {
    // The handle must be handed over before the request becomes free: a new play overwrites it
    // with -1, and the player slot behind it would then stay taken.
    release_slot_sound(rdram, ctx, slot_of(r));
    r[SoundRequest::flags] = 0u;
}

template <typename Match>
void stop_requests(uint8_t* rdram, recomp_context* ctx, Match match) {
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
        const Request r = request_at(rdram, i);
        // Free requests are skipped because their slots still hold the sound id and group of the
        // last play and could match by accident.
        if (r[SoundRequest::flags] != 0 && match(r, slot_of(r))) stop_request(rdram, ctx, r);
    }
}

// The pointer moves on before the address is checked, so it also advances on a bad read. A command
// that reads its operand there gets the ScriptEnd value as the operand.
uint16_t read_script_word(const Slot& s) {
    const GuestAddr at = s[SoundSlot::script];
    s[SoundSlot::script] += 2u;
    // A script that leads out of memory ends there.
    if (!in_console_ram(at)) {
        warn("sound effects: the script of sound %d leads to 0x%08X, outside memory; ended", s[SoundSlot::soundId].get(), at);
        return ScriptEnd;
    }
    return load<uint16_t>(s.rdram(), at);
}

// The sound-effect bank's record for a script's sound number; 0 (with a warning) when the bank
// has no such instrument or sound.
GuestAddr sound_record(uint8_t* rdram, int32_t number) {
    const GuestAddr bank = SoundBank(rdram);
    // The high part picks the instrument and the low byte the sound in it: 0x0312 is sound 0x12 of
    // instrument 3. A negative number shifts to a huge index and fails the range check.
    const uint32_t instrument_index = static_cast<uint32_t>(number) >> 8, sound_index = number & 0xFF;
    if (bank != 0) {
        const int16_t instruments = View<InstrumentBank>(rdram, bank)[InstrumentBank::instrumentCount];
        // A negative count is raised to 0 first; turned straight into unsigned it would be huge
        // and let any index through.
        if (instrument_index < static_cast<uint32_t>(std::max<int16_t>(instruments, 0))) {
            const GuestAddr inst = load<uint32_t>(rdram, bank + InstrumentBank::instruments + 4 * instrument_index);
            if (inst != 0 && sound_index < static_cast<uint32_t>(std::max<int16_t>(
                                               View<Instrument>(rdram, inst)[Instrument::soundCount], 0))) {
                const GuestAddr sound = load<uint32_t>(rdram, inst + Instrument::sounds + 4 * sound_index);
                if (sound != 0) return sound;
            }
        }
    }
    warn("sound effects: sound number 0x%X is not in the sound bank; it plays nothing", static_cast<uint32_t>(number));
    return 0;
}

// A handle a new play replaces: released without a stop (a one-shot plays out, as on the
// console), or stopped first when its envelope never ends by itself.
void release_replaced(uint8_t* rdram, int16_t handle) {
    const View<SoundPlayer> p(rdram, player(rdram));
    // This state only waits for the sound to finish by itself and sends no stop.
    int32_t state = kReleaseWaitStopped;
    if (handle >= 0 && handle < p[SoundPlayer::soundCount]) {
        const GuestAddr sound =
            View<SoundState>(rdram, p[SoundPlayer::sounds] + SoundState::kSize * static_cast<uint32_t>(handle))[SoundState::sound];
        const GuestAddr envelope = sound != 0 ? View<SoundRecord>(rdram, sound)[SoundRecord::envelope].get() : 0u;
        // With a decay time of -1 the player's decay step posts no stop, so waiting alone would
        // hold the entry and the player slot for good.
        if (envelope != 0 && View<Envelope>(rdram, envelope)[Envelope::decayTime] == -1) state = kReleaseStop;
    }
    request_release(rdram, handle, state);
}

// Runs the ScriptEnd command directly, so forced endings and those written in a script share one
// path.
void end_script(uint8_t* rdram, recomp_context* ctx, const Request& r) {
    call(func_800BA244, rdram, ctx, {r.addr(), uint32_t{ScriptEnd}});
}

}  // namespace

extern "C" {

// Makes the requests free, ties request i to slot i and empties the release table. Handles are set
// to -1 without releasing them, so this suits a newly created player.
void func_800B9CEC(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
        const Request r = request_at(rdram, i);
        r[SoundRequest::flags] = 0u;
        r[SoundRequest::slot] = SoundSlots.at(i);
        const Slot s = SoundSlots(rdram, i);
        s[SoundSlot::index] = static_cast<int32_t>(i);
        s[SoundSlot::handle] = int16_t{-1};
    }
    // Handles left from before would otherwise be released in the new player, where the same
    // numbers may belong to other sounds.
    pending_releases.clear();
    call(AudioDriver_InitSoundDeallocRequests, rdram, ctx);
}

// Takes the first free request, fills in its defaults and returns its index, or -1 when none is
// free. The script doesn't run yet: the request is only marked allocated until func_800BB4B4 adds
// the running flag.
void func_800BADA8(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = static_cast<int32_t>(a0(ctx));
    uint32_t index = 0;
    while (index < kSoundRequestCount && request_at(rdram, index)[SoundRequest::flags] != 0) ++index;
    if (index == kSoundRequestCount) return set_v0(ctx, -1);

    const Request r = request_at(rdram, index);
    const Slot s = slot_of(r);
    const View<SoundTableEntry> entry(rdram, SoundTable + SoundTableEntry::kSize * static_cast<uint32_t>(id));
    // An id whose entry lies outside memory gets an empty script, which ends at once.
    const bool known = in_console_ram(entry.addr()) && in_console_ram(entry.addr() + SoundTableEntry::kSize - 1);
    if (!known) warn("sound effects: sound id %d lies outside the sound table's memory", id);
    const GuestAddr script = known ? entry[SoundTableEntry::script].get() : 0u;
    r[SoundRequest::flags] = kRequestAllocated;
    s[SoundSlot::soundId] = id;
    s[SoundSlot::handle] = int16_t{-1};
    s[SoundSlot::script] = script;
    // The mark starts at the script's first word, so a jump to the mark without one having been
    // set repeats the script from the start.
    s[SoundSlot::mark] = script;
    s[SoundSlot::group] = known ? entry[SoundTableEntry::group].get() : uint8_t{0};
    // The first update counts this down to 0 and so reads the first script word at once.
    s[SoundSlot::wait] = 1;
    s[SoundSlot::volume] = int16_t{0x7FFF};
    s[SoundSlot::scriptPitch] = kDefaultPitch;
    // The slot's copy equals the request's pitch, so the first update sees a pitch change only if
    // the caller has set another value.
    s[SoundSlot::requestPitch] = kDefaultPitch;
    s[SoundSlot::pan] = kCentrePan;
    s[SoundSlot::fxMix] = uint8_t{0};
    r[SoundRequest::pitch] = kDefaultPitch;
    r[SoundRequest::pan] = kCentrePan;
    r[SoundRequest::spare] = uint8_t{0};
    // Current and target volume are equal, so no ramp runs at first. The step of 0x7FFF lets a
    // later target from 0 to 0x7FFF be reached in one update.
    r[SoundRequest::targetVolume] = 0x7FFF;
    r[SoundRequest::currentVolume] = 0x7FFF;
    r[SoundRequest::volumeStep] = uint16_t{0x7FFF};
    r[SoundRequest::age] = 0;

    const uint8_t group = s[SoundSlot::group];
    // A nonzero group holds one request at a time: starting a member stops the others, and the
    // address test spares the new one. Group 0 means no group.
    if (group != 0) {
        stop_requests(rdram, ctx, [&](const Request& other, const Slot& os) {
            return other.addr() != r.addr() && os[SoundSlot::group] == group;
        });
    }
    set_v0(ctx, static_cast<int32_t>(index));
}

// Same as func_800BADA8, but returns the request's address, with 0 for failure. func_800BB4B4
// ignores 0, so the result can be passed on unchecked.
void func_800BB448(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = call(func_800BADA8, rdram, ctx, {a0(ctx)});
    set_v0_u(ctx, index < 0 ? 0u : SoundRequests.at(static_cast<uint32_t>(index)));
}

// Starts the script and adds the caller's flags. Without kRequestFreeAtEnd among them, the request
// stays taken after its script ends, until it is stopped by id or group.
void func_800BB4B4(uint8_t* rdram, recomp_context* ctx) {
    if (a0(ctx) == 0) return;
    Request(rdram, a0(ctx))[SoundRequest::flags] |= a1(ctx) | kRequestRunning;
}

void func_800BB24C(uint8_t* rdram, recomp_context* ctx) {
    call(func_800BB4DC, rdram, ctx, {a0(ctx)});
    set_v0(ctx, 0);
}

// Stops the requests that play this id, or all taken ones when the id is -1. Their sounds fade and
// are freed over later updates.
void func_800BB4DC(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = static_cast<int32_t>(a0(ctx));
    stop_requests(rdram, ctx, [&](const Request&, const Slot& s) { return id == -1 || s[SoundSlot::soundId] == id; });
}

// Only the low byte of the argument counts. 0 has no special meaning here and matches the requests
// that have no group.
void func_800BB16C(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t group = static_cast<uint8_t>(a0(ctx));
    stop_requests(rdram, ctx, [&](const Request&, const Slot& s) { return s[SoundSlot::group] == group; });
}

// Forgets the handle at once, although the player slot is freed only later by
// AudioDriver_ProcessSoundDeallocRequests.
void AudioDriver_DeallocSound(uint8_t* rdram, recomp_context* ctx) {
    const Slot s(rdram, a0(ctx));
    if (s[SoundSlot::handle] == -1) return;
    call(AudioDriver_RequestSoundDealloc, rdram, ctx, {static_cast<int32_t>(s[SoundSlot::handle].get())});
    s[SoundSlot::handle] = int16_t{-1};
}

void AudioDriver_RequestSoundDealloc(uint8_t* rdram, recomp_context* ctx) {
    request_release(rdram, static_cast<int16_t>(a0(ctx)), kReleaseStop);
}

void AudioDriver_InitSoundDeallocRequests(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < kSoundReleaseCount; ++i) SoundReleases(rdram, i)[SoundReleaseEntry::state] = kReleaseFree;
}

// Moves a release forward by at most one step per update: stop first, then free once the player
// reports the sound stopped. The stop is only an event in the player's queue, so the sound can't
// be freed in the same pass.
void AudioDriver_ProcessSoundDeallocRequests(uint8_t* rdram, recomp_context* ctx) {
    // Releases that did not fit last time take the entries freed since.
    std::vector<PendingRelease> waiting;
    // The list is emptied into a local one because request_release may add to pending_releases
    // again while the loop runs.
    waiting.swap(pending_releases);
    for (const PendingRelease& p : waiting) request_release(rdram, p.handle, p.state);

    const GuestAddr p = player(rdram);
    int32_t busy = 0;
    for (uint32_t i = 0; i < kSoundReleaseCount; ++i) {
        const View<SoundReleaseEntry> e = SoundReleases(rdram, i);
        const int32_t handle = e[SoundReleaseEntry::handle];
        if (e[SoundReleaseEntry::state] == kReleaseStop) {
            ++busy;
            call(alSndpSetSound, rdram, ctx, {p, handle});
            call(alSndpStop, rdram, ctx, {p});
            e[SoundReleaseEntry::state] = kReleaseWaitStopped;
        } else if (e[SoundReleaseEntry::state] == kReleaseWaitStopped) {
            ++busy;
            call(alSndpSetSound, rdram, ctx, {p, handle});
            // 0 is the stopped state. alSndpDeallocate refuses a sound in another state, and
            // clearing the entry then would lose the handle.
            if (call(alSndpGetState, rdram, ctx, {p}) == 0) {
                call(alSndpDeallocate, rdram, ctx, {p, handle});
                e[SoundReleaseEntry::state] = kReleaseFree;
            }
        }
    }
    // An entry freed in this pass was still counted as busy, so the pending flag goes out one
    // update later at the earliest.
    if (busy == 0) {
        SoundStatus(rdram) &= ~kSoundReleasesPending;
    } else {
        SoundStatus(rdram) |= kSoundReleasesPending;
    }
}

// Releases come first so that player slots freed now can serve new sounds in the same update.
// Scripts run before the sending pass, so a play word takes effect without a tick of delay.
void AudioDriver_UpdateSounds(uint8_t* rdram, recomp_context* ctx) {
    call(AudioDriver_ProcessSoundDeallocRequests, rdram, ctx);
    call(func_800B9DD4, rdram, ctx);
    call(func_800B9E88, rdram, ctx);
}

void func_800B9DD4(uint8_t* rdram, recomp_context* ctx) {
    // The flag is rebuilt on each update. It is set before the script runs, so a script that ends
    // now still shows as running until the next one.
    SoundStatus(rdram) &= ~kSoundRequestsRunning;
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
        const Request r = request_at(rdram, i);
        if ((r[SoundRequest::flags] & kRequestRunning) == 0) continue;
        SoundStatus(rdram) |= kSoundRequestsRunning;
        call(func_800B9F48, rdram, ctx, {r.addr()});
    }
}

// One tick of a request: takes over the caller's pitch and pan, moves the volume towards its
// target, then counts the wait down and runs script words until one sets a new wait.
void func_800B9F48(uint8_t* rdram, recomp_context* ctx) {
    const Request r(rdram, a0(ctx));
    const Slot s = slot_of(r);
    r[SoundRequest::age] += 1;
    if (r[SoundRequest::pitch] != s[SoundSlot::requestPitch]) {
        s[SoundSlot::requestPitch] = r[SoundRequest::pitch].get();
        s[SoundSlot::dirty] |= kDirtyPitch;
    }
    const int32_t target = r[SoundRequest::targetVolume];
    const int32_t step = r[SoundRequest::volumeStep];
    // Moves by one step and stops at the target: from 100 to 250 with step 100 it goes to 200 and
    // then 250. The 64-bit sum can't overflow, and the clamp keeps the downward branch below from
    // undoing the move.
    if (r[SoundRequest::currentVolume] < target) {
        s[SoundSlot::dirty] |= kDirtyVolume;
        r[SoundRequest::currentVolume] =
            static_cast<int32_t>(std::min<int64_t>(int64_t{r[SoundRequest::currentVolume]} + step, target));
    }
    if (r[SoundRequest::currentVolume] > target) {
        s[SoundSlot::dirty] |= kDirtyVolume;
        r[SoundRequest::currentVolume] =
            static_cast<int32_t>(std::max<int64_t>(int64_t{r[SoundRequest::currentVolume]} - step, target));
    }
    if (r[SoundRequest::pan] != s[SoundSlot::pan]) {
        s[SoundSlot::pan] = r[SoundRequest::pan].get();
        s[SoundSlot::dirty] |= kDirtyPan;
    }

    s[SoundSlot::wait] -= 1;
    // A script without waits (a mark cycle, a stale loop) would run for ever: the words one
    // update runs are capped, and the rest counts as the script's end.
    uint32_t words = 0;
    // A wait of 3 set now is counted to 2, 1 and 0 by the next three updates, and the third reads
    // on. A wait word of 0 leaves the loop running, so the next word follows at once.
    while (s[SoundSlot::wait] == 0) {
        if (++words > kScriptStepLimit) {
            warn("sound effects: the script of sound %d runs %u words without a wait; ended",
                 s[SoundSlot::soundId].get(), kScriptStepLimit);
            end_script(rdram, ctx, r);
            break;
        }
        const uint16_t w = read_script_word(s);
        // Read as signed, words from 0x4000 to 0x7FFF are commands and the rest are waits. A word
        // with the top bit set gives a negative wait, which counts away from 0 and so holds the
        // script while its sound goes on.
        if (static_cast<int16_t>(w) < 0x4000) {
            s[SoundSlot::wait] = static_cast<int32_t>(static_cast<int16_t>(w));
        } else {
            call(func_800BA244, rdram, ctx, {r.addr(), uint32_t{w}});
        }
    }
}

// Carries out one command word. Operands are read from the words after it, which moves the script
// pointer past them, so a case must read exactly as many as its command has.
void func_800BA244(uint8_t* rdram, recomp_context* ctx) {
    const Request r(rdram, a0(ctx));
    const Slot s = slot_of(r);
    switch (static_cast<uint16_t>(a1(ctx))) {
    case ScriptSelectSound:
        release_slot_sound(rdram, ctx, s);
        s[SoundSlot::soundNumber] = static_cast<int32_t>(read_script_word(s));
        // Plain assignment drops a play bit left by an earlier word in this update, so the new
        // sound starts only at its own play word.
        s[SoundSlot::dirty] = kDirtyPitch | kDirtyVolume | kDirtyPan | kDirtyFxMix;
        break;
    case ScriptSetPitch:
        s[SoundSlot::scriptPitch] = static_cast<int32_t>(static_cast<int16_t>(read_script_word(s)));
        s[SoundSlot::dirty] |= kDirtyPitch;
        break;
    case ScriptSetVolume:
        s[SoundSlot::volume] = static_cast<int16_t>(read_script_word(s));
        s[SoundSlot::dirty] |= kDirtyVolume;
        break;
    case ScriptSetPan:
        s[SoundSlot::pan] = static_cast<uint8_t>(read_script_word(s));
        // Copied to the request as well; otherwise the comparison in func_800B9F48 would put the
        // caller's old pan back at the next update.
        r[SoundRequest::pan] = s[SoundSlot::pan].get();
        s[SoundSlot::dirty] |= kDirtyPan;
        break;
    case ScriptSetFxMix:
        s[SoundSlot::fxMix] = static_cast<uint8_t>(read_script_word(s));
        s[SoundSlot::dirty] |= kDirtyFxMix;
        break;
    case ScriptPlay:
        // The settings are all sent again because a newly allocated sound starts with the player's
        // own defaults. The sound itself starts in the sending pass.
        s[SoundSlot::dirty] |= kDirtyPitch | kDirtyVolume | kDirtyPan | kDirtyFxMix | kDirtyPlay;
        break;
    case ScriptStopSound:
        release_slot_sound(rdram, ctx, s);
        break;
    case ScriptEnd:
        release_slot_sound(rdram, ctx, s);
        // Either the request becomes free for the next play, or it only stops running and stays
        // with its holder.
        if ((r[SoundRequest::flags] & kRequestFreeAtEnd) != 0) {
            r[SoundRequest::flags] = 0u;
        } else {
            r[SoundRequest::flags] &= ~kRequestRunning;
        }
        s[SoundSlot::wait] = kScriptEndWait;
        break;
    case ScriptLoopBegin:
        s[SoundSlot::loopCount] = static_cast<int16_t>(read_script_word(s));
        // Points past the count, at the first word of the loop body. A slot has one start and one
        // count, so loops can't be nested.
        s[SoundSlot::loopStart] = s[SoundSlot::script].get();
        break;
    case ScriptLoopEnd:
        if (s[SoundSlot::loopStart] == 0) {
            warn("sound effects: the script of sound %d ends a loop it never began; ended", s[SoundSlot::soundId].get());
            end_script(rdram, ctx, r);
            break;
        }
        // A count of 3 runs the body three times: the end word leaves 2 and jumps, leaves 1 and
        // jumps, then leaves 0 and goes on.
        s[SoundSlot::loopCount] -= int16_t{1};
        if (s[SoundSlot::loopCount] != 0) s[SoundSlot::script] = s[SoundSlot::loopStart].get();
        break;
    case ScriptAddPitch:
        s[SoundSlot::scriptPitch] += static_cast<int32_t>(static_cast<int16_t>(read_script_word(s)));
        s[SoundSlot::dirty] |= kDirtyPitch;
        break;
    case ScriptWaitSound:
        // The handle is the one left by the last sending pass; a play word earlier in this update
        // has no sound of its own yet. Without a handle the script goes straight on.
        if (s[SoundSlot::handle] != -1) {
            call(alSndpSetSound, rdram, ctx, {player(rdram), static_cast<int32_t>(s[SoundSlot::handle].get())});
            if (call(alSndpGetState, rdram, ctx, {player(rdram)}) != 0) {
                // Steps back over this word and waits one tick, so the same test runs again at the
                // next update. This works because the command has no operand.
                s[SoundSlot::script] -= 2u;
                s[SoundSlot::wait] = 1;
            }
        }
        break;
    case ScriptSetMark:
        s[SoundSlot::mark] = s[SoundSlot::script].get();
        break;
    case ScriptGotoMark:
        s[SoundSlot::script] = s[SoundSlot::mark].get();
        break;
    case ScriptAddVolume:
        s[SoundSlot::volume] += static_cast<int16_t>(read_script_word(s));
        s[SoundSlot::dirty] |= kDirtyVolume;
        break;
    case ScriptSetGroup: {
        // The operand stays the next script word: read again, it is a wait.
        const uint8_t group = static_cast<uint8_t>(load<uint16_t>(rdram, s[SoundSlot::script]));
        // Cleared during the call so that stopping a nonzero group reaches its other members but
        // not this request.
        s[SoundSlot::group] = uint8_t{0};
        call(func_800BB16C, rdram, ctx, {uint32_t{group}});
        s[SoundSlot::group] = group;
        break;
    }
    default:
        break;
    }
}

// Runs after the scripts, so a request whose script ended in this update is no longer running and
// sends nothing more.
void func_800B9E88(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kSoundRequestCount; ++i) {
        const Request r = request_at(rdram, i);
        if ((r[SoundRequest::flags] & kRequestRunning) != 0) call(func_800BA748, rdram, ctx, {r.addr()});
    }
}

// Sends the slot's changes to the player in a fixed order: get a sound if one is to start, select
// it, post the changed settings, and post the play last so that it starts with them.
void func_800BA748(uint8_t* rdram, recomp_context* ctx) {
    const Request r(rdram, a0(ctx));
    const Slot s = slot_of(r);
    const GuestAddr p = player(rdram);
    const uint32_t dirty = s[SoundSlot::dirty];
    if ((dirty & kDirtyPlay) != 0) {
        // The old sound keeps its player slot until its release completes, so the new one needs a
        // second slot meanwhile.
        if (s[SoundSlot::handle] != -1) release_replaced(rdram, s[SoundSlot::handle]);
        const GuestAddr sound = sound_record(rdram, s[SoundSlot::soundNumber]);
        // When the bank has no such sound or the player has no free slot, the handle is -1 and
        // this play is dropped, not retried.
        s[SoundSlot::handle] = static_cast<int16_t>(sound != 0 ? call(alSndpAllocate, rdram, ctx, {p, sound}) : -1);
    }
    const int16_t handle = s[SoundSlot::handle];
    if (handle != -1) {
        call(alSndpSetSound, rdram, ctx, {p, static_cast<int32_t>(handle)});
        if ((dirty & kDirtyPitch) != 0) {
            // With both divisors at 10000, a script pitch of 5000 and a request pitch of 10000
            // would give 0.5, half speed. The factors are read as unsigned, so a sum below 0
            // becomes a very large ratio.
            const float ratio = (static_cast<float>(static_cast<uint32_t>(s[SoundSlot::scriptPitch].get())) /
                                 SoundPitchDivisor1(rdram)) *
                                (static_cast<float>(static_cast<uint32_t>(s[SoundSlot::requestPitch].get())) /
                                 SoundPitchDivisor2(rdram));
            call(alSndpSetPitch, rdram, ctx, {p, float_bits(ratio)});
        }
        if ((dirty & kDirtyFxMix) != 0) call(alSndpSetFXMix, rdram, ctx, {p, uint32_t{s[SoundSlot::fxMix]}});
        if ((dirty & kDirtyPan) != 0) call(alSndpSetPan, rdram, ctx, {p, uint32_t{s[SoundSlot::pan]}});
        if ((dirty & kDirtyVolume) != 0) {
            // Both volumes count 32767 as full: 32767 times 32767 divided by 32767 is 32767 again,
            // and 16384 against full gives 16384. Unsigned multiplication keeps an overflow
            // defined.
            const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(r[SoundRequest::currentVolume].get()) *
                                                         static_cast<uint32_t>(int32_t{s[SoundSlot::volume]}));
            call(alSndpSetVol, rdram, ctx, {p, product / 32767});
        }
        if ((dirty & kDirtyPlay) != 0) call(alSndpPlay, rdram, ctx, {p});
    }
    // Cleared even without a handle. The values stay in the slot, and the next play word sends
    // them in full.
    s[SoundSlot::dirty] = 0u;
}

}  // extern "C"
