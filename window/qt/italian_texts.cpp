#include "window/qt/italian_texts.h"

#include "window/accessibility.h"

#include <array>
#include <string_view>

namespace brivana::window::qt {

namespace {

struct Translation {
    std::string_view context;
    std::string_view source;
    std::string_view italian;
};

// The captions Windows gives these buttons and menu entries in Italian, and
// the names and descriptions of the actions assistive technology is offered.
constexpr std::array<Translation, 15> kTranslations{{
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "Annulla"},
    {"QLineEdit", "&Undo", "&Annulla"},
    {"QLineEdit", "&Redo", "&Ripeti"},
    {"QLineEdit", "Cu&t", "&Taglia"},
    {"QLineEdit", "&Copy", "&Copia"},
    {"QLineEdit", "&Paste", "I&ncolla"},
    {"QLineEdit", "Delete", "Elimina"},
    {"QLineEdit", "Select All", "Seleziona tutto"},
    {"QAccessibleActionInterface", "Press", kPressActionName},
    {"QAccessibleActionInterface", "Triggers the action", "Esegue il comando"},
    {"QAccessibleActionInterface", "ShowMenu", "Mostra elenco"},
    {"QAccessibleActionInterface", "Shows the menu", "Apre l'elenco"},
    {"QAccessibleActionInterface", "SetFocus", "Attiva"},
    {"QAccessibleActionInterface", "Sets the focus", "Porta lo stato attivo sull'elemento"},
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
