/*
 * Turns the entries of a pack's database into concrete files of that pack. resolvePaths first
 * indexes files by the naming scheme the database selects, then goes through the entries: one with
 * its own path is checked by packRelativePath and looked up by extension, one without is matched
 * against the index. The results go into a map from texture hash to resolved path, with '/' as
 * separator throughout.
 */
#include "prism/texture_cache/replacement_paths.h"

#include "prism/texture_cache/file_system.h"
#include "prism/texture_cache/replacement_database.h"

#include <cstdio>
#include <filesystem>

namespace Prism {

namespace {

std::string slashes(std::string text) {
    for (char &c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

} // namespace

// Returns the name with '/' separators, or nothing if it is empty, absolute or climbs out of the
// pack. Inner ".." parts are kept in the result: "a/../b" comes back as it is.
std::optional<std::string> packRelativePath(const std::string &name) {
    std::string normalized = slashes(name);
    if (normalized.empty() || normalized.front() == '/') return std::nullopt;
    // A drive or root name ("C:") makes a path absolute elsewhere; it has no place in a pack.
    if (normalized.size() >= 2 && normalized[1] == ':') return std::nullopt;
    int depth = 0;
    size_t start = 0;
    // The <= lets a name ending in '/' run one more pass with an empty component, which is not
    // counted.
    while (start <= normalized.size()) {
        size_t end = normalized.find('/', start);
        if (end == std::string::npos) end = normalized.size();
        const std::string_view component(normalized.data() + start, end - start);
        if (component == "..") {
            // Checked at each step, not just at the end: "a/../../b/c" goes 1, 0, -1 and is
            // refused, although its later parts would bring the depth back up.
            if (--depth < 0) return std::nullopt;
        } else if (!component.empty() && component != ".") {
            depth++;
        }
        start = end + 1;
    }
    return normalized;
}

void ReplacementDatabase::resolvePaths(const FileSystem *fileSystem, uint32_t directoryIndex,
                                       std::unordered_map<uint64_t, ReplacementResolvedPath> &resolvedPathMap, bool onlyDDS,
                                       std::vector<uint64_t> *missingHashes, std::unordered_set<std::string> *preloadPaths) {
    // The naming-scheme index: lower-cased key to the file carrying it; a later file wins.
    std::unordered_map<std::string, std::string> autoPathMap;
    for (FileSystemIterator it = fileSystem->begin(), end = fileSystem->end(); it != end; ++it) {
        const std::string &path = *it;
        const std::filesystem::path asPath(path);
        const std::string extension = toLower(asPath.extension().string());
        if (extension != ReplacementKnownExtensions[0] && extension != ReplacementKnownExtensions[1]) continue;
        const std::string fileName = asPath.filename().string();
        std::string key;
        if (configuration.autoPath == ReplacementAutoPath::Prism) {
            // Cuts at the first dot, so "12ab.v2.dds" gives the key "12ab".
            key = fileName.substr(0, fileName.find('.'));
        } else if (configuration.autoPath == ReplacementAutoPath::Rice) {
            const size_t hashMark = fileName.find('#'), underscore = fileName.rfind('_');
            // The '#' has to come before the last '_', or the length computed below would wrap.
            // "GAME#1A2B#0#2_all.dds" gives "1A2B#0#2", lower-cased when stored.
            if (hashMark == std::string::npos || underscore == std::string::npos || hashMark >= underscore) continue;
            key = fileName.substr(hashMark + 1, underscore - hashMark - 1);
        } else {
            continue;
        }
        autoPathMap[toLower(key)] = slashes(path);
    }

    auto record = [&](const ReplacementTexture &texture, uint64_t hash, const std::string &relativePath) {
        // The first entry for a hash wins, also over what the caller's map already held; a skipped
        // duplicate adds no preload path.
        if (resolvedPathMap.count(hash) != 0) return;
        ReplacementResolvedPath resolved;
        resolved.directoryIndex = directoryIndex;
        resolved.hash = hash;
        resolved.relativePath = relativePath;
        resolved.databaseOperation = texture.operation;
        resolved.databaseShift = texture.shift;
        resolved.operation = resolveOperation(relativePath, texture.operation);
        resolved.shift = resolveShift(relativePath, texture.shift);
        resolvedPathMap.emplace(hash, resolved);
        if (resolved.operation == ReplacementOperation::Preload && preloadPaths != nullptr) preloadPaths->insert(relativePath);
    };

    for (const ReplacementTexture &texture : textures) {
        if (!texture.path.empty()) {
            const uint64_t hash = stringToHash(texture.hashes.prism);
            const std::optional<std::string> inside = packRelativePath(texture.path);
            if (!inside) {
                fprintf(stderr, "[WARN] [TEZO/Prism] Texture pack entry %s names \"%s\", outside the pack; it is ignored.\n",
                        texture.hashes.prism.c_str(), texture.path.c_str());
                continue;
            }
            const std::string base = removeKnownExtension(*inside);
            bool found = false;
            // Extensions are tried in list order and the first existing file ends the search, so a
            // texture present in both forms uses the first one.
            for (const std::string &extension : ReplacementKnownExtensions) {
                const std::string canonical = fileSystem->makeCanonical(base + extension);
                if (canonical.empty() || !fileSystem->exists(canonical)) continue;
                found = true;
                // With onlyDDS, a texture that exists only in the second form is not recorded, yet
                // counts as found and so is not reported as missing.
                if (!(onlyDDS && extension == ReplacementKnownExtensions[1])) record(texture, hash, slashes(canonical));
                break;
            }
            if (!found && missingHashes != nullptr) missingHashes->push_back(hash);
            // An entry that names a path never falls back to the naming scheme, even if its file
            // is missing.
            continue;
        }
        // With any other autoPath the index above stayed empty, so the lookup finds nothing.
        std::string key;
        if (configuration.autoPath == ReplacementAutoPath::Rice) {
            key = texture.hashes.rice;
        } else if (configuration.autoPath == ReplacementAutoPath::Prism) {
            key = texture.hashes.prism;
        }
        const auto found = autoPathMap.find(key);
        if (found != autoPathMap.end()) record(texture, stringToHash(texture.hashes.prism), found->second);
    }
}

} // namespace Prism
