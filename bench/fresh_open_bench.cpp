// First opens as a user meets them: each open in a process of its own, started for it, so
// that the heap, the page tables and the caches hold nothing of an earlier open. The program
// makes the table files, runs one open per process, and compares opens with their references
// in alternating rounds:
//
//   fresh_open_bench make NAMES ORDER LCID RECORDS FILE
//       NAMES: repeating (a few dozen first and last names) or distinct ("Surname I.O.",
//       nearly all distinct even at 10M); ORDER: name (as this program saves the table) or
//       entered (as another program writes it, in the order the records were added);
//       LCID: 1049 (Russian) or none (the desktop's collation). Russian and Latin names,
//       some in small letters or capitals; phones all of one format.
//   fresh_open_bench make typed RECORDS FILE
//       the typed table of typed_table.h: a date, a boolean, a fixed of two decimals and a
//       40-byte bin.hex note besides ID, Name and Phone, its rows in the names' byte order.
//   fresh_open_bench once MODE FILE...
//       one timed piece of work in this process; prints its milliseconds and the memory the
//       process holds afterwards (bytes). MODE: none (nothing: the baseline of peak memory),
//       engine FILE (the table as the window sets it up loads FILE and opens), engine-nothp
//       FILE (the same with transparent huge pages turned off for the process), parse FILE
//       (read FILE and pugixml's in-place parse of it), touch FILE (read FILE and touch
//       twice its size of fresh memory), engine-touched FILE (the engine's open after three
//       times the file's size of heap memory was touched and freed, untimed, and the heap
//       told to keep it: what the open costs without the kernel's faults on the heap; the
//       file's own buffer is mapped fresh as ever); with the window: window-none (the window shown,
//       nothing opened), window FILE (the window's Open of FILE, the grid laid out and
//       painted), window-second FILE_A FILE_B (A opened untimed, then B opened as the
//       second Open).
//   fresh_open_bench compare ROUNDS '[PROGRAM] MODE FILE...' '[PROGRAM] MODE FILE...'...
//       runs each piece of work once per round in a fresh process (of PROGRAM, another
//       build's fresh_open_bench, when given: a path with a '/'), the order turning each
//       round, with its baseline (none, or window-none for the window's modes); prints each
//       one's median and range of time, its ratio to the last one given (median and range of
//       the rounds' ratios), its peak memory (ru_maxrss less the baseline's; a mapped file
//       counts) and its memory kept after the work, both also per byte of the largest file.
//
// The processes inherit the caller's CPU set: run under taskset for a number of cores.

#include <malloc.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "contact_data.h"
#include "distinct_names.h"
#include "file/packet_file.h"
#include "resident_memory.h"
#include "text/utf8.h"
#include "typed_table.h"

#ifdef CONTACTS_FRESH_OPEN_WINDOW
#include <QApplication>

#include "ui/Unit1.h"
#include "ui/application.h"
#endif

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "fresh_open_bench: %s\n", message.c_str());
    std::exit(2);
}

// ----- the files -----

void makeFile(const std::string& names, const std::string& order, const std::string& lcid,
              long records, const std::string& path) {
    if (names != "repeating" && names != "distinct")
        fail("NAMES is repeating or distinct, not " + names);
    if (order != "name" && order != "entered")
        fail("ORDER is name or entered, not " + order);
    if (lcid != "1049" && lcid != "none")
        fail("LCID is 1049 or none, not " + lcid);
    bench_support::ContactGenerator phones(7);
    bench_support::DistinctNameGenerator distinct;
    table::DataPacket packet;
    if (lcid != "none")
        packet.params.otherParams = {{"LCID", lcid}};
    std::size_t distinctCount = 0;
    std::vector<table::Slot> rowSlots;
    {
        std::vector<std::string> seen;
        seen.reserve(static_cast<std::size_t>(records));
        rowSlots = bench_support::addContactsAsEntered(packet, records, phones, [&] {
            seen.push_back(names == "distinct"
                               ? distinct.name()
                               : bench_support::typedByHand(phones.name(), phones.random()));
            return seen.back();
        });
        std::sort(seen.begin(), seen.end());
        distinctCount =
            static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    }
    packet.order.assign(rowSlots);
    if (order == "entered") {
        table::writePacketFile(path, packet.ref());
    } else {
        // The engine's own order, as this program saves the table.
        table::TClientDataSet sorted("ClientDataSet1");
        schema::setUpContactTable(sorted);
        sorted.SetData(std::move(packet));
        sorted.Open();
        sorted.SaveToFile(path, table::TDataPacketFormat::dfXML);
    }
    std::printf("%s: %ld records, %zu distinct names (%.1f%%)\n", path.c_str(), records,
                distinctCount,
                100.0 * static_cast<double>(distinctCount) / static_cast<double>(records));
}

void makeTypedFile(long records, const std::string& path) {
    const std::string xml = bench_support::typedTableXml(records);
    std::ofstream out(path, std::ios::binary);
    if (!out.write(xml.data(), static_cast<std::streamsize>(xml.size())))
        fail("cannot write " + path);
    std::printf("%s: %ld typed records\n", path.c_str(), records);
}

// ----- one piece of work in this process -----

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    std::string bytes;
    in.seekg(0, std::ios::end);
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void report(double milliseconds) {
    std::printf("%.3f %.0f\n", milliseconds, bench_support::residentBytes());
}

// Keeps what the work made alive past the report, so that its memory counts as kept.
int runOnce(int argc, char** argv) {
    if (argc < 1)
        fail("once needs a MODE");
    const std::string mode = argv[0];
    auto file = [&](int i) -> std::string {
        if (argc <= i)
            fail(mode + " needs a FILE");
        return argv[i];
    };
    if (mode == "none") {
        report(0);
        return 0;
    }
    if (mode == "engine-nothp") {
        // Transparent huge pages turned off for the process, as a program could at its start:
        // the A/B of that device, which the program does not have.
        ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        argv[0] = const_cast<char*>("engine");
        return runOnce(argc, argv);
    }
    if (mode == "engine-touched") {
        // One heap for every thread, taken from the program break and never given back.
        ::mallopt(M_MMAP_MAX, 0);
        ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
        ::mallopt(M_ARENA_MAX, 1);
        struct stat info {};
        if (::stat(file(1).c_str(), &info) != 0)
            fail("cannot read " + file(1));
        const auto size = 3 * static_cast<std::size_t>(info.st_size);
        char* touched = static_cast<char*>(std::malloc(size));
        if (touched == nullptr)
            fail("cannot take the memory to touch");
        for (std::size_t i = 0; i < size; i += static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
            touched[i] = 1;
        std::free(touched);
        argv[0] = const_cast<char*>("engine");
        return runOnce(argc, argv);
    }
    if (mode == "engine") {
        const std::string path = file(1);
        table::TClientDataSet opened("ClientDataSet1");
        schema::setUpContactTable(opened);
        report(millisecondsOf([&] {
            opened.LoadFromFile(path);
            opened.SetActive(true);
        }));
        return 0;
    }
    if (mode == "parse") {
        const std::string path = file(1);
        std::string bytes;
        pugi::xml_document document;
        report(millisecondsOf([&] {
            bytes = readWhole(path);
            if (!document.load_buffer_inplace(bytes.data(), bytes.size()))
                fail("pugixml cannot parse " + path);
        }));
        return 0;
    }
    if (mode == "touch") {
        const std::string path = file(1);
        std::string bytes;
        std::unique_ptr<char[]> fresh;
        report(millisecondsOf([&] {
            bytes = readWhole(path);
            const std::size_t size = 2 * bytes.size();
            fresh.reset(new char[size]);
            const long page = ::sysconf(_SC_PAGESIZE);
            for (std::size_t i = 0; i < size; i += static_cast<std::size_t>(page))
                fresh[i] = static_cast<char>(i);
        }));
        return 0;
    }
#ifdef CONTACTS_FRESH_OPEN_WINDOW
    if (mode == "window-none" || mode == "window" || mode == "window-second") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char name[] = "fresh_open_bench";
        char* qtArgv[] = {name, nullptr};
        TApplication application(qtArgc, qtArgv);
        Application->CreateForm(Form1);
        Form1->show();
        QApplication::processEvents();
        // What the Open button does once its dialog has given the file's name.
        auto open = [](const std::string& path) {
            Form1->ClientDataSet1.LoadFromFile(path);
            Form1->ClientDataSet1.SetActive(true);
            QApplication::processEvents();
        };
        if (mode == "window-none") {
            report(0);
        } else if (mode == "window") {
            const std::string path = file(1);
            report(millisecondsOf([&] { open(path); }));
        } else {
            const std::string first = file(1);
            const std::string second = file(2);
            open(first);
            const double milliseconds = millisecondsOf([&] { open(second); });
            // The table it replaced is freed on a worker once the Open has returned; what is
            // kept is read after that.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            report(milliseconds);
        }
        std::fflush(stdout);
        return 0;
    }
#endif
    fail("unknown mode " + mode);
}

// ----- alternating rounds of fresh processes -----

struct Outcome {
    double milliseconds = 0;
    double peakBytes = 0;  // ru_maxrss
    double keptBytes = 0;  // resident after the work
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Runs `work` in a fresh process of this program, or of the one its first word names when
// that holds a '/': another build's, for an A/B of the two.
Outcome runProcess(std::vector<std::string> work) {
    std::string program = "/proc/self/exe";
    if (work[0].find('/') != std::string::npos) {
        program = work[0];
        work.erase(work.begin());
    }
    std::vector<std::string> arguments = {"fresh_open_bench", "once"};
    arguments.insert(arguments.end(), work.begin(), work.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        fail("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        fail("the process for '" + arguments[2] + "' failed");
    Outcome outcome;
    if (std::sscanf(printed.c_str(), "%lf %lf", &outcome.milliseconds, &outcome.keptBytes) != 2)
        fail("the process for '" + arguments[2] + "' printed no figures");
    outcome.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return outcome;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string spread(const std::vector<double>& values, const char* format) {
    char text[128];
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char piece[40];
    std::snprintf(text, sizeof text, format, median(values));
    std::string out = text;
    std::snprintf(piece, sizeof piece, " [");
    out += piece;
    std::snprintf(text, sizeof text, format, *low);
    out += text;
    out += "-";
    std::snprintf(text, sizeof text, format, *high);
    out += text;
    out += "]";
    return out;
}

int compare(int rounds, const std::vector<std::string>& workLines) {
    const std::size_t n = workLines.size();
    std::vector<std::vector<std::string>> works;
    for (const auto& line : workLines)
        works.push_back(words(line));
    auto baselineOf = [](const std::vector<std::string>& work) {
        const std::string& mode = work[work[0].find('/') != std::string::npos ? 1 : 0];
        return mode.rfind("window", 0) == 0 ? std::string("window-none") : std::string("none");
    };
    double largestFile = 0;
    for (const auto& work : works)
        for (std::size_t i = work[0].find('/') != std::string::npos ? 2 : 1; i < work.size(); ++i) {
            struct stat info {};
            if (::stat(work[i].c_str(), &info) == 0)
                largestFile = std::max(largestFile, static_cast<double>(info.st_size));
        }
    std::vector<std::vector<Outcome>> outcomes(n);
    std::vector<double> nonePeak, noneKept, windowPeak, windowKept;
    bool anyWindow = false;
    for (const auto& work : works)
        anyWindow |= baselineOf(work) == "window-none";
    for (int round = 0; round < rounds; ++round) {
        Outcome none = runProcess({"none"});
        nonePeak.push_back(none.peakBytes);
        noneKept.push_back(none.keptBytes);
        if (anyWindow) {
            Outcome window = runProcess({"window-none"});
            windowPeak.push_back(window.peakBytes);
            windowKept.push_back(window.keptBytes);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % n;
            outcomes[i].push_back(runProcess(works[i]));
        }
    }
    const double mb = 1024.0 * 1024.0;
    std::printf("%d rounds, fresh processes; peak and kept less the baseline's; file %.1f MB\n",
                rounds, largestFile / mb);
    for (std::size_t i = 0; i < n; ++i) {
        const bool window = baselineOf(works[i]) == "window-none";
        const double basePeak = median(window ? windowPeak : nonePeak);
        const double baseKept = median(window ? windowKept : noneKept);
        std::vector<double> times, ratios, peaks, kept;
        for (int r = 0; r < rounds; ++r) {
            const Outcome& o = outcomes[i][static_cast<std::size_t>(r)];
            times.push_back(o.milliseconds);
            ratios.push_back(o.milliseconds /
                             outcomes[n - 1][static_cast<std::size_t>(r)].milliseconds);
            peaks.push_back((o.peakBytes - basePeak) / mb);
            kept.push_back((o.keptBytes - baseKept) / mb);
        }
        std::printf("%-48s ms %s  /last %s  peak MB %s (%.2f of file)  kept MB %.1f (%.2f)\n",
                    workLines[i].c_str(), spread(times, "%.1f").c_str(),
                    spread(ratios, "%.2f").c_str(), spread(peaks, "%.0f").c_str(),
                    median(peaks) * mb / largestFile, median(kept),
                    median(kept) * mb / largestFile);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 7)
        makeFile(argv[2], argv[3], argv[4], std::atol(argv[5]), argv[6]);
    else if (command == "make" && argc == 5 && std::string(argv[2]) == "typed")
        makeTypedFile(std::atol(argv[3]), argv[4]);
    else if (command == "once")
        return runOnce(argc - 2, argv + 2);
    else if (command == "compare" && argc >= 4)
        return compare(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    else
        fail(
            "usage: make NAMES ORDER LCID RECORDS FILE | make typed RECORDS FILE | once MODE "
            "FILE... "
            "| compare ROUNDS 'MODE FILE...'...");
    return 0;
}
