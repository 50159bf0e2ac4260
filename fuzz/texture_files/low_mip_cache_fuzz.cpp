// Low-mip cache files of any bytes: refused whole, or every level's copy reads inside the file.
#include "fuzz_support.h"
#include "prism/texture_cache/texture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<Prism::LowMipCacheEntry> entries;
    std::string reason;
    if (!Prism::parseLowMipCache(data, size, Prism::TextureFileLimits{1024, true}, entries, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    for (const Prism::LowMipCacheEntry &entry : entries) {
        const uint32_t b = rhi::RenderFormatBlockWidth(entry.layout.format), blockBytes = rhi::RenderFormatSize(entry.layout.format);
        for (const Prism::StagingLevel &level : entry.layout.levels) {
            // A partial block still takes a whole one: with 4-texel blocks of 8 bytes, a width of
            // 5 reads 2 blocks, or 16 bytes.
            const uint64_t rowRead = uint64_t((level.width + b - 1) / b) * blockBytes;
            // The last row counts without its padding: 3 such rows at a row width of 64 read 2 *
            // 128 + 16 = 272 bytes.
            const uint64_t read = uint64_t(level.rows - 1) * (uint64_t(level.rowWidth) / b * blockBytes) + rowRead;
            // A level with no rows aborts through the last test, whatever the sum gave.
            if (level.offset % blockBytes != 0 || level.offset + read > size || level.rows == 0) std::abort();
        }
    }
    return 0;
}
