/*
 * Settles what a render target holds and then fills it from guest memory. refresh clears the
 * target, copies from the target of the other type, or leaves it alone, and loadRows applies
 * stored changes to the rows still outstanding. Both work through fb.loadedHeight: a clear resets
 * it to zero, so the next loadRows begins at the top row.
 */
#include "prism/gpu/target_update.h"

#include <algorithm>

namespace Prism {

namespace {

// Clamps before converting, since -1 cast straight to uint32_t would become 4294967295 instead of
// 0.
uint32_t nonNegative(int32_t v) { return uint32_t(std::max(v, 0)); }

void clearTarget(RenderWorker *worker, Framebuffer &fb, RenderTarget *target, Framebuffer::Type type) {
    if (type == Framebuffer::Type::Depth) {
        target->clearDepthTarget(worker);
    } else {
        target->clearColorTarget(worker);
    }
    fb.loadedHeight = 0;
}

} // namespace

void TargetUpdate::refresh(Framebuffer &fb, RenderTarget *target, Framebuffer::Type type, bool syncRequired) const {
    if (syncRequired) {
        // Start again from guest memory.
        fb.discardLastWrite();
        clearTarget(worker, fb, target, type);
        return;
    }
    if (fb.isLastWriteDifferent(type)) {
        // The image last written as the other kind (colour as depth or depth as colour) comes
        // from that kind's target of the same address.
        RenderTarget *other = targets->get(RenderTargetKey(fb.addressStart, fb.width, fb.siz, fb.lastWriteType));
        if (!other->isEmpty()) {
            const FixedRect &r = fb.modifiedRect;
            target->copyFromTarget(worker, other, nonNegative(r.left(false)), nonNegative(r.top(false)), nonNegative(r.width(false, true)),
                                   nonNegative(r.height(false, true)), library);
            fb.discardLastWrite();
            return;
        }
        if (!fromGuestMemory) {
            fb.discardLastWrite();
            return;
        }
    }
    // A loadedHeight above zero means rows are already in place, and clearing would lose them.
    if (fromGuestMemory && fb.loadedHeight == 0) clearTarget(worker, fb, target, type);
}

bool TargetUpdate::loadRows(Framebuffer &fb, RenderTarget *target, const FramebufferStorage &storage, FramebufferChangePool &pool,
                            Framebuffer::Type type, uint8_t fmt, uint32_t pairIndex) const {
    if (fb.loadedHeight >= fb.height) return false;
    // Cannot wrap, thanks to the check above: height 240 with 200 rows loaded gives 40 rows,
    // starting at row 200.
    const uint32_t rows = fb.height - fb.loadedHeight;
    bool copied = false;
    FramebufferChange *change = fb.readChangeFromStorage(worker, storage, pool, type, fmt, pairIndex, fb.loadedHeight, rows, library);
    if (change != nullptr) {
        target->copyFromChanges(worker, *change, fb.width, rows, fb.loadedHeight, library);
        copied = true;
    }
    // Rows count as loaded even when storage had no change for them, so later calls return early
    // until the height grows or a clear resets it.
    fb.loadedHeight = fb.height;
    return copied;
}

} // namespace Prism
