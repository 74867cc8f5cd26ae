/*
 * Scores text and files by the words they share with a query. One tokenizer, terms, turns prose
 * into a set of lowercased search terms; the other, split, breaks identifiers at capitals and
 * separators. Both walk the text through forEachCodePoint and build words from the bytes it hands
 * them. relevance compares two term sets, and rank adds hits on path words to the relevance of the
 * contents, then sorts and cuts the list. Nothing is kept between calls.
 */
#include "TarvikKit/Context/ContextEngine.hpp"

#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace {

// Compared with pieces that are already lowercased, so entries must be lowercase. Words under
// three characters need no entry, because the length test in terms drops them.
constexpr std::array<std::string_view, 29> stopWords{"the",    "and",   "for",  "with", "that", "this",  "from", "into",
                                                     "should", "would", "have", "has",  "was",  "are",   "not",  "but",
                                                     "you",    "your",  "add",  "make", "use",  "using", "need", "want",
                                                     "let",    "get",   "set",  "new",  "old"};

// Marks count as part of a word here, so a letter written with a separate combining accent does
// not break a term in two.
bool isAlphanumeric(UChar32 c)
{
    return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isMark(UChar32 c)
{
    return c >= 0 && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

bool isLetterOrNumber(UChar32 c)
{
    return c >= 0 &&
           (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE);
}

bool isUppercase(UChar32 c)
{
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_UPPERCASE);
}

// Calls `visit(codePoint, bytes)` for each code point; an ill-formed sequence comes as a negative
// code point, so that it counts as a separator.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        // U8_NEXT moves offset past the sequence it read, so the start is saved first to cut out
        // exactly those bytes.
        const auto start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
}

} // namespace

namespace TarvikContextEngine {

// "Add the FileLock, v2" gives only "filelock": "add" and "the" are stop words, "v2" has two
// characters, and capitals do not split words here as they do in split.
std::set<std::string> terms(std::string_view text)
{
    std::set<std::string> found;
    std::string piece;
    auto finish = [&] {
        // Length is measured in graphemes, not bytes, so a short word in a multi-byte script is
        // not kept just for its encoding.
        if (tarvik::text::graphemeCount(piece) >= 3 &&
            std::find(stopWords.begin(), stopWords.end(), piece) == stopWords.end())
            found.insert(piece);
        piece.clear();
    };
    forEachCodePoint(tarvik::text::lowercased(text), [&](UChar32 c, std::string_view bytes) {
        if (isAlphanumeric(c))
            piece.append(bytes);
        else
            finish();
    });
    // Text that ends inside a word has no separator to close it, so the last piece is finished by
    // hand.
    finish();
    return found;
}

// The share of the query's terms found in the text: two of four gives 0.5. Repeats and extra words
// in the text change nothing, since both sides are sets.
double relevance(std::string_view of, std::string_view to)
{
    const auto queryTerms = terms(to);
    // A query without usable terms says nothing either way, hence the middle score; rank returns
    // before it could get this value.
    if (queryTerms.empty())
        return 0.5;
    const auto textTerms = terms(of);
    if (textTerms.empty())
        return 0;
    const auto shared = std::count_if(queryTerms.begin(), queryTerms.end(),
                                      [&](const std::string& term) { return textTerms.contains(term); });
    return std::min(1.0, static_cast<double>(shared) / static_cast<double>(queryTerms.size()));
}

// "parseURL_v2" gives "parse", "u", "r", "l", "v2": each capital starts a new word, and digits
// stay with the letters before them.
std::vector<std::string> split(std::string_view identifier)
{
    std::vector<std::string> words;
    std::string current;
    // A combining mark belongs to the character before it: kept when that one was kept.
    bool lastKept = false;
    auto emit = [&] {
        if (!current.empty())
            words.push_back(tarvik::text::lowercased(current));
        current.clear();
    };
    forEachCodePoint(identifier, [&](UChar32 c, std::string_view bytes) {
        if (isMark(c)) {
            if (lastKept)
                current.append(bytes);
            return;
        }
        if (isUppercase(c) && !current.empty()) {
            emit();
            current.append(bytes);
            lastKept = true;
        } else if (isLetterOrNumber(c)) {
            current.append(bytes);
            lastKept = true;
        } else {
            emit();
            lastKept = false;
        }
    });
    emit();
    return words;
}

// For the query "kernel lock", Kernel/FileLock.hpp has two path hits, worth 0.8; contents with
// only "lock" add 0.6 * 0.5 = 0.3, and the sum 1.1 is capped at 1.
std::vector<RankedFile> rank(const std::vector<File>& files, std::string_view against, std::int64_t keeping)
{
    const auto queryTerms = terms(against);
    if (queryTerms.empty() || keeping <= 0)
        return {};
    std::vector<RankedFile> ranked;
    for (const auto& file : files) {
        std::set<std::string> pathWords;
        std::string piece;
        auto finish = [&] {
            for (auto& word : split(piece))
                pathWords.insert(std::move(word));
            piece.clear();
        };
        // Going byte by byte is enough: neither separator can occur inside a multi-byte UTF-8
        // sequence.
        for (char c : file.path) {
            if (c == '/' || c == '.')
                finish();
            else
                piece.push_back(c);
        }
        finish();
        const auto hits = std::count_if(pathWords.begin(), pathWords.end(),
                                        [&](const std::string& word) { return queryTerms.contains(word); });
        const double score = std::min(1.0, 0.4 * static_cast<double>(hits) + 0.6 * relevance(file.contents, against));
        if (score > 0)
            ranked.push_back({file.path, score});
    }
    // Files with equal scores stay in the order they were given.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedFile& a, const RankedFile& b) { return a.score > b.score; });
    if (static_cast<std::uint64_t>(keeping) < ranked.size())
        ranked.resize(static_cast<std::size_t>(keeping));
    return ranked;
}

} // namespace TarvikContextEngine
