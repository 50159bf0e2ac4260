/*
 * Collects the draw calls aimed at one colour and depth image, grouped into projections, and keeps
 * running summaries of them. The vectors are reused from frame to frame: a reset zeroes the
 * counters and leaves old entries in place, so the counters, not the vector sizes, say what is
 * current. After a reset, changeProjection must open a projection before addGameCall, which
 * appends to the newest one. The summaries later help decide whether the image can be presented
 * early. Warning messages are formatted here too.
 */
#include "prism/interpreter/framebuffer_pair.h"

#include <cstdarg>
#include <cstdio>

namespace Prism {

namespace {

// Grows a reused vector to hold `count` entries: capacity doubles past the need, entries stay.
template <typename T> T &useEntry(std::vector<T> &v, uint32_t count) {
    if (v.capacity() < count) v.reserve(size_t(count) * 2);
    if (v.size() < count) v.resize(count);
    // `count` must be at least 1. The entry may still hold data from an earlier use, so callers
    // overwrite or reset it, and a later growth invalidates the reference.
    return v[count - 1];
}

} // namespace

void Projection::reset() {
    type = Type::None;
    transformsIndex = 0;
    gameCallCount = 0;
    pointLightCount = 0;
    scissorRect.reset();
    lightManager.reset();
}

void Projection::addGameCall(const GameCall &call) {
    useEntry(gameCalls, ++gameCallCount) = call;
    if (!call.callDesc.scissor.isNull()) {
        scissorRect.merge(call.callDesc.scissor);
    }
}

void Projection::addPointLight(const interop::PointLight &light) { useEntry(pointLights, ++pointLightCount) = light; }

void FramebufferPair::reset() {
    displayListAddress = 0;
    displayListCount = 0;
    pairFlags = 0;
    flushReason = FlushReason::None;
    projectionCount = 0;
    gameCallCount = 0;
    depthRead = depthWrite = syncRequired = false;
    colorSyncRequired = depthSyncRequired = false;
    fillRectOnly = true;
    ditherPatterns = {};
    discards.clear();
    framebufferOperations.clear();
    pairOperations.clear();
    scissorRect.reset();
    drawRect.reset();
    drawColorRect.reset();
    drawDepthRect.reset();
}

uint32_t FramebufferPair::changeProjection(uint32_t transformsIndex, Projection::Type type) {
    Projection &p = useEntry(projections, ++projectionCount);
    p.reset();
    p.type = type;
    p.transformsIndex = transformsIndex;
    return projectionCount - 1;
}

void FramebufferPair::addGameCall(const GameCall &call) {
    Projection &projection = projections[projectionCount - 1];
    projection.addGameCall(call);
    const DrawCall &c = call.callDesc;
    depthRead |= (c.otherModeL >> 4) & 1;
    depthWrite |= (c.otherModeL >> 5) & 1;
    // Stays true while the calls so far are rectangles in cycle type 3; one other call clears it
    // until the next reset.
    fillRectOnly = fillRectOnly && projection.type == Projection::Type::Rectangle && ((c.otherModeH >> 20) & 3) == 3;
    gameCallCount++;
    ditherPatterns[(c.otherModeH >> 6) & 3]++;
}

bool FramebufferPair::earlyPresentCandidate() const {
    // One lone call can disqualify the pair; none, or several, leave it a candidate.
    if (gameCallCount != 1) {
        return true;
    }
    const Projection *projection = nullptr;
    for (uint32_t i = 0; i < projectionCount && projection == nullptr; i++) {
        // A projection can be opened without receiving a call, so empty ones are skipped to find
        // the single call.
        if (projections[i].gameCallCount > 0) projection = &projections[i];
    }
    if (projection == nullptr || projection->type != Projection::Type::Rectangle) {
        return true;
    }
    const uint32_t L = projection->gameCalls[0].callDesc.otherModeL;
    const uint32_t cycleType = (projection->gameCalls[0].callDesc.otherModeH >> 20) & 3;
    const bool forceBlend = (L >> 14) & 1;
    // A cycle passes the blend colour: first alpha 0, second colour the blend colour, second alpha memory alpha.
    const auto passesBlendColor = [L](int cycle) {
        const uint32_t a = (L >> (cycle == 0 ? 26 : 24)) & 3, m = (L >> (cycle == 0 ? 22 : 20)) & 3, b = (L >> (cycle == 0 ? 18 : 16)) & 3;
        return a == 3 && m == 2 && b == 1;
    };
    bool passes = false;
    if (cycleType == 0) {
        // For example, otherModeL 0x0C844000 in cycle type 0 has bit 14 set and a 3, m 2, b 1, so
        // it passes and the method returns false. Cycle types 2 and 3 never pass.
        passes = forceBlend && passesBlendColor(0);
    } else if (cycleType == 1) {
        passes = passesBlendColor(0) && (!forceBlend || passesBlendColor(1));
    }
    return !passes;
}

const char *FramebufferPair::flushReasonText(FlushReason reason) {
    switch (reason) {
    case FlushReason::NextPairSamplesColor: return "The next framebuffer pair samples from this color image.";
    case FlushReason::NextPairSamplesDepth: return "The next framebuffer pair samples from this depth image.";
    case FlushReason::ColorImageChanged: return "The color image was changed.";
    case FlushReason::DepthImageChanged: return "The depth image was changed.";
    case FlushReason::DisplayListsProcessed: return "All display lists were processed.";
    default: return "No valid reason provided.";
    }
}

CommandWarning CommandWarning::format(const char *fmt, ...) {
    CommandWarning warning;
    va_list args;
    va_start(args, fmt);
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and `args` stays fresh for the
    // real write. A length of zero or less leaves the message empty.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (length > 0) {
        warning.message.resize(size_t(length));
        std::vsnprintf(warning.message.data(), size_t(length) + 1, fmt, args);
    }
    va_end(args);
    return warning;
}

} // namespace Prism
