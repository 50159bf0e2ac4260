#pragma once

// What every preset library editor shares: the selection, the new/rename and delete popups and
// the bottom row that creates, renames and deletes presets and loads and saves the library file.
// Immediate-mode: called once per interface frame inside a host window.

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "prism/common/file_dialog.h"
#include "prism/presets/preset_library_json.h"
#include "recomp/file_backup.h"

struct SDL_Window;

namespace Prism {

namespace PresetLibraryInspectorFiles {
// Reads a library file into a fresh library and swaps it in only when the whole file was read: a
// missing or damaged file leaves `library` as it was. The "null" of an empty library loads as
// no presets. Messages go to stderr.
template <typename L> bool load(const std::filesystem::path &path, L &library) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        std::fprintf(stderr, "Unable to open file at %s.\n", path.string().c_str());
        return false;
    }
    L loaded;
    try {
        const json document = json::parse(file);
        if (!document.is_null()) loaded.readJson(document);
    } catch (const json::exception &e) {
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        return false;
    }
    library.presets = std::move(loaded.presets);
    return true;
}

// Writes the library through a sibling temporary file renamed over the old one, so a failed
// write leaves the old file whole.
template <typename L> bool save(const std::filesystem::path &path, const L &library) {
    json document;
    library.writeJson(document);
    const std::string text = document.dump(4) + "\n";
    if (!recomp::write_file(path, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()))) {
        std::fprintf(stderr, "Error when saving file to %s.\n", path.string().c_str());
        return false;
    }
    return true;
}
} // namespace PresetLibraryInspectorFiles

template <typename T, typename L> class PresetLibraryInspector {
public:
    char newPresetPopupId[32] = "New preset name";
    char deletePresetPopupId[32] = "Delete preset";
    std::string selectedPresetName;
    std::string presetToDelete;
    char newPresetName[256] = {};
    bool renameRequested = false;
    std::filesystem::path libraryPath;

    // The buffer of the name popup takes at most 255 characters of `name`.
    void copyToNameBuffer(const std::string &name) {
        const size_t n = std::min(name.size(), sizeof(newPresetName) - 1);
        std::memcpy(newPresetName, name.data(), n);
        newPresetName[n] = '\0';
    }

    // The per-row "Rename##preset" and "Delete##preset" buttons with the delete popup, drawn
    // inside the row's identifier scope; true when the row asked for a change.
    bool rowButtons(const std::string &name) {
        bool changed = false;
        ImGui::SameLine(ImGui::GetWindowWidth() - 130.0f);
        if (ImGui::Button("Rename##preset")) {
            renameRequested = true;
            selectedPresetName = name;
            copyToNameBuffer(name);
            changed = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Delete##preset")) ImGui::OpenPopup(deletePresetPopupId);
        if (ImGui::BeginPopupModal(deletePresetPopupId, nullptr, ImGuiWindowFlags_None)) {
            ImGui::Text("Are you sure you want to delete this preset?");
            if (ImGui::Button("OK##deletePopup")) {
                ImGui::CloseCurrentPopup();
                presetToDelete = name;
                changed = true;
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel##deletePopup")) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return changed;
    }

    // True when the library or a preset may have changed. The window is not used.
    bool inspectBottom(L &library, SDL_Window *, const T &presetTemplate) {
        bool result = false;
        if (!presetToDelete.empty()) {
            library.presets.erase(presetToDelete);
            if (selectedPresetName == presetToDelete) selectedPresetName.clear();
            presetToDelete.clear();
            result = true;
        }
        ImGui::NewLine();
        const bool newClicked = ImGui::Button("New preset");
        ImGui::SameLine();
        const bool loadClicked = ImGui::Button("Load library");
        ImGui::SameLine();
        const bool saveClicked = ImGui::Button("Save library");
        if (newClicked) {
            ImGui::OpenPopup(newPresetPopupId);
            selectedPresetName.clear();
            newPresetName[0] = '\0';
        }
        if (renameRequested) {
            ImGui::OpenPopup(newPresetPopupId);
            renameRequested = false;
        }
        const std::vector<FileFilter> filters = {{"JSON", "json"}};
        if (loadClicked) {
            libraryPath = FileDialog::getOpenFilename(filters);
            if (!libraryPath.empty()) {
                PresetLibraryInspectorFiles::load(libraryPath, library);
                result = true;
            }
        }
        if (saveClicked) {
            libraryPath = FileDialog::getSaveFilename(filters);
            if (!libraryPath.empty()) {
                PresetLibraryInspectorFiles::save(libraryPath, library);
                result = true;
            }
        }
        if (ImGui::BeginPopupModal(newPresetPopupId, nullptr, ImGuiWindowFlags_None)) {
            ImGui::InputText("##newPresetName", newPresetName, sizeof(newPresetName));
            const std::string name = newPresetName;
            const bool empty = name.empty();
            const bool taken = name != selectedPresetName && library.presets.count(name) > 0;
            ImGui::BeginDisabled(empty || taken);
            // Checked again: a disabled button can still be activated from the keyboard.
            if (ImGui::Button("OK") && !empty && !taken) {
                if (name == selectedPresetName) {
                    // Renamed to its own name: nothing changes.
                } else if (selectedPresetName.empty()) {
                    library.presets.insert_or_assign(name, presetTemplate);
                    result = true;
                } else {
                    // A preset that vanished while the popup was open is left alone.
                    auto node = library.presets.extract(selectedPresetName);
                    if (!node.empty()) {
                        node.key() = name;
                        library.presets.insert(std::move(node));
                        selectedPresetName = name;
                        result = true;
                    }
                }
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndDisabled();
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
            if (empty) ImGui::Text("Please enter a valid name.");
            if (taken) ImGui::Text("That name is already being used.");
            ImGui::EndPopup();
        }
        return result;
    }
};

} // namespace Prism
