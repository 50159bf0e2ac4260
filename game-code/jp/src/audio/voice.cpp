/*
 * Shares a fixed set of physical voices among the game's voices and turns voice operations into
 * time-stamped parameter records. A physical voice sits on the free, busy or released list; when
 * none is idle, a busy one of equal or lower priority is stolen and handed over after a delay.
 * Operations take a record from a shared free list, stamp it and queue it on the voice's control
 * filter, and do nothing if no record or physical voice is available. Only the release of a voice
 * in hand-over is kept for later, in pending_frees, which is served as records come back.
 */
#include "game/audio/voice.h"

#include <algorithm>
#include <vector>

#include "game/kit/call.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

// Frees of voices in their hand-over that found no parameter record: each waits here until a
// record returns to the free list, so the voice is still released, at or after its hand-over.
struct PendingFree {
    // The physical voice, not the game's voice record, which has already let go of it by the time
    // this entry exists.
    GuestAddr voice;
    int32_t sample;
};
std::vector<PendingFree> pending_frees;

GuestAddr active(uint8_t* rdram) { return ActiveSynthesizer(rdram); }

// Pops the head of the free list, or returns 0 when it is empty. Only the link is cleared; other
// fields keep what their last use left, so the caller must set each one its type needs.
GuestAddr take_record(uint8_t* rdram, GuestAddr synth) {
    const View<Synthesizer> s(rdram, synth);
    const GuestAddr u = s[Synthesizer::freeUpdates];
    if (u == 0) return 0;
    const View<ParamUpdate> r(rdram, u);
    s[Synthesizer::freeUpdates] = r[ParamUpdate::nextUpdate].get();
    r[ParamUpdate::nextUpdate] = 0u;
    return u;
}

void queue_on(uint8_t* rdram, recomp_context* ctx, GuestAddr pv, GuestAddr update) {
    set_param(rdram, ctx, View<PhysicalVoice>(rdram, pv)[PhysicalVoice::control], ParamQueueUpdate, update);
}

void move_to(uint8_t* rdram, const View<Synthesizer>& s, SubRecord<ListLink> to, GuestAddr voice) {
    // Works from whichever list the voice is on, because unlink joins the neighbours without
    // knowing the head. The voice lands at the front of the new list.
    unlink(rdram, voice);
    link_after(rdram, voice, s.addr_of(to));
}

void free_pvoice(uint8_t* rdram, GuestAddr synth, GuestAddr pv) {
    // Parks the voice on the released list, where _allocatePVoice looks first; _collectPVoices
    // later moves what is left to the free list.
    move_to(rdram, View<Synthesizer>(rdram, synth), Synthesizer::releasedVoices, pv);
}

// Shared pattern of the voice operations: a record stamped with the voice's update time, or
// nothing when the voice has no physical voice or no record is free.
GuestAddr begin_update(uint8_t* rdram, GuestAddr synth, GuestAddr voice, int16_t type, GuestAddr& pv) {
    // pv is set even when the result is 0, so callers must test the returned record and not pv.
    pv = View<SynthVoice>(rdram, voice)[SynthVoice::physVoice];
    if (pv == 0) return 0;
    const GuestAddr u = take_record(rdram, synth);
    if (u == 0) return 0;
    const View<ParamUpdate> r(rdram, u);
    r[ParamUpdate::nextUpdate] = 0u;
    r[ParamUpdate::updateType] = type;
    // Adding stealDelay holds a new owner's changes back until the old sound has been faded and
    // stopped: at update time 960 with a delay of 64 the stamp is 1024. For a voice that was not
    // stolen the delay is 0.
    r[ParamUpdate::updateSample] = wrap_add(View<Synthesizer>(rdram, synth)[Synthesizer::updateTime],
                                            View<PhysicalVoice>(rdram, pv)[PhysicalVoice::stealDelay]);
    return u;
}

void simple_update(uint8_t* rdram, recomp_context* ctx, int16_t type, uint32_t value) {
    GuestAddr pv = 0;
    const GuestAddr u = begin_update(rdram, a0(ctx), a1(ctx), type, pv);
    if (u == 0) return;
    View<ParamUpdate>(rdram, u)[ParamUpdate::updateValue] = value;
    queue_on(rdram, ctx, pv, u);
}

}  // namespace

namespace game::audio {

void reset_pending_frees(uint32_t capacity) {
    // Entries hold addresses of an earlier synthesizer's voices, so they must not outlive it.
    pending_frees.clear();
    pending_frees.reserve(capacity);
}

uint32_t pending_free_count() { return static_cast<uint32_t>(pending_frees.size()); }

void queue_pending_frees(uint8_t* rdram, recomp_context* ctx, GuestAddr synth) {
    if (pending_frees.empty() || synth == 0) return;
    const View<Synthesizer> s(rdram, synth);
    // Never earlier than the end of the chunk being built: the voice's mixer may have passed it.
    const int32_t earliest = wrap_add(s[Synthesizer::sampleClock], s[Synthesizer::chunkSamples]);
    while (!pending_frees.empty()) {
        // The record is secured before the entry is removed, so when none is free the entry stays
        // at the front for the next call.
        const GuestAddr u = take_record(rdram, synth);
        if (u == 0) return;
        const PendingFree f = pending_frees.front();
        pending_frees.erase(pending_frees.begin());
        const View<ParamUpdate> r(rdram, u);
        r[ParamUpdate::updateType] = static_cast<int16_t>(ParamFreeVoice);
        // Compares by wrapped difference, which survives counter overflow. With clock 3200 and
        // chunks of 160 a free due at 3300 moves to 3360, while one due at 3500 is kept.
        r[ParamUpdate::updateSample] = wrap_sub(f.sample, earliest) < 0 ? earliest : f.sample;
        r[ParamUpdate::updateValue] = f.voice;
        queue_on(rdram, ctx, f.voice, u);
    }
}

}  // namespace game::audio

extern "C" {

void __allocParam(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, take_record(rdram, active(rdram))); }

void __freeParam(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr synth = active(rdram);
    const View<Synthesizer> s(rdram, synth);
    // Overwrites the record's link, so a caller walking a queue must read its successor before
    // giving the record back.
    View<ParamUpdate>(rdram, a0(ctx))[ParamUpdate::nextUpdate] = s[Synthesizer::freeUpdates].get();
    s[Synthesizer::freeUpdates] = a0(ctx);
    // Must follow the push above, so the returned record can serve a waiting free before any new
    // operation takes it.
    queue_pending_frees(rdram, ctx, synth);
}

// Finds a voice and writes its address to the out slot. Returns 0 for an idle voice and 1 for one
// that must be stolen. If neither exists it also returns 0 and leaves the slot untouched, so the
// caller has to clear the slot first.
void _allocatePVoice(uint8_t* rdram, recomp_context* ctx) {
    const View<Synthesizer> s(rdram, a0(ctx));
    const GuestAddr out = a1(ctx);
    for (const SubRecord<ListLink> list : {Synthesizer::releasedVoices, Synthesizer::freeVoices}) {
        const GuestAddr first = s[list][ListLink::next];
        if (first != 0) {
            store<uint32_t>(rdram, out, first);
            move_to(rdram, s, Synthesizer::busyVoices, first);
            set_v0(ctx, 0);
            return;
        }
    }
    // Starts at the requested priority and drops to that of each candidate found, so the scan ends
    // on the lowest.
    int16_t bound = static_cast<int16_t>(a2(ctx));
    bool found = false;
    for (GuestAddr pv = s[Synthesizer::busyVoices][ListLink::next]; pv != 0;
         pv = View<ListLink>(rdram, pv)[ListLink::next]) {
        const View<PhysicalVoice> v(rdram, pv);
        const GuestAddr owner = v[PhysicalVoice::owner];
        // Priority is stored in the owner, so a voice without one cannot be ranked.
        if (owner == 0) continue;
        const int16_t priority = View<SynthVoice>(rdram, owner)[SynthVoice::voicePriority];
        // Equal priority also matches, so the last such voice wins, the one put on the busy list
        // longest ago: a request of 64 against 70, 50, 50 takes the second 50. A nonzero
        // stealDelay marks a voice still being handed over, which is not stolen again.
        if (priority <= bound && v[PhysicalVoice::stealDelay] == 0) {
            store<uint32_t>(rdram, out, pv);
            bound = priority;
            found = true;
        }
    }
    set_v0(ctx, found ? 1 : 0);
}

void _freePVoice(uint8_t* rdram, recomp_context* ctx) { free_pvoice(rdram, a0(ctx), a1(ctx)); }

void _collectPVoices(uint8_t* rdram, recomp_context* ctx) {
    const View<Synthesizer> s(rdram, a0(ctx));
    for (GuestAddr pv = s[Synthesizer::releasedVoices][ListLink::next]; pv != 0;
         pv = s[Synthesizer::releasedVoices][ListLink::next]) {
        move_to(rdram, s, Synthesizer::freeVoices, pv);
    }
}

void alSynAllocVoice(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr synth = a0(ctx), voice = a1(ctx);
    const View<Synthesizer> s(rdram, synth);
    const View<SynthVoice> v(rdram, voice);
    const View<VoiceConfig> cfg(rdram, a2(ctx));
    v[SynthVoice::voicePriority] = cfg[VoiceConfig::cfgPriority].get();
    v[SynthVoice::unityPitch] = static_cast<int16_t>(cfg[VoiceConfig::cfgUnity].get());
    v[SynthVoice::waveTable] = 0u;
    v[SynthVoice::fxBus] = cfg[VoiceConfig::cfgFxBus].get();
    v[SynthVoice::voiceState] = int16_t{0};
    // Cleared before the search, so after a failed allocation later operations on this voice find
    // no physical voice and return.
    v[SynthVoice::physVoice] = 0u;

    StackFrame frame(ctx, 8);
    // Zero is how a failed search is recognised below, since _allocatePVoice writes the slot only
    // on success.
    store<uint32_t>(rdram, frame.addr(0), 0u);
    const int32_t stolen = call(_allocatePVoice, rdram, ctx, {synth, frame.addr(0), int32_t{cfg[VoiceConfig::cfgPriority]}});
    const GuestAddr pv = load<uint32_t>(rdram, frame.addr(0));
    if (pv == 0) {
        set_v0(ctx, 0);
        return;
    }
    const View<PhysicalVoice> p(rdram, pv);
    if (stolen != 0) {
        p[PhysicalVoice::stealDelay] = kStealDelay;
        // Cuts off the previous owner, whose later operations then do nothing instead of changing
        // the new sound. Must come before owner is overwritten below.
        View<SynthVoice>(rdram, p[PhysicalVoice::owner])[SynthVoice::physVoice] = 0u;
        // Fades the old sound to zero starting now, with kStealFade as the ramp length in the
        // field alSynSetVol fills with samples. Stamped without the steal delay, unlike the new
        // owner's records. With no record free the steal goes on without a fade.
        if (const GuestAddr fade = take_record(rdram, synth)) {
            const View<ParamUpdate> r(rdram, fade);
            r[ParamUpdate::updateType] = static_cast<int16_t>(ParamSetVolume);
            r[ParamUpdate::updateValue] = 0u;
            r[ParamUpdate::updateValue2] = static_cast<uint32_t>(kStealFade);
            r[ParamUpdate::updateSample] = s[Synthesizer::updateTime].get();
            queue_on(rdram, ctx, pv, fade);
        }
        if (const GuestAddr stop = take_record(rdram, synth)) {
            const View<ParamUpdate> r(rdram, stop);
            r[ParamUpdate::updateType] = static_cast<int16_t>(ParamStopVoice);
            // The stop falls at the end of the hand-over, the earliest time the new owner's
            // records can carry at this update time.
            r[ParamUpdate::updateSample] = wrap_add(s[Synthesizer::updateTime], kStealDelay);
            queue_on(rdram, ctx, pv, stop);
        }
    } else {
        // A reused voice may still carry a delay from an earlier steal, which would postpone its
        // new owner's records.
        p[PhysicalVoice::stealDelay] = 0;
    }
    p[PhysicalVoice::owner] = voice;
    v[SynthVoice::physVoice] = pv;
    set_v0(ctx, 1);
}

void alSynFreeVoice(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr synth = a0(ctx);
    const View<SynthVoice> v(rdram, a1(ctx));
    const GuestAddr pv = v[SynthVoice::physVoice];
    if (pv == 0) return;
    const int32_t delay = View<PhysicalVoice>(rdram, pv)[PhysicalVoice::stealDelay];
    // During a hand-over the fade and stop are still queued, so the release is queued behind them
    // and the voice stays on the busy list until then. Otherwise it is released at once.
    if (delay != 0) {
        const int32_t when = wrap_add(View<Synthesizer>(rdram, synth)[Synthesizer::updateTime], delay);
        if (const GuestAddr u = take_record(rdram, synth)) {
            const View<ParamUpdate> r(rdram, u);
            r[ParamUpdate::updateType] = static_cast<int16_t>(ParamFreeVoice);
            r[ParamUpdate::updateSample] = when;
            r[ParamUpdate::updateValue] = pv;
            queue_on(rdram, ctx, pv, u);
        } else {
            // Kept here until a record returns (no allocation while the pending list stays
            // within its reserve of one per physical voice).
            pending_frees.push_back({pv, when});
        }
    } else {
        free_pvoice(rdram, synth, pv);
    }
    // Done on both paths, so freeing the same voice twice has no further effect.
    v[SynthVoice::physVoice] = 0u;
}

void alSynStartVoice(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr pv = 0;
    const GuestAddr u = begin_update(rdram, a0(ctx), a1(ctx), ParamStartWave, pv);
    if (u == 0) return;
    const View<ParamUpdate> r(rdram, u);
    // Copied when the call is made; the record does not look back at the voice later.
    r[ParamUpdate::updateUnity] = View<SynthVoice>(rdram, a1(ctx))[SynthVoice::unityPitch].get();
    r[ParamUpdate::updateValue] = a2(ctx);
    queue_on(rdram, ctx, pv, u);
}

void alSynStartVoiceParams(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr synth = a0(ctx);
    GuestAddr pv = 0;
    const GuestAddr u = begin_update(rdram, synth, a1(ctx), ParamStartFull, pv);
    if (u == 0) return;
    const View<ParamUpdate> r(rdram, u);
    r[ParamUpdate::updateUnity] = View<SynthVoice>(rdram, a1(ctx))[SynthVoice::unityPitch].get();
    // Stack arguments arrive as volume, pan, effect mix and ramp time. Pan and mix keep only their
    // low byte, and the ramp is converted to a multiple of 16 samples.
    r[ParamUpdate::startPan] = static_cast<uint8_t>(stack_arg(rdram, ctx, 1));
    r[ParamUpdate::startFxMix] = static_cast<uint8_t>(stack_arg(rdram, ctx, 2));
    r[ParamUpdate::startVolume] = static_cast<int16_t>(stack_arg(rdram, ctx, 0));
    r[ParamUpdate::startPitch] = as_float(a3(ctx));
    r[ParamUpdate::startRamp] = time_to_samples(rdram, synth, static_cast<int32_t>(stack_arg(rdram, ctx, 3)));
    r[ParamUpdate::startWave] = a2(ctx);
    queue_on(rdram, ctx, pv, u);
}

void alSynStopVoice(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr pv = 0;
    const GuestAddr u = begin_update(rdram, a0(ctx), a1(ctx), ParamStopVoice, pv);
    if (u != 0) queue_on(rdram, ctx, pv, u);
}

void alSynSetVol(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr pv = 0;
    const GuestAddr u = begin_update(rdram, a0(ctx), a1(ctx), ParamSetVolume, pv);
    if (u == 0) return;
    const View<ParamUpdate> r(rdram, u);
    // Takes the low 16 bits as signed and widens them: 0xFFFF is stored as 0xFFFFFFFF, that is -1.
    r[ParamUpdate::updateValue] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a2(ctx))));
    r[ParamUpdate::updateValue2] =
        static_cast<uint32_t>(time_to_samples(rdram, a0(ctx), static_cast<int32_t>(a3(ctx))));
    queue_on(rdram, ctx, pv, u);
}

// The register's bits are stored unchanged, whereas pan and effect mix below are cut to a byte:
// 0x140 becomes 0x40.
void alSynSetPitch(uint8_t* rdram, recomp_context* ctx) { simple_update(rdram, ctx, ParamSetPitch, a2(ctx)); }
void alSynSetPan(uint8_t* rdram, recomp_context* ctx) { simple_update(rdram, ctx, ParamSetPan, a2(ctx) & 0xFFu); }
void alSynSetFXMix(uint8_t* rdram, recomp_context* ctx) { simple_update(rdram, ctx, ParamSetFxMix, a2(ctx) & 0xFFu); }

void alSynSetPriority(uint8_t* rdram, recomp_context* ctx) {
    // Written directly, without a record or time stamp, so it counts from the next search for a
    // voice to steal and works even without a physical voice.
    View<SynthVoice>(rdram, a1(ctx))[SynthVoice::voicePriority] = static_cast<int16_t>(a2(ctx));
}

}  // extern "C"
