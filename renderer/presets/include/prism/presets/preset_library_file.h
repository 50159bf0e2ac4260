#pragma once

// Preset library files on disk. A library file is user input: loading refuses text that is not
// JSON or not a library of the kind, with a message, and leaves the library as it was; a missing
// or damaged file falls back to its backup. Saving writes a temporary file and renames it over
// the old one, which becomes the backup (a damaged old file is set aside instead).

#include <filesystem>
#include <functional>
#include <string>

#include "prism/presets/preset_library_json.h"

namespace Prism {

namespace PresetLibraryFile {

// Reads `path` (else its backup), parses it and hands the document to `read`, which throws the
// JSON library's errors for a document of the wrong shape. False with `error` set when neither
// file gives a document that `read` takes; `error` also notes a fall-back to the backup.
bool load(const std::filesystem::path &path, const std::function<void(const json &)> &read, std::string &error);
// Writes `document` indented by four spaces and ended by a line feed. `read` tells whether the
// file being replaced is intact (it then becomes the backup). A document holding a NaN or an
// infinity is not written (false, `error` naming where it is): JSON text has no such number.
bool save(const std::filesystem::path &path, const json &document, const std::function<void(const json &)> &read, std::string &error);

} // namespace PresetLibraryFile

// Replaces the presets of `library` with those of the file. The file of an empty library holds
// "null" and loads as no presets. On failure the library is unchanged.
template <typename Library> bool loadPresetLibrary(const std::filesystem::path &path, Library &library, std::string &error) {
    Library loaded;
    const auto read = [&loaded](const json &document) {
        loaded.presets.clear();
        if (!document.is_null()) loaded.readJson(document);
    };
    if (!PresetLibraryFile::load(path, read, error)) return false;
    library.presets = std::move(loaded.presets);
    if constexpr (requires { library.clearCache(); }) library.clearCache();
    return true;
}

template <typename Library> bool savePresetLibrary(const std::filesystem::path &path, const Library &library, std::string &error) {
    json document;
    library.writeJson(document);
    const auto read = [](const json &existing) {
        Library scratch;
        if (!existing.is_null()) scratch.readJson(existing);
    };
    return PresetLibraryFile::save(path, document, read, error);
}

} // namespace Prism
