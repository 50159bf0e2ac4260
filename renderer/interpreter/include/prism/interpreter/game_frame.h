#pragma once

// A game frame: the workloads the game produced for one displayed picture, their projections
// grouped into scenes, and the match against the game frame before it that the interpolation
// processors read to draw the frames in between. Used only on the "Prism Workload" thread.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"
#include "prism/interpreter/rigid_body.h"
#include "prism/interpreter/debugger_records.h"
#include "prism/interpreter/workload.h"
#include "prism/presets/preset_scene.h"

namespace Prism {

// The workload queue's four ring slots. Matching and the processors take the ring rather than
// the queue, which itself holds the game frames and the processors.
using WorkloadRing = std::array<Workload *, 4>;

namespace GameIndices {
struct FramebufferPair {
    uint32_t workloadIndex = 0;
    uint32_t framebufferPairIndex = 0;
};
struct Projection {
    uint32_t workloadIndex = 0;
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
};
} // namespace GameIndices

// Projections sharing one camera (that of the first).
struct GameScene {
    std::vector<GameIndices::Projection> projections;
};

struct GameFrameMap {
    struct ViewProjectionMap {
        RigidBody rigidBody;
        uint32_t prevIndex = 0;
        bool matched = false;
    };
    using TransformMap = ViewProjectionMap;
    struct TileMap {
        float delta[4] = {0, 0, 0, 0};  // uls, ult, lrs, lrt
        float origin[4] = {0, 0, 0, 0}; // where interpolation starts from
        bool matched = false;
    };
    struct LookAtMap {
        float deltaX[4] = {0, 0, 0, 0};
        float deltaY[4] = {0, 0, 0, 0};
        bool matched = false;
    };
    struct WorkloadMap {
        std::vector<ViewProjectionMap> viewProjections;
        std::vector<TransformMap> transforms;
        std::vector<TileMap> tiles;
        std::vector<LookAtMap> lookAts;
        std::vector<bool> prevTransformsMatched;
        std::vector<bool> prevTilesMatched;
        std::vector<bool> prevLookAtsMatched;
        uint32_t prevWorkloadIndex = 0;
        bool mapped = false;
    };
    // Indexed by ring slot; four entries after GameFrame::set.
    std::vector<WorkloadMap> workloads;
};

struct MatchCandidate {
    uint32_t currentIndex = 0;
    uint32_t previousIndex = 0;
    float score = 0.0f;
};
// Candidates are ordered by score alone and always sorted stably.
inline bool operator<(const MatchCandidate &a, const MatchCandidate &b) { return a.score < b.score; }

struct ModifiedBuffers {
    bool positionsModified = false;
    bool texcoordsModified = false;

    bool any() const { return positionsModified || texcoordsModified; }
    ModifiedBuffers &operator|=(const ModifiedBuffers &o) {
        positionsModified |= o.positionsModified;
        texcoordsModified |= o.texcoordsModified;
        return *this;
    }
};

// Where a game call sits in its scene, and what its transforms ask of matching.
struct GameCallMap {
    uint64_t bits = 0;

    static GameCallMap make(uint32_t projectionIndex, uint32_t callIndex, bool matchTransforms, bool matchTiles,
                            bool compareTileHashes) {
        return {(uint64_t(projectionIndex) & 0x3FF) | (uint64_t(callIndex) & 0xFFFFF) << 10 |
                uint64_t(matchTransforms) << 30 | uint64_t(matchTiles) << 31 | uint64_t(compareTileHashes) << 32};
    }
    uint32_t projectionIndex() const { return uint32_t(bits & 0x3FF); }
    uint32_t callIndex() const { return uint32_t(bits >> 10) & 0xFFFFF; }
    bool matchTransforms() const { return (bits >> 30) & 1; }
    bool matchTiles() const { return (bits >> 31) & 1; }
    bool compareTileHashes() const { return (bits >> 32) & 1; }
};

// (call hash, entry) ordered by hash, equal hashes in insertion order.
using CallHashMap = std::vector<std::pair<uint64_t, GameCallMap>>;

struct GameFrame {
    PresetScene presetScene;
    GameFrameMap map;
    std::vector<GameScene> perspectiveScenes;
    std::vector<GameScene> orthographicScenes;
    std::vector<uint32_t> workloadIndices;
    bool matched = false;

    // Builds the frame from `count` ring slots, in submission order.
    void set(const WorkloadRing &ring, const uint32_t *slots, uint32_t count);
    // Pairs what moved between `prev` and this frame. Uploads the vertex deltas it wrote through
    // `uploader` (velocitiesUploaded: the caller waits for it before drawing); tilesChanged and
    // lookAtsChanged say whether the tile and look-at processors have work.
    void match(RenderWorker *worker, const WorkloadRing &ring, const GameFrame &prev, BufferUploader *uploader,
               bool &velocitiesUploaded, bool &tilesChanged, bool &lookAtsChanged);
    bool isDebuggerCameraEnabled(const WorkloadRing &ring) const;
    bool isSceneCompatible(const WorkloadRing &ring, const GameScene &scene, const GameIndices::Projection &projection) const;
    bool areFramebufferPairsCompatible(const WorkloadRing &ring, const GameIndices::FramebufferPair &a,
                                       const GameIndices::FramebufferPair &b) const;
    void matchScene(const WorkloadRing &ring, const GameFrame &prev, const GameScene &curScene, const GameScene &prevScene,
                    std::array<ModifiedBuffers, 4> &workloadsModified, bool &tilesChanged, bool &lookAtsChanged);
    void matchTransform(Workload &cw, const Workload &pw, GameFrameMap::WorkloadMap &wm,
                        const GameFrameMap::WorkloadMap *prevEntry, uint32_t c, uint32_t p, ModifiedBuffers &modified);
    // (group id, transform) of the transforms matched by id, ordered by id; transforms without
    // an identity go to `unidentified`.
    void buildTransformIdMap(const Workload &workload, std::vector<std::pair<uint32_t, uint32_t>> &idMap,
                             std::vector<uint32_t> &unidentified) const;
    void buildCallHashMap(uint32_t sceneProjectionIndex, const Workload &workload, const Projection &projection,
                          CallHashMap &callHashMap) const;
    uint64_t hashFromCall(const GameCall &call, uint32_t chain) const;

    // Call-hash buckets of at most this many call pairs, and blocks of at most this many index
    // pairs, are listed pair by pair; larger ones are matched as blocks without listing their
    // pairs, with the same result. Tests move it to compare the two ways.
    static inline size_t listedPairLimit = 256;
};

// Rounds to the nearest integer, halves away from zero, saturating at the 32-bit range (NaN
// gives 0).
int32_t roundToInt32(float x);

} // namespace Prism
