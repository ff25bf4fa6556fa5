/*
 * Uses ICU to tell what sort of charset a name stands for and to convert text in it to UTF-8.
 * classifyCharset() opens a converter, tries it on ASCII characters and then asks for its longest
 * character. appendCharsetAsUtf8() converts a whole input through a UTF-16 buffer and reports
 * where the first invalid sequence begins.
 */
#include "text/charsets.h"

#include "text/encoding.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace table {
namespace {

struct CloseConverter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

// A converter that stops at the first byte sequence it cannot convert.
Converter openStrict(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    // By default ICU puts a substitute character in place of bad bytes and carries on; the stop
    // callback makes them an error that the caller sees.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

bool keepsAscii(UConverter* converter) {
    switch (ucnv_getType(converter)) {
        case UCNV_SBCS:
        case UCNV_DBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_US_ASCII:
            break;
        default:
            return false;  // UTF-7, UTF-16, UTF-32, EBCDIC with shifts, ISO-2022, HZ, …
    }
    // A single-byte EBCDIC has the type of any other single-byte table: it is told by the
    // letters of markup.
    const std::string_view ascii = "\t\n\r <>?=\"'/!-:._ 0123456789ABCXYZabcxyz&#;[]";
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> converted(ascii.size() * 2 + 1);
    int32_t length =
        ucnv_toUChars(converter, converted.data(), static_cast<int32_t>(converted.size()),
                      ascii.data(), static_cast<int32_t>(ascii.size()), &status);
    ucnv_reset(converter);
    if (U_FAILURE(status) || length != static_cast<int32_t>(ascii.size()))
        return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (converted[i] != static_cast<UChar>(ascii[i]))
            return false;
    }
    return true;
}

}  // namespace

CharsetKind classifyCharset(const std::string& name) {
    Converter converter = openStrict(name);
    if (!converter)
        return CharsetKind::unknown;
    if (!keepsAscii(converter.get()))
        return CharsetKind::notAsciiBased;
    // In a multi-byte charset an ASCII byte value may still be the tail of a longer character, as
    // 0x5C can be in Shift_JIS.
    return ucnv_getMaxCharSize(converter.get()) == 1 ? CharsetKind::singleByte
                                                     : CharsetKind::multiByte;
}

// Expects a name that classifyCharset() does not call unknown. Returns npos when all was
// converted, otherwise the offset of the first bad sequence; `out` then holds the text before it.
std::size_t appendCharsetAsUtf8(std::string_view bytes, const std::string& name, std::string& out) {
    Converter converter = openStrict(name);
    out.reserve(out.size() + bytes.size() * 2);
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    std::vector<UChar> buffer(std::size_t{1} << 14);
    while (true) {
        UChar* target = buffer.data();
        UErrorCode status = U_ZERO_ERROR;
        // The input is passed whole, hence the flush flag: a character cut off at the end is an
        // error instead of being held back for more bytes.
        ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, sourceEnd,
                       nullptr, true, &status);
        const auto units = static_cast<int32_t>(target - buffer.data());
        // U16_NEXT advances `i` itself, by two units for a surrogate pair.
        for (int32_t i = 0; i < units;) {
            UChar32 c = 0;
            U16_NEXT(buffer.data(), i, units, c);
            appendUtf8(static_cast<char32_t>(c), out);
        }
        // Only the buffer was full: ICU has moved `source` on, and the next round resumes there
        // with a fresh status.
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status)) {
            char invalid[32];
            int8_t length = sizeof invalid;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(converter.get(), invalid, &length, &ignored);
            // `source` is already past the bad bytes, so their count is taken off: with "ab" and
            // one bad byte it stands at 3, and 3 - 1 gives offset 2.
            return static_cast<std::size_t>(source - bytes.data()) -
                   static_cast<std::size_t>(length);
        }
        return std::string_view::npos;
    }
}

}  // namespace table
