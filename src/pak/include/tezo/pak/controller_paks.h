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

    // The configuration folder the program resolved: the images live there. Forgets every loaded
    // image, so the next use reads the files again from it. Until a folder is given (or with an
    // empty one), images live in memory only and changes are reported as not saved.
    void use_folder(std::filesystem::path folder);
    // Forgets every loaded image: the next use reads the files again.
    void reset();

private:
    bool save(int channel);
    // The folder, made on first use; empty when none was given.
    const std::filesystem::path& folder();

    std::mutex mutex_;
    std::array<std::optional<PakImage>, kChannelCount> images_;
    std::optional<std::filesystem::path> folder_;
    bool folder_checked_ = false;  // made (or found missing) and reported once
    bool folder_usable_ = false;
};

}  // namespace tezo::pak
