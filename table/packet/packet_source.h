#pragma once
// The text of a table file as the packet reader parses it: converted to UTF-8 from the
// encoding the file is in, and known to hold only characters XML allows and no document type
// declaration. Every problem found in a table file's content is thrown as a PacketProblem
// carrying, where one applies, the position in this text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xml_text.h"

namespace table {

// What is wrong with a table file's content, in words that complete "Cannot read table file
// "%s": ...", and where.
struct PacketProblem {
    std::string what;
    std::optional<TextPosition> where;
};

class PacketSource {
public:
    // Decodes and checks `bytes`: UTF-8 with or without a byte-order mark, UTF-16 with one (or
    // without one when the text starts with "<"), windows-1251 when declared, or detected
    // because the bytes are not UTF-8 and no encoding is declared. Throws PacketProblem, also
    // before converting bytes whose UTF-8 form could take more than `largestText` bytes.
    explicit PacketSource(std::string_view bytes, std::size_t largestText = SIZE_MAX);
    PacketSource(const PacketSource&) = delete;
    PacketSource& operator=(const PacketSource&) = delete;

    std::string_view text() const { return text_; }
    // How many "<" the text holds.
    std::size_t lessThanCount() const { return survey_.markup.lessThans; }

    // Throws the problem `what` at byte `offset` of text().
    [[noreturn]] void fail(std::size_t offset, std::string what) const;

private:
    void decode(std::string_view bytes);
    // Refuses an encoding named in the declaration that no table file can be in, and bytes
    // of UTF-8 under the name of a single-byte encoding.
    void checkDeclaredEncoding(std::string_view bytes, const std::string& declared,
                               bool windows1251) const;
    // Converts `bytes` of the declared encoding into converted_ and makes it the text.
    void convertDeclared(std::string_view bytes, const std::string& declared);
    // Converts windows-1251 `bytes` into converted_ and makes it the text.
    void convertWindows1251(std::string_view bytes);
    // Refuses a conversion whose UTF-8 form may take `utf8Bytes`.
    void checkConvertedSize(std::size_t utf8Bytes) const;
    void checkStart() const;
    void checkCharacters(std::string_view bytes, bool encodingDeclared);
    // Checks the markup the parser lets pass: the XML declaration, processing instructions,
    // "--" in comments and document type declarations, which are refused wherever they stand.
    void checkMarkup() const;
    // The offset of the first declaration mark from `from` on, npos when there is none.
    std::size_t nextMark(std::size_t from) const;

    std::size_t largestText_;
    std::string converted_;  // the text, when it had to be converted
    std::string_view text_;
    TextSurvey survey_;  // of text_
};

}  // namespace table
