#include <recomp/save.h>

#include <recomp/fatal.h>
#include <recomp/file_backup.h>
#include <recomp/game_registry.h>
#include <recomp/guest_memory.h>
#include <recomp/testing.h>

#include <n64os/error_handling.h>
#include <n64os/lifecycle.h>
#include <n64os/threads.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>

namespace recomp {
namespace {

constexpr const char* write_failed_text =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues.";

struct SaveContext {
    std::mutex buffer_mutex;
    std::vector<uint8_t> buffer;
    bool dirty = false;  // the buffer holds changes the file does not

    std::mutex file_mutex;  // one file write or save-file switch at a time
    std::filesystem::path path;

    std::counting_semaphore<> write_sem{0};
    std::counting_semaphore<> swap_pending{0};
    std::counting_semaphore<> swapped{0};
    std::thread thread;
    std::atomic<bool> thread_running{false};
    std::atomic<uint64_t> file_writes{0};
    std::atomic<void (*)()> switch_hook{nullptr};
};

SaveContext& save_context() {
    // Never destroyed: an exit() from another thread must not meet a joinable thread.
    static SaveContext& context = *new SaveContext;
    return context;
}

std::filesystem::path build_save_path(const std::u8string& subfolder, const std::u8string& name) {
    std::filesystem::path p = get_config_path() / "saves";
    if (!subfolder.empty()) p /= subfolder;
    p /= name + u8".bin";
    return p;
}

std::string range_text(const char* what, uint32_t offset, uint32_t count, size_t size) {
    char text[160];
    std::snprintf(text, sizeof(text), "%s of 0x%X bytes at save offset 0x%X lies outside the 0x%zX-byte save memory",
                  what, count, offset, size);
    return text;
}

std::string guest_text(const char* what, int32_t ram_address, uint32_t count) {
    char text[160];
    std::snprintf(text, sizeof(text), "%s of 0x%X bytes at guest address 0x%08X lies outside guest memory", what,
                  count, static_cast<uint32_t>(ram_address));
    return text;
}

void check_buffer_range(const SaveContext& ctx, const char* what, uint32_t offset, uint32_t count) {
    if (uint64_t{offset} + count > ctx.buffer.size())
        RECOMP_FATAL(range_text(what, offset, count, ctx.buffer.size()), what);
}

void mark_written(SaveContext& ctx) { ctx.write_sem.release(); }

// Loads the current file (else its backup) into the buffer; zeroes first so nothing of a
// previous save survives.
void read_save_file(SaveContext& ctx) {
    std::error_code ec;
    std::filesystem::create_directories(ctx.path.parent_path(), ec);
    std::lock_guard lock(ctx.buffer_mutex);
    std::fill(ctx.buffer.begin(), ctx.buffer.end(), 0);
    ctx.dirty = false;
    if (ctx.buffer.empty()) return;
    auto contents = read_file_with_backup(ctx.path, ctx.buffer.size());
    if (contents) std::memcpy(ctx.buffer.data(), contents->data(), ctx.buffer.size());
}

// Writes the buffer when it holds unwritten changes.
void flush_if_dirty(SaveContext& ctx) {
    std::lock_guard file_lock(ctx.file_mutex);
    std::vector<uint8_t> snapshot;
    {
        std::lock_guard lock(ctx.buffer_mutex);
        if (!ctx.dirty) return;
        snapshot = ctx.buffer;
        ctx.dirty = false;
    }
    ctx.file_writes.fetch_add(1);
    std::error_code ec;
    std::filesystem::create_directories(ctx.path.parent_path(), ec);
    if (!write_file_with_backup(ctx.path, snapshot, snapshot.size())) {
        {
            // Retried with the next write of save memory, or at shutdown.
            std::lock_guard lock(ctx.buffer_mutex);
            ctx.dirty = true;
        }
        n64os::error_handling::message_box(write_failed_text);
    }
}

void drain(std::counting_semaphore<>& sem) {
    while (sem.try_acquire()) {
    }
}

void saving_thread_func(SaveContext& ctx) {
    using namespace std::chrono_literals;
    for (;;) {
        int taken = 0;
        while (taken < save_max_batch && ctx.write_sem.try_acquire_for(std::chrono::milliseconds(save_settle_ms)))
            ++taken;
        if (taken > 0) flush_if_dirty(ctx);
        if (ctx.swap_pending.try_acquire()) {
            if (auto hook = ctx.switch_hook.exchange(nullptr)) hook();
            // Nothing pending may be lost at a switch: write it to the old file first.
            drain(ctx.write_sem);
            flush_if_dirty(ctx);
            ctx.swapped.release();
        }
        if (n64os::exit_requested()) {
            drain(ctx.write_sem);
            flush_if_dirty(ctx);
            break;
        }
    }
    ctx.thread_running.store(false);
    // Answer a switch that raced with the exit; one asked later sees the thread has ended.
    while (ctx.swap_pending.try_acquire()) ctx.swapped.release();
}


}  // namespace

size_t get_save_size(SaveType type) {
    switch (type) {
        case SaveType::Eeprom4k: return 512;
        case SaveType::Eeprom16k: return 2048;
        case SaveType::Sram: return 32768;
        case SaveType::Flashram:
        case SaveType::AllowAll: return 0x20000;
        case SaveType::None: return 0;
    }
    return 0;
}

namespace {
// Changes `count` bytes of save memory at `offset` under the buffer lock, then tells the saving
// thread.
template <typename Change>
void change_buffer(const char* what, uint32_t offset, uint32_t count, Change&& change) {
    SaveContext& ctx = save_context();
    {
        std::lock_guard lock(ctx.buffer_mutex);
        check_buffer_range(ctx, what, offset, count);
        change(ctx.buffer.data() + offset);
        ctx.dirty = true;
    }
    mark_written(ctx);
}
}  // namespace

void save_write(uint8_t* rdram, int32_t ram_address, uint32_t offset, uint32_t count) {
    const uint32_t src = static_cast<uint32_t>(ram_address);
    if (!guest::is_valid_range(src, count)) RECOMP_FATAL(guest_text("Save write", ram_address, count), "save_write");
    change_buffer("save_write", offset, count,
                  [&](uint8_t* to) { guest::detail::guest_to_stream(rdram, src, to, count); });
}

void save_write_ptr(const void* source, uint32_t offset, uint32_t count) {
    change_buffer("save_write_ptr", offset, count, [&](uint8_t* to) { std::memcpy(to, source, count); });
}

void save_clear(uint32_t offset, uint32_t count, char value) {
    change_buffer("save_clear", offset, count, [&](uint8_t* to) { std::memset(to, value, count); });
}

void save_read(uint8_t* rdram, int32_t ram_address, uint32_t offset, uint32_t count) {
    SaveContext& ctx = save_context();
    const uint32_t dest = static_cast<uint32_t>(ram_address);
    if (!guest::is_valid_range(dest, count)) RECOMP_FATAL(guest_text("Save read", ram_address, count), "save_read");
    std::lock_guard lock(ctx.buffer_mutex);
    check_buffer_range(ctx, "save_read", offset, count);
    guest::detail::stream_to_guest(rdram, dest, ctx.buffer.data() + offset, count);
}

std::vector<uint8_t> save_snapshot() {
    SaveContext& ctx = save_context();
    std::lock_guard lock(ctx.buffer_mutex);
    return ctx.buffer;
}

bool is_safe_save_name(const std::u8string& name) {
    if (name.empty() || name == u8"." || name == u8"..") return false;
    for (char8_t c : name)
        if (c == u8'/' || c == u8'\\' || c == 0) return false;
    return true;
}

void init_saving_for(uint8_t*, const std::u8string& game_id, SaveType type) {
    SaveContext& ctx = save_context();
    if (ctx.thread.joinable()) return;  // once per run
    {
        std::lock_guard lock(ctx.file_mutex);
        ctx.path = build_save_path(u8"", game_id);
        {
            std::lock_guard buffer_lock(ctx.buffer_mutex);
            ctx.buffer.assign(get_save_size(type), 0);
        }
        read_save_file(ctx);
    }
    // A fresh handshake per run: an answer left over from an earlier run's exit must not let a
    // switch go ahead without the thread.
    drain(ctx.write_sem);
    drain(ctx.swap_pending);
    drain(ctx.swapped);
    ctx.thread_running.store(true);
    ctx.thread = std::thread([&ctx] {
        n64os::set_native_thread_name("Saving Thread");
        saving_thread_func(ctx);
    });
}

uint64_t save_file_write_count() { return save_context().file_writes.load(); }

namespace testing {
void on_next_save_switch(void (*hook)()) { save_context().switch_hook.store(hook); }
}  // namespace testing

}  // namespace recomp

namespace n64os {

void change_save_file(const std::u8string& subfolder, const std::u8string& name) {
    using namespace recomp;
    SaveContext& ctx = save_context();
    if ((!subfolder.empty() && !is_safe_save_name(subfolder)) || !is_safe_save_name(name)) {
        std::fprintf(stderr, "[WARN] Refusing save file name \"%s\" / \"%s\"; keeping the current save file\n",
                     reinterpret_cast<const char*>(subfolder.c_str()), reinterpret_cast<const char*>(name.c_str()));
        return;
    }
    if (ctx.thread_running.load()) {
        ctx.swap_pending.release();
        // The saving thread acknowledges after writing what is pending; once it has ended (the
        // runtime is exiting) nobody will, so stop waiting.
        while (!ctx.swapped.try_acquire_for(std::chrono::milliseconds(save_settle_ms))) {
            if (!ctx.thread_running.load()) break;
        }
    }
    flush_if_dirty(ctx);
    std::lock_guard lock(ctx.file_mutex);
    ctx.path = build_save_path(subfolder, name);
    read_save_file(ctx);
}

std::filesystem::path get_save_file_path() {
    recomp::SaveContext& ctx = recomp::save_context();
    std::lock_guard lock(ctx.file_mutex);
    return ctx.path;
}

void join_saving_thread() {
    recomp::SaveContext& ctx = recomp::save_context();
    if (ctx.thread.joinable()) ctx.thread.join();
    // Game threads have stopped: whatever they wrote last reaches the file.
    recomp::flush_if_dirty(ctx);
}

}  // namespace n64os
