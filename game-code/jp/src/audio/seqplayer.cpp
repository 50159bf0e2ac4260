// The compressed sequence player.
#include "game/audio/seqplayer.h"

#include "game/audio/bank.h"
#include "game/audio/cseq.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

// Sequence events one handler call takes at a single instant before the sequence is taken
// for one that never moves time on (a loop of zero ticks) and stopped.
constexpr int32_t kMostEventsAtOnce = 4096;
// Zeroed by func_800C8FDC on entry and counted up in handle_sequence_due, so it measures one
// handler call and not a whole song.
int32_t events_this_call = 0;

GuestAddr queue_of(GuestAddr player) { return player + SeqPlayer::eventQueue.offset; }

// Gives false when the queue has no room. The three words land in the event after its type, and
// handle_event reads some of them back as single bytes, so byte values must be packed from the top
// of a word down.
bool post(uint8_t* rdram, recomp_context* ctx, GuestAddr player, int16_t type, uint32_t w1, uint32_t w2, uint32_t w3,
          int32_t delta) {
    return post_player_event(rdram, ctx, queue_of(player), type, w1, w2, w3, delta);
}

// Tempo is in microseconds per quarter note. At 500000 and 1/480 of a quarter note per tick, a
// tick becomes 1041 microseconds, the fraction dropped. With no sequence there is no tick length
// to scale by, so the start value is used.
void set_tempo(uint8_t* rdram, GuestAddr player, float tempo) {
    const View<SeqPlayer> p(rdram, player);
    const GuestAddr seq = p[SeqPlayer::sequence];
    if (seq == 0) {
        p[SeqPlayer::microsPerTick] = kStartMicrosPerTick;
        return;
    }
    const int32_t mpt = trunc_w(tempo * View<CompressedSeq>(rdram, seq)[CompressedSeq::quarterNotesPerTick].get());
    // At least 1: a tick of 0 microseconds would make every due time now.
    p[SeqPlayer::microsPerTick] = mpt < 1 ? 1 : mpt;
}

// Keeps the sequence moving: each SequenceDue event handles one sequence event and then calls this
// to queue the next. Once the state is no longer Playing nothing is queued, and the chain ends by
// itself.
void post_next_sequence_event(uint8_t* rdram, recomp_context* ctx, GuestAddr player) {
    const View<SeqPlayer> p(rdram, player);
    if (p[SeqPlayer::state] != Playing || p[SeqPlayer::sequence] == 0) return;
    StackFrame frame(ctx, 8);
    // A zero result means there is no next event, and the stack slot is then left unread.
    if (call(__alCSeqNextDelta, rdram, ctx, {p[SeqPlayer::sequence].get(), frame.base()}) == 0) return;
    const uint32_t ticks = load<uint32_t>(rdram, frame.base());
    post(rdram, ctx, player, SequenceDue, 0, 0, 0,
         ticks_to_micros(static_cast<int32_t>(ticks), p[SeqPlayer::microsPerTick]));
}

// Stopping comes in two steps. The state change at once keeps new notes and sequence events out,
// since both need Playing; the Stop event waits at the end of the queue so that releases already
// queued can run before handle_event ends the remaining voices.
void end_sequence(uint8_t* rdram, recomp_context* ctx, GuestAddr player) {
    View<SeqPlayer>(rdram, player)[SeqPlayer::state] = Stopping;
    post(rdram, ctx, player, Stop, 0, 0, 0, EventAtEnd);
}

// Moves the queued note-offs to the new tempo, in whole ticks of the old one.
void retime_note_offs(uint8_t* rdram, GuestAddr player, int32_t old_mpt, int32_t new_mpt) {
    // Each queued item stores its wait after the item before it, not a time of its own. Taking one
    // out or putting one in must therefore adjust the item that follows, or everything behind it
    // shifts.
    const GuestAddr head = player + SeqPlayer::eventQueue.offset + EventQueue::pendingList.offset;
    GuestAddr side = 0;  // the moved items, the first at the head, each later one right after it
    int32_t running = 0;
    GuestAddr item = View<ListLink>(rdram, head)[ListLink::next];
    while (item != 0) {
        const View<EventQueueItem> it(rdram, item);
        // Read before unlink and link_after rewrite the item's links.
        const GuestAddr next = it[EventQueueItem::link][ListLink::next];
        running = wrap_add(running, it[EventQueueItem::delta]);
        if (it[EventQueueItem::event][AudioEvent::type] == NoteOff) {
            const int32_t delta = it[EventQueueItem::delta];
            // Example: waits of 100, 50 (the note-off) and 30. The note-off gets absolute time
            // 150, the last item's wait grows to 80, and the sum drops back to 100 so that adding
            // 80 gives 180, the last item's old time.
            it[EventQueueItem::delta] = running;  // its absolute time
            if (next != 0) {
                View<EventQueueItem>(rdram, next)[EventQueueItem::delta] += delta;
                running = wrap_sub(running, delta);
            }
            unlink(rdram, item);
            // The first item taken out has its links cleared because it becomes the end of the
            // side list; without that the second loop would run on into the live queue.
            if (side == 0) {
                side = item;
                it[EventQueueItem::link][ListLink::next] = 0u;
                it[EventQueueItem::link][ListLink::prev] = 0u;
            } else {
                link_after(rdram, item, side);
            }
        }
        item = next;
    }
    // The side list is not in time order, which does no harm: each item holds an absolute time and
    // is placed by its own walk from the head.
    while (side != 0) {
        const View<EventQueueItem> it(rdram, side);
        const GuestAddr next = it[EventQueueItem::link][ListLink::next];
        // From 1000 to 500 microseconds per tick, an absolute time of 150000 is 150 ticks and
        // becomes 75000.
        const int32_t ticks = div_s32(it[EventQueueItem::delta], old_mpt);
        int32_t delta = ticks_to_micros(ticks, new_mpt);
        GuestAddr prev = head;
        for (GuestAddr cur = View<ListLink>(rdram, head)[ListLink::next];; cur = View<ListLink>(rdram, cur)[ListLink::next]) {
            if (cur == 0) {
                it[EventQueueItem::delta] = delta;
                link_after(rdram, side, prev);
                break;
            }
            const View<EventQueueItem> c(rdram, cur);
            // Strictly less, so a note-off due at the same instant as a queued event goes behind
            // it. On insertion the following item gives up the new item's wait: 30 put before 80
            // leaves 80 as 50.
            if (delta < c[EventQueueItem::delta]) {
                c[EventQueueItem::delta] -= delta;
                it[EventQueueItem::delta] = delta;
                link_after(rdram, side, prev);
                break;
            }
            delta = wrap_sub(delta, c[EventQueueItem::delta]);
            prev = cur;
        }
        side = next;
    }
}

void handle_meta(uint8_t* rdram, GuestAddr player, GuestAddr event) {
    const View<AudioEvent> ev(rdram, event);
    // Status 0xFF with type 0x51 is the MIDI set-tempo event; other meta events have no effect
    // here.
    if (ev[AudioEvent::status] != 0xFF || ev[AudioEvent::byte1] != 0x51) return;
    const View<SeqPlayer> p(rdram, player);
    const int32_t old_mpt = p[SeqPlayer::microsPerTick];
    // Three bytes, high first: 07 A1 20 is 500000 microseconds per quarter note, or 120 beats a
    // minute.
    const uint32_t tempo = (uint32_t{ev[AudioEvent::tempoHigh]} << 16) | (uint32_t{ev[AudioEvent::tempoMid]} << 8) |
                           ev[AudioEvent::tempoLow];
    set_tempo(rdram, player, static_cast<float>(tempo));
    // Note-offs were queued in microseconds at the old tempo, so they need both tick lengths; the
    // old one is read before set_tempo overwrites it. The floor of 1 keeps the division in
    // retime_note_offs off zero.
    retime_note_offs(rdram, player, old_mpt < 1 ? 1 : old_mpt, p[SeqPlayer::microsPerTick]);
}

// Ends a voice at once, with no release. The Stop case calls this until the active list is empty,
// so it counts on unmap_voice to take the state off that list.
void end_note(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr voice) {
    const GuestAddr synth = View<SeqPlayer>(rdram, player)[SeqPlayer::synth];
    call(alSynStopVoice, rdram, ctx, {synth, voice});
    call(alSynFreeVoice, rdram, ctx, {synth, voice});
    const GuestAddr state = View<SynthVoice>(rdram, voice)[SynthVoice::clientWord];
    // Queued oscillator ticks carry this state's address, so the oscillators are stopped while the
    // state still belongs to the voice.
    if (state != 0 && View<VoiceState>(rdram, state)[VoiceState::oscFlags] != 0) {
        stop_oscillators(rdram, ctx, player, state);
    }
    unmap_voice(rdram, player, voice);
}

// A negative only_channel means every channel. With skip_released, voices already in their release
// keep the fade they have; a player volume change passes false and reaches those too.
void set_all_volumes(uint8_t* rdram, recomp_context* ctx, GuestAddr player, int32_t only_channel, bool skip_released) {
    const View<SeqPlayer> p(rdram, player);
    for (GuestAddr s = p[SeqPlayer::activeStatesHead]; s != 0; s = View<VoiceState>(rdram, s)[VoiceState::next]) {
        const View<VoiceState> vs(rdram, s);
        if (only_channel >= 0 && vs[VoiceState::channel] != only_channel) continue;
        if (skip_released && vs[VoiceState::envelopeStage] == EnvRelease) continue;
        call(alSynSetVol, rdram, ctx,
             {p[SeqPlayer::synth].get(), s + VoiceState::voice, static_cast<int32_t>(voice_gain(rdram, s, player)),
              voice_ramp(rdram, s, p[SeqPlayer::currentTime])});
    }
}

// Runs an oscillator update into a local that starts at the neutral value, so an oscillator
// that writes nothing leaves the voice as it is.
int32_t update_oscillator(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr osc, float neutral,
                          float& value) {
    // The oscillator callback is guest code and writes through a guest address, so its result
    // passes through a slot on the guest stack. The return value is the delay until the next tick.
    StackFrame frame(ctx, 8);
    store<float>(rdram, frame.base(), neutral);
    const int32_t next = call_address(View<SeqPlayer>(rdram, player)[SeqPlayer::oscUpdate], rdram, ctx, {osc, frame.base()});
    value = load<float>(rdram, frame.base());
    return next;
}

// The sign is tested after the fraction is dropped: -0.5 becomes 0, while -1 becomes 255.
uint8_t tremolo_level(float value) {
    const int32_t level = trunc_w(value);
    return level < 0 ? uint8_t{255} : static_cast<uint8_t>(level);
}

// A tick that finds no room in the queue stops its oscillator, so the record goes back.
void repost_tick(uint8_t* rdram, recomp_context* ctx, GuestAddr player, int16_t type, GuestAddr state, GuestAddr osc,
                 uint32_t channel, int32_t delay) {
    // The channel sits in the top byte of the third word, where VibratoTick reads it at offset
    // 0x0C: channel 3 is stored as 0x03000000.
    if (post(rdram, ctx, player, type, state, osc, channel << 24, delay)) return;
    const View<SeqPlayer> p(rdram, player);
    if (p[SeqPlayer::oscStop] != 0) call_address(p[SeqPlayer::oscStop], rdram, ctx, {osc});
    // Clears just this oscillator's bit, so end_note no longer counts it as running while the
    // voice's other oscillator carries on.
    View<VoiceState>(rdram, state)[VoiceState::oscFlags] &=
        static_cast<uint8_t>(type == TremoloTick ? ~kOscTremolo : ~kOscVibrato);
}

// Takes one event from the sequence and queues the wait for the one after it. Events at the same
// tick come back through the loop in func_800C8FDC with a wait of 0, which is what the counter
// limits.
void handle_sequence_due(uint8_t* rdram, recomp_context* ctx, GuestAddr player) {
    const View<SeqPlayer> p(rdram, player);
    const GuestAddr seq = p[SeqPlayer::sequence];
    if (seq == 0) return;
    if (++events_this_call > kMostEventsAtOnce) {
        warn("sequence 0x%08X moves no time on: stopped", seq);
        end_sequence(rdram, ctx, player);
        return;
    }
    StackFrame frame(ctx, AudioEvent::kSize);
    const GuestAddr event = frame.base();
    call(alCSeqNextEvent, rdram, ctx, {seq, event});
    switch (View<AudioEvent>(rdram, event)[AudioEvent::type]) {
    case SequenceMidi:
        handle_midi(rdram, ctx, player, event, true);
        // Queued after the event is handled, so a state change made by it is respected.
        post_next_sequence_event(rdram, ctx, player);
        break;
    case SequenceTempo:
        handle_meta(rdram, player, event);
        // The tempo must change first: the ticks up to the next event are turned into microseconds
        // at the new rate.
        post_next_sequence_event(rdram, ctx, player);
        break;
    case SequenceEnd: end_sequence(rdram, ctx, player); break;
    // These markers make no sound, but the chain has to go on past them.
    case TrackEnd:
    case LoopStart:
    case LoopEnd: post_next_sequence_event(rdram, ctx, player); break;
    default: break;
    }
}

// Acts on the event in pendingEvent, which func_800C8FDC fills from the queue between calls. Cases
// may post further events, but must not expect them to run before this one returns.
void handle_event(uint8_t* rdram, recomp_context* ctx, GuestAddr player) {
    const View<SeqPlayer> p(rdram, player);
    const GuestAddr event = p.addr_of(SeqPlayer::pendingEvent);
    const View<AudioEvent> ev(rdram, event);
    const GuestAddr synth = p[SeqPlayer::synth];
    switch (ev[AudioEvent::type]) {
    case SequenceDue: handle_sequence_due(rdram, ctx, player); break;
    case QueuedMidi:
    // A queued NoteOff is built by note_on with MIDI status and key bytes, so it takes the same
    // path as a note-off from outside.
    case NoteOff: handle_midi(rdram, ctx, player, event, true); break;
    case QueuedMeta: handle_meta(rdram, player, event); break;
    case NoteEnd: end_note(rdram, ctx, player, ev[AudioEvent::word1]); break;
    case EnvelopeStep: {
        const GuestAddr voice = ev[AudioEvent::word1];
        const GuestAddr state = View<SynthVoice>(rdram, voice)[SynthVoice::clientWord];
        const View<VoiceState> vs(rdram, state);
        const int32_t ramp = static_cast<int32_t>(ev[AudioEvent::word2].get());
        // Moves on from attack alone; a voice already released by the time this step arrives keeps
        // its release stage.
        if (vs[VoiceState::envelopeStage] == EnvAttack) vs[VoiceState::envelopeStage] = uint8_t{EnvDecay};
        vs[VoiceState::envelopeEndTime] = wrap_add(p[SeqPlayer::currentTime], ramp);
        // The top byte of the third word, where note_on packs the decay volume. It is stored
        // before voice_gain runs, because that call is handed just the state and the player.
        vs[VoiceState::envelopeLevel] = load_byte(rdram, event + 0x0C);
        call(alSynSetVol, rdram, ctx, {synth, voice, static_cast<int32_t>(voice_gain(rdram, state, player)), ramp});
        break;
    }
    // Posts itself again each time, so the handler keeps waking even with no music playing.
    // new_sequence_player starts the chain by placing the first one in pendingEvent.
    case FrameWake: post(rdram, ctx, player, FrameWake, 0, 0, 0, p[SeqPlayer::wakeInterval]); break;
    case PlayerVolume:
        // The high half of the first word, as packed by alSeqpSetVol.
        p[SeqPlayer::volume] = load<int16_t>(rdram, event + 4);
        set_all_volumes(rdram, ctx, player, -1, false);
        break;
    case ChannelPriority: {
        const GuestAddr c = channel_state(rdram, player, load_byte(rdram, event + 4));
        if (c != 0) View<ChannelState>(rdram, c)[ChannelState::priority] = load_byte(rdram, event + 5);
        break;
    }
    case SetSequence:
        p[SeqPlayer::sequence] = ev[AudioEvent::word1].get();
        // Follows the sequence assignment because set_tempo reads the tick length from the current
        // sequence.
        set_tempo(rdram, player, DefaultTempo(rdram));
        // SetBank applies the bank as well, so sequence and bank may be set in either order.
        if (p[SeqPlayer::bank] != 0) init_from_bank(rdram, player, p[SeqPlayer::bank]);
        break;
    case SetBank:
        p[SeqPlayer::bank] = ev[AudioEvent::word1].get();
        init_from_bank(rdram, player, p[SeqPlayer::bank]);
        break;
    case Play:
        // A second Play must not post again: two chains of SequenceDue events would run the
        // sequence too fast. The sequence has to be set before Play, since with none no event is
        // queued.
        if (p[SeqPlayer::state] != Playing) {
            p[SeqPlayer::state] = Playing;
            post_next_sequence_event(rdram, ctx, player);
        }
        break;
    case Stop:
        // A Play handled after end_sequence puts the state back to Playing, and the Stop still in
        // the queue is then ignored.
        if (p[SeqPlayer::state] != Stopping) break;
        while (p[SeqPlayer::activeStatesHead] != 0) end_note(rdram, ctx, player, p[SeqPlayer::activeStatesHead] + VoiceState::voice);
        p[SeqPlayer::state] = Stopped;
        break;
    case StopRequest: {
        if (p[SeqPlayer::state] != Playing) break;
        // Drops what would still start or end notes; the loop below takes over the releases.
        // Envelope steps, note ends and the wake stay queued.
        for (int16_t type : {SequenceDue, NoteOff, QueuedMidi}) {
            call(alEvtqFlushType, rdram, ctx, {queue_of(player), static_cast<int32_t>(type)});
        }
        for (GuestAddr s = p[SeqPlayer::activeStatesHead]; s != 0;) {
            // Read first, so the walk does not depend on what release_voice does to this state.
            const GuestAddr next = View<VoiceState>(rdram, s)[VoiceState::next];
            if (voice_needs_note_kill(rdram, player, s + VoiceState::voice, kStopKillTime)) {
                release_voice(rdram, ctx, player, s + VoiceState::voice, kStopKillTime);
            }
            s = next;
        }
        // Posted after the releases above, so that Stop queues behind them.
        end_sequence(rdram, ctx, player);
        break;
    }
    case TremoloTick: {
        const GuestAddr state = ev[AudioEvent::word1], osc = ev[AudioEvent::word2];
        float value = 0;
        const int32_t next = update_oscillator(rdram, ctx, player, osc, 127.0f, value);
        // Stored before the volume call, since voice_gain works from the state. The tick is posted
        // last, so the value is applied even when the queue is full and the oscillator stops.
        View<VoiceState>(rdram, state)[VoiceState::tremoloLevel] = tremolo_level(value);
        call(alSynSetVol, rdram, ctx,
             {synth, state + VoiceState::voice, static_cast<int32_t>(voice_gain(rdram, state, player)),
              voice_ramp(rdram, state, p[SeqPlayer::currentTime])});
        repost_tick(rdram, ctx, player, TremoloTick, state, osc, 0, next);
        break;
    }
    case VibratoTick: {
        const GuestAddr state = ev[AudioEvent::word1], osc = ev[AudioEvent::word2];
        const uint8_t channel = load_byte(rdram, event + 0x0C);
        float value = 0;
        const int32_t next = update_oscillator(rdram, ctx, player, osc, 1.0f, value);
        const View<VoiceState> vs(rdram, state);
        vs[VoiceState::vibratoRatio] = value;
        const GuestAddr c = channel_state(rdram, player, channel);
        // A channel the player does not have counts as unbent.
        const float bend = c != 0 ? View<ChannelState>(rdram, c)[ChannelState::bendRatio].get() : 1.0f;
        call(alSynSetPitch, rdram, ctx, {synth, state + VoiceState::voice, (value * vs[VoiceState::pitchRatio]) * bend});
        repost_tick(rdram, ctx, player, VibratoTick, state, osc, channel, next);
        break;
    }
    default: break;
    }
}

// Starts an oscillator for a new note: its first value, and a tick when it asks for one.
float start_oscillator(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr state, uint32_t kind_field,
                       GuestAddr instrument, float neutral, int16_t tick, uint8_t flag, uint32_t channel) {
    const View<SeqPlayer> p(rdram, player);
    StackFrame frame(ctx, 8);
    const GuestAddr osc_out = frame.addr(0), value_out = frame.addr(4);
    // Holds the neutral value when the instrument has no oscillator (kind 0), the player has no
    // init callback, or the callback writes nothing.
    store<float>(rdram, value_out, neutral);
    // kind_field is the offset of four bytes in a row: the kind, then the three settings passed on
    // to the callback.
    const uint8_t kind = load_byte(rdram, instrument + kind_field);
    if (kind != 0 && p[SeqPlayer::oscInit] != 0) {
        const int32_t delay = call_address(
            p[SeqPlayer::oscInit], rdram, ctx,
            {osc_out, value_out, uint32_t{kind}, uint32_t{load_byte(rdram, instrument + kind_field + 1)},
             uint32_t{load_byte(rdram, instrument + kind_field + 2)}, uint32_t{load_byte(rdram, instrument + kind_field + 3)}});
        if (delay != 0) {
            // Set before the tick is posted, because repost_tick clears it again if the queue is
            // full. A delay of 0 means the first value holds for the whole note, with neither flag
            // nor tick.
            View<VoiceState>(rdram, state)[VoiceState::oscFlags] |= flag;
            repost_tick(rdram, ctx, player, tick, state, load<uint32_t>(rdram, osc_out), channel, delay);
        }
    }
    return load<float>(rdram, value_out);
}

void note_on(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr event, uint8_t channel, uint8_t key,
             uint8_t velocity, bool note_offs) {
    const View<SeqPlayer> p(rdram, player);
    // Notes that arrive while the player is stopping or stopped are dropped.
    if (p[SeqPlayer::state] != Playing) return;
    const GuestAddr snd = lookup_sound(rdram, player, key, velocity, channel);
    // Checked before map_voice, so a key with no sound takes no voice state.
    if (snd == 0) return;
    const View<ChannelState> ch(rdram, channel_state(rdram, player, channel));
    StackFrame frame(ctx, VoiceConfig::kSize + 2);
    const View<VoiceConfig> cfg(rdram, frame.base());
    cfg[VoiceConfig::cfgPriority] = static_cast<int16_t>(ch[ChannelState::priority].get());
    cfg[VoiceConfig::cfgFxBus] = int16_t{0};
    cfg[VoiceConfig::cfgUnity] = uint8_t{0};
    const GuestAddr state = map_voice(rdram, player, key, velocity, channel);
    // No voice state to be had: the note is skipped and nothing needs undoing.
    if (state == 0) return;
    const GuestAddr synth = p[SeqPlayer::synth], voice = state + VoiceState::voice;
    call(alSynAllocVoice, rdram, ctx, {synth, voice, frame.base()});
    const View<SoundRecord> sr(rdram, snd);
    const View<KeyMap> km(rdram, sr[SoundRecord::keyMap]);
    const View<Envelope> env(rdram, sr[SoundRecord::envelope]);
    const View<VoiceState> vs(rdram, state);
    vs[VoiceState::sound] = snd;
    vs[VoiceState::envelopeStage] = uint8_t{EnvAttack};
    // Pedal values from 64 up count as down, so the note starts out sustained and its note-off
    // will wait for the pedal.
    vs[VoiceState::notePhase] = uint8_t{ch[ChannelState::sustain] > 63 ? NoteSustained : NoteHeld};
    // 100 cents to a semitone: key 64 on a sound based at 60 with detune 5 is 405 cents up.
    const int16_t cents = static_cast<int16_t>(100 * (key - km[KeyMap::keyBase]) + km[KeyMap::detune]);
    vs[VoiceState::pitchRatio] = cents_to_ratio(rdram, cents);
    vs[VoiceState::envelopeLevel] = env[Envelope::attackVolume].get();
    // Must come before the oscillators start, as start_oscillator adds its bits to this field.
    vs[VoiceState::oscFlags] = uint8_t{0};
    const int32_t attack = env[Envelope::attackTime];
    vs[VoiceState::envelopeEndTime] = wrap_add(p[SeqPlayer::currentTime], attack);
    const GuestAddr inst = ch[ChannelState::instrument];
    vs[VoiceState::tremoloLevel] = tremolo_level(start_oscillator(rdram, ctx, player, state, Instrument::tremoloKind.offset,
                                                                  inst, 127.0f, TremoloTick, kOscTremolo, 0));
    vs[VoiceState::vibratoRatio] = start_oscillator(rdram, ctx, player, state, Instrument::vibratoKind.offset, inst, 1.0f,
                                                    VibratoTick, kOscVibrato, channel);
    const float pitch = (ch[ChannelState::bendRatio] * vs[VoiceState::pitchRatio]) * vs[VoiceState::vibratoRatio];
    // The gain comes from the attack volume stored above, and the attack time is passed as its
    // ramp.
    call(alSynStartVoiceParams, rdram, ctx,
         {synth, voice, sr[SoundRecord::wave].get(), pitch, static_cast<int32_t>(voice_gain(rdram, state, player)),
          uint32_t{voice_pan(rdram, state, player)}, uint32_t{ch[ChannelState::effectMix]}, attack});
    // Due when the attack ends: it carries the decay time and, in the top byte, the decay volume,
    // which EnvelopeStep makes the next target.
    post(rdram, ctx, player, EnvelopeStep, voice, static_cast<uint32_t>(env[Envelope::decayTime].get()),
         uint32_t{env[Envelope::decayVolume]} << 24, attack);
    const uint32_t duration = load<uint32_t>(rdram, event + AudioEvent::duration.offset);
    // A duration of 0 leaves the note on until a separate note-off comes. Callers that send their
    // own note-offs pass note_offs as false.
    if (note_offs && duration != 0) {
        // Channel 2 and key 60 pack to 0x823C0000, status byte first. The wait uses the current
        // tempo; handle_meta moves it if the tempo changes before it is due.
        post(rdram, ctx, player, NoteOff, 0, (0x80u + channel) << 24 | uint32_t{key} << 16, 0,
             ticks_to_micros(static_cast<int32_t>(duration), p[SeqPlayer::microsPerTick]));
    }
}

// With the pedal down the note is just marked, and control_change releases it when the pedal comes
// up. Otherwise it fades over the release time of its sound's envelope. A key with no voice is
// ignored.
void note_off(uint8_t* rdram, recomp_context* ctx, GuestAddr player, uint8_t channel, uint8_t key) {
    const GuestAddr state = lookup_voice(rdram, player, key, channel);
    if (state == 0) return;
    const View<VoiceState> vs(rdram, state);
    if (vs[VoiceState::notePhase] == NoteSustained) {
        vs[VoiceState::notePhase] = uint8_t{NoteReleasedSustained};
        return;
    }
    vs[VoiceState::notePhase] = uint8_t{NoteReleased};
    const GuestAddr env = View<SoundRecord>(rdram, vs[VoiceState::sound])[SoundRecord::envelope];
    release_voice(rdram, ctx, player, state + VoiceState::voice, View<Envelope>(rdram, env)[Envelope::releaseTime]);
}

void control_change(uint8_t* rdram, recomp_context* ctx, GuestAddr player, uint8_t channel, uint8_t controller,
                    uint8_t value) {
    const View<SeqPlayer> p(rdram, player);
    // handle_midi has already checked that this channel exists; any other caller must do the same.
    const View<ChannelState> ch(rdram, channel_state(rdram, player, channel));
    const GuestAddr synth = p[SeqPlayer::synth];
    auto each_voice = [&](auto&& f) {
        for (GuestAddr s = p[SeqPlayer::activeStatesHead]; s != 0;) {
            // The next state is read before the callback, which may release this one.
            const GuestAddr next = View<VoiceState>(rdram, s)[VoiceState::next];
            if (View<VoiceState>(rdram, s)[VoiceState::channel] == channel) f(s);
            s = next;
        }
    };
    switch (controller) {
    // MIDI controller numbers: 7 is channel volume, 10 pan, 64 the sustain pedal and 91 effect
    // depth.
    case 7:
        ch[ChannelState::volume] = value;
        set_all_volumes(rdram, ctx, player, channel, true);
        break;
    case 10:
        ch[ChannelState::pan] = value;
        each_voice([&](GuestAddr s) {
            call(alSynSetPan, rdram, ctx, {synth, s + VoiceState::voice, uint32_t{voice_pan(rdram, s, player)}});
        });
        break;
    // Sounding voices keep their priority; note_on copies the new one into the voices it
    // allocates.
    case 16: ch[ChannelState::priority] = value; break;
    case 64:
        ch[ChannelState::sustain] = value;
        each_voice([&](GuestAddr s) {
            const View<VoiceState> vs(rdram, s);
            const uint8_t phase = vs[VoiceState::notePhase];
            // Already fading, so the pedal can't catch it again.
            if (phase == NoteReleased) return;
            // Pedal up: keys still down go back to plain held, and keys let go in the meantime
            // start their release now. Pedal down turns held notes into sustained ones.
            if (value < 64) {
                if (phase == NoteSustained) {
                    vs[VoiceState::notePhase] = uint8_t{NoteHeld};
                } else if (phase == NoteReleasedSustained) {
                    vs[VoiceState::notePhase] = uint8_t{NoteReleased};
                    const GuestAddr env = View<SoundRecord>(rdram, vs[VoiceState::sound])[SoundRecord::envelope];
                    release_voice(rdram, ctx, player, s + VoiceState::voice,
                                  View<Envelope>(rdram, env)[Envelope::releaseTime]);
                }
            } else if (phase == NoteHeld) {
                vs[VoiceState::notePhase] = uint8_t{NoteSustained};
            }
        });
        break;
    case 91:
        ch[ChannelState::effectMix] = value;
        each_voice([&](GuestAddr s) { call(alSynSetFXMix, rdram, ctx, {synth, s + VoiceState::voice, uint32_t{value}}); });
        break;
    default: break;
    }
}

}  // namespace

namespace game::audio {

void handle_midi(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr event, bool note_offs) {
    const View<AudioEvent> ev(rdram, event);
    const View<SeqPlayer> p(rdram, player);
    const uint8_t status = ev[AudioEvent::status], b1 = ev[AudioEvent::byte1], b2 = ev[AudioEvent::byte2];
    const uint8_t channel = status & 0x0F;
    const uint8_t kind = status & 0xF0;
    // Below 0x80 is no status byte, and 0xF0 messages belong to no channel.
    if (kind < 0x80 || kind == 0xF0) return;
    if (channel_state(rdram, player, channel) == 0) return;  // a channel the player does not have
    const GuestAddr synth = p[SeqPlayer::synth];
    switch (kind) {
    case 0x80: note_off(rdram, ctx, player, channel, b1); break;
    case 0x90:
        // In MIDI a note-on with velocity 0 is a note-off.
        if (b2 == 0) {
            note_off(rdram, ctx, player, channel, b1);
        } else {
            note_on(rdram, ctx, player, event, channel, b1, b2, note_offs);
        }
        break;
    // Key pressure replaces the velocity of that key's voice, and the gain is worked out again
    // from it.
    case 0xA0: {
        const GuestAddr s = lookup_voice(rdram, player, b1, channel);
        if (s == 0) break;
        View<VoiceState>(rdram, s)[VoiceState::velocity] = b2;
        call(alSynSetVol, rdram, ctx,
             {synth, s + VoiceState::voice, static_cast<int32_t>(voice_gain(rdram, s, player)),
              voice_ramp(rdram, s, p[SeqPlayer::currentTime])});
        break;
    }
    case 0xB0: control_change(rdram, ctx, player, channel, b1, b2); break;
    case 0xC0: {
        const GuestAddr bank = p[SeqPlayer::bank];
        if (bank == 0) {
            warn("program change %u on channel %u with no bank: ignored", b1, channel);
            break;
        }
        // Programs past the end of the bank are ignored. The table holds 4-byte guest addresses,
        // so program 5 is read 20 bytes from its start.
        if (int32_t{b1} < View<InstrumentBank>(rdram, bank)[InstrumentBank::instrumentCount]) {
            set_channel_instrument(rdram, player,
                                   load<uint32_t>(rdram, bank + InstrumentBank::instruments + 4u * b1), channel);
        }
        break;
    }
    // Channel pressure sets the velocity of every active voice on the channel, whatever its key.
    case 0xD0:
        for (GuestAddr s = p[SeqPlayer::activeStatesHead]; s != 0; s = View<VoiceState>(rdram, s)[VoiceState::next]) {
            if (View<VoiceState>(rdram, s)[VoiceState::channel] != channel) continue;
            View<VoiceState>(rdram, s)[VoiceState::velocity] = b1;
            call(alSynSetVol, rdram, ctx,
                 {synth, s + VoiceState::voice, static_cast<int32_t>(voice_gain(rdram, s, player)),
                  voice_ramp(rdram, s, p[SeqPlayer::currentTime])});
        }
        break;
    case 0xE0: {
        const View<ChannelState> ch(rdram, channel_state(rdram, player, channel));
        // A 14-bit value centred on 8192: bytes 0 and 64 give no bend. With a range of 200 cents,
        // a bend of 4096 gives 100 cents, and the extremes give -200 and 199.
        const int32_t bend = (b2 * 128 + b1) - 8192;
        const int32_t cents = div_s32(wrap_mul(ch[ChannelState::bendRange], bend), 8192);
        const float ratio = cents_to_ratio(rdram, cents);
        // Kept on the channel so that later notes start bent and vibrato ticks include it.
        ch[ChannelState::bendRatio] = ratio;
        for (GuestAddr s = p[SeqPlayer::activeStatesHead]; s != 0; s = View<VoiceState>(rdram, s)[VoiceState::next]) {
            const View<VoiceState> vs(rdram, s);
            if (vs[VoiceState::channel] != channel) continue;
            call(alSynSetPitch, rdram, ctx,
                 {synth, s + VoiceState::voice, (vs[VoiceState::pitchRatio] * ratio) * vs[VoiceState::vibratoRatio]});
        }
        break;
    }
    default: break;
    }
}

// Leaves the player stopped, with its channel states, voice states and event queue all allocated
// from the configured heap. The handler is a parameter so that other kinds of player can share
// this set-up.
void new_sequence_player(uint8_t* rdram, recomp_context* ctx, GuestAddr player, GuestAddr config, GuestAddr handler) {
    const View<SeqPlayer> p(rdram, player);
    const View<SeqPlayerConfig> c(rdram, config);
    p[SeqPlayer::sequence] = 0u;
    p[SeqPlayer::bank] = 0u;
    p[SeqPlayer::currentTime] = 0;
    p[SeqPlayer::timeToNextCall] = 0;
    p[SeqPlayer::state] = Stopped;
    p[SeqPlayer::channelMask] = uint16_t{0x00FF};
    p[SeqPlayer::volume] = int16_t{0x7FFF};
    p[SeqPlayer::microsPerTick] = kStartMicrosPerTick;
    p[SeqPlayer::wakeInterval] = kPlayerWakeInterval;
    p[SeqPlayer::oscInit] = c[SeqPlayerConfig::oscInit].get();
    p[SeqPlayer::oscUpdate] = c[SeqPlayerConfig::oscUpdate].get();
    p[SeqPlayer::oscStop] = c[SeqPlayerConfig::oscStop].get();
    p[SeqPlayer::channelCount] = c[SeqPlayerConfig::channelCount].get();
    // func_800C8FDC handles the pending event before it fetches one, so the first call needs a
    // valid event here.
    p[SeqPlayer::pendingEvent][AudioEvent::type] = FrameWake;
    const GuestAddr heap = c[SeqPlayerConfig::heap];
    const uint8_t channels = c[SeqPlayerConfig::channelCount];
    p[SeqPlayer::channels] = heap_alloc_checked(rdram, heap, channels, ChannelState::kSize, "the channel states");
    call(__initChanState, rdram, ctx, {player});
    const int32_t voices = c[SeqPlayerConfig::voiceCount];
    const GuestAddr states = heap_alloc_checked(rdram, heap, voices, VoiceState::kSize, "the voice states");
    p[SeqPlayer::freeVoiceStates] = 0u;
    // Each state is pushed on the front of the free list, so the last one allocated is the first
    // in it: three voices give 2, 1, 0.
    for (int32_t i = 0; i < voices; ++i) {
        const GuestAddr s = states + VoiceState::kSize * static_cast<uint32_t>(i);
        View<VoiceState>(rdram, s)[VoiceState::next] = p[SeqPlayer::freeVoiceStates].get();
        p[SeqPlayer::freeVoiceStates] = s;
    }
    p[SeqPlayer::activeStatesHead] = 0u;
    p[SeqPlayer::activeStatesTail] = 0u;
    const int32_t events = c[SeqPlayerConfig::eventCount];
    const GuestAddr items = heap_alloc_checked(rdram, heap, events, EventQueueItem::kSize, "the player's events");
    call(alEvtqNew, rdram, ctx, {queue_of(player), items, events});
    p[SeqPlayer::head][SynthPlayer::nextPlayer] = 0u;
    p[SeqPlayer::head][SynthPlayer::clientData] = player;
    p[SeqPlayer::head][SynthPlayer::handler] = handler;
    p[SeqPlayer::synth] = ActiveSynthesizer(rdram).get();
    // Comes last: once added, the player can have its handler called, which needs the queue, the
    // states and the pending event in place.
    call(alSynAddPlayer, rdram, ctx, {p[SeqPlayer::synth].get(), player});
}

}  // namespace game::audio

extern "C" {

void alCSPNew(uint8_t* rdram, recomp_context* ctx) {
    new_sequence_player(rdram, ctx, a0(ctx), a1(ctx), kSeqPlayerHandler);
}

// Runs each event that is due now and returns the microseconds until the next. The event fetched
// last waits in pendingEvent and is handled first on the next call, when its time has come.
void func_800C8FDC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr player = a0(ctx);
    const View<SeqPlayer> p(rdram, player);
    const GuestAddr pending = p.addr_of(SeqPlayer::pendingEvent);
    events_this_call = 0;
    int32_t delta = 0;
    do {
        handle_event(rdram, ctx, player);
        delta = call(alEvtqNextEvent, rdram, ctx, {queue_of(player), pending});
        if (View<AudioEvent>(rdram, pending)[AudioEvent::type] == -1) {
            // Nothing left, not even the wake: wake again after the interval.
            View<AudioEvent>(rdram, pending)[AudioEvent::type] = FrameWake;
            delta = p[SeqPlayer::wakeInterval];
            // The wait must not be 0 here, or the loop would handle wake after wake without
            // leaving this instant.
            if (delta <= 0) delta = kPlayerWakeInterval;
        }
        p[SeqPlayer::timeToNextCall] = delta;
    } while (delta == 0);
    // Moved on after the loop, so events at one instant share one time, and the next call starts
    // with the clock already at its pending event's time.
    p[SeqPlayer::currentTime] += delta;
    set_v0(ctx, delta);
}

// Like the four calls after it, this just queues a request; the player changes when its handler
// reaches the event, so requests take effect in the order they were made.
void alSeqpSetSeq(uint8_t* rdram, recomp_context* ctx) {
    post(rdram, ctx, a0(ctx), SetSequence, a1(ctx), 0, 0, 0);
}
void alSeqpSetBank(uint8_t* rdram, recomp_context* ctx) { post(rdram, ctx, a0(ctx), SetBank, a1(ctx), 0, 0, 0); }
void alSeqpPlay(uint8_t* rdram, recomp_context* ctx) { post(rdram, ctx, a0(ctx), Play, 0, 0, 0, 0); }
void alSeqpSetVol(uint8_t* rdram, recomp_context* ctx) {
    // Shifted to the high half, where PlayerVolume reads 16 bits: 0x7FFF travels as 0x7FFF0000.
    post(rdram, ctx, a0(ctx), PlayerVolume, (a1(ctx) & 0xFFFFu) << 16, 0, 0, 0);
}
// Posts StopRequest rather than Stop, which has no effect unless end_sequence has already set the
// state to Stopping.
void alSeqpStop(uint8_t* rdram, recomp_context* ctx) { post(rdram, ctx, a0(ctx), StopRequest, 0, 0, 0, 0); }

void __CSPPostNextSeqEvent(uint8_t* rdram, recomp_context* ctx) { post_next_sequence_event(rdram, ctx, a0(ctx)); }
// Changes the tick length alone; note-offs already queued keep their times, unlike after a tempo
// event in handle_meta.
void func_800C85A0(uint8_t* rdram, recomp_context* ctx) { set_tempo(rdram, a0(ctx), f12(ctx)); }
void static_5_800C85DC(uint8_t* rdram, recomp_context* ctx) { handle_meta(rdram, a0(ctx), a1(ctx)); }
void static_5_800C87AC(uint8_t* rdram, recomp_context* ctx) { handle_midi(rdram, ctx, a0(ctx), a1(ctx), true); }

}  // extern "C"
