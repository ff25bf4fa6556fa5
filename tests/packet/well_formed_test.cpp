// Every file the reader accepts is well-formed XML 1.0: the bad-file table, the good files and
// the fuzz seeds go through the reader and through libxml2 (xmllint), and each must get the
// same verdict from both, but for the exceptions listed here, each documented in
// docs/file-format.md.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "file/packet_file.h"
#include "file_test_support.h"
#include "store/errors.h"

namespace {

using file_testing::dataFile;

// Files on which the two verdicts differ by design, with the reason.
const std::map<std::string, std::string> kExceptions = {
    {"cp1251-undeclared.xml", "undeclared windows-1251, read as the fallback"},
    {"common-one-line-cp1251.xml", "undeclared windows-1251, read as the fallback"},
    {"doctype-after-comment.xml", "document type declarations are refused"},
    {"deep-nesting.xml", "libxml2 limits how deep elements nest; the reader refuses the layout"},
    {"ebcdic.xml", "encodings that do not keep ASCII as ASCII are refused"},
    {"utf7-declared.xml", "encodings that do not keep ASCII as ASCII are refused"},
};

// Refusals that say the bytes are not well-formed XML, as opposed to XML that is not a table.
bool refusesTheXml(const std::string& message) {
    if (message.find("the change log does not add up") != std::string::npos)
        return false;
    for (const char* phrase : {"the XML is malformed",
                               "is not UTF-8",
                               "which XML does not allow",
                               "is not UTF-16",
                               "the file is not XML",
                               "only white space",
                               "XML declaration",
                               "processing instruction",
                               "a comment holds",
                               "document type declaration",
                               "which XML allows in a value only",
                               "begins no reference",
                               "entity reference",
                               "character reference",
                               "twice",
                               "has two values",
                               "outside its root element",
                               "second root element",
                               "byte-order mark",
                               "does not keep ASCII as ASCII",
                               "is not one this program knows"}) {
        if (message.find(phrase) != std::string::npos)
            return true;
    }
    return false;
}

bool libxml2Accepts(const std::string& path) {
    std::string command = "xmllint --noout --nonet '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(WellFormedness, TheReaderAndLibxml2AgreeOnEveryFileButTheDocumentedExceptions) {
    ASSERT_EQ(std::system("xmllint --version >/dev/null 2>&1"), 0) << "xmllint is missing";
    int files = 0;
    for (const char* folder : {"good", "bad", "../../fuzz/corpus"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dataFile(folder))) {
            const std::string path = entry.path().string();
            const std::string name = entry.path().filename().string();
            bool ours = true;
            std::string message = "accepted";
            try {
                ours = table::readPacketFile(path).has_value();
            } catch (const table::EPacketError& e) {
                message = e.what();
                ours = !refusesTheXml(message);
            }
            bool theirs = libxml2Accepts(path);
            EXPECT_EQ(ours != theirs, kExceptions.count(name) == 1)
                << name << ": ours " << ours << ", libxml2 " << theirs << "; " << message;
            ++files;
        }
    }
    EXPECT_GT(files, 80);
}

}  // namespace
