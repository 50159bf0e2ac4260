/*
 * Runs a game from host setup to shutdown. start() installs the callbacks, reserves guest memory
 * and launches the Game Start Thread, then pumps graphics updates on its own thread until an exit
 * is requested. The boot thread sleeps on game_status until start_game or quit changes it; a start
 * then fills guest memory, loads mods, prepares heap and saving, and enters the game's code. A
 * boot failure travels back through boot_failure, which start() reads after joining its threads.
 * The status is atomic, while the game id is guarded by current_game_mutex.
 */
#include <recomp/fatal.h>
#include <recomp/runtime.h>

#include <recomp/game_registry.h>
#include <recomp/guest_memory.h>
#include <recomp/mods.h>
#include <recomp/overlays.h>
#include <recomp/patches.h>
#include <recomp/rom_image.h>
#include <recomp/save.h>
#include <recomp/testing.h>

#include <n64os/lifecycle.h>
#include <n64os/timers.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>

namespace recomp {

// Guards current_game_value. The status is a separate atomic, so code that changes both must
// choose the order with the boot thread in mind.
std::mutex current_game_mutex;

namespace {

std::atomic<int32_t> game_status{static_cast<int32_t>(GameStatus::None)};
std::optional<std::u8string> current_game_value;
std::atomic<int32_t> save_type{static_cast<int32_t>(SaveType::None)};
Version project_version;

// The booted entry: written once before the game's first thread, read-only afterwards.
std::optional<GameEntry> booted_entry;
// Set after booted_entry is filled, so a thread calling booted_game() during the first boot sees
// either null or a complete entry.
std::atomic<const GameEntry*> booted_entry_ptr{nullptr};

// The value start() returns once the main loop has run. A boot that gets past mod loading sets it
// back to Ok.
std::atomic<int32_t> boot_failure{static_cast<int32_t>(StartResult::Ok)};
std::atomic<bool> refuse_next_reservation{false};

// Boot-time system variables the console's boot code leaves in RAM.
struct BootWord {
    uint32_t address;
    uint32_t value;
};
constexpr BootWord boot_words[] = {
    {0x80000300u, 1},            // TV type: NTSC
    {0x80000308u, 0xB0000000u},  // cartridge ROM base
    {0x8000030Cu, 0},            // reset type: cold
    {0x80000318u, 0x800000u},    // memory size: 8 MiB
};

// The store must come before the notification: the boot thread sleeps in game_status.wait and
// rechecks the value when woken.
void set_status(GameStatus status) {
    game_status.store(static_cast<int32_t>(status));
    game_status.notify_all();
}

void set_fr_clear(recomp_context* ctx) {
    ctx->fr_mode = 0;
    // f_odd points into the context itself, so a copied context would still refer to the
    // original's registers until this is set again.
    ctx->f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(ctx) + 260);
}

// Guest memory: 4 GiB of address space, the first 512 MiB usable, so every 32-bit offset
// translated code can form stays inside the reservation.
class GuestReservation {
public:
    bool reserve() {
        // The exchange clears the request as it reads it, so one call to
        // fail_next_guest_reservation fails one reservation.
        if (refuse_next_reservation.exchange(false)) return false;
        // Reserving with PROT_NONE claims addresses without making them accessible. The mprotect
        // below opens the usable part, and touching anything beyond it faults instead of reaching
        // other host memory.
        void* base = mmap(nullptr, guest::reservation_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return false;
        if (mprotect(base, guest::memory_size, PROT_READ | PROT_WRITE) != 0) {
            munmap(base, guest::reservation_size);
            return false;
        }
        base_ = static_cast<uint8_t*>(base);
        return true;
    }
    // Does nothing after a failed reserve() or after abandon(), since both leave base_ null.
    void release() {
        if (base_ == nullptr) return;
        if (munmap(base_, guest::reservation_size) != 0) std::printf("Failed to free rdram\n");
        base_ = nullptr;
    }
    // A game thread that could not be stopped may still touch guest memory: keep it mapped
    // until the process ends.
    void abandon() { base_ = nullptr; }
    uint8_t* get() const { return base_; }

private:
    uint8_t* base_ = nullptr;
};

std::string mod_errors_text(const std::vector<mods::ModLoadErrorDetails>& errors) {
    std::string text = "Error loading mods:\n\n";
    for (const auto& e : errors) {
        std::string name = e.mod_id;
        {
            // Held for one lookup at a time; wait_for_game_started has already released its own
            // lock when it asks for this text. A mod without details is listed by its id.
            std::lock_guard lock(mods::mod_context_mutex);
            if (auto details = mods::get_mod_context().get_details_for_mod(e.mod_id)) name = details->display_name;
        }
        text += name + ": " + mods::error_to_string(e.error);
        if (!e.error_param.empty()) text += " (" + e.error_param + ")";
        text += "\n";
    }
    return text;
}

void fail_boot(StartResult result) { boot_failure.store(static_cast<int32_t>(result)); }

// One pass of the boot. True when the Game Start Thread is done (booted, quit, or failed for
// good); false sends it back to wait for another start request.
bool wait_for_game_started(uint8_t* rdram, recomp_context* ctx) {
    int32_t status;
    // The loop reads the status again after each wake, so the thread goes on only with a value
    // that is not None. Quit then ends the thread, and Running starts a boot.
    while ((status = game_status.load()) == static_cast<int32_t>(GameStatus::None))
        game_status.wait(static_cast<int32_t>(GameStatus::None));
    if (status != static_cast<int32_t>(GameStatus::Running)) return true;

    std::optional<std::u8string> id;
    {
        std::lock_guard lock(current_game_mutex);
        id = current_game_value;
    }
    // The window was closed while the start was being requested.
    if (!id || n64os::exit_requested()) return true;

    std::optional<GameEntry> entry = find_game(*id);
    if (!entry || !load_stored_rom(*id)) {
        n64os::error_handling::message_box("Error opening stored ROM! Please restart this program.");
        fail_boot(StartResult::RomUnavailable);
        n64os::quit();
        return true;
    }
    // The entry moves into namespace storage before its address is published, because other
    // threads use it through booted_game() after this function returns.
    booted_entry = std::move(entry);
    booted_entry_ptr.store(&*booted_entry);
    const GameEntry& game = *booted_entry;

    // Must precede the game's callback and mod loading, so both work on guest memory that already
    // holds the boot code, patch data and boot words.
    init(rdram, ctx, game.entrypoint_address);
    if (game.on_init_callback != nullptr) game.on_init_callback(rdram, ctx);

    uint32_t mod_ram_used = 0;
    if (!game.mod_game_id.empty()) {
        std::vector<mods::ModLoadErrorDetails> errors;
        {
            std::lock_guard lock(mods::mod_context_mutex);
            errors = mods::get_mod_context().load_mods(game, rdram, static_cast<int32_t>(mod_code_base), mod_ram_used);
        }
        if (!errors.empty()) {
            n64os::error_handling::message_box(mod_errors_text(errors).c_str());
            fail_boot(StartResult::ModsFailed);
            // The status has to return to None before the retry. If it stayed Running, the next
            // pass would boot again at once instead of waiting for start_game.
            n64os::set_game_started(false);
            set_status(GameStatus::None);
            return false;
        }
    }
    // A retry after a failed mod load boots: the earlier failure no longer describes the run.
    boot_failure.store(static_cast<int32_t>(StartResult::Ok));
    // The heap starts right after the mod code, so the amount used must be known first. Without
    // mods it is 0 and the heap starts at mod_code_base.
    init_heap(rdram, mod_code_base + mod_ram_used);

    save_type.store(static_cast<int32_t>(game.save_type));
    // Needs the published entry for the game id and save type, and comes before the entry point so
    // the save buffer is ready when the game first uses it.
    n64os::init_saving(rdram);

    try {
        // Runs the game's first code on this thread. A thread_terminated exception is how that
        // code is unwound when stopped, so it counts as a normal end.
        game.entrypoint(rdram, ctx);
    } catch (const n64os::thread_terminated&) {
    }
    return true;
}

void game_start_thread(SDL_Window* window, uint8_t* rdram) {
    n64os::set_native_thread_name("Game Start Thread");
    try {
        n64os::preinit(rdram, window);
    } catch (const std::runtime_error& e) {
        // The renderer's own message has been shown; end the run as a failed start rather than
        // letting the error take the process down without its shutdown.
        std::fprintf(stderr, "%s\n", e.what());
        fail_boot(StartResult::RendererFailed);
        n64os::quit();
        return;
    }
    recomp_context ctx{};
    try {
        while (!wait_for_game_started(rdram, &ctx)) {
        }
    } catch (const std::exception& e) {
        // Nothing waits for this thread to report back: end the run here, with the reason.
        RECOMP_FATAL(std::string("The game could not be started: ") + e.what(), "game_start_thread");
    }
}

}  // namespace

void init(uint8_t* rdram, recomp_context* ctx, gpr entry_address) {
    overlays::init_overlays();
    // Uses the same ROM offset and size as the copy below, so the functions registered for the
    // boot segment match the bytes placed at the entry address.
    load_overlays(boot_rom_offset, static_cast<int32_t>(entry_address), boot_code_size);
    do_rom_read(rdram, entry_address, cart_rom_base + boot_rom_offset, boot_code_size);
    overlays::read_patch_data(rdram, S32(patch_data_address));
    set_fr_clear(ctx);
    for (const BootWord& w : boot_words) guest::store_u32(rdram, w.address, w.value);
}

StartResult start(const Configuration& configuration) {
    project_version = configuration.project_version;
    check_all_stored_roms();

    // run_task finds microcode through these callbacks, while n64os is handed just the two
    // functions in runtime_rsp.
    rsp::set_callbacks(configuration.rsp_callbacks);
    const n64os::rsp::callbacks_t runtime_rsp{rsp::constants_init, rsp::run_task};
    n64os::set_callbacks(runtime_rsp, configuration.renderer_callbacks, configuration.audio_callbacks,
                         configuration.input_callbacks, configuration.gfx_callbacks, configuration.events_callbacks,
                         configuration.error_handling_callbacks, configuration.threads_callbacks);
    n64os::set_thread_body(run_thread_function);

    const n64os::gfx_callbacks_t& gfx = configuration.gfx_callbacks;
    n64os::gfx_data_t gfx_data = gfx.create_gfx != nullptr ? gfx.create_gfx() : nullptr;
    SDL_Window* window = configuration.window_handle;
    // A window supplied in the configuration wins; create_window is called when there is none.
    // Both may be absent, leaving the handle null.
    if (window == nullptr && gfx.create_window != nullptr) window = gfx.create_window(gfx_data);

    n64os::set_message_queue_control(configuration.message_queue_control);
    if (!mods::initialize_mods()) {
        n64os::error_handling::message_box("Failed to create the mods folders in the configuration folder!");
        return StartResult::ModsUnavailable;
    }
    mods::scan_mods();

    GuestReservation rdram;
    if (!rdram.reserve()) {
        n64os::error_handling::message_box("Failed to allocate memory!");
        return StartResult::MemoryUnavailable;
    }

    register_heap_exports();
    mods::register_config_exports();
    mods::register_hook_exports();

    // The thread receives a raw pointer into rdram, so it has to be joined before the reservation
    // is released.
    std::thread boot_thread(game_start_thread, window, rdram.get());

    while (!n64os::exit_requested()) {
        n64os::sleep_milliseconds(1);
        if (gfx.update_gfx != nullptr) gfx.update_gfx(gfx_data);
    }

    // Shutdown: stop everything that can touch guest memory before it is unmapped.
    n64os::signal_graphics_shutdown_ready();
    // Joined first because this thread may still be creating the saving thread that
    // join_saving_thread waits for. The saving thread in turn is joined after the game threads, so
    // their last writes reach the file.
    boot_thread.join();
    n64os::join_event_threads();
    const bool game_threads_stopped = n64os::join_thread_cleaner_thread();
    n64os::join_saving_thread();
    mods::shutdown_mods();
    if (game_threads_stopped) {
        rdram.release();
    } else {
        std::fprintf(stderr, "[WARN] A game thread did not stop; guest memory stays mapped until exit\n");
        rdram.abandon();
    }
    return static_cast<StartResult>(boot_failure.load());
}

// The id is stored before the status changes. The boot thread reads it as soon as it sees Running
// and takes a missing id for a quit.
void start_game(const std::u8string& game_id) {
    {
        std::lock_guard lock(current_game_mutex);
        current_game_value = game_id;
    }
    n64os::set_game_started(true);
    set_status(GameStatus::Running);
}

const Version& get_project_version() { return project_version; }

const GameEntry* booted_game() { return booted_entry_ptr.load(); }

GameStatus get_game_status() { return static_cast<GameStatus>(game_status.load()); }

std::optional<std::u8string> current_game() {
    std::lock_guard lock(current_game_mutex);
    return current_game_value;
}

// Throws std::bad_optional_access when no game is current, including after quit(); current_game()
// reports that case as an empty optional.
std::u8string current_game_id() {
    std::lock_guard lock(current_game_mutex);
    return current_game_value.value();
}

// Works on a copy of the id, so the lock is not held during the registry lookup. The result is
// empty when no game is current or the id is not registered.
std::string current_mod_game_id() {
    std::optional<std::u8string> id = current_game();
    if (!id) return {};
    std::optional<GameEntry> entry = find_game(*id);
    return entry ? entry->mod_game_id : std::string{};
}

SaveType get_save_type() { return static_cast<SaveType>(save_type.load()); }
// Changes which save calls the checks below allow. It does not resize the save buffer, whose size
// comes from the booted entry's own save type.
void set_save_type(SaveType type) { save_type.store(static_cast<int32_t>(type)); }

// AllowAll passes this check and the two below, whereas None passes none of them.
bool eeprom_allowed() {
    const SaveType t = get_save_type();
    return t == SaveType::Eeprom4k || t == SaveType::Eeprom16k || t == SaveType::AllowAll;
}
bool sram_allowed() {
    const SaveType t = get_save_type();
    return t == SaveType::Sram || t == SaveType::AllowAll;
}
bool flashram_allowed() {
    const SaveType t = get_save_type();
    return t == SaveType::Flashram || t == SaveType::AllowAll;
}

namespace testing {
void fail_next_guest_reservation() { refuse_next_reservation.store(true); }
}  // namespace testing

}  // namespace recomp

namespace n64os {

// The exit request comes first, so a boot thread woken here finds it already set. The exchange
// replaces None alone: a Running status stays, and clearing the id below tells a boot still in
// progress to stop.
void quit() {
    request_exit();
    int32_t expected = static_cast<int32_t>(recomp::GameStatus::None);
    // A quit before any start still counts as "not None" for the emulation's threads.
    if (recomp::game_status.compare_exchange_strong(expected, static_cast<int32_t>(recomp::GameStatus::Quit)))
        set_game_started(true);
    recomp::game_status.notify_all();
    std::lock_guard lock(recomp::current_game_mutex);
    recomp::current_game_value.reset();
}

void init_saving(uint8_t* rdram) {
    // The booted entry, not the current game: a quit during boot clears the latter.
    const recomp::GameEntry* game = recomp::booted_game();
    if (game == nullptr) return;
    recomp::init_saving_for(rdram, game->game_id, game->save_type);
}

}  // namespace n64os

// Body of a guest thread. It starts from a zeroed context with the stack pointer in r29 and the
// argument in r4, lets the game's callback adjust that context, then calls the translated function
// registered for the entry address.
void run_thread_function(uint8_t* rdram, uint64_t entry, uint64_t stack_pointer, uint64_t argument) {
    recomp_context ctx{};
    ctx.r29 = stack_pointer;
    ctx.r4 = argument;
    ctx.f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&ctx) + 260);
    const recomp::GameEntry* game = recomp::booted_game();
    if (game != nullptr && game->thread_create_callback != nullptr) game->thread_create_callback(rdram, &ctx);
    get_function(static_cast<int32_t>(entry))(rdram, &ctx);
}

// Reports 8 MiB, the same 0x800000 that init() stores in the memory size boot word, so both ways
// of asking agree.
extern "C" void osGetMemSize_recomp(uint8_t*, recomp_context* ctx) { ctx->r2 = S32(0x800000); }
