#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::text {

// A span of a UTF-8 text in bytes.
struct ByteRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct RegexMatch {
    // [0] is the whole match, [i] capture group i; a group that took no part is nullopt.
    std::vector<std::optional<ByteRange>> ranges;

    ByteRange range() const { return *ranges.front(); }
    // The text of group `index` of this match in `text` (the text that was searched).
    std::optional<std::string_view> group(std::string_view text, std::size_t index) const;
};

class RegexError : public std::runtime_error {
public:
    enum class Kind {
        invalidPattern,     // the pattern does not compile
        invalidReplacement, // the replacement template names a group the pattern lacks, or ends in "\"
        timedOut,           // one match ran past the time limit
        tooComplex,         // one match ran out of backtracking memory, or the text passes 2 GiB
    };

    RegexError(Kind kind, std::string pattern, std::string reason);

    Kind kind;
    std::string pattern;
    std::string reason;
};

struct RegexOptions {
    bool caseInsensitive = false;
    // Bound on one match operation. The engine counts it in steps of about a millisecond of work,
    // so it holds on a busy machine too, where wall-clock time would not.
    std::chrono::milliseconds timeLimit{1000};
};

// A compiled ICU regular expression over UTF-8 text ("." never matches a line break; "^" and "$"
// fit only the ends of the text). Results are in byte offsets of the searched text; ill-formed
// UTF-8 in it is searched as U+FFFD. Compile once and reuse: the matcher is kept between calls.
// Calls on one object are serialised, so it may be shared between threads.
class Regex {
public:
    // Throws RegexError (invalidPattern) with the engine's reason and the offset in the pattern.
    explicit Regex(std::string_view pattern, RegexOptions options = {});
    ~Regex();
    Regex(const Regex& other);
    Regex& operator=(const Regex& other);
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    const std::string& pattern() const;
    std::size_t groupCount() const;

    // The search operations throw RegexError (timedOut, tooComplex) when one match overruns.
    bool containsMatch(std::string_view text) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    // Replaces every match; the template takes "$0".."$9" and "${name}" for groups and "\" to
    // quote the next character.
    std::string replacingMatches(std::string_view text, std::string_view replacementTemplate) const;

    // A pattern that matches `literal` exactly.
    static std::string escapedPattern(std::string_view literal);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tarvik::text
