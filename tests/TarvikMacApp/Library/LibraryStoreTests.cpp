#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"

#include "Fixtures.hpp"
#include "Support/ScopedUmask.hpp"
#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Store = TarvikMacLibraryStore;

std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(".library-") && name.ends_with(".tmp"))
            found.push_back(name);
    }
    return found;
}

TEST(MacLibraryStore, FileNames)
{
    tarvik::testing::TarvikHome home;
    const fs::path folder = tarvik::folders::appFolder();
    EXPECT_EQ(Store::url(), folder / "library.json");
    const std::vector<std::pair<std::optional<std::string_view>, std::string>> cases{
        {std::nullopt, "library-guest.json"},
        {"", "library-guest.json"},
        {"abc", "library-b885c8b.json"},
        {"ABC", "library-b885c8b.json"},
    };
    for (const auto& [account, name] : cases)
        EXPECT_EQ(Store::url(account), folder / name) << account.value_or("(none)");
    EXPECT_NE(Store::url("abc "), Store::url("abc"));
    EXPECT_EQ(Store::url("\u00c9LAN@x"), Store::url("\u00e9lan@x"));
}

TEST(MacLibraryStore, LoadsMissingAndBadFilesAsEmpty)
{
    tarvik::testing::TempFolder folder;
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"missing.json", std::nullopt},
        {"array.json", "[1,2]"},
        {"text.json", "not json at all"},
    };
    for (const auto& [name, contents] : cases) {
        if (contents)
            folder.write(name, *contents);
        const auto reading = Store::read(folder / name);
        EXPECT_EQ(reading.library, TarvikMacLibrary{}) << name;
        EXPECT_EQ(reading.unreadable, contents.has_value()) << name;
    }
}

TEST(MacLibraryStore, SaveThenLoadGivesTheLibraryLessEmptyChats)
{
    tarvik::testing::TempFolder folder;
    const fs::path file = folder / "deep/er/library.json";
    auto document = library::fullLibrary();
    auto empty = library::chat(40);
    empty.turns.clear();
    document.folders[1].chats.push_back(empty);

    tarvik::testing::ScopedUmask umask(022);
    Store::save(document, file);
    // The person's library is theirs alone, and so are the folders made for it.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0600));
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::mask, fs::perms(0700));
    EXPECT_EQ(fs::status(folder / "deep").permissions() & fs::perms::mask, fs::perms(0700));
    document.folders[1].chats.pop_back();
    const auto reading = Store::read(file);
    EXPECT_EQ(reading.library, document);
    EXPECT_TRUE(reading.losses.empty());
    EXPECT_TRUE(temporaries(file.parent_path()).empty());

    // Sorted keys, pretty-printed.
    const std::string text = folder.read(file);
    EXPECT_LT(text.find("\"folders\""), text.find("\"settings\""));
    EXPECT_LT(text.find("\"backgroundPath\""), text.find("\"theme\""));
    EXPECT_NE(text.find("\n  "), std::string::npos);
}

TEST(MacLibraryStore, EncodingGivesThePrettyPrintersBytes)
{
    // What nlohmann's pretty printer makes of the document with every object's keys sorted.
    const auto printed = [](const TarvikMacLibrary& library) {
        const nlohmann::json sorted = tarvik::json::encode(library);
        return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    auto rich = library::fullLibrary();
    auto& odd = rich.folders[0].chats[0];
    odd.title = std::string("quote \" slash \\ tab \t bell \a nul ") + '\0' + " del \x7f \u00e9\U0001F600";
    odd.turns.edit()[0].text = "broken \xff\xc3 UTF-8\n\r\b\f\x1f";
    odd.turns.edit()[0].at = tarvik::Date{-1.5e-7};
    odd.created = tarvik::Date{1e21};
    odd.lastActive = tarvik::Date{800000000};
    odd.unread = -42;
    rich.folders.push_back({library::uuid(9), "", {}, false});
    for (const auto& document : {rich, TarvikMacLibrary{}})
        EXPECT_EQ(Store::encode(document), printed(document));
}

TEST(MacLibraryStore, FilesEndingAnywhereOnAPageRead)
{
    // The parser may look a little past the text: into the rest of the mapping's last page, never
    // past it, where nothing is mapped.
    tarvik::testing::TempFolder folder;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto document = library::fullLibrary();
    const std::string text = Store::encode(document);
    for (const std::size_t size : {2 * page, 2 * page - 1, 2 * page - 63, 2 * page - 64, 2 * page + 1}) {
        ASSERT_LT(text.size(), size);
        folder.write("library.json", text + std::string(size - text.size(), ' '));
        EXPECT_EQ(Store::load(folder / "library.json"), document) << size;
    }
}

TEST(MacLibraryStore, TurnsDecodedOnlyWhenReadAreAllWrittenBackAndOutliveTheFile)
{
    // A loaded chat's turns are decoded from the file's text when first read: a save that changes
    // one chat must still write every turn of the others, and a library loaded before its file was
    // replaced must still give the turns it was loaded with.
    tarvik::testing::TempFolder folder;
    const fs::path file = folder / "library.json";
    const auto document = library::fullLibrary();
    Store::save(document, file);

    const auto untouched = Store::load(file);
    auto loaded = Store::load(file);
    auto expected = document;
    for (auto* changing : {&loaded, &expected}) {
        changing->folders[0].chats[1].title = "Renamed";
        changing->folders[0].chats[0].turns.edit()[1].text = "Changed.";
    }
    Store::save(loaded, file);
    EXPECT_EQ(Store::load(file), expected);

    Store::save(TarvikMacLibrary{}, file);
    EXPECT_EQ(untouched, document);
    EXPECT_EQ(loaded, expected);
}

TEST(MacLibraryStore, FailedSaveIsReportedAndLeavesTheOldFile)
{
    tarvik::testing::TempFolder folder;
    const fs::path file = folder / "library.json";
    Store::save(library::fullLibrary(), file);
    const std::string before = folder.read(file);
    // A file where the folder should be: nothing can be written below it.
    folder.write("blocker", "");
    EXPECT_THROW(Store::save(TarvikMacLibrary{}, folder / "blocker/library.json"), tarvik::FileError);
    // The target is a folder: the temporary is written, then the rename fails.
    fs::create_directory(folder / "taken.json");
    EXPECT_THROW(Store::save(TarvikMacLibrary{}, folder / "taken.json"), tarvik::FileError);
    EXPECT_EQ(folder.read(file), before);
    EXPECT_TRUE(temporaries(folder.path()).empty());
}

} // namespace
