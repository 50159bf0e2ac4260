// DDS files of any bytes: refused, or laid out with every level's source bytes inside the file
// and every staging row inside the staging buffer.
#include "fuzz_support.h"
#include "prism/texture_cache/texture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Prism::TextureFileLayout layout;
    std::string reason;
    // A small device limit keeps the staging sizes the check below walks modest.
    if (!Prism::layoutDDS(data, size, Prism::TextureFileLimits{1024, true}, layout, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    const uint32_t blockBytes = rhi::RenderFormatSize(layout.format);
    for (const Prism::StagingLevel &level : layout.levels) {
        if (level.sourceOffset + uint64_t(level.rows) * level.rowBytes > size) std::abort();
        if (level.offset % Prism::StagingLevelAlignment != 0 || level.paddedRow % Prism::StagingRowAlignment != 0) std::abort();
        if (level.offset + uint64_t(level.rows) * level.paddedRow > layout.stagingSize) std::abort();
        if (uint64_t(level.rowWidth) / rhi::RenderFormatBlockWidth(layout.format) * blockBytes < level.rowBytes) std::abort();
    }
    return 0;
}
