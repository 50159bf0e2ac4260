/*
 * Serves audio data from ROM through a small cache of fixed-size buffers in guest memory. A
 * request is answered from a used buffer that covers it, or else a buffer is taken from the free
 * list or reclaimed and a transfer into it is started. Used buffers form a list sorted by ROM
 * start, which both the search and the insertion depend on. AudioMgr_ClearAudioDMA closes each
 * frame: it empties the message queue, releases idle buffers and moves on the frame counter that
 * the buffers are stamped with.
 */
#include "game/audio/dma.h"

#include <algorithm>

#include "game/audio/synth.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/os_imports.h"

using namespace game;
using namespace game::audio;

namespace {

constexpr uint32_t kIdleFrames = 6;  // a buffer idle beyond this many frames is released

// 0 means no block was set; a request that finds every buffer in use this frame then replaces the
// head of the used list.
GuestAddr silence_block = 0;

View<AudioDmaBuffer> buffer(uint8_t* rdram, GuestAddr addr) { return View<AudioDmaBuffer>(rdram, addr); }

void remove_used(uint8_t* rdram, const View<AudioDmaStateRecord>& state, GuestAddr b) {
    // The list head is moved on first, while b's next link is still intact.
    if (state[AudioDmaStateRecord::firstUsed] == b) state[AudioDmaStateRecord::firstUsed] = buffer(rdram, b)[AudioDmaBuffer::next].get();
    unlink(rdram, b);
}

// Inserts `b` into the used list after `last`, or at its head.
void insert_used(uint8_t* rdram, const View<AudioDmaStateRecord>& state, GuestAddr b, GuestAddr last) {
    const View<AudioDmaBuffer> buf = buffer(rdram, b);
    if (last != 0) {
        link_after(rdram, b, last);
        return;
    }
    const GuestAddr head = state[AudioDmaStateRecord::firstUsed];
    buf[AudioDmaBuffer::next] = head;
    buf[AudioDmaBuffer::prev] = 0u;
    if (head != 0) buffer(rdram, head)[AudioDmaBuffer::prev] = b;
    state[AudioDmaStateRecord::firstUsed] = b;
}

// With no free buffer: the least recently used one that no command of this frame points at.
GuestAddr reclaim_used(uint8_t* rdram, const View<AudioDmaStateRecord>& state, uint32_t frame) {
    GuestAddr best = 0;
    uint32_t best_frame = 0;
    for (GuestAddr b = state[AudioDmaStateRecord::firstUsed]; b != 0; b = buffer(rdram, b)[AudioDmaBuffer::next]) {
        const uint32_t used = buffer(rdram, b)[AudioDmaBuffer::lastFrame];
        // A buffer stamped with this frame may already be referred to by a command, so its
        // contents have to stay. If all are stamped so, the result is 0.
        if (used == frame) continue;
        // Ages are unsigned differences, which stay right when the frame counter wraps. At frame
        // 10, stamps of 7, 10 and 4 give ages 3, skipped and 6, so the last one is taken.
        if (best == 0 || frame - used > frame - best_frame) {
            best = b;
            best_frame = used;
        }
    }
    if (best != 0) remove_used(rdram, state, best);
    return best;
}

// The used buffer after which a stretch starting at `rom` belongs (0: at the head).
GuestAddr insertion_point(uint8_t* rdram, const View<AudioDmaStateRecord>& state, int32_t rom) {
    GuestAddr last = 0;
    for (GuestAddr b = state[AudioDmaStateRecord::firstUsed]; b != 0; b = buffer(rdram, b)[AudioDmaBuffer::next]) {
        if (rom < buffer(rdram, b)[AudioDmaBuffer::romStart]) break;
        last = b;
    }
    return last;
}

}  // namespace

void game::set_audio_dma_silence_block(GuestAddr block) { silence_block = block; }

extern "C" {

// Hands out the shared state and the fetch procedure. The lists are set up on the first call only,
// so later calls leave cached buffers in place.
void func_800B937C(uint8_t* rdram, recomp_context* ctx) {
    const View<AudioDmaStateRecord> state = AudioDmaState(rdram);
    if (state[AudioDmaStateRecord::initialised] == 0) {
        state[AudioDmaStateRecord::firstUsed] = 0u;
        state[AudioDmaStateRecord::firstFree] = AudioDmaBuffers.at(0);
        state[AudioDmaStateRecord::initialised] = uint8_t{1};
    }
    store<uint32_t>(rdram, a0(ctx), AudioDmaState.addr);
    set_v0_u(ctx, kAudioDmaProc);
}

// Returns the physical address at which the requested ROM bytes are, or will be once the transfer
// finishes; it does not wait for it.
void func_800B9068(uint8_t* rdram, recomp_context* ctx) {
    const int32_t rom = static_cast<int32_t>(a0(ctx));
    int32_t length = static_cast<int32_t>(a1(ctx));
    const View<AudioDmaStateRecord> state = AudioDmaState(rdram);
    const uint32_t frame = AudioFrameCounter(rdram);
    // A cartridge transfer needs an even ROM address, so an odd request is fetched from one byte
    // earlier. That byte counts against the buffer size, and the returned address skips it: a
    // request for 0x1001 loads from 0x1000 and returns data + 1.
    const int32_t delta = rom & 1;
    if (delta + length > kAudioDmaBufferBytes) {
        warn("audio DMA request of %d bytes at ROM 0x%08X does not fit one buffer; cut to %d bytes", length,
             static_cast<uint32_t>(rom), kAudioDmaBufferBytes - delta);
        length = kAudioDmaBufferBytes - delta;
    }
    const int32_t end = rom + length;

    GuestAddr last = 0;
    for (GuestAddr b = state[AudioDmaStateRecord::firstUsed]; b != 0; b = buffer(rdram, b)[AudioDmaBuffer::next]) {
        const View<AudioDmaBuffer> buf = buffer(rdram, b);
        const int32_t start = buf[AudioDmaBuffer::romStart];
        // The list is sorted, so no later buffer can hold this address. At this point last is the
        // predecessor for a new buffer.
        if (rom < start) break;
        if (end <= start + kAudioDmaBufferBytes) {
            // Stamping a hit keeps the buffer from being reclaimed in this frame and restarts its
            // idle time.
            buf[AudioDmaBuffer::lastFrame] = frame;
            set_v0_u(ctx, physical(rdram, ctx, buf[AudioDmaBuffer::data] + static_cast<uint32_t>(rom - start)));
            return;
        }
        last = b;
    }

    GuestAddr b = state[AudioDmaStateRecord::firstFree];
    if (b != 0) {
        state[AudioDmaStateRecord::firstFree] = buffer(rdram, b)[AudioDmaBuffer::next].get();
        unlink(rdram, b);
    } else {
        b = reclaim_used(rdram, state, frame);
        if (b == 0 && silence_block != 0) {
            warn("audio DMA cache: every buffer is in use this frame; ROM 0x%08X plays as silence",
                 static_cast<uint32_t>(rom));
            set_v0_u(ctx, physical(rdram, ctx, silence_block));
            return;
        }
        if (b == 0) {
            // No silence block to hand out: the oldest buffer of this frame serves instead.
            warn("audio DMA cache: every buffer is in use this frame; an earlier fetch is replaced");
            b = state[AudioDmaStateRecord::firstUsed];
            remove_used(rdram, state, b);
        }
        // The buffer just removed may have been the predecessor found by the search, so the place
        // is looked up again.
        last = insertion_point(rdram, state, rom);
    }
    insert_used(rdram, state, b, last);

    const int32_t start = rom - delta;
    const View<AudioDmaBuffer> buf = buffer(rdram, b);
    buf[AudioDmaBuffer::romStart] = start;
    buf[AudioDmaBuffer::lastFrame] = frame;
    // More fetches in a frame than I/O records reuse the last record; the clean-up empties the
    // queue whatever it holds.
    const int32_t issued = AudioDmaIssued(rdram);
    const uint32_t io = static_cast<uint32_t>(std::clamp<int32_t>(issued, 0, kAudioDmaBufferCount - 1));
    // The whole buffer is filled whatever length was asked for, so later requests for the bytes
    // that follow can be answered without another transfer.
    call(osPiStartDma_recomp, rdram, ctx,
         {AudioDmaIoMessages + io * kPiIoMessageBytes, 0, 0, static_cast<uint32_t>(start), buf[AudioDmaBuffer::data].get(),
          static_cast<uint32_t>(kAudioDmaBufferBytes), AudioDmaQueue});
    AudioDmaIssued(rdram) = issued + 1;
    set_v0_u(ctx, physical(rdram, ctx, buf[AudioDmaBuffer::data] + static_cast<uint32_t>(delta)));
}

void AudioMgr_ClearAudioDMA(uint8_t* rdram, recomp_context* ctx) {
    // The receive does not block, and -1 means the queue is empty.
    while (call(osRecvMesg_recomp, rdram, ctx, {AudioDmaQueue, 0u, 0}) != -1) {
    }
    const View<AudioDmaStateRecord> state = AudioDmaState(rdram);
    const uint32_t frame = AudioFrameCounter(rdram);
    GuestAddr b = state[AudioDmaStateRecord::firstUsed];
    while (b != 0) {
        const View<AudioDmaBuffer> buf = buffer(rdram, b);
        // Read before the buffer is moved, since relinking it into the free list changes its next
        // field.
        const GuestAddr next = buf[AudioDmaBuffer::next];
        // At frame 10 a buffer last used in frame 3 is released (3 + 6 < 10), while one from frame
        // 4 stays.
        if (buf[AudioDmaBuffer::lastFrame] + kIdleFrames < frame) {
            remove_used(rdram, state, b);
            const GuestAddr free_head = state[AudioDmaStateRecord::firstFree];
            if (free_head != 0) {
                // The released buffer goes in behind the free head, so firstFree doesn't change.
                // Only an empty list needs a new head with cleared links.
                link_after(rdram, b, free_head);
            } else {
                state[AudioDmaStateRecord::firstFree] = b;
                buf[AudioDmaBuffer::next] = 0u;
                buf[AudioDmaBuffer::prev] = 0u;
            }
        }
        b = next;
    }
    // Starting the count at 0 lets the next frame use the I/O records from the first one again.
    AudioDmaIssued(rdram) = 0;
    AudioFrameCounter(rdram) = frame + 1;
}

// Copies ROM to RAM and returns when the transfer is done. The cache lines are invalidated before
// it starts, so that the CPU doesn't read old contents or write them back over the new data.
void AudioDmaCopy(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom = a0(ctx), ram = a1(ctx), size = a2(ctx);
    call(osInvalDCache_recomp, rdram, ctx, {ram, size});
    call(osPiStartDma_recomp, rdram, ctx, {AudioCopyIoMessage, 0, 0, rom, ram, size, AudioCopyQueue});
    call(osRecvMesg_recomp, rdram, ctx, {AudioCopyQueue, 0u, 1});
}

}  // extern "C"
