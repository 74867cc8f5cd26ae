/*
 * Builds app documents for tests of the running app. Two small helpers wrap the elements that
 * tests write most, and one function assembles a full document with screens, a collection, initial
 * state and a theme. Its parts depend on each other by name: actions lead to screen ids, lists and
 * counts name a collection, and inputs name keys of the state. Tests look up its labels and
 * measure its elements, so changing a text, a number or the order of elements here can change what
 * they find.
 */
#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <optional>
#include <string>

namespace tarvik::testing::appRuntime {

using E = TarvikElement;
using S = TarvikSource;
using A = TarvikAction;

// Takes the text by value and moves it on, so a temporary string is not copied. Body is the style
// when none is named.
inline TarvikElement literalText(std::string literal, E::Style style = E::Style::body)
{
    return E::Text{S::literal(std::move(literal)), style};
}

// A list of children in braces is copied into the vector once; a caller with a long vector can
// move it in.
inline TarvikElement column(double spacing, std::vector<TarvikElement> children)
{
    return E::Column{spacing, std::move(children)};
}

// A document holding every element kind with every style, tone and button style, in three
// screens: "display" (layout and display kinds), "controls" and "choices".
inline TarvikAppDocument everyKind(TarvikTheme::Ground ground = TarvikTheme::Ground::wash,
                                   TarvikTheme::Typeface typeface = TarvikTheme::Typeface::rounded)
{
    // Each text is named after its own style, such as "number text", so a test can find the one
    // drawn in a given style.
    std::vector<TarvikElement> styles;
    for (const auto style : {E::Style::eyebrow, E::Style::title, E::Style::heading, E::Style::body, E::Style::caption,
                             E::Style::number, E::Style::display})
        styles.push_back(literalText(std::string(tarvik::rawName(style)) + " text", style));
    // The tones keep this order, because the rows of the display screen pick the badges by index:
    // the first three, then the last two.
    std::vector<TarvikElement> badges;
    for (const auto tone : {E::Tone::neutral, E::Tone::accent, E::Tone::positive, E::Tone::warning, E::Tone::critical})
        badges.push_back(E::Badge{S::literal(std::string(tarvik::rawName(tone))), tone});
    // One card serves for all three places in the horizontal scroll; elements are values, so each
    // place holds its own copy.
    const TarvikElement featured = E::Card{{E::Icon{"scissors"}, literalText("Full groom", E::Style::heading),
                                            E::Badge{S::literal("new"), E::Tone::accent}}};
    // Optional parts appear in several forms on purpose. One avatar has neither symbol nor size,
    // one has both, and one has an empty symbol, which is not the same as none. The two metrics
    // count the tasks below: two records in all, one of them done. One illustration names a symbol
    // that should not exist, to run the path for unknown names.
    TarvikScreenDoc display(
        "display", "Display",
        column(14, {
                       E::Hero{.eyebrow = S::literal("Good morning"),
                               .title = S::literal("Every kind, drawn"),
                               .subtitle = S::literal("A fixture of the running app"),
                               .actionLabel = "Start",
                               .action = A::navigate("controls"),
                               .symbol = "sparkles"},
                       column(4, styles),
                       E::Row{8,
                              {E::Icon{"star.fill"}, E::Avatar{S::literal("ada lovelace byron"), std::nullopt, {}},
                               E::Avatar{S::literal("x"), "dog.fill", 36.0}, E::Spacer{},
                               E::Avatar{S::literal("Dana"), "", 30.0}}},
                       E::Row{6, {badges[0], badges[1], badges[2]}},
                       E::Row{6, {badges[3], badges[4]}},
                       E::HScroll{12, {featured, featured, featured}},
                       E::Card{{literalText("Inside a card", E::Style::heading), E::Divider{}, E::Gap{6},
                                literalText("below the gap", E::Style::caption)}},
                       E::Row{12,
                              {E::Metric{"Open", S::count("tasks"), "list.bullet"},
                               E::Metric{"Done", S::countWhere("tasks", "done"), std::nullopt}}},
                       E::Row{12, {E::Illustration{"leaf.fill", true}, E::Illustration{"no.such.symbol", false}}},
                   }));
    // A button's title is the raw name of its style, which is how tests find it. The buttons carry
    // no action, so a tap on one leaves the screen as it is.
    std::vector<TarvikElement> buttons;
    for (const auto style : {E::ButtonStyle::primary, E::ButtonStyle::secondary, E::ButtonStyle::plain,
                             E::ButtonStyle::destructive, E::ButtonStyle::soft})
        buttons.push_back(E::Button{std::string(tarvik::rawName(style)), A::none(), style});
    // The two lists cover both outcomes. "tasks" names the collection below and repeats its card
    // for each record, where the toggle and the button act on the record of their row. "missing"
    // names no collection of this document, so its empty text is shown and its row is not drawn.
    TarvikScreenDoc controls(
        "controls", "Controls",
        column(14, {
                       E::SectionHeader{.title = "Buttons", .actionLabel = "See all", .action = A::navigate("choices")},
                       column(10, buttons),
                       E::SectionHeader{.title = "No link"},
                       E::RowCard{.title = S::literal("Row card"),
                                  .subtitle = S::literal("with a subtitle"),
                                  .trailing = S::literal("$12"),
                                  .symbol = "calendar",
                                  .action = A::navigate("choices")},
                       E::RowCard{.title = S::literal("Plain row card"), .action = A::none()},
                       E::Field{"Your name", "name"},
                       E::Notes{"Anything else?", "notes", std::nullopt},
                       E::List{"tasks",
                               E::Card{{E::Toggle{"", "done", "tasks"},
                                        E::Button{"Remove", A::DeleteCurrent{"tasks"}, E::ButtonStyle::plain}}},
                               "Nothing here"},
                       E::List{"missing", literalText("never drawn"), "No rows in this list yet"},
                   }));
    // The picker's options vary in what they leave out: the second has an empty detail and no
    // symbol, the third an empty symbol. The bars differ in how their share is found: 30 of a
    // total of 120 is a quarter, while 0.5 without a total is already the share.
    TarvikScreenDoc choices("choices", "Choices",
                            column(14, {
                                           E::Chips{{"Bath", "Full groom", "Specialty"}, "filter"},
                                           E::Picker{{{"Bubble Bath", "60 min", "drop.fill"},
                                                      {"Spa Deluxe", std::string(), std::nullopt},
                                                      {"Full groom", "120 min", ""}},
                                                     "service"},
                                           E::Steps{4, S::literal("2")},
                                           E::ProgressBar{S::literal("30"), S::literal("120")},
                                           E::ProgressBar{S::literal("0.5"), std::nullopt},
                                       }));
    TarvikAppDocument document;
    document.name = "Every kind";
    // The order matters: the first screen is the one an app opens on with an empty path, so
    // "display" is the root. The other two are reached by their ids, which the navigate actions
    // above use.
    document.screens = {display, controls, choices};
    // The second record has no "done" value at all, so counting and toggling also meet a field
    // that was never set. Only the first record counts as done.
    document.collections = {TarvikCollectionDoc{
        .name = "tasks",
        .fields = {{"title", "text"}, {"done", "flag"}},
        .records = std::vector<TarvikRecordRow>{{{"title", TarvikValue::text("Walk the dog")},
                                                 {"done", TarvikValue::flag(true)}},
                                                {{"title", TarvikValue::text("Buy treats")}}},
        .shared = false,
    }};
    // The value equals the title of the picker's second option, so that screen starts with a
    // choice made. "filter", "name" and "notes" have no entry and start unset.
    document.initialState = {{"service", TarvikValue::text("Spa Deluxe")}};
    // Ground and typeface come from the caller, while accent and corner stay fixed, so documents
    // made for different looks differ in those two alone.
    document.theme = TarvikTheme{.accent = "3A6FF7", .ground = ground, .corner = 18, .typeface = typeface};
    return document;
}

} // namespace tarvik::testing::appRuntime
