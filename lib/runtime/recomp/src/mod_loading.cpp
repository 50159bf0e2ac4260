// Loading mods when the game starts: activation, the ROM patch, dependencies, placing code in
// guest memory, offline and native libraries, linking, and patching base functions.
#include "mod_code_handles.h"

#include <recomp/fatal.h>
#include <recomp/guest_memory.h>
#include <recomp/mods.h>
#include <recomp/overlays.h>
#include <recomp/patcher.h>
#include <recomp/rom_image.h>
#include <recomp/runtime.h>

#include <v64ezadid/symbol_file.h>

#include <n64os/error_handling.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace recomp::mods {

std::string error_to_string(ModLoadError error) {
    switch (error) {
        case ModLoadError::Good: return "Good";
        case ModLoadError::InvalidGame: return "Invalid game";
        case ModLoadError::RequiresNewerProjectVersion: return "Mod requires a newer version of this project";
        case ModLoadError::MissingDependency: return "Missing dependency";
        case ModLoadError::WrongDependencyVersion: return "Wrong dependency version";
        case ModLoadError::FailedToLoadModCode: return "Failed to load mod code";
        case ModLoadError::RomPatchModConflict: return "ROM patch mod conflict";
        case ModLoadError::InvalidRomPatch: return "Invalid ROM patch";
    }
    return "Unknown mod loading error " + std::to_string(static_cast<int32_t>(error));
}

std::string error_to_string(CodeModLoadError error) {
    switch (error) {
        case CodeModLoadError::Good: return "Good";
        case CodeModLoadError::InternalError: return "Code mod loading internal error";
        case CodeModLoadError::SymbolFileWithoutBinary: return "Mod has a symbol file but no binary file";
        case CodeModLoadError::BinaryWithoutSymbolFile: return "Mod has a binary file but no symbol file";
        case CodeModLoadError::SymbolFileParseFailed: return "Failed to parse mod symbol file";
        case CodeModLoadError::DependencyNotInManifest: return "Dependency is present in mod symbols but not in the manifest";
        case CodeModLoadError::OfflineLibraryLoadFailed: return "Failed to load offline mod library";
        case CodeModLoadError::LibraryLoadFailed: return "Failed to load mod library";
        case CodeModLoadError::NativeExportNotFound: return "Failed to find native export";
        case CodeModLoadError::RecompileFailed: return "Failed to recompile mod";
        case CodeModLoadError::ReferenceSymbolMissing: return "Reference symbol does not exist";
        case CodeModLoadError::ImportNotFound: return "Imported function not found";
        case CodeModLoadError::CallbackEventNotFound: return "Event for callback not found";
        case CodeModLoadError::ReplacedFunctionMissing: return "Function to be replaced does not exist";
        case CodeModLoadError::HooksUnavailable: return "Function hooks are currently unavailable in this project";
        case CodeModLoadError::HookedFunctionMissing: return "Function to be hooked does not exist";
        case CodeModLoadError::FunctionNotHookable: return "Function is not hookable";
        case CodeModLoadError::ReplacementNotFound: return "Failed to find replacement function";
        case CodeModLoadError::PatchedByBase: return "Attempted to replace a function that's been patched by the base recomp";
        case CodeModLoadError::ConflictsWithOtherMod: return "Conflicts with other mod";
        case CodeModLoadError::DuplicateExports: return "Duplicate exports in mod";
        case CodeModLoadError::OfflineModHooked: return "Offline recompiled mod has a function hooked by another mod";
        case CodeModLoadError::NoApiVersion: return "Mod DLL does not specify an API version";
        case CodeModLoadError::UnsupportedApiVersion: return "Mod DLL has an unsupported API version";
    }
    return "Unknown code mod loading error " + std::to_string(static_cast<int32_t>(error));
}

CodeModLoadError validate_api_version(uint32_t api_version, std::string& error_param) {
    if (api_version == 1) return CodeModLoadError::Good;
    if (api_version == 0xFFFFFFFFu) return CodeModLoadError::NoApiVersion;
    error_param = std::to_string(api_version);
    return CodeModLoadError::UnsupportedApiVersion;
}

namespace {

using SectionMap = std::unordered_map<uint32_t, uint16_t>;

constexpr uint16_t event_section = V64Ezadid::SectionEvent;
constexpr uint16_t import_section = V64Ezadid::SectionImport;
constexpr uint8_t reloc_word32 = 2;
constexpr uint8_t reloc_jump26 = 4;

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", v);
    return text;
}

std::string function_text(uint32_t section_rom, uint32_t vram) {
    char text[64];
    std::snprintf(text, sizeof(text), "section: 0x%x func: 0x%08x", section_rom, vram);
    return text;
}

bool counts_as_reference_call(const V64Ezadid::Reloc& r) {
    return r.type == reloc_jump26 && r.reference_symbol && r.target_section != event_section &&
           r.target_section != import_section;
}

// A library made ahead of time from the mod's code: its functions by name, and the tables the
// runtime fills.
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& library_path, const V64Ezadid::Context& context,
                             const ModCodeHandleInputs& inputs)
        : dynamic_lib_(std::make_unique<DynamicLibrary>(library_path)) {
        if (!dynamic_lib_->good()) return;
        functions_.resize(context.functions.size());
        for (size_t i = 0; i < context.functions.size(); ++i) {
            const std::string& name = context.functions[i].name;
            const std::string symbol = name.empty() ? "mod_func_" + std::to_string(i) : name;
            functions_[i] = reinterpret_cast<recomp_func_t*>(dynamic_lib_->get_symbol(symbol.c_str()));
            if (functions_[i] == nullptr) return;
        }
        size_t reference_calls = 0;
        for (const V64Ezadid::Section& s : context.sections)
            for (const V64Ezadid::Reloc& r : s.relocs) reference_calls += counts_as_reference_call(r) ? 1 : 0;

        // The arrays are written by counts from the symbol file: each must be at least that long.
        bool ok = true;
        auto array = [&](const char* name, size_t count, size_t element) -> void* {
            void* p = dynamic_lib_->get_symbol(name);
            if (p == nullptr || (count != 0 && dynamic_lib_->get_symbol_size(name) < count * element)) {
                if (p != nullptr)
                    std::fprintf(stderr, "Offline mod library %s: %s holds fewer than %zu entries\n",
                                 library_path.c_str(), name, count);
                ok = false;
            }
            return p;
        };
        auto variable = [&](const char* name) -> void* {
            void* p = dynamic_lib_->get_symbol(name);
            if (p == nullptr) ok = false;
            return p;
        };
        imported_funcs_ = static_cast<recomp_func_t**>(array("imported_funcs", context.import_symbols.size(), sizeof(void*)));
        reference_symbol_funcs_ =
            static_cast<recomp_func_t**>(array("reference_symbol_funcs", reference_calls, sizeof(void*)));
        base_event_index_ = static_cast<uint32_t*>(variable("base_event_index"));
        void* trigger_event = variable("recomp_trigger_event");
        void* get_function = variable("get_function");
        void* status_write = variable("cop0_status_write");
        void* status_read = variable("cop0_status_read");
        void* switch_error = variable("switch_error");
        void* do_break = variable("do_break");
        void* reference_sections = variable("reference_section_addresses");
        section_addresses_ = static_cast<int32_t*>(array("section_addresses", context.sections.size(), sizeof(int32_t)));
        num_imports_ = context.import_symbols.size();
        num_sections_ = context.sections.size();
        if (!ok) return;

        *base_event_index_ = inputs.base_event_index;
        auto store = [](void* variable, auto value) { std::memcpy(variable, &value, sizeof(value)); };
        store(trigger_event, inputs.recomp_trigger_event);
        store(get_function, inputs.get_function);
        store(status_write, inputs.cop0_status_write);
        store(status_read, inputs.cop0_status_read);
        store(switch_error, inputs.switch_error);
        store(do_break, inputs.do_break);
        store(reference_sections, inputs.reference_section_addresses);
        is_good_ = true;
    }

    bool good() override { return is_good_ && dynamic_lib_ != nullptr && dynamic_lib_->good(); }
    uint32_t get_api_version() override { return dynamic_lib_->get_api_version(); }
    void set_imported_function(size_t import_index, GenericFunction function) override {
        if (import_index < num_imports_) imported_funcs_[import_index] = std::get<recomp_func_t*>(function);
    }
    CodeModLoadError populate_reference_symbols(const V64Ezadid::Context& context, std::string& error_param) override {
        size_t index = 0;
        for (const V64Ezadid::Section& s : context.sections) {
            for (const V64Ezadid::Reloc& r : s.relocs) {
                if (!counts_as_reference_call(r)) continue;
                recomp_func_t* f = overlays::get_func_by_section_index_function_offset(r.target_section,
                                                                                      r.target_section_offset);
                if (f == nullptr) {
                    error_param = "section: " + hex(r.target_section) + " func offset: 0x" + hex(r.target_section_offset);
                    return CodeModLoadError::ReferenceSymbolMissing;
                }
                reference_symbol_funcs_[index++] = f;
            }
        }
        return CodeModLoadError::Good;
    }
    uint32_t get_base_event_index() override { return *base_event_index_; }
    void set_local_section_address(size_t section_index, int32_t address) override {
        if (section_index < num_sections_) section_addresses_[section_index] = address;
    }
    GenericFunction get_function_handle(size_t function_index) override { return functions_[function_index]; }

private:
    bool is_good_ = false;
    std::unique_ptr<DynamicLibrary> dynamic_lib_;
    std::vector<recomp_func_t*> functions_;
    recomp_func_t** imported_funcs_ = nullptr;
    recomp_func_t** reference_symbol_funcs_ = nullptr;
    uint32_t* base_event_index_ = nullptr;
    int32_t* section_addresses_ = nullptr;
    size_t num_imports_ = 0;
    size_t num_sections_ = 0;
};

bool is_offline_container(const std::filesystem::path& root) {
    const std::string name = root.filename().string();
    constexpr std::string_view suffix = ".offline.nrm";
    return name.size() >= suffix.size() && name.ends_with(suffix);
}

// One plain file name: no separators, not empty, not "." or "..", no NUL.
bool is_plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Pages [entry, entry + length) may straddle a page boundary: both pages change together.
bool set_protection(void* entry, size_t length, int flags) {
    const uintptr_t page = static_cast<uintptr_t>(getpagesize());
    const uintptr_t start = reinterpret_cast<uintptr_t>(entry) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(entry) + length + page - 1) & ~(page - 1);
    return mprotect(reinterpret_cast<void*>(start), end - start, flags) == 0;
}

constexpr size_t saved_bytes = 16;

// While the bytes change, other threads may run code on the same pages: keep them executable.
void write_code(void* entry, const uint8_t* bytes, size_t length) {
    if (!set_protection(entry, saved_bytes, PROT_READ | PROT_WRITE | PROT_EXEC))
        RECOMP_FATAL("Could not make a base function writable to patch it.", "patch_func");
    std::memcpy(entry, bytes, length);
    set_protection(entry, saved_bytes, PROT_READ | PROT_EXEC);
}

}  // namespace

void patch_func(recomp_func_t* function, GenericFunction replacement) {
    const uint64_t target = reinterpret_cast<uint64_t>(std::get<recomp_func_t*>(replacement));
    uint8_t code[12] = {0x48, 0xB8};  // mov rax, imm64; jmp rax
    std::memcpy(code + 2, &target, 8);
    code[10] = 0xFF;
    code[11] = 0xE0;
    write_code(reinterpret_cast<void*>(function), code, sizeof(code));
}

void unpatch_func(recomp_func_t* function, const PatchData& data) {
    write_code(reinterpret_cast<void*>(function), data.replaced_bytes.data(),
               std::min(data.replaced_bytes.size(), saved_bytes));
}

void unmet_dependency_handler(uint8_t*, recomp_context*, uint64_t reason) {
    const size_t mod_index = static_cast<uint32_t>(reason);
    const size_t import_index = static_cast<uint32_t>(reason >> 32);
    const auto [dependency, function] = get_mod_import_info(mod_index, import_index);
    const std::string text = "Fatal error in mod \"" + get_mod_display_name(mod_index) + "\": Called function \"" +
                             function + "\" in unmet optional dependency \"" + dependency + "\".\n";
    n64os::error_handling::message_box(text.c_str());
    n64os::error_handling::quick_exit(__FILE__, __LINE__, "unmet_dependency_handler", 1);
}

CodeModLoadError ModHandle::load_native_library(const NativeLibraryManifest& lib_manifest, std::string& error_param) {
    const std::string file_name = lib_manifest.name + ".so";
    // The name becomes a path beside the container: one plain file name only, opened by its
    // absolute path so the system's library search never takes part.
    if (!is_plain_file_name(lib_manifest.name)) {
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(manifest.mod_root_path, ec).parent_path();
    if (ec || manifest.mod_root_path.empty()) {
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    auto& library = native_libraries.emplace_back(std::make_unique<DynamicLibrary>(folder / file_name));
    if (!library->good()) {
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    std::string version;
    if (CodeModLoadError e = validate_api_version(library->get_api_version(), version); e != CodeModLoadError::Good) {
        error_param = e == CodeModLoadError::NoApiVersion ? file_name : file_name + ":" + version;
        return e;
    }
    for (const std::string& symbol : lib_manifest.symbols) {
        if (native_library_exports.contains(symbol)) {
            error_param = symbol;
            return CodeModLoadError::DuplicateExports;
        }
        auto* f = reinterpret_cast<recomp_func_t*>(library->get_symbol(symbol.c_str()));
        if (f == nullptr) {
            error_param = lib_manifest.name + ":" + symbol;
            return CodeModLoadError::NativeExportNotFound;
        }
        native_library_exports.emplace(symbol, f);
    }
    return CodeModLoadError::Good;
}

// ---- Code phases ----

CodeModLoadError ModContext::init_mod_code(uint8_t* rdram, const SectionMap& section_vrom_map, ModHandle& mod,
                                           int32_t load_address, bool code_image_present, uint32_t& ram_used,
                                           std::string&) {
    bool have_symbols = false, have_binary = false;
    const std::vector<uint8_t> symbols = mod.manifest.file_handle->read_file("mod_syms.bin", have_symbols);
    const std::vector<uint8_t> binary = mod.manifest.file_handle->read_file("mod_binary.bin", have_binary);
    if (have_symbols && !have_binary) return CodeModLoadError::SymbolFileWithoutBinary;
    if (have_binary && !have_symbols) return CodeModLoadError::BinaryWithoutSymbolFile;
    V64Ezadid::Context& context = *mod.recompiler_context;
    context = V64Ezadid::Context{};
    if (V64Ezadid::parse_mod_symbols(symbols, binary, section_vrom_map, context) != V64Ezadid::ModSymbolsError::Good)
        return CodeModLoadError::SymbolFileParseFailed;
    if (!code_image_present && !context.hooks.empty()) return CodeModLoadError::HooksUnavailable;

    context.all_reference_sections_relocatable = true;
    context.skip_validating_reference_symbols = true;
    mod.exports_by_name.clear();
    mod.events_by_name.clear();
    mod.populate_exports();
    mod.populate_events();

    for (const std::string& dependency : context.dependencies) {
        if (dependency == "*" || dependency == ".") continue;
        if (!mod.manifest.dependencies_by_id.contains(dependency)) return CodeModLoadError::DependencyNotInManifest;
    }

    // Placement, reckoned in 64 bits: every section must come from inside the binary and land
    // inside guest memory.
    const size_t num_sections = context.sections.size();
    mod.section_load_addresses.assign(num_sections, 0);
    const uint64_t window_end = guest::end_address;
    uint64_t running = static_cast<uint32_t>(load_address);
    for (size_t i = 0; i < num_sections; ++i) {
        const V64Ezadid::Section& s = context.sections[i];
        if (s.fixed_address) {
            mod.section_load_addresses[i] = static_cast<int32_t>(s.ram_addr);
            continue;
        }
        if (uint64_t{s.rom_addr} + s.size > binary.size()) return CodeModLoadError::SymbolFileParseFailed;
        const uint64_t end = running + s.size + s.bss_size;
        if (running < guest::base_address || end > window_end) return CodeModLoadError::SymbolFileParseFailed;
        mod.section_load_addresses[i] = static_cast<int32_t>(static_cast<uint32_t>(running));
        for (uint32_t b = 0; b < s.size; ++b)
            guest::raw_store_u8(rdram, static_cast<uint32_t>(running + b), binary[s.rom_addr + b]);
        guest::fill_guest(rdram, static_cast<uint32_t>(running + s.size), 0, s.bss_size);
        running = ((end + 15) & ~uint64_t{15}) + 0x400;
        if (running > window_end) return CodeModLoadError::SymbolFileParseFailed;
    }

    for (size_t i = 0; i < num_sections; ++i) {
        const V64Ezadid::Section& s = context.sections[i];
        const uint32_t shift = static_cast<uint32_t>(mod.section_load_addresses[i]) - s.ram_addr;
        for (const V64Ezadid::Reloc& r : s.relocs) {
            if (r.type != reloc_word32 || r.reference_symbol) continue;
            if (r.target_section >= num_sections) return CodeModLoadError::SymbolFileParseFailed;
            // The word must lie inside its section as placed (a fixed section is not copied).
            if (r.address < s.ram_addr || uint64_t{r.address} - s.ram_addr + 4 > s.size || (r.address & 3) != 0)
                return CodeModLoadError::SymbolFileParseFailed;
            const V64Ezadid::Section& t = context.sections[r.target_section];
            const uint32_t target_shift = static_cast<uint32_t>(mod.section_load_addresses[r.target_section]) - t.ram_addr;
            uint32_t word = 0;
            const uint32_t at = r.address + shift;
            if (!guest::try_load_u32(rdram, at, word) || !guest::try_store_u32(rdram, at, word + target_shift))
                return CodeModLoadError::SymbolFileParseFailed;
        }
    }

    ram_used = static_cast<uint32_t>(running - static_cast<uint32_t>(load_address));
    num_events += context.event_symbols.size();
    for (const V64Ezadid::FunctionHook& h : context.hooks) {
        const HookDefinition def{h.base_section_vrom, h.base_vram, (h.flags & 1u) != 0};
        hook_slots.try_emplace(def, hook_slots.size());
    }
    context.rom = binary;
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::load_mod_code(uint8_t* rdram, ModHandle& mod, uint32_t base_event_index,
                                           std::string& error_param) {
    (void)rdram;
    const V64Ezadid::Context& context = *mod.recompiler_context;
    std::unordered_map<size_t, size_t> entry_hooks, return_hooks;
    for (const V64Ezadid::FunctionReplacement& r : context.replacements) {
        for (bool at_return : {false, true}) {
            auto it = hook_slots.find(HookDefinition{r.base_section_vrom, r.base_vram, at_return});
            if (it == hook_slots.end()) continue;
            (at_return ? return_hooks : entry_hooks)[r.func_index] = it->second;
            processed_hook_slots[it->second] = true;
        }
    }

    ModCodeHandleInputs inputs;
    inputs.base_event_index = base_event_index;
    inputs.recomp_trigger_event = recomp_trigger_event;
    inputs.get_function = get_function;
    inputs.cop0_status_write = cop0_status_write;
    inputs.cop0_status_read = cop0_status_read;
    inputs.switch_error = switch_error;
    inputs.do_break = do_break;
    inputs.reference_section_addresses = overlays::get_section_addresses();
    inputs.reference_section_count = overlays::get_section_address_count();

    if (is_offline_container(mod.manifest.mod_root_path)) {
        if (!entry_hooks.empty() || !return_hooks.empty()) return CodeModLoadError::OfflineModHooked;
        std::filesystem::path library_path = mod.manifest.mod_root_path;
        library_path.replace_extension(".so");
        mod.code_handle = std::make_unique<DynamicLibraryCodeHandle>(library_path, context, inputs);
        if (!mod.code_handle->good()) {
            mod.code_handle.reset();
            error_param = library_path.string();
            return CodeModLoadError::OfflineLibraryLoadFailed;
        }
        std::string version;
        if (CodeModLoadError e = validate_api_version(mod.code_handle->get_api_version(), version);
            e != CodeModLoadError::Good) {
            const std::string file_name = library_path.filename().string();
            error_param = e == CodeModLoadError::NoApiVersion ? file_name : file_name + ":" + version;
            return e;
        }
    } else {
        mod.code_handle = std::make_unique<LiveRecompilerCodeHandle>(context, inputs, std::move(entry_hooks),
                                                                     std::move(return_hooks), std::vector<size_t>{}, false);
        if (!mod.code_handle->good()) {
            mod.code_handle.reset();
            error_param.clear();
            return CodeModLoadError::RecompileFailed;
        }
    }

    mod.native_library_exports.clear();
    for (const NativeLibraryManifest& lib : mod.manifest.native_libraries) {
        std::string param;
        if (CodeModLoadError e = mod.load_native_library(lib, param); e != CodeModLoadError::Good) {
            error_param = param;
            return e;
        }
    }

    for (size_t i = 0; i < context.functions.size(); ++i) {
        const V64Ezadid::Function& f = context.functions[i];
        if (f.section_index >= context.sections.size()) return CodeModLoadError::SymbolFileParseFailed;
        const V64Ezadid::Section& s = context.sections[f.section_index];
        const uint32_t vram = f.vram - s.ram_addr + static_cast<uint32_t>(mod.section_load_addresses[f.section_index]);
        overlays::add_loaded_function(static_cast<int32_t>(vram), std::get<recomp_func_t*>(mod.code_handle->get_function_handle(i)));
    }
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::resolve_code_dependencies(
    ModHandle& mod, size_t mod_index,
    const std::unordered_map<recomp_func_t*, overlays::BasePatchedFunction>& base_patched_funcs,
    std::string& error_param) {
    const V64Ezadid::Context& context = *mod.recompiler_context;
    if (CodeModLoadError e = mod.code_handle->populate_reference_symbols(context, error_param);
        e != CodeModLoadError::Good)
        return e;

    const std::vector<std::string>& dependencies = context.dependencies;
    auto declared_in_manifest = [&](const std::string& id) { return mod.manifest.dependencies_by_id.contains(id); };

    for (size_t i = 0; i < context.import_symbols.size(); ++i) {
        const V64Ezadid::ImportSymbol& import = context.import_symbols[i];
        const std::string& dependency = dependencies[import.dependency_index];
        const std::string& name = import.base.name;
        GenericFunction function{static_cast<recomp_func_t*>(nullptr)};
        bool found = false;
        if (dependency == "*") {
            if (recomp_func_t* f = overlays::get_base_export(name)) {
                function = f;
                found = true;
            } else if (overlays::ext_base_export_t* ext = overlays::get_ext_base_export(name)) {
                auto& shim = shim_functions.emplace_back(std::make_unique<V64Ezadid::ShimFunction>(ext, mod_index));
                function = shim->get_func();
                found = function != GenericFunction{static_cast<recomp_func_t*>(nullptr)};
            }
        } else if (dependency == ".") {
            found = mod.get_export_function(name, function);
        } else if (auto it = loaded_mods_by_id.find(dependency); it != loaded_mods_by_id.end()) {
            found = opened_mods[it->second].get_export_function(name, function);
        } else if (declared_in_manifest(dependency)) {
            auto& shim = shim_functions.emplace_back(std::make_unique<V64Ezadid::ShimFunction>(
                unmet_dependency_handler, (uint64_t{i} << 32) | static_cast<uint32_t>(mod_index)));
            function = shim->get_func();
            found = true;
        } else {
            error_param = "Failed to find import dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        }
        if (!found) {
            error_param = dependency + ":" + name;
            return CodeModLoadError::ImportNotFound;
        }
        mod.code_handle->set_imported_function(i, function);
    }

    for (const V64Ezadid::Callback& callback : context.callbacks) {
        const V64Ezadid::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        const std::string& dependency = dependencies[event.dependency_index];
        const GenericFunction function = mod.code_handle->get_function_handle(callback.function_index);
        size_t event_index = 0;
        bool found = false;
        if (dependency == "*") {
            const int64_t index = overlays::get_base_event_index(event.event_name);
            found = index >= 0;
            event_index = static_cast<size_t>(index);
        } else if (dependency == ".") {
            found = mod.get_global_event_index(event.event_name, event_index);
        } else if (auto it = loaded_mods_by_id.find(dependency); it != loaded_mods_by_id.end()) {
            found = opened_mods[it->second].get_global_event_index(event.event_name, event_index);
        } else if (declared_in_manifest(dependency)) {
            continue;
        } else {
            error_param = "Failed to find callback dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        }
        if (!found) {
            error_param = dependency + ":" + event.event_name;
            return CodeModLoadError::CallbackEventNotFound;
        }
        register_event_callback(event_index, mod_index, function);
    }

    for (const V64Ezadid::FunctionHook& hook : context.hooks) {
        auto it = hook_slots.find(HookDefinition{hook.base_section_vrom, hook.base_vram, (hook.flags & 1u) != 0});
        if (it == hook_slots.end()) {
            error_param = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
        register_hook(it->second, mod_index, mod.code_handle->get_function_handle(hook.func_index));
    }

    for (size_t i = 0; i < context.sections.size(); ++i)
        mod.code_handle->set_local_section_address(i, mod.section_load_addresses[i]);

    for (const V64Ezadid::FunctionReplacement& r : context.replacements) {
        recomp_func_t* target = overlays::get_func_by_section_rom_function_vram(r.base_section_vrom, r.base_vram);
        if (target == nullptr) {
            error_param = function_text(r.base_section_vrom, r.base_vram);
            return CodeModLoadError::ReplacedFunctionMissing;
        }
        if ((r.flags & 1u) == 0 && base_patched_funcs.contains(target)) {
            error_param = function_text(r.base_section_vrom, r.base_vram);
            return CodeModLoadError::PatchedByBase;
        }
        if (auto it = patched_funcs.find(target); it != patched_funcs.end()) {
            error_param = it->second.mod_id;
            return CodeModLoadError::ConflictsWithOtherMod;
        }
        PatchData data;
        data.replaced_bytes.resize(saved_bytes);
        std::memcpy(data.replaced_bytes.data(), reinterpret_cast<const void*>(target), saved_bytes);
        data.mod_id = mod.manifest.mod_id;
        patched_funcs.emplace(target, std::move(data));
        patch_func(target, mod.code_handle->get_function_handle(r.func_index));
    }
    return CodeModLoadError::Good;
}

// ---- The pipeline ----

namespace {
bool version_lower(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major;
    if (a.minor != b.minor) return a.minor < b.minor;
    return a.patch < b.patch;
}
std::string plain_version(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}
}  // namespace

ModLoadError ModContext::load_mod(ModHandle& mod, std::string& error_param) {
    mod.section_load_addresses.clear();
    if (version_lower(get_project_version(), mod.manifest.minimum_recomp_version)) {
        error_param = mod.manifest.minimum_recomp_version.to_string();
        return ModLoadError::RequiresNewerProjectVersion;
    }
    for (ModContentTypeId id : mod.mod_content_types)
        if (content_types[id.value].on_enabled != nullptr) content_types[id.value].on_enabled(*this, mod);
    return ModLoadError::Good;
}

void ModContext::check_dependencies(ModHandle& mod, std::vector<std::pair<ModLoadError, std::string>>& errors) {
    errors.clear();
    if (mod.manifest.dependencies.empty()) return;
    mod.runtime_toggleable = false;
    for (const Dependency& dependency : mod.manifest.dependencies) {
        if (dependency.optional) continue;
        auto it = loaded_mods_by_id.find(dependency.mod_id);
        if (it == loaded_mods_by_id.end()) {
            errors.emplace_back(ModLoadError::MissingDependency, dependency.mod_id);
            continue;
        }
        ModHandle& loaded = opened_mods[it->second];
        if (version_lower(loaded.manifest.version, dependency.version))
            errors.emplace_back(ModLoadError::WrongDependencyVersion,
                                "requires mod \"" + dependency.mod_id + "\" " + plain_version(dependency.version) +
                                    ", got " + plain_version(loaded.manifest.version));
        loaded.runtime_toggleable = false;
    }
}

DependencyCheck ModContext::is_dependency_met(size_t mod_index, const std::string& dependency_id) const {
    if (mod_index >= opened_mods.size()) return DependencyCheck::NotDeclared;
    const ModManifest& manifest = opened_mods[mod_index].manifest;
    auto declared = manifest.dependencies_by_id.find(dependency_id);
    if (declared == manifest.dependencies_by_id.end()) return DependencyCheck::NotDeclared;
    auto loaded = loaded_mods_by_id.find(dependency_id);
    if (loaded == loaded_mods_by_id.end()) return DependencyCheck::NotLoaded;
    if (version_lower(opened_mods[loaded->second].manifest.version, manifest.dependencies[declared->second].version))
        return DependencyCheck::VersionTooOld;
    return DependencyCheck::Met;
}

void ModContext::unload_mods() {
    for (const auto& [function, data] : patched_funcs) unpatch_func(function, data);
    patched_funcs.clear();
    loaded_mods_by_id.clear();
    hook_slots.clear();
    processed_hook_slots.clear();
    shim_functions.clear();
    reset_events();
    reset_hooks();
    loaded_game_index = no_index;
    num_events = overlays::num_base_events();
}

void ModContext::on_code_mod_enabled(ModContext& context, const ModHandle& mod) {
    auto it = context.loaded_mods_by_id.find(mod.manifest.mod_id);
    if (it != context.loaded_mods_by_id.end()) context.loaded_code_mods.push_back(it->second);
}

std::vector<ModLoadErrorDetails> ModContext::load_mods(const GameEntry& game, uint8_t* rdram, int32_t load_address,
                                                       uint32_t& ram_used) {
    ram_used = 0;
    num_events = overlays::num_base_events();
    loaded_code_mods.clear();
    // The game's code is not compressed: hook regeneration reads it from the ROM as installed
    // after the ROM patch.
    const bool code_image_present = !get_rom().empty();
    const auto base_patched_funcs = overlays::get_base_patched_funcs();

    auto game_it = mod_game_ids.find(game.mod_game_id);
    if (game_it == mod_game_ids.end()) return {{game.mod_game_id, ModLoadError::InvalidGame, ""}};
    const size_t game_index = game_it->second;
    if (!patched_funcs.empty()) {
        std::printf("Mods already loaded!\n");
        std::fflush(stdout);
        return {};
    }
    const SectionMap& section_vrom_map = overlays::get_vrom_to_section_map();

    std::vector<ModLoadErrorDetails> errors;
    // Every failing phase unloads, so a retry starts from a clean context.
    auto fail = [&]() {
        unload_mods();
        return std::move(errors);
    };

    std::vector<size_t> active;
    for (size_t i = 0; i < opened_mods.size(); ++i) {
        ModHandle& mod = opened_mods[i];
        const bool for_game = std::find(mod.game_indices.begin(), mod.game_indices.end(), game_index) != mod.game_indices.end();
        if (!for_game || !(enabled_mods.contains(mod.manifest.mod_id) || auto_enabled_mods.contains(mod.manifest.mod_id)))
            continue;
        active.push_back(i);
        loaded_mods_by_id.emplace(mod.manifest.mod_id, i);
        std::printf("Loading mod %s\n", mod.manifest.mod_id.c_str());
        std::fflush(stdout);
        std::string param;
        if (ModLoadError e = load_mod(mod, param); e != ModLoadError::Good)
            errors.push_back({mod.manifest.mod_id, e, param});
    }
    if (!errors.empty()) return fail();

    const ModHandle* rom_patch_mod = nullptr;
    for (size_t i : active) {
        const ModHandle& mod = opened_mods[i];
        if (std::find(mod.mod_content_types.begin(), mod.mod_content_types.end(), rom_patch_content_type_id) ==
            mod.mod_content_types.end())
            continue;
        if (rom_patch_mod == nullptr)
            rom_patch_mod = &mod;
        else
            errors.push_back({mod.manifest.mod_id, ModLoadError::RomPatchModConflict,
                              "conflicts with " + rom_patch_mod->manifest.display_name});
    }
    if (!errors.empty()) return fail();
    if (rom_patch_mod != nullptr) {
        bool exists = false;
        const std::vector<uint8_t> patch = rom_patch_mod->manifest.file_handle->read_file("patch.bps", exists);
        if (!exists) {
            errors.push_back({rom_patch_mod->manifest.mod_id, ModLoadError::InvalidRomPatch, "Internal error"});
            return fail();
        }
        std::vector<uint8_t> patched;
        if (patcher::patch_rom(get_rom(), patch, patched) != patcher::PatchApplied) {
            errors.push_back({rom_patch_mod->manifest.mod_id, ModLoadError::InvalidRomPatch, ""});
            return fail();
        }
        set_rom_contents(std::move(patched));
    }

    for (size_t i : active) {
        std::vector<std::pair<ModLoadError, std::string>> unmet;
        check_dependencies(opened_mods[i], unmet);
        for (auto& [error, text] : unmet) errors.push_back({opened_mods[i].manifest.mod_id, error, std::move(text)});
    }
    if (!errors.empty()) return fail();

    auto code_failure = [&](size_t mod_index, CodeModLoadError e, const std::string& param) {
        std::string text = error_to_string(e);
        if (!param.empty()) text += ":" + param;
        errors.push_back({opened_mods[mod_index].manifest.mod_id, ModLoadError::FailedToLoadModCode, std::move(text)});
    };

    std::vector<uint32_t> base_event_indices(opened_mods.size(), 0);
    uint64_t running = static_cast<uint32_t>(load_address);
    for (size_t i : loaded_code_mods) {
        const size_t events_before = num_events;
        uint32_t used = 0;
        std::string param;
        CodeModLoadError e = running > UINT32_MAX
                                 ? CodeModLoadError::SymbolFileParseFailed
                                 : init_mod_code(rdram, section_vrom_map, opened_mods[i], static_cast<int32_t>(running),
                                                 code_image_present, used, param);
        if (e == CodeModLoadError::Good) {
            running += used;
            ram_used += used;
            base_event_indices[i] = static_cast<uint32_t>(events_before);
        } else {
            code_failure(i, e, param);
        }
    }
    if (!errors.empty()) return fail();

    setup_events(num_events);
    setup_hooks(hook_slots.size());
    processed_hook_slots.assign(hook_slots.size(), false);

    for (size_t i : loaded_code_mods) {
        std::string param;
        if (CodeModLoadError e = load_mod_code(rdram, opened_mods[i], base_event_indices[i], param);
            e != CodeModLoadError::Good)
            code_failure(i, e, param);
    }
    if (!errors.empty()) return fail();

    for (size_t i : loaded_code_mods) {
        std::string param;
        if (CodeModLoadError e = resolve_code_dependencies(opened_mods[i], i, base_patched_funcs, param);
            e != CodeModLoadError::Good)
            code_failure(i, e, param);
    }
    if (!errors.empty()) return fail();

    std::vector<std::pair<HookDefinition, size_t>> unprocessed;
    for (const auto& [definition, slot] : hook_slots) {
        set_hook_type(slot, definition.at_return);
        if (!processed_hook_slots[slot]) unprocessed.emplace_back(definition, slot);
    }
    if (!unprocessed.empty()) {
        std::sort(unprocessed.begin(), unprocessed.end(), [](const auto& a, const auto& b) {
            if (a.first.section_rom != b.first.section_rom) return a.first.section_rom < b.first.section_rom;
            return a.first.function_vram < b.first.function_vram;
        });
        errors = regenerate_with_hooks(*this, unprocessed, overlays::get_vrom_to_section_map(), get_rom());
        if (!errors.empty()) return fail();
    }

    finish_event_setup(*this);
    finish_hook_setup(*this);
    loaded_game_index = game_index;
    return {};
}

}  // namespace recomp::mods
