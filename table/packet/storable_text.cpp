/*
 * Words the first fault surveyText finds in a text as a message fragment, empty when there is
 * none.
 */
#include "packet/storable_text.h"

#include <cstdio>

#include "xml_text.h"

namespace table {

std::string whyNoTableFileHolds(std::string_view text) {
    const TextFault fault = surveyText(text).fault;
    if (fault.offset == std::string_view::npos)
        return {};
    // Tested first, as character is 0 here; offset 0 is reported as byte 1.
    if (fault.notUtf8)
        return "its byte " + std::to_string(fault.offset + 1) + " is not UTF-8";
    char character[16];
    // At least four digits: 0x1 gives U+0001.
    std::snprintf(character, sizeof character, "U+%04X", static_cast<unsigned>(fault.character));
    return "it holds the character " + std::string(character) + ", which XML does not allow";
}

}  // namespace table
