/*
 * Reads a boolean by comparing the whole text with each written form, so surrounding blanks make
 * it nullopt.
 */
#include "store/boolean_codec.h"

#include "text/ascii.h"

namespace table::boolean_codec {

std::optional<bool> parse(std::string_view text) {
    if (equalsIgnoringAsciiCase(text, kTrue))
        return true;
    if (equalsIgnoringAsciiCase(text, kFalse))
        return false;
    return std::nullopt;
}

}  // namespace table::boolean_codec
