// Italian for the few texts that Qt itself puts on screen in this window: the
// buttons of the message box and the editing menu of the lists' text field;
// and for the actions it names to assistive technology.
// Every text the user sees is Italian, whatever the system's language, and
// the program carries these few itself rather than reading a translation
// catalogue from disk.
#pragma once

#include <QTranslator>

namespace brivana::window::qt {

class ItalianToolkitTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
};

} // namespace brivana::window::qt
