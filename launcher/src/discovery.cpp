/*
 * Fills in the ROM and patch paths of a Config by trying candidate files in a fixed order of
 * folders. Both searches keep a configured path that already passes their check and otherwise walk
 * the list from search_folders, which depends on current_exe_dir for the launcher's own location.
 * For ROMs, a RomSearch carries the state across folders, so the first match for a release stays;
 * the patch search stops at its first regular file.
 */
#include "discovery.h"

#include "rom_verify.h"

#include <cstdlib>
#include <unistd.h>

namespace tezo_launcher {

namespace fs = std::filesystem;

namespace {

// Nothing here ties a name to a release: each one is offered for both fields and the verifiers
// decide.
const char* const kRomNames[] = {
    "tezo.j1.z64",
    "Falvane - Brenholt Ilvora (Japan).z64",
    "Falvane - Brenholt Ilvor (Japan).z64",
    "tezo.en.z64",
    "english.z64",
};

// The error_code overload makes a missing or unreadable path count as "no" instead of throwing.
bool is_folder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool is_regular_path(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The fields' own verdicts are remembered: only offer() changes the fields.
struct RomSearch {
    Config& config;
    bool jp_ok;
    bool en_ok;
    bool found;

    // Once a release is settled its flag short-circuits the check, so later candidates are not
    // verified for it and cannot replace it.
    void offer(const fs::path& candidate)
    {
        if (!jp_ok && verify_jp_rom(candidate, nullptr)) {
            config.jp_rom = candidate;
            jp_ok = found = true;
        }
        if (!en_ok && verify_en_rom(candidate, nullptr)) {
            config.en_rom = candidate;
            en_ok = found = true;
        }
    }
};

} // namespace

std::optional<std::string> read_link_target(const fs::path& link, std::size_t capacity, std::string* error)
{
    std::string buffer(capacity, '\0');
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0) {
        return std::nullopt;
    }
    // readlink cuts a long target without reporting it and adds no terminator, so a completely
    // filled buffer is ambiguous. With a capacity of 4096, a result of 4095 bytes is accepted and
    // 4096 is refused.
    if (static_cast<std::size_t>(n) >= capacity) {
        if (error != nullptr) {
            *error = "path of " + link.string() + " is longer than " + std::to_string(capacity - 1) +
                     " bytes and was cut short";
        }
        return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

fs::path current_exe_dir(std::string* error)
{
    // The usual limit first; a target that fills it is read again with room to spare, so a cut
    // path is never taken for the real one.
    std::string first_error;
    if (auto target = read_link_target("/proc/self/exe", 4096, &first_error)) {
        return fs::path(*target).parent_path();
    }
    // read_link_target sets a message only for a cut path. No message means the link could not be
    // read at all, and a larger buffer would not help.
    if (first_error.empty()) {
        return {};
    }
    if (auto target = read_link_target("/proc/self/exe", 65536, error)) {
        return fs::path(*target).parent_path();
    }
    return {};
}

std::vector<fs::path> search_folders(const char* variable)
{
    std::vector<fs::path> folders;
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') {
        folders.emplace_back(value);
    }
    const fs::path own = current_exe_dir();
    if (!own.empty()) {
        folders.push_back(own);
        // The parent covers an installed layout: for a launcher in /usr/bin this adds /usr, below
        // which discover_patch tries share/tezo-recomp/patches.
        folders.push_back(own.parent_path());
    }
    folders.emplace_back(".");
    return folders;
}

bool discover_roms(Config& config)
{
    const bool jp_ok = verify_jp_rom(config.jp_rom, nullptr);
    const bool en_ok = verify_en_rom(config.en_rom, nullptr);
    // found starts true when either configured ROM is already valid, so the result does not depend
    // on the search adding anything.
    RomSearch search{config, jp_ok, en_ok, jp_ok || en_ok};

    for (const fs::path& folder : search_folders("TEZO_LAUNCH_DIR")) {
        if (!is_folder(folder)) {
            continue;
        }
        // The known names go before the listing, so they win over other files in the same folder,
        // whose listing order is unspecified.
        for (const char* name : kRomNames) {
            search.offer(folder / name);
        }
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) {
            continue;
        }
        // An entry whose type cannot be read is skipped; a listing that fails midway ends this
        // folder only.
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) {
                break;
            }
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec) || type_ec) {
                continue;
            }
            const std::string ext = it->path().extension().string();
            // The extension filter keeps unrelated files from being verified. Subfolders are not
            // entered.
            if (ext == ".z64" || ext == ".n64" || ext == ".v64") {
                search.offer(it->path());
            }
            if (ec) {
                break;
            }
        }
    }
    return search.found;
}

bool discover_patch(Config& config)
{
    if (is_regular_path(config.ips_patch)) {
        return true;
    }
    for (const fs::path& folder : search_folders("TEZO_PATCH_DIR")) {
        const fs::path candidates[] = {
            folder / kPatchFileName,
            folder / "patches" / kPatchFileName,
            folder / "share" / "tezo-recomp" / "patches" / kPatchFileName,
        };
        for (const fs::path& candidate : candidates) {
            if (is_regular_path(candidate)) {
                config.ips_patch = candidate;
                return true;
            }
        }
    }
    return false;
}

} // namespace tezo_launcher
