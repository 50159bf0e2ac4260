#include "filedialog/filedialog.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace filedialog {

namespace {

std::atomic<bool> layerReady{false};
std::atomic<bool> gtkStarted{false};
std::mutex hookMutex;
TestHook testHook;

bool startToolkit() {
    if (gtkStarted.load()) return true;
    // Without a display there is nothing to show a chooser on; GTK would only fail to open one.
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
    // The program's number formatting (JSON, configuration files) relies on the C locale.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return false;
    gtkStarted.store(true);
    return true;
}

void drainEvents() {
    while (gtk_events_pending()) gtk_main_iteration();
}

void addFilters(GtkFileChooser *chooser, const Filter *filters, size_t count) {
    for (size_t i = 0; i < count; i++) {
        GtkFileFilter *filter = gtk_file_filter_new();
        std::string label = filters[i].name != nullptr ? filters[i].name : "";
        std::stringstream list(filters[i].extensions != nullptr ? filters[i].extensions : "");
        std::string extension;
        std::string patterns;
        while (std::getline(list, extension, ',')) {
            if (extension.empty()) continue;
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
            patterns += (patterns.empty() ? "*." : ", *.") + extension;
        }
        if (!patterns.empty()) label += " (" + patterns + ")";
        gtk_file_filter_set_name(filter, label.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (count > 0) {
        GtkFileFilter *all = gtk_file_filter_new();
        gtk_file_filter_add_pattern(all, "*");
        gtk_file_filter_set_name(all, "All files");
        gtk_file_chooser_add_filter(chooser, all);
    }
}

Result run(Kind kind, const Filter *filters, size_t count, std::string &path) {
    path.clear();
    {
        std::lock_guard lock(hookMutex);
        if (testHook) {
            Answer answer = testHook(kind, std::vector<Filter>(filters, filters + count));
            if (answer.result == Result::Okay) path = answer.path;
            return answer.result;
        }
    }
    if (!startToolkit()) return Result::Error;
    const GtkFileChooserAction action = kind == Kind::PickFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : kind == Kind::Open     ? GTK_FILE_CHOOSER_ACTION_OPEN
                                                                 : GTK_FILE_CHOOSER_ACTION_SAVE;
    const char *title = kind == Kind::PickFolder ? "Select folder" : kind == Kind::Open ? "Open file" : "Save file";
    const char *accept = kind == Kind::Save ? "_Save" : kind == Kind::Open ? "_Open" : "_Select";
    GtkWidget *dialog = gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    if (dialog == nullptr) return Result::Error;
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    // Without a folder of its own the chooser opens on its recent files, where a folder path typed
    // into the location field is never taken; the working directory is a folder it can browse.
    if (gchar *folder = g_get_current_dir()) {
        gtk_file_chooser_set_current_folder(chooser, folder);
        g_free(folder);
    }
    if (kind == Kind::Save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (kind != Kind::PickFolder) addFilters(chooser, filters, count);
    Result result = Result::Cancel;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar *name = gtk_file_chooser_get_filename(chooser)) {
            path = name;
            g_free(name);
            result = Result::Okay;
        } else {
            result = Result::Error;
        }
    }
    gtk_widget_destroy(dialog);
    drainEvents();
    // The window's removal is a request like any other: unflushed, it waits in the connection's
    // buffer until GTK next runs (the next dialog), and the answered chooser stays on screen.
    if (GdkDisplay *display = gdk_display_get_default()) gdk_display_sync(display);
    return result;
}

} // namespace

bool init() {
    layerReady.store(true);
    return true;
}

void quit() { layerReady.store(false); }
bool ready() { return layerReady.load(); }
bool toolkitStarted() { return gtkStarted.load(); }

Result pickFolder(std::string &path) { return run(Kind::PickFolder, nullptr, 0, path); }
Result openDialog(const Filter *filters, size_t count, std::string &path) { return run(Kind::Open, filters, count, path); }
Result saveDialog(const Filter *filters, size_t count, std::string &path) { return run(Kind::Save, filters, count, path); }

void setTestHook(TestHook hook) {
    std::lock_guard lock(hookMutex);
    testHook = std::move(hook);
}

} // namespace filedialog
