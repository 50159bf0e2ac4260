/*
 * Builds a chain of audio filters in guest memory and turns it into a command list, one frame at a
 * time. alSynNew wires each voice's loader, resampler and envelope mixer into the aux bus, which
 * reaches the main bus directly or through an effect, and the save filter pulls from the main bus.
 * alAudioFrame first runs the players that fall due, so their parameter changes are queued, then
 * pulls the save filter chunk by chunk. The shared bounds record limits what put_command may write
 * during a frame, and alSynNew must have run before the first frame.
 */
#include "game/audio/synth.h"

#include <algorithm>

#include "game/audio/buses.h"
#include "game/audio/effect.h"
#include "game/audio/envmixer.h"
#include "game/audio/loader.h"
#include "game/audio/resampler.h"
#include "game/audio/voice.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/os_imports.h"

using namespace game;

namespace {

// Commands every chunk writes besides the voices': the segment, four clears, the main bus's
// set-buffer and two mixes, the save filter's four; and room for an effect's.
constexpr uint32_t kFixedChunkCommands = 1 + 4 + 3 + 4;
// A command is two 32-bit words, hence the 8: the 12 fixed commands take 96 bytes, plus the
// effect's share.
constexpr uint32_t kReservedChunkBytes = 8 * (kFixedChunkCommands + kEffectChunkCommands);

constexpr uint32_t kPhysicalVoiceBytes = PhysicalVoice::kSize;
// A handler that keeps answering "call me again now" this often in one frame is moved on.
constexpr int kMaxZeroResults = 1000;

// Write limits for the frame being built. Outside a frame both limits stand at 0xFFFFFFFF, so
// put_command refuses practically nothing there.
struct CommandBounds {
    uint32_t capacity = kDefaultCommandListBytes;
    GuestAddr list_end = 0xFFFFFFFFu;  // the caller's list end (whole frame)
    // Switches between voice_limit inside a voice bracket and list_end elsewhere, so voices run
    // out of room before the buses and the save filter do.
    GuestAddr limit = 0xFFFFFFFFu;     // what the current writer may reach
    GuestAddr voice_limit = 0xFFFFFFFFu;
    // Stays set once a command is refused, until a bracket or a new frame clears it;
    // end_voice_commands reads it to decide whether the voice is kept.
    bool overflow = false;
    bool warned_this_frame = false;
};
CommandBounds bounds;

// Stops at 0 instead of wrapping to a huge address. A voice limit of 0 refuses every voice
// command, which is the wanted result when the reserve exceeds the list.
GuestAddr sub_clamped(GuestAddr a, uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

// Takes effect at the next alAudioFrame, where list_end is computed. alSynNew resets the other
// bounds but keeps this value.
void game::set_audio_command_list_capacity(uint32_t bytes) { bounds.capacity = bytes; }
uint32_t game::audio_command_list_capacity() { return bounds.capacity; }

namespace game::audio {

// Appends one command and moves the caller's cursor by 8. A refused command leaves both memory and
// cursor as they were and is reported only through bounds.overflow.
void put_command(uint8_t* rdram, GuestAddr& cmd, uint32_t w0, uint32_t w1) {
    // The first test keeps the unsigned subtraction from wrapping. The limit is exclusive: with
    // limit 0x1000 a command at 0xFF8 still fits, and one at 0x1000 is refused.
    if (cmd > bounds.limit || bounds.limit - cmd < 8) {
        bounds.overflow = true;
        return;
    }
    store<uint32_t>(rdram, cmd, w0);
    store<uint32_t>(rdram, cmd + 4, w1);
    cmd += 8;
}

// Opens a bracket around one voice's commands: the tighter limit applies and the overflow flag
// starts clear, so it speaks for this voice alone. Must be paired with end_voice_commands, which
// restores the wider limit.
VoiceBracket begin_voice_commands(GuestAddr cmd) {
    bounds.limit = bounds.voice_limit;
    bounds.overflow = false;
    return {cmd};
}

// Keeps a voice's commands whole or not at all. After a refusal it returns the bracket's start, so
// the next writer overwrites the partial run; the caller must continue from the returned cursor.
GuestAddr end_voice_commands(const VoiceBracket& bracket, GuestAddr cmd) {
    bounds.limit = bounds.list_end;
    if (!bounds.overflow) return cmd;
    bounds.overflow = false;
    if (!bounds.warned_this_frame) {
        warn("audio command list full (%u bytes): a voice's commands are dropped for this chunk", bounds.capacity);
        bounds.warned_this_frame = true;
    }
    return bracket.start;
}

// Runs the handler stored in the filter record and returns the command cursor it hands back, so
// callers must carry on from the result and not from the cmd they passed.
GuestAddr pull(uint8_t* rdram, recomp_context* ctx, GuestAddr filter, GuestAddr outp, int32_t n, int32_t time,
               GuestAddr cmd) {
    const GuestAddr handler = View<AudioFilter>(rdram, filter)[AudioFilter::pull];
    return static_cast<GuestAddr>(call_address(handler, rdram, ctx, {filter, outp, n, time, cmd}));
}

void set_param(uint8_t* rdram, recomp_context* ctx, GuestAddr filter, int32_t code, uint32_t value) {
    const GuestAddr handler = View<AudioFilter>(rdram, filter)[AudioFilter::setParam];
    call_address(handler, rdram, ctx, {filter, code, value});
}

void set_source_param(uint8_t* rdram, recomp_context* ctx, GuestAddr filter, int32_t code, uint32_t value) {
    const GuestAddr source = View<AudioFilter>(rdram, filter)[AudioFilter::source];
    if (source != 0) set_param(rdram, ctx, source, code, value);
}

GuestAddr physical(uint8_t* rdram, recomp_context* ctx, GuestAddr addr) {
    return static_cast<GuestAddr>(call(osVirtualToPhysical_recomp, rdram, ctx, {addr}));
}

// Bump allocation: blocks are handed out in sequence and never returned singly. Sizes round up to
// 16, so 3 items of 4 bytes take 16. A request that ends exactly at the heap's end succeeds; one
// past it returns 0 and leaves heapNext alone.
GuestAddr heap_alloc(uint8_t* rdram, GuestAddr heap_addr, int32_t count, int32_t size) {
    const View<AudioHeap> heap(rdram, heap_addr);
    const uint32_t bytes = (static_cast<uint32_t>(wrap_mul(count, size)) + 15u) & ~15u;
    const uint32_t next = heap[AudioHeap::heapNext];
    const uint32_t end = heap[AudioHeap::heapBase] + static_cast<uint32_t>(heap[AudioHeap::heapLength].get());
    if (end < next + bytes) return 0;
    heap[AudioHeap::heapNext] = next + bytes;
    return next;
}

GuestAddr heap_alloc_checked(uint8_t* rdram, GuestAddr heap, int32_t count, int32_t size, const char* what) {
    const GuestAddr block = heap_alloc(rdram, heap, count, size);
    if (block == 0) {
        fatal("audio heap too small for the synthesizer: %s (%u bytes) does not fit", what,
              static_cast<uint32_t>(wrap_mul(count, size)));
    }
    return block;
}

// Inserts node right after another link. A list head is itself a ListLink, so passing the head
// puts node at the front; a next of 0 marks the end. The old successor is read before after's link
// is overwritten, or the tail would be lost.
void link_after(uint8_t* rdram, GuestAddr node, GuestAddr after) {
    const View<ListLink> n(rdram, node), a(rdram, after);
    const GuestAddr next = a[ListLink::next];
    n[ListLink::next] = next;
    n[ListLink::prev] = after;
    if (next != 0) View<ListLink>(rdram, next)[ListLink::prev] = node;
    a[ListLink::next] = node;
}

// Needs no list head, since the neighbours are joined directly. The node's own links keep their
// old values, so it must be relinked or dropped afterwards.
void unlink(uint8_t* rdram, GuestAddr node) {
    const View<ListLink> n(rdram, node);
    const GuestAddr next = n[ListLink::next], prev = n[ListLink::prev];
    if (next != 0) View<ListLink>(rdram, next)[ListLink::prev] = prev;
    if (prev != 0) View<ListLink>(rdram, prev)[ListLink::next] = next;
}

namespace {
int32_t convert_time(uint8_t* rdram, GuestAddr synth, int32_t microseconds, double divisor) {
    const float rate = static_cast<float>(View<Synthesizer>(rdram, synth)[Synthesizer::sampleRate].get());
    const float product = static_cast<float>(microseconds) * rate;
    // The product is formed in single precision, the division and the added half in double, and
    // the sum is narrowed to float before truncation. Changing a width can shift a result by a
    // sample.
    const double x = static_cast<double>(product) / divisor + 0.5;
    return trunc_w(static_cast<float>(x));
}
}  // namespace

int32_t time_to_samples(uint8_t* rdram, GuestAddr synth, int32_t microseconds) {
    // Clearing the low four bits rounds down to a multiple of 16 samples: 47 becomes 32, and
    // anything from 0 to 15 becomes 0.
    return convert_time(rdram, synth, microseconds, RampTimeDivisor(rdram)) & ~15;
}

void filter_new(uint8_t* rdram, GuestAddr filter, GuestAddr pull, GuestAddr set_param, int32_t kind) {
    const View<AudioFilter> f(rdram, filter);
    // With no source yet, set_source_param does nothing on this filter.
    f[AudioFilter::source] = 0u;
    f[AudioFilter::pull] = pull;
    f[AudioFilter::setParam] = set_param;
    f[AudioFilter::inBuffer] = int16_t{0};
    f[AudioFilter::outBuffer] = int16_t{0};
    f[AudioFilter::filterKind] = kind;
}

}  // namespace game::audio

namespace {

using namespace game::audio;

// The player due soonest; the first of equals wins.
GuestAddr next_due_player(uint8_t* rdram, const View<Synthesizer>& s) {
    const int32_t clock = s[Synthesizer::sampleClock];
    int32_t best = 0x7FFFFFFF;
    GuestAddr chosen = 0;
    for (GuestAddr p = s[Synthesizer::playerList]; p != 0; p = View<SynthPlayer>(rdram, p)[SynthPlayer::nextPlayer]) {
        // Comparing wrapped distances from the clock, not raw due times, keeps the order right
        // when the counter overflows: clock 0x7FFFFFF0 and due 0x80000010 give 32. An overdue
        // player has a negative wait and so comes first.
        const int32_t wait = wrap_sub(View<SynthPlayer>(rdram, p)[SynthPlayer::dueSample], clock);
        if (wait < best) {
            best = wait;
            chosen = p;
        }
    }
    // Besides choosing a player this moves updateTime to its due sample, the time run_due_players
    // tests and voice operations stamp on their records. With no player chosen updateTime is
    // unchanged.
    if (chosen != 0) s[Synthesizer::updateTime] = View<SynthPlayer>(rdram, chosen)[SynthPlayer::dueSample].get();
    return chosen;
}

// Runs handlers in order of due time until the next one lies at or beyond the frame's end. A
// player whose interval is shorter than the frame runs several times.
void run_due_players(uint8_t* rdram, recomp_context* ctx, const View<Synthesizer>& s, int32_t samples) {
    GuestAddr player = next_due_player(rdram, s);
    int zero_results = 0;
    while (player != 0 && wrap_sub(s[Synthesizer::updateTime], s[Synthesizer::sampleClock]) < samples) {
        // Handlers see a time on a 16-sample boundary, while dueSample keeps the exact value, so
        // rounding does not add up: a player due at 100 runs at 96, and an interval of 50 makes it
        // due at 150.
        s[Synthesizer::updateTime] = s[Synthesizer::updateTime] & ~15;
        const View<SynthPlayer> p(rdram, player);
        const int32_t t = call_address(p[SynthPlayer::handler], rdram, ctx, {player});
        const float product = static_cast<float>(t) * static_cast<float>(s[Synthesizer::sampleRate].get());
        const double x = static_cast<double>(product) / HandlerTimeDivisor(rdram) + 0.5;
        // A player never moves back; one that keeps asking to run again at once is moved on.
        const int32_t n = std::max(trunc_w(static_cast<float>(x)), 0);
        // Without this cap a handler that always answers zero would keep the loop from ending, as
        // its due time would never leave the frame.
        if (n == 0 && ++zero_results >= kMaxZeroResults) {
            warn("audio player 0x%08X asked to run again at once %d times in one frame; moved on by 16 samples",
                 player, kMaxZeroResults);
            // Sets the due time from the rounded updateTime, which puts the player on the next
            // 16-sample boundary.
            p[SynthPlayer::dueSample] = wrap_add(s[Synthesizer::updateTime], 16);
            zero_results = 0;
        } else {
            p[SynthPlayer::dueSample] += n;
        }
        player = next_due_player(rdram, s);
    }
}

}  // namespace

extern "C" {

void alHeapInit(uint8_t* rdram, recomp_context* ctx) {
    const View<AudioHeap> heap(rdram, a0(ctx));
    // An aligned base, together with the rounded sizes in heap_alloc, puts each block on a 16-byte
    // boundary.
    const uint32_t base = (a1(ctx) + 15u) & ~15u;
    heap[AudioHeap::heapBase] = base;
    heap[AudioHeap::heapNext] = base;
    heap[AudioHeap::heapLength] = static_cast<int32_t>(a2(ctx));
    heap[AudioHeap::heapCount] = 0;
}

void alHeapDBAlloc(uint8_t* rdram, recomp_context* ctx) {
    // The size is the fifth argument and so comes from the stack; heap and count are the third and
    // fourth. The first two arguments are not read.
    const int32_t size = static_cast<int32_t>(stack_arg(rdram, ctx, 0));
    set_v0_u(ctx, heap_alloc(rdram, a2(ctx), static_cast<int32_t>(a3(ctx)), size));
}

void alLink(uint8_t* rdram, recomp_context* ctx) { link_after(rdram, a0(ctx), a1(ctx)); }
void alUnlink(uint8_t* rdram, recomp_context* ctx) { unlink(rdram, a0(ctx)); }

void alCopy(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr src = a0(ctx), dst = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    if (count <= 0) return;
    // Single bytes first, then groups of four, in ascending order (same bytes either way).
    for (int32_t i = 0; i < count; ++i) store_byte(rdram, dst++, load_byte(rdram, src++));
}

void _timeToSamples(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, time_to_samples(rdram, a0(ctx), static_cast<int32_t>(a1(ctx))));
}

void alFilterNew(uint8_t* rdram, recomp_context* ctx) {
    filter_new(rdram, a0(ctx), a1(ctx), a2(ctx), static_cast<int32_t>(a3(ctx)));
}

void alInit(uint8_t* rdram, recomp_context* ctx) {
    // One synthesizer is active at a time: a second call is ignored until alClose clears the slot.
    if (ActiveSynthesizer(rdram) != 0) return;
    ActiveSynthesizer(rdram) = a0(ctx);
    call(alSynNew, rdram, ctx, {a0(ctx), a1(ctx)});
}

void alClose(uint8_t* rdram, recomp_context* ctx) {
    if (ActiveSynthesizer(rdram) == 0) return;
    call(alSynDelete, rdram, ctx, {a0(ctx)});
    ActiveSynthesizer(rdram) = 0u;
}

// Emptying the player list makes alAudioFrame return an empty command list for this synthesizer.
// Its heap blocks are not given back.
void alSynDelete(uint8_t* rdram, recomp_context* ctx) { View<Synthesizer>(rdram, a0(ctx))[Synthesizer::playerList] = 0u; }

// Sets up the synthesizer from the heap named in the configuration. The arguments are read up
// front because the calls below pass their own through the same context.
void alSynNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr synth = a0(ctx);
    const View<Synthesizer> s(rdram, synth);
    const View<SynthConfig> c(rdram, a1(ctx));
    const GuestAddr heap = c[SynthConfig::audioHeap];
    const int32_t voices = c[SynthConfig::physicalVoices];

    s[Synthesizer::playerList] = 0u;
    s[Synthesizer::sampleClock] = 0;
    s[Synthesizer::updateTime] = 0;
    s[Synthesizer::voiceCount] = voices;
    s[Synthesizer::chunkSamples] = kChunkSamples;
    s[Synthesizer::sampleRate] = c[SynthConfig::sampleRate].get();
    s[Synthesizer::dmaSetup] = c[SynthConfig::dmaSetup].get();
    // Drops limits and flags left by an earlier synthesizer while keeping the configured capacity.
    bounds = CommandBounds{bounds.capacity};

    const GuestAddr save = heap_alloc_checked(rdram, heap, 1, SaveFilter::kSize, "the save filter");
    call(alSaveNew, rdram, ctx, {save});
    s[Synthesizer::finalFilter] = save;

    const GuestAddr aux = heap_alloc_checked(rdram, heap, 1, AuxBusFilter::kSize, "the aux bus");
    s[Synthesizer::auxBuses] = aux;
    s[Synthesizer::auxBusCount] = 1;
    const GuestAddr aux_inputs = heap_alloc_checked(rdram, heap, voices, 4, "the aux bus's inputs");
    call(alAuxBusNew, rdram, ctx, {aux, aux_inputs, voices});

    const GuestAddr main = heap_alloc_checked(rdram, heap, 1, MainBusFilter::kSize, "the main bus");
    s[Synthesizer::mainBus] = main;
    const GuestAddr main_inputs = heap_alloc_checked(rdram, heap, voices, 4, "the main bus's inputs");
    call(alMainBusNew, rdram, ctx, {main, main_inputs, voices});

    if (c[SynthConfig::effectKind] != 0) {
        // The effect takes the aux bus and feeds the main bus (or, refused, leaves them joined).
        call(alSynAllocFX, rdram, ctx, {synth, 0, c.addr(), heap});
    } else {
        set_param(rdram, ctx, main, ParamAddInput, aux);
    }

    // The three heads must be empty before the loop below links voices, since link_after follows
    // whatever the head's next holds.
    for (const SubRecord<ListLink> list : {Synthesizer::freeVoices, Synthesizer::releasedVoices, Synthesizer::busyVoices}) {
        s[list][ListLink::next] = 0u;
        s[list][ListLink::prev] = 0u;
    }

    const GuestAddr pvs = heap_alloc_checked(rdram, heap, voices, static_cast<int32_t>(kPhysicalVoiceBytes), "the voices");
    for (int32_t i = 0; i < voices; ++i) {
        const GuestAddr pv = pvs + static_cast<uint32_t>(i) * kPhysicalVoiceBytes;
        const View<PhysicalVoice> v(rdram, pv);
        // The voice's address doubles as its link, so the ListLink has to stay at the start of
        // PhysicalVoice. Each voice goes in at the front: three voices end up in the order 2, 1,
        // 0.
        link_after(rdram, pv, s.addr_of(Synthesizer::freeVoices));
        v[PhysicalVoice::owner] = 0u;
        const GuestAddr loader = pv + PhysicalVoice::loader, resampler = pv + PhysicalVoice::resampler,
                        mixer = pv + PhysicalVoice::envMixer;
        // The three filters live inside the voice record. Each is created before it is named as
        // the next one's input, and the aux bus gets the mixer as the end of the voice's chain.
        call(alLoadNew, rdram, ctx, {loader, s[Synthesizer::dmaSetup].get(), heap});
        set_param(rdram, ctx, loader, ParamSetInput, 0);
        call(alResampleNew, rdram, ctx, {resampler, heap});
        set_param(rdram, ctx, resampler, ParamSetInput, loader);
        call(alEnvmixerNew, rdram, ctx, {mixer, heap});
        set_param(rdram, ctx, mixer, ParamSetInput, resampler);
        set_param(rdram, ctx, aux, ParamAddInput, mixer);
        // Parameter records for this voice are sent to its mixer through this field.
        v[PhysicalVoice::control] = mixer;
        v[PhysicalVoice::stealDelay] = 0;
    }

    set_param(rdram, ctx, save, ParamSetInput, main);

    const int32_t updates = c[SynthConfig::updateCount];
    const GuestAddr records = heap_alloc_checked(rdram, heap, updates, ParamUpdate::kSize, "the parameter records");
    s[Synthesizer::freeUpdates] = 0u;
    for (int32_t i = 0; i < updates; ++i) {
        const GuestAddr u = records + static_cast<uint32_t>(i) * ParamUpdate::kSize;
        // Pushes each record on a singly linked free list, so the last one is taken first. With a
        // count of zero the list stays empty and voice operations find no record.
        View<ParamUpdate>(rdram, u)[ParamUpdate::nextUpdate] = s[Synthesizer::freeUpdates].get();
        s[Synthesizer::freeUpdates] = u;
    }
    s[Synthesizer::audioHeap] = heap;
    // Room for one waiting free per voice; a negative count is raised to 0 before it becomes
    // unsigned.
    reset_pending_frees(static_cast<uint32_t>(std::max(voices, 0)));
}

void alSynAddPlayer(uint8_t* rdram, recomp_context* ctx) {
    const View<Synthesizer> s(rdram, a0(ctx));
    const View<SynthPlayer> p(rdram, a1(ctx));
    // The new player is due at once. It goes to the head of the list, so on a tie it runs before
    // older ones. A player must not be added while it is already listed, or the chain would loop.
    p[SynthPlayer::dueSample] = s[Synthesizer::sampleClock].get();
    p[SynthPlayer::nextPlayer] = s[Synthesizer::playerList].get();
    s[Synthesizer::playerList] = a1(ctx);
}

void alAudioFrame(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a0(ctx), count_out = a1(ctx);
    GuestAddr out = a2(ctx);
    const int32_t samples = static_cast<int32_t>(a3(ctx));
    const GuestAddr synth = ActiveSynthesizer(rdram);
    const View<Synthesizer> s(rdram, synth);
    // Without players there is nothing to build: the count is 0, the returned end equals the
    // start, and the sample clock stands still.
    if (s[Synthesizer::playerList] == 0) {
        store<int32_t>(rdram, count_out, 0);
        set_v0_u(ctx, list);
        return;
    }
    run_due_players(rdram, ctx, s, samples);
    // The last search left updateTime at the next player's due sample, so voice operations called
    // between frames are stamped with that time, rounded down here.
    s[Synthesizer::updateTime] = s[Synthesizer::updateTime] & ~15;

    bounds.list_end = list + bounds.capacity;
    bounds.limit = bounds.list_end;
    bounds.overflow = false;
    bounds.warned_this_frame = false;
    const GuestAddr save = s[Synthesizer::finalFilter];
    const int32_t chunk = s[Synthesizer::chunkSamples] > 0 ? s[Synthesizer::chunkSamples].get() : kChunkSamples;
    StackFrame frame(ctx, 8);
    const GuestAddr outp = frame.addr(0);
    GuestAddr cmd = list;
    int32_t remaining = samples;
    while (remaining > 0) {
        const int32_t n = std::min(chunk, remaining);
        // Rounds up so a short last chunk counts: 400 samples in chunks of 160 give 3.
        const uint32_t chunks_left = static_cast<uint32_t>((remaining + chunk - 1) / chunk);
        // Holds back the fixed commands of this chunk and each later one, so voices in an early
        // chunk cannot use up space the rest of the frame needs.
        bounds.voice_limit = sub_clamped(bounds.list_end, kReservedChunkBytes * chunks_left);
        put_command(rdram, cmd, acmd_word(ACMD_SEGMENT, 0), 0);
        set_param(rdram, ctx, save, ParamSetOutput, out);
        store<int16_t>(rdram, outp, 0);
        cmd = pull(rdram, ctx, save, outp, n, s[Synthesizer::sampleClock], cmd);
        remaining -= n;
        out += 4u * static_cast<uint32_t>(n);
        // Advances only after the pull: the filters get the chunk's first sample as their time,
        // and queue_pending_frees counts on the clock still standing at the chunk's start.
        s[Synthesizer::sampleClock] += n;
    }
    // Lifts the limits, so commands written outside a frame are not measured against this list.
    bounds.limit = bounds.voice_limit = 0xFFFFFFFFu;
    store<int32_t>(rdram, count_out, static_cast<int32_t>((cmd - list) / 8));
    // Runs after the last chunk, moving voices released during the frame to the free list.
    call(_collectPVoices, rdram, ctx, {synth});
    set_v0_u(ctx, cmd);
}

}  // extern "C"
