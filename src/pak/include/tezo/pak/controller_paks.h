// The four Controller Pak images of the process, one per controller channel, each loaded (or
// created freshly formatted) on its channel's first use and written back after every change.
#pragma once

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>

#include "tezo/pak/pak_file.h"
#include "tezo/pak/pak_image.h"

namespace tezo::pak {

inline constexpr int kChannelCount = 4;

class ControllerPaks {
public:
    static ControllerPaks& instance();

    // Exclusive access to the images for one operation; file writes happen inside it.
    class Access {
    public:
        // The channel's image, loaded on first use; null for a channel outside 0..3.
        PakImage* image(int channel);
        // Writes the changed image of the channel. On failure the image is put back to `before`
        // (the game is told the change did not happen, and memory agrees with the file).
        Result commit(int channel, const PakImage& before);

    private:
        friend class ControllerPaks;
        explicit Access(ControllerPaks& owner) : owner_(owner), lock_(owner.mutex_) {}
        ControllerPaks& owner_;
        std::unique_lock<std::mutex> lock_;
    };

    Access access() { return Access(*this); }

    // Forgets every loaded image and the folder, so the next use reads the files again from the
    // folder the environment names then.
    void reset();

private:
    bool save(int channel);
    const std::filesystem::path& folder();

    std::mutex mutex_;
    std::array<std::optional<PakImage>, kChannelCount> images_;
    std::optional<std::filesystem::path> folder_;
    bool folder_usable_ = false;
};

}  // namespace tezo::pak
