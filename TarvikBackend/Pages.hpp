#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::backend {

// The most one answer of a table holds, whatever the client asks for: it follows the pages with
// "Range" or "offset" for the rest.
struct PageLimits {
    std::size_t rows = 1000;
    std::size_t bytes = std::size_t(4) << 20;
};

// The rows a request asks for: a "Range: <first>-[<last>]" header (in rows), narrowed by the
// "offset" and "limit" query items. Throws Refusal for a range that ends before it starts or an
// item that is not a whole number.
struct RowWindow {
    std::int64_t first = 0;
    std::optional<std::int64_t> count;
};
RowWindow requestedRows(const ServerRequest& request);

// "<first>-<last>/<total>", with "*" for an empty range or a total that was not counted.
std::string contentRange(std::int64_t first, std::size_t rows, std::optional<std::int64_t> total);

// A JSON array written row by row as the rows are read, which stops before the row that would
// take it past its bytes. The first row always goes in, so no row is out of reach however large.
class PageText {
public:
    explicit PageText(std::size_t bytes) : m_bytes(bytes) {}

    // False, leaving the row out, when the page is full.
    bool add(std::string_view row);
    std::size_t rows() const { return m_rows; }
    std::string finish() &&;

private:
    std::size_t m_bytes;
    std::size_t m_rows = 0;
    std::string m_text = "[";
};

} // namespace tarvik::backend
