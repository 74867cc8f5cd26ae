#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// How public pages are fetched (by a rehearsal of App Review, by a tool that reads a page): the
// application hands in its address-checked web fetcher, which follows redirects, refuses private
// addresses and stops reading at the byte limit.
struct TarvikPageFetch {
    struct Request {
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::size_t byteLimit = 0;
        std::chrono::seconds timeout{15};
    };
    struct Page {
        int status = 0;
        // At most `byteLimit` bytes of the body, as received.
        std::string firstBytes;
    };
    // Why nothing came back.
    struct Refusal {
        enum class Kind { privateAddress, failed };
        Kind kind = Kind::failed;
    };
    using Result = std::variant<Page, Refusal>;
    using Fetcher = std::function<Result(const Request&, std::stop_token)>;
};
