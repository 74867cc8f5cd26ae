/*
 * Builds the document from running numbers alone, with no randomness, so each call gives the same
 * content. One counter runs through the leaves of all screens and picks their kind and texts,
 * while the group's number picks the containers. The names that actions, lists and counts refer to
 * follow the same numbering as the screens and collections made in bigAppDocument, so the two
 * sides must change together. withTwentyFaults then works on the encoded JSON and leaves the
 * document it was given untouched.
 */
#pragma once

// A large generated app document for benchmarks and the document writer's tests: 40 screens of 250
// elements of every kind, with nested containers, lists and action sequences, and 8 collections of
// 600 seed rows (about 8 MiB of JSON). Also the same text with 20 faults a model typically makes.

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <functional>
#include <string>

namespace tarvik::testing {

namespace bigAppDocumentParts {

using E = TarvikElement;
using S = TarvikSource;
using A = TarvikAction;

// Nests one sequence in another on purpose of depth, and wraps its numbers to what the document
// holds: 4 steps, 8 collections, 40 screens. For i = 43 it sets step to 3, appends to items3 and
// goes to screen4; for i = 39 it wraps round to screen0. Raising a modulus above the number of
// screens or collections would leave names that lead nowhere.
inline A actionFor(std::size_t i)
{
    return A::sequence({A::SetState{"step", S::literal(std::to_string(i % 4))},
                        A::sequence({A::Append{"items" + std::to_string(i % 8),
                                               {{"title", S::state("draft")}, {"done", S::literal("false")}}},
                                     A::ClearState{{"draft", "note"}}}),
                        A::navigate("screen" + std::to_string((i + 1) % 40))});
}

// One of the 21 leaf kinds, chosen by `i`.
inline TarvikElement leaf(std::size_t i)
{
    const std::string n = std::to_string(i);
    switch (i % 21) {
    case 0: return E::Text{S::literal("Heading number " + n), E::Style::heading};
    case 1: return E::Button{"Save " + n, actionFor(i), E::ButtonStyle::primary};
    case 2: return E::Field{"Your name", "draft"};
    case 3: return E::Toggle{"Done", "done", "items" + std::to_string(i % 8)};
    case 4: return E::Icon{"star.fill"};
    case 5: return E::Spacer{};
    case 6: return E::Divider{};
    case 7:
        return E::Hero{S::literal("Eyebrow " + n),
                       S::literal("A title for " + n),
                       S::state("subtitle"),
                       "Go",
                       actionFor(i),
                       "sparkles"};
    case 8: return E::Avatar{S::field("title"), "person.fill", 44};
    case 9: return E::Badge{S::count("items0"), E::Tone::accent};
    case 10: return E::Metric{"Visits", S::countWhere("items1", "done"), "calendar"};
    case 11: return E::SectionHeader{"Section " + n, "See all", A::navigate("screen1")};
    case 12: return E::RowCard{S::field("title"), S::field("note"), S::literal("$" + n), "bag.fill", actionFor(i)};
    case 13: return E::Chips{{"One", "Two", "Three"}, "filter"};
    case 14: return E::Picker{{{"Small", "up to 10 kg", "hare"}, {"Large"}}, "size"};
    case 15: return E::Steps{4, S::state("step")};
    case 16: return E::ProgressBar{S::state("done"), S::literal("10")};
    case 17: return E::Gap{12};
    // Successive illustrations are 21 apart, an odd step, so the flag alternates: true for leaf
    // 18, false for leaf 39.
    case 18: return E::Illustration{"leaf.fill", i % 2 == 0};
    case 19: return E::Notes{"Anything else?", "note", 3};
    default: return E::Text{S::field("title"), E::Style::body};
    }
}

// The kind repeats every five numbers. A list takes a single element as its row, so the children
// are wrapped in a card there; for i = 4 the list shows items4.
inline TarvikElement container(std::size_t i, std::vector<TarvikElement> children)
{
    switch (i % 5) {
    case 0: return E::Column{8, std::move(children)};
    case 1: return E::Row{12, std::move(children)};
    case 2: return E::Card{std::move(children)};
    case 3: return E::HScroll{10, std::move(children)};
    default: return E::List{"items" + std::to_string(i % 8), E::Card{std::move(children)}, "Nothing yet."};
    }
}

} // namespace bigAppDocumentParts

inline TarvikAppDocument bigAppDocument()
{
    using namespace bigAppDocumentParts;
    TarvikAppDocument document{.name = "Big", .accent = "teal"};
    // Not reset between screens. A screen uses 200 leaves, which is no multiple of 21, so the next
    // one starts at another kind: screen1 begins with leaf 200, a section header.
    std::size_t counter = 0;
    for (std::size_t s = 0; s < 40; ++s) {
        // 250 elements: 50 containers, each holding a leaf and a container of three leaves.
        std::vector<TarvikElement> children;
        for (std::size_t g = 0; g < 50; ++g) {
            // Braced lists are evaluated from left to right, so the numbering is fixed: group 0
            // puts leaves 0, 1 and 2 in the inner container and leaf 3 beside it.
            std::vector<TarvikElement> inner{leaf(counter++), leaf(counter++), leaf(counter++)};
            // Using g + 1 for the inner container makes it a different kind from the outer one:
            // group 0 is a column holding a row, group 3 a horizontal scroll holding a list.
            children.push_back(container(g, {leaf(counter++), container(g + 1, std::move(inner))}));
        }
        document.screens.emplace_back("screen" + std::to_string(s), "Screen " + std::to_string(s),
                                      E::Column{16, std::move(children)},
                                      s < 4 ? std::optional<std::string>("house") : std::nullopt);
    }
    // These names must cover items0 to items7, which the leaves and lists refer to. Every third
    // row is done, 200 of the 600, and the collections with even numbers are shared.
    for (std::size_t c = 0; c < 8; ++c) {
        std::vector<TarvikRecordRow> rows;
        for (std::size_t r = 0; r < 600; ++r)
            rows.push_back(
                {{"title", TarvikValue::text("Row " + std::to_string(r) + " of collection " + std::to_string(c))},
                 {"note", TarvikValue::text("A note that says a little more about row " + std::to_string(r))},
                 {"amount", TarvikValue::number(static_cast<double>(r) * 1.5)},
                 {"done", TarvikValue::flag(r % 3 == 0)}});
        document.collections.push_back(
            TarvikCollectionDoc{.name = "items" + std::to_string(c),
                                .fields = {{"title", "text"}, {"note", "text"}, {"amount", "text"}, {"done", "flag"}},
                                .records = std::move(rows),
                                .shared = c % 2 == 0});
    }
    // The draft and step set here are the state that the generated fields, steps and actions read
    // or write.
    document.initialState = {{"draft", TarvikValue::text("")}, {"step", TarvikValue::number(1)}};
    return document;
}

// The text of `document` with 20 faults: 7 literal sources written as bare texts, 6 numbers and 6
// flags written as texts, and one element of an unknown kind.
inline std::string withTwentyFaults(const TarvikAppDocument& document)
{
    json::Value tree = json::parse(document.encoded());
    // How many faults of each sort are still to be made. Each falls by one per change, so the
    // first matches of the walk are taken; a document with too few matches gets fewer than 20
    // faults.
    int sources = 7, numbers = 6, flags = 6, unknown = 1;
    const std::function<void(json::Value&)> visit = [&](json::Value& value) {
        if (value.is_array()) {
            for (auto& item : value) {
                // An element's kind is the key of its object, so the whole object is replaced in
                // the array that holds it.
                if (unknown > 0 && item.is_object() && item.contains("icon")) {
                    item = json::Value{{"image", json::Value::object()}};
                    --unknown;
                }
                visit(item);
            }
            return;
        }
        if (!value.is_object())
            return;
        // The style key tells a text element from other objects with a text member, and only
        // literal sources qualify. A source {"literal":{"_0":"Heading number 0"}} becomes the bare
        // text "Heading number 0".
        if (sources > 0 && value.contains("text") && value["text"].is_object() && value["text"].contains("style") &&
            value["text"]["_0"].contains("literal")) {
            value["text"]["_0"] = value["text"]["_0"]["literal"]["_0"];
            --sources;
        }
        if (numbers > 0 && value.contains("gap") && value["gap"].is_object()) {
            value["gap"]["_0"] = "12";
            --numbers;
        }
        if (flags > 0 && value.contains("illustration") && value["illustration"].is_object()) {
            // The count runs down from 6, so the texts alternate, starting with "off"; the spaces
            // round "yes" are part of the fault.
            value["illustration"]["tint"] = flags % 2 ? " yes " : "off";
            --flags;
        }
        for (auto& [key, member] : value.items())
            visit(member);
    };
    visit(tree);
    return json::dump(tree);
}

} // namespace tarvik::testing
