// Frame-buffer tracking: lookups, TMEM regions, CPU-write detection and timestamps.
#include "prism/gpu/framebuffer_manager.h"

#include <algorithm>
#include <cstdio>

#include <xxhash.h>

namespace Prism {

// Descriptor sets and tile copies go before the dummy texture, and the view goes before the
// texture it looks at.
FramebufferManager::~FramebufferManager() {
    reinterpretDescriptorSets.clear();
    tileCopies.clear();
    dummyTLUTView.reset();
    dummyTLUTTexture.reset();
}

// Finds or creates the frame buffer at address and gives it the requested shape. The change flags
// compare against the old shape, so they must be set before the new values are stored. With width
// and size unchanged the height never drops below maxHeight: a request for 100 rows after 240
// keeps 240. A new shape takes the requested height as it is.
Framebuffer &FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer &fb = framebuffers[address];
    fb.widthChanged = width != fb.width;
    fb.sizChanged = siz != fb.siz;
    if (!fb.widthChanged && !fb.sizChanged) {
        height = std::max(height, fb.maxHeight);
    } else {
        fb.loadedHeight = 0;
    }
    fb.maxHeight = fb.height = height;
    fb.siz = siz;
    fb.width = width;
    fb.addressStart = address;
    fb.addressEnd = address + fb.imageRowBytes(width) * height;
    return fb;
}

Framebuffer *FramebufferManager::find(uint32_t address) const {
    auto it = framebuffers.find(address);
    return it == framebuffers.end() ? nullptr : const_cast<Framebuffer *>(&it->second);
}

// Overlapping the range is enough; the frame buffer need not cover it. On equal timestamps the one
// visited later wins.
Framebuffer *FramebufferManager::findMostRecentContaining(uint32_t start, uint32_t end) {
    Framebuffer *best = nullptr;
    for (auto &[address, fb] : framebuffers) {
        if (fb.overlaps(start, end) && (best == nullptr || fb.lastWriteTimestamp >= best->lastWriteTimestamp)) {
            best = &fb;
        }
    }
    return best;
}

// Turns a guest address range into a pixel rectangle of fb. A lineWidth or rows of 0 means unknown
// and is worked out from the range. On false, out is left untouched.
bool FramebufferManager::makeFramebufferTile(Framebuffer *fb, uint32_t address, uint32_t endAddress, uint32_t lineWidth, uint32_t rows,
                                             FramebufferTile &out, bool) const {
    const uint32_t rowBytes = fb->imageRowBytes(fb->width);
    if (rowBytes == 0) {
        // No row to walk (width 0, or one 4-bit pixel): no tile.
        return false;
    }
    uint32_t start = address;
    if (start < fb->addressStart) {
        // Moved down in whole rows to the frame buffer's first row.
        const uint64_t steps = (uint64_t(fb->addressStart - start) + rowBytes - 1) / rowBytes;
        // Whole rows keep the column. For a frame buffer at 1000 with 100-byte rows, address 850
        // takes 2 steps to 1050, which is row 0, byte 50.
        start = uint32_t(uint64_t(start) + steps * rowBytes);
    }
    const uint32_t end = std::min(endAddress, fb->addressEnd);
    if (start >= end) {
        return false;
    }
    const uint32_t offset = start - fb->addressStart;
    // Bytes per pixel: siz 1, 2 and 3 give 1, 2 and 4. siz 0 gives 0, as half a byte cannot be
    // expressed, and is refused below along with a start in the middle of a pixel.
    const uint32_t bpp = (1u << fb->siz) >> 1;
    if (bpp == 0 || offset % bpp != 0) {
        return false;
    }
    const uint32_t row = offset / rowBytes;
    const uint32_t col = offset % rowBytes;
    const uint32_t left = col / bpp;
    uint32_t right = lineWidth != 0 ? left + lineWidth : left + (rowBytes - col) / bpp;
    uint32_t bottom;
    if (rows != 0) {
        bottom = row + rows;
    } else if (endAddress - start < rowBytes) {
        bottom = row + 1;
    } else {
        const uint32_t n = (endAddress - start) / rowBytes;
        bottom = row + n;
        // Several rows read as one run form a rectangle only if the run starts at column 0.
        if (n > 1 && col != 0) {
            return false;
        }
    }
    const uint32_t top = row;
    right = std::min(right, fb->width);
    // Rounded up, so a last row that is only partly covered still counts.
    const uint32_t endRows = uint32_t((uint64_t(end - fb->addressStart) + rowBytes - 1) / rowBytes);
    bottom = std::min({bottom, fb->height, endRows});
    if (left >= right || top >= bottom) {
        return false;
    }
    out = FramebufferTile();
    out.address = fb->addressStart;
    out.siz = fb->siz;
    out.fmt = fb->fmt;
    out.left = left;
    out.top = top;
    out.right = right;
    out.bottom = bottom;
    out.lineWidth = lineWidth != 0 ? lineWidth : right - left;
    out.ditherPattern = fb->bestDitherPattern();
    return true;
}

// Records that a load from address now fills tmemWords words of TMEM. With upperHalfToo a second
// region is added 256 words higher, the pair that checkRegionsTMEM looks for with 32-bit textures.
// out, if given, is emptied first and then receives the new regions, lower one first.
void FramebufferManager::insertRegionsTMEM(uint32_t address, uint32_t tmemStart, uint32_t tmemWords, uint32_t tmemMask, bool upperHalfToo,
                                           bool pending, std::vector<RegionIterator> *out) {
    if (out != nullptr) out->clear();
    if (tmemWords == 0) {
        return;
    }
    const uint32_t s = tmemStart & tmemMask;
    const auto insert = [&](uint32_t start) {
        RegionTMEM region;
        region.tmemStart = start;
        region.tmemEnd = start + tmemWords;
        region.tile.address = address;
        region.pending = pending;
        // New regions go to the front, so checkRegionsTMEM meets them before older ones.
        regionsTMEM.push_front(region);
        if (out != nullptr) out->push_back(regionsTMEM.begin());
    };
    insert(s);
    if (upperHalfToo) insert(s + 256);
}

// Cuts a word range out of the tracked regions. A region that loses some of its words also loses
// its tile, because the tile described the whole region and can no longer be matched.
void FramebufferManager::discardRegionsTMEM(uint32_t tmemStart, uint32_t tmemWords, uint32_t tmemMask) {
    const auto discard = [this](uint64_t a, uint64_t d) {
        for (auto it = regionsTMEM.begin(); it != regionsTMEM.end();) {
            RegionTMEM &r = *it;
            const uint64_t e = r.tmemStart, f = r.tmemEnd;
            if (!(e < d && a < f)) {
                ++it;
                continue;
            }
            // The cases for a cut of [10, 20): a region [5, 15) shrinks to [5, 10), [0, 30) splits
            // into [0, 10) and [20, 30), [15, 30) shrinks to [20, 30), and [12, 18) is removed.
            if (e < a && f <= d) {
                r.tmemEnd = uint32_t(a);
                r.tile = FramebufferTile();
                ++it;
            } else if (e < a) {
                RegionTMEM tail = r;
                tail.tmemStart = uint32_t(d);
                tail.tile = FramebufferTile();
                r.tmemEnd = uint32_t(a);
                r.tile = FramebufferTile();
                // The loop will reach this piece later, but it starts at d, so it no longer
                // overlaps the cut.
                regionsTMEM.push_back(tail);
                ++it;
            } else if (f > d) {
                if (e > a) {
                    r.tmemStart = uint32_t(d);
                    r.tile = FramebufferTile();
                    ++it;
                } else {
                    // Copied before the erase, which ends the life of r. The remainder moves to
                    // the back of the list.
                    RegionTMEM tail = r;
                    tail.tmemStart = uint32_t(d);
                    tail.tile = FramebufferTile();
                    it = regionsTMEM.erase(it);
                    regionsTMEM.push_back(tail);
                }
            } else {
                it = regionsTMEM.erase(it);
            }
        }
    };
    const uint64_t size = uint64_t(tmemMask) + 1;
    uint64_t a = tmemStart & tmemMask;
    uint64_t d = a + tmemWords;
    // A range past the end of TMEM wraps to its start: 30 words at 500 of 512 clear 500 to 512,
    // then 0 to 18. The minimum with a stops the second part from going over words already
    // cleared, and since it is below size the loop runs at most once.
    while (d > size) {
        discard(a, size);
        const uint64_t wrapped = std::min(a, d - size);
        a = 0;
        d = wrapped;
    }
    discard(a, d);
}

// Ends the pending state of the regions, so later checks stop reporting it.
void FramebufferManager::synchronizeRegionsTMEM() {
    for (RegionTMEM &r : regionsTMEM) r.pending = false;
}

// Looks for a tile that can stand in for the texture in [tmemStart, tmemEnd). When none fits, the
// result carries no copy id, though pending may still be set.
FramebufferManager::CheckResult FramebufferManager::checkRegionsTMEM(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz,
                                                                     uint8_t fmt, uint16_t, bool checkPalette, uint8_t palette) const {
    CheckResult result;
    const auto anyPending = [this](uint32_t s, uint32_t e) {
        for (const RegionTMEM &r : regionsTMEM) {
            if (r.pending && r.tmemStart < e && s < r.tmemEnd) return true;
        }
        return false;
    };
    const RegionTMEM *match = nullptr;
    for (const RegionTMEM &r : regionsTMEM) {
        if (!result.pending && r.pending && r.tmemStart < tmemEnd && tmemStart < r.tmemEnd) result.pending = true;
        // The first region with a valid tile that covers the whole range wins. The scan stops
        // there, so pending regions further down the list do not affect the result.
        if (r.tile.valid() && r.tmemStart <= tmemStart && tmemEnd <= r.tmemEnd) {
            match = &r;
            break;
        }
    }
    const bool rgba32 = siz == 3 && fmt == 0;
    if (match == nullptr) {
        // With no tile, the other words the texture may read are checked as well: the upper half
        // for 32-bit RGBA, 16 words for a 4-bit palette (palette 2 gives 288 to 304), otherwise
        // 256 to 512.
        if (checkPalette && !result.pending) {
            if (rgba32) result.pending = anyPending(tmemStart + 256, tmemEnd + 256);
            else if (siz == 0) result.pending = anyPending((uint32_t(palette) + 16) * 16, (uint32_t(palette) + 16) * 16 + 16);
            else result.pending = anyPending(256, 512);
        }
        return result;
    }
    const uint8_t ts = match->tile.siz, tf = match->tile.fmt;
    const uint32_t tw = match->tile.lineWidth;
    uint32_t w = match->tile.right - match->tile.left;
    bool reinterpret = false;
    bool adjust = false;
    if (ts == 2) {
        if (siz != 2) {
            // Equal pixel counts at different pixel sizes mean different line lengths in bytes, so
            // the tile cannot fit.
            if (tw == lineWidth) return result;
            adjust = true;
        } else {
            if (tw != lineWidth) return result;
            if (tf == fmt) reinterpret = false;
            else if (tf == 0) reinterpret = fmt != Framebuffer::DepthFmt;
            else if (tf == Framebuffer::DepthFmt) reinterpret = !(fmt == 0 || fmt == Framebuffer::DepthFmt);
            else reinterpret = true;
        }
    } else {
        reinterpret = ts == 1 ? true : tf != fmt;
        if (tw == lineWidth) {
            if (siz != ts) return result;
        } else {
            adjust = true;
        }
    }
    if (adjust) {
        if (tw < lineWidth) {
            // Both lines must span the same bytes. A 16-bit tile with a line of 64 read as 8-bit
            // needs a line of 128, and its width doubles too.
            if (!(ts > siz) || (uint64_t(tw) << (ts - siz)) != lineWidth) return result;
            w <<= (ts - siz);
        } else {
            // The reverse case: an 8-bit tile with a line of 128 fits a 16-bit line of 64, and its
            // width halves.
            if (!(siz > ts) || (uint64_t(lineWidth) << (siz - ts)) != tw) return result;
            w >>= (siz - ts);
        }
        reinterpret = true;
    }
    // A 32-bit RGBA texture is spread over both halves of TMEM, so the same copy must also be
    // present exactly 256 words higher.
    if (rgba32) {
        bool twin = false;
        for (const RegionTMEM &r : regionsTMEM) {
            if (r.tileCopyId == match->tileCopyId && r.tmemStart == match->tmemStart + 256 && r.tmemEnd == match->tmemEnd + 256) {
                twin = true;
                break;
            }
        }
        if (!twin) return result;
    }
    result.tileCopyId = match->tileCopyId;
    result.width = w;
    result.height = match->tile.bottom - match->tile.top;
    result.lineWidth = lineWidth;
    // Size and format are those of the tile, not those asked for; reinterpret tells the caller
    // that they have to be converted.
    result.siz = ts;
    result.fmt = tf;
    result.reinterpret = reinterpret;
    return result;
}

// A frame buffer with no words inside guest memory hashes as empty input, a constant, so it does
// not show up as changed each time.
uint64_t FramebufferManager::hashRAM(const Framebuffer &fb, const RDRAMView &rdram) {
    uint32_t s, e;
    if (!rdram.wordRange(fb.addressStart, uint64_t(fb.addressStart) + fb.ramBytes, s, e)) {
        return XXH3_64bits(nullptr, 0);
    }
    return XXH3_64bits(rdram.base + s, e - s);
}

void FramebufferManager::storeRAM(FramebufferStorage &storage, const RDRAMView &rdram, uint32_t pairIndex) {
    for (auto &[address, fb] : framebuffers) {
        uint32_t s, e;
        // Whole words, so a later reader may take the last word of the range whole.
        if (rdram.wordRange(fb.addressStart, uint64_t(fb.addressStart) + fb.ramBytes, s, e)) {
            // Filed under the rounded-down address s, the key that readChangeFromStorage forms for
            // row 0.
            storage.store(pairIndex, s, rdram.base + s, e - s);
        }
    }
}

// Lists the frame buffers whose guest bytes no longer match their stored hash. With updateHashes
// false, the same difference is reported again on the next call.
void FramebufferManager::checkRAM(const RDRAMView &rdram, std::vector<Framebuffer *> &changed, bool updateHashes) {
    changed.clear();
    for (auto &[address, fb] : framebuffers) {
        const uint64_t hash = hashRAM(fb, rdram);
        if (hash != fb.ramHash) {
            changed.push_back(&fb);
            if (updateHashes) fb.ramHash = hash;
        }
    }
}

// Uploads CPU writes for the listed frame buffers, then sorts each into operations or discards.
// operations is emptied first, while discards is only appended to.
void FramebufferManager::uploadRAM(RenderWorker *worker, Framebuffer **list, size_t count, FramebufferChangePool &pool, const RDRAMView &rdram,
                                   bool allowDiscards, std::vector<FramebufferOperation> &operations, std::vector<uint32_t> &discards,
                                   const ShaderLibrary *library) {
    operations.clear();
    for (size_t i = 0; i < count; i++) {
        Framebuffer &fb = *list[i];
        const uint64_t bytes = uint64_t(fb.imageRowBytes(fb.width)) * fb.height;
        if (bytes == 0) {
            continue;
        }
        // A frame buffer that is only partly inside guest memory is skipped as a whole.
        if (rdram.base == nullptr || uint64_t(fb.addressStart) + bytes > (rdram.size & ~3u)) {
            std::fprintf(stderr, "[Prism] Frame buffer at 0x%08X (%llu bytes) leaves guest memory; its CPU writes are not uploaded\n",
                         fb.addressStart, (unsigned long long)bytes);
            continue;
        }
        FramebufferChange *change = pool.use(worker, fb.fmt == Framebuffer::DepthFmt ? FramebufferChange::Type::Depth : FramebufferChange::Type::Color,
                                             fb.width, fb.height, library != nullptr && library->usesHDR);
        if (change == nullptr) {
            continue;
        }
        const uint32_t n = fb.copyRAMToNativeAndChanges(worker, *change, rdram.base + fb.addressStart, 0, fb.height, fb.fmt, false, library);
        // n counts pixels, and the shifts turn it into bytes: 100 pixels of siz 2 are 200. The sum
        // is done in 64 bits and capped, so the running total cannot overflow.
        const int64_t written = int64_t(fb.cpuWriteBytes) + ((int64_t(n) << fb.siz) >> 1);
        fb.cpuWriteBytes = int32_t(std::min<int64_t>(written, INT32_MAX));
        // The total carries over between calls, so several small writes can together reach a
        // quarter of ramBytes. From then on the frame buffer is listed for discard and gets no
        // write operation.
        if (fb.cpuWriteBytes >= int64_t(fb.ramBytes / 4) && allowDiscards) {
            discards.push_back(fb.addressStart);
        } else {
            FramebufferOperation op;
            op.type = FramebufferOperation::Type::WriteChanges;
            op.writeChanges.address = fb.addressStart;
            op.writeChanges.changeId = change->id;
            operations.push_back(op);
        }
    }
}

// With maxHeight at 0, the next get takes its requested height even if the shape is unchanged, and
// hashTracking passes over frame buffers that have not been fetched since.
void FramebufferManager::resetTracking() {
    for (auto &[address, fb] : framebuffers) {
        fb.maxHeight = 0;
        fb.ditherPatterns = {};
    }
}

void FramebufferManager::hashTracking(const RDRAMView &rdram) {
    for (auto &[address, fb] : framebuffers) {
        if (fb.maxHeight != 0 && fb.ramBytes != 0) fb.ramHash = hashRAM(fb, rdram);
    }
}

// Flags the other frame buffers that share memory with a write; the written one is left out, as
// the write is its own.
void FramebufferManager::changeRAM(Framebuffer *written, uint32_t start, uint32_t end) {
    for (auto &[address, fb] : framebuffers) {
        if (&fb != written && fb.overlaps(start, end)) fb.rdramChanged = true;
    }
}

// Erasing destroys the Framebuffer, so pointers from find or get to it must not be used
// afterwards. Addresses that are not tracked are ignored.
void FramebufferManager::performDiscards(const std::vector<uint32_t> &addresses) {
    for (uint32_t address : addresses) framebuffers.erase(address);
}

} // namespace Prism
