/*
 * Checks skills from the single value up to the stored list: the fixed library and samples, the
 * properties a skill derives from its fields, its JSON form, the choice of a free command, and the
 * catalog kept in user defaults. The plain tests build their values with skillFrom and touch no
 * catalog. The catalog tests share a fixture and pass one defaults suite to both save and load, so
 * what the first call stores the second reads back.
 */
#include "TarvikUI/Skills/Skill.hpp"

#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Skills/SkillCatalog.hpp"

#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

// Fixes everything but the source and the instructions, so a test varies just what it is about.
// The id is drawn anew, so two calls with equal arguments still give skills with different ids.
TarvikSkill skillFrom(const TarvikSkill::Source& source, std::string instructions = "Do it.")
{
    return {tarvik::Uuid::random(), "Name", "name", "Summary.", std::move(instructions), "sparkles", source};
}

TEST(SkillLibrary, HoldsTheTwentyThreeSkillsInOrderAndFindsThemByExactCommand)
{
    // Command and name of each skill in library order. The loop below compares by index, so
    // adding, removing or moving a library skill needs the same change here.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"steel-man", "Steel-man the other side"},
        {"pre-mortem", "Pre-mortem"},
        {"cheapest-test", "Find the cheapest test"},
        {"numbers-first", "Numbers first"},
        {"cut-in-half", "Cut it in half"},
        {"decision-memo", "Decision memo"},
        {"source-everything", "Source everything"},
        {"what-would-change-my-mind", "What would change my mind"},
        {"plain-language", "Plain language"},
        {"ask-before-assuming", "Ask before assuming"},
        {"show-the-working", "Show the working"},
        {"compare-like-for-like", "Compare like for like"},
        {"restate-the-request", "Restate the request"},
        {"prior-art", "Find prior art"},
        {"smallest-reproduction", "Smallest reproduction"},
        {"risk-register", "Risk register"},
        {"checklist-from-prose", "Checklist from prose"},
        {"follow-the-number", "Follow the number"},
        {"second-opinion", "Take the second look"},
        {"write-it-down", "Write down what was decided"},
        {"in-their-voice", "Match the voice"},
        {"say-when-stuck", "Say when stuck"},
        {"one-screen-summary", "One-screen summary"},
    };
    const std::vector<TarvikSkill>& all = TarvikSkillLibrary::all();
    // This has to stop the test: the loop walks the library but indexes the expected list too, and
    // a longer library would read past its end.
    ASSERT_EQ(all.size(), expected.size());
    // A set drops duplicates, so equal sizes after the loop mean that no two skills share an id.
    std::set<tarvik::Uuid> ids;
    for (std::size_t index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].command, expected[index].first);
        EXPECT_EQ(all[index].name, expected[index].second);
        EXPECT_TRUE(all[index].source.isBuiltIn());
        EXPECT_TRUE(all[index].isRunnable()) << all[index].command;
        // Compares addresses, not values: the lookup must hand out the element of all() itself and
        // not a copy.
        EXPECT_EQ(TarvikSkillLibrary::skill(expected[index].first), &all[index]);
        ids.insert(all[index].id);
    }
    EXPECT_EQ(ids.size(), all.size());
    EXPECT_EQ(TarvikSkillLibrary::all(), all) << "made once per run, ids included";
    // The prefix ends after 46 characters, in the middle of "months", so the literal stops there
    // as well.
    EXPECT_EQ(all[1].instructions.substr(0, 46), "Before the work starts, assume it is six month");
    EXPECT_EQ(all[15].summary, "What could go wrong, how likely, how bad — in that order.");
    // The lookup does no tidying. A leading slash, the display name, a trailing space and an empty
    // command each find nothing and give null.
    for (const char* miss : {"/pre-mortem", "Pre-mortem", "pre-mortem ", ""})
        EXPECT_EQ(TarvikSkillLibrary::skill(miss), nullptr) << miss;

    const std::vector<TarvikSkill>& sample = TarvikSkill::sample();
    ASSERT_EQ(sample.size(), 3u);
    EXPECT_EQ(sample[0].command, "review-diff");
    EXPECT_EQ(sample[2].name, "Explain This");
    // The first sentence has 58 characters and its line break is the 59th. The two characters
    // after that are another line break and an "S", which shows the blank line between the first
    // two paragraphs; the bar marks the cut.
    EXPECT_EQ(sample[1].instructions.substr(0, 59) + "|" + sample[1].instructions.substr(59, 2),
              "Turn the described idea into a spec Tarvik can build from.\n|\nS");
    EXPECT_FALSE(sample[0].instructions.ends_with('\n'));
}

TEST(Skill, RunnableSlashTokenAndSourceNames)
{
    // The two calls differ in their instructions alone, so those decide. Blank text does not count
    // as something to run, and U+2028, the Unicode line separator, is blank here like a space, tab
    // or newline.
    EXPECT_FALSE(skillFrom(TarvikSkill::Source::written(), " \n\t\u2028 ").isRunnable());
    EXPECT_TRUE(skillFrom(TarvikSkill::Source::written(), " x ").isRunnable());
    EXPECT_EQ(skillFrom(TarvikSkill::Source::written()).slashToken(), "/name");
    EXPECT_EQ(TarvikSkill::Source::builtIn().localizedName(), TarvikL10n::s("skills.source.builtin"));
    EXPECT_EQ(TarvikSkill::Source::written().localizedName(), "Written by you");
    // An import is named by the host of its address. A file address has no host, so the last case
    // falls back to the general word.
    EXPECT_EQ(TarvikSkill::Source::imported("https://raw.githubusercontent.com/o/r/HEAD/SKILL.md").localizedName(),
              "raw.githubusercontent.com");
    EXPECT_EQ(TarvikSkill::Source::imported("file:///tmp/SKILL.md").localizedName(), "Imported");
}

TEST(Skill, ReadsBackWhatItWritesAndRefusesSourcesThatNameNoOneCase)
{
    // The address carries a query so that the round trip shows it is kept whole.
    const TarvikSkill imported = skillFrom(TarvikSkill::Source::imported("https://example.org/a/SKILL.md?x=1"));
    const tarvik::json::Value written = tarvik::json::encode(imported);
    // A source is written as an object whose one key names the case. The address of an import sits
    // inside it under "_0".
    EXPECT_EQ(written["source"], tarvik::json::parse(R"({"imported":{"_0":"https://example.org/a/SKILL.md?x=1"}})"));
    EXPECT_EQ(written["id"], imported.id.string());
    EXPECT_EQ(tarvik::json::decode<TarvikSkill>(written), imported);

    // A source reads when exactly one known case is present and holds an object. An unknown key
    // beside it is ignored, so {"written":{},"other":1} reads; two known cases, none, a bare true,
    // or an import without a usable address are refused.
    const struct {
        const char* source;
        bool reads;
    } sources[] = {
        {R"({"builtIn":{}})", true},
        {R"({"written":{},"other":1})", true},
        {R"({"builtIn":{},"written":{}})", false},
        {R"({})", false},
        {R"({"written":true})", false},
        {R"({"imported":{}})", false},
        {R"({"imported":{"_0":"not an address"}})", false},
    };
    for (const auto& entry : sources) {
        // Each row starts from a copy of a document that is known to read, so a refusal can come
        // from the replaced source alone.
        tarvik::json::Value document = written;
        document["source"] = tarvik::json::parse(entry.source);
        const auto read = [&] { return tarvik::json::decode<TarvikSkill>(document); };
        if (entry.reads)
            EXPECT_NO_THROW(read()) << entry.source;
        else
            EXPECT_THROW(read(), tarvik::json::DecodeError) << entry.source;
    }
    tarvik::json::Value missing = written;
    // The symbol has no default: a record without it is refused, not filled in.
    missing.erase("symbol");
    EXPECT_THROW(tarvik::json::decode<TarvikSkill>(missing), tarvik::json::DecodeError);
}

TEST(SkillCommand, FallbackTakesTheFirstFreeNumber)
{
    EXPECT_EQ(TarvikSkillCommand::fallback({}), "skill");
    EXPECT_EQ(TarvikSkillCommand::fallback({"skill"}), "skill-2");
    // Numbering starts at 2 and takes the lowest gap: with "skill", "skill-2" and "skill-4" taken
    // the answer is "skill-3", not "skill-5".
    EXPECT_EQ(TarvikSkillCommand::fallback({"skill", "skill-2", "skill-4"}), "skill-3");
}

// Members are built in the order they are declared, so the home is in place before the defaults
// suite is opened. Keep that order.
class SkillCatalog : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
    std::shared_ptr<tarvik::UserDefaults> defaults = tarvik::UserDefaults::suite("skills-test");
};

TEST_F(SkillCatalog, ThePersonsSkillTakesTheSampleCommandsPlaceAtTheEnd)
{
    const auto commands = [](const std::vector<TarvikSkill>& skills) {
        std::vector<std::string> list;
        for (const TarvikSkill& skill : skills)
            list.push_back(skill.command);
        return list;
    };
    // Nothing has been saved yet, so the samples alone come back, in their own order.
    EXPECT_EQ(commands(TarvikSkillCatalog::load(*defaults)),
              (std::vector<std::string>{"review-diff", "write-spec", "explain"}));

    // Takes the command of the third sample on purpose, to make the two collide.
    TarvikSkill own = skillFrom(TarvikSkill::Source::written());
    own.command = "explain";
    // The saved list holds a sample as well. It must come back once and not twice, and
    // "write-spec", which was not passed to save, must still be there because load adds the
    // samples itself.
    TarvikSkillCatalog::save({TarvikSkill::sample()[0], own}, *defaults);
    const std::vector<TarvikSkill> loaded = TarvikSkillCatalog::load(*defaults);
    EXPECT_EQ(commands(loaded), (std::vector<std::string>{"review-diff", "write-spec", "explain"}));
    // The commands read the same as before the save, so only comparing the whole skill tells that
    // the last entry is the person's and not the sample.
    EXPECT_EQ(loaded.back(), own);

    TarvikSkillCatalog::save(TarvikSkill::sample(), *defaults);
    // Samples are left out of what is stored, so saving just them writes an empty array.
    EXPECT_EQ(defaults->string("tarvik.skills.user"), "[]");

    defaults->setString("tarvik.skills.user", R"([{"id":"nope"}])");
    EXPECT_EQ(TarvikSkillCatalog::load(*defaults), TarvikSkill::sample()) << "one bad record: the samples alone";
}

} // namespace
