/*
 * Gathers bytes in an anonymous memory mapping that doubles when full, and gives them up as a
 * string. The size never exceeds the capacity, and a null pointer goes with a capacity of zero.
 */
#include "TarvikPlatform/GrowingBuffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tarvik {

namespace {

constexpr std::size_t firstCapacity = std::size_t{64} << 10;
// A multiple of the page size, so that each piece handed over can be unmapped on its own.
constexpr std::size_t handOverPiece = std::size_t{1} << 20;

} // namespace

GrowingBuffer::~GrowingBuffer()
{
    if (m_data)
        ::munmap(m_data, m_capacity);
}

void GrowingBuffer::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (bytes.size() > m_capacity - m_size) {
        // Bounds the total to a quarter of the range, so that the doubling below cannot overflow.
        if (bytes.size() > std::numeric_limits<std::size_t>::max() / 4 - m_size)
            throw std::bad_alloc();
        std::size_t capacity = std::max(m_capacity, firstCapacity);
        // With 60000 bytes held and 100000 coming, 65536 grows to 131072 and then to 262144.
        while (capacity - m_size < bytes.size())
            capacity *= 2;
        // The mapping may move, so pointers into it do not survive an append. If growing fails,
        // the old mapping and its bytes remain.
        void* grown = m_data ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                             : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
}

std::string GrowingBuffer::take()
{
    std::string bytes;
    // Reserved while the buffer is still whole: a failure here loses nothing, and the appends
    // below need no reallocation.
    bytes.reserve(m_size);
    std::size_t released = 0;
    while (released < m_size) {
        const std::size_t piece = std::min(handOverPiece, m_size - released);
        bytes.append(m_data + released, piece);
        // The last, short piece is left to the unmapping below. Of 2.5 MiB, two pieces go in the
        // loop and the rest with the spare capacity.
        if (piece < handOverPiece)
            break;
        ::munmap(m_data + released, piece);
        released += piece;
    }
    if (released < m_capacity)
        ::munmap(m_data + released, m_capacity - released);
    // Keeps the destructor from unmapping the same addresses again.
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    return bytes;
}

} // namespace tarvik
