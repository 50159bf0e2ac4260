// Cartridge save memory: a host buffer mirrored into the save file by the saving thread, which
// writes the whole buffer once a burst of writes has settled.
#ifndef RECOMP_SAVE_H
#define RECOMP_SAVE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <recomp/game.h>

namespace recomp {

size_t get_save_size(SaveType type);

// Buffer accesses (offsets into the save buffer). A range past the buffer's end, or a guest range
// outside guest memory, is a fatal error.
void save_write(uint8_t* rdram, int32_t ram_address, uint32_t offset, uint32_t count);
void save_write_ptr(const void* source, uint32_t offset, uint32_t count);
void save_clear(uint32_t offset, uint32_t count, char value);
void save_read(uint8_t* rdram, int32_t ram_address, uint32_t offset, uint32_t count);
// Copies the buffer's bytes out (for tests and tools).
std::vector<uint8_t> save_snapshot();

// True when `name` can be one path component of a save path: not empty, no separator, not "."
// or "..", no NUL.
bool is_safe_save_name(const std::u8string& name);

// Sets up the save context for `game_id` and `type` under the configuration directory, loads the
// file and starts the saving thread. Once per run.
void init_saving_for(uint8_t* rdram, const std::u8string& game_id, SaveType type);

// Writes once a burst settled, about this long after its last write.
inline constexpr int save_settle_ms = 10;
// A continuous stream is written at the latest after this many writes.
inline constexpr int save_max_batch = 129;

// Number of times the save file was written (successfully or not) since start.
uint64_t save_file_write_count();

}  // namespace recomp

namespace n64os {

// Sets up saving for the booted game (called by the game start thread).
void init_saving(uint8_t* rdram);
// Switches to <config>/saves/<subfolder>/<name>.bin after writing what is pending to the current
// file. An unsafe subfolder or name keeps the current file and warns.
void change_save_file(const std::u8string& subfolder, const std::u8string& name);
std::filesystem::path get_save_file_path();
// Joins the saving thread (if started) and writes any change it did not write yet.
void join_saving_thread();

}  // namespace n64os

#endif
