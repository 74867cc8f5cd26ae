#pragma once

#include "TarvikKit/Context/ContextPackage.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TarvikContextItem;

// Decides what an agent is shown before it starts: ranks candidate pieces of context, passes each
// through the content gate and keeps what fits a token budget. Pure functions, safe on any thread.
namespace TarvikContextEngine {

struct File {
    std::string path;
    std::string contents;
};

struct RankedFile {
    std::string path;
    double score = 0;

    friend bool operator==(const RankedFile&, const RankedFile&) = default;
};

// 60% of the window less what is kept free, never below 1000 tokens.
std::int64_t budget(std::int64_t forWindow, std::int64_t reserving);

// Orders the items by kind weight plus ten times relevance, reviews every one and includes, in
// that order, each that still fits.
TarvikContextPackage assemble(const std::vector<TarvikContextItem>& items, std::int64_t budget);

// The share of the query's terms found in the text: 0.5 for a query without terms, 0 for a text
// without terms.
double relevance(std::string_view of, std::string_view to);

// The lower-case words of an identifier: "parseJSONValue" gives parse, j, s, o, n, value.
std::vector<std::string> split(std::string_view identifier);

// Files whose path words and contents match the query, best first, at most `keeping` of them.
std::vector<RankedFile> rank(const std::vector<File>& files, std::string_view against, std::int64_t keeping);

// The distinctive words of a text: lower-cased alphanumeric runs of three or more characters that
// are not stop words.
std::set<std::string> terms(std::string_view text);

} // namespace TarvikContextEngine
