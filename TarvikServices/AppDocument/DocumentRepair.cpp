/*
 * Turns JSON text into a document by reading it, catching the failure, changing the tree at the
 * path the error names, and reading again. The parsed tree and the set of tried patches last
 * through all attempts of one call. For a failure, a recast or renamed value is tried first, then
 * removal of the member, then removal of the nearest array element around it. What cannot be
 * mended this way ends in the first error.
 */
#include "TarvikServices/AppDocument/DocumentRepair.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace TarvikDocumentRepair {

namespace {

using tarvik::json::DecodeError;
using tarvik::json::Value;
using CodingPath = std::vector<tarvik::json::Path::Element>;
using TriedSet = std::set<std::string>;

TarvikAppDocument readDocument(const Value& tree)
{
    return tarvik::json::decode<TarvikAppDocument>(tree);
}

bool isIndex(const tarvik::json::Path::Element& key)
{
    return std::holds_alternative<std::size_t>(key);
}

// Spells a path as one text, so that "screens", 0, "title" becomes "screens.0.title".
std::string joined(const CodingPath& path)
{
    std::string text;
    for (const auto& key : path) {
        if (!text.empty())
            text += '.';
        text += std::visit(tarvik::Overloaded{[](const std::string& name) { return name; },
                                              [](std::size_t index) { return std::to_string(index); }},
                           key);
    }
    return text;
}

// True only the first time a kind of patch is asked for at a path. The tag keeps the kinds apart:
// "fix:screens.0.title" does not use up "unset:screens.0.title". This is what keeps the repairs
// from trying one patch forever.
bool remember(std::string_view tag, const CodingPath& path, TriedSet& tried)
{
    return tried.insert(std::string(tag) + ":" + joined(path)).second;
}

// Follows the path from the root and answers a pointer into the tree itself, or null where a name
// is absent, an index is past the end or a container is of the wrong kind. An empty path answers
// the root. The pointer must not be kept across a change to the tree.
Value* valueAt(const CodingPath& path, Value& tree)
{
    Value* current = &tree;
    for (const auto& key : path) {
        if (const auto* name = std::get_if<std::string>(&key)) {
            if (!current->is_object())
                return nullptr;
            const auto found = current->find(*name);
            if (found == current->end())
                return nullptr;
            current = &*found;
        } else {
            const auto index = std::get<std::size_t>(key);
            if (!current->is_array() || index >= current->size())
                return nullptr;
            current = &(*current)[index];
        }
    }
    return current;
}

// Puts `replacement` at `path`, or takes the entry there out when there is none. No container on
// the way is created.
void replacing(const CodingPath& path, Value& tree, std::optional<Value> replacement)
{
    // The root can be replaced but not taken out.
    if (path.empty()) {
        if (replacement)
            tree = std::move(*replacement);
        return;
    }
    Value* parent = valueAt(CodingPath(path.begin(), path.end() - 1), tree);
    if (!parent)
        return;
    const auto& last = path.back();
    if (const auto* name = std::get_if<std::string>(&last)) {
        if (!parent->is_object())
            return;
        if (replacement)
            (*parent)[*name] = std::move(*replacement);
        else
            parent->erase(*name);
        return;
    }
    const auto index = std::get<std::size_t>(last);
    if (!parent->is_array() || index >= parent->size())
        return;
    if (replacement)
        (*parent)[index] = std::move(*replacement);
    else
        parent->erase(index);
}

// The text of a scalar; null, arrays and objects have none.
std::optional<std::string> words(const Value& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_number())
        return tarvikNumberText(value.get<double>());
    return std::nullopt;
}

// A finite number the whole trimmed text spells; nothing else.
std::optional<double> numberIn(const std::string& text)
{
    const auto number = tarvikNumberFromText(tarvik::text::trimmingWhitespaceAndNewlines(text));
    // The number reader also accepts infinity and not-a-number, which are turned away here. " 12 "
    // gives 12, while "12 px" gives nothing.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// Recasts a value to the kind the reader expected. Nothing means no recast is known, which sends
// the caller on to removal; an expected kind not named below ends the same way.
std::optional<Value> cast(const Value& value, std::string_view expected)
{
    if (expected == "object") {
        // A bare "Hi" becomes {"literal": {"_0": "Hi"}}; the string case below unwraps that same
        // form.
        if (const auto text = words(value))
            return Value{{"literal", Value{{"_0", *text}}}};
        return std::nullopt;
    }
    if (expected == "boolean") {
        if (value.is_boolean())
            return value;
        if (value.is_number())
            return Value(value.get<double>() != 0);
        if (value.is_string()) {
            const std::string word = tarvik::text::lowercased(
                tarvik::text::trimmingSpacesAndTabs(value.get_ref<const std::string&>()));
            // "Off " is trimmed and lower-cased to "off" and is false; a word outside this list,
            // such as "maybe", is true.
            for (const std::string_view falseWord : {"false", "no", "none", "off", "0", ""})
                if (word == falseWord)
                    return Value(false);
            return Value(true);
        }
        return std::nullopt;
    }
    if (expected == "string") {
        if (value.is_object()) {
            const auto literal = value.find("literal");
            if (literal != value.end() && literal->is_object()) {
                const auto text = literal->find("_0");
                if (text != literal->end() && text->is_string())
                    return *text;
            }
        }
        if (const auto text = words(value))
            return Value(*text);
        return std::nullopt;
    }
    if (expected == "number" || expected == "integer") {
        // A number comes back unchanged, so if the reader refuses it again, the fix is used up and
        // removal follows.
        if (value.is_number() && !value.is_boolean())
            return value;
        if (!value.is_string())
            return std::nullopt;
        const auto number = numberIn(value.get_ref<const std::string&>());
        if (!number)
            return std::nullopt;
        if (expected == "number")
            return Value(*number);
        // The fraction is cut toward zero: "3.9" gives 3 and "-3.9" gives -3.
        const double whole = std::trunc(*number);
        // The lower bound, -2^63, fits a 64-bit integer but 2^63 does not, hence the different
        // comparisons. Converting a double outside the range would be undefined.
        if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
            return std::nullopt;
        return Value(static_cast<std::int64_t>(whole));
    }
    return std::nullopt;
}

// The positional member ("_0", "_1", "_-2" …) with the smallest number, first met among equals.
std::optional<std::string> positionalCandidate(const Value& object)
{
    std::optional<std::string> chosen;
    long long smallest = 0;
    for (const auto& [key, member] : object.items()) {
        // At least one character must follow the "_", or taking the front of the rest would be
        // undefined.
        if (key.size() < 2 || key[0] != '_')
            continue;
        const std::string_view rest = std::string_view(key).substr(1);
        const std::string_view digits = rest.front() == '+' || rest.front() == '-' ? rest.substr(1) : rest;
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        long long number = 0;
        // `from_chars` reads a minus sign but not a plus, so a plus is stepped over.
        const auto parsed = std::from_chars(rest.data() + (rest.front() == '+' ? 1 : 0), rest.data() + rest.size(),
                                            number);
        // Digits too many for a `long long` end here, and the member is passed over.
        if (parsed.ec != std::errc())
            continue;
        // Compared as numbers, not as text: of "_10", "_2" and "_-1", the last is chosen.
        if (!chosen || number < smallest) {
            chosen = key;
            smallest = number;
        }
    }
    return chosen;
}

// Cuts the path back to its last index and erases that whole element: a failure at
// screens.2.root.title erases screens.2. A path without an index has nothing to drop.
bool drop(const CodingPath& path, Value& tree, TriedSet& tried)
{
    auto last = path.end();
    while (last != path.begin() && !isIndex(*(last - 1)))
        --last;
    if (last == path.begin())
        return false;
    const CodingPath element(path.begin(), last);
    if (!remember("drop", element, tried))
        return false;
    replacing(element, tree, std::nullopt);
    return true;
}

// Makes at most one change for one error. True means the tree is worth reading again; false means
// nothing is left to try.
bool repair(const DecodeError& error, Value& tree, TriedSet& tried)
{
    CodingPath path = error.codingPath;
    std::optional<Value> patch;
    switch (error.kind) {
    case DecodeError::Kind::typeMismatch:
        if (const Value* found = valueAt(path, tree))
            patch = cast(*found, error.expected);
        break;
    case DecodeError::Kind::keyNotFound: {
        // The error names the missing key last; the patch belongs to the object that lacks it.
        if (path.empty())
            return false;
        const std::string missing = std::get_if<std::string>(&path.back()) ? std::get<std::string>(path.back()) : "";
        path.pop_back();
        const Value* object = valueAt(path, tree);
        if (object && object->is_object() && !missing.empty()) {
            if (const auto candidate = positionalCandidate(*object)) {
                // The rename is made on a copy, and the tree changes only once the patch is
                // accepted below. With "text" missing, {"_0": "Hi"} becomes {"text": "Hi"}.
                Value moved = *object;
                Value member = std::move(moved[*candidate]);
                moved.erase(*candidate);
                moved[missing] = std::move(member);
                patch = std::move(moved);
            }
        }
        break;
    }
    case DecodeError::Kind::valueNotFound:
    // These have no recast and go straight to removal.
    case DecodeError::Kind::dataCorrupted: break;
    }
    // The patch is tested first, so a place without one is not marked as tried.
    if (patch && remember("fix", path, tried)) {
        replacing(path, tree, std::move(patch));
        return true;
    }
    // Members are removed only inside an array element; a failing member with no array above it
    // cannot be removed, and the reading fails. A path that ends in an index is left to `drop`. An
    // empty path holds no index, which keeps `back()` from being called on it.
    const bool holdsIndex = std::any_of(path.begin(), path.end(), isIndex);
    if (holdsIndex && !isIndex(path.back()) && remember("unset", path, tried)) {
        replacing(path, tree, std::nullopt);
        return true;
    }
    return drop(path, tree, tried);
}

} // namespace

TarvikAppDocument decode(std::string_view json)
{
    // Text that does not parse fails the first reading and cannot be patched: its error is final.
    Value tree = tarvik::json::parse(json);
    try {
        return readDocument(tree);
    } catch (const DecodeError& first) {
        // A bare text, number, flag or null holds no members to mend.
        if (!tree.is_object() && !tree.is_array())
            throw;
        TriedSet tried;
        DecodeError current = first;
        for (int attempt = 0; attempt < maximumRepairs; ++attempt) {
            // The first error speaks of the text as it was given, while later ones speak of a tree
            // already changed.
            if (!repair(current, tree, tried))
                throw first;
            try {
                // Written out and parsed again so that the reader meets the patched tree as it
                // would come from text.
                tree = tarvik::json::parse(tarvik::json::dump(tree));
                return readDocument(tree);
            } catch (const DecodeError& later) {
                current = later;
            }
        }
        throw first;
    }
}

} // namespace TarvikDocumentRepair
