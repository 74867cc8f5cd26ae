/*
 * Turns one stored chat message into its view, shortening long text in two stages. `of` comes
 * first and caps the text at the message limit, with a note of what was left out, so the view
 * holds no more than it may show. `body` then lays out just the start when `preview` finds an
 * overlong block, until a button sets the `whole` state. A person's turn sits at the trailing edge
 * with chips for its attached paths; any other author's gets the agent's header and markdown. Both
 * cuts go through `turnCut`, so neither splits a UTF-8 character.
 */
#include "TarvikMacApp/OrbWindow/OrbTurn.hpp"

#include "TarvikPlatform/RequestLimits.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

Text turnHeaderName(std::string name)
{
    return Text(std::move(name))
        .font(tarvik::views::Font::system(12.5, tarvik::views::Font::Weight::semibold))
        .foregroundColor(Dad::ink);
}

} // namespace

std::string TarvikOrbTurn::clock(tarvik::Date at)
{
    static const tarvik::DateFormat format = tarvik::DateFormat::pattern("HH:mm");
    return format.string(at);
}

std::string TarvikOrbTurn::name(std::string_view id, const std::vector<TarvikOrbTeam>& teams)
{
    // A team's key is "team:" followed by its id. The first team that matches gives the name; a
    // key whose team is not in the list falls through to the agent names.
    for (const auto& team : teams)
        if ("team:" + team.id.string() == id)
            return team.name;
    return TarvikOrbCopy::name(id);
}

View TarvikOrbTurn::header(std::string_view id, const std::vector<TarvikOrbTeam>& teams)
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 7},
                  {View(TarvikAgentFace{std::string(id), 22, teams}).frame({.width = 22, .height = 22}),
                   turnHeaderName(name(id, teams))});
}

namespace {

// Where a text of more than `limit` bytes is cut: at the start of a character, never inside one.
std::size_t turnCut(const std::string& text, std::size_t limit)
{
    // Expects `limit` to be less than the text's size, as both callers check first, because the
    // byte at `limit` itself is read.
    std::size_t end = limit;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until it meets a byte
    // that starts a character. With a two-byte character at 4 and 5 and a limit of 5, byte 5 is a
    // continuation, the cut moves to 4, and the whole character is left out.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::string turnKilobytes(std::size_t bytes)
{
    // Rounds up, so a text just over a limit is not reported as being exactly at it: 1024 bytes
    // give 1 KB, 1025 give 2 KB.
    return std::to_string((bytes + 1023) / 1024) + " KB";
}

} // namespace

std::string TarvikOrbTurn::shownText(const std::string& text)
{
    if (text.size() <= tarvik::http::maxMessageBytes)
        return text;
    return text.substr(0, turnCut(text, tarvik::http::maxMessageBytes)) +
           "\n\n\u2026 The rest is not shown: this message is " + turnKilobytes(text.size()) +
           ", more than a message may hold.";
}

TarvikOrbTurn TarvikOrbTurn::of(const TarvikLinkTurn& turn, std::string agent, std::vector<TarvikOrbTeam> teams)
{
    // Filled field by field, so that a long text is never copied whole.
    TarvikLinkTurn shown;
    shown.id = turn.id;
    shown.chat = turn.chat;
    shown.author = turn.author;
    shown.text = shownText(turn.text);
    shown.at = turn.at;
    shown.agent = turn.agent;
    return {std::move(shown), std::move(agent), std::move(teams)};
}

std::optional<std::string> TarvikOrbTurn::preview(const std::string& text, TarvikLinkTurn::Author author)
{
    // The bubble is one text; a reply is blocks, which part at blank lines.
    const bool person = author == TarvikLinkTurn::Author::person;
    const std::size_t limit = person ? previewBytes : replyPreviewBytes;
    for (std::size_t start = 0; start < text.size();) {
        // `find` gives the largest size when no blank line is left, and `min` turns that into the
        // end of the text, so the last block is measured like the others.
        const std::size_t end = person ? text.size() : std::min(text.find("\n\n", start), text.size());
        // The cut counts from the start of the long block, and the blocks before it stay whole. In
        // a reply with a first block of 100 bytes and a second of 40000, the second starts at 102
        // and the text is cut at 102 + 32768 = 32870.
        if (end - start > limit)
            return text.substr(0, turnCut(text, start + limit)) + "\u2026";
        // Steps over the two line breaks. After the last block this lands past the text's size,
        // which ends the loop; an empty text does not enter it.
        start = end + 2;
    }
    return std::nullopt;
}

View TarvikOrbTurn::body(ViewContext& context) const
{
    auto hovering = context.state<bool>("hovering", false);
    // Hidden rather than left out, so the header keeps its place when the time shows.
    View time = Text(clock(turn.at))
                    .font(tarvik::views::Font::system(10.5))
                    .foregroundColor(Dad::inkTertiary)
                    .opacity(hovering.get() ? 1 : 0);

    // Text is laid out a block at a time, and a block wholly: a turn with a very long block shows
    // its start until the person asks for all of it, so that opening its chat costs a frame, not
    // a pause.
    const bool person = turn.author == TarvikLinkTurn::Author::person;
    auto whole = context.state<bool>("whole", false);
    // Once `whole` is set there is no preview, so the full text is laid out and the button below
    // is left out as well.
    const auto start = whole.get() ? std::nullopt : preview(turn.text, turn.author);
    View showRest = Button([whole] { whole.set(true); },
                           Text("Show the rest").font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary))
                        .buttonStyle(PlainButtonStyle{});

    View content;
    if (person) {
        const auto parts = TarvikOrbAttachments::split(start ? *start : turn.text);
        View bubble = Text(parts.text)
                          .font(Dad::Font::body)
                          .foregroundColor(Dad::ink)
                          .textSelection(TextSelectability::enabled)
                          .multilineTextAlignment(TextAlignment::leading)
                          .padding(EdgeInsets{.top = 10, .leading = 14, .bottom = 10, .trailing = 14})
                          .background(RoundedRectangle(16).fill(Dad::fill))
                          .frame({.maxWidth = 520, .alignment = Alignment::trailing});
        std::vector<View> column{
            HStack({.alignment = VerticalAlignment::center, .spacing = 7}, {time, turnHeaderName("You")}), bubble};
        if (start)
            column.push_back(showRest);
        if (!parts.paths.empty())
            column.push_back(TarvikOrbAttachments::chips(parts.paths)
                                 .fixedSize(true, false)
                                 .frame({.maxWidth = 520, .alignment = Alignment::trailing}));
        content = VStack({.alignment = HorizontalAlignment::trailing, .spacing = 6}, std::move(column))
                      .frame({.maxWidth = infinity, .alignment = Alignment::trailing});
    } else {
        // The leading padding of 29 is the header's face width of 22 plus its spacing of 7, so the
        // reply and its button line up under the agent's name. A change to either number in
        // `header` needs the same change here.
        std::vector<View> column{
            HStack({.alignment = VerticalAlignment::center, .spacing = 7}, {header(agent, teams), time}),
            View(TarvikOrbMarkdown{start ? *start : turn.text, Dad::ink})
                .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                .padding(Edge::leading, 29)};
        if (start)
            column.push_back(showRest.padding(Edge::leading, 29));
        content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(column))
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    }
    return content.onHover([hovering](bool inside) { hovering.set(inside); });
}
