// Tile-copy ids: the frame state hands them out and keeps the frame's bookkeeping; each
// framebuffer manager only keeps textures for the ids its operations name. Used on the Gfx
// Thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

namespace Prism {

class TileCopyIds {
public:
    // An id for a copy of width x height native texels. One not yet handed out this frame whose
    // size, rounded up to 32, is the same is reused: its textures in every manager fit it at any
    // resolution scale. Otherwise a new one, above every id issued.
    uint64_t issue(uint32_t width, uint32_t height);

    // This frame's reinterpretations: the key of a source copy read in another format, and the
    // id holding the result. An earlier frame's result is never found, since ids are reused.
    std::optional<uint64_t> findReinterpretation(uint64_t key) const;
    void addReinterpretation(uint64_t key, uint64_t id);

    // The frame is closed: every id may be handed out again.
    void nextFrame();
    uint64_t frame() const { return frameNumber; }

    size_t size() const { return ids.size(); }
    uint64_t largest() const { return ids.empty() ? 0 : ids.rbegin()->first; }

private:
    struct Entry {
        uint32_t roundedWidth = 0, roundedHeight = 0;
        uint64_t frame = 0;
    };
    std::map<uint64_t, Entry> ids;
    std::unordered_map<uint64_t, uint64_t> reinterpretations;
    uint64_t frameNumber = 0;
};

} // namespace Prism
