/*
 * Decodes compressed multi-track sequences held in guest memory into a single stream of timed
 * events. A reader is set up on an image by new_reader; after that next_event picks the track due
 * soonest, reads its event and the delta that follows, and stores the new position back in guest
 * memory. Tracks does the byte reading and checks each address against an extent kept in the
 * host-side lists, so a reader has to be created before it can be read. The C entry points unpack
 * registers and call these helpers, or save, restore and search for locations and convert between
 * ticks and seconds.
 */
#include "game/audio/cseq.h"

#include <vector>

#include "game/audio/evtq.h"
#include "game/audio/seqplayer.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

struct Extent {
    GuestAddr key;  // the image (lengths given) or the reader (extents in use)
    GuestAddr begin;
    GuestAddr end;
};
std::vector<Extent> image_lengths;
std::vector<Extent> reader_extents;

// Returns a pointer into the vector, or null. A later push_back or erase on that list can
// invalidate it, so use it at once and don't store it.
Extent* find(std::vector<Extent>& list, GuestAddr key) {
    for (Extent& e : list) {
        if (e.key == key) return &e;
    }
    return nullptr;
}

// Replaces the extent under the same key, so a guest address that is used again gets the bounds of
// its latest use and each key occurs once.
void remember(std::vector<Extent>& list, Extent extent) {
    if (Extent* e = find(list, extent.key)) {
        *e = extent;
    } else {
        list.push_back(extent);
    }
}

// One reader's tracks, each byte read checked against the image it was created on.
class Tracks {
public:
    // A reader with no recorded extent keeps begin_ and end_ at 0, and then every read through
    // inside() fails and sets the fault.
    Tracks(uint8_t* rdram, GuestAddr seq) : rdram_(rdram), seq_(seq) {
        if (const Extent* e = find(reader_extents, seq)) {
            begin_ = e->begin;
            end_ = e->end;
        }
    }

    bool faulted() const { return fault_; }
    // new_reader uses this to go on to the next track after one has failed; without it next()
    // would return 0 for the remaining tracks.
    void clear_fault() { fault_ = false; }

    Ref<uint32_t> pos(uint32_t t) const { return word(CompressedSeq::trackPos, t); }
    Ref<uint32_t> repeat_pos(uint32_t t) const { return word(CompressedSeq::repeatPos, t); }
    Ref<uint32_t> due(uint32_t t) const { return word(CompressedSeq::trackDue, t); }
    Ref<uint8_t> repeat_left(uint32_t t) const { return Ref<uint8_t>(rdram_, seq_ + CompressedSeq::repeatLeft + t); }
    Ref<uint8_t> running(uint32_t t) const { return Ref<uint8_t>(rdram_, seq_ + CompressedSeq::runningStatus + t); }
    Ref<uint32_t> active() const { return View<CompressedSeq>(rdram_, seq_)[CompressedSeq::activeTracks]; }

    // The length is compared with end_ - addr only after addr <= end_ holds, so the subtraction
    // can't wrap. An address equal to end_ fails for one byte. The fault stays set, which limits
    // the warning to the first bad read.
    bool inside(GuestAddr addr, uint32_t bytes = 1) {
        if (addr >= begin_ && addr <= end_ && bytes <= end_ - addr) return true;
        if (!fault_) warn("compressed sequence 0x%08X: a track reads outside its image (0x%08X)", seq_, addr);
        fault_ = true;
        return false;
    }

    // Returns the track's next byte with back-references expanded. A pending phrase is used up
    // before the track position moves again, and its bytes are returned as they are, so an 0xFE
    // inside a phrase starts no new reference. After a fault the result is 0.
    uint8_t next(uint32_t t) {
        if (fault_) return 0;
        const uint8_t left = repeat_left(t);
        if (left != 0) return from_phrase(t, left);
        GuestAddr p = pos(t);
        if (!inside(p)) return 0;
        const uint8_t b = load_byte(rdram_, p++);
        if (b != 0xFE) {
            pos(t) = p;
            return b;
        }
        if (!inside(p)) return 0;
        const uint8_t h = load_byte(rdram_, p++);
        // A doubled 0xFE stands for one literal 0xFE byte.
        if (h == 0xFE) {
            pos(t) = p;
            return 0xFE;
        }
        if (!inside(p, 2)) return 0;
        const uint32_t back = h * 256u + load_byte(rdram_, p);
        const uint8_t n = load_byte(rdram_, p + 1);
        p += 2;
        pos(t) = p;
        // p is now past the four bytes of the reference, so the distance counts from its 0xFE.
        // With FE 00 10 05 at offset 0x40, p is 0x44 and start is 0x44 - 0x10 - 4 = 0x30; the next
        // five bytes come from 0x30 to 0x34.
        const GuestAddr start = p - back - 4;
        // Comparing distances instead of addresses also catches a start that would wrap below
        // zero. The fault is set here whatever inside() concluded.
        if (back + 4 > p - begin_) {
            inside(start);
            fault_ = true;
            return 0;
        }
        repeat_pos(t) = start;
        return from_phrase(t, n);
    }

    // Reads a variable-length number, seven bits per byte with the highest first; a set top bit
    // means another byte follows. 0x81 0x48 gives (1 << 7) | 0x48 = 200. A fault ends the loop,
    // and callers check faulted() before trusting the value.
    uint32_t number(uint32_t t) {
        uint32_t v = next(t);
        if ((v & 0x80) == 0) return v;
        v &= 0x7F;
        uint8_t c = 0;
        do {
            c = next(t);
            v = (v << 7) | (c & 0x7Fu);
        } while ((c & 0x80) != 0 && !fault_);
        return v;
    }

private:
    Ref<uint32_t> word(uint32_t array, uint32_t t) const { return Ref<uint32_t>(rdram_, seq_ + array + 4 * t); }

    uint8_t from_phrase(uint32_t t, uint8_t left) {
        const GuestAddr rp = repeat_pos(t);
        if (!inside(rp)) return 0;
        repeat_pos(t) = rp + 1;
        repeat_left(t) = static_cast<uint8_t>(left - 1);
        return load_byte(rdram_, rp);
    }

    uint8_t* rdram_;
    GuestAddr seq_;
    GuestAddr begin_ = 0, end_ = 0;
    bool fault_ = false;
};

// Finds the active track with the smallest wait and returns it, or -1 when none is active, in
// which case first is left alone. Waits count from the previous event, so its step is taken off
// every active track first. Waits of 10, 4 and 4 choose track 1 with first = 4, as a tie goes to
// the lower number.
int32_t chosen_track(Tracks& tr, uint32_t active, bool take_step, uint32_t step, uint32_t& first) {
    int32_t chosen = -1;
    for (uint32_t t = 0; t < kSeqTracks; ++t) {
        if ((active & (1u << t)) == 0) continue;
        if (take_step) tr.due(t) -= step;
        const uint32_t d = tr.due(t);
        if (chosen < 0 || d < first) {
            chosen = static_cast<int32_t>(t);
            first = d;
        }
    }
    return chosen;
}

// Clears the track's bit and reports SequenceEnd when it was the last one active, otherwise
// TrackEnd. Call it once per ending track, since the result depends on what is left.
int16_t end_track(Tracks& tr, uint32_t t) {
    tr.active() = tr.active() & ~(1u << t);
    return tr.active() == 0 ? SequenceEnd : TrackEnd;
}

// Reads the chosen track's event; its type, or an end of the track when it could not be read.
int16_t read_event(uint8_t* rdram, Tracks& tr, uint32_t t, const View<AudioEvent>& ev) {
    const uint8_t s = tr.next(t);
    int16_t type = LoopStart;  // a meta event of another kind reads nothing more
    if (s == 0xFF) {
        const uint8_t meta = tr.next(t);
        if (meta == 0x51) {
            ev[AudioEvent::status] = uint8_t{0xFF};
            ev[AudioEvent::byte1] = uint8_t{0x51};
            ev[AudioEvent::tempoHigh] = tr.next(t);
            ev[AudioEvent::tempoMid] = tr.next(t);
            ev[AudioEvent::tempoLow] = tr.next(t);
            tr.running(t) = uint8_t{0};
            type = SequenceTempo;
        } else if (meta == 0x2F) {
            // With a fault set, the track is ended by the return at the bottom instead, so
            // end_track runs once on either path.
            if (!tr.faulted()) return end_track(tr, t);
        } else if (meta == 0x2E) {
            tr.next(t);
            tr.next(t);
            tr.running(t) = uint8_t{0};
        } else if (meta == 0x2D) {
            // The loop data is read straight from the track position, without phrase expansion: an
            // authored count, a current count and a four-byte distance, highest byte first.
            const GuestAddr p = tr.pos(t);
            if (!tr.faulted() && tr.inside(p, 6)) {
                const uint8_t authored = load_byte(rdram, p), current = load_byte(rdram, p + 1);
                // A current count of 0 lets the track go on and restores the authored count for
                // the next time round. With both at 2, the track jumps back twice and passes on
                // the third arrival, so the body plays three times.
                if (current == 0) {
                    store_byte(rdram, p + 1, authored);
                    tr.pos(t) = p + 6;
                } else {
                    // 0xFF is not counted down, so such a loop repeats without end. The count is
                    // written into the image, not the reader, so readers of one image share it.
                    if (current != 0xFF) store_byte(rdram, p + 1, static_cast<uint8_t>(current - 1));
                    uint32_t back = 0;
                    for (uint32_t i = 2; i < 6; ++i) back = (back << 8) | load_byte(rdram, p + i);
                    // The distance counts from the end of the loop data: if that ends at offset
                    // 0x86 and back is 0x40, reading resumes at 0x46.
                    const GuestAddr target = p + 6 - back;
                    if (tr.inside(target)) tr.pos(t) = target;
                }
            }
            tr.running(t) = uint8_t{0};
            type = LoopEnd;
        }
    } else {
        uint8_t status = s;
        if ((s & 0x80) != 0) {
            ev[AudioEvent::byte1] = tr.next(t);
            tr.running(t) = s;
        } else {
            // A first byte below 0x80 is already data, so the status is the one last stored for
            // this track. That is why the status branch above saves it.
            status = tr.running(t);
            ev[AudioEvent::byte1] = s;
        }
        ev[AudioEvent::status] = status;
        const uint8_t kind = status >> 4;
        // Program change (0xC) and channel pressure (0xD) carry one data byte. Reading a second
        // would swallow the start of the following delta and put the track out of step.
        ev[AudioEvent::byte2] = (kind == 0xC || kind == 0xD) ? uint8_t{0} : tr.next(t);
        // A note-on is followed by its length as a variable-length number, so it must be consumed
        // before the next delta is read.
        if (kind == 0x9) ev[AudioEvent::duration] = tr.number(t);
        type = SequenceMidi;
    }
    return tr.faulted() ? end_track(tr, t) : type;
}

// Sets a reader to the start of an image. The extent is recorded before Tracks is built, because
// the constructor looks it up. An image with no given length is taken to be kSequenceBufferBytes
// long.
void new_reader(uint8_t* rdram, GuestAddr seq, GuestAddr image) {
    const Extent* given = find(image_lengths, image);
    const uint32_t bytes = given ? given->end - given->begin : kSequenceBufferBytes;
    remember(reader_extents, {seq, image, image + bytes});
    const View<CompressedSeq> s(rdram, seq);
    s[CompressedSeq::header] = image;
    s[CompressedSeq::activeTracks] = 0u;
    s[CompressedSeq::elapsedTicks] = 0u;
    s[CompressedSeq::lastStepTicks] = 0u;
    s[CompressedSeq::stepPending] = 1u;
    Tracks tr(rdram, seq);
    const bool has_header = bytes >= CompressedSeqHeader::kSize;
    if (!has_header) warn("compressed sequence at 0x%08X: %u bytes hold no header", image, bytes);
    for (uint32_t t = 0; t < kSeqTracks; ++t) {
        tr.running(t) = uint8_t{0};
        tr.repeat_pos(t) = 0u;
        tr.repeat_left(t) = uint8_t{0};
        tr.pos(t) = 0u;
        const uint32_t offset = has_header ? load<uint32_t>(rdram, image + CompressedSeqHeader::trackOffset + 4 * t) : 0;
        // An offset of 0 means the image has no such track, and its active bit stays clear.
        if (offset == 0) continue;
        if (offset >= bytes) {
            warn("compressed sequence at 0x%08X: track %u starts outside the image", image, t);
            continue;
        }
        tr.active() = tr.active() | (1u << t);
        tr.pos(t) = image + offset;
        // Position and repeat state must be set by now, as number() reads the track's first delta
        // through them.
        tr.due(t) = tr.number(t);
        if (tr.faulted()) {
            tr.active() = tr.active() & ~(1u << t);
            tr.clear_fault();
        }
    }
    const uint32_t division = has_header ? load<uint32_t>(rdram, image + CompressedSeqHeader::division.offset) : 0;
    s[CompressedSeq::quarterNotesPerTick] = static_cast<float>(1.0 / static_cast<double>(u32_to_f32(division)));
}

// Writes the next event and its distance in ticks from the previous one, then advances the reader.
void next_event(uint8_t* rdram, GuestAddr seq, GuestAddr event) {
    const View<CompressedSeq> s(rdram, seq);
    const View<AudioEvent> ev(rdram, event);
    Tracks tr(rdram, seq);
    uint32_t first = 0;
    const int32_t t = chosen_track(tr, s[CompressedSeq::activeTracks], s[CompressedSeq::stepPending] != 0,
                                   s[CompressedSeq::lastStepTicks], first);
    if (t < 0) {  // asked past the end: the end again
        ev[AudioEvent::type] = SequenceEnd;
        ev[AudioEvent::ticks] = 0u;
        s[CompressedSeq::lastStepTicks] = 0u;
        s[CompressedSeq::stepPending] = 1u;
        return;
    }
    int16_t type = read_event(rdram, tr, static_cast<uint32_t>(t), ev);
    const bool ended = type == TrackEnd || type == SequenceEnd;
    if (!ended) {
        // The new delta is added to the old wait, and the step comes off on the next call. A track
        // due in 4 with a delta of 20 goes to 24, then to 20 once the 4 ticks are subtracted. An
        // ended track has no delta to read.
        tr.due(static_cast<uint32_t>(t)) += tr.number(static_cast<uint32_t>(t));
        if (tr.faulted()) type = end_track(tr, static_cast<uint32_t>(t));
    }
    ev[AudioEvent::type] = type;
    ev[AudioEvent::ticks] = first;
    s[CompressedSeq::elapsedTicks] += first;
    s[CompressedSeq::lastStepTicks] = first;
    s[CompressedSeq::stepPending] = 1u;
}

// Saves a reader's location to a marker or restores it. The image address is not copied and the
// positions are absolute addresses, so a marker fits only a reader on the same image.
void copy_location(uint8_t* rdram, GuestAddr from, GuestAddr to, bool to_marker) {
    // Reader and marker hold the same fields at their own offsets.
    struct Span {
        uint32_t seq, marker, bytes;
    };
    static constexpr Span spans[] = {
        {CompressedSeq::activeTracks.offset, CompressedSeqMarker::activeTracks.offset, 4},
        {CompressedSeq::elapsedTicks.offset, CompressedSeqMarker::elapsedTicks.offset, 4},
        {CompressedSeq::lastStepTicks.offset, CompressedSeqMarker::lastStepTicks.offset, 4},
        {CompressedSeq::trackPos, CompressedSeqMarker::trackPos, 64},
        {CompressedSeq::repeatPos, CompressedSeqMarker::repeatPos, 64},
        {CompressedSeq::repeatLeft, CompressedSeqMarker::repeatLeft, 16},
        {CompressedSeq::runningStatus, CompressedSeqMarker::runningStatus, 16},
        {CompressedSeq::trackDue, CompressedSeqMarker::trackDue, 64},
    };
    for (const Span& sp : spans) {
        const uint32_t src = to_marker ? sp.seq : sp.marker, dst = to_marker ? sp.marker : sp.seq;
        for (uint32_t i = 0; i < sp.bytes; ++i) store_byte(rdram, to + dst + i, load_byte(rdram, from + src + i));
    }
}

}  // namespace

namespace game::audio {

// Takes effect for readers created afterwards; an existing one keeps the extent recorded at its
// creation.
void set_sequence_image_bytes(GuestAddr image, uint32_t bytes) { remember(image_lengths, {image, image, image + bytes}); }

}  // namespace game::audio

extern "C" {

void alCSeqNew(uint8_t* rdram, recomp_context* ctx) { new_reader(rdram, a0(ctx), a1(ctx)); }

void alCSeqNextEvent(uint8_t* rdram, recomp_context* ctx) { next_event(rdram, a0(ctx), a1(ctx)); }

// Gives the ticks to the next event without reading it. It returns 0 and leaves the output
// untouched when no track is active.
void __alCSeqNextDelta(uint8_t* rdram, recomp_context* ctx) {
    const View<CompressedSeq> s(rdram, a0(ctx));
    const uint32_t active = s[CompressedSeq::activeTracks];
    if (active == 0) {
        set_v0(ctx, 0);
        return;
    }
    Tracks tr(rdram, a0(ctx));
    uint32_t first = 0;
    chosen_track(tr, active, s[CompressedSeq::stepPending] != 0, s[CompressedSeq::lastStepTicks], first);
    // The last step has now been subtracted. Clearing the flag stops a repeated call, or the next
    // alCSeqNextEvent, from subtracting it again; next_event sets it once more.
    s[CompressedSeq::stepPending] = 0u;
    store<uint32_t>(rdram, a1(ctx), first);
    set_v0(ctx, 1);
}

void func_800CA320(uint8_t* rdram, recomp_context* ctx) {
    Tracks tr(rdram, a0(ctx));
    set_v0_u(ctx, tr.next(a1(ctx) & 15u));
}

void static_5_800CA3E4(uint8_t* rdram, recomp_context* ctx) {
    Tracks tr(rdram, a0(ctx));
    set_v0_u(ctx, tr.number(a1(ctx) & 15u));
}

void alCSeqGetLoc(uint8_t* rdram, recomp_context* ctx) { copy_location(rdram, a0(ctx), a1(ctx), true); }
void alCSeqSetLoc(uint8_t* rdram, recomp_context* ctx) { copy_location(rdram, a1(ctx), a0(ctx), false); }

// Plays a temporary reader from the start of the image to find the location for a tick count. The
// location is saved before each event, so the marker stays just ahead of the event that reaches
// the ticks. With events at 0, 96 and 192 and 100 ticks asked, it holds the location after 96.
void alCSeqNewMarker(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr seq = a0(ctx), marker = a1(ctx);
    const uint32_t ticks = a2(ctx);
    StackFrame frame(ctx, CompressedSeq::kSize + AudioEvent::kSize);
    const GuestAddr scout = frame.addr(0), event = frame.addr(CompressedSeq::kSize);
    new_reader(rdram, scout, View<CompressedSeq>(rdram, seq)[CompressedSeq::header]);
    // A loop that never moves time on would never reach the ticks: give up after this many.
    constexpr uint32_t kMostEvents = 1u << 20;
    for (uint32_t n = 0;; ++n) {
        copy_location(rdram, scout, marker, true);
        if (View<CompressedSeq>(rdram, scout)[CompressedSeq::activeTracks] == 0 || n == kMostEvents) {
            if (n == kMostEvents) warn("compressed sequence marker: %u ticks not reached", ticks);
            break;
        }
        next_event(rdram, scout, event);
        if (View<AudioEvent>(rdram, event)[AudioEvent::type] == SequenceEnd ||
            View<CompressedSeq>(rdram, scout)[CompressedSeq::elapsedTicks] >= ticks) {
            break;
        }
    }
    // The scout lives in this stack frame, so its extent must not outlast the call and be found
    // for another reader at that address. new_reader recorded it, so find() can't return null
    // here.
    reader_extents.erase(reader_extents.begin() + (find(reader_extents, scout) - reader_extents.data()));
}

void alCSeqGetTicks(uint8_t* rdram, recomp_context* ctx) {
    set_v0_u(ctx, View<CompressedSeq>(rdram, a0(ctx))[CompressedSeq::elapsedTicks]);
}

void alCSeqSecToTicks(uint8_t* rdram, recomp_context* ctx) {
    const View<CompressedSeq> s(rdram, a0(ctx));
    const uint32_t division = load<uint32_t>(rdram, s[CompressedSeq::header] + CompressedSeqHeader::division.offset);
    const double q = static_cast<double>(as_float(a1(ctx))) * SeqSecondsToMicros(rdram) * static_cast<double>(division) /
                     static_cast<double>(a2(ctx));
    const int32_t ticks = trunc_w(q);
    // Any negative result is returned as -1.
    set_v0(ctx, ticks < 0 ? -1 : ticks);
}

void alCSeqTicksToSec(uint8_t* rdram, recomp_context* ctx) {
    const View<CompressedSeq> s(rdram, a0(ctx));
    const uint32_t division = load<uint32_t>(rdram, s[CompressedSeq::header] + CompressedSeqHeader::division.offset);
    // The product is rounded to single precision before the division is done in double; changing
    // either width can change the result.
    const float num = u32_to_f32(a1(ctx)) * u32_to_f32(a2(ctx));
    set_f0(ctx, static_cast<float>(static_cast<double>(num) /
                                   (static_cast<double>(u32_to_f32(division)) * SeqMicrosPerSecond(rdram))));
}

}  // extern "C"
