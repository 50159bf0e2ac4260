/*
 * Keeps one in-memory image per Controller Pak channel, loaded from its file on first access and
 * written back on commit. A change counts only once its file is saved; otherwise the earlier image
 * is put back. The folder is created lazily, and the outcome is remembered until another folder is
 * set.
 */
#include "tezo/pak/controller_paks.h"

#include <cstdio>
#include <system_error>

namespace tezo::pak {

ControllerPaks& ControllerPaks::instance() {
    static ControllerPaks paks;
    return paks;
}

void ControllerPaks::reset() {
    std::lock_guard lock(mutex_);
    for (auto& image : images_) image.reset();
}

// Loaded images are dropped so the next access reads from the new folder. Clearing both flags
// makes folder() check and report again. An empty path means no folder.
void ControllerPaks::use_folder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    for (auto& image : images_) image.reset();
    folder_.reset();
    if (!folder.empty()) folder_ = std::move(folder);
    folder_checked_ = false;
    folder_usable_ = false;
}

const std::filesystem::path& ControllerPaks::folder() {
    static const std::filesystem::path none;
    if (!folder_) {
        if (!folder_checked_)
            std::fprintf(stderr, "[TEZO/PFS] no configuration folder: Controller Pak changes cannot be saved\n");
        folder_checked_ = true;
        return none;
    }
    if (!folder_checked_) {
        folder_checked_ = true;
        std::error_code ec;
        std::filesystem::create_directories(*folder_, ec);
        // If creation failed, the && stops here and ec keeps that error for the message below.
        folder_usable_ = !ec && std::filesystem::is_directory(*folder_, ec);
        if (!folder_usable_)
            std::fprintf(stderr,
                         "[TEZO/PFS] cannot create the folder %s (%s): Controller Pak changes cannot be saved\n",
                         folder_->c_str(), ec ? ec.message().c_str() : "not a directory");
    }
    return *folder_;
}

bool ControllerPaks::save(int channel) {
    // Calling folder() first matters: it is what sets folder_usable_, tested below.
    const std::filesystem::path file = pak_file_path(folder(), channel);
    std::string error;
    if (!folder_usable_) error = "its folder is missing";
    if (folder_usable_ && save_pak_file(file, *images_[channel], error)) {
        std::fprintf(stderr, "[TEZO/PFS] saved %s\n", file.c_str());
        return true;
    }
    std::fprintf(stderr, "[TEZO/PFS] failed to save %s: %s\n", file.c_str(), error.c_str());
    return false;
}

PakImage* ControllerPaks::Access::image(int channel) {
    if (channel < 0 || channel >= kChannelCount) return nullptr;
    auto& slot = owner_.images_[channel];
    if (!slot) {
        if (owner_.folder().empty()) {
            slot.emplace();  // freshly formatted
            return &*slot;
        }
        LoadedPak loaded = load_pak_file(pak_file_path(owner_.folder(), channel));
        for (const auto& line : loaded.messages) std::fprintf(stderr, "%s\n", line.c_str());
        slot = loaded.image;
        // If this write fails, the loaded image still stays in use.
        if (loaded.needs_write) owner_.save(channel);
    }
    return &*slot;
}

// The caller passes its copy from before the change, and the channel's image must already be
// loaded. Without a usable folder the save fails, so the change is undone.
Result ControllerPaks::Access::commit(int channel, const PakImage& before) {
    if (owner_.save(channel)) return kOk;
    *owner_.images_[channel] = before;
    return kWriteFailed;
}

}  // namespace tezo::pak
