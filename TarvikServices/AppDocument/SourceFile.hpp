#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#define TARVIK_ENUMERATE_SOURCE_LANGUAGE(X)                                                                            \
    X(swift)                                                                                                           \
    X(kotlin) X(typescript) X(javascript) X(json) X(markdown) X(gradle) X(xml) X(css) X(html) X(yaml) X(plist) X(other)

// The kind of a project file, told from its path alone.
class TarvikSourceLanguage {
public:
    enum class Case { TARVIK_ENUMERATE_SOURCE_LANGUAGE(TARVIK_ENUM_CASE) };

    // By the path's lower-cased suffix; "other" when none matches.
    explicit TarvikSourceLanguage(std::string_view path);
    TarvikSourceLanguage(Case value) : m_case(value) {}
    // Exactly one of the raw names, letter case included.
    static std::optional<TarvikSourceLanguage> fromRawValue(std::string_view raw);
    static const std::vector<TarvikSourceLanguage>& allCases();

    Case value() const { return m_case; }
    std::string_view rawValue() const;
    // Swift, Kotlin, TypeScript and JavaScript: the files a project's brain is built from.
    bool isCode() const;
    std::string_view symbol() const;
    std::optional<std::string_view> lineComment() const;
    const std::set<std::string, std::less<>>& keywords() const;

    friend bool operator==(const TarvikSourceLanguage&, const TarvikSourceLanguage&) = default;

private:
    Case m_case;
};

TARVIK_ENUM_NAMES(TarvikSourceLanguage::Case, TARVIK_ENUMERATE_SOURCE_LANGUAGE)

// One source file of a project, by its path in the project and its text.
struct TarvikSourceFile {
    std::string path;
    std::string contents;

    TarvikSourceFile() = default;
    // Normalises the path; the contents stay as given.
    TarvikSourceFile(std::string_view path, std::string contents);

    // Trims, turns backslashes into "/", and removes leading "./" and then leading "/".
    static std::string normalise(std::string_view path);

    const std::string& id() const { return path; }
    TarvikSourceLanguage language() const { return TarvikSourceLanguage(path); }
    std::string fileName() const;
    std::string directory() const;
    std::size_t lineCount() const;

    friend bool operator==(const TarvikSourceFile&, const TarvikSourceFile&) = default;
};

template <>
struct tarvik::json::Coding<TarvikSourceFile> {
    static Value encode(const TarvikSourceFile&);
    static void write(SortedWriter&, const TarvikSourceFile&);
    // Both members optional: missing, null or not text reads as empty.
    static TarvikSourceFile decode(const Value&, const Path&);
};
