#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

// Bytes gathered piece by piece, for what may run to hundreds of megabytes (a command's output).
// The buffer's memory is mapped for it alone and grows in place: the kernel moves its pages
// instead of copying them, and pages not yet written take no memory. `take` hands the bytes over
// as a string a megabyte at a time, giving each megabyte back once copied. So the bytes never lie
// in memory twice, as they do for a moment each time a string that grows by doubling moves.
class GrowingBuffer {
public:
    GrowingBuffer() = default;
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;
    ~GrowingBuffer();

    void append(std::string_view bytes);
    std::size_t size() const { return m_size; }
    // Everything appended since the last take, leaving the buffer empty.
    std::string take();

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace tarvik
