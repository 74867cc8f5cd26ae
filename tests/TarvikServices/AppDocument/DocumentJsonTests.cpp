/*
 * Checks the JSON form of an app document in both directions: what the strict reader accepts or
 * refuses, and the exact bytes the writer produces. Reading goes from text through parse to a tree
 * and through decode to typed values, and a failure in either step surfaces as a DecodeError with
 * a kind, a path and a detail. Writing has two routes, encoded() straight to text and encode() to
 * a tree, and the tests hold both to the same bytes. Refusals sit in one table run by one loop,
 * while round trips compare whole values with ==. The last test fixes the nesting limit at 64
 * containers.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"

#include "Support/BigAppDocument.hpp"
#include "Support/ErrorOf.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tarvik::json::DecodeError;
using tarvik::json::Value;
using Kind = DecodeError::Kind;
using E = TarvikElement;
using S = TarvikSource;

// Both steps run inside the lambda, so malformed text and a well-formed tree of the wrong shape
// are reported the same way. The decoded value is thrown away; input that reads without error
// leaves the optional empty.
template <class T>
std::optional<DecodeError> readFailure(std::string_view json)
{
    return tarvik::testing::errorOf<DecodeError>([&] { tarvik::json::decode<T>(tarvik::json::parse(json)); });
}

// Goes through text instead of handing the tree straight back, so anything lost in printing or
// parsing, such as a digit or an escaped character, shows up as an unequal value.
template <class T>
T readBack(const T& value)
{
    return tarvik::json::decode<T>(tarvik::json::parse(tarvik::json::dump(tarvik::json::encode(value))));
}

TEST(AppDocumentJson, ExamplesReadBackEqualWithSortedMembers)
{
    for (const auto& document : {TarvikAppExample::groomingSalon(), TarvikAppExample::habitTracker(),
                                 TarvikAppExample::habitTrackerWithTheUsualBugs()}) {
        SCOPED_TRACE(document.name);
        const std::string text = document.encoded();
        EXPECT_EQ(tarvik::json::decode<TarvikAppDocument>(tarvik::json::parse(text)), document);
        EXPECT_EQ(text.find("null"), std::string::npos) << "the writer never writes null";
        // A slash may be written in JSON with or without a backslash; the writer uses the bare
        // form, which keeps paths such as Sources/App/App.swift readable in the text.
        EXPECT_EQ(text.find("\\/"), std::string::npos);
    }
    TarvikAppDocument full = TarvikAppExample::groomingSalon();
    // These optional members are filled in by hand so that the order check below covers them too;
    // an unset one would be left out of the text.
    full.pedigree = TarvikPedigree{"ABC123", std::nullopt};
    full.sources = std::vector{TarvikSourceFile("Sources/App/App.swift", "import SwiftUI\n")};
    full.platform = "ios";
    const std::string text = full.encoded();
    std::vector<std::size_t> positions;
    // The newline and exactly two spaces tie each match to a top-level member. A collection also
    // has a "name", but it sits inside an array and an object and so is indented by six spaces,
    // where this pattern can't match.
    for (const char* member : {"\n  \"accent\"", "\n  \"collections\"", "\n  \"icon\"", "\n  \"initialState\"",
                               "\n  \"name\"", "\n  \"pedigree\"", "\n  \"platform\"", "\n  \"screens\"",
                               "\n  \"sources\"", "\n  \"tagline\"", "\n  \"theme\""})
        positions.push_back(text.find(member));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text.substr(0, 400);
    // The opening brace is byte 0, so the newline before the first member is byte 1.
    EXPECT_EQ(positions.front(), 1u) << "two-space indent";
    EXPECT_NE(text.find("\"Sources/App/App.swift\""), std::string::npos);
    // Six spaces follow from the depth: initialState's own members are indented by four, and the
    // kind inside each value by two more.
    EXPECT_NE(text.find("\"chosenGroomer\": {\n      \"text\""), std::string::npos) << "values in the keyed form";
    EXPECT_EQ(tarvik::json::decode<TarvikAppDocument>(tarvik::json::parse(text)), full);
}

// The file is the JSON layer's pretty print of the members sorted by name, whatever the keys and
// texts hold: printing it so once more changes no byte.
TEST(AppDocumentJson, WrittenTextIsThePrettyPrintOfSortedMembers)
{
    TarvikAppDocument document = TarvikAppExample::groomingSalon();
    // The keys are listed out of order, and the expected order is by bytes, not by alphabet: ""
    // comes first, "Alpha" precedes "broken" because capitals have smaller codes, and the Cyrillic
    // key follows "zeta" because its bytes lie above ASCII. The lone \xff and the \xc3 without its
    // second byte are not valid UTF-8.
    document.initialState = {{"zeta", TarvikValue::number(2.5)},
                             {"Alpha", TarvikValue::number(-3)},
                             {"quote\" back\\ line\n tab\t \x01", TarvikValue::text("same \" \\ \n \x1f")},
                             {"ключ", TarvikValue::text("не ASCII é")},
                             {"broken \xff key", TarvikValue::text("broken \xc3 text")},
                             {"", TarvikValue::flag(true)}};
    // An empty list of records, an empty set of fields and a column without children cover the
    // short forms [] and {}, which the pretty print keeps on one line.
    document.collections.push_back(
        {.name = "empty", .fields = {}, .records = std::vector<TarvikRecordRow>{}, .shared = false});
    document.screens.push_back(TarvikScreenDoc("bare", "", E::Column{0, {}}));
    const std::string text = document.encoded();
    // Parsing sorts the members, since nlohmann::json keeps objects in a std::map, and it throws
    // on bytes that aren't UTF-8. The writer must therefore have replaced such bytes already, or
    // this line fails before any comparison.
    const nlohmann::json sorted = nlohmann::json::parse(text);
    EXPECT_EQ(sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), text);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. It stands in for the single
    // \xff, and the text around it stays as it was.
    EXPECT_NE(text.find("\"broken \xEF\xBF\xBD key\": {"), std::string::npos) << "bytes not UTF-8 are replaced";
    EXPECT_NE(text.find("\"quote\\\" back\\\\ line\\n tab\\t \\u0001\": {"), std::string::npos);
}

// The document is written straight from its records, without its JSON tree; the bytes must still
// be those of that tree pretty-printed with every object's members sorted by name.
TEST(AppDocumentJson, WritesTheBytesOfItsSortedTree)
{
    // Building an nlohmann::json sorts the members whatever order encode gave them. The dump
    // arguments are part of the format: two spaces of indent, non-ASCII characters left unescaped,
    // and replacement of invalid UTF-8 in place of an exception.
    const auto sortedTree = [](const TarvikAppDocument& document) {
        return nlohmann::json(tarvik::json::encode(document))
            .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // The append fields are out of order and mix ASCII with Cyrillic, so the writer has to sort
    // inside actions as well. Empty fields, an empty list of keys to clear and an empty sequence
    // cover containers with nothing in them.
    const TarvikAction everyAction = TarvikAction::sequence(
        {TarvikAction::none(), TarvikAction::back(), TarvikAction::navigate("écran \"2\""),
         TarvikAction::Append{"c", {{"z", S::field("f")}, {"a", S::countWhere("c", "done")}, {"ключ", S::count("c")}}},
         TarvikAction::Append{"c", {}}, TarvikAction::DeleteCurrent{"c"}, TarvikAction::ToggleField{"c", "done"},
         TarvikAction::SetState{"k", S::state("s")}, TarvikAction::ClearState{{}}, TarvikAction::ClearState{{"a", "b"}},
         TarvikAction::sequence({})});
    // The name mixes two-, three- and four-byte characters with \x7f, which JSON doesn't require
    // to be escaped, while \t and \x01 in the accent do need it. The bytes \xff and \xfe can't
    // occur in UTF-8 at all.
    TarvikAppDocument edges{.name = "Ünïcödé 名前 \xf0\x9f\x90\xb6 \x7f", .accent = "bad \xff\xfe bytes \t\x01"};
    // The numbers probe the formatting. The two step counts are the ends of the 64-bit range; the
    // lower is written as a subtraction because 9223372036854775808 alone doesn't fit a signed
    // literal. 5e-324 is the smallest positive double, -0.0 must keep its sign, and
    // 123456789012345678.0 is stored as 123456789012345680, since doubles of that size lie 16
    // apart. Several kinds appear both with and without their optional members, because leaving
    // one out also changes where the commas fall.
    edges.screens.push_back(TarvikScreenDoc(
        "s1", "Tab \"one\"",
        E::Column{-0.5,
                  {E::Row{0, {}},
                   E::Card{{}},
                   E::HScroll{1e300, {E::Spacer{}, E::Divider{}}},
                   E::Text{S::literal("line\nbreak / slash"), E::Style::heading},
                   E::Button{"Go", everyAction, E::ButtonStyle::destructive},
                   E::Field{"", ""},
                   E::Toggle{"t", "done", "c"},
                   E::List{"c", E::Icon{"star"}, "Nothing yet."},
                   E::Hero{S::state("a"), S::literal(""), S::field("b"), "go", TarvikAction::navigate("x"), "star"},
                   E::Hero{.title = S::literal("bare")},
                   E::Avatar{S::literal("A"), "person", 44.25},
                   E::Avatar{S::literal("B")},
                   E::Badge{S::count("c"), E::Tone::critical},
                   E::Metric{"m", S::literal("1"), "chart"},
                   E::SectionHeader{"t", "more", TarvikAction::none()},
                   E::SectionHeader{"t"},
                   E::RowCard{S::literal("t"), S::literal("s"), S::literal("r"), "x", TarvikAction::back()},
                   E::Chips{{}, "s"},
                   E::Chips{{"a", "ü"}, "s"},
                   E::Picker{{{"a", "b", "c"}, {"d"}}, "s"},
                   E::Picker{{}, "s"},
                   E::Steps{-9223372036854775807 - 1, S::state("s")},
                   E::Steps{9223372036854775807, S::state("s")},
                   E::ProgressBar{S::literal("1"), S::literal("2")},
                   E::ProgressBar{S::literal("1")},
                   E::Gap{5e-324},
                   E::Gap{0.1},
                   E::Gap{-0.0},
                   E::Gap{1e15},
                   E::Gap{123456789012345678.0},
                   E::Illustration{"x", true},
                   E::Notes{"", "", 3},
                   E::Notes{"n", "s"}}},
        "house", false));
    edges.screens.push_back(TarvikScreenDoc("s2", "", E::Column{0, {}}));
    // Records come in three states that must stay distinct: an empty list, no list at all, and a
    // list whose first row has no values.
    edges.collections = {
        {.name = "c",
         .fields = {{"ü", "text"}, {"A", "flag"}},
         .records = std::vector<TarvikRecordRow>{},
         .shared = true,
         .shareID = "ABC"},
        {.name = "d", .fields = {}, .records = std::nullopt, .shared = false},
        {.name = "e",
         .fields = {},
         .records = std::vector<TarvikRecordRow>{{},
                                                 {{"n", TarvikValue::number(2.5e-8)}, {"b", TarvikValue::flag(false)}}},
         .shared = false}};
    edges.initialState = {{"zeta", TarvikValue::number(-3)},
                          {"quote\" back\\ \x01", TarvikValue::text("same \" \\ \n \x1f")},
                          {"broken \xff key", TarvikValue::text("broken \xc3 text")},
                          {"", TarvikValue::flag(true)}};
    edges.pedigree = TarvikPedigree{"CODE", std::nullopt};
    edges.theme = TarvikTheme{.accent = "#FF0000", .ink = "ink", .corner = 12.5};
    edges.tagline = "";
    // A tab, quotes and newlines inside source text need escapes; the second file has both an
    // empty path and empty contents.
    edges.sources = std::vector{TarvikSourceFile("Sources/App.swift", "import SwiftUI\n\tlet x = \"y\"\n"),
                                TarvikSourceFile("", "")};
    edges.platform = "ios";
    edges.icon = "leaf";

    for (const auto& document : {TarvikAppDocument{}, TarvikAppExample::groomingSalon(), edges}) {
        SCOPED_TRACE(document.name);
        EXPECT_EQ(document.encoded(), sortedTree(document));
    }
    const TarvikAppDocument big = tarvik::testing::bigAppDocument();
    // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing both whole texts, as
    // EXPECT_EQ would do.
    EXPECT_TRUE(big.encoded() == sortedTree(big));
}

TEST(AppDocumentJson, EmptyObjectReadsWithDefaultsAndWritesFiveMembers)
{
    // Null for a member that has a default counts as absent, so the accent falls back to "blue".
    // Null in place of the whole document, or of a value in initialState, is refused in the table
    // of bad inputs.
    const auto document = tarvik::json::decode<TarvikAppDocument>(tarvik::json::parse("{\"accent\": null}"));
    EXPECT_EQ(document, (TarvikAppDocument{.name = "", .accent = "blue"}));
    // Both sides are parsed, so this compares content, not layout. Optional members that hold
    // nothing are left out instead of being written as null.
    EXPECT_EQ(tarvik::json::parse(document.encoded()),
              tarvik::json::parse(R"({"accent":"blue","collections":[],"initialState":{},"name":"","screens":[]})"));

    // A screen without an id gets a fresh UUID while it is read: 32 hex digits and 4 hyphens make
    // 36 characters.
    const auto screen = tarvik::json::decode<TarvikScreenDoc>(tarvik::json::parse(R"({"root":{"spacer":{}}})"));
    EXPECT_EQ(screen.id.size(), 36u);
    EXPECT_TRUE(tarvik::Uuid::parse(screen.id));
    // Parsing ignores the case of the digits, so it is the comparison with the printed form that
    // pins the case of the id.
    EXPECT_EQ(screen.id, tarvik::Uuid::parse(screen.id)->string()) << "upper case";
    // Reading the same text twice gives two ids, so screens read without an id don't compare equal
    // between reads.
    EXPECT_NE(screen.id, tarvik::json::decode<TarvikScreenDoc>(tarvik::json::parse(R"({"root":{"spacer":{}}})")).id);
    EXPECT_EQ(screen.largeTitle, true);

    const auto collection = tarvik::json::decode<TarvikCollectionDoc>(tarvik::json::parse(R"({"name":"c"})"));
    // Missing records read as nullopt, not as an empty list, and the next check shows that nullopt
    // is written as no member.
    EXPECT_EQ(collection, (TarvikCollectionDoc{.name = "c", .fields = {}, .records = std::nullopt, .shared = false}));
    EXPECT_EQ(tarvik::json::encode(collection), tarvik::json::parse(R"({"name":"c","fields":{},"shared":false})"));
}

TEST(AppDocumentJson, ReadsValuesBareOrKeyed)
{
    // The JSON type alone picks the kind: "true" in quotes stays text and 1 stays a number, with
    // no cast to a flag. In the keyed form the value is taken from "_0" and the stray "x" is
    // ignored.
    const auto row = tarvik::json::decode<TarvikRecordRow>(
        tarvik::json::parse(R"({"a":"Rex","b":3,"c":true,"d":"true","e":1,"f":{"number":{"_0":2.5,"x":1}}})"));
    EXPECT_EQ(row, (TarvikRecordRow{{"a", TarvikValue::text("Rex")},
                                    {"b", TarvikValue::number(3)},
                                    {"c", TarvikValue::flag(true)},
                                    {"d", TarvikValue::text("true")},
                                    {"e", TarvikValue::number(1)},
                                    {"f", TarvikValue::number(2.5)}}));
    // Writing uses the keyed form even for a value that was read bare, so reading and writing a
    // document again can change its text but not its values.
    EXPECT_EQ(tarvik::json::encode(TarvikValue::text("Rex")), tarvik::json::parse(R"({"text":{"_0":"Rex"}})"));
    EXPECT_EQ(readBack(row), row);
}

TEST(AppDocumentJson, RefusesBadInputsWithKindAndPath)
{
    struct Case {
        const char* name;
        // A pointer to one instantiation of readFailure, which lets a single table cover elements,
        // sources, actions, values and whole documents although each decodes to a different type.
        std::optional<DecodeError> (*read)(std::string_view);
        const char* json;
        Kind kind;
        // Members are joined by dots and array positions stand in brackets, both counted from the
        // value being read. An empty path means that value itself.
        const char* path;
        // A null pointer means the detail isn't compared.
        const char* detail; // fixed descriptions only
    };
    // The count covers only keys the type knows, spelled exactly. {"Column":{}} therefore has none
    // and {"column":{},"row":{}} has two, and both fail with this text.
    const char* keyCount = "Invalid number of keys found, expected one.";
    // The kind tells what went wrong: keyNotFound for an absent required member, valueNotFound for
    // null where a value is needed, typeMismatch for the wrong JSON type, and dataCorrupted for
    // the right type with an unusable content, such as 2.5 steps or the style "Title". A missing
    // member is named at the end of the path, as in "rowCard.action", while a wrong key count
    // stops at the object holding the keys, as in "column._1[1]". Malformed text and 1e400, which
    // is beyond the range of a double, give an empty path.
    const Case cases[] = {
        // elements
        {"element: empty object", readFailure<TarvikElement>, "{}", Kind::typeMismatch, "", keyCount},
        {"element: wrong case", readFailure<TarvikElement>, R"({"Column":{}})", Kind::typeMismatch, "", keyCount},
        {"element: two kinds", readFailure<TarvikElement>, R"({"column":{},"row":{}})", Kind::typeMismatch, "",
         keyCount},
        {"element: bare string", readFailure<TarvikElement>, R"("spacer")", Kind::typeMismatch, "", nullptr},
        {"element: null", readFailure<TarvikElement>, "null", Kind::valueNotFound, "", nullptr},
        {"element: spacer null", readFailure<TarvikElement>, R"({"spacer":null})", Kind::valueNotFound, "spacer",
         nullptr},
        {"element: spacer array", readFailure<TarvikElement>, R"({"spacer":[]})", Kind::typeMismatch, "spacer",
         nullptr},
        {"element: rowCard without action", readFailure<TarvikElement>,
         R"({"rowCard":{"title":{"literal":{"_0":"a"}}}})", Kind::keyNotFound, "rowCard.action", nullptr},
        {"element: button lacks label first", readFailure<TarvikElement>, R"({"button":{"style":"plain"}})",
         Kind::keyNotFound, "button.label", nullptr},
        {"element: style wrong case", readFailure<TarvikElement>,
         R"({"text":{"_0":{"literal":{"_0":"a"}},"style":"Title"}})", Kind::dataCorrupted, "text.style", nullptr},
        {"element: steps 2.5", readFailure<TarvikElement>, R"({"steps":{"count":2.5,"current":{"state":{"_0":"s"}}}})",
         Kind::dataCorrupted, "steps.count", nullptr},
        {"element: lines as text", readFailure<TarvikElement>, R"({"notes":{"placeholder":"","state":"","lines":"3"}})",
         Kind::typeMismatch, "notes.lines", nullptr},
        {"element: tint yes", readFailure<TarvikElement>, R"({"illustration":{"symbol":"x","tint":"yes"}})",
         Kind::typeMismatch, "illustration.tint", nullptr},
        {"element: tint 1", readFailure<TarvikElement>, R"({"illustration":{"symbol":"x","tint":1}})",
         Kind::typeMismatch, "illustration.tint", nullptr},
        {"element: gap under 0", readFailure<TarvikElement>, R"({"gap":{"0":12}})", Kind::keyNotFound, "gap._0",
         nullptr},
        {"element: optional eyebrow a number", readFailure<TarvikElement>,
         R"({"hero":{"title":{"literal":{"_0":"a"}},"eyebrow":3}})", Kind::typeMismatch, "hero.eyebrow", nullptr},
        {"element: bad child", readFailure<TarvikElement>,
         R"({"column":{"spacing":8,"_1":[{"spacer":{}},{"image":{}}]}})", Kind::typeMismatch, "column._1[1]", keyCount},
        // picker options
        {"option: no label", readFailure<TarvikElement::PickerOption>, R"({"detail":"d"})", Kind::keyNotFound, "label",
         nullptr},
        {"option: symbol a number", readFailure<TarvikElement::PickerOption>, R"({"label":"a","symbol":1})",
         Kind::typeMismatch, "symbol", nullptr},
        // sources
        {"source: bare string", readFailure<TarvikSource>, R"("hello")", Kind::typeMismatch, "", nullptr},
        {"source: bare number", readFailure<TarvikSource>, "3", Kind::typeMismatch, "", nullptr},
        {"source: wrong case", readFailure<TarvikSource>, R"({"Literal":{"_0":"a"}})", Kind::typeMismatch, "",
         keyCount},
        {"source: two cases", readFailure<TarvikSource>, R"({"literal":{"_0":"a"},"state":{"_0":"a"}})",
         Kind::typeMismatch, "", keyCount},
        {"source: literal a number", readFailure<TarvikSource>, R"({"literal":{"_0":3}})", Kind::typeMismatch,
         "literal._0", nullptr},
        {"source: countWhere without field", readFailure<TarvikSource>, R"({"countWhere":{"collection":"c"}})",
         Kind::keyNotFound, "countWhere.field", nullptr},
        {"source: countWhere without both", readFailure<TarvikSource>, R"({"countWhere":{}})", Kind::keyNotFound,
         "countWhere.collection", nullptr},
        // actions
        {"action: empty", readFailure<TarvikAction>, "{}", Kind::typeMismatch, "", keyCount},
        {"action: navigate and back", readFailure<TarvikAction>, R"({"navigate":{"screen":"a"},"back":{}})",
         Kind::typeMismatch, "", keyCount},
        {"action: sequence as array", readFailure<TarvikAction>, R"({"sequence":[]})", Kind::typeMismatch, "sequence",
         nullptr},
        {"action: append without fields", readFailure<TarvikAction>, R"({"append":{"collection":"c"}})",
         Kind::keyNotFound, "append.fields", nullptr},
        {"action: setState without to", readFailure<TarvikAction>, R"({"setState":{"key":"k"}})", Kind::keyNotFound,
         "setState.to", nullptr},
        {"action: nested bad source", readFailure<TarvikAction>,
         R"({"sequence":{"_0":[{"back":{}},{"setState":{"key":"k","to":"x"}}]}})", Kind::typeMismatch,
         "sequence._0[1].setState.to", nullptr},
        // values
        {"value: empty object", readFailure<TarvikValue>, "{}", Kind::dataCorrupted, "",
         "a value with no kind and no scalar"},
        {"value: capital Text", readFailure<TarvikValue>, R"({"Text":{"_0":"a"}})", Kind::dataCorrupted, "",
         "a value with no kind and no scalar"},
        {"value: text as string", readFailure<TarvikValue>, R"({"text":"a"})", Kind::typeMismatch, "text", nullptr},
        {"value: number without _0", readFailure<TarvikValue>, R"({"number":{}})", Kind::keyNotFound, "number._0",
         nullptr},
        {"value: array", readFailure<TarvikValue>, "[1]", Kind::typeMismatch, "", nullptr},
        {"value: null", readFailure<TarvikValue>, "null", Kind::valueNotFound, "", nullptr},
        // theme
        {"theme: a string", readFailure<TarvikTheme>, R"("3B82F6")", Kind::typeMismatch, "", nullptr},
        {"theme: an array", readFailure<TarvikTheme>, "[]", Kind::typeMismatch, "", nullptr},
        // screens and collections
        {"screen: no root", readFailure<TarvikScreenDoc>, R"({"id":"a","title":"b"})", Kind::keyNotFound, "root",
         nullptr},
        {"screen: largeTitle text", readFailure<TarvikScreenDoc>, R"({"root":{"spacer":{}},"largeTitle":"yes"})",
         Kind::typeMismatch, "largeTitle", nullptr},
        {"collection: no name", readFailure<TarvikCollectionDoc>, R"({"fields":{}})", Kind::keyNotFound, "name",
         nullptr},
        {"collection: null row member", readFailure<TarvikCollectionDoc>, R"({"name":"c","records":[{"a":null}]})",
         Kind::valueNotFound, "records[0].a", nullptr},
        // documents
        {"document: not JSON", readFailure<TarvikAppDocument>, "{", Kind::dataCorrupted, "", nullptr},
        {"document: an array", readFailure<TarvikAppDocument>, "[]", Kind::typeMismatch, "", nullptr},
        {"document: null", readFailure<TarvikAppDocument>, "null", Kind::valueNotFound, "", nullptr},
        {"document: accent 3", readFailure<TarvikAppDocument>, R"({"accent":3})", Kind::typeMismatch, "accent",
         nullptr},
        {"document: screens an object", readFailure<TarvikAppDocument>, R"({"screens":{}})", Kind::typeMismatch,
         "screens", nullptr},
        {"document: initial state null", readFailure<TarvikAppDocument>, R"({"initialState":{"k":null}})",
         Kind::valueNotFound, "initialState.k", nullptr},
        {"document: 1e400", readFailure<TarvikAppDocument>, R"({"initialState":{"k":1e400}})", Kind::dataCorrupted, "",
         nullptr},
        {"document: deep failure", readFailure<TarvikAppDocument>,
         R"({"screens":[{"root":{"spacer":{}}},{"root":{"card":{"_0":[{"gap":{"_0":"x"}}]}}}]})", Kind::typeMismatch,
         "screens[1].root.card._0[0].gap._0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = c.read(c.json);
        // ASSERT is needed because the lines below dereference the optional; it ends the whole
        // test, so later cases don't run after a case that reads without error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind) << error->what();
        EXPECT_EQ(error->path, c.path);
        if (c.detail) {
            EXPECT_EQ(error->detail, c.detail);
        }
    }
}

TEST(AppDocumentJson, ReadsWhatTheStrictRulesAllow)
{
    // Unknown keys beside the one known kind are ignored. Children sit under "_1" because an
    // unnamed member is keyed by its position, and "spacing" holds position 0.
    EXPECT_EQ(tarvik::json::decode<TarvikElement>(tarvik::json::parse(R"({"column":{"spacing":8,"_1":[]},"note":1})")),
              TarvikElement(E::Column{8, {}}));
    // 3.0 is accepted for an integer because it has no fraction; 2.5 in the same place is refused
    // as dataCorrupted.
    EXPECT_EQ(tarvik::json::decode<TarvikElement>(
                  tarvik::json::parse(R"({"steps":{"count":3.0,"current":{"state":{"_0":"s"}}}})")),
              TarvikElement(E::Steps{3, S::state("s")}));
    // Null for an optional member reads as unset, yet a wrong type there, such as the eyebrow 3 in
    // the table above, is still an error.
    EXPECT_EQ(tarvik::json::decode<TarvikElement>(
                  tarvik::json::parse(R"({"hero":{"title":{"literal":{"_0":"a"}},"eyebrow":null,"colour":"red"}})")),
              TarvikElement(E::Hero{.title = S::literal("a")}));
    // "Navigate" with a capital isn't a known key, so just one kind is left and the action reads
    // as back. With "navigate" spelled correctly the same object would be refused for having two.
    EXPECT_EQ(tarvik::json::decode<TarvikAction>(tarvik::json::parse(R"({"back":{},"Navigate":{}})")),
              TarvikAction::back());
    EXPECT_EQ(tarvik::json::decode<TarvikSource>(tarvik::json::parse(R"({"state":{"_0":"k"},"extra":1})")),
              S::state("k"));
    // Unset optional members are left out on writing, both here and for the avatar below.
    EXPECT_EQ(tarvik::json::encode(TarvikElement::PickerOption{"a"}), tarvik::json::parse(R"({"label":"a"})"));
    EXPECT_EQ(tarvik::json::encode(TarvikElement(E::Avatar{S::literal("A")})),
              tarvik::json::parse(R"({"avatar":{"_0":{"literal":{"_0":"A"}}}})"));
}

TEST(AppDocumentJson, EveryKindReadsBackEqual)
{
    // Sequences hold sequences, one of them empty, and countWhere gets two empty names: an empty
    // string is still a present value, so it must not read as a missing key.
    const TarvikAction nested = TarvikAction::sequence(
        {TarvikAction::sequence({TarvikAction::back()}), TarvikAction::sequence({}), TarvikAction::Append{"c", {}},
         TarvikAction::ToggleField{"c", "f"}, TarvikAction::DeleteCurrent{"c"}, TarvikAction::ClearState{{}},
         TarvikAction::SetState{"k", S::countWhere("", "")}});
    const std::vector<TarvikElement> kinds{
        E::Row{0, {}},
        E::Button{"", nested, E::ButtonStyle::destructive},
        E::Field{"", ""},
        E::Toggle{"", "", ""},
        E::List{"c", E::Icon{"x"}, ""},
        E::Hero{S::state("a"), S::literal(""), S::field("b"), "go", TarvikAction::navigate("x"), "star"},
        E::Avatar{S::literal("A"), "person", 44},
        E::Badge{S::count("c"), E::Tone::critical},
        E::Metric{"m", S::literal("1")},
        E::SectionHeader{"t", "more", TarvikAction::none()},
        E::RowCard{S::literal("t"), S::literal("s"), S::literal("r"), "x", TarvikAction::none()},
        E::Chips{{}, "s"},
        E::Picker{{{"a", "b", "c"}, {"d"}}, "s"},
        E::ProgressBar{S::literal("1"), S::literal("2")},
        E::Illustration{"x", false},
        E::Notes{"", "", 3},
    };
    // Wrapping the list in one container sends all of these kinds through a single round trip, and
    // == then compares them recursively.
    const TarvikElement all = E::HScroll{2, kinds};
    EXPECT_EQ(readBack(all), all);
}

TEST(AppDocumentJson, NonFiniteNumbersFailToWriteWithTheirPath)
{
    // JSON has no notation for infinity or NaN, so encoded() throws and names the number it can't
    // write, using the same path notation as read errors.
    TarvikAppDocument document{.name = "", .accent = "blue"};
    document.screens.push_back(TarvikScreenDoc("s", "", E::Column{8, {E::Spacer{}, E::Gap{INFINITY}}}));
    const auto error = tarvik::testing::errorOf<TarvikAppDocumentEncodingError>([&] { document.encoded(); });
    ASSERT_TRUE(error);
    // The spacer is child 0 and the gap child 1, hence "_1[1]": the first 1 is the member's
    // position in the column, the second the index in its array.
    EXPECT_EQ(error->path, "screens[0].root.column._1[1].gap._0");

    // The path of a value includes its kind and "_0", because it follows the keyed form in which
    // the value would be written.
    TarvikAppDocument stateNan{.name = "", .accent = "blue", .initialState = {{"k", TarvikValue::number(NAN)}}};
    EXPECT_EQ(tarvik::testing::errorOf<TarvikAppDocumentEncodingError>([&] { stateNan.encoded(); })->path,
              "initialState.k.number._0");
}

// Documents are outside input, and everything that reads, writes, compares or draws them recurses.
TEST(AppDocumentJson, RefusesTreesNestedTooDeeply)
{
    // Wraps a spacer in `depth` columns, so columns(0) is the bare spacer and in columns(64) the
    // spacer lies 64 containers deep, the deepest place still allowed.
    const auto columns = [](int depth) {
        std::string json = R"({"spacer":{}})";
        for (int i = 0; i < depth; ++i)
            json = R"({"column":{"spacing":0,"_1":[)" + json + "]}}";
        return json;
    };
    const auto sequences = [](int depth) {
        std::string json = R"({"none":{}})";
        for (int i = 0; i < depth; ++i)
            json = R"({"sequence":{"_0":[)" + json + "]}}";
        return json;
    };
    EXPECT_NO_THROW(tarvik::json::decode<TarvikElement>(tarvik::json::parse(columns(64))));
    EXPECT_NO_THROW(tarvik::json::decode<TarvikAction>(tarvik::json::parse(sequences(64))));

    // One column more puts the spacer at depth 65. Each column adds one "_1[0]" to the path, so 65
    // brackets show that the refusal falls on the spacer itself and not on a container around it.
    const auto deepElement = readFailure<TarvikElement>(columns(65));
    ASSERT_TRUE(deepElement);
    EXPECT_EQ(deepElement->kind, Kind::dataCorrupted);
    EXPECT_EQ(std::count(deepElement->path.begin(), deepElement->path.end(), '['), 65) << "at the element's own path";
    EXPECT_NE(deepElement->detail.find("nested too deeply"), std::string::npos);

    // Actions have the same limit: 64 nested sequences read, and the 65th makes the innermost
    // action fail.
    const auto deepAction = readFailure<TarvikAction>(sequences(65));
    ASSERT_TRUE(deepAction);
    EXPECT_EQ(deepAction->kind, Kind::dataCorrupted);
    EXPECT_NE(deepAction->detail.find("nested too deeply"), std::string::npos);

    // A list's row template counts as one container deeper.
    std::string lists = R"({"spacer":{}})";
    // A row is a single element and not an array, so no list in this chain has a children array to
    // count; the 65 levels come from the row templates alone.
    for (int i = 0; i < 65; ++i)
        lists = R"({"list":{"collection":"c","emptyText":"","row":)" + lists + "}}";
    EXPECT_EQ(readFailure<TarvikElement>(lists)->kind, Kind::dataCorrupted);
}

} // namespace
