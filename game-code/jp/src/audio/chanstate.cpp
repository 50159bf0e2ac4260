// Channel and voice state of the sequence players, and the cents-to-ratio conversion.
#include <algorithm>

#include "game/audio/bank.h"
#include "game/audio/seqplayer.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

View<SeqPlayer> player_view(uint8_t* rdram, GuestAddr p) { return View<SeqPlayer>(rdram, p); }

GuestAddr first_pending(uint8_t* rdram, GuestAddr player) { return player_view(rdram, player)[SeqPlayer::firstPending]; }
GuestAddr queue_of(GuestAddr player) { return player + SeqPlayer::eventQueue.offset; }

View<AudioEvent> item_event(uint8_t* rdram, GuestAddr item) {
    return View<EventQueueItem>(rdram, item)[EventQueueItem::event];
}

}  // namespace

namespace game::audio {

// Raises a per-cent ratio to the power of cents by repeated squaring, one step per bit. For 5
// (binary 101) the result is base times base^4. Zero cents gives exactly 1.0; negative values use
// the other base with the magnitude.
float cents_to_ratio(uint8_t* rdram, int32_t cents) {
    float ratio = 1.0f;
    float base = cents >= 0 ? CentRatioUp(rdram) : CentRatioDown(rdram);
    // The magnitude as unsigned, so INT32_MIN's is 2^31 and the halving reaches 0.
    uint32_t n = cents >= 0 ? static_cast<uint32_t>(cents) : 0u - static_cast<uint32_t>(cents);
    while (n != 0) {
        if ((n & 1u) != 0) ratio = ratio * base;
        base = base * base;
        n >>= 1;
    }
    return ratio;
}

// Returns 0 for a channel the player does not have, which the callers below rely on as their range
// check.
GuestAddr channel_state(uint8_t* rdram, GuestAddr player, uint32_t channel) {
    const View<SeqPlayer> p = player_view(rdram, player);
    if (channel >= p[SeqPlayer::channelCount]) return 0;
    return p[SeqPlayer::channels] + ChannelState::kSize * channel;
}

// Leaves the instrument as it is, so __initChanState clears that field separately. 64 is the pan
// that voice_pan treats as centre, and a bend ratio of 1.0 leaves the pitch alone.
void reset_channel(uint8_t* rdram, GuestAddr player, uint32_t channel) {
    const GuestAddr c = channel_state(rdram, player, channel);
    if (c == 0) return;
    const View<ChannelState> ch(rdram, c);
    ch[ChannelState::reserved] = uint8_t{0};
    ch[ChannelState::effectMix] = uint8_t{0};
    ch[ChannelState::pan] = uint8_t{64};
    ch[ChannelState::volume] = uint8_t{127};
    ch[ChannelState::priority] = uint8_t{5};
    ch[ChannelState::sustain] = uint8_t{0};
    ch[ChannelState::bendRange] = int16_t{200};
    ch[ChannelState::bendRatio] = 1.0f;
}

// Overwrites just the settings an instrument supplies; effect mix, sustain and the current bend
// ratio carry over from before.
void set_channel_instrument(uint8_t* rdram, GuestAddr player, GuestAddr instrument, uint32_t channel) {
    const GuestAddr c = channel_state(rdram, player, channel);
    if (c == 0 || instrument == 0) return;
    const View<ChannelState> ch(rdram, c);
    const View<Instrument> in(rdram, instrument);
    ch[ChannelState::instrument] = instrument;
    ch[ChannelState::pan] = in[Instrument::pan].get();
    ch[ChannelState::volume] = in[Instrument::volume].get();
    ch[ChannelState::priority] = in[Instrument::priority].get();
    ch[ChannelState::bendRange] = in[Instrument::bendRange].get();
}

void init_from_bank(uint8_t* rdram, GuestAddr player, GuestAddr bank) {
    const GuestAddr inst = first_instrument(rdram, bank);
    if (inst == 0) {
        if (bank != 0) warn("instrument bank 0x%08X has no instrument", bank);
        return;
    }
    const uint32_t count = player_view(rdram, player)[SeqPlayer::channelCount];
    for (uint32_t c = 0; c < count; ++c) {
        reset_channel(rdram, player, c);
        set_channel_instrument(rdram, player, inst, c);
    }
    // Has to follow the loop, which gave channel 9 the first instrument like the others. If the
    // player has nine channels or fewer, channel_state returns 0 and both calls do nothing.
    const GuestAddr perc = View<InstrumentBank>(rdram, bank)[InstrumentBank::percussion];
    if (perc != 0) {
        reset_channel(rdram, player, 9);
        set_channel_instrument(rdram, player, perc, 9);
    }
}

// Multiplies the note's levels and the channel's levels separately, shifting each product down so
// that the last one fits 32 bits. With the three note levels at 127, t1 is 2048383 >> 6 = 32005; a
// player volume of 32767 with 127 and 127 gives t2 = 32257; the result is 31505. A missing channel
// or sound makes the gain 0.
int16_t voice_gain(uint8_t* rdram, GuestAddr state, GuestAddr player) {
    const View<VoiceState> vs(rdram, state);
    const View<SeqPlayer> p = player_view(rdram, player);
    const GuestAddr c = channel_state(rdram, player, vs[VoiceState::channel]);
    const GuestAddr snd = vs[VoiceState::sound];
    const int32_t t1 = (vs[VoiceState::tremoloLevel] * vs[VoiceState::velocity] * vs[VoiceState::envelopeLevel]) >> 6;
    const int32_t chan_volume = c != 0 ? View<ChannelState>(rdram, c)[ChannelState::volume].get() : 0;
    const int32_t sample_volume = snd != 0 ? View<SoundRecord>(rdram, snd)[SoundRecord::sampleVolume].get() : 0;
    const int32_t t2 = (p[SeqPlayer::volume] * chan_volume * sample_volume) >> 14;
    return static_cast<int16_t>(static_cast<uint32_t>(wrap_mul(t1, t2)) >> 15);
}

uint8_t voice_pan(uint8_t* rdram, GuestAddr state, GuestAddr player) {
    const View<VoiceState> vs(rdram, state);
    const GuestAddr c = channel_state(rdram, player, vs[VoiceState::channel]);
    const GuestAddr snd = vs[VoiceState::sound];
    // Both pans are centred on 64, so one 64 is taken off the sum: 64 and 64 stay at 64, while 100
    // and 100 give 136 and are clamped to 127.
    const int32_t p = (snd != 0 ? View<SoundRecord>(rdram, snd)[SoundRecord::samplePan].get() : 64) +
                      (c != 0 ? View<ChannelState>(rdram, c)[ChannelState::pan].get() : 64) - 64;
    return static_cast<uint8_t>(std::clamp(p, 0, 127));
}

int32_t voice_ramp(uint8_t* rdram, GuestAddr state, int32_t time) {
    const int32_t d = wrap_sub(View<VoiceState>(rdram, state)[VoiceState::envelopeEndTime], time);
    // An end time that has already passed gives a fixed ramp of 1000 instead of a negative length.
    return d >= 0 ? d : 1000;
}

// Moves a state from the head of the free list to the tail of the active list, which keeps active
// states in the order they were mapped. Returns 0 with nothing changed when no state is free. Just
// the channel, key, velocity and client word are set; the sound and envelope fields still hold
// their old values.
GuestAddr map_voice(uint8_t* rdram, GuestAddr player, uint8_t key, uint8_t velocity, uint8_t channel) {
    const View<SeqPlayer> p = player_view(rdram, player);
    const GuestAddr s = p[SeqPlayer::freeVoiceStates];
    if (s == 0) return 0;
    const View<VoiceState> vs(rdram, s);
    p[SeqPlayer::freeVoiceStates] = vs[VoiceState::next].get();
    vs[VoiceState::next] = 0u;
    const GuestAddr tail = p[SeqPlayer::activeStatesTail];
    if (tail != 0) {
        View<VoiceState>(rdram, tail)[VoiceState::next] = s;
    } else {
        p[SeqPlayer::activeStatesHead] = s;
    }
    p[SeqPlayer::activeStatesTail] = s;
    vs[VoiceState::channel] = channel;
    vs[VoiceState::key] = key;
    vs[VoiceState::velocity] = velocity;
    vs[VoiceState::clientWord] = s;
    return s;
}

// Released notes are skipped, so a key struck again while its last note fades finds the new one.
// If several match, the one mapped first is returned.
GuestAddr lookup_voice(uint8_t* rdram, GuestAddr player, uint8_t key, uint8_t channel) {
    for (GuestAddr s = player_view(rdram, player)[SeqPlayer::activeStatesHead]; s != 0;
         s = View<VoiceState>(rdram, s)[VoiceState::next]) {
        const View<VoiceState> vs(rdram, s);
        const uint8_t phase = vs[VoiceState::notePhase];
        if (vs[VoiceState::key] == key && vs[VoiceState::channel] == channel && phase != NoteReleased &&
            phase != NoteReleasedSustained) {
            return s;
        }
    }
    return 0;
}

// The voice is embedded in its state, so subtracting the member's offset gives the state to look
// for. Removing the sole entry leaves both head and tail at 0, since prev is then 0. A voice that
// is not on the active list changes nothing, so a second call does not put a state on the free
// list twice.
void unmap_voice(uint8_t* rdram, GuestAddr player, GuestAddr voice) {
    const View<SeqPlayer> p = player_view(rdram, player);
    const GuestAddr target = voice - VoiceState::voice;
    GuestAddr prev = 0;
    for (GuestAddr s = p[SeqPlayer::activeStatesHead]; s != 0; prev = s, s = View<VoiceState>(rdram, s)[VoiceState::next]) {
        if (s != target) continue;
        const GuestAddr next = View<VoiceState>(rdram, s)[VoiceState::next];
        if (prev == 0) {
            p[SeqPlayer::activeStatesHead] = next;
        } else {
            View<VoiceState>(rdram, prev)[VoiceState::next] = next;
        }
        if (p[SeqPlayer::activeStatesTail] == s) p[SeqPlayer::activeStatesTail] = prev;
        View<VoiceState>(rdram, s)[VoiceState::next] = p[SeqPlayer::freeVoiceStates].get();
        p[SeqPlayer::freeVoiceStates] = s;
        return;
    }
}

// Binary search over slots numbered from 1, hence the i - 1 in the address. With 5 sounds slot 3
// is probed first, then 1 or 4. It works only if the sounds are ordered by key range and, within
// one key range, by velocity range.
GuestAddr lookup_sound(uint8_t* rdram, GuestAddr player, uint8_t key, uint8_t velocity, uint8_t channel) {
    const GuestAddr c = channel_state(rdram, player, channel);
    if (c == 0) return 0;
    const GuestAddr inst = View<ChannelState>(rdram, c)[ChannelState::instrument];
    if (inst == 0) return 0;
    int32_t low = 1, high = View<Instrument>(rdram, inst)[Instrument::soundCount];
    while (high >= low) {
        const int32_t i = (low + high) / 2;
        const GuestAddr snd = load<uint32_t>(rdram, inst + Instrument::sounds + 4u * static_cast<uint32_t>(i - 1));
        if (snd == 0) return 0;  // an empty slot ends the search
        const View<KeyMap> km(rdram, View<SoundRecord>(rdram, snd)[SoundRecord::keyMap]);
        const uint8_t kmin = km[KeyMap::keyMin], kmax = km[KeyMap::keyMax];
        const uint8_t vmin = km[KeyMap::velocityMin], vmax = km[KeyMap::velocityMax];
        if (key >= kmin && key <= kmax && velocity >= vmin && velocity <= vmax) return snd;
        // A velocity below the range moves the search down only if the key is not above the range;
        // otherwise the key decides and the search goes up.
        if (key < kmin || (velocity < vmin && key <= kmax)) {
            high = i - 1;
        } else {
            low = i + 1;
        }
    }
    return 0;
}

bool post_player_event(uint8_t* rdram, recomp_context* ctx, GuestAddr queue, int16_t type, uint32_t w1, uint32_t w2,
                       uint32_t w3, int32_t delta) {
    // post_event takes a guest address, so the event is built in a temporary guest stack frame.
    StackFrame frame(ctx, AudioEvent::kSize);
    const View<AudioEvent> ev(rdram, frame.base());
    ev[AudioEvent::type] = type;
    // Clears the halfword after the type, which would otherwise hold whatever was on the stack.
    store<int16_t>(rdram, frame.base() + 2, 0);
    ev[AudioEvent::word1] = w1;
    ev[AudioEvent::word2] = w2;
    ev[AudioEvent::word3] = w3;
    return post_event(rdram, queue, frame.base(), delta);
}

void release_voice(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr voice, int32_t release) {
    const View<SeqPlayer> p = player_view(rdram, player);
    const GuestAddr state = View<SynthVoice>(rdram, voice)[SynthVoice::clientWord];
    const View<VoiceState> vs(rdram, state);
    // An attack still has an envelope step queued for this voice. Left there, it would fire during
    // the release and move the envelope on, so it is removed first.
    if (vs[VoiceState::envelopeStage] == EnvAttack) {
        GuestAddr item = first_pending(rdram, player);
        while (item != 0) {
            const GuestAddr next = View<ListLink>(rdram, item)[ListLink::next];
            const View<AudioEvent> ev = item_event(rdram, item);
            if (ev[AudioEvent::type] == EnvelopeStep && ev[AudioEvent::word1] == voice) {
                remove_pending(rdram, queue_of(player), item);
            }
            item = next;
        }
    }
    // With velocity and envelope level at 0, voice_gain returns 0, so a volume worked out again
    // during the release does not bring the note back.
    vs[VoiceState::velocity] = uint8_t{0};
    vs[VoiceState::envelopeStage] = uint8_t{EnvRelease};
    vs[VoiceState::envelopeLevel] = uint8_t{0};
    vs[VoiceState::envelopeEndTime] = wrap_add(p[SeqPlayer::currentTime], release);
    const GuestAddr synth = p[SeqPlayer::synth];
    call(alSynSetPriority, rdram, ctx, {synth, voice, 0});
    call(alSynSetVol, rdram, ctx, {synth, voice, 0, release});
    // Queued with the same delay as the fade to silence, so the note ends when the ramp does.
    post_player_event(rdram, ctx, queue_of(player), NoteEnd, voice, 0, 0, release);
}

// Queue times are stored as differences, so they are summed on the way. With deltas 10, 20 and 30
// and the voice's NoteEnd third, it is due at 60: for a kill time of 50 it is removed and the
// answer is true, for 60 it stays and the answer is false. Without a NoteEnd the answer is true,
// so the caller has to post one.
bool voice_needs_note_kill(uint8_t* rdram, GuestAddr player, GuestAddr voice, int32_t kill) {
    int32_t time = 0;
    for (GuestAddr item = first_pending(rdram, player); item != 0; item = View<ListLink>(rdram, item)[ListLink::next]) {
        time = wrap_add(time, View<EventQueueItem>(rdram, item)[EventQueueItem::delta]);
        const View<AudioEvent> ev = item_event(rdram, item);
        if (ev[AudioEvent::type] != NoteEnd || ev[AudioEvent::word1] != voice) continue;
        if (time > kill) {
            remove_pending(rdram, queue_of(player), item);
            return true;
        }
        return false;
    }
    return true;
}

// Oscillator events carry the voice state in word1, not the voice as NoteEnd does. The stop
// callback gets word2 and runs before the event is removed, while that word can still be read from
// it.
void stop_oscillators(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr state) {
    const View<VoiceState> vs(rdram, state);
    const GuestAddr stop = player_view(rdram, player)[SeqPlayer::oscStop];
    GuestAddr item = first_pending(rdram, player);
    while (item != 0) {
        const GuestAddr next = View<ListLink>(rdram, item)[ListLink::next];
        const View<AudioEvent> ev = item_event(rdram, item);
        const int16_t type = ev[AudioEvent::type];
        if ((type == TremoloTick || type == VibratoTick) && ev[AudioEvent::word1] == state) {
            if (stop != 0) call_address(stop, rdram, ctx, {ev[AudioEvent::word2].get()});
            remove_pending(rdram, queue_of(player), item);
            vs[VoiceState::oscFlags] &= static_cast<uint8_t>(type == TremoloTick ? ~kOscTremolo : ~kOscVibrato);
            // Once both flags are clear no oscillator is left to find, and the rest of the queue
            // need not be searched.
            if (vs[VoiceState::oscFlags] == 0) return;
        }
        item = next;
    }
}

}  // namespace game::audio

extern "C" {

void __initChanState(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr player = a0(ctx);
    const uint32_t count = player_view(rdram, player)[SeqPlayer::channelCount];
    for (uint32_t c = 0; c < count; ++c) {
        // reset_channel does not touch the instrument, so it is cleared here; lookup_sound then
        // returns 0 until one is assigned.
        View<ChannelState>(rdram, channel_state(rdram, player, c))[ChannelState::instrument] = 0u;
        reset_channel(rdram, player, c);
    }
}

void __resetPerfChanState(uint8_t* rdram, recomp_context* ctx) { reset_channel(rdram, a0(ctx), a1(ctx)); }
void __setInstChanState(uint8_t* rdram, recomp_context* ctx) { set_channel_instrument(rdram, a0(ctx), a1(ctx), a2(ctx)); }
void __initFromBank(uint8_t* rdram, recomp_context* ctx) { init_from_bank(rdram, a0(ctx), a1(ctx)); }
void __vsVol(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, voice_gain(rdram, a0(ctx), a1(ctx))); }
void __vsPan(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, voice_pan(rdram, a0(ctx), a1(ctx))); }
void __vsDelta(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, voice_ramp(rdram, a0(ctx), static_cast<int32_t>(a1(ctx))));
}
void __mapVoice(uint8_t* rdram, recomp_context* ctx) {
    // Key, velocity and channel arrive in full registers and are cut to their low bytes, the width
    // in which the state is compared later.
    set_v0_u(ctx, map_voice(rdram, a0(ctx), static_cast<uint8_t>(a1(ctx)), static_cast<uint8_t>(a2(ctx)),
                            static_cast<uint8_t>(a3(ctx))));
}
void __lookupVoice(uint8_t* rdram, recomp_context* ctx) {
    set_v0_u(ctx, lookup_voice(rdram, a0(ctx), static_cast<uint8_t>(a1(ctx)), static_cast<uint8_t>(a2(ctx))));
}
void __unmapVoice(uint8_t* rdram, recomp_context* ctx) { unmap_voice(rdram, a0(ctx), a1(ctx)); }
void __lookupSoundQuick(uint8_t* rdram, recomp_context* ctx) {
    set_v0_u(ctx, lookup_sound(rdram, a0(ctx), static_cast<uint8_t>(a1(ctx)), static_cast<uint8_t>(a2(ctx)),
                               static_cast<uint8_t>(a3(ctx))));
}
void __seqpReleaseVoice(uint8_t* rdram, recomp_context* ctx) {
    release_voice(rdram, ctx, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)));
}
void __voiceNeedsNoteKill(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, voice_needs_note_kill(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx))) ? 1 : 0);
}
void __seqpStopOsc(uint8_t* rdram, recomp_context* ctx) { stop_oscillators(rdram, ctx, a0(ctx), a1(ctx)); }
void alCents2Ratio(uint8_t* rdram, recomp_context* ctx) {
    set_f0(ctx, cents_to_ratio(rdram, static_cast<int32_t>(a0(ctx))));
}

}  // extern "C"
