// Peak memory while opening table files of every shape, as a ratio to the file's size, and
// the memory an open 1M-record table keeps. Each shape is written to a temporary file and
// opened in a child process of its own, whose peak resident memory (ru_maxrss) less that of a
// child that opens nothing is the opening's peak.
//
// The bound: opening a file of S bytes takes at most 11 S + 64 MB at its peak when the file
// is UTF-8, whatever its shape (the file itself, and records of at most 9 bytes per file
// byte: one cell per byte; real tables take about 1 S), and at most 8 S + 64 MB when it
// has to be converted (windows-1251 text of three-byte
// characters triples in UTF-8, and both forms are held while the records fill); a file that
// would need more than the machine has is refused before its bytes are read, and one whose
// UTF-8 form would, once its encoding is known and before it is converted. The records an
// open 1M-record table keeps take at most 1.5 S.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_files.h"
#include "contact_data.h"
#include "file/packet_file.h"
#include "odd_shapes.h"
#include "packet/packet_xml.h"
#include "resident_memory.h"
#include "store/errors.h"

namespace {

const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
    "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"Phone\" fieldtype=\"string\" WIDTH=\"20\"/>";

struct Shape {
    const char* name;
    std::function<std::string()> bytes;
};

std::string contacts() {
    std::string xml;
    table::writePacketXml(bench_support::contactPacket(1'000'000, true).ref(), xml);
    return xml;
}

// 8M rows of nulls of `fields` fields.
std::string nullRows(int fields) {
    std::string xml = bench_support::kShapeHead;
    for (int i = 0; i < fields; ++i)
        xml += "<FIELD attrname=\"F" + std::to_string(i) + "\" fieldtype=\"i8\"/>";
    xml += "</FIELDS></METADATA><ROWDATA>\n";
    for (int i = 0; i < 8'000'000; ++i)
        xml += "<ROW/>\n";
    return xml + "</ROWDATA></DATAPACKET>\n";
}

std::string startingWithAComment() {
    std::string xml = contacts();
    return xml.insert(xml.find('\n') + 1, "<!-- written by another program -->\n");
}

std::string truncated() {
    std::string xml = contacts();
    xml.resize(xml.size() * 9 / 10);
    return xml;
}

std::string windows1251Value() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<DATAPACKET Version=\"2.0\">"
        "<METADATA><FIELDS><FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "</FIELDS></METADATA><ROWDATA><ROW Name=\"";
    xml.append(std::size_t{300} << 20, '\xC6');  // Ж
    return xml + "\"/></ROWDATA></DATAPACKET>\n";
}

// Peak resident bytes of a child running `work`, and what it kept when it reports that.
struct ChildMemory {
    double peak = 0, kept = 0;
};

ChildMemory inChild(const std::function<double()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        double kept = work();
        if (write(pipeEnds[1], &kept, sizeof kept) != sizeof kept)
            _exit(1);
        _exit(0);
    }
    double kept = 0;
    if (read(pipeEnds[0], &kept, sizeof kept) != sizeof kept)
        kept = 0;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {static_cast<double>(usage.ru_maxrss) * 1024.0, kept};
}

}  // namespace

int main() {
    const std::string path = bench_support::benchFilePath("contacts-open-memory-bench");
    const Shape shapes[] = {
        {"1M contacts", contacts},
        {"1 field, rows of nulls", [] { return nullRows(1); }},
        {"5 fields, rows of nulls", [] { return nullRows(5); }},
        {"starts with a comment", startingWithAComment},
        {"truncated", truncated},
        {"300 MB windows-1251 value", windows1251Value},
        {"100k fields, a null row", [] { return bench_support::manyFields(100'000, false); }},
        {"100k fields, a row of values", [] { return bench_support::manyFields(100'000, true); }},
        {"100k fields, 12 null rows", [] { return bench_support::manyFields(100'000, false, 12); }},
        {"300k fields (over the limit)", [] { return bench_support::manyFields(300'000, true); }},
        {"100k unknown parameters", [] { return bench_support::unknownParameters(100'000); }},
        {"1M unknown parameters (over)",
         [] { return bench_support::unknownParameters(1'000'000); }},
        {"100k index definitions", [] { return bench_support::indexParameter(100'000); }},
        {"100k <INDEX> elements", [] { return bench_support::indexElements(100'000); }},
        {"a field of 100k attributes", [] { return bench_support::fieldAttributes(1, 100'000); }},
        {"10M field attributes (over)",
         [] { return bench_support::fieldAttributes(1'000, 10'000); }},
        {"5M field <PARAM>s (over)", [] { return bench_support::fieldParams(5'000'000, false); }},
        {"5M <PARAM>s, named (over)", [] { return bench_support::fieldParams(5'000'000, true); }},
        {"10M elements in a field (over)",
         [] { return bench_support::fieldChildren(10'000'000, "<a/>"); }}};
    std::printf("%-28s %10s %12s %12s %12s %12s  %s\n", "shape", "file MB", "peak MB", "bound MB",
                "peak/file", "kept/file", "result");
    for (const Shape& shape : shapes) {
        // The file is made in a child too, so that this process stays small: its children
        // inherit its resident pages, and a heap that held the file's bytes would be reused
        // by the opening and hide what it takes.
        inChild([&] {
            std::string bytes = shape.bytes();
            std::FILE* out = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            return 0.0;
        });
        const double size = static_cast<double>(std::filesystem::file_size(path));
        // What a child inherits from this process is not the opening's.
        const double baseline = inChild([] { return 0.0; }).peak;
        std::string result = "opened";
        ChildMemory memory = inChild([&] {
            double before = bench_support::residentBytes();
            try {
                std::optional<table::DataPacket> packet = table::readPacketFile(path);
                return bench_support::residentBytes() - before;
            } catch (const std::exception&) {
                return -1.0;
            }
        });
        if (memory.kept < 0)
            result = "refused";
        double peak = memory.peak - baseline;
        const double bound = 11 * size + 64 * 1024 * 1024;  // of a UTF-8 file, above
        if (peak > bound)
            result += ", OVER THE BOUND";
        std::printf("%-28s %10.1f %12.1f %12.1f %12.2f %12.2f  %s\n", shape.name, size / 1e6,
                    peak / 1e6, bound / 1e6, peak / size,
                    memory.kept < 0 ? 0.0 : memory.kept / size, result.c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove(path);
}
