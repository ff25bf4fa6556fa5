#pragma once
// FileBuffer holds the bytes of a file that is read rather than mapped (mapped_file.h): a small
// one, or one the system cannot map. A large file's memory
// comes straight from the system (store/large_buffer.h) and goes back to it whole; a small
// file's comes from the heap, whose memory earlier opens have touched.

#include <cstddef>

namespace table {

class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    char* data() { return data_; }
    std::size_t capacity() const { return capacity_; }

    // Makes room for at least `bytes` bytes, keeping those held. Returns false, with the
    // buffer as it was, when the system has no memory for it.
    bool reserve(std::size_t bytes);

private:
    void release();

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // from mmap, else from the heap
};

}  // namespace table
