// The sound player.
#include "game/audio/sndplayer.h"

#include <algorithm>

#include "game/audio/bank.h"
#include "game/audio/seqplayer.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

GuestAddr queue_of(GuestAddr player) { return player + SoundPlayer::eventQueue.offset; }

// The target slot, or 0 (with a warning) when the target names none.
GuestAddr target_slot(uint8_t* rdram, GuestAddr player) {
    const View<SoundPlayer> p(rdram, player);
    const int32_t t = p[SoundPlayer::target];
    if (t < 0 || t >= p[SoundPlayer::soundCount]) {
        warn("sound player: no sound slot %d (of %d)", t, p[SoundPlayer::soundCount].get());
        return 0;
    }
    return p[SoundPlayer::sounds] + SoundState::kSize * static_cast<uint32_t>(t);
}

// The slot's address travels in word1, where handle_event and remove_slot_events look for it, and
// the value in word2.
bool post_slot(uint8_t* rdram, recomp_context* ctx, GuestAddr player, int16_t type, GuestAddr slot, uint32_t value,
               int32_t delta) {
    return post_player_event(rdram, ctx, queue_of(player), type, slot, value, 0, delta);
}

// Fits an envelope time to the pitch, since a sample played faster ends sooner: 1000000
// microseconds at pitch 2.0 become 500000. The pitch must not be 0.
int32_t scaled(uint8_t* rdram, int32_t t, float pitch) {
    const float q = static_cast<float>(t) / pitch;
    // Saturated one short of the at-end delta, which would queue the step after everything
    // pending instead of far ahead.
    if (static_cast<double>(q) > SoundLongestTime(rdram)) return kLongestDelta;
    return trunc_w(q);
}

// An envelope volume of 127 leaves the volume as it is; 32767 with an envelope volume of 64 gives
// 16512.
int16_t level(int32_t volume, uint8_t envelope_volume) { return static_cast<int16_t>(div_s32(volume * envelope_volume, 127)); }

void remove_slot_events(uint8_t* rdram, GuestAddr queue, GuestAddr slot) {
    GuestAddr item = View<ListLink>(rdram, queue + EventQueue::pendingList.offset)[ListLink::next];
    while (item != 0) {
        // The next item is read before the current one may be unlinked, as its link can't be
        // relied on afterwards.
        const GuestAddr next = View<ListLink>(rdram, item)[ListLink::next];
        if (View<EventQueueItem>(rdram, item)[EventQueueItem::event][AudioEvent::word1] == slot) {
            remove_pending(rdram, queue, item);
        }
        item = next;
    }
}

// Frees the voice and makes the slot idle. Its queued events must go too: a late stop or end would
// otherwise hit the next sound given this slot. Only after this will alSndpDeallocate accept the
// slot.
void end_sound(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr slot) {
    const GuestAddr synth = View<SoundPlayer>(rdram, player)[SoundPlayer::synth];
    call(alSynStopVoice, rdram, ctx, {synth, slot + SoundState::voice});
    call(alSynFreeVoice, rdram, ctx, {synth, slot + SoundState::voice});
    remove_slot_events(rdram, queue_of(player), slot);
    View<SoundState>(rdram, slot)[SoundState::state] = Stopped;
}

// Acts on the event held in pendingEvent. Settings are stored in the slot in any state but reach
// the voice only while it plays, so values posted before a play are picked up when it starts.
void handle_event(uint8_t* rdram, recomp_context* ctx, GuestAddr player) {
    const View<SoundPlayer> p(rdram, player);
    const View<AudioEvent> ev = p[SoundPlayer::pendingEvent];
    const int16_t type = ev[AudioEvent::type];
    if (type == SoundWake) {
        // The wake event posts itself again, so the queue keeps an entry even when no sound is
        // active.
        post_slot(rdram, ctx, player, SoundWake, 0, 0, p[SoundPlayer::wakeInterval]);
        return;
    }
    // Checked before word1 is used as a slot address, which holds only for the sound event types.
    if (type < 0 || type > SoundFxMix) return;
    const GuestAddr slot = ev[AudioEvent::word1];
    const View<SoundState> s(rdram, slot);
    const GuestAddr snd = s[SoundState::sound];
    const GuestAddr synth = p[SoundPlayer::synth], voice = slot + SoundState::voice;
    const int32_t state = s[SoundState::state];
    const View<SoundRecord> sr(rdram, snd);
    // Read only when called, because the sound may be null and then has no envelope to load.
    auto envelope = [&] { return View<Envelope>(rdram, sr[SoundRecord::envelope]); };
    switch (type) {
    case SoundPlay: {
        // A second play that was queued before the first one ran finds the slot playing and is
        // ignored.
        if (state != Stopped || snd == 0) break;
        StackFrame frame(ctx, VoiceConfig::kSize + 2);
        const View<VoiceConfig> cfg(rdram, frame.base());
        cfg[VoiceConfig::cfgPriority] = s[SoundState::priority].get();
        cfg[VoiceConfig::cfgFxBus] = int16_t{0};
        cfg[VoiceConfig::cfgUnity] = uint8_t{0};
        call(alSynAllocVoice, rdram, ctx, {synth, voice, frame.base()});
        const View<Envelope> env = envelope();
        const int16_t gain = level(s[SoundState::volume], env[Envelope::attackVolume]);
        // Both pans are centred on 64, so one 64 is taken off: 64 and 64 give 64, while 100 and
        // 100 give 136, which is clamped to 127 below.
        const int16_t pan = static_cast<int16_t>(s[SoundState::pan] + sr[SoundRecord::samplePan] - 64);
        call(alSynStartVoice, rdram, ctx, {synth, voice, sr[SoundRecord::wave].get()});
        s[SoundState::state] = Playing;
        call(alSynSetPan, rdram, ctx, {synth, voice, static_cast<int32_t>(std::clamp<int16_t>(pan, 0, 127))});
        call(alSynSetVol, rdram, ctx, {synth, voice, static_cast<int32_t>(gain), env[Envelope::attackTime].get()});
        call(alSynSetPitch, rdram, ctx, {synth, voice, s[SoundState::pitch].get()});
        call(alSynSetFXMix, rdram, ctx, {synth, voice, uint32_t{s[SoundState::effectMix]}});
        // The decay is queued for the end of the attack; from there the stages post one another,
        // decay then stop then end.
        post_slot(rdram, ctx, player, SoundDecay, slot, 0,
                  scaled(rdram, env[Envelope::attackTime], s[SoundState::pitch]));
        break;
    }
    case SoundDecay: {
        if (snd == 0) break;
        const View<Envelope> env = envelope();
        // A decay time of -1 holds the sound with no stop queued, so it lasts until alSndpStop is
        // called.
        if (env[Envelope::decayTime] == -1) break;
        const int32_t t = scaled(rdram, env[Envelope::decayTime], s[SoundState::pitch]);
        call(alSynSetVol, rdram, ctx,
             {synth, voice, static_cast<int32_t>(level(s[SoundState::volume], env[Envelope::decayVolume])), t});
        post_slot(rdram, ctx, player, SoundStop, slot, 0, t);
        break;
    }
    case SoundStop: {
        // Lets a stop through once only. After an early alSndpStop the envelope's own stop may
        // still arrive, and it finds the state changed.
        if (state != Playing || snd == 0) break;
        const int32_t t = scaled(rdram, envelope()[Envelope::releaseTime], s[SoundState::pitch]);
        call(alSynSetVol, rdram, ctx, {synth, voice, 0, t});
        if (t != 0) {
            post_slot(rdram, ctx, player, SoundEnd, slot, 0, t);
            // In this state volume events no longer reach the voice, so they can't break into the
            // fade to 0.
            s[SoundState::state] = Stopping;
        } else {
            // With no release time there is nothing to wait for, so the sound ends here without an
            // end event.
            end_sound(rdram, ctx, player, slot);
        }
        break;
    }
    case SoundEnd: end_sound(rdram, ctx, player, slot); break;
    case SoundPan: {
        // The value sits in the top byte of word2, which is the byte at offset 8 in big-endian
        // memory; alSndpSetPan shifts it there.
        const uint8_t pan = load_byte(rdram, p.addr_of(SoundPlayer::pendingEvent) + 8);
        s[SoundState::pan] = pan;
        if (state == Playing && snd != 0) {
            call(alSynSetPan, rdram, ctx, {synth, voice, std::clamp(sr[SoundRecord::samplePan] + pan - 64, 0, 127)});
        }
        break;
    }
    case SoundVolume: {
        const int16_t volume = load<int16_t>(rdram, p.addr_of(SoundPlayer::pendingEvent) + 8);
        s[SoundState::volume] = volume;
        if (state == Playing && snd != 0) {
            // Scales by the envelope's decay level and ramps over 1000 microseconds instead of
            // jumping.
            call(alSynSetVol, rdram, ctx,
                 {synth, voice, static_cast<int32_t>(level(volume, envelope()[Envelope::decayVolume])), 1000});
        }
        break;
    }
    case SoundPitch: {
        float pitch = as_float(ev[AudioEvent::word2]);
        // Pitches below the floor are replaced because scaled divides by the stored value.
        if (static_cast<double>(pitch) < SoundPitchFloor(rdram)) pitch = SoundPitchReplacement(rdram);
        // Events already queued keep the times worked out from the old pitch; only later stages
        // use the new one.
        s[SoundState::pitch] = pitch;
        if (state == Playing) call(alSynSetPitch, rdram, ctx, {synth, voice, pitch});
        break;
    }
    case SoundFxMix: {
        const uint8_t mix = load_byte(rdram, p.addr_of(SoundPlayer::pendingEvent) + 8);
        s[SoundState::effectMix] = mix;
        if (state == Playing) call(alSynSetFXMix, rdram, ctx, {synth, voice, uint32_t{mix}});
        break;
    }
    default: break;
    }
}

// Posts with no delay for the slot chosen by alSndpSetSound. Nothing changes until the player's
// handler takes the event, and without a valid target the call only warns.
void post_to_target(uint8_t* rdram, recomp_context* ctx, int16_t type, uint32_t value) {
    const GuestAddr slot = target_slot(rdram, a0(ctx));
    if (slot != 0) post_slot(rdram, ctx, a0(ctx), type, slot, value, 0);
}

}  // namespace

extern "C" {

// Builds the player from its configuration, with the slots and event items taken from the given
// heap. The queue has to exist before the first wake is posted, and that wake is then fetched,
// because func_800C98CC handles pendingEvent before it asks for the next event.
void alSndpNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr player = a0(ctx);
    const View<SoundPlayer> p(rdram, player);
    const View<SoundPlayerConfig> c(rdram, a1(ctx));
    p[SoundPlayer::target] = -1;
    p[SoundPlayer::wakeInterval] = kPlayerWakeInterval;
    const int32_t count = c[SoundPlayerConfig::soundCount];
    p[SoundPlayer::soundCount] = count;
    const GuestAddr heap = c[SoundPlayerConfig::heap];
    const GuestAddr sounds = heap_alloc_checked(rdram, heap, count, SoundState::kSize, "the sound slots");
    p[SoundPlayer::sounds] = sounds;
    for (int32_t i = 0; i < count; ++i) {
        // A null sound is what marks a slot as free.
        View<SoundState>(rdram, sounds + SoundState::kSize * static_cast<uint32_t>(i))[SoundState::sound] = 0u;
    }
    const int32_t events = c[SoundPlayerConfig::eventCount];
    const GuestAddr items = heap_alloc_checked(rdram, heap, events, EventQueueItem::kSize, "the sound events");
    call(alEvtqNew, rdram, ctx, {queue_of(player), items, events});
    p[SoundPlayer::head][SynthPlayer::nextPlayer] = 0u;
    p[SoundPlayer::head][SynthPlayer::clientData] = player;
    p[SoundPlayer::head][SynthPlayer::handler] = kSoundPlayerHandler;
    p[SoundPlayer::synth] = ActiveSynthesizer(rdram).get();
    call(alSynAddPlayer, rdram, ctx, {p[SoundPlayer::synth].get(), player});
    post_slot(rdram, ctx, player, SoundWake, 0, 0, kPlayerWakeInterval);
    p[SoundPlayer::timeToNextCall] = call(alEvtqNextEvent, rdram, ctx, {queue_of(player), p.addr_of(SoundPlayer::pendingEvent)});
}

// Claims the first free slot and returns its index as the handle, or -1 when they are all taken.
// The sound is not started. It must not be null, since the slot would still count as free.
void alSndpAllocate(uint8_t* rdram, recomp_context* ctx) {
    const View<SoundPlayer> p(rdram, a0(ctx));
    const GuestAddr snd = a1(ctx);
    const int32_t count = p[SoundPlayer::soundCount];
    for (int32_t i = 0; i < count; ++i) {
        const View<SoundState> s(rdram, p[SoundPlayer::sounds] + SoundState::kSize * static_cast<uint32_t>(i));
        if (s[SoundState::sound] != 0) continue;
        s[SoundState::sound] = snd;
        s[SoundState::priority] = int16_t{5};
        s[SoundState::state] = Stopped;
        s[SoundState::pan] = uint8_t{64};
        s[SoundState::effectMix] = uint8_t{0};
        s[SoundState::pitch] = 1.0f;
        const int32_t sample_volume = snd != 0 ? View<SoundRecord>(rdram, snd)[SoundRecord::sampleVolume].get() : 0;
        // Turns the sample's 0 to 127 volume into the 0 to 32767 range: 127 gives 32767 and 100
        // gives 25800.
        s[SoundState::volume] = static_cast<int16_t>(div_s32(sample_volume * 0x7FFF, 127));
        set_v0(ctx, static_cast<int16_t>(i));
        return;
    }
    set_v0(ctx, -1);
}

void alSndpDeallocate(uint8_t* rdram, recomp_context* ctx) {
    const View<SoundPlayer> p(rdram, a0(ctx));
    const int32_t index = static_cast<int16_t>(a1(ctx));
    if (index < 0 || index >= p[SoundPlayer::soundCount]) {
        warn("sound player: no sound slot %d to free", index);
        return;
    }
    const View<SoundState> s(rdram, p[SoundPlayer::sounds] + SoundState::kSize * static_cast<uint32_t>(index));
    // A sound that is still playing or fading keeps its slot and the call does nothing, so callers
    // have to check the state first.
    if (s[SoundState::state] != Stopped) return;
    s[SoundState::sound] = 0u;
    // Otherwise a later setter without a new alSndpSetSound would act on the freed slot.
    if (p[SoundPlayer::target] == index) p[SoundPlayer::target] = -1;
}

// Stores the handle unchecked; the range is tested when the target is used. The setters, play,
// stop and state calls act on this one shared target, so it must be chosen before them.
void alSndpSetSound(uint8_t* rdram, recomp_context* ctx) {
    View<SoundPlayer>(rdram, a0(ctx))[SoundPlayer::target] = static_cast<int32_t>(static_cast<int16_t>(a1(ctx)));
}

void alSndpGetState(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr slot = target_slot(rdram, a0(ctx));
    // A bad target reads as stopped, so a caller waiting for the sound to finish doesn't wait for
    // ever.
    set_v0(ctx, slot != 0 ? View<SoundState>(rdram, slot)[SoundState::state].get() : Stopped);
}

void alSndpPlay(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr slot = target_slot(rdram, a0(ctx));
    // The state is tested here and again when the event is handled, since it may change while the
    // event is queued.
    if (slot == 0 || View<SoundState>(rdram, slot)[SoundState::state] != Stopped) return;
    post_slot(rdram, ctx, a0(ctx), SoundPlay, slot, 0, 0);
}

void alSndpStop(uint8_t* rdram, recomp_context* ctx) { post_to_target(rdram, ctx, SoundStop, 0); }
// The pitch is passed on as the bits of a float, and handle_event turns them back.
void alSndpSetPitch(uint8_t* rdram, recomp_context* ctx) { post_to_target(rdram, ctx, SoundPitch, a1(ctx)); }
void alSndpSetVol(uint8_t* rdram, recomp_context* ctx) {
    // Moved to the upper half, where the handler reads 16 bits at offset 8: 0x1234 is posted as
    // 0x12340000.
    post_to_target(rdram, ctx, SoundVolume, (a1(ctx) & 0xFFFFu) << 16);
}
void alSndpSetPan(uint8_t* rdram, recomp_context* ctx) {
    post_to_target(rdram, ctx, SoundPan, (a1(ctx) & 0xFFu) << 24);
}
void alSndpSetFXMix(uint8_t* rdram, recomp_context* ctx) {
    post_to_target(rdram, ctx, SoundFxMix, (a1(ctx) & 0xFFu) << 24);
}

// Handles the pending event and those due at the same moment, then returns the time until the next
// one. That next event stays in pendingEvent for the following call.
void func_800C98CC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr player = a0(ctx);
    const View<SoundPlayer> p(rdram, player);
    const GuestAddr pending = p.addr_of(SoundPlayer::pendingEvent);
    int32_t delta = 0;
    do {
        handle_event(rdram, ctx, player);
        delta = call(alEvtqNextEvent, rdram, ctx, {queue_of(player), pending});
        // An empty queue gives type -1. A wake put in its place makes the player come round again
        // after the usual interval.
        if (View<AudioEvent>(rdram, pending)[AudioEvent::type] == -1) {
            View<AudioEvent>(rdram, pending)[AudioEvent::type] = SoundWake;
            delta = kPlayerWakeInterval;
        }
        p[SoundPlayer::timeToNextCall] = delta;
    } while (delta == 0);
    // Only the last delta counts, as the loop repeats only for deltas of 0. The stored time is
    // thus when the pending event falls due.
    p[SoundPlayer::currentTime] += delta;
    set_v0(ctx, delta);
}

void func_800C9840(uint8_t* rdram, recomp_context* ctx) { remove_slot_events(rdram, a0(ctx), a1(ctx)); }

}  // extern "C"
