// Reads of a table file large enough to be mapped: the pages passed are given back as the
// rows are read, and a file that another program cuts short or writes meanwhile is refused
// with a message instead of ending the process or opening as half of itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "expect_throw.h"
#include "faulty_calls.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "store/errors.h"

namespace {

using file_testing::TempFolder;
using file_testing::xmlOf;
using testing_support::expectThrowWithMessage;

// Writes one digit over the byte at `at` of the file, keeping its size.
void writeOver(const std::string& path, std::size_t at) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, "8", 1, static_cast<off_t>(at)), 1);
    ::close(fd);
}

// The system's calls, with something done by another program at the first page given back,
// and the pages given back counted.
class MeanwhileCalls : public table::SystemCalls {
public:
    explicit MeanwhileCalls(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}

    int releasePages(void* address, std::size_t length) override {
        if (released_ == 0 && meanwhile_)
            meanwhile_();
        released_ += length;
        return SystemCalls::releasePages(address, length);
    }
    std::size_t released() const { return released_; }

private:
    std::function<void()> meanwhile_;
    std::size_t released_ = 0;
};

class MappedRead : public testing::Test {
protected:
    void SetUp() override {
        bytes_ = xmlOf(file_testing::tableOfManyPieces());
        ASSERT_GT(bytes_.size(), std::size_t{2} << 20);
        file_testing::writeBytes(path_, bytes_);
        // Written a while ago, so that a write during the test shows in its times.
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    }

    void expectRefusedAsChanged(table::SystemCalls& calls) {
        expectThrowWithMessage<table::EFOpenError>(
            [&] { table::readPacketFile(path_, calls); },
            "Cannot open file \"" + path_ +
                "\". It changed while it was being read; open it again once no other program is "
                "writing it");
    }

    TempFolder folder_;
    const std::string path_ = folder_.path("large.xml");
    std::string bytes_;
};

TEST_F(MappedRead, GivesBackThePagesItHasReadAndOpensTheTableAsTheBytesRead) {
    MeanwhileCalls calls(nullptr);
    const std::optional<table::DataPacket> packet = table::readPacketFile(path_, calls);
    ASSERT_TRUE(packet);
    EXPECT_EQ(xmlOf(*packet), bytes_);
    EXPECT_GT(calls.released(), bytes_.size() / 2);
}

TEST_F(MappedRead, AFileThatCannotBeMappedIsReadInstead) {
    file_testing::FaultyCalls calls({file_testing::Call::MapForReading, 1, ENODEV});
    const std::optional<table::DataPacket> packet = table::readPacketFile(path_, calls);
    ASSERT_TRUE(packet);
    EXPECT_EQ(xmlOf(*packet), bytes_);
}

TEST_F(MappedRead, AMappedFileCutShortOrWrittenWhileItIsReadIsRefused) {
    const struct {
        const char* meanwhile;
        std::function<void(const std::string& path, const std::string& bytes)> change;
    } cases[] = {
        // The pages past the new end would raise SIGBUS.
        {"cut to a third",
         [](const std::string& path, const std::string& bytes) {
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 3)), 0);
         }},
        {"cut to nothing", [](const std::string& path,
                              const std::string&) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
        // Still a well-formed table of the same size: only its times tell.
        {"the last phone written over",
         [](const std::string& path, const std::string& bytes) {
             writeOver(path, bytes.rfind("+7 900") + 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        SetUp();
        MeanwhileCalls calls([&] { c.change(path_, bytes_); });
        expectRefusedAsChanged(calls);
    }
}

// The system's calls, with the file's mapping refused, so that it is read into memory, and
// the file written by another program once its first bytes are read.
class WrittenDuringTheReadCalls : public table::SystemCalls {
public:
    explicit WrittenDuringTheReadCalls(std::function<void()> meanwhile)
        : meanwhile_(std::move(meanwhile)) {}

    table::SystemResult<void*> mapForReading(int, std::size_t) override {
        return {nullptr, ENODEV};
    }
    table::SystemResult<std::size_t> read(int fd, void* data, std::size_t size) override {
        const table::SystemResult<std::size_t> count = SystemCalls::read(fd, data, size);
        if (std::function<void()> meanwhile = std::exchange(meanwhile_, nullptr))
            meanwhile();
        return count;
    }

private:
    std::function<void()> meanwhile_;
};

TEST_F(MappedRead, AFileReadIntoMemoryAndWrittenMeanwhileIsRefused) {
    const struct {
        const char* meanwhile;
        std::function<void(const std::string& path, const std::string& bytes)> change;
    } cases[] = {
        {"a row added",
         [](const std::string& path, const std::string&) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::write(fd, "\n", 1), 1);
             ::close(fd);
         }},
        {"the first phone written over",
         [](const std::string& path, const std::string& bytes) {
             writeOver(path, bytes.find("+7 900") + 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        SetUp();
        WrittenDuringTheReadCalls calls([&] { c.change(path_, bytes_); });
        expectRefusedAsChanged(calls);
    }
}

// The guard answers only the faults of the files it guards: any other bus error still ends
// the process, as it would without one (by the signal, or by a sanitizer's report of it).
TEST_F(MappedRead, ABusErrorOutsideTheReadStillEndsTheProcess) {
    const auto ended = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
    EXPECT_EXIT(
        {
            table::readPacketFile(path_);  // puts the guard's handler in place
            const int fd = ::open(path_.c_str(), O_RDONLY);
            auto* page = static_cast<volatile const char*>(
                ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0));
            if (::truncate(path_.c_str(), 0) == 0)
                static_cast<void>(page[0]);
            std::exit(0);
        },
        ended, "");
}

}  // namespace
