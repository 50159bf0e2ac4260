/*
 * Moves frame buffer pixels between guest memory and the GPU in their native byte layout.
 * copyFromRAM uploads rows, runs a compute program that fills a FramebufferChange and returns how
 * many pixels changed; copyToNative encodes a render target into a native buffer and queues a copy
 * into a readback buffer, which copyToRAM later hands out. Both directions share readBuffers,
 * whose entry at readBufferCount - 1 holds the newest image. copyToNative and copyToRAM pair up by
 * call order, and resetBufferHistory starts a new round. Reads without a worker or library use a
 * byte image on the host instead.
 */
#include "prism/gpu/native_target.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_records.h"

#include <algorithm>
#include <cstring>

namespace Prism {

using RT = rhi::RenderDescriptorRangeType;
using RL = rhi::RenderTextureLayout;
using BB = rhi::RenderBufferBarrier;
namespace Stage = rhi::RenderBarrierStage;
namespace BufferFlag = rhi::RenderBufferFlag;

FramebufferClearChangesSet::FramebufferClearChangesSet(rhi::RenderDevice *device) {
    gOutputCount = addRange(RT::READ_WRITE_STRUCTURED_BUFFER, 0);
    create(device);
}

FramebufferReadChangesSet::FramebufferReadChangesSet(rhi::RenderDevice *device) {
    gNewInput = addRange(RT::FORMATTED_BUFFER, 1);
    gCurInput = addRange(RT::FORMATTED_BUFFER, 2);
    gOutputCount = addRange(RT::READ_WRITE_STRUCTURED_BUFFER, 3);
    create(device);
}

FramebufferWriteBufferSet::FramebufferWriteBufferSet(rhi::RenderDevice *device) {
    gOutput = addRange(RT::READ_WRITE_FORMATTED_BUFFER, 1);
    create(device);
}

// Descriptor sets go before the buffers they name: the write sets refer to native buffers held in
// readBuffers, and the read sets and changeCountSet refer to changeCountBuffer, which is therefore
// released last.
NativeTarget::~NativeTarget() {
    writeBuffers.clear();
    readBuffers.clear();
    changeCountSet.reset();
    changeCountReadback.reset();
    changeCountBuffer.reset();
}

// Sizes 0 and 1 share the byte format, so with size 0 one view element holds two 4-bit pixels.
// UNKNOWN is how the copy methods recognise a size they can't move, and they leave before creating
// a view with it.
rhi::RenderFormat NativeTarget::getBufferFormat(uint8_t siz) {
    switch (siz) {
    case 0:
    case 1: return rhi::RenderFormat::R8_UINT;
    case 2: return rhi::RenderFormat::R16_UINT;
    case 3: return rhi::RenderFormat::R32_UINT;
    default: return rhi::RenderFormat::UNKNOWN;
    }
}

// Replaces the buffer without carrying its contents over; a caller that needs the old rows copies
// them itself. The views and the set are dropped first because they describe the buffer being
// replaced. A failed creation leaves bufferSize at 0, so the next size check asks for a buffer
// again.
void NativeTarget::createReadBuffer(RenderWorker *worker, ReadBuffer &rb, uint32_t size) {
    rb.readChangesSet.reset();
    rb.primaryView.reset();
    rb.secondaryView.reset();
    rb.outputView.reset();
    rb.nativeBuffer = worker->device->createBuffer(
        rhi::RenderBufferDesc::DefaultBuffer(size, BufferFlag::FORMATTED | BufferFlag::UNORDERED_ACCESS | BufferFlag::STORAGE));
    rb.bufferSize = rb.nativeBuffer ? size : 0;
}

namespace {

// The view of `siz` among a read buffer's two reading views, made when neither fits.
rhi::RenderBufferFormattedView *readingView(NativeTarget::ReadBuffer &rb, uint8_t siz) {
    if (rb.primaryView && rb.primaryViewSiz == siz) return rb.primaryView.get();
    if (!rb.secondaryView || rb.secondaryViewSiz != siz) {
        rb.secondaryView = rb.nativeBuffer->createBufferFormattedView(NativeTarget::getBufferFormat(siz));
        rb.secondaryViewSiz = siz;
    }
    return rb.secondaryView.get();
}

} // namespace

// A full read reports width * rowCount without waiting for the GPU. A compared read submits the
// worker's list and waits, since the count exists only once the program has run. The result 0
// stands both for an unchanged image and for a read that couldn't be carried out.
uint32_t NativeTarget::copyFromRAM(RenderWorker *worker, FramebufferChange &change, uint32_t width, uint32_t rowCount, uint32_t rowStart,
                                   uint8_t siz, uint8_t fmt, const uint8_t *data, bool forceFull, const ShaderLibrary *library) {
    if (worker == nullptr || library == nullptr) {
        return copyFromRAMOnHost(width, rowCount, rowStart, siz, data, forceFull);
    }
    const uint32_t nativeSize = getNativeSize(width, rowCount, siz);
    const uint32_t rowBytes = getNativeSize(width, 1, siz);
    if (nativeSize == 0 || getBufferFormat(siz) == rhi::RenderFormat::UNKNOWN || !change.storageSet) {
        return 0;
    }
    rhi::RenderDevice *device = worker->device;
    if (!changeCountBuffer) {
        changeCountBuffer = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(4, BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS));
        changeCountReadback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(4));
        changeCountSet = std::make_unique<FramebufferClearChangesSet>(device);
        if (!changeCountBuffer || !changeCountReadback || !changeCountSet->get()) {
            // The presence of changeCountBuffer marks the three counter objects as ready, so
            // dropping it makes the next call build them again.
            changeCountBuffer.reset();
            return 0;
        }
        changeCountSet->get()->setBuffer(changeCountSet->gOutputCount, changeCountBuffer.get(), 4, 4);
    }
    // Comparing needs the same rows in both images: a read of later rows is always full.
    const bool compare = readBufferCount != 0 && !forceFull && rowStart == 0;
    while (readBuffers.size() <= readBufferCount) readBuffers.emplace_back();
    ReadBuffer *prev = readBufferCount != 0 ? &readBuffers[readBufferCount - 1] : nullptr;
    ReadBuffer &cur = readBuffers[readBufferCount];
    readBufferCount++;
    // The new image is the whole frame buffer: the newest image's rows, then these rows over them.
    const uint32_t prevSize = prev != nullptr && prev->nativeBuffer ? prev->bufferSize : 0;
    // With 640-byte rows, a previous image of 153600 bytes (240 rows) and 60 rows starting at row
    // 200, the end is (200 + 60) * 640 = 166400, so the image grows; 10 rows from row 0 need 6400
    // bytes and it stays at 153600.
    const uint32_t imageSize = std::max(prevSize, (rowStart + rowCount) * rowBytes);
    if (cur.bufferSize < imageSize) createReadBuffer(worker, cur, imageSize);
    if (cur.uploadSize < nativeSize) {
        cur.uploadView.reset();
        cur.readChangesSet.reset();
        cur.nativeUploadBuffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(nativeSize, BufferFlag::FORMATTED));
        cur.uploadSize = cur.nativeUploadBuffer ? nativeSize : 0;
    }
    if (!cur.nativeBuffer || !cur.nativeUploadBuffer) return 0;
    if (!cur.primaryView || cur.primaryViewSiz != siz) {
        cur.primaryView = cur.nativeBuffer->createBufferFormattedView(getBufferFormat(siz));
        cur.primaryViewSiz = siz;
    }
    if (!cur.uploadView || cur.uploadViewSiz != siz) {
        cur.uploadView = cur.nativeUploadBuffer->createBufferFormattedView(getBufferFormat(siz));
        cur.uploadViewSiz = siz;
    }
    if (!cur.readChangesSet) {
        cur.readChangesSet = std::make_unique<FramebufferReadChangesSet>(device);
        if (!cur.readChangesSet->get()) {
            cur.readChangesSet.reset();
            return 0;
        }
    }
    rhi::RenderDescriptorSet *set = cur.readChangesSet->get();
    set->setBuffer(cur.readChangesSet->gNewInput, cur.nativeUploadBuffer.get(), cur.uploadSize, 0, cur.uploadView.get());
    set->setBuffer(cur.readChangesSet->gOutputCount, changeCountBuffer.get(), 4, 4);
    // The full program never reads gCurInput, but the set must be complete.
    ReadBuffer &reference = compare ? *prev : cur;
    set->setBuffer(cur.readChangesSet->gCurInput, reference.nativeBuffer.get(), reference.bufferSize, 0, readingView(reference, siz));

    void *mapped = cur.nativeUploadBuffer->map();
    if (mapped == nullptr) return 0;
    std::memcpy(mapped, data, nativeSize);
    cur.nativeUploadBuffer->unmap();

    rhi::RenderCommandList *list = worker->commandList.get();
    // The counter is cleared for compared reads alone, as a full read doesn't look at it. The
    // first barrier orders the clear after earlier uses of the counter, the second makes the zero
    // visible to the comparing program.
    if (compare) {
        list->barriers(Stage::COMPUTE, BB::Write(changeCountBuffer.get()));
        list->setPipeline(library->fbChangesClear.pipeline.get());
        list->setComputePipelineLayout(library->fbChangesClear.pipelineLayout.get());
        list->setComputeDescriptorSet(changeCountSet->get(), 0);
        list->dispatch(1, 1, 1);
        list->barriers(Stage::COMPUTE, BB::Write(changeCountBuffer.get()));
    }
    // The newest image is copied whole before the new rows go over it, so rows outside this read
    // survive into the new entry. With the order reversed, old rows would overwrite new ones.
    if (prevSize != 0 && prev != &cur) {
        const BB before[2] = {BB::Read(prev->nativeBuffer.get()), BB::Write(cur.nativeBuffer.get())};
        list->barriers(Stage::COPY, before, 2, nullptr, 0);
        list->copyBufferRegion({cur.nativeBuffer.get(), 0}, {prev->nativeBuffer.get(), 0}, prevSize);
    }
    list->barriers(Stage::COPY, BB::Write(cur.nativeBuffer.get()));
    list->copyBufferRegion({cur.nativeBuffer.get(), uint64_t(rowStart) * rowBytes}, {cur.nativeUploadBuffer.get(), 0}, nativeSize);
    const BB afterCopy[2] = {BB::Read(cur.nativeBuffer.get()), BB::Write(changeCountBuffer.get())};
    const rhi::RenderTextureBarrier toGeneral[2] = {{change.pixelTexture.get(), RL::GENERAL}, {change.booleanTexture.get(), RL::GENERAL}};
    list->barriers(Stage::COMPUTE, afterCopy, 2, toGeneral, 2);
    const ShaderRecord &record = compare ? library->fbReadAnyChanges : library->fbReadAnyFull;
    list->setPipeline(record.pipeline.get());
    list->setComputePipelineLayout(record.pipelineLayout.get());
    list->setComputeDescriptorSet(set, 0);
    list->setComputeDescriptorSet(change.storageSet.get(), 1);
    FbCommonCB cb;
    // The program reads the upload buffer, whose first byte belongs to row rowStart, so the offset
    // stays 0 even for a read that begins further down.
    cb.offset = {0, 0};
    cb.resolution = {width, rowCount};
    cb.fmt = fmt;
    cb.siz = siz;
    cb.usesHDR = library->usesHDR ? 1 : 0;
    list->setComputePushConstants(0, &cb);
    // Rounds up to groups of 8 by 8 pixels: 320 by 240 gives 40 by 30 groups, and a width of 321
    // gives 41 so that the last column is covered.
    list->dispatch((width + 7) / 8, (rowCount + 7) / 8, 1);
    const rhi::RenderTextureBarrier toRead[2] = {{change.pixelTexture.get(), RL::SHADER_READ}, {change.booleanTexture.get(), RL::SHADER_READ}};
    list->barriers(Stage::ALL, nullptr, 0, toRead, 2);
    if (!compare) {
        return width * rowCount;
    }
    const BB toReadback[2] = {BB::Read(changeCountBuffer.get()), BB::Write(changeCountReadback.get())};
    list->barriers(Stage::COPY, toReadback, 2, nullptr, 0);
    list->copyBuffer(changeCountReadback.get(), changeCountBuffer.get());
    list->barriers(Stage::HOST, BB::HostRead(changeCountReadback.get()));
    // Running the list here also submits whatever it already held. It is opened again at once so
    // that the caller can go on recording into it.
    list->end();
    worker->execute();
    worker->wait();
    list->begin();
    const rhi::RenderRange range{0, 4};
    uint32_t count = 0;
    if (void *counted = changeCountReadback->map(0, &range)) {
        std::memcpy(&count, counted, 4);
        changeCountReadback->unmap();
    }
    return count;
}

// Encodes rows rowStart to rowEnd - 1 of the target into the newest native buffer. Nothing is
// submitted here: the worker's list has to be run and waited for before copyToRAM maps the result.
// Offsets count from row 0 of the frame buffer, which is why nativeSize spans rowEnd rows and not
// just the rows written.
void NativeTarget::copyToNative(RenderWorker *worker, RenderTarget *target, uint32_t width, uint32_t rowStart, uint32_t rowEnd, uint8_t siz,
                                uint8_t fmt, uint32_t ditherPattern, uint32_t ditherRandomSeed, const ShaderLibrary *library) {
    const uint32_t rowBytes = getNativeSize(width, 1, siz);
    const uint32_t nativeSize = rowBytes * rowEnd;
    // Appended before anything can fail, so copyToRAM stays paired with this call.
    while (writeBuffers.size() <= writeBufferCount) writeBuffers.emplace_back();
    WriteBuffer &wb = writeBuffers[writeBufferCount];
    writeBufferCount++;
    if (target == nullptr || target->isEmpty() || rowEnd <= rowStart || nativeSize == 0 || getBufferFormat(siz) == rhi::RenderFormat::UNKNOWN) {
        return;
    }
    rhi::RenderDevice *device = worker->device;
    target->resolveTarget(worker, library);
    if (!target->nativeDescriptorSet) {
        target->nativeDescriptorSet = std::make_unique<FramebufferWriteTextureSet>(device);
        if (!target->nativeDescriptorSet->get()) {
            target->nativeDescriptorSet.reset();
            return;
        }
        target->nativeDescriptorSet->get()->setTexture(target->nativeDescriptorSet->gInput, target->getResolvedTexture(), RL::SHADER_READ,
                                                       target->getResolvedTextureView());
    }
    const bool depth = fmt == Framebuffer::DepthFmt;
    const ShaderRecord &record =
        depth ? (target->multisampling.sampleCount > 1 ? library->fbWriteDepthMS : library->fbWriteDepth) : library->fbWriteColor;
    if (readBuffers.empty()) {
        readBuffers.emplace_back();
        readBufferCount = 1;
    }
    readBufferCount = std::max(readBufferCount, 1u);
    ReadBuffer *old = nullptr;
    uint32_t rbIndex = readBufferCount - 1;
    if (readBuffers[rbIndex].bufferSize < nativeSize) {
        // A buffer that is too small becomes old and a new entry follows it, because the GPU still
        // has to copy its rows and it must outlive that copy. An entry with no buffer yet is
        // filled in place.
        if (readBuffers[rbIndex].nativeBuffer) {
            old = &readBuffers[rbIndex];
            rbIndex = readBufferCount;
            if (readBuffers.size() <= rbIndex) {
                readBuffers.emplace_back();
                old = &readBuffers[rbIndex - 1];
            }
            readBufferCount++;
        }
        createReadBuffer(worker, readBuffers[rbIndex], nativeSize);
    }
    ReadBuffer &rb = readBuffers[rbIndex];
    if (!rb.nativeBuffer) return;
    if (!rb.outputView || rb.outputViewSiz != siz) {
        rb.outputView = rb.nativeBuffer->createBufferFormattedView(getBufferFormat(siz));
        rb.outputViewSiz = siz;
    }
    if (wb.bufferSize < nativeSize) {
        wb.readbackBuffer = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(nativeSize));
        wb.bufferSize = wb.readbackBuffer ? nativeSize : 0;
        if (!wb.readbackBuffer) return;
    }
    if (!wb.writeSet) {
        wb.writeSet = std::make_unique<FramebufferWriteBufferSet>(device);
        if (!wb.writeSet->get()) {
            wb.writeSet.reset();
            return;
        }
    }
    wb.writeSet->get()->setBuffer(wb.writeSet->gOutput, rb.nativeBuffer.get(), nativeSize, 0, rb.outputView.get());
    rhi::RenderCommandList *list = worker->commandList.get();
    // The old image is smaller than the new buffer, so it fits, and the copy keeps the rows that
    // this encode doesn't write.
    if (old != nullptr) {
        const BB before[2] = {BB::Read(old->nativeBuffer.get()), BB::Write(rb.nativeBuffer.get())};
        list->barriers(Stage::COPY, before, 2, nullptr, 0);
        list->copyBufferRegion({rb.nativeBuffer.get(), 0}, {old->nativeBuffer.get(), 0}, old->bufferSize);
    }
    const BB toWrite = BB::Write(rb.nativeBuffer.get());
    const rhi::RenderTextureBarrier toRead{target->getResolvedTexture(), RL::SHADER_READ};
    list->barriers(Stage::COMPUTE, &toWrite, 1, &toRead, 1);
    list->setPipeline(record.pipeline.get());
    list->setComputePipelineLayout(record.pipelineLayout.get());
    FbCommonCB cb;
    cb.offset = {0, rowStart};
    cb.resolution = {width, rowEnd - rowStart};
    cb.fmt = fmt;
    cb.siz = siz;
    cb.ditherPattern = ditherPattern;
    cb.ditherRandomSeed = ditherRandomSeed;
    cb.usesHDR = library->usesHDR ? 1 : 0;
    list->setComputePushConstants(0, &cb);
    list->setComputeDescriptorSet(wb.writeSet->get(), 0);
    list->setComputeDescriptorSet(target->nativeDescriptorSet->get(), 1);
    list->dispatch((width + 7) / 8, (rowEnd - rowStart + 7) / 8, 1);
    const BB toCopy[2] = {BB::Read(rb.nativeBuffer.get()), BB::Write(wb.readbackBuffer.get())};
    list->barriers(Stage::COPY, toCopy, 2, nullptr, 0);
    // Both buffers use the same layout, so one offset serves source and destination: rows 10 to 19
    // with 640-byte rows start at byte 6400 and take 6400 bytes.
    const uint64_t offset = uint64_t(rowStart) * rowBytes;
    list->copyBufferRegion({wb.readbackBuffer.get(), offset}, {rb.nativeBuffer.get(), offset}, uint64_t(rowEnd - rowStart) * rowBytes);
    list->barriers(Stage::HOST, BB::HostRead(wb.readbackBuffer.get()));
}

// Takes the next unread copyToNative entry and uses it up even if nothing can be read from it;
// false then tells the caller that dst was left alone. Once no entry is pending, rows come from
// the host image, with zeros where width, size or length don't match, and the result is true.
bool NativeTarget::copyToRAM(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint8_t siz, uint8_t *dst) {
    const uint32_t rowBytes = getNativeSize(width, 1, siz);
    const size_t n = size_t(rowBytes) * (rowEnd > rowStart ? rowEnd - rowStart : 0);
    if (n == 0) return false;
    if (writeBufferReadIndex < writeBufferCount) {
        WriteBuffer &wb = writeBuffers[writeBufferReadIndex++];
        const uint64_t offset = uint64_t(rowStart) * rowBytes;
        if (wb.readbackBuffer && offset + n <= wb.bufferSize) {
            const rhi::RenderRange range{offset, offset + n};
            if (const auto *mapped = static_cast<const uint8_t *>(wb.readbackBuffer->map(0, &range))) {
                std::memcpy(dst, mapped + offset, n);
                wb.readbackBuffer->unmap();
                return true;
            }
        }
        // Nothing was encoded (an empty target): the rows keep what guest memory held.
        return false;
    }
    for (uint32_t r = rowStart; r < rowEnd; r++) {
        uint8_t *out = dst + size_t(rowBytes) * (r - rowStart);
        const size_t at = size_t(rowBytes) * r;
        if (hostImageValid && width == hostWidth && siz == hostSiz && at + rowBytes <= hostImage.size()) {
            std::memcpy(out, hostImage.data() + at, rowBytes);
        } else {
            std::memset(out, 0, rowBytes);
        }
    }
    return true;
}

// Gives up one pending readback without reading it, so the next copyToRAM meets the entry of its
// own copyToNative call.
void NativeTarget::skipToRAM() {
    if (writeBufferReadIndex < writeBufferCount) writeBufferReadIndex++;
}

// Shapes the host image for this width and size. A change of either empties it, since row offsets
// would no longer line up; otherwise it just grows, with zeros in the added rows.
void NativeTarget::fitHostImage(uint32_t width, uint32_t rowEnd, uint8_t siz) {
    if (width != hostWidth || siz != hostSiz) {
        hostImage.clear();
        hostWidth = width;
        hostSiz = siz;
    }
    const size_t need = size_t(getNativeSize(width, 1, siz)) * rowEnd;
    if (hostImage.size() < need) hostImage.resize(need, 0);
}

uint32_t NativeTarget::copyFromRAMOnHost(uint32_t width, uint32_t rowCount, uint32_t rowStart, uint8_t siz, const uint8_t *data, bool forceFull) {
    // Decided before fitHostImage runs, because that call stores the new width and size and the
    // two equality tests would then pass for any input.
    const bool compare = hostImageValid && !forceFull && width == hostWidth && siz == hostSiz;
    fitHostImage(width, rowStart + rowCount, siz);
    const size_t rowBytes = getNativeSize(width, 1, siz);
    uint8_t *held = hostImage.data() + rowBytes * rowStart;
    const size_t n = rowBytes * rowCount;
    uint32_t count = 0;
    if (!compare) {
        count = width * rowCount;
    } else if (siz == 0) {
        for (size_t i = 0; i < n; i++) {
            // One byte holds two pixels, tested by nibble: 0x12 against 0x13 counts 1, 0x12
            // against 0x21 counts 2.
            count += ((held[i] ^ data[i]) & 0xF0) ? 1 : 0;
            count += ((held[i] ^ data[i]) & 0x0F) ? 1 : 0;
        }
    } else {
        // Size 1 gives 1 byte per pixel, 2 gives 2 and 3 gives 4. A pixel counts once however many
        // of its bytes differ.
        const size_t pixelBytes = size_t(1) << (siz - 1);
        for (size_t i = 0; i < n; i += pixelBytes) count += std::memcmp(held + i, data + i, std::min(pixelBytes, n - i)) != 0 ? 1 : 0;
    }
    if (n > 0) std::memcpy(held, data, n);
    hostImageValid = true;
    return count;
}

void NativeTarget::storeNative(uint32_t rowStart, uint32_t rowCount, uint32_t width, uint8_t siz, const uint8_t *nativeBytes) {
    fitHostImage(width, rowStart + rowCount, siz);
    const size_t rowBytes = getNativeSize(width, 1, siz);
    if (rowBytes * rowCount > 0) std::memcpy(hostImage.data() + rowBytes * rowStart, nativeBytes, rowBytes * rowCount);
    hostImageValid = true;
}

// Keeps the newest image by swapping it into the first entry, so the next copyFromRAM can still
// compare with it, and leaves the other entries' buffers for reuse. Run it after the GPU has
// finished the recorded work, because later calls write to or replace these buffers. The host
// image isn't kept, so the next host read counts in full.
void NativeTarget::resetBufferHistory() {
    if (readBufferCount > 1) {
        std::swap(readBuffers.front(), readBuffers[readBufferCount - 1]);
        readBufferCount = 1;
    }
    writeBufferCount = 0;
    writeBufferReadIndex = 0;
    hostImage.clear();
    hostImageValid = false;
}

} // namespace Prism
