// The application as its window's listener: in developer mode every SDL event reaches it first,
// for the inspector and the keys F1 to F4.
#include "prism/application/application.h"

#include "prism/interpreter/present_queue.h"
#include "prism/common/file_dialog.h"
#include "prism/texture_cache/texture_cache.h"

#include <cstdio>
#include <mutex>

namespace Prism {

namespace {

// Flipped from the thread that delivers input events while other threads read it.
void invert(std::atomic<bool> &flag) {
    bool value = flag.load();
    // A failed exchange reloads the current value, so the retry inverts what is really there. Two
    // flips at the same moment both count and restore the original value; a separate load and
    // store could lose one.
    while (!flag.compare_exchange_weak(value, !value)) {
    }
}

} // namespace

bool Application::usesWindowMessageFilter() {
    return userConfig.developerMode;
}

// Returns true when the event is taken and false when it is left for others. The inspector has
// first refusal, and the function keys are looked at only if it declines.
bool Application::sdlEventFilter(SDL_Event *event) {
    // Either component may be absent around set-up and release. While a file dialog is open the
    // inspector gets no events, but the function keys still work.
    if (userConfig.developerMode && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen.load()) {
        // Held across the null test and the call, because the shortcut that closes the inspector
        // resets the pointer under this mutex.
        std::lock_guard<std::recursive_mutex> lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr && presentQueue->inspector->handleSdlEvent(event)) {
            return true;
        }
    }
    if (event->type != SDL_KEYDOWN) {
        return false;
    }
    // A held key repeats its key-down: the function keys are taken but act once per press.
    const bool repeated = event->key.repeat != 0;
    switch (event->key.keysym.scancode) {
    case SDL_SCANCODE_F1:
        if (!repeated) processDeveloperShortcut(DeveloperShortcut::ToggleInspector);
        return true;
    case SDL_SCANCODE_F2:
        return true;
    case SDL_SCANCODE_F3:
        if (!repeated) processDeveloperShortcut(DeveloperShortcut::TogglePresentFromRAM);
        return true;
    case SDL_SCANCODE_F4:
        if (!repeated) processDeveloperShortcut(DeveloperShortcut::ToggleTextureReplacements);
        return true;
    default:
        return false;
    }
}

// Shortcuts may arrive when set-up has not run, so each action checks that its component exists
// and otherwise does nothing.
void Application::processDeveloperShortcut(DeveloperShortcut shortcut) {
    switch (shortcut) {
    case DeveloperShortcut::ToggleInspector: {
        if (!userConfig.developerMode) {
            std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
            return;
        }
        if (presentQueue == nullptr) {
            return;
        }
        // One lock covers the test and the change, so the inspector cannot be used while it is
        // being destroyed or replaced.
        std::lock_guard<std::recursive_mutex> lock(presentQueue->inspectorMutex);
        if (presentQueue->inspector != nullptr) {
            presentQueue->inspector.reset();
            return;
        }
        SDL_Window *window = applicationWindow != nullptr ? applicationWindow->sdlWindow : nullptr;
        presentQueue->inspector = std::make_unique<Inspector>(device.get(), swapChain.get(), activeGraphicsAPI, window);
        if (!userPaths.isEmpty()) {
            presentQueue->inspector->setIniPath(userPaths.imguiPath);
        }
        // Set-up gave the State's developer host a pointer to this flag, which is how the State
        // learns of the opening.
        inspectorOpened = true;
        return;
    }
    case DeveloperShortcut::ToggleWorkloadOption:
        return;
    case DeveloperShortcut::TogglePresentFromRAM:
        if (presentQueue != nullptr) {
            invert(presentQueue->presentFromRAM);
        }
        return;
    case DeveloperShortcut::ToggleTextureReplacements:
        if (textureCache != nullptr) {
            textureCache->toggleReplacements();
        }
        return;
    }
}

void Application::setFullScreen(bool on) {
    if (applicationWindow != nullptr) {
        applicationWindow->setFullScreen(on);
    }
}

} // namespace Prism
