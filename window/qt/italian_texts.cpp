#include "window/qt/italian_texts.h"

#include <array>
#include <string_view>

namespace brivana::window::qt {

namespace {

struct Translation {
    std::string_view context;
    std::string_view source;
    std::string_view italian;
};

// The captions Windows gives these buttons and menu entries in Italian.
constexpr std::array<Translation, 9> kTranslations{{
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "Annulla"},
    {"QLineEdit", "&Undo", "&Annulla"},
    {"QLineEdit", "&Redo", "&Ripeti"},
    {"QLineEdit", "Cu&t", "&Taglia"},
    {"QLineEdit", "&Copy", "&Copia"},
    {"QLineEdit", "&Paste", "I&ncolla"},
    {"QLineEdit", "Delete", "Elimina"},
    {"QLineEdit", "Select All", "Seleziona tutto"},
}};

} // namespace

QString ItalianToolkitTexts::translate(const char* context, const char* sourceText,
                                       const char* /*disambiguation*/, int /*n*/) const {
    if (!context || !sourceText) {
        return {};
    }
    for (const Translation& t : kTranslations) {
        if (t.context == context && t.source == sourceText) {
            return QString::fromUtf8(t.italian.data(), static_cast<qsizetype>(t.italian.size()));
        }
    }
    return {};
}

} // namespace brivana::window::qt
