/*
 * Seeds two files in the launcher's own written form, default and changed settings, and two
 * handwritten ones with irregular lines.
 */
#include "config.h"
#include "fuzz_support.h"

using namespace tezo_launcher;

void tezo::fuzz::write_seeds(Seeds& seeds) {
    seeds.add("defaults.ini", config_file_text(Config{}));
    Config other;
    other.variant = Variant::English;
    other.fullscreen = true;
    other.integer_scaling = false;
    other.audio_volume = 37;
    other.graphics_api = "vulkan";
    other.config_dir = "/tmp/some folder";
    seeds.add("changed.ini", config_file_text(other));
    // The volume is both below 0 and followed by a letter, and one line has an empty key.
    seeds.add("odd.ini", std::string_view("; comment\n\nvariant = EN \r\naudio_volume=  -5x\nfullscreen=maybe\n"
                                          "graphics_api=Metal\n=novalue\nskip_launcher=yes\n"));
    seeds.add("no_equals.ini", std::string_view("variant=jp\njust words\n"));
}
