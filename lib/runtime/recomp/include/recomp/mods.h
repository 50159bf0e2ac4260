// The mod system: one context per process holds the registered kinds of mod content and
// container, the registered games, the mods opened from the mods folder, which of them are
// enabled and in which order, their settings and the state of loaded mod code. The runtime and
// mod exports reach it through the free functions below, which take mod_context_mutex;
// members of ModContext assume it is held and never take it.
#ifndef RECOMP_MODS_H
#define RECOMP_MODS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <recomp/game.h>
#include <recomp/mod_config.h>
#include <recomp/mod_manifest.h>
#include <recomp/patches.h>

#include <v64ezadid/context.h>

namespace recomp::mods {

enum class ModLoadError : uint32_t {
    Good,
    InvalidGame,
    RequiresNewerProjectVersion,
    MissingDependency,
    WrongDependencyVersion,
    FailedToLoadModCode,
    RomPatchModConflict,
    InvalidRomPatch,
};

struct ModLoadErrorDetails {
    std::string mod_id;
    ModLoadError error = ModLoadError::Good;
    std::string error_param;
};
std::string error_to_string(ModLoadError error);

// Result of every phase that loads, links or patches mod code.
enum class CodeModLoadError : uint32_t {
    Good,
    InternalError,
    SymbolFileWithoutBinary,
    BinaryWithoutSymbolFile,
    SymbolFileParseFailed,
    DependencyNotInManifest,
    OfflineLibraryLoadFailed,
    LibraryLoadFailed,
    NativeExportNotFound,
    RecompileFailed,
    ReferenceSymbolMissing,
    ImportNotFound,
    CallbackEventNotFound,
    ReplacedFunctionMissing,
    HooksUnavailable,
    HookedFunctionMissing,
    FunctionNotHookable,
    ReplacementNotFound,
    PatchedByBase,
    ConflictsWithOtherMod,
    DuplicateExports,
    OfflineModHooked,
    NoApiVersion,
    UnsupportedApiVersion,
};
std::string error_to_string(CodeModLoadError error);

enum class DependencyCheck : uint32_t { Met, NotDeclared, NotLoaded, VersionTooOld };

struct ModOpenErrorDetails {
    std::filesystem::path mod_path;
    ModOpenError error = ModOpenError::Good;
    std::string error_param;
};

struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
};

// A host function handed out for a mod function.
using GenericFunction = std::variant<recomp_func_t*>;

// A mod's loaded code (live-recompiled or a native library).
class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    virtual bool good() = 0;
    virtual uint32_t get_api_version() = 0;
    virtual void set_imported_function(size_t import_index, GenericFunction function) = 0;
    virtual CodeModLoadError populate_reference_symbols(const V64Ezadid::Context& context, std::string& error_param) = 0;
    virtual uint32_t get_base_event_index() = 0;
    virtual void set_local_section_address(size_t section_index, int32_t address) = 0;
    virtual GenericFunction get_function_handle(size_t function_index) = 0;
};

// One opened shared library; closed when destroyed.
class DynamicLibrary {
public:
    explicit DynamicLibrary(const std::filesystem::path& path);
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();
    bool good() const { return handle_ != nullptr; }
    uint32_t get_api_version() const { return api_version_; }
    void* get_symbol(const char* name) const;
    // Size in bytes of the object the library defines under `name` (0 when unknown).
    size_t get_symbol_size(const char* name) const;

private:
    void* handle_ = nullptr;
    uint32_t api_version_ = 0xFFFFFFFFu;
};

// A hooked place in the base program.
struct HookDefinition {
    uint32_t section_rom = 0;
    uint32_t function_vram = 0;
    bool at_return = false;
    bool operator==(const HookDefinition&) const = default;
};
struct HookDefinitionHash {
    size_t operator()(const HookDefinition& h) const noexcept {
        return (static_cast<size_t>(h.section_rom) << 33) ^ (static_cast<size_t>(h.function_vram) << 1) ^ h.at_return;
    }
};

// A base function overwritten with a jump: the bytes it had and the mod that patched it.
struct PatchData {
    std::vector<uint8_t> replaced_bytes;
    std::string mod_id;
};

class ModContext;
class ModHandle;

struct ModContentType {
    std::string content_filename;
    bool allow_runtime_toggle = false;
    void (*on_enabled)(ModContext& context, const ModHandle& mod) = nullptr;
    void (*on_disabled)(ModContext& context, const ModHandle& mod) = nullptr;
    void (*on_reordered)(ModContext& context) = nullptr;
};

struct ModContentTypeId {
    size_t value = 0;
    bool operator==(const ModContentTypeId&) const = default;
};

struct ModContainerType {
    std::vector<ModContentTypeId> supported_content_types;  // empty: every content type
    bool requires_manifest = true;
};

inline constexpr uint64_t no_index = ~uint64_t{0};

class ModHandle {
public:
    ModManifest manifest;
    ConfigStorage config_storage;
    std::unique_ptr<ModCodeHandle> code_handle;
    std::unique_ptr<V64Ezadid::Context> recompiler_context;
    std::vector<int32_t> section_load_addresses;
    std::vector<ModContentTypeId> mod_content_types;
    std::vector<uint8_t> thumbnail;
    std::unordered_map<std::string, size_t> exports_by_name;
    std::unordered_map<std::string, recomp_func_t*> native_library_exports;
    std::unordered_map<std::string, size_t> events_by_name;
    std::vector<std::unique_ptr<DynamicLibrary>> native_libraries;
    std::vector<size_t> game_indices;
    bool runtime_toggleable = true;

    ModHandle(const ModContext& context, ModManifest&& manifest, ConfigStorage&& config_storage,
              std::vector<size_t>&& game_indices, std::vector<ModContentTypeId>&& mod_content_types,
              std::vector<uint8_t>&& thumbnail);
    ModHandle(ModHandle&&) noexcept;
    ModHandle& operator=(ModHandle&&) noexcept;
    ModHandle(const ModHandle&) = delete;
    ModHandle& operator=(const ModHandle&) = delete;
    ~ModHandle();

    void populate_exports();
    void populate_events();
    size_t num_exports() const;
    size_t num_events() const;
    bool get_global_event_index(const std::string& event_name, size_t& index) const;
    bool get_export_function(const std::string& function_name, GenericFunction& function) const;
    ModDetails get_details() const;
    CodeModLoadError load_native_library(const NativeLibraryManifest& lib_manifest, std::string& error_param);
};

// Messages for the mod configuration thread, consumed in order.
class ModConfigQueue {
public:
    void enqueue(ModConfigQueueEntry entry);
    // Waits at most until `deadline` (forever without one); false when nothing arrived.
    bool wait_dequeue(ModConfigQueueEntry& entry,
                      std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ModConfigQueueEntry> entries_;
};

class ModContext {
public:
    // The usual quiet time after which the configuration thread writes what was requested.
    static constexpr std::chrono::milliseconds default_config_write_delay{1000};

    std::vector<ModContentType> content_types;
    std::unordered_map<std::string, ModContainerType> container_types;
    std::unordered_map<std::string, size_t> mod_game_ids;
    std::map<std::string, std::span<const uint8_t>> embedded_mods;
    std::vector<ModHandle> opened_mods;
    std::unordered_map<std::string, size_t> opened_mods_by_id;
    std::unordered_map<std::string, size_t> opened_mods_by_filename;
    std::vector<size_t> mod_order;
    std::vector<size_t> mod_order_lookup;
    mutable std::mutex mod_state_mutex;
    std::unordered_set<std::string> seen_mod_ids;
    std::unordered_set<std::string> enabled_mods;
    std::unordered_set<std::string> auto_enabled_mods;
    std::unordered_map<recomp_func_t*, PatchData> patched_funcs;
    std::unordered_map<std::string, size_t> loaded_mods_by_id;
    const std::chrono::milliseconds config_write_delay_;  // read by the configuration thread
    std::unique_ptr<std::thread> mod_configuration_thread;
    ModConfigQueue config_save_queue;
    std::filesystem::path mods_config_path;
    std::filesystem::path mod_config_directory;
    mutable std::mutex config_storage_mutex;
    std::vector<size_t> loaded_code_mods;
    std::unique_ptr<ModCodeHandle> regenerated_code_handle;
    std::unique_ptr<ModCodeHandle> base_patched_code_handle;
    std::unordered_map<HookDefinition, size_t, HookDefinitionHash> hook_slots;
    std::vector<bool> processed_hook_slots;
    std::vector<std::unique_ptr<V64Ezadid::ShimFunction>> shim_functions;
    ConfigSchema empty_schema;
    std::vector<uint8_t> empty_bytes;
    size_t num_events = 0;
    ModContentTypeId rom_patch_content_type_id;
    size_t loaded_game_index = no_index;

    explicit ModContext(std::chrono::milliseconds config_write_delay = default_config_write_delay);
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;
    ~ModContext();

    // Registration.
    void register_game(const std::string& mod_game_id);
    ModContentTypeId register_content_type(const ModContentType& type);
    bool register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& supported_content_types,
                                 bool requires_manifest);
    bool is_content_runtime_toggleable(ModContentTypeId id) const;
    void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> data);
    void set_mods_config_path(const std::filesystem::path& path) { mods_config_path = path; }
    void set_mod_config_directory(const std::filesystem::path& path) { mod_config_directory = path; }

    // Discovery and opening.
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& mod_folder);
    ModOpenError open_mod_from_path(const std::filesystem::path& mod_path, std::string& error_param,
                                    const std::vector<ModContentTypeId>& supported_content_types, bool requires_manifest);
    ModOpenError open_mod_from_memory(std::span<const uint8_t> mod_bytes, std::string& error_param,
                                      const std::vector<ModContentTypeId>& supported_content_types, bool requires_manifest);
    ModOpenError open_mod_from_manifest(ModManifest& manifest, std::string& error_param,
                                        const std::vector<ModContentTypeId>& supported_content_types, bool requires_manifest);
    void add_opened_mod(ModManifest&& manifest, ConfigStorage&& config_storage, std::vector<size_t>&& game_indices,
                        std::vector<ModContentTypeId>&& detected_content_types, std::vector<uint8_t>&& thumbnail);
    void close_mods();

    // Queries. Out-of-range indices give empty values.
    size_t num_opened_mods() const { return opened_mods.size(); }
    void rebuild_mod_order_lookup();
    std::string get_mod_display_name(size_t mod_index) const;
    std::filesystem::path get_mod_path(size_t mod_index) const;
    std::pair<std::string, std::string> get_mod_import_info(size_t mod_index, size_t import_index) const;
    size_t get_mod_order_index(size_t mod_index) const;
    Version get_mod_version(size_t mod_index) const;
    std::string get_mod_id(size_t mod_index) const;
    size_t get_mod_order_index(const std::string& mod_id) const;
    const ConfigSchema& get_mod_config_schema(const std::string& mod_id) const;
    const std::vector<uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    std::filesystem::path get_mod_filename(const std::string& mod_id) const;
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    std::string get_mod_id_from_filename(const std::filesystem::path& filename) const;
    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    std::vector<ModDetails> get_all_mod_details(const std::string& mod_game_id) const;

    // Mod list and order (mods.json).
    void load_mods_config();
    void enable_mod(const std::string& mod_id, bool enabled, bool trigger_save);
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t index);

    // Settings.
    ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id) const;
    ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) const;
    void set_mod_config_value(size_t mod_index, const std::string& option_id, const ConfigValue& value);
    void set_mod_config_value(const std::string& mod_id, const std::string& option_id, const ConfigValue& value);

    // Ends the configuration thread (pending requests are not written); idempotent.
    void stop_configuration_thread();

    // Loading: activation, ROM patch, dependencies, code placement, loading and linking.
    std::vector<ModLoadErrorDetails> load_mods(const GameEntry& game, uint8_t* rdram, int32_t load_address,
                                               uint32_t& ram_used);
    ModLoadError load_mod(ModHandle& mod, std::string& error_param);
    void check_dependencies(ModHandle& mod, std::vector<std::pair<ModLoadError, std::string>>& errors);
    DependencyCheck is_dependency_met(size_t mod_index, const std::string& dependency_id) const;
    void unload_mods();
    static void on_code_mod_enabled(ModContext& context, const ModHandle& mod);

    CodeModLoadError init_mod_code(uint8_t* rdram, const std::unordered_map<uint32_t, uint16_t>& section_vrom_map,
                                   ModHandle& mod, int32_t load_address, bool code_image_present, uint32_t& ram_used,
                                   std::string& error_param);
    CodeModLoadError load_mod_code(uint8_t* rdram, ModHandle& mod, uint32_t base_event_index, std::string& error_param);
    CodeModLoadError resolve_code_dependencies(
        ModHandle& mod, size_t mod_index,
        const std::unordered_map<recomp_func_t*, overlays::BasePatchedFunction>& base_patched_funcs,
        std::string& error_param);

private:
    void dirty_mod_configuration_thread_process();
    // Required dependencies of `mod_id`, walked depth-first; each new id goes into `into`.
    void collect_required_dependencies(const std::string& mod_id, std::unordered_set<std::string>& into,
                                       bool call_handlers);
    void call_content_handlers(const ModHandle& mod, bool enabled);
};

extern std::mutex mod_context_mutex;
// The process's mod context: made on first use and never destroyed, so mod code and libraries
// stay valid for game threads still running at exit.
ModContext& get_mod_context();

// Creates the mods and mod_config folders under the configuration folder; false (with a
// message on stderr) when they cannot be created.
bool initialize_mods();
// Opens the mods folder's mods, reports those that failed and applies mods.json.
void scan_mods();
// Ends the configuration thread at shutdown.
void shutdown_mods();
std::filesystem::path get_mods_directory();
void close_mods();
void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> data);
ModContentTypeId register_mod_content_type(const ModContentType& type);
bool register_mod_container_type(const std::string& extension, const std::vector<ModContentTypeId>& supported_content_types,
                                 bool requires_manifest);
std::string get_mod_display_name(size_t mod_index);
std::filesystem::path get_mod_path(size_t mod_index);
std::string get_mod_id(size_t mod_index);
Version get_mod_version(size_t mod_index);
size_t get_mod_order_index(size_t mod_index);
std::pair<std::string, std::string> get_mod_import_info(size_t mod_index, size_t import_index);
void enable_mod(const std::string& mod_id, bool enabled);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
const ConfigSchema& get_mod_config_schema(const std::string& mod_id);
const std::vector<uint8_t>& get_mod_thumbnail(const std::string& mod_id);
void set_mod_config_value(size_t mod_index, const std::string& option_id, const ConfigValue& value);
void set_mod_config_value(const std::string& mod_id, const std::string& option_id, const ConfigValue& value);
ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id);
ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id);
std::string get_mod_id_from_filename(const std::filesystem::path& filename);
std::filesystem::path get_mod_filename(const std::string& mod_id);
size_t get_mod_order_index(const std::string& mod_id);
std::optional<ModDetails> get_details_for_mod(const std::string& mod_id);
std::vector<ModDetails> get_all_mod_details(const std::string& mod_game_id);
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t index);

DependencyCheck is_dependency_met(size_t mod_index, const std::string& dependency_id);

void register_config_exports();
void register_hook_exports();

// 1 is the only mod library API version this runtime speaks.
CodeModLoadError validate_api_version(uint32_t api_version, std::string& error_param);

// Overwrites the start of a host function with a jump to `replacement`, and puts it back.
void patch_func(recomp_func_t* function, GenericFunction replacement);
void unpatch_func(recomp_func_t* function, const PatchData& data);

// Stands in for functions imported from an optional dependency that is not loaded; ends the run.
[[noreturn]] void unmet_dependency_handler(uint8_t* rdram, recomp_context* ctx, uint64_t reason);

// Events and hooks at run time; the load sizes, fills and sorts the tables.
void setup_events(size_t count);
void register_event_callback(size_t event_index, size_t mod_index, GenericFunction callback);
void finish_event_setup(const ModContext& context);
void reset_events();
size_t num_event_callbacks(size_t event_index);
void setup_hooks(size_t count);
void set_hook_type(size_t slot, bool at_return);
void register_hook(size_t slot, size_t mod_index, GenericFunction callback);
void finish_hook_setup(const ModContext& context);
void reset_hooks();
size_t num_hook_slots();
void run_hook(uint8_t* rdram, recomp_context* ctx, size_t slot);

}  // namespace recomp::mods

namespace recomp {
void register_heap_exports();
// Sets up the mod heap from `start` (rounded up to 16 bytes) to the end of guest memory.
void init_heap(uint8_t* rdram, uint32_t start);
// Guest address where the mod heap's region starts (set by init_heap).
uint32_t mod_heap_start();
// A block of the mod heap of at least `size` bytes, or null (also for 0, and when the region
// given to init_heap was too small). The heap's bookkeeping lives in guest memory, where mods can
// overwrite it: damage found is a fatal error naming the mod whose call found it.
void* alloc(uint8_t* rdram, size_t size, size_t mod_index);
// Returns a block to the mod heap; null is ignored. Damage found ends the run as for alloc.
void free(uint8_t* rdram, void* block, size_t mod_index);
// Whether `block` is a block of the mod heap that is in use.
bool is_heap_block(uint8_t* rdram, const void* block);
}  // namespace recomp

extern "C" void recomp_trigger_event(uint8_t* rdram, recomp_context* ctx, uint32_t event_index);

#endif
