/*
 * Checks how a document is boiled down to the names a drive may use, how those names are listed in
 * an instruction text, and how a reply is turned back into vetted steps. One sample document feeds
 * the surface, and the planner reads hand-written replies against that surface, so the fate of a
 * name depends on both. Steps carry random ids, so filled plans are compared by their moves and
 * sentences, and only the empty plan is compared whole.
 */
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"

#include <gtest/gtest.h>

namespace {

using E = TarvikElement;
using A = TarvikAction;
using S = TarvikSource;
using Move = TarvikDriveMove;

TarvikElement driveButton(std::string label)
{
    return E::Button{std::move(label), A::back(), E::ButtonStyle::primary};
}

TarvikElement driveField(std::string key)
{
    // Braced initialisers are evaluated left to right, so the placeholder is built from key before
    // key is moved away. With parentheses that order would not be guaranteed.
    return E::Field{"placeholder " + key, std::move(key)};
}

// Buttons and fields in every container kind, some of them out of the lookup's reach.
TarvikAppDocument driveDocument()
{
    TarvikAppDocument document{.name = "Walk"};
    document.screens.emplace_back(
        "home", "Home",
        E::Column{0,
                  {driveButton("Save"), E::Row{0, {driveButton("Add"), driveField("title")}},
                   E::Card{{driveButton("Save"), driveField("note")}},
                   E::List{"items", E::Card{{driveButton("Done")}}, "none"},
                   E::HScroll{0, {driveButton("Hidden"), driveField("hiddenKey")}},
                   E::Hero{.title = S::literal("Hi"), .actionLabel = "Start", .action = A::navigate("b")},
                   E::Notes{"notes", "notesKey"}, E::Chips{{"a"}, "chipsKey"}}});
    // The ids "b", "B" and a second "b" show that screens are told apart by case and that a
    // repeated id stays in the list.
    document.screens.emplace_back("b", "B", E::Column{0, {driveButton("Save")}});
    document.screens.emplace_back("B", "B again", driveButton("back"));
    document.screens.emplace_back("b", "B twice", E::Column{0, {}});
    return document;
}

TEST(DriveSurface, CollectsOnlyWhatTheButtonLookupReaches)
{
    const TarvikDriveSurface surface = TarvikDriveSurface::of(driveDocument());
    // Names come out in byte order, capitals before small letters. Screen ids keep their repeats,
    // one entry per screen, whereas "Save" sits in the document three times and is listed once.
    EXPECT_EQ(surface.screens, (std::vector<std::string>{"B", "b", "b", "home"}));
    // "Hidden" inside the HScroll and "Start" on the Hero are absent, which is why a later reply
    // that taps them is refused.
    EXPECT_EQ(surface.buttons, (std::vector<std::string>{"Add", "Done", "Save", "back"}));
    EXPECT_EQ(surface.fields, (std::vector<std::string>{"note", "title"}));

    EXPECT_TRUE(surface.allows(Move(Move::OpenScreen{"b"})));
    EXPECT_FALSE(surface.allows(Move(Move::OpenScreen{"home "})));
    EXPECT_FALSE(surface.allows(Move(Move::TapButton{"save"})));
    EXPECT_TRUE(surface.allows(Move(Move::Type{"anything", "note"})));
    // A Type move holds the text first and the key second. Only the key is vetted, so text that
    // equals a real key doesn't help.
    EXPECT_FALSE(surface.allows(Move(Move::Type{"note", "notesKey"})));
    EXPECT_TRUE(surface.allows(Move(Move::Point{"whatever at all"})));
    EXPECT_EQ(Move(Move::Type{"typed", "note"}).target(), "note");
}

TEST(DrivePlanner, InstructionListsTheSurfaceAndEndsWithTheWarning)
{
    const TarvikDriveSurface surface{{"home", "list"}, {"Add", "Save"}, {}};
    const std::string text = TarvikDrivePlanner::instructionFor(surface);
    EXPECT_EQ(text,
              "You can work this app yourself. Reply with one JSON array and nothing else. Each item is {\"say\": "
              "\"...\", \"do\": \"...\", \"what\": \"...\", \"text\": \"...\"} where \"do\" is one of: open, tap, "
              "type, point.\n\n- open: \"what\" is a screen id. Screens: home, list\n- tap: \"what\" is a button "
              "label. Buttons: Add, Save\n- type: \"what\" is a field key, \"text\" is what to type. Fields: \n- "
              "point: \"what\" is anything on screen you want to draw attention to.\n\n\"say\" is one short sentence "
              "in your own voice about why you are doing it. Use only the names listed above; anything else will be "
              "refused.");
}

// A step's move and sentence, without its random id.
std::vector<std::pair<std::string, Move>> movesOf(const TarvikDrivePlan& plan)
{
    std::vector<std::pair<std::string, Move>> moves;
    for (const TarvikDriveStep& step : plan.steps)
        moves.emplace_back(step.say, step.move);
    return moves;
}

TEST(DrivePlanner, ReadsTheArrayAndVetsEveryItem)
{
    const TarvikDriveSurface surface = TarvikDriveSurface::of(driveDocument());
    // The sixteen items fall into three groups: five become steps, eight are refused by name, and
    // three leave no trace because "what" is missing, not a string or empty. The verb is matched
    // without regard to case and extra keys are ignored, but button names must match exactly.
    const std::string reply =
        "Sure! Here it is:\n[{\"say\":\"Opening\",\"do\":\"Open\",\"what\":\"b\"},"
        "{\"do\":\"TAP\",\"what\":\"Save\",\"extra\":1},"
        "{\"say\":\"typing\",\"do\":\"type\",\"what\":\"title\",\"text\":\"Milk\"},"
        "{\"do\":\"type\",\"what\":\"note\"},"
        "{\"do\":\"point\",\"what\":\"the header\"},"
        "{\"do\":\"tap\",\"what\":\"save\"},{\"do\":\"tap\",\"what\":\"Hidden\"},{\"do\":\"tap\",\"what\":\"Start\"},"
        "{\"do\":\"type\",\"what\":\"Save\",\"text\":\"x\"},{\"do\":\"scroll\",\"what\":\"home\"},"
        "{\"what\":\"nodo\"},{\"do\":3,\"what\":\"numdo\"},{\"do\":\"tap\"},{\"do\":\"tap\",\"what\":5},"
        "{\"do\":\"tap\",\"what\":\"\"},{\"do\":\"tap\",\"what\":\"save\"}]\nEnjoy.";
    const TarvikDrivePlan plan = TarvikDrivePlanner::read(reply, surface);
    const std::vector<std::pair<std::string, Move>> expected{
        {"Opening", Move(Move::OpenScreen{"b"})},      {"", Move(Move::TapButton{"Save"})},
        {"typing", Move(Move::Type{"Milk", "title"})}, {"", Move(Move::Type{"", "note"})},
        {"", Move(Move::Point{"the header"})},
    };
    EXPECT_EQ(movesOf(plan), expected);
    // A name is listed once per refusal, in reply order, so "save" appears twice. A missing,
    // unknown or non-string "do" is refused under the item's "what", as "home", "nodo" and "numdo"
    // show.
    EXPECT_EQ(plan.refused,
              (std::vector<std::string>{"save", "Hidden", "Start", "Save", "home", "nodo", "numdo", "save"}));

    const TarvikDrivePlan again = TarvikDrivePlanner::read(reply, surface);
    EXPECT_EQ(movesOf(again), expected);
    // Reading the same reply twice gives new step ids, so the plans differ although their moves
    // agree.
    EXPECT_NE(again, plan);

    const TarvikDrivePlan allRefused = TarvikDrivePlanner::read("[{\"do\":\"tap\",\"what\":\"Nope\"}]", surface);
    EXPECT_TRUE(allRefused.isEmpty());
    EXPECT_EQ(allRefused.refused, std::vector<std::string>{"Nope"});
}

TEST(DrivePlanner, UnreadableRepliesAreTheEmptyPlan)
{
    const TarvikDriveSurface surface = TarvikDriveSurface::of(driveDocument());
    // One bad item or stray bracket voids the whole reply. The good "open" step in three of these
    // is lost as well, and nothing is noted as refused, because the result must equal the default
    // plan.
    for (const std::string reply : {
             "no array here",
             "] before [",
             "[{\"do\":\"open\",\"what\":\"b\"}] and a [note]",
             "[{\"do\":\"open\",\"what\":\"b\"}, \"string\"]",
             "[{\"do\":\"open\",\"what\":\"b\"},]",
             "[]",
         })
        EXPECT_EQ(TarvikDrivePlanner::read(reply, surface), TarvikDrivePlan{}) << reply;

    const TarvikDrivePlan nested = TarvikDrivePlanner::read("{\"steps\": [{\"do\":\"open\",\"what\":\"home\"}]}",
                                                            surface);
    ASSERT_EQ(nested.steps.size(), 1U);
    EXPECT_EQ(nested.steps[0].move, Move(Move::OpenScreen{"home"}));
}

TEST(DrivePlanner, KeepsAtMostSixtyFourStepsAndCutsLongTexts)
{
    const TarvikDriveSurface surface = TarvikDriveSurface::of(driveDocument());
    std::string reply = "[";
    for (int index = 0; index < 65; ++index)
        reply += "{\"do\":\"point\",\"what\":\"p" + std::to_string(index) + "\"},";
    reply += "{\"do\":\"tap\",\"what\":\"Missing\"}]";
    const TarvikDrivePlan long_ = TarvikDrivePlanner::read(reply, surface);
    // Of p0 to p64 the first 64 are kept, so p63 is the last. "Missing" comes after the limit and
    // isn't even noted as refused.
    ASSERT_EQ(long_.steps.size(), 64U);
    EXPECT_EQ(long_.steps.back().move.target(), "p63");
    EXPECT_TRUE(long_.refused.empty());

    // "é" written as e and a combining accent is one character of three bytes.
    std::string accented;
    for (int index = 0; index < 300; ++index)
        accented += "e\xCC\x81";
    const std::string exact(200, 'x');
    const std::string cutReply = "[{\"say\":\"" + accented + "\",\"do\":\"type\",\"what\":\"note\",\"text\":\"" +
                                 std::string(300, 'y') + "\"},{\"say\":\"" + exact +
                                 "\",\"do\":\"point\",\"what\":\"x\"}]";
    const TarvikDrivePlan cut = TarvikDrivePlanner::read(cutReply, surface);
    ASSERT_EQ(cut.steps.size(), 2U);
    std::string expectedSay;
    // The limit counts characters as read, not bytes: 300 characters of three bytes each are cut
    // to 199 plus the ellipsis, 200 in all. A cut at byte 200 would leave 66 whole ones, a bare e
    // and half an accent.
    for (int index = 0; index < 199; ++index)
        expectedSay += "e\xCC\x81";
    EXPECT_EQ(cut.steps[0].say, expectedSay + "…");
    EXPECT_EQ(cut.steps[0].move, Move(Move::Type{std::string(199, 'y') + "…", "note"}));
    EXPECT_EQ(cut.steps[1].say, exact);
}

} // namespace
