/*
 * Checks where the application's folders lie under different environments, and with which
 * permissions they are made. Each layout case sets the whole group of variables, reads all the
 * folders while they are in force and compares them with literal paths. The creation test works on
 * a real temporary folder instead.
 */
#include "TarvikPlatform/Folders.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "Support/ScopedUmask.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace folders = tarvik::folders;
using tarvik::testing::ScopedEnvironment;

namespace {

// Filled by position in currentLayout and in the cases. All members are strings, so a swapped pair
// compiles and shows up just as a failed comparison.
struct Layout {
    std::string home, applicationSupport, appFolder, logs, userDefaults, temporary, trash;
};

Layout currentLayout()
{
    return {folders::home(),         folders::applicationSupport(), folders::appFolder(), folders::logs(),
            folders::userDefaults(), folders::temporary(),          folders::trash()};
}

// Uses EXPECT rather than ASSERT, so one wrong folder does not hide the others of the same case.
void expectLayout(const Layout& expected)
{
    Layout actual = currentLayout();
    EXPECT_EQ(actual.home, expected.home);
    EXPECT_EQ(actual.applicationSupport, expected.applicationSupport);
    EXPECT_EQ(actual.appFolder, expected.appFolder);
    EXPECT_EQ(actual.logs, expected.logs);
    EXPECT_EQ(actual.userDefaults, expected.userDefaults);
    EXPECT_EQ(actual.temporary, expected.temporary);
    EXPECT_EQ(actual.trash, expected.trash);
}

TEST(Folders, FollowTheXdgVariablesWithTheirDefaults)
{
    using Environment = std::map<std::string, std::optional<std::string>>;
    struct Case {
        const char* name;
        Environment environment;
        Layout expected;
    };
    // The baseline names every variable the cases touch, with nullopt for those that are to be
    // absent, so settings of the machine running the tests do not leak into the expected paths.
    const Environment noXdg = {
        {"TARVIK_HOME", std::nullopt},     {"XDG_DATA_HOME", std::nullopt}, {"XDG_STATE_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", "/home/ana"},           {"TMPDIR", std::nullopt}};
    // Copies the baseline and replaces entries by name. Variables left out of the changes keep
    // their baseline value: HOME stays /home/ana in every case.
    auto with = [&](Environment changes) {
        Environment all = noXdg;
        for (auto& [name, value] : changes)
            all[name] = value;
        return all;
    };
    const Case cases[] = {
        {"defaults",
         noXdg,
         {"/home/ana", "/home/ana/.local/share", "/home/ana/.local/share/Tarvik", "/home/ana/.local/state/ViruviRedaro",
          "/home/ana/.config/ViruviRedaro", "/tmp", "/home/ana/.local/share/Trash"}},
        {"xdg variables",
         with({{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CONFIG_HOME", "/c"}, {"TMPDIR", "/t"}}),
         {"/home/ana", "/d", "/d/Tarvik", "/s/ViruviRedaro", "/c/ViruviRedaro", "/t", "/d/Trash"}},
        {"relative xdg variables are ignored",
         with({{"XDG_DATA_HOME", "rel/d"}, {"XDG_CONFIG_HOME", ""}, {"TMPDIR", "t"}}),
         {"/home/ana", "/home/ana/.local/share", "/home/ana/.local/share/Tarvik", "/home/ana/.local/state/ViruviRedaro",
          "/home/ana/.config/ViruviRedaro", "/tmp", "/home/ana/.local/share/Trash"}},
        {"TARVIK_HOME moves everything, xdg variables included",
         with({{"TARVIK_HOME", "/x/home/"},
               {"XDG_DATA_HOME", "/d"},
               {"XDG_STATE_HOME", "/s"},
               {"XDG_CONFIG_HOME", "/c"},
               {"TMPDIR", "/t"}}),
         {"/x/home", "/x/home/.local/share", "/x/home/.local/share/Tarvik", "/x/home/.local/state/ViruviRedaro",
          "/x/home/.config/ViruviRedaro", "/x/home/tmp", "/x/home/.local/share/Trash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A deque builds each entry in place and does not move earlier ones as it grows. The
        // entries live until the end of the iteration, so the layout has to be compared before
        // then.
        std::deque<ScopedEnvironment> scope;
        for (const auto& [name, value] : c.environment)
            scope.emplace_back(name, value);
        expectLayout(c.expected);
    }
}

TEST(Folders, ApplicationFoldersAreCreatedForTheOwnerAlone)
{
    namespace fs = std::filesystem;
    // With a umask of 0 the system masks no permission bits, so the 0700 found below must come
    // from createPrivately itself.
    tarvik::testing::ScopedUmask permissive(0);
    tarvik::testing::TempFolder temp;
    fs::create_directory(temp / "shared");
    // Set explicitly, because under this umask create_directory would leave 0777. The later check
    // shows that a folder which already exists keeps its mode.
    fs::permissions(temp / "shared", fs::perms(0755));
    std::error_code failure;
    folders::createPrivately(temp / "shared/app/state", failure);
    EXPECT_FALSE(failure);
    EXPECT_EQ(fs::status(temp / "shared").permissions(), fs::perms(0755));
    for (const char* made : {"shared/app", "shared/app/state"})
        EXPECT_EQ(fs::status(temp / made).permissions(), fs::perms(0700)) << made;

    // A regular file in the middle of the path makes creation impossible, and that is reported
    // through the error code, not thrown.
    temp.write("file", "x");
    folders::createPrivately(temp / "file/below", failure);
    EXPECT_EQ(failure, std::make_error_code(std::errc::not_a_directory));
}

} // namespace
