#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Cuts a byte stream into lines as it arrives: a line ends at LF, CR or CR LF, the terminator is
// dropped, and empty lines are not delivered. A line still open is held until its end arrives,
// and may grow to `maxLine` bytes; a longer one ends the stream as a cut-off reply.
class TarvikLineCutter {
public:
    using OnLine = std::function<void(std::string_view line)>;

    explicit TarvikLineCutter(std::size_t maxLine) : m_maxLine(maxLine) {}

    void feed(std::string_view chunk, const OnLine& onLine);
    // Delivers what is left after the last terminator, at the end of the stream.
    void finish(const OnLine& onLine);

private:
    std::size_t m_maxLine;
    std::string m_pending;
};
