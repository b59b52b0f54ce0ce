/*
 * Turns a raw printer stream into a document. The first escape sequence alone picks the language,
 * and that language's interpreter then lays out the whole stream.
 */
#include "vprint/interpreters.h"
#include "vprint/page_model.h"

namespace rovat::vprint {

Language detect_language(const uint8_t* bytes, size_t count) {
    // An ESC as the very last byte is not examined; an empty stream counts as ESC/P.
    for (size_t i = 0; i + 1 < count; ++i) {
        if (bytes[i] != 0x1B) continue;
        const uint8_t c = bytes[i + 1];
        // ESC E is also a dot-matrix command, but coming first it means PCL.
        if (c == 'E' || c == '&' || c == '(' || c == ')' || c == '%') return Language::pcl;
        // ESC * is a graphics density for the dot-matrix printer, a group letter for the laser.
        if (c == '*')
            return (i + 2 < count && bytes[i + 2] >= 'a' && bytes[i + 2] <= 'z') ? Language::pcl : Language::escp;
        return Language::escp;
    }
    return Language::escp;
}

Document lay_out_print_stream(const uint8_t* bytes, size_t count) {
    Document document;
    document.language = detect_language(bytes, count);
    if (document.language == Language::pcl)
        run_pcl(bytes, count, document);
    else
        run_escp(bytes, count, document);
    return document;
}

}  // namespace rovat::vprint
