/*
 * Checks the lenient reader, which mends or drops what the strict reader refuses and then goes on.
 * A value of the wrong type is cast where a cast makes sense, a positional key may move under a
 * missing name, and an array item that can't be mended is dropped while its neighbours stay. When
 * that doesn't lead to a readable document, the caller gets the strict reader's first error, not
 * the one at which the repair ended. Most cases put their element texts into a one-screen document
 * and compare the children left in its root column.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/DocumentRepair.hpp"

#include "Support/ErrorOf.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::json::DecodeError;
using E = TarvikElement;
using S = TarvikSource;

// A document of one screen whose root column holds `children` (JSON element texts).
std::string withChildren(const std::string& children)
{
    // The children are pasted in as they stand, so callers supply the commas between them; an
    // empty string gives a column without children.
    return R"({"name":"N","screens":[{"id":"s","root":{"column":{"spacing":8,"_1":[)" + children + "]}}}]}";
}

// The reference points into the document, which must outlive it. A root that isn't a column, or an
// index past the end, throws.
const TarvikElement& rootChild(const TarvikAppDocument& document, std::size_t index)
{
    return std::get<E::Column>(document.screens.at(0).root.kind()).children.at(index);
}

std::size_t childCount(const TarvikAppDocument& document)
{
    return std::get<E::Column>(document.screens.at(0).root.kind()).children.size();
}

TarvikElement text(S source)
{
    return E::Text{std::move(source), E::Style::body};
}

TEST(DocumentRepair, MendsWhatModelsUsuallyGetWrong)
{
    struct Case {
        const char* name;
        std::string children;
        // Empty means that the repair is expected to fail, not that the column ends up empty.
        std::vector<TarvikElement> expected;
    };
    const TarvikElement spacer = E::Spacer{};
    // Casts to a flag ignore blanks and case, and a number other than 0 counts as true. Text cast
    // to an integer loses its fraction towards zero: "12.9" gives 12 and "-12.9" gives -12, not
    // -13. In the last case, dropping the image moves the photo to index 0, where it fails at the
    // path just handled, and the repair gives up.
    const Case cases[] = {
        {"bare text for a source", R"({"text":{"_0":"Hello","style":"body"}})", {text(S::literal("Hello"))}},
        {"bare number for a source", R"({"text":{"_0":3,"style":"body"}})", {text(S::literal("3"))}},
        {"bare fraction for a source", R"({"text":{"_0":2.5,"style":"body"}})", {text(S::literal("2.5"))}},
        {"bare flag for a source", R"({"text":{"_0":false,"style":"body"}})", {text(S::literal("false"))}},
        {"literal object for a text", R"({"icon":{"_0":{"literal":{"_0":"star"}}}})", {E::Icon{"star"}}},
        {"yes as a flag", R"({"illustration":{"symbol":"x","tint":" YES "}})", {E::Illustration{"x", true}}},
        {"off as a flag", R"({"illustration":{"symbol":"x","tint":"\toff "}})", {E::Illustration{"x", false}}},
        {"empty text as a flag", R"({"illustration":{"symbol":"x","tint":""}})", {E::Illustration{"x", false}}},
        {"2 as a flag", R"({"illustration":{"symbol":"x","tint":2}})", {E::Illustration{"x", true}}},
        {"0 as a flag", R"({"illustration":{"symbol":"x","tint":0}})", {E::Illustration{"x", false}}},
        {"text 12 as a number", R"({"gap":{"_0":" 12 "}})", {E::Gap{12}}},
        {"text 12.9 as an integer",
         R"({"steps":{"count":"12.9","current":{"state":{"_0":"s"}}}})",
         {E::Steps{12, S::state("s")}}},
        {"text -12.9 as an integer",
         R"({"steps":{"count":"-12.9","current":{"state":{"_0":"s"}}}})",
         {E::Steps{-12, S::state("s")}}},
        {"_0 moved under the missing name",
         R"({"field":{"placeholder":"Name","_0":"name"}})",
         {E::Field{"Name", "name"}}},
        {"the smallest positional key moves",
         R"({"field":{"placeholder":"P","_1":"wrong","_0":"right"}})",
         {E::Field{"P", "right"}}},
        {"_0 and _1 for two names: the element goes",
         R"({"toggle":{"_0":"L","_1":"f","collection":"c"}},{"spacer":{}})",
         {spacer}},
        {"letters for a number: the element goes", R"({"gap":{"_0":"wide"}},{"spacer":{}})", {spacer}},
        {"an unknown kind goes", R"({"image":{}},{"spacer":{}})", {spacer}},
        {"two failing neighbours: the second stays unread", R"({"image":{}},{"photo":{}},{"spacer":{}})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = withChildren(c.children);
        if (c.expected.empty()) {
            const auto error = tarvik::testing::errorOf<DecodeError>([&] { TarvikDocumentRepair::decode(json); });
            ASSERT_TRUE(error);
            // The strict reader run on the same text supplies the expected error, so the case
            // needs no path of its own.
            const auto first = tarvik::testing::errorOf<DecodeError>(
                [&] { tarvik::json::decode<TarvikAppDocument>(tarvik::json::parse(json)); });
            EXPECT_EQ(error->path, first->path) << "the caller gets the first error";
            EXPECT_EQ(error->kind, first->kind);
            continue;
        }
        const auto document = TarvikDocumentRepair::decode(json);
        // ASSERT on the count comes first, because the loop below indexes the children by the
        // expected list.
        ASSERT_EQ(childCount(document), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(rootChild(document, i), c.expected[i]);
    }
}

TEST(DocumentRepair, GivesTheFirstErrorWhenNothingHelps)
{
    struct Case {
        const char* name;
        std::string json;
        const char* path;
    };
    // Dropping needs an array around the failing value, so "accent" at the top level can't be
    // removed. In the last case the screen can be dropped, but then "icon" fails with no array
    // around it, and the error returned is still the earlier one inside the screen.
    const Case cases[] = {
        {"not JSON", "{\"name\": ", ""},
        {"a top-level string", "\"Habits\"", ""},
        {"an accent no cast mends, no array around it", R"({"accent":[]})", "accent"},
        {"a number too large for a double", R"({"initialState":{"k":1e400}})", ""},
        {"a source fixed once, then its screen dropped",
         R"({"screens":[{"root":{"text":{"_0":{"nope":1},"style":"body"}}}],"icon":[]})", "screens[0].root.text._0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = tarvik::testing::errorOf<DecodeError>([&] { TarvikDocumentRepair::decode(c.json); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path, c.path);
    }
    EXPECT_EQ(tarvik::testing::errorOf<DecodeError>([] { TarvikDocumentRepair::decode("{\"name\": "); })->kind,
              DecodeError::Kind::dataCorrupted);
}

TEST(DocumentRepair, DropsWhatNestsTooDeeply)
{
    // The root column is one container itself, so card 64 lies at depth 64 and card 65 is one too
    // deep. Removing card 65 from its parent's array leaves card 64 empty.
    std::string deep = R"({"spacer":{}})";
    for (int i = 0; i < 65; ++i)
        deep = R"({"card":{"_0":[)" + deep + "]}}";
    std::string sequence = R"({"none":{}})";
    for (int i = 0; i < 65; ++i)
        sequence = R"({"sequence":{"_0":[)" + sequence + "]}}";
    const auto document = TarvikDocumentRepair::decode(withChildren(
        deep + R"(,{"button":{"label":"Go","style":"plain","action":)" + sequence + R"(}},{"divider":{}})"));
    ASSERT_EQ(childCount(document), 3u) << "only the innermost card and action go";
    EXPECT_EQ(rootChild(document, 2), TarvikElement(E::Divider{}));
    const TarvikElement* inner = &rootChild(document, 0);
    int depth = 0;
    // children() gives null for a kind that holds none. Here the walk ends at the empty card
    // instead: each card adds one, so cards 1 to 64 make 64.
    while (const auto* children = inner->children()) {
        ++depth;
        if (children->empty())
            break;
        inner = &children->front();
    }
    EXPECT_EQ(depth, 64);
}

TEST(DocumentRepair, StopsAtTheRoundLimit)
{
    // Each bare text needs one round of its own; the limit lets 200 through and no more.
    const auto texts = [](int count) {
        std::string children;
        for (int i = 0; i < count; ++i)
            children += std::string(i ? "," : "") + R"({"text":{"_0":"t","style":"body"}})";
        return withChildren(children);
    };
    EXPECT_EQ(childCount(TarvikDocumentRepair::decode(texts(TarvikDocumentRepair::maximumRepairs))), 200u);
    // With 201 bare texts one is still unread when the rounds run out, and the result is an error,
    // not a partly mended document.
    EXPECT_TRUE(tarvik::testing::errorOf<DecodeError>([&] { TarvikDocumentRepair::decode(texts(201)); }));
}

TEST(TarvikAppDocument, DecodedIsTheRepairingReader)
{
    // The strict reader refuses a bare string as a source, so reading "Hi" as a literal shows that
    // decoded() takes the repairing route.
    const auto document = TarvikAppDocument::decoded(withChildren(R"({"text":{"_0":"Hi","style":"body"}})"));
    EXPECT_EQ(rootChild(document, 0), text(S::literal("Hi")));
}

} // namespace
