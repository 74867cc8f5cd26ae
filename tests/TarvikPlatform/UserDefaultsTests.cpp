/*
 * Checks a key-value store kept as JSON files, one per suite, from the typed setters through to
 * the text on disk. Each test makes a TarvikHome before it opens a store, since the files are
 * written below the home it provides, and then works through the handles of standard() or suite().
 * Scopes let go of the first handles before a suite is opened again. The background tests call
 * flush() on the shared BackgroundSaver before they read the file, because such a change need not
 * be on disk until then.
 */
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tarvik::FileError;
using tarvik::UserDefaults;
using tarvik::json::Value;
using tarvik::testing::TarvikHome;

namespace {

TEST(UserDefaults, KeepsTypedValuesAcrossReopening)
{
    TarvikHome home;
    {
        // The handle ends with this scope, so the reads further down don't go through the object
        // that was written to.
        auto defaults = UserDefaults::standard();
        EXPECT_EQ(defaults->file(), tarvik::folders::userDefaults() / "ViruviRedaro.json");
        defaults->setBool("ambrel.here.on", true);
        defaults->setInteger("tarvik.review.builds", -7);
        defaults->setDouble("tarvik.pet.scale", 1.25);
        // The path ends in é as two UTF-8 bytes, which have to come back unchanged from the JSON
        // file.
        defaults->setString("ambrel.here.folder", "/home/ana/proj\xC3\xA9");
        defaults->setStringArray("connector.figma.recentFiles", {"a", "b"});
        defaults->setValue("widget.snapshot", Value::parse(R"({"build": 3, "steps": [true, null]})"));
        // A key set and then removed must still be gone after reopening, and removing a key that
        // was never set must not throw.
        defaults->setString("gone", "soon");
        defaults->remove("gone");
        defaults->remove("never.there");
    }
    auto reopened = UserDefaults::standard();
    EXPECT_TRUE(reopened->boolean("ambrel.here.on"));
    EXPECT_EQ(reopened->integer("tarvik.review.builds"), -7);
    EXPECT_EQ(reopened->doubleValue("tarvik.pet.scale"), 1.25);
    EXPECT_EQ(reopened->string("ambrel.here.folder"), "/home/ana/proj\xC3\xA9");
    EXPECT_EQ(reopened->stringArray("connector.figma.recentFiles"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reopened->value("widget.snapshot"), Value::parse(R"({"build": 3, "steps": [true, null]})"));
    EXPECT_FALSE(reopened->contains("gone"));
    EXPECT_TRUE(Value::parse(home.read(reopened->file())).is_object());

    // Suites are separate files.
    auto group = UserDefaults::suite("group.app.tarvik");
    EXPECT_FALSE(group->contains("ambrel.here.on"));
    group->setInteger("n", 1);
    EXPECT_TRUE(fs::exists(tarvik::folders::userDefaults() / "group.app.tarvik.json"));
}

TEST(UserDefaults, ReadersConvertLikeThePlatform)
{
    TarvikHome home;
    struct Case {
        const char* stored;
        bool boolean;
        std::int64_t integer;
        double number;
        std::optional<std::string> text;
    };
    // Each row stores one JSON value and lists what the four readers make of it. Fractions are cut
    // towards zero: 3.9 gives 3, and -0.5 gives 0 with a false flag although the number is not
    // zero. 1e300 is past the integer range and stops at INT64_MAX. Text is read as a number where
    // it is one, so "2.5" gives 2 and 2.5, while "YES" gives 0 yet counts as true. The array and
    // null have no text form.
    const Case cases[] = {
        {"true", true, 1, 1, "1"},
        {"false", false, 0, 0, "0"},
        {"3.9", true, 3, 3.9, "3.9"},
        {"-0.5", false, 0, -0.5, "-0.5"},
        {"1e300", true, INT64_MAX, 1e300, "1e+300"},
        {"\"YES\"", true, 0, 0, "YES"},
        {"\"42\"", true, 42, 42, "42"},
        {"\"2.5\"", true, 2, 2.5, "2.5"},
        {"\"no\"", false, 0, 0, "no"},
        {"[1]", false, 0, 0, std::nullopt},
        {"null", false, 0, 0, std::nullopt},
    };
    auto defaults = UserDefaults::suite("conversions");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        defaults->setValue("k", Value::parse(c.stored));
        EXPECT_EQ(defaults->boolean("k"), c.boolean);
        EXPECT_EQ(defaults->integer("k"), c.integer);
        EXPECT_EQ(defaults->doubleValue("k"), c.number);
        EXPECT_EQ(defaults->string("k"), c.text);
    }
    // One element that is not a string spoils the whole array: the reader gives nullopt, not the
    // strings it could have read.
    defaults->setValue("mixed", Value::parse(R"(["a", 1])"));
    EXPECT_EQ(defaults->stringArray("mixed"), std::nullopt);
    EXPECT_FALSE(defaults->boolean("absent"));
    EXPECT_EQ(defaults->integer("absent"), 0);
    EXPECT_EQ(defaults->string("absent"), std::nullopt);
    // JSON has no way to write infinity, so the setter has to refuse the value before it gets near
    // the file.
    EXPECT_THROW(defaults->setDouble("k", std::numeric_limits<double>::infinity()), std::invalid_argument);
}

TEST(UserDefaults, HandlesOnOneSuiteShareTheirChanges)
{
    TarvikHome home;
    {
        auto first = UserDefaults::suite("shared");
        auto second = UserDefaults::suite("shared");
        // Each handle changes a different key. If the two kept separate copies, the second save
        // would write a file without "a", and the first handle would not see "b".
        first->setString("a", "1");
        second->setString("b", "2");
        EXPECT_EQ(first->string("b"), "2");
    }
    auto reopened = UserDefaults::suite("shared");
    EXPECT_EQ(reopened->string("a"), "1");
    EXPECT_EQ(reopened->string("b"), "2");
}

TEST(UserDefaults, UnreadableFileIsKeptAsideBeforeTheFirstSave)
{
    // The first text is not JSON at all. The second is valid JSON but an array, and a store needs
    // an object at the top, so it counts as unreadable too.
    for (const char* unreadable : {"{not json", "[1, 2]"}) {
        SCOPED_TRACE(unreadable);
        // A fresh home for each text keeps the copy set aside in the first pass from being counted
        // in the second.
        TarvikHome home;
        fs::path file = home.write(".config/ViruviRedaro/ViruviRedaro.json", unreadable);
        auto defaults = UserDefaults::standard();
        EXPECT_FALSE(defaults->contains("anything"));
        EXPECT_EQ(home.read(file), unreadable); // reading alone changes nothing

        // This first change is what sets the old contents aside: afterwards one file with the
        // prefix holds the old text, and the new file holds just the key set here.
        defaults->setBool("ambrel.here.on", true);
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with("ViruviRedaro.json.unreadable-"))
                kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(home.read(kept.front()), unreadable);
        EXPECT_EQ(Value::parse(home.read(file)), Value::parse(R"({"ambrel.here.on": true})"));
    }
}

TEST(UserDefaults, FailedSaveChangesNothing)
{
    TarvikHome home;
    // A plain file stands at the folder's path, so the store has nowhere to put its own file and
    // the save must fail.
    home.write(".config/ViruviRedaro", "a file where the folder should be");
    auto defaults = UserDefaults::standard();
    EXPECT_THROW(defaults->setBool("ambrel.here.on", true), FileError);
    // The value must not stay in memory either, or readers would see a setting that was never
    // saved.
    EXPECT_FALSE(defaults->contains("ambrel.here.on"));
}

TEST(UserDefaults, SuiteNamesMustBePlainFileNames)
{
    TarvikHome home;
    // The name becomes a file name once ".json" is added, so an empty name, the dot names, a slash
    // and a NUL are refused. The last name is given its length, 3, because a C string would end at
    // the NUL and pass as a plain "a".
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape", "a/b", std::string("a\0b", 3)})
        EXPECT_THROW(UserDefaults::suite(name), std::invalid_argument) << name;
}

} // namespace

TEST(UserDefaults, AValueSetInTheBackgroundReadsAtOnceAndReachesTheFileWithOtherChanges)
{
    TarvikHome home;
    {
        auto defaults = UserDefaults::standard();
        defaults->setValueInBackground("credits", Value{{"credits", 120}});
        // No flush has been asked for yet, so the reader must answer with the pending value
        // whether or not it has been saved.
        EXPECT_EQ(defaults->value("credits"), Value({{"credits", 120}}));
        // A change saved at once meanwhile loses neither itself nor the value in the background.
        defaults->setString("name", "Ada");
        defaults->setValueInBackground("credits", Value{{"credits", 119}});
        // The file is read below, so the pending 119 has to be written first. It replaces 120,
        // which must not land after it.
        tarvik::BackgroundSaver::shared().flush();
    }
    EXPECT_EQ(Value::parse(home.read(home / ".config/ViruviRedaro/ViruviRedaro.json")),
              Value::parse(R"({"credits": {"credits": 119}, "name": "Ada"})"));
}

TEST(UserDefaults, AValueMadeInTheBackgroundReadsAtOnceAndTheLatestChangeOfItsKeyWins)
{
    TarvikHome home;
    const auto file = home / ".config/ViruviRedaro/ViruviRedaro.json";
    // Gives a maker, not a value: rows(2) is a function that returns [0, 1] when called. It holds
    // the count by value because the call to rows has ended by the time the maker runs.
    const auto rows = [](int count) {
        return [count] {
            Value made = Value::array();
            for (int index = 0; index < count; ++index)
                made.push_back(index);
            return made;
        };
    };
    auto defaults = UserDefaults::standard();
    defaults->setValueMadeInBackground("rows", rows(2));
    // The maker may not have run in the background yet; the reader must still give its result and
    // not an absent value.
    EXPECT_EQ(defaults->value("rows"), Value({0, 1}));
    defaults->setString("name", "Ada");
    defaults->setValueMadeInBackground("rows", rows(3));
    defaults->setValueMadeInBackground("rows", rows(4));
    EXPECT_EQ(defaults->string("name"), "Ada");
    tarvik::BackgroundSaver::shared().flush();
    // The file's key order is not the point here: compare as unordered objects.
    EXPECT_EQ(nlohmann::json::parse(home.read(file)),
              nlohmann::json::parse(R"({"name": "Ada", "rows": [0, 1, 2, 3]})"));
    EXPECT_EQ(defaults->value("rows"), Value({0, 1, 2, 3}));

    // A value still to be made never comes back over a later removal or a value set at once.
    defaults->setValueMadeInBackground("rows", rows(5));
    defaults->remove("rows");
    defaults->setValueMadeInBackground("name", [] { return Value("Grace"); });
    defaults->setString("name", "Lin");
    // Lets a maker that is still pending finish, so that a late "Grace" or a returning "rows"
    // would show up in the checks below.
    tarvik::BackgroundSaver::shared().flush();
    EXPECT_FALSE(defaults->contains("rows"));
    EXPECT_EQ(defaults->string("name"), "Lin");
    EXPECT_EQ(Value::parse(home.read(file)), Value::parse(R"({"name": "Lin"})"));
}
