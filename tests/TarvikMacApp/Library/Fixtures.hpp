/*
 * Builds library records with predictable values for tests that compare whole libraries. Ids go
 * through uuid(), so a test can name the same record again by its number. The builders nest:
 * fullLibrary() takes its folders from folder() and its chats from chat(), which gets its one turn
 * from turn().
 */
#pragma once

#include "Support/FixedUuid.hpp"
#include "TarvikMacApp/Library/MacLibrary.hpp"

namespace library {

using tarvik::testing::uuid;

// The date is 1000 + id, so turns made with rising ids also rise in time: turn(1010, 10, "hello")
// is dated 2010.
inline TarvikLinkTurn turn(unsigned id, unsigned chat, std::string text)
{
    return {uuid(id),
            uuid(chat),
            "Chat " + std::to_string(chat),
            TarvikLinkTurn::Author::person,
            std::move(text),
            tarvik::Date{1000.0 + id},
            std::nullopt,
            std::nullopt};
}

// A chat with one turn (so that loading keeps it) and `lastActive` at `active`.
inline TarvikMacChat chat(unsigned id, double active = 100)
{
    // The turn's id is 1000 + id, so chat(10) holds turn 1010, and chat ids below 1000 never meet
    // the turn ids made here.
    return {uuid(id),         "Chat " + std::to_string(id), std::nullopt,
            std::nullopt,     TarvikRunLocation::thisMac(), std::nullopt,
            tarvik::Date{50}, tarvik::Date{active},         {turn(1000 + id, id, "hello")}};
}

inline TarvikMacFolder folder(unsigned id, std::string name, std::vector<TarvikMacChat> chats = {})
{
    // The last value is isExpanded.
    return {uuid(id), std::move(name), std::move(chats), true};
}

// Every optional field set, in every record.
inline TarvikMacLibrary fullLibrary()
{
    TarvikMacChat rich = chat(10, 300);
    rich.repoPath = "/home/ada/src/site";
    rich.remote = "ada/site";
    rich.run = TarvikRunLocation::server("build.example.org");
    rich.model = "Claude Opus 5";
    rich.unread = 3;
    // Id 2001 stays clear of turn 1010, which chat(10) already put in. The fraction .125 is exact
    // in binary.
    rich.turns.push_back({uuid(2001), uuid(10), "Chat 10", TarvikLinkTurn::Author::tarvik, "Done.",
                          tarvik::Date{2000.125}, "orb", "fetched"});
    TarvikMacLibrary library{{folder(1, "Work", {rich, chat(11)}), folder(2, "Home", {chat(12)})}, {}};
    auto& settings = library.settings;
    settings.theme = TarvikMacTheme::Case::black;
    settings.font = {"DejaVu Sans"};
    settings.translucency = 0.25;
    settings.backgroundPath = "/home/ada/bg.png";
    settings.backgroundStrength = 0.9;
    settings.displayName = "Ada";
    settings.handle = "ada";
    settings.email = "ada@example.org";
    settings.avatarPath = "/home/ada/me.png";
    settings.modelName = "Other";
    settings.defaultRun = TarvikRunLocation::cloud();
    settings.githubToken = "ghp_example";
    settings.mediaKey = "media-example";
    settings.hiredAgents = {"writer", "coder"};
    settings.ledger.record(TarvikSpend(uuid(3001), tarvik::Date{10}, {5, 6}, 2, "Ada \u00b7 Claude"));
    return library;
}

} // namespace library
