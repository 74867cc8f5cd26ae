/*
 * Tells a project file's language from the end of its path and derives the raw name, symbol,
 * comment marker and keyword set from that language. A source file built from a path and text has
 * its path normalised first, and decoding from JSON goes through the same constructor. File name,
 * folder and line count are worked out from the two stored strings at each call, so there is no
 * cached state to keep in step.
 */
#include "TarvikServices/AppDocument/SourceFile.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SortedJsonWriter.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <utility>

using SourceLanguage = TarvikSourceLanguage::Case;

namespace {

// Suffixes must be written in lower case, since they are compared with a lower-cased path. Each
// has a single dot, at its start, so no path can match two rules: "build.gradle.kts" ends with
// ".kts" but not with ".ts", and is therefore Kotlin, not Gradle.
struct SuffixRule {
    std::string_view suffix;
    SourceLanguage language;
};

// Tried in order; the first suffix the lower-cased path ends with decides.
constexpr std::array<SuffixRule, 18> suffixRules{{
    {".swift", SourceLanguage::swift},
    {".kt", SourceLanguage::kotlin},
    {".kts", SourceLanguage::kotlin},
    {".ts", SourceLanguage::typescript},
    {".tsx", SourceLanguage::typescript},
    {".js", SourceLanguage::javascript},
    {".jsx", SourceLanguage::javascript},
    {".mjs", SourceLanguage::javascript},
    {".json", SourceLanguage::json},
    {".md", SourceLanguage::markdown},
    {".gradle", SourceLanguage::gradle},
    {".xml", SourceLanguage::xml},
    {".css", SourceLanguage::css},
    {".html", SourceLanguage::html},
    {".yml", SourceLanguage::yaml},
    {".yaml", SourceLanguage::yaml},
    {".plist", SourceLanguage::plist},
    {".entitlements", SourceLanguage::plist},
}};

// The pieces are views, so the string behind the path must outlive them. Dropping empty pieces
// makes "src//ui/" give "src" and "ui".
std::vector<std::string_view> pathComponents(std::string_view path)
{
    return tarvik::text::splitDroppingEmpty(path, '/');
}

} // namespace

// Starts as "other", which stands when the loop finds no rule.
TarvikSourceLanguage::TarvikSourceLanguage(std::string_view path) : m_case(SourceLanguage::other)
{
    const std::string lowered = tarvik::text::lowercased(path);
    for (const auto& rule : suffixRules) {
        if (lowered.ends_with(rule.suffix)) {
            m_case = rule.language;
            return;
        }
    }
}

std::optional<TarvikSourceLanguage> TarvikSourceLanguage::fromRawValue(std::string_view raw)
{
    if (const auto value = tarvik::enumFromRawName<SourceLanguage>(raw))
        return TarvikSourceLanguage(*value);
    return std::nullopt;
}

const std::vector<TarvikSourceLanguage>& TarvikSourceLanguage::allCases()
{
    // Built on the first call and then shared, so the returned reference stays valid. The entries
    // follow the enum's name table and its order.
    static const std::vector<TarvikSourceLanguage> cases = [] {
        std::vector<TarvikSourceLanguage> all;
        for (const auto& [value, name] : tarvik::EnumNames<SourceLanguage>::table)
            all.emplace_back(value);
        return all;
    }();
    return cases;
}

std::string_view TarvikSourceLanguage::rawValue() const
{
    return tarvik::rawName(m_case);
}

bool TarvikSourceLanguage::isCode() const
{
    // A closed list: a language added to the enum does not count as code until it is named here.
    return m_case == SourceLanguage::swift || m_case == SourceLanguage::kotlin ||
           m_case == SourceLanguage::typescript || m_case == SourceLanguage::javascript;
}

std::string_view TarvikSourceLanguage::symbol() const
{
    // There is no default label; "other" breaks out to the plain document symbol below, as would a
    // value that had no case.
    switch (m_case) {
    case SourceLanguage::swift:
    case SourceLanguage::kotlin: return "curlybraces";
    case SourceLanguage::typescript:
    case SourceLanguage::javascript: return "chevron.left.forwardslash.chevron.right";
    case SourceLanguage::json:
    case SourceLanguage::yaml:
    case SourceLanguage::plist: return "list.bullet.indent";
    case SourceLanguage::markdown: return "doc.text";
    case SourceLanguage::gradle: return "hammer";
    case SourceLanguage::xml:
    case SourceLanguage::html: return "chevron.left.slash.chevron.right";
    case SourceLanguage::css: return "paintbrush";
    case SourceLanguage::other: break;
    }
    return "doc";
}

std::optional<std::string_view> TarvikSourceLanguage::lineComment() const
{
    switch (m_case) {
    case SourceLanguage::swift:
    case SourceLanguage::kotlin:
    case SourceLanguage::typescript:
    case SourceLanguage::javascript:
    case SourceLanguage::gradle:
    case SourceLanguage::css: return "//";
    case SourceLanguage::yaml: return "#";
    // Covers JSON, Markdown, XML, HTML, plist and "other". Callers must handle the empty optional.
    default: return std::nullopt;
    }
}

const std::set<std::string, std::less<>>& TarvikSourceLanguage::keywords() const
{
    // The sets are function statics, built once and returned by reference. Their transparent
    // comparison lets a caller look up a string_view without making a string. Lookups are
    // case-sensitive: "View" is in this set, "view" is not.
    static const std::set<std::string, std::less<>> swift{
        "import",    "struct",   "class", "enum",    "func",    "var",    "let",    "if",   "else",
        "guard",     "return",   "some",  "View",    "private", "public", "static", "in",   "for",
        "while",     "switch",   "case",  "default", "init",    "self",   "nil",    "true", "false",
        "extension", "protocol", "async", "await",   "try",     "throws"};
    static const std::set<std::string, std::less<>> kotlin{
        "import", "package", "class",  "object",   "fun",  "val",       "var",    "if",        "else", "when",
        "return", "private", "public", "internal", "data", "override",  "for",    "while",     "in",   "is",
        "null",   "true",    "false",  "suspend",  "by",   "companion", "sealed", "interface", "enum"};
    static const std::set<std::string, std::less<>> script{
        "import",  "from",  "export", "default", "const",  "let",  "var",   "function",  "return",
        "if",      "else",  "for",    "while",   "switch", "case", "type",  "interface", "class",
        "extends", "async", "await",  "new",     "null",   "true", "false", "this"};
    // Gives languages without a keyword list something lasting to refer to, as the method returns
    // a reference.
    static const std::set<std::string, std::less<>> none;
    switch (m_case) {
    case SourceLanguage::swift: return swift;
    case SourceLanguage::kotlin: return kotlin;
    case SourceLanguage::typescript:
    case SourceLanguage::javascript: return script;
    default: return none;
    }
}

// Inside the initialisers, path and contents mean the parameters, which hide the members of the
// same name. Both members are public, so a path assigned later does not pass through normalise.
TarvikSourceFile::TarvikSourceFile(std::string_view path, std::string contents)
    : path(normalise(path)), contents(std::move(contents))
{}

std::string TarvikSourceFile::normalise(std::string_view path)
{
    // Trimming and replacing come before the prefixes are removed, because either could hide one:
    // " .\src\App.ts" becomes ".\src\App.ts", then "./src/App.ts", and only then can "./" be cut
    // to leave "src/App.ts".
    std::string text = tarvik::text::trimmingWhitespaceAndNewlines(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string_view rest = text;
    while (rest.starts_with("./"))
        rest.remove_prefix(2);
    // Runs after the "./" loop because that loop can expose a slash: ".//a" becomes "/a" and then
    // "a". Inner ".." pieces and doubled slashes stay, and TarvikSourceExport::refusal turns them
    // down at export.
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    return std::string(rest);
}

std::string TarvikSourceFile::fileName() const
{
    const auto parts = pathComponents(path);
    // A path that is empty or only slashes has no pieces, so it is returned as it is.
    return parts.empty() ? path : std::string(parts.back());
}

std::string TarvikSourceFile::directory() const
{
    // Joins all pieces but the last with single slashes: "src//ui/App.tsx" gives "src/ui". A file
    // at the top level gives an empty string.
    auto parts = pathComponents(path);
    if (parts.size() < 2)
        return {};
    parts.pop_back();
    std::string joined;
    for (const auto part : parts) {
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return joined;
}

std::size_t TarvikSourceFile::lineCount() const
{
    if (contents.empty())
        return 0;
    // Counts line breaks plus one, so "a" is one line and "a\n" is two; only empty contents count
    // as zero.
    return static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n')) + 1;
}

namespace tarvik::json {

Value Coding<TarvikSourceFile>::encode(const TarvikSourceFile& file)
{
    // The member names here, in write and in decode must agree, or a saved file would not read
    // back.
    return ObjectWriter().set("path", file.path).set("contents", file.contents).take();
}

void Coding<TarvikSourceFile>::write(SortedWriter& writer, const TarvikSourceFile& file)
{
    writer.members().set("path", file.path).set("contents", file.contents).write();
}

TarvikSourceFile Coding<TarvikSourceFile>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Going through the constructor normalises stored paths too, so a document with "./src/a.ts"
    // loads as "src/a.ts".
    return TarvikSourceFile(o.lenient("path", std::string()), o.lenient("contents", std::string()));
}

} // namespace tarvik::json
