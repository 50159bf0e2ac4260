#include "prism/interpreter/game_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <xxhash.h>

namespace Prism {

namespace {

constexpr uint32_t NoIdentity = 0;
constexpr uint32_t AutomaticIdentity = 0xFFFFFFFFu;
constexpr float MaxFloat = FLT_MAX;
// Geometry-mode bits of texture-coordinate generation from the look-at vectors.
constexpr uint32_t TextureGenBoth = 0x20000 | 0x40000;

using IndexPairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The working lists of one matching thread: cleared, never freed, so a settled frame shape
// allocates nothing.
struct MatchScratch {
    std::vector<MatchCandidate> sceneCandidates;
    std::vector<bool> curScenesMatched, prevScenesMatched;
    std::vector<BufferUploader::Upload> uploads;
};
struct SceneScratch {
    CallHashMap curCallHashMap, prevCallHashMap;
    IndexPairs transformCheckSet, tileCheckSet, lookAtCheckSet;
    std::vector<MatchCandidate> transformCandidates;
};

// A stable merge sort over a per-thread buffer: std::stable_sort takes a new buffer every call.
template <typename T, typename Less> void stableSort(std::vector<T> &v, Less less) {
    const size_t n = v.size();
    if (n < 2) return;
    thread_local std::vector<T> scratch;
    scratch.resize(n);
    std::vector<T> *src = &v, *dst = &scratch;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(src->begin() + lo, src->begin() + mid, src->begin() + mid, src->begin() + hi, dst->begin() + lo, less);
        }
        std::swap(src, dst);
    }
    if (src != &v) std::copy(src->begin(), src->end(), v.begin());
}

template <typename T> void stableSort(std::vector<T> &v) { stableSort(v, std::less<T>()); }

template <typename T> bool inRange(const std::vector<T> &v, uint64_t i) { return i < v.size(); }

const Projection *projectionOf(const WorkloadRing &ring, const GameIndices::Projection &p) {
    const Workload &w = *ring[p.workloadIndex];
    if (p.framebufferPairIndex >= w.fbPairCount || p.framebufferPairIndex >= w.fbPairs.size()) return nullptr;
    const FramebufferPair &pair = w.fbPairs[p.framebufferPairIndex];
    if (p.projectionIndex >= pair.projectionCount || p.projectionIndex >= pair.projections.size()) return nullptr;
    return &pair.projections[p.projectionIndex];
}

// The matrix a projection uses from one of its workload's per-projection arrays; identity when
// the index lies outside it.
const float4x4 &projectionMatrix(const std::vector<float4x4> &matrices, uint32_t index) {
    static const float4x4 identity;
    return inRange(matrices, index) ? matrices[index] : identity;
}

const TransformGroup &groupOf(const DrawData &d, const std::vector<uint32_t> &groupIndices, uint32_t index) {
    static const TransformGroup none;
    if (!inRange(groupIndices, index) || !inRange(d.transformGroups, groupIndices[index])) return none;
    return d.transformGroups[groupIndices[index]];
}

const TransformGroup &worldGroup(const Workload &w, uint32_t t) {
    return groupOf(w.drawData, w.drawData.worldTransformGroupIndices, t);
}

const TransformGroup &viewProjGroup(const Workload &w, uint32_t t) {
    return groupOf(w.drawData, w.drawData.viewProjTransformGroupIndices, t);
}

void sortPairs(IndexPairs &pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// Vertices of world transform t: from its start to the next transform's start (the vertex count
// for the last). False when the draw data disagrees with itself.
bool vertexRange(const Workload &w, uint32_t t, uint32_t &start, uint32_t &count) {
    const DrawData &d = w.drawData;
    if (!inRange(d.worldTransformVertexStarts, t)) return false;
    start = d.worldTransformVertexStarts[t];
    const uint32_t end = t + 1 < d.worldTransformVertexStarts.size() ? d.worldTransformVertexStarts[t + 1] : d.vertexCount();
    if (end < start || end > d.positions.size() || end > d.texcoords.size()) return false;
    count = end - start;
    return true;
}

// Removes whole wrap periods from a texture-coordinate step across the wrap point. A wrap point
// of 0 or one that is not finite has no periods to remove.
float wrapCorrected(float delta, float wrap) {
    if (wrap == 0.0f || !std::isfinite(wrap)) return delta;
    if (std::fabs(delta) > 0.5f * wrap) delta -= std::round(delta / wrap) * wrap;
    return delta;
}

int64_t floorMod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// Emptied scenes keep their projection lists for the next frame of this thread, so rebuilding
// the scene lists does not allocate once their sizes have settled.
std::vector<GameScene> &spareScenes() {
    thread_local std::vector<GameScene> spare;
    return spare;
}

void recycleScenes(std::vector<GameScene> &scenes) {
    std::vector<GameScene> &spare = spareScenes();
    for (GameScene &scene : scenes) {
        scene.projections.clear();
        spare.push_back(std::move(scene));
    }
    scenes.clear();
}

GameScene &newScene(std::vector<GameScene> &scenes) {
    std::vector<GameScene> &spare = spareScenes();
    if (spare.empty()) return scenes.emplace_back();
    scenes.push_back(std::move(spare.back()));
    spare.pop_back();
    return scenes.back();
}

} // namespace

int32_t roundToInt32(float x) {
    if (std::isnan(x)) return 0;
    const float r = std::round(x);
    if (r >= 2147483648.0f) return INT32_MAX;
    if (r < -2147483648.0f) return INT32_MIN;
    return int32_t(r);
}

void GameFrame::set(const WorkloadRing &ring, const uint32_t *slots, uint32_t count) {
    matched = false;
    recycleScenes(perspectiveScenes);
    recycleScenes(orthographicScenes);
    workloadIndices.assign(slots, slots + count);
    for (uint32_t slot : workloadIndices) {
        const Workload &w = *ring[slot];
        for (uint32_t p = 0; p < w.fbPairCount && p < w.fbPairs.size(); p++) {
            const FramebufferPair &pair = w.fbPairs[p];
            for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
                std::vector<GameScene> *scenes = nullptr;
                switch (pair.projections[j].type) {
                case Projection::Type::Perspective: scenes = &perspectiveScenes; break;
                case Projection::Type::Orthographic: scenes = &orthographicScenes; break;
                default: continue;
                }
                const GameIndices::Projection index{slot, p, j};
                auto it = std::find_if(scenes->begin(), scenes->end(),
                                       [&](const GameScene &s) { return isSceneCompatible(ring, s, index); });
                GameScene &scene = it != scenes->end() ? *it : newScene(*scenes);
                scene.projections.push_back(index);
            }
        }
    }
    presetScene = PresetScene();
    for (const GameScene &scene : perspectiveScenes) {
        for (const GameIndices::Projection &index : scene.projections) {
            Workload &w = *ring[index.workloadIndex];
            Projection &projection = w.fbPairs[index.framebufferPairIndex].projections[index.projectionIndex];
            for (const interop::PointLight &light : w.pointLights) projection.addPointLight(light);
        }
    }
    // Four unmapped entries; their lists keep their storage for the next match.
    map.workloads.resize(4);
    for (GameFrameMap::WorkloadMap &wm : map.workloads) {
        wm.viewProjections.clear();
        wm.transforms.clear();
        wm.tiles.clear();
        wm.lookAts.clear();
        wm.prevTransformsMatched.clear();
        wm.prevTilesMatched.clear();
        wm.prevLookAtsMatched.clear();
        wm.prevWorkloadIndex = 0;
        wm.mapped = false;
    }
}

bool GameFrame::isDebuggerCameraEnabled(const WorkloadRing &ring) const {
    return std::any_of(workloadIndices.begin(), workloadIndices.end(),
                       [&](uint32_t slot) { return ring[slot]->debuggerCamera.enabled; });
}

bool GameFrame::areFramebufferPairsCompatible(const WorkloadRing &ring, const GameIndices::FramebufferPair &a,
                                              const GameIndices::FramebufferPair &b) const {
    if (a.workloadIndex == b.workloadIndex && a.framebufferPairIndex == b.framebufferPairIndex) return true;
    const FramebufferPair &pa = ring[a.workloadIndex]->fbPairs[a.framebufferPairIndex];
    const FramebufferPair &pb = ring[b.workloadIndex]->fbPairs[b.framebufferPairIndex];
    if ((pa.depthRead || pa.depthWrite) && (pb.depthRead || pb.depthWrite) && pa.depthImageAddress != pb.depthImageAddress) {
        return false;
    }
    return pa.colorImage.address == pb.colorImage.address && pa.colorImage.fmt == pb.colorImage.fmt &&
           pa.colorImage.siz == pb.colorImage.siz && pa.colorImage.width == pb.colorImage.width;
}

bool GameFrame::isSceneCompatible(const WorkloadRing &ring, const GameScene &scene,
                                  const GameIndices::Projection &projection) const {
    const GameIndices::Projection &first = scene.projections.front();
    if (!areFramebufferPairsCompatible(ring, {first.workloadIndex, first.framebufferPairIndex},
                                       {projection.workloadIndex, projection.framebufferPairIndex})) {
        return false;
    }
    const Projection *s = projectionOf(ring, first);
    const Projection *c = projectionOf(ring, projection);
    if (s == nullptr || c == nullptr) return false;
    const DrawData &sd = ring[first.workloadIndex]->drawData;
    const DrawData &cd = ring[projection.workloadIndex]->drawData;
    // A difference that is not a number does not reject.
    if (matrixDifference(projectionMatrix(sd.viewTransforms, s->transformsIndex),
                         projectionMatrix(cd.viewTransforms, c->transformsIndex)) > 1e-6f) {
        return false;
    }
    return !(matrixDifference(projectionMatrix(sd.projTransforms, s->transformsIndex),
                              projectionMatrix(cd.projTransforms, c->transformsIndex)) > 1e-6f);
}

void GameFrame::buildTransformIdMap(const Workload &workload, std::vector<std::pair<uint32_t, uint32_t>> &idMap,
                                    std::vector<uint32_t> &unidentified) const {
    idMap.clear();
    unidentified.clear();
    const uint32_t count = uint32_t(workload.drawData.worldTransformGroupIndices.size());
    for (uint32_t t = 0; t < count; t++) {
        const TransformGroup &g = worldGroup(workload, t);
        if (g.id == AutomaticIdentity) continue;
        if (g.id == NoIdentity) {
            unidentified.push_back(t);
        } else if (g.ordering == 0) {
            idMap.emplace_back(g.id, t);
        }
    }
    stableSort(idMap, [](const auto &a, const auto &b) { return a.first < b.first; });
}

uint64_t GameFrame::hashFromCall(const GameCall &call, uint32_t chain) const {
    const DrawCall &d = call.callDesc;
    const uint32_t words[7] = {d.colorCombiner[0], d.colorCombiner[1], d.otherModeL, d.otherModeH,
                               d.geometryMode,     d.triangleCount,    chain};
    uint8_t bytes[28];
    for (int i = 0; i < 7; i++) {
        for (int b = 0; b < 4; b++) bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    }
    return XXH3_64bits(bytes, sizeof(bytes));
}

void GameFrame::buildCallHashMap(uint32_t sceneProjectionIndex, const Workload &workload, const Projection &projection,
                                 CallHashMap &callHashMap) const {
    for (uint32_t k = 0; k < projection.gameCallCount && k < projection.gameCalls.size(); k++) {
        const DrawCall &call = projection.gameCalls[k].callDesc;
        uint32_t chain = 0;
        bool matchTransforms = false, matchTiles = false, compareTileHashes = false;
        for (uint32_t t = call.minTransformIndex; t <= call.maxTransformIndex; t++) {
            const TransformGroup &g = worldGroup(workload, t);
            chain = chain * 33 ^ g.id;
            matchTransforms |= (g.id != NoIdentity && g.id != AutomaticIdentity) ? (g.ordering == 1) : (g.id == AutomaticIdentity);
            matchTiles |= g.tileInterpolation != 0;
            compareTileHashes |= g.tileInterpolation == 2;
        }
        callHashMap.emplace_back(hashFromCall(projection.gameCalls[k], chain),
                                 GameCallMap::make(sceneProjectionIndex, k, matchTransforms, matchTiles, compareTileHashes));
    }
}

void GameFrame::matchTransform(Workload &cw, const Workload &pw, GameFrameMap::WorkloadMap &wm,
                               const GameFrameMap::WorkloadMap *prevEntry, uint32_t c, uint32_t p, ModifiedBuffers &modified) {
    DrawData &cd = cw.drawData;
    const DrawData &pd = pw.drawData;
    if (!inRange(wm.transforms, c) || !inRange(cd.worldTransforms, c) || !inRange(pd.worldTransforms, p) ||
        !inRange(wm.prevTransformsMatched, p)) {
        return;
    }
    GameFrameMap::TransformMap &b = wm.transforms[c];
    if (prevEntry != nullptr && inRange(prevEntry->transforms, p)) b.rigidBody = prevEntry->transforms[p].rigidBody;
    const float4x4 &C = cd.worldTransforms[c];
    const float4x4 &P = pd.worldTransforms[p];
    const TransformGroup &g = worldGroup(cw, c);
    b.rigidBody.updateLinear(P, C, g.positionInterpolation);
    b.rigidBody.updateAngular(P, C, g.rotationInterpolation, g.scaleInterpolation, g.skewInterpolation);
    b.rigidBody.updatePerspective(P, C, g.perspectiveInterpolation);
    b.rigidBody.updateDecomposition(C, g.decompose != 0);
    b.matched = true;
    b.prevIndex = p;
    wm.prevTransformsMatched[p] = true;

    uint32_t cStart = 0, cCount = 0, pStart = 0, pCount = 0;
    if (!vertexRange(cw, c, cStart, cCount) || !vertexRange(pw, p, pStart, pCount)) return;
    const bool sameCount = cCount == pCount;
    uint64_t hc = 0, hp = 0;
    if (g.vertexInterpolation != 0 || g.texcoordInterpolation == 2) {
        if (!sameCount) return;
        hc = XXH3_64bits(&cd.positions[cStart], sizeof(float3) * cCount);
        hp = XXH3_64bits(&pd.positions[pStart], sizeof(float3) * pCount);
        if (g.vertexInterpolation != 0 && hc != hp && cStart + cCount <= cd.positionDeltas.size()) {
            for (uint32_t i = 0; i < cCount; i++) cd.positionDeltas[cStart + i] = cd.positions[cStart + i] - pd.positions[pStart + i];
            modified.positionsModified = true;
        }
    }
    if (g.texcoordInterpolation != 0 && sameCount) {
        const uint64_t tc = XXH3_64bits(&cd.texcoords[cStart], sizeof(float2) * cCount);
        const uint64_t tp = XXH3_64bits(&pd.texcoords[pStart], sizeof(float2) * pCount);
        if ((g.texcoordInterpolation != 2 || hc == hp) && tc != tp && cCount != 0 &&
            cStart + cCount <= cd.texcoordDeltas.size()) {
            for (uint32_t i = 0; i < cCount; i++) {
                const float2 d = cd.texcoords[cStart + i] - pd.texcoords[pStart + i];
                cd.texcoordDeltas[cStart + i] = {wrapCorrected(d.x, cw.texcoordWrap.x), wrapCorrected(d.y, cw.texcoordWrap.y)};
            }
        }
        modified.texcoordsModified = true;
    }
}

void GameFrame::matchScene(const WorkloadRing &ring, const GameFrame &prev, const GameScene &curScene,
                           const GameScene &prevScene, std::array<ModifiedBuffers, 4> &workloadsModified, bool &tilesChanged,
                           bool &lookAtsChanged) {
    if (curScene.projections.empty() || prevScene.projections.empty()) return;
    thread_local SceneScratch s;
    s.curCallHashMap.clear();
    s.prevCallHashMap.clear();
    const GameIndices::Projection &c0 = curScene.projections.front();
    const GameIndices::Projection &p0 = prevScene.projections.front();
    Workload &cw = *ring[c0.workloadIndex];
    const Workload &pw = *ring[p0.workloadIndex];
    GameFrameMap::WorkloadMap &curWm = map.workloads[c0.workloadIndex];
    const GameFrameMap::WorkloadMap *prevEntry = nullptr;
    if (prev.matched && inRange(prev.map.workloads, p0.workloadIndex) && prev.map.workloads[p0.workloadIndex].mapped) {
        prevEntry = &prev.map.workloads[p0.workloadIndex];
    }

    // Current scene: enter the calls, and pair the scene's view with the previous scene's.
    bool haveFirstMatched = false;
    uint32_t firstMatched = 0;
    for (uint32_t i = 0; i < curScene.projections.size(); i++) {
        const GameIndices::Projection &ri = curScene.projections[i];
        const Projection *r = projectionOf(ring, ri);
        if (r == nullptr) continue;
        const Workload &rw = *ring[ri.workloadIndex];
        buildCallHashMap(i, rw, *r, s.curCallHashMap);
        if (!inRange(curWm.viewProjections, r->transformsIndex)) continue;
        GameFrameMap::ViewProjectionMap &e = curWm.viewProjections[r->transformsIndex];
        if (haveFirstMatched) {
            e = curWm.viewProjections[firstMatched];
            continue;
        }
        if (i >= prevScene.projections.size()) continue;
        const GameIndices::Projection &qi = prevScene.projections[i];
        const Projection *q = projectionOf(ring, qi);
        if (q == nullptr) continue;
        if (e.matched) {
            haveFirstMatched = true;
            firstMatched = r->transformsIndex;
            continue;
        }
        const Workload &qw = *ring[qi.workloadIndex];
        const TransformGroup &g = viewProjGroup(rw, r->transformsIndex);
        uint8_t position = 1, rotation = 1, scale = 1, skew = 1;
        bool decompose = false;
        if (g.id == NoIdentity || g.id == AutomaticIdentity) {
            e.matched = (g.id == AutomaticIdentity);
        } else {
            position = g.positionInterpolation;
            rotation = g.rotationInterpolation;
            scale = g.scaleInterpolation;
            skew = g.skewInterpolation;
            decompose = g.decompose != 0;
            e.matched = g.id == viewProjGroup(qw, q->transformsIndex).id;
        }
        if (!e.matched) {
            e.rigidBody = RigidBody();
            continue;
        }
        if (prevEntry != nullptr && inRange(prevEntry->viewProjections, q->transformsIndex)) {
            e.rigidBody = prevEntry->viewProjections[q->transformsIndex].rigidBody;
        }
        const float4x4 &V = projectionMatrix(rw.drawData.viewTransforms, r->transformsIndex);
        const float4x4 &U = projectionMatrix(qw.drawData.viewTransforms, q->transformsIndex);
        e.rigidBody.updateLinear(U, V, position);
        e.rigidBody.updateAngular(U, V, rotation, scale, skew);
        e.rigidBody.updateDecomposition(V, decompose);
        e.prevIndex = q->transformsIndex;
        haveFirstMatched = true;
        firstMatched = r->transformsIndex;
    }

    // Previous scene: only its calls.
    for (uint32_t i = 0; i < prevScene.projections.size(); i++) {
        const GameIndices::Projection &qi = prevScene.projections[i];
        if (const Projection *q = projectionOf(ring, qi)) buildCallHashMap(i, *ring[qi.workloadIndex], *q, s.prevCallHashMap);
    }
    auto byHash = [](const auto &a, const auto &b) { return a.first < b.first; };
    stableSort(s.curCallHashMap, byHash);
    stableSort(s.prevCallHashMap, byHash);

    // Pair calls of equal hash, collecting the transforms, tiles and look-ats they may share.
    s.transformCheckSet.clear();
    s.tileCheckSet.clear();
    s.lookAtCheckSet.clear();
    auto designate = [&](const GameScene &scene, GameCallMap m, const Workload *&w) -> const GameCall * {
        const uint32_t pi = m.projectionIndex();
        if (pi >= scene.projections.size()) return nullptr;
        const Projection *projection = projectionOf(ring, scene.projections[pi]);
        if (projection == nullptr || m.callIndex() >= projection->gameCallCount) return nullptr;
        w = ring[scene.projections[pi].workloadIndex];
        return &projection->gameCalls[m.callIndex()];
    };
    auto lookAtIndex = [](const Workload &w, const GameCall &call, uint32_t &index) {
        const DrawData &d = w.drawData;
        if (!inRange(d.faceIndices, call.faceIndexStart) || !inRange(d.lookAtIndices, d.faceIndices[call.faceIndexStart])) {
            return false;
        }
        index = d.lookAtIndices[d.faceIndices[call.faceIndexStart]] >> 2;
        return true;
    };
    auto prevBegin = s.prevCallHashMap.begin();
    for (const auto &[key, C] : s.curCallHashMap) {
        prevBegin = std::lower_bound(prevBegin, s.prevCallHashMap.end(), std::make_pair(key, GameCallMap{}), byHash);
        for (auto it = prevBegin; it != s.prevCallHashMap.end() && it->first == key; ++it) {
            const GameCallMap P = it->second;
            const Workload *ccw = nullptr, *pcw = nullptr;
            const GameCall *ccall = designate(curScene, C, ccw);
            const GameCall *pcall = designate(prevScene, P, pcw);
            if (ccall == nullptr || pcall == nullptr) continue;
            const DrawCall &cc = ccall->callDesc;
            const DrawCall &pc = pcall->callDesc;
            const int32_t n = int32_t(cc.maxTransformIndex) - int32_t(cc.minTransformIndex) + 1;
            const int32_t pn = int32_t(pc.maxTransformIndex) - int32_t(pc.minTransformIndex) + 1;
            if (n == pn && C.matchTransforms() && P.matchTransforms() && n > 0) {
                for (int32_t k = 0; k < n; k++) {
                    const uint32_t ct = cc.minTransformIndex + k, pt = pc.minTransformIndex + k;
                    const TransformGroup &gc = worldGroup(*ccw, ct);
                    const TransformGroup &gp = worldGroup(*pcw, pt);
                    if (gc.id == gp.id && (gc.id == AutomaticIdentity || (gc.id != NoIdentity && gc.ordering == 1))) {
                        s.transformCheckSet.emplace_back(ct, pt);
                    }
                }
            }
            if (cc.tileCount == pc.tileCount && C.matchTiles() && P.matchTiles() && cc.tileCount != 0) {
                const bool compare = C.compareTileHashes() && P.compareTileHashes();
                for (uint32_t k = 0; k < cc.tileCount; k++) {
                    const uint32_t ct = cc.tileIndex + k, pt = pc.tileIndex + k;
                    if (compare) {
                        if (!inRange(ccw->drawData.callTiles, ct) || !inRange(pcw->drawData.callTiles, pt)) continue;
                        if (ccw->drawData.callTiles[ct].tmemHashOrID != pcw->drawData.callTiles[pt].tmemHashOrID) continue;
                    }
                    s.tileCheckSet.emplace_back(ct, pt);
                }
            }
            uint32_t cl = 0, pl = 0;
            if ((cc.geometryMode & TextureGenBoth) == TextureGenBoth && (pc.geometryMode & TextureGenBoth) == TextureGenBoth &&
                lookAtIndex(*ccw, *ccall, cl) && lookAtIndex(*pcw, *pcall, pl)) {
                s.lookAtCheckSet.emplace_back(cl, pl);
            }
        }
    }
    sortPairs(s.transformCheckSet);
    sortPairs(s.tileCheckSet);
    sortPairs(s.lookAtCheckSet);

    // Transforms by score, lowest first.
    const DrawData &cd = cw.drawData;
    const DrawData &pd = pw.drawData;
    s.transformCandidates.clear();
    const Projection *c0p = projectionOf(ring, c0);
    const Projection *p0p = projectionOf(ring, p0);
    const float4x4 &CVP = projectionMatrix(cd.viewProjTransforms, c0p != nullptr ? c0p->transformsIndex : 0);
    const float4x4 &PVP = projectionMatrix(pd.viewProjTransforms, p0p != nullptr ? p0p->transformsIndex : 0);
    for (const auto &[ct, pt] : s.transformCheckSet) {
        if (!inRange(cd.worldTransforms, ct) || !inRange(pd.worldTransforms, pt)) continue;
        const RigidBody *body = (prevEntry != nullptr && inRange(prevEntry->transforms, pt)) ? &prevEntry->transforms[pt].rigidBody : nullptr;
        const TransformMatchResult r = computeTransformMatch(cd.worldTransforms[ct], CVP, pd.worldTransforms[pt], PVP, body);
        if (!r.valid) continue;
        float score = 0.0f;
        for (float part : {r.translationDistance, r.rotationDifference, r.projectedDistance}) {
            if (part < MaxFloat) score += part;
        }
        s.transformCandidates.push_back({ct, pt, score});
    }
    stableSort(s.transformCandidates);
    ModifiedBuffers modified;
    for (const MatchCandidate &m : s.transformCandidates) {
        if (!inRange(curWm.transforms, m.currentIndex) || !inRange(curWm.prevTransformsMatched, m.previousIndex)) continue;
        if (curWm.transforms[m.currentIndex].matched || curWm.prevTransformsMatched[m.previousIndex]) continue;
        matchTransform(cw, pw, curWm, prevEntry, m.currentIndex, m.previousIndex, modified);
    }
    if (modified.any()) workloadsModified[c0.workloadIndex] |= modified;

    // Tiles: carry the scroll step along, keeping it across a wrap of the tile's mask.
    for (const auto &[ct, pt] : s.tileCheckSet) {
        if (!inRange(curWm.tiles, ct) || !inRange(curWm.prevTilesMatched, pt) || !inRange(cd.rdpTiles, ct) ||
            !inRange(pd.rdpTiles, pt)) {
            continue;
        }
        GameFrameMap::TileMap &m = curWm.tiles[ct];
        const RDPTile &A = cd.rdpTiles[ct];
        const RDPTile &B = pd.rdpTiles[pt];
        if (m.matched || curWm.prevTilesMatched[pt]) continue;
        if (A.fmt != B.fmt || A.siz != B.siz || A.stride != B.stride || A.masks != B.masks || A.maskt != B.maskt ||
            A.cms != B.cms || A.cmt != B.cmt || !(A.shifts == B.shifts) || !(A.shiftt == B.shiftt)) {
            continue;
        }
        if (prevEntry != nullptr && inRange(prevEntry->tiles, pt)) m = prevEntry->tiles[pt];
        const float a4[4] = {A.uls, A.ult, A.lrs, A.lrt};
        const float b4[4] = {B.uls, B.ult, B.lrs, B.lrt};
        bool moved = false;
        for (int x = 0; x < 4; x++) {
            const bool sAxis = (x % 2) == 0;
            const int64_t mask = sAxis ? A.masks : A.maskt;
            const uint32_t clamp = sAxis ? A.cms : A.cmt;
            const float d = a4[x] - b4[x];
            const float old = m.delta[x];
            const int64_t a = roundToInt32(a4[x]);
            const int64_t b = roundToInt32(b4[x] + old);
            const bool same = clamp == 0 && (mask == 0 ? a == b : floorMod(a, 4 * mask) == floorMod(b, 4 * mask));
            m.origin[x] = a4[x] - old;
            m.delta[x] = (same || std::fabs(d) >= 2.0f * float(mask)) ? old : d;
            moved |= d != 0.0f;
        }
        m.matched = true;
        curWm.prevTilesMatched[pt] = true;
        tilesChanged |= moved;
    }

    // Look-ats: the step of both directions.
    for (const auto &[cl, pl] : s.lookAtCheckSet) {
        if (!inRange(curWm.lookAts, cl) || !inRange(curWm.prevLookAtsMatched, pl) || !inRange(cd.lookAts, cl) ||
            !inRange(pd.lookAts, pl)) {
            continue;
        }
        GameFrameMap::LookAtMap &m = curWm.lookAts[cl];
        if (m.matched || curWm.prevLookAtsMatched[pl]) continue;
        m.matched = true;
        const float3 dx = cd.lookAts[cl].x - pd.lookAts[pl].x;
        const float3 dy = cd.lookAts[cl].y - pd.lookAts[pl].y;
        const float deltaX[4] = {dx.x, dx.y, dx.z, 0.0f}, deltaY[4] = {dy.x, dy.y, dy.z, 0.0f};
        std::memcpy(m.deltaX, deltaX, sizeof(deltaX));
        std::memcpy(m.deltaY, deltaY, sizeof(deltaY));
        curWm.prevLookAtsMatched[pl] = true;
        lookAtsChanged = true;
    }
}

void GameFrame::match(RenderWorker *worker, const WorkloadRing &ring, const GameFrame &prev, BufferUploader *uploader,
                      bool &velocitiesUploaded, bool &tilesChanged, bool &lookAtsChanged) {
    thread_local MatchScratch s;
    tilesChanged = false;
    lookAtsChanged = false;
    matched = true;
    std::array<ModifiedBuffers, 4> workloadsModified{};
    map.workloads.resize(4);

    for (size_t i = 0; i < workloadIndices.size() && i < prev.workloadIndices.size(); i++) {
        const uint32_t c = workloadIndices[i], p = prev.workloadIndices[i];
        Workload &cw = *ring[c];
        const Workload &pw = *ring[p];
        GameFrameMap::WorkloadMap &wm = map.workloads[c];
        wm.prevWorkloadIndex = p;
        wm.mapped = true;
        wm.viewProjections.assign(cw.drawData.viewProjTransforms.size(), {});
        wm.transforms.assign(cw.drawData.worldTransforms.size(), {});
        wm.tiles.assign(cw.drawData.rdpTiles.size(), {});
        wm.lookAts.assign(cw.drawData.lookAts.size(), {});
        wm.prevTransformsMatched.assign(pw.drawData.worldTransforms.size(), false);
        wm.prevTilesMatched.assign(pw.drawData.rdpTiles.size(), false);
        wm.prevLookAtsMatched.assign(pw.drawData.lookAts.size(), false);
        buildTransformIdMap(cw, cw.transformIdMap, cw.unidentifiedTransforms);
        const GameFrameMap::WorkloadMap *prevEntry =
            (prev.matched && inRange(prev.map.workloads, p) && prev.map.workloads[p].mapped) ? &prev.map.workloads[p] : nullptr;

        // The k-th transform of an id now pairs with the k-th of that id before.
        ModifiedBuffers modified;
        auto ci = cw.transformIdMap.begin();
        auto pi = pw.transformIdMap.begin();
        while (ci != cw.transformIdMap.end() && pi != pw.transformIdMap.end()) {
            if (ci->first < pi->first) {
                ++ci;
            } else if (pi->first < ci->first) {
                ++pi;
            } else {
                matchTransform(cw, pw, wm, prevEntry, ci->second, pi->second, modified);
                ++ci;
                ++pi;
            }
        }
        if (modified.any()) workloadsModified[c] |= modified;
        for (uint32_t t : cw.unidentifiedTransforms) {
            if (inRange(wm.transforms, t)) wm.transforms[t] = {};
        }
    }

    auto matchScenes = [&](const std::vector<GameScene> &curScenes, const std::vector<GameScene> &prevScenes) {
        s.sceneCandidates.clear();
        for (uint32_t i = 0; i < curScenes.size(); i++) {
            const GameIndices::Projection &ci = curScenes[i].projections.front();
            const Projection *cp = projectionOf(ring, ci);
            const DrawData &cd = ring[ci.workloadIndex]->drawData;
            for (uint32_t j = 0; j < prevScenes.size(); j++) {
                const GameIndices::Projection &pj = prevScenes[j].projections.front();
                const Projection *pp = projectionOf(ring, pj);
                if (cp == nullptr || pp == nullptr) continue;
                const DrawData &pd = ring[pj.workloadIndex]->drawData;
                float score = matrixDifference(projectionMatrix(cd.projTransforms, cp->transformsIndex),
                                               projectionMatrix(pd.projTransforms, pp->transformsIndex));
                score += matrixDifference(projectionMatrix(cd.viewTransforms, cp->transformsIndex),
                                          projectionMatrix(pd.viewTransforms, pp->transformsIndex));
                s.sceneCandidates.push_back({i, j, score});
            }
        }
        s.curScenesMatched.assign(curScenes.size(), false);
        s.prevScenesMatched.assign(prevScenes.size(), false);
        stableSort(s.sceneCandidates);
        for (const MatchCandidate &m : s.sceneCandidates) {
            if (s.curScenesMatched[m.currentIndex] || s.prevScenesMatched[m.previousIndex]) continue;
            matchScene(ring, prev, curScenes[m.currentIndex], prevScenes[m.previousIndex], workloadsModified, tilesChanged,
                       lookAtsChanged);
            s.curScenesMatched[m.currentIndex] = true;
            s.prevScenesMatched[m.previousIndex] = true;
        }
    };
    matchScenes(perspectiveScenes, prev.perspectiveScenes);
    matchScenes(orthographicScenes, prev.orthographicScenes);

    velocitiesUploaded = false;
    s.uploads.clear();
    for (uint32_t slot = 0; slot < workloadsModified.size(); slot++) {
        const ModifiedBuffers &m = workloadsModified[slot];
        Workload &w = *ring[slot];
        auto add = [&](const void *data, size_t floats, uint32_t pair) {
            BufferUploader::Upload u;
            u.data = data;
            u.begin = 0;
            u.end = floats;
            u.stride = sizeof(float);
            u.bufferFlags = rhi::RenderBufferFlag::FORMATTED;
            u.formats = {rhi::RenderFormat::R32_FLOAT};
            u.bufferPair = &w.drawBuffers.pairs[pair];
            s.uploads.push_back(std::move(u));
        };
        if (m.positionsModified) add(w.drawData.positionDeltas.data(), w.drawData.positionDeltas.size() * 3, DrawBuffers::PositionDeltas);
        if (m.texcoordsModified) add(w.drawData.texcoordDeltas.data(), w.drawData.texcoordDeltas.size() * 2, DrawBuffers::TexcoordDeltas);
    }
    if (std::none_of(workloadsModified.begin(), workloadsModified.end(), [](const ModifiedBuffers &m) { return m.any(); })) return;
    uploader->submit(worker, s.uploads);
    velocitiesUploaded = true;
}

} // namespace Prism
