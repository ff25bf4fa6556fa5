/*
 * Turns two outside sources, the Windows locale number of a table file and the process
 * environment, into locale names in the form Collation::of takes. Both functions give an empty
 * string, the root collation, where they find nothing usable.
 */
#include <unicode/uloc.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "text/collation.h"
#include "text/numbers.h"

namespace table {

std::string localeOfWindowsId(std::string_view id) {
    std::uint32_t number = 0;
    if (parseUInt32(id, 10, number) != NumberStatus::ok)
        return {};
    char locale[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = uloc_getLocaleForLCID(number, locale, sizeof locale, &status);
    // To ICU a name that exactly fills the buffer is only a warning, so U_FAILURE alone would let
    // it pass.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0)
        return {};
    std::string name(locale, static_cast<std::size_t>(length));
    // 0 and its like are Windows' "the user's default", which ICU calls the root.
    return name == "root" ? std::string() : name;
}

std::string desktopCollationLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        std::string_view name(value);
        name = name.substr(0, name.find_first_of(".@"));
        // Tested after the cut, so that "C.UTF-8" counts as "C" too.
        if (name == "C" || name == "POSIX")
            return {};
        return std::string(name);
    }
    return {};
}

}  // namespace table
