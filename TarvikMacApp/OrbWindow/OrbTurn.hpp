#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One stored turn of the transcript: the person's message as a bubble at the trailing edge, or an
// agent's reply (and the notes the application writes into a chat) as markdown under the agent's
// face and name. The time shows only while the pointer is over the turn.
struct TarvikOrbTurn {
    TarvikLinkTurn turn;
    // The agent drawn in the header of an agent-side turn.
    std::string agent;
    // The person's teams, for an `agent` that is a team key.
    std::vector<TarvikOrbTeam> teams;

    // The view of a stored turn, holding only what it shows of the turn's text (`shownText`).
    static TarvikOrbTurn of(const TarvikLinkTurn& turn, std::string agent, std::vector<TarvikOrbTeam> teams);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // "HH:mm" of `at` in this machine's time zone, through one formatter made on first use.
    static std::string clock(tarvik::Date at);
    // What a turn shows of its text: all of it, or the start of one longer than any message may be
    // (filed before such turns were refused), so that laying it out never holds up the window.
    static std::string shownText(const std::string& text);
    // The start of a turn's text holding a block too long to lay out in one frame, cut that far
    // into the block and ended by an ellipsis; nothing for a text without one. The person's bubble
    // is one block, of at most `previewBytes`; a reply's blocks part at blank lines, and each may
    // hold `replyPreviewBytes`, since a reply lays out only the blocks in view.
    static constexpr std::size_t previewBytes = 16 * 1024;
    static constexpr std::size_t replyPreviewBytes = 32 * 1024;
    static std::optional<std::string> preview(const std::string& text, TarvikLinkTurn::Author author);

    // The name shown for `id`: the name of the team whose key it is, else the agent's name.
    static std::string name(std::string_view id, const std::vector<TarvikOrbTeam>& teams);
    // The face and name of `id`, spacing 7, as agent-side turns and the live reply head them.
    static tarvik::views::View header(std::string_view id, const std::vector<TarvikOrbTeam>& teams);
};
