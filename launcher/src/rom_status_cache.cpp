/*
 * Remembers a verifier's verdict for a file and runs the verifier again once the stamp that stat
 * gives differs from the stored one.
 */
#include "rom_status_cache.h"

#include <sys/stat.h>

namespace tezo_launcher {

RomStatusCache::Stamp RomStatusCache::stamp_of(const std::filesystem::path& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return {};
    }
    Stamp s;
    s.present = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool RomStatusCache::verified(const std::filesystem::path& path, RomVerifier verifier)
{
    // Taken before the verifier reads, so a file changed meanwhile shows a new stamp at the next
    // call and is read again.
    const Stamp now = stamp_of(path);
    // The verifier is part of the key, as one file can pass one and fail another.
    auto [it, inserted] = entries_.try_emplace({verifier, path.string()});
    if (inserted || !(it->second.stamp == now)) {
        it->second.stamp = now;
        it->second.verdict = verifier(path, nullptr);
        ++verifications_;
    }
    return it->second.verdict;
}

} // namespace tezo_launcher
