#pragma once

// Drives ImGui without a window or backends: frames through ImGui's IO, items pressed by their
// identifiers (ImGui's remote activation), and the text a frame drew captured through ImGui's
// log. Identifiers are rebuilt from the window and the pushed scopes, as the code under test
// pushes them.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <variant>

namespace imgui_host {

// A pointer scope (PushID of a pointer), kept apart so that string literals stay strings.
struct PointerScope {
    const void *pointer;
};
// A label or string scope, an integer scope, or a pointer scope.
using Scope = std::variant<std::string, int, PointerScope>;

inline ImGuiID idFrom(ImGuiID seed, std::initializer_list<Scope> path) {
    ImGuiID id = seed;
    for (const Scope &s : path) {
        if (const std::string *text = std::get_if<std::string>(&s)) {
            id = ImHashStr(text->c_str(), 0, id);
        } else if (const int *n = std::get_if<int>(&s)) {
            id = ImHashData(n, sizeof(*n), id);
        } else {
            const void *p = std::get<PointerScope>(s).pointer;
            id = ImHashData(&p, sizeof(p), id);
        }
    }
    return id;
}

// The text a frame logged: ImGui's log to the clipboard, with the clipboard answered here (the
// library's context layout is its own, so its log buffer is not read directly).
inline std::string &capturedClipboard() {
    static std::string text;
    return text;
}

struct Host {
    ImGuiContext *context = nullptr;
    std::string lastText;
    bool owns = true;

    // With `own` false an existing context (the inspector's) is driven.
    explicit Host(bool own = true) : owns(own) {
        if (owns) {
            context = ImGui::CreateContext();
            ImGuiIO &io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.DisplaySize = ImVec2(1280, 1024);
            io.DeltaTime = 1.0f / 60.0f;
            unsigned char *pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        }
        ImGui::GetIO().SetClipboardTextFn = [](void *, const char *text) { capturedClipboard() = text; };
    }
    ~Host() {
        if (owns) ImGui::DestroyContext(context);
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // One frame with `body` inside the window "host"; the text it drew lands in lastText.
    template <typename F> void frame(F &&body, const char *window = "host") {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 1000));
        ImGui::Begin(window);
        capturedClipboard().clear();
        ImGui::LogToClipboard(0);
        body();
        ImGui::LogFinish();
        lastText = capturedClipboard();
        ImGui::End();
        ImGui::Render();
    }
    // A frame outside any window (for code that begins its own).
    template <typename F> void bareFrame(F &&body) {
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }
    bool drew(const std::string &text) const { return lastText.find(text) != std::string::npos; }

    // A window's identifier: ImGui's own once the window exists, else the hash of its name.
    static ImGuiID windowId(const std::string &name) {
        if (ImGuiWindow *w = ImGui::FindWindowByName(name.c_str())) return w->ID;
        return ImHashStr(name.c_str(), 0, 0);
    }
    static std::string childName(const std::string &parent, const std::string &child) {
        char name[512];
        std::snprintf(name, sizeof(name), "%s/%s_%08X", parent.c_str(), child.c_str(), ImHashStr(child.c_str(), 0, windowId(parent)));
        return name;
    }
    // An item in window `window` under the pushed scopes (the last element is the label).
    static ImGuiID id(const std::string &window, std::initializer_list<Scope> path) { return idFrom(windowId(window), path); }
    // Presses the item in the next frame.
    static void press(ImGuiID id) { ImGui::ActivateItem(id); }
    static bool popupOpen(const std::string &window, std::initializer_list<Scope> path) {
        return ImGui::IsPopupOpen(id(window, path), ImGuiPopupFlags_None);
    }
};

} // namespace imgui_host
