/*
 * Loads a preset library from JSON, with its backup as second choice, and saves one through a
 * writer that keeps a backup. Both directions judge a file alike: it has to be readable, parse as
 * JSON and get through the caller's `read` without a JSON exception. Saving first turns down
 * numbers that JSON cannot hold, then gives that same test to the writer for the copy already in
 * place. The callback can therefore run on a damaged file, then on the backup, and again on the
 * old file during a save, so it must cope with a repeat call after a partial run.
 */
#include "prism/presets/preset_library_file.h"
#include "prism/presets/preset_library_json.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

#include "recomp/file_backup.h"

namespace Prism::PresetLibraryFile {

namespace {

enum class Outcome { Read, Missing, Refused };

// One candidate file: read whole, parsed, handed to `read`.
Outcome readCandidate(const std::filesystem::path &path, const std::function<void(const json &)> &read, std::string &why) {
    const recomp::FileContents file = recomp::read_file(path);
    if (file.status == recomp::ReadStatus::Missing) return Outcome::Missing;
    if (file.status != recomp::ReadStatus::Ok) {
        why = "it cannot be read";
        return Outcome::Refused;
    }
    // Parsing and `read` share one try block, so a wrong type met by the callback counts as damage
    // just like bad syntax. Exceptions that are not JSON ones pass through to the caller.
    try {
        read(json::parse(file.data.begin(), file.data.end()));
    } catch (const json::exception &e) {
        why = e.what();
        return Outcome::Refused;
    }
    return Outcome::Read;
}

// Where `value` holds a NaN or an infinity, which JSON text cannot hold (it would be written as
// null, and the file refused when next loaded).
std::optional<json::json_pointer> nonFiniteNumber(const json &value, const json::json_pointer &at) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) return at;
    } else if (value.is_object()) {
        for (const auto &[key, element] : value.items()) {
            // The search is depth first and stops at the first hit. For an object whose member a
            // is the array [1, NaN], the pointer grows to /a and then /a/1, which the save error
            // prints.
            if (auto found = nonFiniteNumber(element, at / key)) return found;
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); i++) {
            if (auto found = nonFiniteNumber(value[i], at / i)) return found;
        }
    }
    return std::nullopt;
}

} // namespace

// A true result does not mean `error` is empty: after a fallback it says why the main file was
// passed over.
bool load(const std::filesystem::path &path, const std::function<void(const json &)> &read, std::string &error) {
    error.clear();
    std::string why;
    const Outcome outcome = readCandidate(path, read, why);
    if (outcome == Outcome::Read) return true;
    if (outcome == Outcome::Missing) {
        error = "The preset library " + path.string() + " does not exist.";
    } else {
        error = "The preset library " + path.string() + " is damaged and was not loaded: " + why + ".";
    }
    const std::filesystem::path backup = recomp::backup_path_of(path);
    std::string backupWhy;
    switch (readCandidate(backup, read, backupWhy)) {
    case Outcome::Read: error += " Loaded its backup " + backup.string() + " instead."; return true;
    case Outcome::Refused: error += " Its backup " + backup.string() + " is damaged too: " + backupWhy + "."; break;
    case Outcome::Missing: break;
    }
    return false;
}

bool save(const std::filesystem::path &path, const json &document, const std::function<void(const json &)> &read, std::string &error) {
    error.clear();
    if (const auto where = nonFiniteNumber(document, json::json_pointer())) {
        error = "Unable to save the preset library " + path.string() + ": the number at " + where->to_string() +
                " is not finite, which a library file cannot hold. The file was left as it was.";
        return false;
    }
    const std::string text = document.dump(4) + "\n";
    // A damaged file is set aside rather than kept as the backup of the new one.
    const auto intact = [&read](const std::filesystem::path &existing) {
        std::string why;
        return readCandidate(existing, read, why) == Outcome::Read;
    };
    if (!recomp::write_file_with_backup(path, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()), intact)) {
        // The reason comes from errno, so it is only as good as what the failed write left there.
        error = "Unable to save the preset library " + path.string() + ": " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

} // namespace Prism::PresetLibraryFile
