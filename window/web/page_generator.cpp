// Writes the parts of the web page that come from the layout table and the
// embedded resources, at build time, run by node:
//   page_generator FORM_HTML LAYOUT_CSS ICON_ICO BACKGROUND_CROP
// the form's markup in the state the load action leaves it in, the elements'
// style rules, the program icon as an .ico file, and the part of the
// background picture the form shows, as jpegtran's crop geometry.
#include "resources/resources.h"
#include "window/web/page/page_markup.h"
#include "window/web/page/resource_files.h"

#include <emscripten.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

// Node's file system: the generator runs under node only.
// clang-format off
EM_JS(int, write_file, (const char* path, const void* bytes, int size), {
    try {
        require("fs").writeFileSync(UTF8ToString(path), HEAPU8.subarray(bytes, bytes + size));
        return 1;
    } catch (error) {
        console.error(error.message);
        return 0;
    }
});
// clang-format on

bool writeFile(const char* path, std::span<const std::byte> bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "page_generator: nothing to write to %s\n", path);
        return false;
    }
    return write_file(path, bytes.data(), static_cast<int>(bytes.size())) != 0;
}

bool writeText(const char* path, const std::string& text) {
    return writeFile(path, std::as_bytes(std::span(text.data(), text.size())));
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace brivana::window::web;
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: page_generator FORM_HTML LAYOUT_CSS ICON_ICO BACKGROUND_CROP\n");
        return 2;
    }
    const std::vector<std::byte> icon = iconFile(brivana::resources::kProgramIconId);
    const bool written = writeText(argv[1], formMarkup(startState()) + "\n") &&
                         writeText(argv[2], layoutStyleSheet()) && writeFile(argv[3], icon) &&
                         writeText(argv[4], backgroundCrop());
    return written ? 0 : 1;
}
