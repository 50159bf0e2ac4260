// Verdicts of the ROM verifiers remembered per file while the file stays the same on disk
// (same identity, size and times), so the menu need not re-read ROMs on every frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace tezo_launcher {

using RomVerifier = bool (*)(const std::filesystem::path&, std::string*);

class RomStatusCache {
public:
    bool verified(const std::filesystem::path& path, RomVerifier verifier);
    // How many times a verifier actually ran.
    uint64_t verifications() const { return verifications_; }

private:
    struct Stamp {
        bool present = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t mtime_ns = 0, ctime_ns = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Entry {
        Stamp stamp;
        bool verdict = false;
    };
    static Stamp stamp_of(const std::filesystem::path& path);

    std::map<std::pair<RomVerifier, std::string>, Entry> entries_;
    uint64_t verifications_ = 0;
};

} // namespace tezo_launcher
