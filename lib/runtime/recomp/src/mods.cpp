// The mod context: registration, the opened mods and their handles, discovery of the mods
// folder, the queries, and the public functions through which the runtime reaches it.
#include <recomp/mods.h>

#include <recomp/game_registry.h>
#include <recomp/guest_memory.h>
#include <v64ezadid/recompiler.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace recomp::mods {

// Held by the public functions at the end of the file around their calls into the context. It is
// separate from mod_state_mutex, which close_mods and add_opened_mod take inside such calls, so
// the order is this mutex first and mod_state_mutex second.
std::mutex mod_context_mutex;

// ---- Dynamic libraries ----

DynamicLibrary::DynamicLibrary(const std::filesystem::path& path) {
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one makes the
    // open fail here instead of at the first call. A failed open leaves a null handle, which the
    // other methods test for.
    handle_ = dlopen(path.c_str(), RTLD_NOW);
    if (handle_ == nullptr) return;
    // The library exports its API version as a 32-bit variable, not a function, so the symbol's
    // address is read through. Without that symbol api_version_ keeps its initial value.
    if (auto* version = static_cast<const uint32_t*>(dlsym(handle_, "recomp_api_version"))) api_version_ = *version;
}

// Unloading makes every address taken from get_symbol invalid, so function pointers into the
// library must not be used after this object is gone.
DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::get_symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

// Gets the size from the ELF symbol table entry, which dladdr1 finds from the symbol's address.
// The result is 0 when the symbol is absent or no entry matches, so 0 can also mean that the size
// is unknown.
size_t DynamicLibrary::get_symbol_size(const char* name) const {
    void* address = get_symbol(name);
    if (address == nullptr) return 0;
    Dl_info info{};
    ElfW(Sym)* symbol = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 || symbol == nullptr) return 0;
    return symbol->st_size;
}

// ---- Mod handles ----

ModHandle::ModHandle(const ModContext& context, ModManifest&& manifest_in, ConfigStorage&& config_storage_in,
                     std::vector<size_t>&& game_indices_in, std::vector<ModContentTypeId>&& mod_content_types_in,
                     std::vector<uint8_t>&& thumbnail_in)
    : manifest(std::move(manifest_in)),
      config_storage(std::move(config_storage_in)),
      recompiler_context(std::make_unique<V64Ezadid::Context>()),
      mod_content_types(std::move(mod_content_types_in)),
      thumbnail(std::move(thumbnail_in)),
      game_indices(std::move(game_indices_in)) {
    // One content type that cannot be toggled at runtime is enough to bar the whole mod from it. A
    // mod with no detected content skips the loop and keeps the initial value.
    for (ModContentTypeId id : mod_content_types) {
        if (!context.is_content_runtime_toggleable(id)) {
            runtime_toggleable = false;
            break;
        }
    }
}

ModHandle::ModHandle(ModHandle&&) noexcept = default;
ModHandle& ModHandle::operator=(ModHandle&&) noexcept = default;
ModHandle::~ModHandle() = default;

// Needs a recompiler_context whose functions and exports are already filled in, since the name
// index is built from them. Export entries that point past the function list are skipped, and when
// two exports share a name the first one stays.
void ModHandle::populate_exports() {
    for (size_t function_index : recompiler_context->exported_funcs) {
        if (function_index >= recompiler_context->functions.size()) continue;
        exports_by_name.try_emplace(recompiler_context->functions[function_index].name, function_index);
    }
}

// Maps an event name to its position within this mod; get_global_event_index later adds the mod's
// base. The first of two equal names wins.
void ModHandle::populate_events() {
    for (size_t i = 0; i < recompiler_context->event_symbols.size(); ++i)
        events_by_name.try_emplace(recompiler_context->event_symbols[i].name, i);
}

// Counts the export list itself, so it can exceed the size of exports_by_name when entries there
// were skipped or shared a name.
size_t ModHandle::num_exports() const { return recompiler_context->exported_funcs.size(); }
size_t ModHandle::num_events() const { return recompiler_context->event_symbols.size(); }

// Event numbers are local to the mod until its code handle supplies a base: local event 2 with
// base 10 gives 12. Before code_handle is set, or for an unknown name, it returns false and leaves
// index unchanged.
bool ModHandle::get_global_event_index(const std::string& event_name, size_t& index) const {
    auto it = events_by_name.find(event_name);
    if (it == events_by_name.end() || code_handle == nullptr) return false;
    index = it->second + code_handle->get_base_event_index();
    return true;
}

// The mod's own recompiled functions take precedence over native library exports of the same name.
// Without a code_handle the first lookup is passed over, so only native exports can be found.
bool ModHandle::get_export_function(const std::string& function_name, GenericFunction& function) const {
    if (auto it = exports_by_name.find(function_name); it != exports_by_name.end() && code_handle != nullptr) {
        function = code_handle->get_function_handle(it->second);
        return true;
    }
    if (auto it = native_library_exports.find(function_name); it != native_library_exports.end()) {
        function = it->second;
        return true;
    }
    return false;
}

ModDetails ModHandle::get_details() const {
    return ModDetails{manifest.mod_id,          manifest.display_name, manifest.description,
                      manifest.short_description, manifest.version,     manifest.authors,
                      manifest.dependencies,    runtime_toggleable,     manifest.enabled_by_default};
}

// ---- The context ----

ModContext::ModContext(std::chrono::milliseconds config_write_delay) : config_write_delay_(config_write_delay) {
    // Content types are registered before the container type and before the thread starts. The
    // thread runs a member function on this object, so it is created last, once the rest of the
    // constructor is done.
    register_content_type(ModContentType{"mod_syms.bin", false, &ModContext::on_code_mod_enabled, nullptr, nullptr});
    rom_patch_content_type_id = register_content_type(ModContentType{"patch.bps", false, nullptr, nullptr, nullptr});
    // The empty list means that .nrm files may hold any registered content type; the last argument
    // makes a mod.json mandatory.
    register_container_type("nrm", {}, true);
    mod_configuration_thread =
        std::make_unique<std::thread>(&ModContext::dirty_mod_configuration_thread_process, this);
}

// The thread works on this object and must be joined before the members go away. Destroying a
// std::thread that is still joinable would also end the program.
ModContext::~ModContext() { stop_configuration_thread(); }

// Queues an end marker for the thread, then waits for it to finish. Resetting the pointer makes a
// second call return at once, so shutdown_mods and the destructor can both call this.
void ModContext::stop_configuration_thread() {
    if (mod_configuration_thread == nullptr) return;
    config_save_queue.enqueue(ModConfigQueueEnd{});
    if (mod_configuration_thread->joinable()) mod_configuration_thread->join();
    mod_configuration_thread.reset();
}

// Games are numbered in order of registration, starting at 0 for an empty map. Registering the
// same id again keeps its number, which matters because opened mods store these numbers in
// game_indices.
void ModContext::register_game(const std::string& mod_game_id) {
    mod_game_ids.try_emplace(mod_game_id, mod_game_ids.size());
}

// The id is the type's position in content_types, so entries must not be removed or reordered
// while ids are in use.
ModContentTypeId ModContext::register_content_type(const ModContentType& type) {
    content_types.push_back(type);
    return ModContentTypeId{content_types.size() - 1};
}

// Returns false for an unregistered content type, an extension containing a dot, or an extension
// that is already taken. The check on ids here is what lets open_mod_from_manifest index
// content_types without testing them again.
bool ModContext::register_container_type(const std::string& extension,
                                         const std::vector<ModContentTypeId>& supported_content_types,
                                         bool requires_manifest) {
    for (ModContentTypeId id : supported_content_types)
        if (id.value >= content_types.size()) return false;
    // The key is stored with a leading dot, "nrm" as ".nrm", to match what path::extension
    // returns. That call yields only the part from the last dot on, so an extension such as "a.b"
    // could never match.
    if (extension.find('.') != std::string::npos) return false;
    return container_types.try_emplace("." + extension, ModContainerType{supported_content_types, requires_manifest}).second;
}

bool ModContext::is_content_runtime_toggleable(ModContentTypeId id) const {
    return id.value < content_types.size() && content_types[id.value].allow_runtime_toggle;
}

// Only records the bytes; the mod is opened by the next scan_mod_folder. The first registration of
// an id is kept.
void ModContext::register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> data) {
    embedded_mods.try_emplace(mod_id, data);
}

// Clears what belongs to opened mods, while registered games, content types, container types and
// embedded mods stay for the next scan. Mod indices and references into opened_mods are invalid
// afterwards.
void ModContext::close_mods() {
    std::lock_guard lock(mod_state_mutex);
    opened_mods_by_id.clear();
    opened_mods_by_filename.clear();
    opened_mods.clear();
    mod_order.clear();
    mod_order_lookup.clear();
    seen_mod_ids.clear();
    enabled_mods.clear();
    auto_enabled_mods.clear();
}

// Inverts mod_order: the order {2, 0, 1} gives the lookup {1, 2, 0}, so mod 0 is at position 1.
// Mods missing from the order keep no_index. add_opened_mod does not call this, so it has to run
// after mods are added or reordered before positions can be queried.
void ModContext::rebuild_mod_order_lookup() {
    mod_order_lookup.assign(opened_mods.size(), no_index);
    for (size_t i = 0; i < mod_order.size(); ++i)
        if (mod_order[i] < mod_order_lookup.size()) mod_order_lookup[mod_order[i]] = i;
}

// ---- Discovery ----

std::vector<ModOpenErrorDetails> ModContext::scan_mod_folder(const std::filesystem::path& mod_folder) {
    namespace fs = std::filesystem;
    std::vector<ModOpenErrorDetails> failures;
    close_mods();

    std::error_code ec;
    // A folder that cannot be opened sets ec, which skips the loop without throwing; the embedded
    // mods are still opened. An error while advancing ends the loop in the same way. Entries come
    // in no particular order.
    fs::directory_iterator it(mod_folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::path& path = entry.path();
        std::error_code status_ec;
        fs::file_status status = entry.symlink_status(status_ec);
        // symlink_status does not follow links, so a link, or an entry of unknown type, is looked
        // up again through its target. A linked mod file or folder is thus treated like a real
        // one.
        if (status_ec || fs::is_symlink(status) || status.type() == fs::file_type::unknown) status = fs::status(path, status_ec);

        const ModContainerType* container = nullptr;
        // Folders have no extension to look up, so they share this entry: any content type is
        // allowed and a mod.json is required.
        static const ModContainerType folder_container{{}, true};
        if (!status_ec && fs::is_regular_file(status)) {
            auto type = container_types.find(path.extension().string());
            if (type != container_types.end()) container = &type->second;
        } else if (!status_ec && fs::is_directory(status)) {
            container = &folder_container;
        }
        if (container == nullptr) {
            std::printf("Skipping non-mod %s%s\n", path.stem().c_str(), path.extension().c_str());
            continue;
        }
        std::printf("Opening mod %s\n", path.stem().c_str());
        std::string error_param;
        const ModOpenError error =
            open_mod_from_path(path, error_param, container->supported_content_types, container->requires_manifest);
        // A mod that fails to open is recorded and the scan goes on, so one bad mod does not block
        // the others.
        if (error != ModOpenError::Good) failures.push_back({path, error, error_param});
    }
    std::fflush(stdout);

    for (const auto& [mod_id, bytes] : embedded_mods) {
        // Embedded mods come after the folder, so a mod in the folder that opened under the same
        // id replaces the embedded copy.
        if (opened_mods_by_id.contains(mod_id)) continue;
        std::string error_param;
        const ModOpenError error = open_mod_from_memory(bytes, error_param, {}, true);
        // An embedded mod has no path, so its id stands in for one in the report.
        if (error != ModOpenError::Good) failures.push_back({fs::path(mod_id), error, error_param});
    }
    return failures;
}

// Picks the file handle by what the path is: a regular file is opened as a zip, a folder as loose
// files. Everything after that is shared with mods opened from memory.
ModOpenError ModContext::open_mod_from_path(const std::filesystem::path& mod_path, std::string& error_param,
                                            const std::vector<ModContentTypeId>& supported_content_types,
                                            bool requires_manifest) {
    namespace fs = std::filesystem;
    ModManifest manifest;
    // Set before the manifest is read, because a mod without a mod.json takes its id from this
    // path.
    manifest.mod_root_path = mod_path;
    error_param.clear();

    std::error_code ec;
    const fs::file_status status = fs::status(mod_path, ec);
    if (status.type() == fs::file_type::none || status.type() == fs::file_type::not_found) return ModOpenError::DoesNotExist;
    std::error_code file_ec, folder_ec;
    const bool is_file = fs::is_regular_file(mod_path, file_ec);
    const bool is_folder = fs::is_directory(mod_path, folder_ec);
    if (file_ec || folder_ec) return ModOpenError::FileReadError;

    ModOpenError error = ModOpenError::Good;
    if (is_file) {
        manifest.file_handle = std::make_unique<ZipModFileHandle>(mod_path, error);
        if (error != ModOpenError::Good) return error;
    } else if (is_folder) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(mod_path, error);
    } else {
        return ModOpenError::NotAFileOrFolder;
    }
    return open_mod_from_manifest(manifest, error_param, supported_content_types, requires_manifest);
}

ModOpenError ModContext::open_mod_from_memory(std::span<const uint8_t> mod_bytes, std::string& error_param,
                                              const std::vector<ModContentTypeId>& supported_content_types,
                                              bool requires_manifest) {
    ModManifest manifest;
    ModOpenError error = ModOpenError::Good;
    // There is no file behind these bytes, so mod_root_path stays empty and get_mod_path later
    // returns an empty path for the mod.
    manifest.file_handle = std::make_unique<ZipModFileHandle>(mod_bytes, error);
    // Whatever error the zip handle reports, the caller sees InvalidZip, since there is no file
    // whose reading could have failed.
    if (error != ModOpenError::Good) return ModOpenError::InvalidZip;
    return open_mod_from_manifest(manifest, error_param, supported_content_types, requires_manifest);
}

// Shared last stage of opening. The checks run before anything is added to opened_mods, so a
// rejected mod never gets an index. On success manifest has been moved from and the caller must
// not use it further.
ModOpenError ModContext::open_mod_from_manifest(ModManifest& manifest, std::string& error_param,
                                                const std::vector<ModContentTypeId>& supported_content_types,
                                                bool requires_manifest) {
    bool exists = false;
    const std::vector<uint8_t> manifest_bytes = manifest.file_handle->read_file("mod.json", exists);
    if (exists) {
        if (ModOpenError e = parse_manifest(manifest, manifest_bytes, error_param); e != ModOpenError::Good) return e;
    } else if (requires_manifest) {
        return ModOpenError::MissingManifest;
    } else {
        // Without a mod.json, and where the container allows that, a manifest is made from the
        // path: "cool.bin" gives the id and display name "cool". The mod counts as made for every
        // registered game, so the game check below passes.
        ModManifest made_up;
        made_up.mod_root_path = manifest.mod_root_path;
        // The file handle has to be carried over before the assignment below replaces manifest, as
        // the content and thumbnail checks still read through it.
        made_up.file_handle = std::move(manifest.file_handle);
        for (const auto& [game_id, index] : mod_game_ids) made_up.game_ids.push_back(game_id);
        made_up.mod_id = manifest.mod_root_path.stem().string();
        made_up.display_name = made_up.mod_id;
        made_up.authors = {"Unknown"};
        made_up.version = Version{0, 0, 0, {}};
        made_up.minimum_recomp_version = Version{0, 0, 0, {}};
        made_up.enabled_by_default = true;
        manifest = std::move(made_up);
    }

    // The id names the mod's configuration file: it must be one plain file name.
    if (!is_safe_mod_id(manifest.mod_id)) {
        error_param = manifest.mod_id;
        return ModOpenError::InvalidModId;
    }
    // insert reports whether the id was new, so the first mod to reach this point with an id keeps
    // it and later ones are refused until close_mods clears the set.
    if (!seen_mod_ids.insert(manifest.mod_id).second) {
        error_param = manifest.mod_id;
        return ModOpenError::DuplicateMod;
    }

    std::vector<size_t> game_indices;
    // Each listed game must be registered; a single unknown one rejects the mod and is named in
    // error_param.
    for (const std::string& game_id : manifest.game_ids) {
        auto it = mod_game_ids.find(game_id);
        if (it == mod_game_ids.end()) {
            error_param = game_id;
            return ModOpenError::DifferentGame;
        }
        game_indices.push_back(it->second);
    }

    std::vector<ModContentTypeId> detected;
    auto detect = [&](ModContentTypeId id) {
        if (manifest.file_handle->file_exists(content_types[id.value].content_filename)) detected.push_back(id);
    };
    // An empty list stands for all registered types; otherwise only the container's own types are
    // looked for. A type counts as present when its content file exists in the mod. A mod in which
    // none is found still opens.
    if (supported_content_types.empty()) {
        for (size_t i = 0; i < content_types.size(); ++i) detect(ModContentTypeId{i});
    } else {
        for (ModContentTypeId id : supported_content_types) detect(id);
    }

    ConfigStorage storage;
    // Reads the file named after the id, so "my_mod" uses my_mod.json in mod_config_directory.
    // That directory must be set before a scan, as initialize_mods does.
    parse_mod_config_storage(mod_config_directory / (manifest.mod_id + ".json"), manifest.mod_id, storage,
                             manifest.config_schema);

    bool thumbnail_exists = false;
    // The DDS image is preferred and the PNG is read only when it is missing. A mod with neither
    // still opens.
    std::vector<uint8_t> thumbnail = manifest.file_handle->read_file("thumb.dds", thumbnail_exists);
    if (!thumbnail_exists) thumbnail = manifest.file_handle->read_file("thumb.png", thumbnail_exists);

    add_opened_mod(std::move(manifest), std::move(storage), std::move(game_indices), std::move(detected),
                   std::move(thumbnail));
    return ModOpenError::Good;
}

void ModContext::add_opened_mod(ModManifest&& manifest, ConfigStorage&& config_storage, std::vector<size_t>&& game_indices,
                                std::vector<ModContentTypeId>&& detected_content_types, std::vector<uint8_t>&& thumbnail) {
    std::lock_guard lock(mod_state_mutex);
    // The index is the position that emplace_back is about to fill. Both lookup maps must be
    // written before the manifest is moved into the handle, because their keys are read from it.
    const size_t index = opened_mods.size();
    opened_mods_by_id.try_emplace(manifest.mod_id, index);
    opened_mods_by_filename.try_emplace(manifest.mod_root_path.filename().string(), index);
    opened_mods.emplace_back(*this, std::move(manifest), std::move(config_storage), std::move(game_indices),
                             std::move(detected_content_types), std::move(thumbnail));
    // A new mod goes to the end of the order.
    mod_order.push_back(index);
}

// ---- Queries ----

std::string ModContext::get_mod_display_name(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.display_name : std::string{};
}

std::filesystem::path ModContext::get_mod_path(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.mod_root_path : std::filesystem::path{};
}

// Returns the dependency's id and the import's name. If only the dependency index is out of range,
// the name is still returned next to an empty dependency, so the caller can report the import.
std::pair<std::string, std::string> ModContext::get_mod_import_info(size_t mod_index, size_t import_index) const {
    if (mod_index >= opened_mods.size()) return {};
    const V64Ezadid::Context& symbols = *opened_mods[mod_index].recompiler_context;
    if (import_index >= symbols.import_symbols.size()) return {};
    const V64Ezadid::ImportSymbol& import = symbols.import_symbols[import_index];
    std::string dependency =
        import.dependency_index < symbols.dependencies.size() ? symbols.dependencies[import.dependency_index] : std::string{};
    return {std::move(dependency), import.base.name};
}

size_t ModContext::get_mod_order_index(size_t mod_index) const {
    return mod_index < mod_order_lookup.size() ? mod_order_lookup[mod_index] : no_index;
}

Version ModContext::get_mod_version(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.version : Version{};
}

std::string ModContext::get_mod_id(size_t mod_index) const {
    return mod_index < opened_mods.size() ? opened_mods[mod_index].manifest.mod_id : std::string{};
}

size_t ModContext::get_mod_order_index(const std::string& mod_id) const {
    auto it = opened_mods_by_id.find(mod_id);
    return it == opened_mods_by_id.end() ? no_index : get_mod_order_index(it->second);
}

// The reference points into opened_mods, or to a shared empty schema for an unknown id, so it must
// not be kept across close_mods or a new scan.
const ConfigSchema& ModContext::get_mod_config_schema(const std::string& mod_id) const {
    auto it = opened_mods_by_id.find(mod_id);
    return it == opened_mods_by_id.end() ? empty_schema : opened_mods[it->second].manifest.config_schema;
}

const std::vector<uint8_t>& ModContext::get_mod_thumbnail(const std::string& mod_id) const {
    auto it = opened_mods_by_id.find(mod_id);
    return it == opened_mods_by_id.end() ? empty_bytes : opened_mods[it->second].thumbnail;
}

std::filesystem::path ModContext::get_mod_filename(const std::string& mod_id) const {
    auto it = opened_mods_by_id.find(mod_id);
    return it == opened_mods_by_id.end() ? std::filesystem::path{} : opened_mods[it->second].manifest.mod_root_path;
}

bool ModContext::is_mod_enabled(const std::string& mod_id) const { return enabled_mods.contains(mod_id); }
bool ModContext::is_mod_auto_enabled(const std::string& mod_id) const { return auto_enabled_mods.contains(mod_id); }

// Expects the bare file name with its extension, such as "cool.nrm", since that is how
// add_opened_mod stores the key. A full path finds nothing.
std::string ModContext::get_mod_id_from_filename(const std::filesystem::path& filename) const {
    auto it = opened_mods_by_filename.find(filename.string());
    return it == opened_mods_by_filename.end() ? std::string{} : opened_mods[it->second].manifest.mod_id;
}

std::optional<ModDetails> ModContext::get_details_for_mod(const std::string& mod_id) const {
    auto it = opened_mods_by_id.find(mod_id);
    if (it == opened_mods_by_id.end()) return std::nullopt;
    return opened_mods[it->second].get_details();
}

// Lists mods in mod order. An empty game id selects all mods. An unknown one becomes no_index,
// which is not the number of any registered game, so the result is empty.
std::vector<ModDetails> ModContext::get_all_mod_details(const std::string& mod_game_id) const {
    std::vector<ModDetails> result;
    auto game = mod_game_ids.find(mod_game_id);
    const size_t game_index = game == mod_game_ids.end() ? no_index : game->second;
    for (size_t mod_index : mod_order) {
        const ModHandle& mod = opened_mods[mod_index];
        if (!mod_game_id.empty() &&
            std::find(mod.game_indices.begin(), mod.game_indices.end(), game_index) == mod.game_indices.end())
            continue;
        result.push_back(mod.get_details());
    }
    return result;
}

// ---- The one context and the public functions ----

ModContext& get_mod_context() {
    // Never destroyed: mod code and libraries must outlive any game thread still running at exit.
    static ModContext* const context = new ModContext();
    return *context;
}

std::filesystem::path get_mods_directory() { return get_config_path() / "mods"; }

// Has to run before scan_mods, which relies on the two folders and on the paths set here. Folders
// that already exist are not an error. If one cannot be created, it returns false before the
// context is given its paths.
bool initialize_mods() {
    V64Ezadid::live_recompiler_init();
    const std::filesystem::path config = get_config_path();
    for (const char* folder : {"mods", "mod_config"}) {
        std::error_code ec;
        std::filesystem::create_directories(config / folder, ec);
        if (ec) {
            std::fprintf(stderr, "Could not create the folder %s: %s\n", (config / folder).c_str(), ec.message().c_str());
            return false;
        }
    }
    ModContext& context = get_mod_context();
    context.set_mods_config_path(config / "mods.json");
    context.set_mod_config_directory(config / "mod_config");
    return true;
}

void scan_mods() {
    std::vector<ModOpenErrorDetails> failures;
    {
        // The lock covers only the scan. The failures are held in a local, so the printing below
        // does not keep other callers waiting.
        std::lock_guard lock(mod_context_mutex);
        failures = get_mod_context().scan_mod_folder(get_mods_directory());
    }
    for (const ModOpenErrorDetails& f : failures)
        std::printf("Error opening mod %s: %s (%s)\n", f.mod_path.c_str(), error_to_string(f.error).c_str(),
                    f.error_param.c_str());
    std::fflush(stdout);
    // Follows the scan because close_mods, called at its start, has emptied the enabled sets and
    // the mod order.
    get_mod_context().load_mods_config();
}

// The context is never destroyed, so its destructor will not stop the configuration thread; this
// call does, and it blocks until the thread has ended.
void shutdown_mods() { get_mod_context().stop_configuration_thread(); }
DependencyCheck is_dependency_met(size_t mod_index, const std::string& dependency_id) {
    std::lock_guard lock(mod_context_mutex);
    return get_mod_context().is_dependency_met(mod_index, dependency_id);
}

// Expands to a lock and a return, so it must be the whole body of a function. The returned value
// is built while the lock is held. std::mutex is not recursive: code that already holds
// mod_context_mutex must call the context's own methods, because calling one of these functions
// would lock it a second time.
#define LOCKED(expr)                              \
    std::lock_guard lock(mod_context_mutex);      \
    return get_mod_context().expr

void close_mods() { LOCKED(close_mods()); }
void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> data) {
    LOCKED(register_embedded_mod(mod_id, data));
}
ModContentTypeId register_mod_content_type(const ModContentType& type) { LOCKED(register_content_type(type)); }
bool register_mod_container_type(const std::string& extension, const std::vector<ModContentTypeId>& supported_content_types,
                                 bool requires_manifest) {
    LOCKED(register_container_type(extension, supported_content_types, requires_manifest));
}
std::string get_mod_display_name(size_t mod_index) { LOCKED(get_mod_display_name(mod_index)); }
std::filesystem::path get_mod_path(size_t mod_index) { LOCKED(get_mod_path(mod_index)); }
std::string get_mod_id(size_t mod_index) { LOCKED(get_mod_id(mod_index)); }
Version get_mod_version(size_t mod_index) { LOCKED(get_mod_version(mod_index)); }
size_t get_mod_order_index(size_t mod_index) { LOCKED(get_mod_order_index(mod_index)); }
std::pair<std::string, std::string> get_mod_import_info(size_t mod_index, size_t import_index) {
    LOCKED(get_mod_import_info(mod_index, import_index));
}
void enable_mod(const std::string& mod_id, bool enabled) { LOCKED(enable_mod(mod_id, enabled, true)); }
bool is_mod_enabled(const std::string& mod_id) { LOCKED(is_mod_enabled(mod_id)); }
bool is_mod_auto_enabled(const std::string& mod_id) { LOCKED(is_mod_auto_enabled(mod_id)); }
const ConfigSchema& get_mod_config_schema(const std::string& mod_id) { LOCKED(get_mod_config_schema(mod_id)); }
const std::vector<uint8_t>& get_mod_thumbnail(const std::string& mod_id) { LOCKED(get_mod_thumbnail(mod_id)); }
void set_mod_config_value(size_t mod_index, const std::string& option_id, const ConfigValue& value) {
    LOCKED(set_mod_config_value(mod_index, option_id, value));
}
void set_mod_config_value(const std::string& mod_id, const std::string& option_id, const ConfigValue& value) {
    LOCKED(set_mod_config_value(mod_id, option_id, value));
}
ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id) {
    LOCKED(get_mod_config_value(mod_index, option_id));
}
ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) {
    LOCKED(get_mod_config_value(mod_id, option_id));
}
std::string get_mod_id_from_filename(const std::filesystem::path& filename) { LOCKED(get_mod_id_from_filename(filename)); }
std::filesystem::path get_mod_filename(const std::string& mod_id) { LOCKED(get_mod_filename(mod_id)); }
size_t get_mod_order_index(const std::string& mod_id) { LOCKED(get_mod_order_index(mod_id)); }
std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) { LOCKED(get_details_for_mod(mod_id)); }
std::vector<ModDetails> get_all_mod_details(const std::string& mod_game_id) { LOCKED(get_all_mod_details(mod_game_id)); }
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t index) {
    LOCKED(set_mod_index(mod_game_id, mod_id, index));
}

#undef LOCKED


}  // namespace recomp::mods
