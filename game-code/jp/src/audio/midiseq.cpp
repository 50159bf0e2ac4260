/*
 * Reads a standard MIDI file held in guest memory and times its events for a sequence player. The
 * read position, running status and elapsed ticks live in the guest's sequence record, so a
 * short-lived Stream made over it resumes where the last read stopped. alSeqNew has to accept an
 * image first, since it sets the position, division and track start that the other calls rely on.
 * next_event decodes one event and moves that state on, while __postNextSeqEvent only peeks at the
 * next delta, jumps back if a loop ends there, and queues the wait.
 */
#include "game/audio/midiseq.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

// Reads of one MIDI image, each checked against its length; past it every read gives 0.
class Stream {
public:
    Stream(uint8_t* rdram, GuestAddr seq) : rdram_(rdram), s_(rdram, seq) {
        begin_ = s_[MidiSeq::image];
        // A negative length counts as an empty image; cast directly it would become a huge
        // unsigned size.
        const int32_t length = s_[MidiSeq::length];
        end_ = begin_ + static_cast<uint32_t>(length > 0 ? length : 0);
    }
    bool past_end() const { return past_; }

    uint8_t byte() {
        const GuestAddr p = s_[MidiSeq::readPos];
        // The position comes from guest memory, so both bounds are tested at each read. A failed
        // read leaves the position alone and sets a flag that lasts as long as this Stream, which
        // also limits it to one warning.
        if (p < begin_ || p >= end_) {
            if (!past_) warn("MIDI sequence 0x%08X: read past its %u bytes", begin_, end_ - begin_);
            past_ = true;
            return 0;
        }
        s_[MidiSeq::readPos] = p + 1;
        return load_byte(rdram_, p);
    }
    // Big-endian: the bytes 01 E0 give 0x01E0, which is 480.
    uint32_t be(unsigned bytes) {
        uint32_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v = (v << 8) | byte();
        return v;
    }
    // A MIDI variable-length number: seven bits per byte, highest group first, bit 7 set on all
    // but the last byte. The bytes 83 60 give (3 << 7) | 0x60 = 480.
    uint32_t number() {
        uint32_t v = byte();
        if ((v & 0x80) == 0) return v;
        v &= 0x7F;
        uint8_t c = 0;
        do {
            c = byte();
            v = (v << 7) | (c & 0x7Fu);
        } while ((c & 0x80) != 0 && !past_);
        return v;
    }

private:
    uint8_t* rdram_;
    View<MidiSeq> s_;
    GuestAddr begin_, end_;
    bool past_ = false;
};

// The record is filled before the image is checked, because Stream takes its bounds and position
// from it. A false result therefore leaves the record partly set.
bool new_reader(uint8_t* rdram, GuestAddr seq, GuestAddr image, int32_t length) {
    const View<MidiSeq> s(rdram, seq);
    s[MidiSeq::image] = image;
    s[MidiSeq::length] = length;
    s[MidiSeq::runningStatus] = int16_t{0};
    s[MidiSeq::elapsedTicks] = 0;
    s[MidiSeq::readPos] = image;
    Stream in(rdram, seq);
    if (in.be(4) != kMidiHeaderTag) return false;
    in.be(4);
    // The || keeps the reads in file order: format first, then the track count.
    if (in.be(2) != 0 || in.be(2) != 1) return false;
    const int16_t division = static_cast<int16_t>(in.be(2));
    if (in.past_end()) return false;
    s[MidiSeq::division] = division;
    if (division < 0) return false;  // SMPTE time is not read
    // The reciprocal of the division: 480 stores about 0.002083. func_800D252C multiplies the
    // tempo by it to get microseconds per tick.
    s[MidiSeq::quarterNotesPerTick] = static_cast<float>(1.0 / static_cast<double>(static_cast<float>(division)));
    if (in.be(4) != kMidiTrackTag) return false;
    in.be(4);
    if (in.past_end()) return false;
    // The position now stands at the first delta, just after the track's length field;
    // alSeqNewMarker starts its scan from here.
    s[MidiSeq::trackStart] = s[MidiSeq::readPos].get();
    return true;
}

void next_event(uint8_t* rdram, GuestAddr seq, GuestAddr event) {
    const View<MidiSeq> s(rdram, seq);
    const View<AudioEvent> ev(rdram, event);
    Stream in(rdram, seq);
    const uint32_t delta = in.number();
    // Added before the event itself is read, so elapsedTicks is the time of the event being
    // decoded, the end event included.
    s[MidiSeq::elapsedTicks] += static_cast<int32_t>(delta);
    const uint8_t st = in.byte();
    ev[AudioEvent::ticks] = delta;
    int16_t type = LoopStart;  // a meta event of another kind: defined, and nothing more read
    if (st == 0xFF) {
        const uint8_t meta = in.byte();
        if (meta == 0x51) {
            ev[AudioEvent::status] = uint8_t{0xFF};
            ev[AudioEvent::byte1] = uint8_t{0x51};
            // This is the meta event's length byte; the three tempo bytes follow, highest first.
            ev[AudioEvent::byte2] = in.byte();
            ev[AudioEvent::tempoHigh] = in.byte();
            ev[AudioEvent::tempoMid] = in.byte();
            ev[AudioEvent::tempoLow] = in.byte();
            type = SequenceTempo;
        } else if (meta == 0x2F) {
            ev[AudioEvent::status] = uint8_t{0xFF};
            ev[AudioEvent::byte1] = uint8_t{0x2F};
            ev[AudioEvent::byte2] = in.byte();
            type = SequenceEnd;
        }
        // A meta event cancels running status, so the next channel event has to bring its own
        // status byte.
        s[MidiSeq::runningStatus] = int16_t{0};
    } else {
        type = SequenceMidi;
        uint8_t status = st;
        // A first byte with bit 7 clear is already data, and the previous status applies again.
        // After 90 3C 40, the bytes 3E 40 become status 0x90, byte1 0x3E, byte2 0x40.
        if ((st & 0x80) != 0) {
            ev[AudioEvent::byte1] = in.byte();
            s[MidiSeq::runningStatus] = int16_t{st};
        } else {
            status = static_cast<uint8_t>(s[MidiSeq::runningStatus].get());
            ev[AudioEvent::byte1] = st;
        }
        ev[AudioEvent::status] = status;
        const uint8_t kind = status >> 4;
        // Program change (0xC) and channel pressure (0xD) have one data byte; reading a second
        // would swallow the next delta.
        ev[AudioEvent::byte2] = (kind == 0xC || kind == 0xD) ? uint8_t{0} : in.byte();
    }
    // Data that runs out counts as the end, whatever was decoded. This also ends the scan in
    // alSeqNewMarker.
    ev[AudioEvent::type] = in.past_end() ? int16_t{SequenceEnd} : type;
}

// The three values belong together: an event stored without its status byte can be decoded only
// with the running status of that place. The marker's eventTicks is left as it was.
void get_loc(uint8_t* rdram, GuestAddr seq, GuestAddr marker) {
    const View<MidiSeq> s(rdram, seq);
    const View<MidiSeqMarker> m(rdram, marker);
    m[MidiSeqMarker::readPos] = s[MidiSeq::readPos].get();
    m[MidiSeqMarker::runningStatus] = s[MidiSeq::runningStatus].get();
    m[MidiSeqMarker::ticks] = s[MidiSeq::elapsedTicks].get();
}

void set_loc(uint8_t* rdram, GuestAddr seq, GuestAddr marker) {
    const View<MidiSeq> s(rdram, seq);
    const View<MidiSeqMarker> m(rdram, marker);
    s[MidiSeq::readPos] = m[MidiSeqMarker::readPos].get();
    s[MidiSeq::runningStatus] = m[MidiSeqMarker::runningStatus].get();
    s[MidiSeq::elapsedTicks] = m[MidiSeqMarker::ticks].get();
}

}  // namespace

extern "C" {

void alSeqNew(uint8_t* rdram, recomp_context* ctx) {
    if (!new_reader(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)))) {
        warn("MIDI sequence at 0x%08X is not a format-0 file of one track with a tick division", a1(ctx));
    }
}

// The Stream is temporary, but the bytes stay consumed because readPos is in the guest record.
void func_800D6868(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, Stream(rdram, a0(ctx)).be(4)); }
void static_5_800D68B8(uint8_t* rdram, recomp_context* ctx) {
    // Sign-extended from 16 bits: FF FF returns -1.
    set_v0(ctx, static_cast<int16_t>(Stream(rdram, a0(ctx)).be(2)));
}
void static_5_800D63E8(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, Stream(rdram, a0(ctx)).number()); }

void alSeqNextEvent(uint8_t* rdram, recomp_context* ctx) { next_event(rdram, a0(ctx), a1(ctx)); }

// Returns 1 with the delta stored through a1, or 0 at the end of the image with nothing stored.
void __alSeqNextDelta(uint8_t* rdram, recomp_context* ctx) {
    const View<MidiSeq> s(rdram, a0(ctx));
    const GuestAddr pos = s[MidiSeq::readPos];
    if (pos >= s[MidiSeq::image] + static_cast<uint32_t>(s[MidiSeq::length].get())) {
        set_v0(ctx, 0);
        return;
    }
    Stream in(rdram, a0(ctx));
    const uint32_t delta = in.number();
    // Puts the position back so that next_event reads the same delta again; elapsedTicks is not
    // touched, so the delta is counted once.
    s[MidiSeq::readPos] = pos;
    store<uint32_t>(rdram, a1(ctx), delta);
    set_v0(ctx, 1);
}

void alSeqGetLoc(uint8_t* rdram, recomp_context* ctx) { get_loc(rdram, a0(ctx), a1(ctx)); }
void alSeqSetLoc(uint8_t* rdram, recomp_context* ctx) { set_loc(rdram, a0(ctx), a1(ctx)); }
void alSeqGetTicks(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, View<MidiSeq>(rdram, a0(ctx))[MidiSeq::elapsedTicks]);
}

// Sets the marker just before the first event at or after the given tick. With events at 0, 96 and
// 192, tick 100 gives a position before the third event, ticks 96 and eventTicks 192.
void alSeqNewMarker(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr seq = a0(ctx), marker = a1(ctx);
    const uint32_t ticks = a2(ctx);
    const View<MidiSeq> s(rdram, seq);
    const View<MidiSeqMarker> m(rdram, marker);
    if (ticks == 0) {
        m[MidiSeqMarker::readPos] = s[MidiSeq::trackStart].get();
        m[MidiSeqMarker::runningStatus] = int16_t{0};
        m[MidiSeqMarker::ticks] = 0;
        m[MidiSeqMarker::eventTicks] = 0;
        return;
    }
    // The scan runs next_event on the live record, so its state is put aside here and restored at
    // the end, leaving playback where it was.
    const GuestAddr saved_pos = s[MidiSeq::readPos];
    const int16_t saved_status = s[MidiSeq::runningStatus];
    const int32_t saved_ticks = s[MidiSeq::elapsedTicks];
    s[MidiSeq::readPos] = s[MidiSeq::trackStart].get();
    s[MidiSeq::runningStatus] = int16_t{0};
    s[MidiSeq::elapsedTicks] = 0;
    StackFrame frame(ctx, AudioEvent::kSize);
    GuestAddr pos = 0;
    int16_t status = 0;
    int32_t before = 0;
    for (;;) {
        pos = s[MidiSeq::readPos];
        status = s[MidiSeq::runningStatus];
        before = s[MidiSeq::elapsedTicks];
        next_event(rdram, seq, frame.base());
        if (View<AudioEvent>(rdram, frame.base())[AudioEvent::type] == SequenceEnd) {
            // At the end event the position moves past it, while status and ticks stay those from
            // before it.
            pos = s[MidiSeq::readPos];
            break;
        }
        if (static_cast<uint32_t>(s[MidiSeq::elapsedTicks].get()) >= ticks) break;
    }
    m[MidiSeqMarker::readPos] = pos;
    m[MidiSeqMarker::runningStatus] = status;
    m[MidiSeqMarker::ticks] = before;
    m[MidiSeqMarker::eventTicks] = s[MidiSeq::elapsedTicks].get();
    s[MidiSeq::readPos] = saved_pos;
    s[MidiSeq::runningStatus] = saved_status;
    s[MidiSeq::elapsedTicks] = saved_ticks;
}

// Ticks times tempo, over division times microseconds per second: 960 ticks at 500000 microseconds
// per quarter note and division 480 make 1 second.
void alSeqTicksToSec(uint8_t* rdram, recomp_context* ctx) {
    const View<MidiSeq> s(rdram, a0(ctx));
    const float num = u32_to_f32(a1(ctx)) * u32_to_f32(a2(ctx));
    set_f0(ctx, static_cast<float>(static_cast<double>(num) /
                                   (static_cast<double>(static_cast<float>(s[MidiSeq::division].get())) *
                                    MidiMicrosPerSecond(rdram))));
}

void alSeqSecToTicks(uint8_t* rdram, recomp_context* ctx) {
    const View<MidiSeq> s(rdram, a0(ctx));
    const double q = static_cast<double>(as_float(a1(ctx))) * MidiSecondsToMicros(rdram) *
                     static_cast<double>(s[MidiSeq::division].get()) / static_cast<double>(a2(ctx));
    const int32_t ticks = trunc_w(q);
    // Any negative result is returned as -1.
    set_v0(ctx, ticks < 0 ? -1 : ticks);
}

void alSeqpNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr player = a0(ctx);
    new_sequence_player(rdram, ctx, player, a1(ctx), kMidiSeqPlayerHandler);
    const View<SeqPlayer> p(rdram, player);
    p[SeqPlayer::errorMask] = View<SeqPlayerConfig>(rdram, a1(ctx))[SeqPlayerConfig::errorMask].get();
    const View<MidiSeqPlayer> mp(rdram, player);
    // A loop needs both markers and a count other than 0, so a new player does not loop.
    mp[MidiSeqPlayer::loopStart] = 0u;
    mp[MidiSeqPlayer::loopEnd] = 0u;
    mp[MidiSeqPlayer::loopCount] = 0;
}

void __postNextSeqEvent(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr player = a0(ctx);
    const View<SeqPlayer> p(rdram, player);
    const View<MidiSeqPlayer> mp(rdram, player);
    const GuestAddr seq = p[SeqPlayer::sequence];
    if (p[SeqPlayer::state] != Playing || seq == 0) return;
    StackFrame frame(ctx, 8);
    if (call(__alSeqNextDelta, rdram, ctx, {seq, frame.base()}) == 0) return;
    const int32_t delta = load<int32_t>(rdram, frame.base());
    const int32_t count = mp[MidiSeqPlayer::loopCount];
    // The loop ends when the coming event would reach the end marker's eventTicks: at 1900 with a
    // delta of 20, an end at 1920 jumps back. A count of -1 is never reduced and loops for ever; a
    // count of 2 jumps twice.
    if (count != 0 && mp[MidiSeqPlayer::loopEnd] != 0 && mp[MidiSeqPlayer::loopStart] != 0 &&
        wrap_add(View<MidiSeq>(rdram, seq)[MidiSeq::elapsedTicks], delta) >=
            View<MidiSeqMarker>(rdram, mp[MidiSeqPlayer::loopEnd])[MidiSeqMarker::eventTicks]) {
        set_loc(rdram, seq, mp[MidiSeqPlayer::loopStart]);
        if (count != -1) mp[MidiSeqPlayer::loopCount] = count - 1;
    }
    // The wait uses the delta read before a jump, so the time up to the loop's end is still played
    // out.
    post_player_event(rdram, ctx, player + SeqPlayer::eventQueue.offset, SequenceDue, 0, 0, 0,
                      ticks_to_micros(delta, p[SeqPlayer::microsPerTick]));
}

void func_800D252C(uint8_t* rdram, recomp_context* ctx) {
    const View<AudioEvent> ev(rdram, a0(ctx));
    const View<SeqPlayer> p(rdram, a1(ctx));
    if (ev[AudioEvent::status] != 0xFF || ev[AudioEvent::byte1] != 0x51) return;
    const uint32_t tempo = (uint32_t{ev[AudioEvent::tempoHigh]} << 16) | (uint32_t{ev[AudioEvent::tempoMid]} << 8) |
                           ev[AudioEvent::tempoLow];
    const GuestAddr seq = p[SeqPlayer::sequence];
    if (seq == 0) {
        p[SeqPlayer::microsPerTick] = kStartMicrosPerTick;
        return;
    }
    // Tempo bytes 07 A1 20 are 500000; at division 480 that is 1041.67, cut to 1041. The floor of
    // 1 below keeps event waits from collapsing to zero.
    const int32_t mpt = trunc_w(static_cast<float>(tempo) * View<MidiSeq>(rdram, seq)[MidiSeq::quarterNotesPerTick].get());
    p[SeqPlayer::microsPerTick] = mpt < 1 ? 1 : mpt;
}

void func_800D27CC(uint8_t* rdram, recomp_context* ctx) { handle_midi(rdram, ctx, a1(ctx), a0(ctx), false); }

}  // extern "C"
