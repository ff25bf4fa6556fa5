// Table files in the encodings the reader accepts, and its converters checked against ICU.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>

#include "expect_throw.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "packet/packet_xml.h"
#include "store/errors.h"
#include "text/encoding.h"

namespace {

using file_testing::dataFile;
using file_testing::readBytes;
using file_testing::xmlOf;

// The bytes of example.xml are in the writer's own form, so writing each packet out again and
// comparing bytes checks its fields, parameters, rows and their order in one step.
TEST(TableFileEncodings, EveryEncodingOpensAsTheSameTableWithCyrillicIntact) {
    const std::string expected = readBytes(dataFile("good/example.xml"));
    // Without a Cyrillic name in the expected file, the comparisons below could pass without
    // showing that such letters survive.
    ASSERT_NE(expected.find("Иван Петров"), std::string::npos);
    for (const char* name :
         {"good/utf8-bom.xml", "good/utf16le-bom.xml", "good/utf16be-bom.xml",
          "good/cp1251-declared.xml", "good/cp1251-undeclared.xml", "good/odd-but-valid.xml",
          "good/earlier-layout.xml", "good/koi8-r-declared.xml", "good/cp866-declared.xml",
          "good/iso-8859-5-declared.xml"}) {
        std::optional<table::DataPacket> packet = table::readPacketFile(dataFile(name));
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(packet) << name;
        EXPECT_EQ(xmlOf(*packet), expected) << name;
    }
    // An encoding without Cyrillic letters, which ICU converts as well.
    table::DataPacket latin = *table::readPacketFile(dataFile("good/windows-1252-declared.xml"));
    // The second value of the last row. In windows-1252 "é" and "ü" are the single bytes E9 and
    // FC; in the packet they must be UTF-8, two bytes each.
    EXPECT_EQ(file_testing::rowsOf(latin).back()[1], table::Variant("José Müller"));
}

// Without a byte-order mark, UTF-16 is known by "<" and the ASCII character after it; a NUL
// byte before a UTF-8 file's "<" is refused as what it is, not taken for UTF-16.
TEST(TableFileEncodings, Utf16WithoutAByteOrderMarkIsToldFromANulByte) {
    const std::string expected = readBytes(dataFile("good/example.xml"));
    for (const char* name : {"good/utf16le-bom.xml", "good/utf16be-bom.xml"}) {
        // Cutting the two bytes of the byte-order mark leaves "<" as 3C 00 in one file and as 00
        // 3C in the other.
        const std::string bytes = readBytes(dataFile(name)).substr(2);
        EXPECT_EQ(xmlOf(table::readPacketXml(bytes, name)), expected) << name;
    }
    // In both cases the first two bytes alone would pass for a UTF-16 "<", but the next two, 3F
    // 78, are no ASCII character in either byte order. The NULs need a counted string: a plain
    // literal would end at the first one, so the second case gives its length, 22.
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {std::string(1, '\0') + "<?xml version=\"1.0\"?>",
         "at line 1, column 1: the file starts with a NUL byte (the character U+0000), which XML "
         "does not allow; a table file starts with \"<\""},
        {std::string("<\0?xml version=\"1.0\"?>", 22),
         "at line 1, column 2: the file holds the character U+0000, which XML does not allow"},
    };
    for (const Case& c : cases) {
        testing_support::expectThrowWithMessage<table::EPacketError>(
            [&] { table::readPacketXml(c.bytes, "nul.xml"); },
            "Cannot read table file \"nul.xml\" " + c.message, c.message);
    }
}

// Each file is set against example.xml, so that a missing parameter is seen to change that
// parameter and nothing else that is compared.
TEST(TableFileEncodings, OptionalParametersMayBeAbsent) {
    table::DataPacket example = *table::readPacketFile(dataFile("good/example.xml"));
    table::DataPacket noIndex = *table::readPacketFile(dataFile("good/no-index.xml"));
    table::DataPacket noNextId = *table::readPacketFile(dataFile("good/no-autoinc-value.xml"));
    EXPECT_TRUE(noIndex.params.indexDefs.empty());
    EXPECT_EQ(noIndex.params.autoIncValue, 4);
    // An absent next ID stays absent: the reader does not work one out from the IDs in the rows.
    EXPECT_EQ(noNextId.params.autoIncValue, std::nullopt);
    EXPECT_EQ(noNextId.params.indexDefs, example.params.indexDefs);
    EXPECT_EQ(file_testing::rowsOf(noIndex), file_testing::rowsOf(example));
    EXPECT_EQ(file_testing::rowsOf(noNextId), file_testing::rowsOf(example));
    // Without ROWDATA the table has no records.
    table::DataPacket noRows = *table::readPacketFile(dataFile("good/no-rowdata.xml"));
    EXPECT_EQ(noRows.fields, example.fields);
    EXPECT_TRUE(file_testing::rowsOf(noRows).empty());
}

// The budget of a machine on which a file of `fileBytes` bytes may convert to at most
// `largestText` bytes of UTF-8: its bytes and four times their UTF-8 form.
table::OpenBudget convertingUpTo(std::size_t fileBytes, std::size_t largestText) {
    return table::OpenBudget(fileBytes + 4 * largestText);
}

// A file in another encoding is refused before it is converted when its UTF-8 form would
// not fit the room given; a UTF-8 file is not converted and so never refused for it.
TEST(TableFileEncodings, AConversionThatCannotFitIsRefusedBeforeItIsMade) {
    struct Case {
        const char* name;
        std::size_t utf8Bytes;  // its UTF-8 form, without a byte-order mark
    };
    auto utf16 = [](const std::string& bytes, bool bigEndian) {
        std::string utf8;
        table::appendUtf16AsUtf8(std::string_view(bytes).substr(2), bigEndian, utf8);
        return utf8.size();
    };
    auto windows1251 = [](const std::string& bytes) {
        std::string utf8;
        table::appendWindows1251AsUtf8(bytes, utf8);
        return utf8.size();
    };
    const Case cases[] = {
        {"good/utf16le-bom.xml", utf16(readBytes(dataFile("good/utf16le-bom.xml")), false)},
        {"good/utf16be-bom.xml", utf16(readBytes(dataFile("good/utf16be-bom.xml")), true)},
        {"good/cp1251-declared.xml", windows1251(readBytes(dataFile("good/cp1251-declared.xml")))},
        {"good/cp1251-undeclared.xml",
         windows1251(readBytes(dataFile("good/cp1251-undeclared.xml")))},
    };
    for (const Case& c : cases) {
        const std::string bytes = readBytes(dataFile(c.name));
        EXPECT_EQ(xmlOf(table::readPacketXml(bytes, c.name,
                                             convertingUpTo(bytes.size(), bytes.size() * 3))),
                  readBytes(dataFile("good/example.xml")))
            << c.name;
        testing_support::expectThrowWithMessage<table::EPacketError>(
            [&] {
                table::readPacketXml(bytes, c.name, convertingUpTo(bytes.size(), c.utf8Bytes - 1));
            },
            std::string("Cannot read table file \"") + c.name +
                "\": in UTF-8 it takes 1 MB or more, too large to open with the memory available",
            c.name);
    }
    const std::string utf8 = readBytes(dataFile("good/utf8-bom.xml"));
    EXPECT_EQ(xmlOf(table::readPacketXml(utf8, "utf8-bom.xml", convertingUpTo(utf8.size(), 0))),
              readBytes(dataFile("good/example.xml")));
}

// The UTF-8 form of windows-1251 `bytes` as ICU converts them.
std::string icuWindows1251(const std::string& bytes) {
    // One status serves all the calls: an ICU function that is handed a failed status returns at
    // once, so the first error is still there at the next check.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("windows-1251", &status),
                                                                 &ucnv_close);
    // By default ICU puts U+FFFD for a byte it cannot convert; with the stop callback such a byte
    // becomes an error in `status`.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // One byte gives one UTF-16 unit here, so this holds the text and the NUL that ICU puts after
    // it.
    std::u16string utf16(bytes.size() * 2 + 2, u'\0');
    int32_t length = ucnv_toUChars(converter.get(), utf16.data(), int32_t(utf16.size()),
                                   bytes.data(), int32_t(bytes.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::string utf8;
    // `length` counts units without the closing NUL, hence the doubling to bytes. ICU writes units
    // in the machine's own order, so `false`, for little-endian, holds on a little-endian machine.
    std::size_t bad = table::appendUtf16AsUtf8(
        std::string_view(reinterpret_cast<const char*>(utf16.data()), std::size_t(length) * 2),
        false, utf8);
    EXPECT_EQ(bad, std::string_view::npos);
    return utf8;
}

// In windows-1251 a byte's meaning does not depend on its neighbours, so 256 inputs of one byte
// cover the whole encoding.
TEST(Windows1251, ConvertsEveryByteAsIcuDoes) {
    for (int byte = 0; byte < 256; ++byte) {
        std::string input(1, static_cast<char>(byte)), ours;
        table::appendWindows1251AsUtf8(input, ours);
        EXPECT_EQ(ours, icuWindows1251(input)) << byte;
    }
}

TEST(Utf16, ConvertsPairsAndStopsAtWhatIsNotUtf16) {
    // `bad` is the byte offset where conversion stopped, or npos when all was converted; what came
    // before it stays in the output. With "A" in bytes 0 and 1, a fault in the next unit gives 2.
    // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
    struct Case {
        std::string littleEndian;
        std::string utf8;
        std::size_t bad;
    } cases[] = {
        {std::string("A\0\x16\x04", 4), "AЖ", std::string_view::npos},
        {std::string("\x3D\xD8\x00\xDE", 4), "😀", std::string_view::npos},  // a pair
        {std::string("A\0\x3D\xD8", 4), "A", 2},  // a high surrogate at the end
        {std::string("A\0\x00\xDE", 4), "A", 2},  // a lone low surrogate
        {std::string("A\0B", 3), "A", 2},         // an odd last byte
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(table::appendUtf16AsUtf8(c.littleEndian, false, out), c.bad);
        EXPECT_EQ(out, c.utf8);
        std::string bigEndian = c.littleEndian;
        // Swaps whole units and leaves an odd last byte in place, so the expected offset is the
        // same in both byte orders.
        for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2)
            std::swap(bigEndian[i], bigEndian[i + 1]);
        // The converter appends, so the first result has to go before the second call.
        out.clear();
        EXPECT_EQ(table::appendUtf16AsUtf8(bigEndian, true, out), c.bad);
        EXPECT_EQ(out, c.utf8);
    }
}

}  // namespace
