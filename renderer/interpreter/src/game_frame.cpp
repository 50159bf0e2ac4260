/*
 * Sorts the projections of a frame's workloads into scenes and then pairs its views, transforms,
 * tiles and look-ats with those of the frame before, recording the step between both halves of a
 * pair. GameFrame::set has to run first, because it builds the scene lists and empties the map
 * that GameFrame::match fills. Matching goes from certain to uncertain: transforms with equal
 * group ids first, then whole scenes by how little their matrices differ, then the calls inside
 * two paired scenes by hash. The matched flags in the map are shared by these stages, so whatever
 * an early stage has claimed is closed to the later ones. Position and texture-coordinate deltas
 * are written into the current workloads and handed to the uploader at the end. The working lists
 * are thread-local and keep their storage between frames.
 */
#include "prism/interpreter/game_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <xxhash.h>

#include "pairing_blocks.h"

namespace Prism {

namespace {

constexpr uint32_t NoIdentity = 0;
// Transforms with this id are left out of the id map and are paired by score inside matched
// scenes.
constexpr uint32_t AutomaticIdentity = 0xFFFFFFFFu;
// Also the limit in candidateScore: a score part that is not below it is left out of the sum.
constexpr float MaxFloat = FLT_MAX;
// Geometry-mode bits of texture-coordinate generation from the look-at vectors.
constexpr uint32_t TextureGenBoth = 0x20000 | 0x40000;

using IndexPairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The working lists of one matching thread: cleared, never freed, so a settled frame shape
// allocates nothing.
struct MatchScratch {
    std::vector<MatchCandidate> sceneCandidates;
    // One flag per scene index, so that a scene is paired at most once on either side.
    std::vector<bool> curScenesMatched, prevScenesMatched;
    std::vector<BufferUploader::Upload> uploads;
};
// A call of a hash bucket, found in its scene.
struct BucketCall {
    const Workload *workload;
    const GameCall *call;
    GameCallMap entry;
};

// One transform, tile or look-at a call of a large bucket brings: the key of the block it falls
// in (a, b, c), its side (0 current, 1 previous), its class within the block and its index.
struct BlockMember {
    // For transforms a is the number of transforms in the call, b the position within the call and
    // c the group id. For tiles a is the tile count, b the position and c the texture hash, or 0
    // where no hash is compared.
    uint32_t a, b;
    uint64_t c;
    uint8_t side, cls;
    uint32_t index;
    // The key fields come first, so after sorting all members of one block are neighbours and
    // forEachRun can cut them out as a single run.
    bool operator<(const BlockMember &o) const {
        return std::tie(a, b, c, side, cls, index) < std::tie(o.a, o.b, o.c, o.side, o.cls, o.index);
    }
};

// A transform prepared for scoring against many others.
struct PreparedTransform {
    TransformMatchPoint point;
    float3 predicted;   // previous transforms: where they are expected now
    bool bounded = false; // its pairs score at least their distance along an axis (see below)
    // The entry is valid while this equals SceneScratch::stamp. That counter skips 0, so a new
    // entry counts as not prepared.
    uint32_t stamp = 0;
};

// A large transform block's previous transforms ordered along one axis of their predicted
// positions; those the bound does not hold for are scored with every current transform.
struct AxisOrder {
    int axis = 0;
    // Pairs of coordinate and previous transform index, sorted, so that a binary search finds
    // where a current transform falls.
    std::vector<std::pair<float, uint32_t>> along;
    std::vector<uint32_t> always;
};

// The standard heap functions keep the greatest element on top, so the comparison is turned round
// to bring up the lowest score.
struct ScoredPair {
    float score;
    uint32_t previous;
    // Min-heap order: the lower score, then the lower index, on top.
    bool operator<(const ScoredPair &o) const { return score != o.score ? score > o.score : previous > o.previous; }
};

// One current transform of a large block, scoring its pairs outward along the block's axis.
struct TransformStream {
    uint32_t block = 0, current = 0;
    float coordinate = 0.0f;
    // A side is used up when below is -1 or above equals the length of the axis order.
    int64_t below = -1, above = 0; // next positions in the axis order, moving down and up
    std::vector<ScoredPair> scored; // heap of the pairs scored and not yet dismissed
};

// One offer in the heap that all streams and the listed candidates share. The stream field names
// who made the offer and takes no part in the order.
struct StreamEntry {
    float score;
    uint32_t current, previous, stream;
    // Min-heap order: (score, current, previous) ascending on top.
    bool operator<(const StreamEntry &o) const {
        if (score != o.score) return score > o.score;
        if (current != o.current) return current > o.current;
        return previous > o.previous;
    }
};

// One instance per thread serves scene after scene, so each list has to be cleared before it is
// filled. The axis orders and streams only grow. How many of them are in use is counted in
// pairScoredBlocks, and entries past that count are left over from earlier scenes.
struct SceneScratch {
    CallHashMap curCallHashMap, prevCallHashMap;
    IndexPairs transformCheckSet, tileCheckSet, lookAtCheckSet;
    std::vector<MatchCandidate> transformCandidates;
    // Buckets of many calls.
    std::vector<BucketCall> curCalls, prevCalls;
    // Filled twice per bucket, first with transforms and then with tiles.
    std::vector<BlockMember> members;
    PairBlockPool transformBlocks, tileBlocks, lookAtBlocks;
    IndexPairs order;
    std::vector<PreparedTransform> curPrepared, prevPrepared;
    // Raising it by one makes every prepared entry stale without touching the entries.
    uint32_t stamp = 0; // prepared entries of the current scene carry it
    std::vector<AxisOrder> axisOrders;
    std::vector<TransformStream> streams;
    std::vector<StreamEntry> heap;
};



// A stable merge sort over a per-thread buffer: std::stable_sort takes a new buffer every call.
template <typename T, typename Less> void stableSort(std::vector<T> &v, Less less) {
    // Sorts bottom up: runs of 1 are merged into runs of 2, then 4 and so on, going back and forth
    // between the vector and the buffer. std::merge takes from the left run on a tie, which keeps
    // equal elements in their order.
    const size_t n = v.size();
    if (n < 2) return;
    thread_local std::vector<T> scratch;
    scratch.resize(n);
    std::vector<T> *src = &v, *dst = &scratch;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are cut to n. With n = 5 and width = 2 the last step has lo = 4, mid = 5
            // and hi = 5, so the right run is empty and the merge just copies the leftover
            // element.
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(src->begin() + lo, src->begin() + mid, src->begin() + mid, src->begin() + hi, dst->begin() + lo, less);
        }
        std::swap(src, dst);
    }
    // After an odd number of passes the result lies in the buffer. For n = 5 the widths 1, 2 and 4
    // make three passes, so it is copied back; for n = 4 two passes end in the vector itself.
    if (src != &v) std::copy(src->begin(), src->end(), v.begin());
}

template <typename T> void stableSort(std::vector<T> &v) { stableSort(v, std::less<T>()); }

template <typename T> bool inRange(const std::vector<T> &v, uint64_t i) { return i < v.size(); }

// Tests each index against both the count in use and the real length of the vector, and gives null
// when either is exceeded. The workload index is not tested, so it must be a valid ring slot.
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
    // Static because a reference is returned and has to outlive the call.
    static const float4x4 identity;
    return inRange(matrices, index) ? matrices[index] : identity;
}

// Goes from transform index to group index to group. If either step leaves its array, the result
// is a shared default group, so callers can read the fields without a test.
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

// Different call pairs often list the same two indices, so duplicates are removed. The ascending
// order matters too: for tiles and look-ats it decides which current index chooses first and which
// previous index it is offered first.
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
    // With starts 0, 4, 10 and 12 vertices, transform 1 covers 4 to 9 (count 6) and transform 2
    // covers 10 and 11 (count 2).
    const uint32_t end = t + 1 < d.worldTransformVertexStarts.size() ? d.worldTransformVertexStarts[t + 1] : d.vertexCount();
    // The caller reads positions and texture coordinates through the same range, so the end must
    // fit in both arrays. An empty range passes with a count of 0.
    if (end < start || end > d.positions.size() || end > d.texcoords.size()) return false;
    count = end - start;
    return true;
}

// Removes whole wrap periods from a texture-coordinate step across the wrap point. A wrap point
// of 0 or one that is not finite has no periods to remove.
float wrapCorrected(float delta, float wrap) {
    if (wrap == 0.0f || !std::isfinite(wrap)) return delta;
    // With a wrap of 32, a step of 31 is over 16 and rounds to one period, leaving -1, the short
    // way across the wrap point. A step of 10 stays as it is.
    if (std::fabs(delta) > 0.5f * wrap) delta -= std::round(delta / wrap) * wrap;
    return delta;
}

// The % operator keeps the sign of the dividend, so a second round is needed to land in 0 to m -
// 1: for a = -1 and m = 128 the result is 127. m must not be 0; takeTile tests the mask before
// calling.
int64_t floorMod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// Emptied scenes keep their projection lists for the next frame of this thread, so rebuilding
// the scene lists does not allocate once their sizes have settled.
std::vector<GameScene> &spareScenes() {
    thread_local std::vector<GameScene> spare;
    return spare;
}

// Clears the projections but keeps their storage, then moves each scene to the spare list. Scenes
// taken from there by newScene therefore start with no projections.
void recycleScenes(std::vector<GameScene> &scenes) {
    std::vector<GameScene> &spare = spareScenes();
    for (GameScene &scene : scenes) {
        scene.projections.clear();
        spare.push_back(std::move(scene));
    }
    scenes.clear();
}

// The reference holds only until the list grows again. The caller must add a projection straight
// away, because isSceneCompatible and the scene matching read the front one without a test.
GameScene &newScene(std::vector<GameScene> &scenes) {
    std::vector<GameScene> &spare = spareScenes();
    if (spare.empty()) return scenes.emplace_back();
    scenes.push_back(std::move(spare.back()));
    spare.pop_back();
    return scenes.back();
}

// The look-at record a call's first vertex uses.
bool lookAtIndexOf(const Workload &w, const GameCall &call, uint32_t &index) {
    const DrawData &d = w.drawData;
    if (!inRange(d.faceIndices, call.faceIndexStart) || !inRange(d.lookAtIndices, d.faceIndices[call.faceIndexStart])) {
        return false;
    }
    // The two low bits are not part of the index: a stored 13 gives record 3.
    index = d.lookAtIndices[d.faceIndices[call.faceIndexStart]] >> 2;
    return true;
}

// Groups with an id of their own and ordering 0 are paired through the id map instead, so a
// current transform takes one route or the other. pairCalls spells out the same condition, and
// both must agree or large buckets would give other pairs than small ones.
bool takesPartInOrdering(const TransformGroup &g) {
    return g.id == AutomaticIdentity || (g.id != NoIdentity && g.ordering == 1);
}

// Finishes the block added last: empty ones are dropped, small ones listed pair by pair.
void keepOrList(PairBlockPool &pool, IndexPairs &listed) {
    PairBlock &b = *(pool.end() - 1);
    // Several calls can bring the same index. Duplicates go before the size test, so that the
    // limit is compared with the number of distinct pairs.
    sortUnique(b.current);
    sortUnique(b.previous);
    if (b.current.empty() || b.previous.empty()) {
        pool.dropLast();
    } else if (b.pairCount() <= GameFrame::listedPairLimit) {
        for (uint32_t c : b.current) {
            for (uint32_t p : b.previous) listed.emplace_back(c, p);
        }
        // Dropped only after the loops, since b refers to the block inside the pool.
        pool.dropLast();
    }
}

// Runs of equal members in [begin, end) under `same`.
template <typename Same, typename Each>
void forEachRun(const std::vector<BlockMember> &m, size_t begin, size_t end, Same same, Each each) {
    // Hands out half-open ranges [i, j). Members are compared with the first of their run, so
    // equal ones must already be neighbours, which the sort before each use ensures.
    for (size_t i = begin; i < end;) {
        size_t j = i + 1;
        while (j < end && same(m[i], m[j])) j++;
        each(i, j);
        i = j;
    }
}

// The transforms, tiles and look-ats that every current call of one hash bucket may share with
// every previous call of it, as complete blocks: the same pairs the calls give pair by pair.
void addBucketBlocks(SceneScratch &s) {
    // The position in this array is the side number stored in the members: 0 current, 1 previous.
    const std::vector<BucketCall> *sides[2] = {&s.curCalls, &s.prevCalls};

    // Transforms: the k-th transforms of calls with n transforms each, of one group id.
    s.members.clear();
    for (uint8_t side = 0; side < 2; side++) {
        for (const BucketCall &c : *sides[side]) {
            if (!c.entry.matchTransforms()) continue;
            const DrawCall &d = c.call->callDesc;
            // Signed, so a call whose last index lies below its first gives zero or less and adds
            // nothing. A call with transforms 5 to 7 gives n = 3 and the members k = 0, 1, 2.
            const int32_t n = int32_t(d.maxTransformIndex) - int32_t(d.minTransformIndex) + 1;
            for (int32_t k = 0; k < n; k++) {
                const uint32_t t = d.minTransformIndex + k;
                const TransformGroup &g = worldGroup(*c.workload, t);
                // Only the current side is asked about its ordering, as in pairCalls. A previous
                // transform just needs an id, and the key then joins equal ids.
                if (side == 0 ? takesPartInOrdering(g) : g.id != NoIdentity) s.members.push_back({uint32_t(n), uint32_t(k), g.id, side, 0, t});
            }
        }
    }
    // Sorting costs far less than visiting every pair of calls: each run of equal keys becomes one
    // block, which stands for all its pairs without listing them.
    std::sort(s.members.begin(), s.members.end());
    forEachRun(
        s.members, 0, s.members.size(), [](const BlockMember &x, const BlockMember &y) { return x.a == y.a && x.b == y.b && x.c == y.c; },
        [&](size_t i, size_t j) {
            PairBlock &b = s.transformBlocks.add();
            for (size_t k = i; k < j; k++) (s.members[k].side == 0 ? b.current : b.previous).push_back(s.members[k].index);
            keepOrList(s.transformBlocks, s.transformCheckSet);
        });

    // Tiles: the k-th tiles of calls with n tiles each. Class 0 is not compared by texture; 1 is,
    // with its texture hash as c; 2 would be but has no draw-call tile, so pairs only uncompared.
    s.members.clear();
    for (uint8_t side = 0; side < 2; side++) {
        for (const BucketCall &c : *sides[side]) {
            const DrawCall &d = c.call->callDesc;
            if (!c.entry.matchTiles() || d.tileCount == 0) continue;
            const std::vector<DrawCallTile> &callTiles = c.workload->drawData.callTiles;
            for (uint32_t k = 0; k < d.tileCount; k++) {
                const uint32_t t = d.tileIndex + k;
                uint8_t cls = 0;
                uint64_t hash = 0;
                // Textures are compared only when both calls ask for it, so each member carries
                // its own call's wish as a class and the blocks below combine the two sides.
                if (c.entry.compareTileHashes()) {
                    cls = inRange(callTiles, t) ? 1 : 2;
                    if (cls == 1) hash = callTiles[t].tmemHashOrID;
                }
                s.members.push_back({d.tileCount, k, hash, side, cls, t});
            }
        }
    }
    std::sort(s.members.begin(), s.members.end());
    forEachRun(
        s.members, 0, s.members.size(), [](const BlockMember &x, const BlockMember &y) { return x.a == y.a && x.b == y.b; },
        [&](size_t i, size_t j) {
            // Uncompared pairs: current tiles without the comparison with every previous tile, and
            // current tiles with it with previous tiles without it.
            PairBlock &open = s.tileBlocks.add();
            for (size_t k = i; k < j; k++) {
                const BlockMember &m = s.members[k];
                if (m.side == 0 && m.cls == 0) open.current.push_back(m.index);
                if (m.side == 1) open.previous.push_back(m.index);
            }
            keepOrList(s.tileBlocks, s.tileCheckSet);
            // Starts from a newly added block, because keepOrList may have dropped the one before.
            // Current tiles of class 2 belong here too: against a previous tile that does not
            // compare, their missing texture plays no part.
            PairBlock &half = s.tileBlocks.add();
            for (size_t k = i; k < j; k++) {
                const BlockMember &m = s.members[k];
                if (m.side == 0 && m.cls != 0) half.current.push_back(m.index);
                if (m.side == 1 && m.cls == 0) half.previous.push_back(m.index);
            }
            keepOrList(s.tileBlocks, s.tileCheckSet);
            // Compared pairs: the same texture on both sides.
            forEachRun(
                s.members, i, j, [](const BlockMember &x, const BlockMember &y) { return x.c == y.c; },
                [&](size_t h, size_t e) {
                    PairBlock &same = s.tileBlocks.add();
                    for (size_t k = h; k < e; k++) {
                        const BlockMember &m = s.members[k];
                        // Members of class 0 and 2 carry the hash 0 and could share a run with a
                        // real hash of 0, so the class is tested again.
                        if (m.cls == 1) (m.side == 0 ? same.current : same.previous).push_back(m.index);
                    }
                    keepOrList(s.tileBlocks, s.tileCheckSet);
                });
        });

    // Look-ats of calls generating texture coordinates from them.
    PairBlock &b = s.lookAtBlocks.add();
    // Look-ats have no position within the call, so the whole bucket forms one block.
    for (uint8_t side = 0; side < 2; side++) {
        for (const BucketCall &c : *sides[side]) {
            uint32_t l = 0;
            // Both mode bits must be set; one alone does not count.
            if ((c.call->callDesc.geometryMode & TextureGenBoth) == TextureGenBoth && lookAtIndexOf(*c.workload, *c.call, l)) {
                (side == 0 ? b.current : b.previous).push_back(l);
            }
        }
    }
    keepOrList(s.lookAtBlocks, s.lookAtCheckSet);
}

// A prepared transform's pairs score at least their distance along an axis (less a margin for
// rounding) when its position is finite and not huge, and its axes are unit length.
bool boundedPosition(const float3 &v) {
    // A comparison with NaN is false, so NaN is refused here along with infinity and huge values.
    // Below the limit two coordinates differ by at most 2e18, whose square of 4e36 still fits in a
    // float.
    return std::fabs(v.x) <= 1e18f && std::fabs(v.y) <= 1e18f && std::fabs(v.z) <= 1e18f;
}

bool unitAxes(const TransformMatchPoint &p) {
    for (const float3 &a : p.axes) {
        const double n = double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z;
        // Written as a negated test so that NaN fails. Only too long axes are refused: (1, 0, 0)
        // gives 1 and passes, (2, 0, 0) gives 4 and fails.
        if (!(n <= 1.00001)) return false;
    }
    return true;
}

// The least score of a pair whose positions lie `distance` apart along an axis: the translation
// distance is at least that, the rotation difference of unit axes at least -3e-5, the projected
// distance at least 0; the margin covers those and the rounding of the sum.
double scoreBound(double distance) { return distance * (1.0 - 1e-6) - 1e-3; }

// Adds up the parts that are real numbers below the limit. Parts of 2.0, 0.5 and MaxFloat give
// 2.5.
float candidateScore(const TransformMatchResult &r) {
    float score = 0.0f;
    for (float part : {r.translationDistance, r.rotationDifference, r.projectedDistance}) {
        if (part < MaxFloat) score += part;
    }
    return score;
}

// Greedy one-to-one pairing of transforms, lowest score first, equal scores in ascending
// (current, previous) order, over the listed candidates (already in that order) and the large
// blocks, with exactly the result of listing and sorting every pair of the blocks. A block's
// previous transforms are ordered along the axis their predicted positions spread most; each
// current transform of the block scores its pairs outward from its own coordinate, just far
// enough that no pair left unscored can score below its best one (scoreBound). Each current
// transform of a block offers its best pair to a heap shared with the listed candidates; a pair
// whose previous transform was taken meanwhile gives way to the next best.
template <typename CurrentFree, typename PreviousFree, typename Assign>
void pairScoredBlocks(SceneScratch &s, const DrawData &cd, const DrawData &pd, const float4x4 &CVP, const float4x4 &PVP,
                      const GameFrameMap::WorkloadMap *prevEntry, CurrentFree currentFree, PreviousFree previousFree, Assign assign) {
    // When the counter wraps round to 0, entries from long ago could carry a stamp that is about
    // to be used again. They are all reset, and counting restarts at 1.
    if (++s.stamp == 0) {
        for (PreparedTransform &p : s.curPrepared) p.stamp = 0;
        for (PreparedTransform &p : s.prevPrepared) p.stamp = 0;
        s.stamp = 1;
    }
    // Both tables get their full size here. The lambdas below hand out references into them, which
    // a later resize would break.
    if (s.curPrepared.size() < cd.worldTransforms.size()) s.curPrepared.resize(cd.worldTransforms.size());
    if (s.prevPrepared.size() < pd.worldTransforms.size()) s.prevPrepared.resize(pd.worldTransforms.size());
    // Prepares a transform the first time the scene asks for it and returns the stored result
    // afterwards. The index must lie inside the world transforms.
    auto current = [&](uint32_t c) -> const PreparedTransform & {
        PreparedTransform &p = s.curPrepared[c];
        if (p.stamp != s.stamp) {
            p.point = transformMatchPoint(cd.worldTransforms[c], CVP);
            p.bounded = boundedPosition(p.point.translation) && unitAxes(p.point);
            p.stamp = s.stamp;
        }
        return p;
    };
    auto previous = [&](uint32_t q) -> const PreparedTransform & {
        PreparedTransform &p = s.prevPrepared[q];
        if (p.stamp != s.stamp) {
            p.point = transformMatchPoint(pd.worldTransforms[q], PVP);
            // The motion recorded one frame earlier, if that frame has a usable map. Otherwise it
            // is null and the prediction has to do without.
            const RigidBody *body = (prevEntry != nullptr && inRange(prevEntry->transforms, q)) ? &prevEntry->transforms[q].rigidBody : nullptr;
            p.predicted = predictedTranslation(p.point, body);
            // Tests the predicted position, not the actual one, because the axis order and its
            // distances are built from the prediction.
            p.bounded = boundedPosition(p.predicted) && unitAxes(p.point);
            p.stamp = s.stamp;
        }
        return p;
    };

    // Each block's previous transforms along its axis.
    const size_t blockCount = s.transformBlocks.used;
    if (s.axisOrders.size() < blockCount) s.axisOrders.resize(blockCount);
    for (size_t b = 0; b < blockCount; b++) {
        const PairBlock &block = s.transformBlocks.blocks[b];
        AxisOrder &order = s.axisOrders[b];
        order.along.clear();
        order.always.clear();
        // Starts as an inside-out box, so the first bounded transform sets both ends on all three
        // axes.
        float lo[3] = {MaxFloat, MaxFloat, MaxFloat}, hi[3] = {-MaxFloat, -MaxFloat, -MaxFloat};
        for (uint32_t q : block.previous) {
            if (!inRange(pd.worldTransforms, q)) continue;
            const PreparedTransform &p = previous(q);
            if (!p.bounded) continue;
            for (int a = 0; a < 3; a++) {
                lo[a] = std::min(lo[a], p.predicted[a]);
                hi[a] = std::max(hi[a], p.predicted[a]);
            }
        }
        order.axis = 0;
        for (int a = 1; a < 3; a++) {
            // Extents of 10, 40 and 25 choose axis 1. The subtraction is done in double so that it
            // cannot overflow. With no bounded transform all three extents are the same negative
            // number, and axis 0 stays.
            if (double(hi[a]) - lo[a] > double(hi[order.axis]) - lo[order.axis]) order.axis = a;
        }
        // A second pass, since the axis is known only once every position has been seen.
        for (uint32_t q : block.previous) {
            if (!inRange(pd.worldTransforms, q)) continue;
            const PreparedTransform &p = previous(q);
            if (p.bounded) {
                order.along.emplace_back(p.predicted[order.axis], q);
            } else {
                order.always.push_back(q);
            }
        }
        std::sort(order.along.begin(), order.along.end());
    }

    // Puts one pair into the stream's heap. Taken previous transforms can be skipped for good,
    // because a matched flag is not cleared again while the scene is being paired.
    auto score = [&](TransformStream &t, uint32_t q) {
        if (!previousFree(q)) return;
        const PreparedTransform &p = previous(q);
        const TransformMatchResult r = compareTransformMatchPoints(current(t.current).point, p.point, p.predicted);
        if (!r.valid) return;
        t.scored.push_back({candidateScore(r), q});
        std::push_heap(t.scored.begin(), t.scored.end());
    };
    // Looks only at the top of the heap. Taken entries further down do no harm and are removed
    // when they come up.
    auto dropTaken = [&](TransformStream &t) {
        while (!t.scored.empty() && !previousFree(t.scored.front().previous)) {
            std::pop_heap(t.scored.begin(), t.scored.end());
            t.scored.pop_back();
        }
    };
    // Scores outward until the best scored pair is certain to be the stream's best.
    auto extend = [&](TransformStream &t) {
        // Goes along the axis from the transform's own coordinate. The distance to the next
        // unscored entry gives the least score that any entry still waiting can have.
        const auto &along = s.axisOrders[t.block].along;
        for (;;) {
            dropTaken(t);
            const bool haveBelow = t.below >= 0, haveAbove = t.above < int64_t(along.size());
            if (!haveBelow && !haveAbove) return;
            // A side that is used up counts as infinitely far, so the other side is chosen and
            // sets the bound.
            const double below = haveBelow ? double(t.coordinate) - along[size_t(t.below)].first : HUGE_VAL;
            const double above = haveAbove ? double(along[size_t(t.above)].first) - t.coordinate : HUGE_VAL;
            // With the next entry 10 away the bound is 9.99899, so a best score of 4 ends the
            // search and 9.9995 does not. The comparison is strict because an unscored pair with
            // an equal score but a lower index would have to go first.
            if (!t.scored.empty() && double(t.scored.front().score) < scoreBound(std::min(below, above))) return;
            score(t, below <= above ? along[size_t(t.below--)].second : along[size_t(t.above++)].second);
        }
    };
    // Stands in the stream field for a pair that came from the listed candidates.
    constexpr uint32_t Listed = UINT32_MAX;
    // Puts the stream's best pair into the shared heap. It must follow extend, which makes sure
    // that the top of the stream really is its best. A stream without a pair offers nothing and so
    // drops out.
    auto offer = [&](uint32_t index) {
        TransformStream &t = s.streams[index];
        dropTaken(t);
        if (t.scored.empty()) return;
        s.heap.push_back({t.scored.front().score, t.current, t.scored.front().previous, index});
        std::push_heap(s.heap.begin(), s.heap.end());
    };

    s.heap.clear();
    size_t streamCount = 0;
    for (size_t b = 0; b < blockCount; b++) {
        const AxisOrder &order = s.axisOrders[b];
        for (uint32_t c : s.transformBlocks.blocks[b].current) {
            // A transform can stand in several blocks and then has a stream in each. The first
            // pair that is assigned makes the other streams drop out in the main loop.
            if (!inRange(cd.worldTransforms, c) || !currentFree(c)) continue;
            // The list grows before the reference below is taken, as growing may move the streams.
            if (streamCount == s.streams.size()) s.streams.emplace_back();
            TransformStream &t = s.streams[streamCount];
            t.block = uint32_t(b);
            t.current = c;
            t.scored.clear();
            const PreparedTransform &p = current(c);
            // The bound says nothing about these, so they are scored before the search along the
            // axis starts.
            for (uint32_t q : order.always) score(t, q);
            if (p.bounded) {
                t.coordinate = p.point.translation[order.axis];
                // The 0 is the lowest possible index, so entries at exactly this coordinate fall
                // on the upper side. For coordinate 5 among 3, 4 and 8, above points to 8 and
                // below to 4, and the entries are visited in the order 4, 3, 8.
                t.above = std::lower_bound(order.along.begin(), order.along.end(), std::make_pair(t.coordinate, 0u)) - order.along.begin();
                t.below = t.above - 1;
            } else {
                // Without a bound for the current transform every pair has to be scored. Both
                // sides are then marked as used up, so extend returns at once.
                for (const auto &[coordinate, q] : order.along) score(t, q);
                t.below = -1;
                t.above = int64_t(order.along.size());
            }
            extend(t);
            offer(uint32_t(streamCount++));
        }
    }
    // The listed candidates are already sorted, so it is enough to keep one of them in the heap.
    // The next goes in when that one comes out.
    size_t listed = 0;
    auto offerListed = [&] {
        if (listed == s.transformCandidates.size()) return;
        const MatchCandidate &m = s.transformCandidates[listed];
        s.heap.push_back({m.score, m.currentIndex, m.previousIndex, Listed});
        std::push_heap(s.heap.begin(), s.heap.end());
    };
    offerListed();
    // Offers come out in ascending score. A replacement offered later cannot score lower than the
    // one it replaces, so the order holds for the whole run.
    while (!s.heap.empty()) {
        std::pop_heap(s.heap.begin(), s.heap.end());
        const StreamEntry e = s.heap.back();
        s.heap.pop_back();
        if (e.stream == Listed) {
            if (currentFree(e.current) && previousFree(e.previous)) assign(e.current, e.previous);
            listed++;
            offerListed();
            continue;
        }
        TransformStream &t = s.streams[e.stream];
        // The current transform was paired through another stream or a listed candidate, so this
        // stream ends without a new offer.
        if (!currentFree(t.current)) continue;
        if (!previousFree(e.previous)) {
            // Taking the next scored pair would not be enough: with the old best gone, an unscored
            // pair further out may beat it, so the search goes on first.
            extend(t);
            offer(e.stream);
            continue;
        }
        assign(t.current, e.previous);
    }
}

} // namespace

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and clamps, because converting a float
// outside the range of the integer is undefined. NaN gives 0, infinities the nearest limit.
int32_t roundToInt32(float x) {
    if (std::isnan(x)) return 0;
    const float r = std::round(x);
    // INT32_MAX has no exact float, so the test is against 2147483648 with equality included. The
    // lower limit is exact in float and may be converted, hence the strict comparison on the next
    // line.
    if (r >= 2147483648.0f) return INT32_MAX;
    if (r < -2147483648.0f) return INT32_MIN;
    return int32_t(r);
}

void GameFrame::set(const WorkloadRing &ring, const uint32_t *slots, uint32_t count) {
    // Until match has run for these workloads, a following frame must not read the map.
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
                // Goes on with the next projection: other types belong to no scene.
                default: continue;
                }
                const GameIndices::Projection index{slot, p, j};
                // The first compatible scene wins, so the order of workloads, pairs and
                // projections decides both the grouping and which projection stands at the front
                // of a scene.
                auto it = std::find_if(scenes->begin(), scenes->end(),
                                       [&](const GameScene &s) { return isSceneCompatible(ring, s, index); });
                GameScene &scene = it != scenes->end() ? *it : newScene(*scenes);
                scene.projections.push_back(index);
            }
        }
    }
    presetScene = PresetScene();
    // Every projection in a perspective scene receives all point lights of its own workload;
    // orthographic ones receive none here.
    for (const GameScene &scene : perspectiveScenes) {
        for (const GameIndices::Projection &index : scene.projections) {
            Workload &w = *ring[index.workloadIndex];
            Projection &projection = w.fbPairs[index.framebufferPairIndex].projections[index.projectionIndex];
            for (const interop::PointLight &light : w.pointLights) projection.addPointLight(light);
        }
    }
    // Four unmapped entries; their lists keep their storage for the next match.
    map.workloads.resize(4);
    // Clears lists and flags in all four entries, since match fills in only the slots that have a
    // partner in the previous frame.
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
    // Depth addresses have to agree only when both pairs use depth. A pair that neither reads nor
    // writes depth goes with either of two that use different depth images.
    if ((pa.depthRead || pa.depthWrite) && (pb.depthRead || pb.depthWrite) && pa.depthImageAddress != pb.depthImageAddress) {
        return false;
    }
    return pa.colorImage.address == pb.colorImage.address && pa.colorImage.fmt == pb.colorImage.fmt &&
           pa.colorImage.siz == pb.colorImage.siz && pa.colorImage.width == pb.colorImage.width;
}

// Compares with the scene's first projection only, so the scene must not be empty. Framebuffers,
// view matrix and projection matrix must all agree.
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
    // Written as "not greater" to keep the same rule for NaN; a test for "less or equal" would be
    // false and reject it.
    return !(matrixDifference(projectionMatrix(sd.projTransforms, s->transformsIndex),
                              projectionMatrix(cd.projTransforms, c->transformsIndex)) > 1e-6f);
}

// Lists the transforms that can be paired by id alone and, separately, those without an id.
// Automatic ids and groups with another ordering appear in neither list and are left to the scene
// matching.
void GameFrame::buildTransformIdMap(const Workload &workload, std::vector<std::pair<uint32_t, uint32_t>> &idMap,
                                    std::vector<uint32_t> &unidentified) const {
    idMap.clear();
    unidentified.clear();
    // Counts group indices, not matrices, so the users of both lists check each index against the
    // transforms.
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
    // Stable, so transforms that share an id keep their index order, on which pairing the k-th
    // with the k-th relies. Ids 7, 3, 7 become (3, 1), (7, 0), (7, 2).
    stableSort(idMap, [](const auto &a, const auto &b) { return a.first < b.first; });
}

// Calls count as the same when combiner, modes, triangle count and the chain of group ids agree.
// Vertex data and textures stay out, as they may change from frame to frame.
uint64_t GameFrame::hashFromCall(const GameCall &call, uint32_t chain) const {
    const DrawCall &d = call.callDesc;
    const uint32_t words[7] = {d.colorCombiner[0], d.colorCombiner[1], d.otherModeL, d.otherModeH,
                               d.geometryMode,     d.triangleCount,    chain};
    uint8_t bytes[28];
    for (int i = 0; i < 7; i++) {
        // Writes the low byte first whatever the machine's byte order: 0x11223344 becomes 44 33 22
        // 11.
        for (int b = 0; b < 4; b++) bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    }
    return XXH3_64bits(bytes, sizeof(bytes));
}

// Adds one entry per call: its hash, and a compact record of where to find the call again and what
// may be matched for it. Entries are appended, so the caller clears the map first and sorts it
// afterwards.
void GameFrame::buildCallHashMap(uint32_t sceneProjectionIndex, const Workload &workload, const Projection &projection,
                                 CallHashMap &callHashMap) const {
    for (uint32_t k = 0; k < projection.gameCallCount && k < projection.gameCalls.size(); k++) {
        const DrawCall &call = projection.gameCalls[k].callDesc;
        uint32_t chain = 0;
        bool matchTransforms = false, matchTiles = false, compareTileHashes = false;
        for (uint32_t t = call.minTransformIndex; t <= call.maxTransformIndex; t++) {
            const TransformGroup &g = worldGroup(workload, t);
            // Depends on the order of the ids: 1 then 2 gives 35, 2 then 1 gives 67.
            chain = chain * 33 ^ g.id;
            // One transform that qualifies is enough to set the flag for the whole call. pairCalls
            // and addBucketBlocks therefore test every transform again.
            matchTransforms |= (g.id != NoIdentity && g.id != AutomaticIdentity) ? (g.ordering == 1) : (g.id == AutomaticIdentity);
            matchTiles |= g.tileInterpolation != 0;
            compareTileHashes |= g.tileInterpolation == 2;
        }
        callHashMap.emplace_back(hashFromCall(projection.gameCalls[k], chain),
                                 GameCallMap::make(sceneProjectionIndex, k, matchTransforms, matchTiles, compareTileHashes));
    }
}

// Records the pair (c, p), updates the motion from the two matrices and writes vertex deltas where
// the group asks for them. It does not test whether either side is taken already; the callers see
// to that.
void GameFrame::matchTransform(Workload &cw, const Workload &pw, GameFrameMap::WorkloadMap &wm,
                               const GameFrameMap::WorkloadMap *prevEntry, uint32_t c, uint32_t p, ModifiedBuffers &modified) {
    DrawData &cd = cw.drawData;
    const DrawData &pd = pw.drawData;
    if (!inRange(wm.transforms, c) || !inRange(cd.worldTransforms, c) || !inRange(pd.worldTransforms, p) ||
        !inRange(wm.prevTransformsMatched, p)) {
        return;
    }
    GameFrameMap::TransformMap &b = wm.transforms[c];
    // Has to come before the updates, which continue the motion recorded for the previous
    // transform. Without it the body starts fresh.
    if (prevEntry != nullptr && inRange(prevEntry->transforms, p)) b.rigidBody = prevEntry->transforms[p].rigidBody;
    const float4x4 &C = cd.worldTransforms[c];
    const float4x4 &P = pd.worldTransforms[p];
    const TransformGroup &g = worldGroup(cw, c);
    b.rigidBody.updateLinear(P, C, g.positionInterpolation);
    b.rigidBody.updateAngular(P, C, g.rotationInterpolation, g.scaleInterpolation, g.skewInterpolation);
    b.rigidBody.updatePerspective(P, C, g.perspectiveInterpolation);
    b.rigidBody.updateDecomposition(C, g.decompose != 0);
    // Set before the vertex data is looked at, so a transform whose vertices cannot be compared
    // still counts as paired.
    b.matched = true;
    b.prevIndex = p;
    wm.prevTransformsMatched[p] = true;

    uint32_t cStart = 0, cCount = 0, pStart = 0, pCount = 0;
    if (!vertexRange(cw, c, cStart, cCount) || !vertexRange(pw, p, pStart, pCount)) return;
    const bool sameCount = cCount == pCount;
    uint64_t hc = 0, hp = 0;
    // Position hashes are also needed for texture-coordinate mode 2, which writes deltas only
    // where the positions did not change.
    if (g.vertexInterpolation != 0 || g.texcoordInterpolation == 2) {
        if (!sameCount) return;
        hc = XXH3_64bits(&cd.positions[cStart], sizeof(float3) * cCount);
        hp = XXH3_64bits(&pd.positions[pStart], sizeof(float3) * pCount);
        // Equal hashes mean that nothing moved, so the deltas are left alone and no upload is
        // asked for on their account.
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

// Pairs the views first, then collects candidate pairs from calls with equal hashes, and finally
// assigns transforms, tiles and look-ats one to one.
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
    // The previous frame's map is usable only if that frame was matched itself and this workload
    // had a partner then. Otherwise all motion starts fresh.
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
        // The projections of a scene have nearly the same view matrix, so once one view is paired
        // the rest copy its entry instead of being updated on their own.
        if (haveFirstMatched) {
            e = curWm.viewProjections[firstMatched];
            continue;
        }
        if (i >= prevScene.projections.size()) continue;
        const GameIndices::Projection &qi = prevScene.projections[i];
        const Projection *q = projectionOf(ring, qi);
        if (q == nullptr) continue;
        // Already paired, by an earlier scene for example. Updating it again would advance the
        // motion twice, so it just becomes the source for the following projections.
        if (e.matched) {
            haveFirstMatched = true;
            firstMatched = r->transformsIndex;
            continue;
        }
        const Workload &qw = *ring[qi.workloadIndex];
        const TransformGroup &g = viewProjGroup(rw, r->transformsIndex);
        uint8_t position = 1, rotation = 1, scale = 1, skew = 1;
        bool decompose = false;
        // Without an id the view stays unpaired. An automatic id pairs with whatever stands at the
        // same position and uses the default modes, while any other id must equal the previous
        // view's id.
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
    // Finds the call that a hash entry stands for and, through w, the workload it belongs to. Null
    // means that the entry points outside the scene, and w is then not to be used.
    auto designate = [&](const GameScene &scene, GameCallMap m, const Workload *&w) -> const GameCall * {
        const uint32_t pi = m.projectionIndex();
        if (pi >= scene.projections.size()) return nullptr;
        const Projection *projection = projectionOf(ring, scene.projections[pi]);
        if (projection == nullptr || m.callIndex() >= projection->gameCallCount) return nullptr;
        w = ring[scene.projections[pi].workloadIndex];
        return &projection->gameCalls[m.callIndex()];
    };
    const auto lookAtIndex = lookAtIndexOf;
    auto pairCalls = [&](const GameCallMap C, const GameCallMap P) {
        const Workload *ccw = nullptr, *pcw = nullptr;
        const GameCall *ccall = designate(curScene, C, ccw);
        const GameCall *pcall = designate(prevScene, P, pcw);
        if (ccall == nullptr || pcall == nullptr) return;
        const DrawCall &cc = ccall->callDesc;
        const DrawCall &pc = pcall->callDesc;
        const int32_t n = int32_t(cc.maxTransformIndex) - int32_t(cc.minTransformIndex) + 1;
        const int32_t pn = int32_t(pc.maxTransformIndex) - int32_t(pc.minTransformIndex) + 1;
        if (n == pn && C.matchTransforms() && P.matchTransforms() && n > 0) {
            for (int32_t k = 0; k < n; k++) {
                const uint32_t ct = cc.minTransformIndex + k, pt = pc.minTransformIndex + k;
                const TransformGroup &gc = worldGroup(*ccw, ct);
                const TransformGroup &gp = worldGroup(*pcw, pt);
                // Equal hashes do not prove equal ids position by position, since different ids
                // can end in the same chain value.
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
    };
    s.transformBlocks.clear();
    s.tileBlocks.clear();
    s.lookAtBlocks.clear();
    size_t pi = 0;
    // Walks both sorted maps once. The previous position never moves back, as the keys only rise.
    // With current keys 3, 3, 8 and previous keys 3, 5, 8, 8, key 3 gives 2 x 1 pairs, 5 is passed
    // over and key 8 gives 1 x 2.
    for (size_t ci = 0; ci < s.curCallHashMap.size();) {
        const uint64_t key = s.curCallHashMap[ci].first;
        size_t ce = ci;
        while (ce < s.curCallHashMap.size() && s.curCallHashMap[ce].first == key) ce++;
        while (pi < s.prevCallHashMap.size() && s.prevCallHashMap[pi].first < key) pi++;
        size_t pe = pi;
        while (pe < s.prevCallHashMap.size() && s.prevCallHashMap[pe].first == key) pe++;
        if ((ce - ci) * (pe - pi) <= listedPairLimit) {
            for (size_t c = ci; c < ce; c++) {
                for (size_t q = pi; q < pe; q++) pairCalls(s.curCallHashMap[c].second, s.prevCallHashMap[q].second);
            }
        } else {
            // Too many pairs to go through. Each call is looked up once, so the work follows the
            // number of calls and not the product of both sides.
            s.curCalls.clear();
            s.prevCalls.clear();
            for (size_t c = ci; c < ce; c++) {
                const Workload *w = nullptr;
                if (const GameCall *call = designate(curScene, s.curCallHashMap[c].second, w)) {
                    s.curCalls.push_back({w, call, s.curCallHashMap[c].second});
                }
            }
            for (size_t q = pi; q < pe; q++) {
                const Workload *w = nullptr;
                if (const GameCall *call = designate(prevScene, s.prevCallHashMap[q].second, w)) {
                    s.prevCalls.push_back({w, call, s.prevCallHashMap[q].second});
                }
            }
            addBucketBlocks(s);
        }
        ci = ce;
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
    // Scores the listed pairs only. Those in large blocks are scored on demand in
    // pairScoredBlocks.
    for (const auto &[ct, pt] : s.transformCheckSet) {
        if (!inRange(cd.worldTransforms, ct) || !inRange(pd.worldTransforms, pt)) continue;
        const RigidBody *body = (prevEntry != nullptr && inRange(prevEntry->transforms, pt)) ? &prevEntry->transforms[pt].rigidBody : nullptr;
        const TransformMatchResult r = computeTransformMatch(cd.worldTransforms[ct], CVP, pd.worldTransforms[pt], PVP, body);
        if (!r.valid) continue;
        s.transformCandidates.push_back({ct, pt, candidateScore(r)});
    }
    stableSort(s.transformCandidates);
    ModifiedBuffers modified;
    // Transforms that were paired by id before the scenes count as taken here, so scoring cannot
    // replace such a pair.
    auto currentFree = [&](uint32_t c) { return inRange(curWm.transforms, c) && !curWm.transforms[c].matched; };
    auto previousFree = [&](uint32_t p) { return inRange(curWm.prevTransformsMatched, p) && !curWm.prevTransformsMatched[p]; };
    // Without large blocks the sorted list holds every pair, and a single walk in ascending score
    // gives the greedy result.
    if (s.transformBlocks.empty()) {
        for (const MatchCandidate &m : s.transformCandidates) {
            if (currentFree(m.currentIndex) && previousFree(m.previousIndex)) {
                matchTransform(cw, pw, curWm, prevEntry, m.currentIndex, m.previousIndex, modified);
            }
        }
    } else {
        pairScoredBlocks(s, cd, pd, CVP, PVP, prevEntry, currentFree, previousFree,
                         [&](uint32_t c, uint32_t p) { matchTransform(cw, pw, curWm, prevEntry, c, p, modified); });
    }
    if (modified.any()) workloadsModified[c0.workloadIndex] |= modified;

    // Tiles: carry the scroll step along, keeping it across a wrap of the tile's mask.
    auto tileDone = [&](uint32_t ct) { return !inRange(curWm.tiles, ct) || !inRange(cd.rdpTiles, ct) || curWm.tiles[ct].matched; };
    auto tileTaken = [&](uint32_t pt) { return !inRange(curWm.prevTilesMatched, pt) || !inRange(pd.rdpTiles, pt) || curWm.prevTilesMatched[pt]; };
    // Tiles pair only if format, size, stride, masks, clamp modes and shifts agree. It reads the
    // current tile without a range test, so tileDone must have been asked first.
    auto tileUsable = [&](uint32_t ct, uint32_t pt) {
        if (tileTaken(pt)) return false;
        const RDPTile &A = cd.rdpTiles[ct];
        const RDPTile &B = pd.rdpTiles[pt];
        return A.fmt == B.fmt && A.siz == B.siz && A.stride == B.stride && A.masks == B.masks && A.maskt == B.maskt &&
               A.cms == B.cms && A.cmt == B.cmt && A.shifts == B.shifts && A.shiftt == B.shiftt;
    };
    auto takeTile = [&](uint32_t ct, uint32_t pt) {
        GameFrameMap::TileMap &m = curWm.tiles[ct];
        const RDPTile &A = cd.rdpTiles[ct];
        const RDPTile &B = pd.rdpTiles[pt];
        // Takes over the step recorded one frame earlier as the starting point. The copy also
        // brings the old flag and origin, which are set anew below.
        if (prevEntry != nullptr && inRange(prevEntry->tiles, pt)) m = prevEntry->tiles[pt];
        const float a4[4] = {A.uls, A.ult, A.lrs, A.lrt};
        const float b4[4] = {B.uls, B.ult, B.lrs, B.lrt};
        bool moved = false;
        for (int x = 0; x < 4; x++) {
            // Even entries are the s edges (uls, lrs), odd ones the t edges (ult, lrt).
            const bool sAxis = (x % 2) == 0;
            const int64_t mask = sAxis ? A.masks : A.maskt;
            const uint32_t clamp = sAxis ? A.cms : A.cmt;
            const float d = a4[x] - b4[x];
            const float old = m.delta[x];
            const int64_t a = roundToInt32(a4[x]);
            // Where the edge would be now if it had moved on by the old step.
            const int64_t b = roundToInt32(b4[x] + old);
            // With mask 32 the period is 128. An edge at 126 with a step of 4 is expected at 130;
            // if it is now at 2, both leave 2, so the scroll counts as unbroken and the step stays
            // 4 instead of becoming -124.
            const bool same = clamp == 0 && (mask == 0 ? a == b : floorMod(a, 4 * mask) == floorMod(b, 4 * mask));
            // The point from which the old step leads to the current edge. In the example above it
            // is -2, which is 126 one period earlier.
            m.origin[x] = a4[x] - old;
            // A jump of half a period or more is not taken as a new step either. With mask 32,
            // going from 20 to 30 after a step of 4 misses the expected 24 and is below 64, so the
            // step becomes 10.
            m.delta[x] = (same || std::fabs(d) >= 2.0f * float(mask)) ? old : d;
            moved |= d != 0.0f;
        }
        m.matched = true;
        curWm.prevTilesMatched[pt] = true;
        tilesChanged |= moved;
    };
    if (s.tileBlocks.empty()) {
        for (const auto &[ct, pt] : s.tileCheckSet) {
            // The set is sorted, so each current tile in turn takes the lowest previous tile that
            // is free and usable.
            if (!tileDone(ct) && tileUsable(ct, pt)) takeTile(ct, pt);
        }
    } else {
        pairInIndexOrder(s.tileCheckSet, s.tileBlocks, s.order, tileDone, tileTaken, tileUsable, takeTile);
    }

    // Look-ats: the step of both directions.
    auto lookAtDone = [&](uint32_t cl) { return !inRange(curWm.lookAts, cl) || !inRange(cd.lookAts, cl) || curWm.lookAts[cl].matched; };
    auto lookAtTaken = [&](uint32_t pl) {
        return !inRange(curWm.prevLookAtsMatched, pl) || !inRange(pd.lookAts, pl) || curWm.prevLookAtsMatched[pl];
    };
    // Look-ats have nothing to compare, so being free is enough. The first parameter is there to
    // fit the shape pairInIndexOrder is given for tiles.
    auto lookAtUsable = [&](uint32_t, uint32_t pl) { return !lookAtTaken(pl); };
    auto takeLookAt = [&](uint32_t cl, uint32_t pl) {
        GameFrameMap::LookAtMap &m = curWm.lookAts[cl];
        m.matched = true;
        const float3 dx = cd.lookAts[cl].x - pd.lookAts[pl].x;
        const float3 dy = cd.lookAts[cl].y - pd.lookAts[pl].y;
        const float deltaX[4] = {dx.x, dx.y, dx.z, 0.0f}, deltaY[4] = {dy.x, dy.y, dy.z, 0.0f};
        std::memcpy(m.deltaX, deltaX, sizeof(deltaX));
        std::memcpy(m.deltaY, deltaY, sizeof(deltaY));
        curWm.prevLookAtsMatched[pl] = true;
        lookAtsChanged = true;
    };
    if (s.lookAtBlocks.empty()) {
        for (const auto &[cl, pl] : s.lookAtCheckSet) {
            if (!lookAtDone(cl) && lookAtUsable(cl, pl)) takeLookAt(cl, pl);
        }
    } else {
        pairInIndexOrder(s.lookAtCheckSet, s.lookAtBlocks, s.order, lookAtDone, lookAtTaken, lookAtUsable, takeLookAt);
    }
}

// Expects set to have run on this frame and leaves the map in a state that the next frame can read
// as its prev. Pairs by id come before all scenes, and the upload comes last, when all deltas are
// written.
void GameFrame::match(RenderWorker *worker, const WorkloadRing &ring, const GameFrame &prev, BufferUploader *uploader,
                      bool &velocitiesUploaded, bool &tilesChanged, bool &lookAtsChanged) {
    thread_local MatchScratch s;
    tilesChanged = false;
    lookAtsChanged = false;
    matched = true;
    std::array<ModifiedBuffers, 4> workloadsModified{};
    map.workloads.resize(4);

    // Workloads are paired by their position in the frame. If one frame has more than the other,
    // the extra ones stay unmapped.
    for (size_t i = 0; i < workloadIndices.size() && i < prev.workloadIndices.size(); i++) {
        const uint32_t c = workloadIndices[i], p = prev.workloadIndices[i];
        Workload &cw = *ring[c];
        const Workload &pw = *ring[p];
        GameFrameMap::WorkloadMap &wm = map.workloads[c];
        wm.prevWorkloadIndex = p;
        wm.mapped = true;
        // The current lists take the sizes of the current draw data and the taken flags those of
        // the previous. The range tests during matching rely on these sizes.
        wm.viewProjections.assign(cw.drawData.viewProjTransforms.size(), {});
        wm.transforms.assign(cw.drawData.worldTransforms.size(), {});
        wm.tiles.assign(cw.drawData.rdpTiles.size(), {});
        wm.lookAts.assign(cw.drawData.lookAts.size(), {});
        wm.prevTransformsMatched.assign(pw.drawData.worldTransforms.size(), false);
        wm.prevTilesMatched.assign(pw.drawData.rdpTiles.size(), false);
        wm.prevLookAtsMatched.assign(pw.drawData.lookAts.size(), false);
        // Kept in the workload, because the next frame reads it from there as the previous side.
        buildTransformIdMap(cw, cw.transformIdMap, cw.unidentifiedTransforms);
        const GameFrameMap::WorkloadMap *prevEntry =
            (prev.matched && inRange(prev.map.workloads, p) && prev.map.workloads[p].mapped) ? &prev.map.workloads[p] : nullptr;

        // The k-th transform of an id now pairs with the k-th of that id before.
        ModifiedBuffers modified;
        auto ci = cw.transformIdMap.begin();
        auto pi = pw.transformIdMap.begin();
        // Both maps are sorted by id, so one walk is enough. With current ids 3, 7, 7 and previous
        // ids 7, 9, the 3 is passed over, the first 7 is paired and the second finds no partner.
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
            // A transform without an id ends up with an empty, unpaired entry.
            if (inRange(wm.transforms, t)) wm.transforms[t] = {};
        }
    }

    // Scores every current scene against every previous one and pairs them greedily, the smallest
    // difference first.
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
                // The score is the projection difference plus the view difference, so a scene with
                // the same lens and a slightly moved camera stays close to its predecessor.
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
            // For scores (0,1) 0.1, (0,0) 0.2, (1,1) 0.3 and (1,0) 0.5, scene 0 takes 1, the next
            // two are skipped, and scene 1 takes 0.
            if (s.curScenesMatched[m.currentIndex] || s.prevScenesMatched[m.previousIndex]) continue;
            matchScene(ring, prev, curScenes[m.currentIndex], prevScenes[m.previousIndex], workloadsModified, tilesChanged,
                       lookAtsChanged);
            s.curScenesMatched[m.currentIndex] = true;
            s.prevScenesMatched[m.previousIndex] = true;
        }
    };
    // Scenes pair only within their own kind. Perspective ones go first and so have first claim on
    // the transforms, tiles and look-ats of a shared workload.
    matchScenes(perspectiveScenes, prev.perspectiveScenes);
    matchScenes(orthographicScenes, prev.orthographicScenes);

    velocitiesUploaded = false;
    s.uploads.clear();
    for (uint32_t slot = 0; slot < workloadsModified.size(); slot++) {
        const ModifiedBuffers &m = workloadsModified[slot];
        Workload &w = *ring[slot];
        // Describes a whole delta array as a row of single floats. The upload points into the draw
        // data, so the arrays must not be resized before the submit below.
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
        // Three floats per position and two per texture coordinate give the element counts.
        if (m.positionsModified) add(w.drawData.positionDeltas.data(), w.drawData.positionDeltas.size() * 3, DrawBuffers::PositionDeltas);
        if (m.texcoordsModified) add(w.drawData.texcoordDeltas.data(), w.drawData.texcoordDeltas.size() * 2, DrawBuffers::TexcoordDeltas);
    }
    // With no deltas to send the uploader is not touched and velocitiesUploaded stays false.
    if (std::none_of(workloadsModified.begin(), workloadsModified.end(), [](const ModifiedBuffers &m) { return m.any(); })) return;
    uploader->submit(worker, s.uploads);
    velocitiesUploaded = true;
}

} // namespace Prism
