/*
 * Checks the text handling behind slash commands, from the query being typed to the message that
 * is finally sent. SlashQuery finds an unfinished command at the end of the text and narrows the
 * library to the skills it may mean. SkillHandoff collects the commands mentioned anywhere in a
 * message and puts the matching instructions in front of it. Most expectations use the built-in
 * library, so they depend on its commands, names and, in places, its order.
 */
#include "TarvikUI/Skills/SkillHandoff.hpp"
#include "TarvikUI/Skills/SlashQuery.hpp"

#include <gtest/gtest.h>

namespace {

// Keeps the order of the skills, so a comparison checks ranking as well as membership and a
// failure prints short commands.
std::vector<std::string> commandsOf(const std::vector<TarvikSkill>& skills)
{
    std::vector<std::string> commands;
    for (const TarvikSkill& skill : skills)
        commands.push_back(skill.command);
    return commands;
}

TEST(SlashQuery, FindsOnlyTheCommandTypedAtTheEndAfterABreak)
{
    const struct {
        std::string text;
        std::optional<TarvikSlashQuery::Active> active;
    } cases[] = {
        {"/", TarvikSlashQuery::Active{0, ""}},
        {"note /", TarvikSlashQuery::Active{5, ""}},
        {"note /pre", TarvikSlashQuery::Active{5, "pre"}},
        {"(/pre", TarvikSlashQuery::Active{1, "pre"}},
        {"[/pre", TarvikSlashQuery::Active{1, "pre"}},
        {"line\n/pre", TarvikSlashQuery::Active{5, "pre"}},
        {"é\u2029/pré", TarvikSlashQuery::Active{5, "pré"}},
        {"a/b /c", TarvikSlashQuery::Active{4, "c"}},
        {"note/pre", std::nullopt},
        {"/pre mortem", std::nullopt},
        {"/pre\n", std::nullopt},
        {"/a/b", std::nullopt},
        {"no command", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikSlashQuery::active(entry.text), entry.active) << entry.text;
}

TEST(SlashQuery, FiltersAndNamesTheOneSkillAQueryPointsTo)
{
    const std::vector<TarvikSkill>& library = TarvikSkillLibrary::all();
    // A query of nothing but spaces filters nothing out. The lines below show that case is ignored
    // and that a match may fall in the middle of a command.
    EXPECT_EQ(TarvikSlashQuery::filtered(library, "  "), library);
    EXPECT_EQ(commandsOf(TarvikSlashQuery::filtered(library, "MorTem")), std::vector<std::string>{"pre-mortem"});
    EXPECT_EQ(commandsOf(TarvikSlashQuery::filtered(library, "voice")), std::vector<std::string>{"in-their-voice"});
    EXPECT_EQ(commandsOf(TarvikSlashQuery::filtered(library, "second look")),
              std::vector<std::string>{"second-opinion"})
        << "a name alone matches too";

    // A partial query gives a hint only when it points to a single skill. "/s" fits both steel-man
    // and second-opinion, so it gives none.
    const struct {
        std::string text;
        std::optional<std::string> hint;
    } cases[] = {
        {"/pre-mortem", "pre-mortem"}, {"/PRE-MORTEM", "pre-mortem"}, {"/pre", "pre-mortem"},
        {"/s", std::nullopt},          {"/", std::nullopt},           {"note/pre", std::nullopt},
    };
    for (const auto& entry : cases) {
        const std::optional<TarvikSkill> hint = TarvikSlashQuery::matchedHint(entry.text, library);
        EXPECT_EQ(hint ? std::optional(hint->command) : std::nullopt, entry.hint) << entry.text;
    }
    // An exact command wins although another command contains it too.
    std::vector<TarvikSkill> close{library[0], library[0]};
    // Now "steel-man" is contained in both commands. The full "/steel-man" equals one of them and
    // wins, while "/steel" is only a part of both and stays undecided.
    close[1].command = "steel-man-plus";
    EXPECT_EQ(TarvikSlashQuery::matchedHint("/steel-man", close)->command, "steel-man");
    EXPECT_EQ(TarvikSlashQuery::matchedHint("/steel", close), std::nullopt);
}

TEST(SkillHandoff, MentionsAreSlashCommandsThatStartAWord)
{
    // Commands come back in order of first mention, without repeats. A trailing full stop or
    // hyphen is dropped, so "/cut-in-half-" gives cut-in-half. A capital letter rules a command
    // out, and so does a letter, underscore or slash just before it; an opening bracket does not.
    const struct {
        std::string text;
        std::vector<std::string> commands;
    } cases[] = {
        {"/steel-man then /pre-mortem and /steel-man again", {"steel-man", "pre-mortem"}},
        {"use /pre-mortem. and /cut-in-half- now", {"pre-mortem", "cut-in-half"}},
        {"/Pre-mortem a/b //x é/x _/x", {}},
        {"(/one-screen-summary)", {"one-screen-summary"}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikSkillHandoff::mentionedCommands(entry.text), entry.commands) << entry.text;
}

TEST(SkillHandoff, PutsTheMandatoryBlockInFrontOfTheMessage)
{
    const std::vector<TarvikSkill>& library = TarvikSkillLibrary::all();
    // With nothing applied and nothing mentioned, the message must come back unchanged, without
    // the block.
    EXPECT_EQ(TarvikSkillHandoff::enrich("plain words", {}, library), "plain words");

    // No skill is passed as applied here, so the mention in the text alone has to pull the
    // instructions from the library.
    const std::string text = "Plan the launch /pre-mortem";
    EXPECT_EQ(TarvikSkillHandoff::enrich(text, {}, library),
              "— Skills to follow (MANDATORY) —\n"
              "The user selected these skills for this message. Read every\n"
              "instruction below and DO the work they describe. Do not summarize\n"
              "the skill. Do not skip steps. The skill is the job.\n"
              "\n"
              "### Skill /pre-mortem — Pre-mortem\n" +
                  TarvikSkillLibrary::skill("pre-mortem")->instructions +
                  "\n"
                  "\n"
                  "— User message —\n"
                  "Plan the launch /pre-mortem");

    // A copy of the steel-man skill with only white space as instructions. The message also
    // mentions /steel-man, which tests that the library version does not slip in instead.
    TarvikSkill blank = library[0];
    blank.instructions = "  \n";
    TarvikSkill applied = library[4];
    // White space around the instructions is trimmed, but the line break between the two sentences
    // stays.
    applied.instructions = "\n  Halve it.\nThen compare.  \n";
    // Applied skills come before mentioned ones, and a mention that the library does not know gets
    // an UNKNOWN entry instead of being dropped.
    EXPECT_EQ(TarvikSkillHandoff::enrich("go /made-up /steel-man", {applied, blank}, library),
              "— Skills to follow (MANDATORY) —\n"
              "The user selected these skills for this message. Read every\n"
              "instruction below and DO the work they describe. Do not summarize\n"
              "the skill. Do not skip steps. The skill is the job.\n"
              "\n"
              "### Skill /cut-in-half — Cut it in half\n"
              "Halve it.\nThen compare.\n"
              "\n"
              "### Skill /made-up\n"
              "UNKNOWN — tell the user this skill is not installed.\n"
              "\n"
              "— User message —\n"
              "go /made-up /steel-man")
        << "a blank applied skill is left out and its mention neither adds nor reports it";
}

} // namespace
