// Whole-file reads and writes. Files written with a backup: new contents go to P + ".temp", are
// flushed to disk and renamed over P, and the previous P is kept as P + ".bak". Reads fall back to
// the backup. A file that fails its size check is moved aside (P + ".damaged", or the first free
// P + ".damaged-N") instead of becoming the backup, so the last good backup survives.
#ifndef RECOMP_FILE_BACKUP_H
#define RECOMP_FILE_BACKUP_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace recomp {

// Writers replace the file a path names: a symbolic link (a file kept in a sync folder) stays a
// link, and its target gets the new contents and the backup beside it.
std::filesystem::path write_target_of(const std::filesystem::path& path);

std::filesystem::path temp_path_of(const std::filesystem::path& path);
std::filesystem::path backup_path_of(const std::filesystem::path& path);
// The first name of the ".damaged" series not yet taken.
std::filesystem::path damaged_path_of(const std::filesystem::path& path);

// Whole-file read that tells a missing file from a failed read. With `expected_size`, a file of
// another size is refused (WrongSize, its size in `size`) before anything is allocated for it.
enum class ReadStatus { Ok, Missing, Error, WrongSize };
struct FileContents {
    ReadStatus status = ReadStatus::Missing;
    std::vector<uint8_t> data;
    uintmax_t size = 0;
};
FileContents read_file(const std::filesystem::path& path, std::optional<uintmax_t> expected_size = std::nullopt);
// Writes through a sibling temporary file, flushes and renames it over `path`; true only when
// every byte reached the file.
bool write_file(const std::filesystem::path& path, std::span<const uint8_t> data);

// Stream on P + ".temp" (mode plus output, truncating).
std::ofstream open_output_file_with_backup(const std::filesystem::path& path,
                                           std::ios::openmode mode = std::ios::binary);
// Commits P + ".temp" into P: flushes it, keeps the previous P as the backup and renames the
// temporary file over P. With `expected_size`, a present P of another size counts as damaged:
// it is moved aside and the backup is left as it is. False (nothing changed) on failure.
bool finalize_output_file_with_backup(const std::filesystem::path& path,
                                      std::optional<uintmax_t> expected_size = std::nullopt);
// The same with a caller's check: a present P for which `is_intact` answers false is moved aside
// and the backup is left as it is.
using FileCheck = std::function<bool(const std::filesystem::path&)>;
bool finalize_output_file_with_backup(const std::filesystem::path& path, const FileCheck& is_intact);
// Stream on P, or on P + ".bak" when P cannot be opened.
std::ifstream open_input_file_with_backup(const std::filesystem::path& path,
                                          std::ios::openmode mode = std::ios::binary);
std::ifstream open_input_backup_file(const std::filesystem::path& path, std::ios::openmode mode = std::ios::binary);

// Whole-file forms. The write succeeds only when every byte reached the disk and the commit
// succeeded. The read takes P, else the backup; with `expected_size` a file of another size
// (or one that cannot be read whole) is passed over.
bool write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> data,
                            std::optional<uintmax_t> expected_size = std::nullopt);
// The same with a caller's check of the present P (a file that fails it is moved aside). On
// failure errno tells why.
bool write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> data, const FileCheck& is_intact);
// The same scheme under other names: the new contents go to P + temp_suffix and the previous P
// is kept as P + backup_suffix (texture packs use ".new" and ".old"). No damage check.
bool write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> data, const char* temp_suffix,
                            const char* backup_suffix);
// Replaces P + backup_suffix with the current P without a moment where neither exists.
bool refresh_backup(const std::filesystem::path& path, const char* backup_suffix);
std::optional<std::vector<uint8_t>> read_file_with_backup(const std::filesystem::path& path,
                                                          std::optional<uintmax_t> expected_size = std::nullopt);

}  // namespace recomp

#endif
