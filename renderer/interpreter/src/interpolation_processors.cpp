/*
 * Blends the current game frame's matrices, look-at vectors and tile bounds with their matches in
 * the previous frame, so that frames can be drawn in between. In each processor, process fills the
 * interp and prev arrays inside DrawData, and upload then hands them to the shared uploader, so
 * process has to run first and setup before any upload. What was matched comes from the current
 * frame's map; an entry without a match keeps its current value. A weight of 0 stands for the
 * previous game frame and 1 for the current one.
 */
#include "prism/interpreter/interpolation_processors.h"

#include "prism/common/matrix_math.h"
#include "prism/interpreter/game_frame.h"

#include <algorithm>

namespace Prism {

namespace {

// The one origin value that lets a viewport be widened automatically. It is also assumed for a
// transform that has no entry in viewportOrigins.
constexpr uint16_t NoViewportOrigin = 2048;

// The upload holds a raw pointer into data, so the vector must not be resized or destroyed between
// this call and the submit that reads it.
template <typename T>
void addUpload(std::vector<BufferUploader::Upload> &uploads, const std::vector<T> &data, size_t count, BufferPair &pair) {
    BufferUploader::Upload u;
    u.data = data.data();
    u.begin = 0;
    // Clamping to the vector's size keeps the range readable when count is larger: a count of 10
    // over 8 elements uploads 8.
    u.end = std::min(count, data.size());
    u.stride = sizeof(T);
    u.bufferFlags = rhi::RenderBufferFlag::STORAGE;
    u.bufferPair = &pair;
    uploads.push_back(std::move(u));
}

// Null means there is nothing to blend with, either because the slot lies past the map or because
// the workload was not mapped. Callers then keep the current values.
const GameFrameMap::WorkloadMap *mappedEntry(const GameFrame &frame, uint32_t slot) {
    if (slot >= frame.map.workloads.size() || !frame.map.workloads[slot].mapped) return nullptr;
    return &frame.map.workloads[slot];
}

// Vectors are rows here (view is multiplied by projection), so column 0 alone produces clip-space
// x. Scaling it changes the picture horizontally and leaves y, z and w as they were.
void scaleFirstColumn(float4x4 &m, float c) {
    for (int r = 0; r < 4; r++) m[r][0] *= c;
}

// Normals need this matrix rather than the world matrix, since under non-uniform scale the latter
// would tilt them off their surface.
float4x4 inverseTranspose(const float4x4 &m) { return pmath::transpose(inverseMatrix(m)); }

} // namespace

InterpolationProcessor::InterpolationProcessor() = default;
InterpolationProcessor::~InterpolationProcessor() = default;

void InterpolationProcessor::setup(RenderWorker *worker) {
    // Frees the old uploader before the new one is built; assignment alone would keep both alive
    // for a moment.
    uploader.reset();
    uploader = std::make_unique<BufferUploader>(worker->device);
}

// Sends one DrawData array for the mapped workloads only. The conditions mirror the early exits in
// the look-at and tile process methods, so an array that process did not refresh for this frame is
// not sent.
template <typename T>
void InterpolationProcessor::uploadMapped(const InterpolationProcessParams &params, std::vector<T> DrawData::*values, uint32_t buffer) {
    if (params.prevFrame == nullptr) return;
    const WorkloadRing &ring = *params.workloads;
    uploads.clear();
    for (uint32_t slot : params.curFrame->workloadIndices) {
        if (mappedEntry(*params.curFrame, slot) == nullptr) continue;
        Workload &w = *ring[slot];
        const std::vector<T> &data = w.drawData.*values;
        addUpload(uploads, data, data.size(), w.drawBuffers.pairs[buffer]);
    }
    if (!uploads.empty()) uploader->submit(params.worker, uploads);
}

// Every workload first gets the game's own matrices as both its interpolated and its previous
// ones. Transforms that no scene refers to, or that processScene skips, therefore still hold valid
// data.
void ProjectionProcessor::process(const ProcessParams &params) {
    const WorkloadRing &ring = *params.workloads;
    for (uint32_t slot : params.curFrame->workloadIndices) {
        DrawData &d = ring[slot]->drawData;
        d.interpViewTransforms = d.viewTransforms;
        d.interpProjTransforms = d.projTransforms;
        d.interpViewProjTransforms = d.viewProjTransforms;
        d.prevViewTransforms = d.viewTransforms;
        d.prevProjTransforms = d.projTransforms;
        d.prevViewProjTransforms = d.viewProjTransforms;
    }
    // The index restarts at 0 for each list, so perspective scene 0 and orthographic scene 0 share
    // a number. processScene tells them apart by projection type when it looks for the debugger
    // camera's scene.
    for (size_t i = 0; i < params.curFrame->perspectiveScenes.size(); i++) processScene(params, params.curFrame->perspectiveScenes[i], i);
    for (size_t i = 0; i < params.curFrame->orthographicScenes.size(); i++) processScene(params, params.curFrame->orthographicScenes[i], i);
}

void ProjectionProcessor::processScene(const ProcessParams &params, const GameScene &scene, uint64_t sceneIndex) {
    const WorkloadRing &ring = *params.workloads;
    for (const GameIndices::Projection &entry : scene.projections) {
        Workload &w = *ring[entry.workloadIndex];
        DrawData &d = w.drawData;
        const FramebufferPair &pair = w.fbPairs[entry.framebufferPairIndex];
        const Projection &projection = pair.projections[entry.projectionIndex];
        const uint32_t t = projection.transformsIndex;
        // Skipped projections keep the plain copies made in process. The size checks cover each
        // source array indexed by t below without a check of its own.
        if (projection.scissorRect.isNull() || t >= d.viewTransforms.size() || t >= d.projTransforms.size() ||
            t >= d.viewProjTransforms.size()) {
            continue;
        }

        // The view's motion, when the scene's view was matched.
        const RigidBody *body = nullptr;
        const float4x4 *prevView = nullptr, *prevProj = nullptr;
        const GameFrameMap::WorkloadMap *wm = params.prevFrame != nullptr ? mappedEntry(*params.curFrame, entry.workloadIndex) : nullptr;
        // An enabled debugger camera rules out a match, because the blend further down starts from
        // the game's view and would overwrite the camera's.
        if (wm != nullptr && !w.debuggerCamera.enabled && t < wm->viewProjections.size() && wm->viewProjections[t].matched) {
            const DrawData &pd = ring[wm->prevWorkloadIndex]->drawData;
            const uint32_t p = wm->viewProjections[t].prevIndex;
            if (p < pd.viewTransforms.size() && p < pd.projTransforms.size()) {
                body = &wm->viewProjections[t].rigidBody;
                prevView = &pd.viewTransforms[p];
                prevProj = &pd.projTransforms[p];
            }
        }

        // Horizontal factor for a target aspect ratio wider than the game's.
        float c = 1.0f;
        // A transform without a group index uses group 0, and a missing group counts as aspect 0,
        // which leaves the choice to the rectangle test.
        const uint32_t groupIndex = t < d.viewProjTransformGroupIndices.size() ? d.viewProjTransformGroupIndices[t] : 0;
        const uint8_t aspect = groupIndex < d.transformGroups.size() ? d.transformGroups[groupIndex].aspect : 0;
        // Aspect 2 always applies the factor, 0 applies it only to a picture that spans the draw
        // area, and other values leave c at 1. With an aspectRatioScale of 1.25, c is 0.8.
        if (aspect == 2) {
            c = 1.0f / params.aspectRatioScale;
        } else if (aspect == 0) {
            FixedRect r = projection.scissorRect;
            if (projection.usesViewport() && t < d.viewports.size() && 4 * size_t(t) + 3 < d.clipRatios.size()) {
                // The viewport's edges are put into the rectangle's fixed-point units, four to a
                // pixel. With translate.x and scale.x both 160 and ratios 1 and -1, x0 is 0 and x1
                // is 1280, which is pixel 320.
                const RSPViewport &v = d.viewports[t];
                const int16_t *k = &d.clipRatios[4 * size_t(t)];
                const int32_t x0 = roundToInt32(4.0f * (v.translate.x - k[0] * v.scale.x));
                const int32_t y0 = roundToInt32(4.0f * (v.translate.y - k[1] * v.scale.y));
                const int32_t x1 = roundToInt32(4.0f * (v.translate.x - k[2] * v.scale.x));
                const int32_t y1 = roundToInt32(4.0f * (v.translate.y - k[3] * v.scale.y));
                // The ratios and scales are signed, so either edge may come out smaller; min and
                // max restore the order the rectangle needs.
                r = r.intersection(FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)));
            }
            const uint16_t origin = t < d.viewportOrigins.size() ? d.viewportOrigins[t] : NoViewportOrigin;
            // Only a region that covers the full width of the draw rectangle and is wider than
            // tall is taken as the main picture. An inset of 100 pixels in a 320 pixel draw keeps
            // its shape.
            if (!r.isEmpty() && r.ulx <= pair.drawRect.ulx && r.lrx >= pair.drawRect.lrx && origin == NoViewportOrigin &&
                r.width(true, true) > r.height(true, true)) {
                c = 1.0f / params.aspectRatioScale;
            }
        }

        d.interpViewTransforms[t] = d.viewTransforms[t];
        d.interpProjTransforms[t] = d.projTransforms[t];
        d.interpViewProjTransforms[t] = d.viewProjTransforms[t];
        if (w.debuggerCamera.enabled && projection.type == Projection::Type::Perspective &&
            sceneIndex == w.debuggerCamera.sceneIndex) {
            d.interpViewTransforms[t] = w.debuggerCamera.viewMatrix;
            d.interpProjTransforms[t] = w.debuggerCamera.projMatrix;
        }
        // Applied after the debugger camera has replaced the projection, so that the camera gets
        // the same horizontal correction as the game's view.
        scaleFirstColumn(d.interpProjTransforms[t], c);

        if (body != nullptr) {
            // Both blends run between the game's two views; only the weight differs. The prev
            // matrix is the view at prevFrameWeight, which gives the motion between two drawn
            // frames rather than between two game frames.
            d.interpViewTransforms[t] = body->lerp(params.curFrameWeight, *prevView, d.viewTransforms[t], true);
            d.prevViewTransforms[t] = body->lerp(params.prevFrameWeight, *prevView, d.viewTransforms[t], true);
            // Has to be a copy: the next assignment overwrites interpProjTransforms[t], and the
            // prev blend must still start from the unblended matrix.
            const float4x4 q = d.interpProjTransforms[t];
            if (body->interpolateLinear || body->interpolateRotation) {
                float4x4 p = *prevProj;
                // The stored previous projection is unscaled. Without the same factor the blend
                // would drift between two aspect ratios.
                scaleFirstColumn(p, c);
                d.interpProjTransforms[t] = lerpMatrix(p, q, params.curFrameWeight);
                d.prevProjTransforms[t] = lerpMatrix(p, q, params.prevFrameWeight);
            } else {
                // When the view neither moves linearly nor rotates between frames, the projection
                // is not blended either, and both results use the current one.
                d.prevProjTransforms[t] = q;
            }
        } else {
            // Without a match, the previous matrices equal the drawn ones, so the view shows no
            // motion.
            d.prevViewTransforms[t] = d.interpViewTransforms[t];
            d.prevProjTransforms[t] = d.interpProjTransforms[t];
        }
        // Multiplied again from the blended parts, which replaces the game's product copied in
        // process.
        d.interpViewProjTransforms[t] = mul(d.interpViewTransforms[t], d.interpProjTransforms[t]);
        d.prevViewProjTransforms[t] = mul(d.prevViewTransforms[t], d.prevProjTransforms[t]);
    }
}

// Covers all workloads, mapped or not and with or without a previous frame, since process fills
// interpViewProjTransforms in each case.
void ProjectionProcessor::upload(const ProcessParams &params) {
    const WorkloadRing &ring = *params.workloads;
    uploads.clear();
    for (uint32_t slot : params.curFrame->workloadIndices) {
        Workload &w = *ring[slot];
        addUpload(uploads, w.drawData.interpViewProjTransforms, w.drawData.viewProjTransforms.size(),
                  w.drawBuffers.pairs[DrawBuffers::ViewProjTransforms]);
    }
    uploader->submit(params.worker, uploads);
}

// Rebuilds three arrays that run index for index with worldTransforms, so a draw's transform index
// is valid in each of them. An unmatched transform is pushed with its current matrix and shows no
// motion.
void TransformProcessor::process(const ProcessParams &params) {
    const WorkloadRing &ring = *params.workloads;
    for (uint32_t slot : params.curFrame->workloadIndices) {
        DrawData &d = ring[slot]->drawData;
        d.interpWorldTransforms.clear();
        d.invTWorldTransforms.clear();
        d.prevWorldTransforms.clear();
        const GameFrameMap::WorkloadMap *wm = params.prevFrame != nullptr ? mappedEntry(*params.curFrame, slot) : nullptr;
        for (size_t i = 0; i < d.worldTransforms.size(); i++) {
            const float4x4 &current = d.worldTransforms[i];
            float4x4 interp = current, prevInterp = current;
            if (wm != nullptr && i < wm->transforms.size() && wm->transforms[i].matched) {
                const GameFrameMap::TransformMap &m = wm->transforms[i];
                const DrawData &pd = ring[wm->prevWorkloadIndex]->drawData;
                if (m.prevIndex < pd.worldTransforms.size()) {
                    const float4x4 &previous = pd.worldTransforms[m.prevIndex];
                    prevInterp = m.rigidBody.lerp(params.prevFrameWeight, previous, current, true);
                    interp = m.rigidBody.lerp(params.curFrameWeight, previous, current, true);
                }
            }
            d.interpWorldTransforms.push_back(interp);
            // Taken from the blended matrix, so that lighting follows the pose that is drawn.
            d.invTWorldTransforms.push_back(inverseTranspose(interp));
            d.prevWorldTransforms.push_back(prevInterp);
        }
    }
}

void TransformProcessor::upload(const ProcessParams &params) {
    const WorkloadRing &ring = *params.workloads;
    uploads.clear();
    for (uint32_t slot : params.curFrame->workloadIndices) {
        Workload &w = *ring[slot];
        DrawData &d = w.drawData;
        const size_t n = d.worldTransforms.size();
        // Without a previous frame the blended arrays are equal to worldTransforms, which can be
        // sent directly. The inverse transposes have no such source and come from process in both
        // cases.
        const bool interpolated = params.prevFrame != nullptr;
        addUpload(uploads, interpolated ? d.interpWorldTransforms : d.worldTransforms, n, w.drawBuffers.pairs[DrawBuffers::WorldTransforms]);
        addUpload(uploads, interpolated ? d.prevWorldTransforms : d.worldTransforms, n, w.drawBuffers.pairs[DrawBuffers::PrevWorldTransforms]);
        addUpload(uploads, d.invTWorldTransforms, n, w.drawBuffers.pairs[DrawBuffers::InvTWorldTransforms]);
    }
    uploader->submit(params.worker, uploads);
}

void LookAtProcessor::process(const ProcessParams &params) {
    if (params.prevFrame == nullptr) return;
    const WorkloadRing &ring = *params.workloads;
    for (uint32_t slot : params.curFrame->workloadIndices) {
        const GameFrameMap::WorkloadMap *wm = mappedEntry(*params.curFrame, slot);
        if (wm == nullptr) continue;
        DrawData &d = ring[slot]->drawData;
        // Starting from a copy leaves unmatched entries, and those beyond the map's list, at their
        // current value.
        d.interpLookAts = d.lookAts;
        const float remaining = 1.0f - params.curFrameWeight;
        for (size_t i = 0; i < d.interpLookAts.size() && i < wm->lookAts.size(); i++) {
            const GameFrameMap::LookAtMap &m = wm->lookAts[i];
            if (!m.matched) continue;
            // Steps back from the current value by the share of the motion still to come. With a
            // current component of 0.8, a delta of 0.2 and a weight of 0.25, the result is 0.8 -
            // 0.2 * 0.75 = 0.65.
            d.interpLookAts[i].x = d.lookAts[i].x - float3(m.deltaX[0], m.deltaX[1], m.deltaX[2]) * remaining;
            d.interpLookAts[i].y = d.lookAts[i].y - float3(m.deltaY[0], m.deltaY[1], m.deltaY[2]) * remaining;
        }
    }
}

void LookAtProcessor::upload(const ProcessParams &params) { uploadMapped(params, &DrawData::interpLookAts, DrawBuffers::LookAts); }

void TileProcessor::process(const ProcessParams &params) {
    if (params.prevFrame == nullptr) return;
    const WorkloadRing &ring = *params.workloads;
    for (uint32_t slot : params.curFrame->workloadIndices) {
        const GameFrameMap::WorkloadMap *wm = mappedEntry(*params.curFrame, slot);
        if (wm == nullptr) continue;
        DrawData &d = ring[slot]->drawData;
        d.interpRdpTiles = d.rdpTiles;
        const float t = params.curFrameWeight;
        for (size_t i = 0; i < d.interpRdpTiles.size() && i < wm->tiles.size(); i++) {
            const GameFrameMap::TileMap &m = wm->tiles[i];
            if (!m.matched) continue;
            RDPTile &tile = d.interpRdpTiles[i];
            float *coords[4] = {&tile.uls, &tile.ult, &tile.lrs, &tile.lrt};
            // The pointers lead into the copy, and each edge is written once, so the right side
            // still reads the current value. With an origin of 10, a current edge of 18 and a
            // weight of 0.25, the edge becomes 12.
            for (int k = 0; k < 4; k++) *coords[k] = m.origin[k] + (*coords[k] - m.origin[k]) * t;
        }
    }
}

void TileProcessor::upload(const ProcessParams &params) { uploadMapped(params, &DrawData::interpRdpTiles, DrawBuffers::RDPTiles); }

} // namespace Prism
