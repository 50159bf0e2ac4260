// The CPU side of interpolated frames: for one output frame, each processor writes the values of
// its kind (view and projection matrices, world matrices, look-at vectors, tile scroll
// coordinates) at the frame's weights into the workloads' interpolated lists, then uploads them
// over the draw buffers the raster and RSP stages read. The caller includes each processor's
// uploader in the frame's setup pass and waits for it before the lists change again.
#pragma once

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

struct Workload;
struct DrawData;
struct GameFrame;
struct GameScene;

struct InterpolationProcessParams {
    RenderWorker *worker = nullptr;
    // The workload queue's ring, indexed by slot.
    const std::array<Workload *, 4> *workloads = nullptr;
    const GameFrame *curFrame = nullptr;
    // Null when there is no previous game frame.
    const GameFrame *prevFrame = nullptr;
    // Positions of this output frame and the one before it between the previous game frame (0)
    // and the current one (1).
    float curFrameWeight = 1.0f;
    float prevFrameWeight = 0.0f;
};

struct InterpolationProcessor {
    std::unique_ptr<BufferUploader> uploader;
    std::vector<BufferUploader::Upload> uploads;

    InterpolationProcessor();
    ~InterpolationProcessor();
    InterpolationProcessor(const InterpolationProcessor &) = delete;
    InterpolationProcessor &operator=(const InterpolationProcessor &) = delete;

    void setup(RenderWorker *worker);

  protected:
    // Uploads one interpolated list of every mapped workload into its draw buffer.
    template <typename T> void uploadMapped(const InterpolationProcessParams &params, std::vector<T> DrawData::*values, uint32_t buffer);
};

struct ProjectionProcessor : InterpolationProcessor {
    struct ProcessParams : InterpolationProcessParams {
        // The configuration's aspectRatioTarget / aspectRatioSource.
        float aspectRatioScale = 1.0f;
    };
    void process(const ProcessParams &params);
    void processScene(const ProcessParams &params, const GameScene &scene, uint64_t sceneIndex);
    void upload(const ProcessParams &params);
};

struct TransformProcessor : InterpolationProcessor {
    using ProcessParams = InterpolationProcessParams;
    void process(const ProcessParams &params);
    void upload(const ProcessParams &params);
};

struct LookAtProcessor : InterpolationProcessor {
    using ProcessParams = InterpolationProcessParams;
    void process(const ProcessParams &params);
    void upload(const ProcessParams &params);
};

struct TileProcessor : InterpolationProcessor {
    using ProcessParams = InterpolationProcessParams;
    void process(const ProcessParams &params);
    void upload(const ProcessParams &params);
};

} // namespace Prism
