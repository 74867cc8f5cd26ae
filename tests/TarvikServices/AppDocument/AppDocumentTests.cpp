/*
 * Checks the model that describes an app as data: values, elements, actions, screens and the
 * document that holds them. Small helpers build elements and screens, and the tests look at what
 * follows from them: conversions between kinds of value, the tabs, the large title flag, the order
 * of a walk, and equality with matching hashes. Elements are variants reached through kind(), and
 * copies of an element share one tree.
 */
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using E = TarvikElement;
using S = TarvikSource;

TarvikElement hero()
{
    return E::Hero{.title = S::literal("Hello")};
}

TarvikElement caption(std::string words)
{
    return E::Text{S::literal(std::move(words)), E::Style::caption};
}

// The title is empty and the root a plain caption, because the tab test depends on ids and tab
// icons.
TarvikScreenDoc screenWithTab(std::string id, std::optional<std::string> tabIcon)
{
    return TarvikScreenDoc(std::move(id), "", caption("x"), std::move(tabIcon));
}

TEST(TarvikValue, ConvertsBetweenTextNumberAndFlag)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TextCase {
        TarvikValue value;
        std::string text;
    };
    // Whole numbers are written without a fraction, and negative zero without its sign. Fifteen
    // nines still come out as digits, while one more, 1e15, switches to an exponent.
    const TextCase texts[] = {
        {TarvikValue::number(3.0), "3"},
        {TarvikValue::number(-0.0), "0"},
        {TarvikValue::number(-12), "-12"},
        {TarvikValue::number(2.5), "2.5"},
        {TarvikValue::number(999999999999999.0), "999999999999999"},
        {TarvikValue::number(1e15), "1e+15"},
        {TarvikValue::number(0.1), "0.1"},
        {TarvikValue::flag(true), "true"},
        {TarvikValue::text("Biscuit"), "Biscuit"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.asText(), c.text);
        // Text and flags are left out, since a text such as "Biscuit" has no number to come back
        // to. Negative zero passes although it is written as "0", because the two zeros compare
        // equal.
        if (std::holds_alternative<double>(c.value.payload)) {
            EXPECT_EQ(TarvikValue::text(c.text).asNumber(), c.value.asNumber()) << "reads back as the same number";
        }
    }

    struct NumberCase {
        std::string text;
        double number;
    };
    // The whole text has to be a number: a blank at either end, a decimal comma or an inner NUL
    // gives 0, and so does 1e999, which is too large for a double. Hexadecimal and "inf" are
    // accepted. The NUL case is split into two literals because "\02" would be read as one octal
    // escape, and its length of 3 keeps the digit after the NUL.
    const NumberCase numbers[] = {
        {"42", 42},
        {"4.5e1", 45},
        {"-7", -7},
        {"0x1A", 26},
        {"inf", INFINITY},
        {" 42", 0},
        {"42 ", 0},
        {"", 0},
        {"abc", 0},
        {"1e999", 0},
        {"4,5", 0},
        {std::string("4\0"
                     "2",
                     3),
         0},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TarvikValue::text(c.text).asNumber(), c.number);
    }
    // NaN is unequal to itself, so it can't be a row in the table above, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(TarvikValue::text("nan").asNumber()));
    EXPECT_EQ(TarvikValue::flag(true).asNumber(), 1);

    struct FlagCase {
        TarvikValue value;
        bool flag;
    };
    // A number is false when it is zero of either sign, so NaN is true. Of the texts, the empty
    // one and the exact "false" are false, while "False", "0" and "no" are true. This differs from
    // UserDefaults, where a stored "no" reads as false.
    const FlagCase flags[] = {
        {TarvikValue::number(0), false},    {TarvikValue::number(-0.0), false}, {TarvikValue::number(0.5), true},
        {TarvikValue::number(nan), true},   {TarvikValue::text(""), false},     {TarvikValue::text("false"), false},
        {TarvikValue::text("False"), true}, {TarvikValue::text("0"), true},     {TarvikValue::text("no"), true},
    };
    for (const auto& c : flags) {
        SCOPED_TRACE(c.value.asText());
        EXPECT_EQ(c.value.asFlag(), c.flag);
    }
}

TEST(TarvikAppDocument, FindsTabsAndScreens)
{
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> tabIcons;
        std::vector<std::string> tabs;
    };
    // Tabs need at least two tabbed screens. In "two of five" the screens are s0 to s4 with icons
    // at 1 and 3, so the tabs are s1 and s3, in screen order. An empty icon counts as missing,
    // which leaves the third case with one tabbed screen and therefore no tabs.
    const Case cases[] = {
        {"one tabbed screen gives no tabs", {"house", std::nullopt, std::nullopt}, {}},
        {"two of five", {std::nullopt, "house", std::nullopt, "gear", std::nullopt}, {"s1", "s3"}},
        {"an empty tab icon is none", {"house", "", std::nullopt}, {}},
        {"no screens", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TarvikAppDocument document{.name = "", .accent = "blue"};
        for (std::size_t i = 0; i < c.tabIcons.size(); ++i)
            document.screens.push_back(screenWithTab("s" + std::to_string(i), c.tabIcons[i]));
        std::vector<std::string> tabs;
        for (const auto& tab : document.tabScreens())
            tabs.push_back(tab.id);
        EXPECT_EQ(tabs, c.tabs);
    }

    TarvikAppDocument document{
        .name = "", .accent = "blue", .screens = {screenWithTab("a", {}), screenWithTab("b", {})}};
    document.screens[1].title = "second";
    // This second "b" has an empty title, so the title tells which of the two the lookup found.
    document.screens.push_back(screenWithTab("b", {}));
    EXPECT_EQ(document.screen("b")->title, "second") << "the first of two with the same id";
    EXPECT_EQ(document.screen("B"), nullptr);
    EXPECT_EQ(document.firstScreen()->id, "a");
    EXPECT_EQ(TarvikAppDocument{}.firstScreen(), nullptr);
}

TEST(TarvikScreenDoc, LargeTitleFollowsAnOpeningHero)
{
    struct Case {
        const char* name;
        TarvikElement root;
        bool largeTitle;
    };
    // The flag follows from what the screen opens with: the first child is followed down through
    // columns and cards, and a hero found there turns the large title off. The hero inside a row
    // or a list doesn't count, and an empty column has no first child, so these keep it on.
    const Case cases[] = {
        {"a hero", hero(), false},
        {"a column's card's hero", E::Column{8, {E::Card{{hero(), caption("a")}}}}, false},
        {"a row holding a hero", E::Row{8, {hero()}}, true},
        {"an empty column", E::Column{8, {}}, true},
        {"a hero second in a column", E::Column{8, {caption("a"), hero()}}, true},
        {"a list whose row is a hero", E::List{"c", hero(), ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TarvikScreenDoc("s", "", c.root).largeTitle, c.largeTitle);
    }
    EXPECT_EQ(TarvikScreenDoc("s", "", hero(), std::nullopt, true).largeTitle, true) << "a given flag stays";
}

TEST(TarvikAppDocument, WalksEachElementBeforeItsChildren)
{
    const TarvikElement rowCard = E::RowCard{.title = S::field("name"), .action = TarvikAction::none()};
    const TarvikAppDocument document{
        .name = "",
        .accent = "blue",
        .screens = {TarvikScreenDoc("one", "", E::Column{8, {caption("a"), E::List{"items", rowCard, ""}}}),
                    TarvikScreenDoc("two", "", E::Card{{E::HScroll{4, {E::Spacer{}}}, E::Divider{}}})},
    };
    std::vector<std::string> visits;
    // Records a parent before its children and siblings in their given order. The list's row is
    // visited once, as a child of the list, since a walk sees the document and no records.
    document.walk([&](const TarvikScreenDoc& screen, const TarvikElement& element) {
        visits.push_back(screen.id + ":" +
                         std::string(std::visit([](const auto& kind) { return kind.caseName; }, element.kind())));
    });
    EXPECT_EQ(visits, (std::vector<std::string>{"one:column", "one:text", "one:list", "one:rowCard", "two:card",
                                                "two:hscroll", "two:spacer", "two:divider"}));
}

TEST(TarvikAppDocument, ComparesAndHashesByValue)
{
    const std::hash<TarvikAppDocument> hash;
    TarvikAppDocument a{
        .name = "A", .accent = "blue", .initialState = {{"x", TarvikValue::number(1)}, {"y", TarvikValue::text("")}}};
    TarvikAppDocument b{
        .name = "A", .accent = "blue", .initialState = {{"y", TarvikValue::text("")}, {"x", TarvikValue::number(1)}}};
    EXPECT_EQ(a, b) << "state order plays no part";
    EXPECT_EQ(hash(a), hash(b));

    b.tagline = "";
    EXPECT_NE(a, b) << "an empty tagline is not an absent one";

    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bits would
    // break the rule that equal values hash alike.
    const TarvikElement gapZero = E::Gap{0.0};
    const TarvikElement gapNegativeZero = E::Gap{-0.0};
    EXPECT_EQ(gapZero, gapNegativeZero);
    EXPECT_EQ(std::hash<TarvikElement>()(gapZero), std::hash<TarvikElement>()(gapNegativeZero));
    const TarvikElement gapNan = E::Gap{std::nan("")};
    EXPECT_NE(gapNan, gapNan) << "not a number equals nothing, itself included";
    EXPECT_NE(TarvikElement(E::Spacer{}), TarvikElement(E::Divider{}));
    EXPECT_NE(TarvikElement(E::Column{8, {caption("a"), caption("b")}}),
              TarvikElement(E::Column{8, {caption("b"), caption("a")}}));
    EXPECT_NE(S::count("c"), S::countWhere("c", ""));
    // Unequal values may share a hash in general. This pair checks that the kind of source goes
    // into it and not just the name "x".
    EXPECT_NE(std::hash<TarvikSource>()(S::field("x")), std::hash<TarvikSource>()(S::state("x")));

    // The fields of an append are keyed by name, so the order they are given in plays no part. The
    // names in ClearState are compared in order.
    const TarvikAction appendXY = TarvikAction::Append{"c", {{"x", S::literal("1")}, {"y", S::literal("2")}}};
    const TarvikAction appendYX = TarvikAction::Append{"c", {{"y", S::literal("2")}, {"x", S::literal("1")}}};
    EXPECT_EQ(appendXY, appendYX);
    EXPECT_EQ(std::hash<TarvikAction>()(appendXY), std::hash<TarvikAction>()(appendYX));
    EXPECT_NE(TarvikAction(TarvikAction::ClearState{{"a", "b"}}), TarvikAction(TarvikAction::ClearState{{"b", "a"}}));
}

TEST(TarvikAppDocument, CopiesShareElementTrees)
{
    const TarvikElement tree = E::Column{8, {caption("a")}};
    const TarvikElement copy = tree;
    // The same address shows that the copy refers to the original tree and not to a duplicate of
    // it.
    EXPECT_EQ(&tree.kind(), &copy.kind());
}

} // namespace
