/*
 * Holds the table of gallery switches and matches a launch argument against it. Each row gives a
 * flag, whether it takes a value, a window title and a description. gallerySwitches hands out the
 * whole table, while gallerySwitch finds the row for one argument and leaves it to the caller to
 * cut the value out.
 */
#include "TarvikMacApp/Gallery/GallerySwitches.hpp"

#include <array>

namespace tarvik {

namespace {

// A flag that works both bare and with a value has two rows, as "-demoPhone" does, since a row
// matches only one of the two forms. The size is written out: a row beyond it does not compile,
// while a size left too large adds rows with an empty flag, which an empty argument would match.
// So change the number together with the rows. Long descriptions carry their own line break and
// indent.
constexpr std::array<GallerySwitch, 36> switches{{
    {"-demoCharacters", false, "Characters",
     "every agent look animated, the built-in roster, a made agent and this computer's chat peers"},
    {"-demoBeta", false, "Test builds", "the test-build screen with its sample builds"},
    {"-demoBetaEmpty", false, "Test builds", "the test-build screen with no builds"},
    {"-demoBetaExpired", false, "Test builds", "the test-build screen with one expired build"},
    {"-demoBetaPreflight", false, "Test builds", "the test-build screen with its pre-flight sheet open"},
    {"-demoNewAgent", false, "New agent", "add a built-in agent to your team, or go on to write your own"},
    {"-demoCreateAgent", false, "Create agent", "write an agent of your own, review it and set what it may do"},
    {"-demoNewProject", false, "New project", "the projects of this run and the sheet that starts one"},
    {"-demoNewTeam", false, "New team", "the sheet that puts a team together from the roster, with its invite link"},
    {"-demoProfile", false, "Profile", "the public profile sheet over the desktop settings' name, handle and picture"},
    {"-demoAgentChat", false, "Agent chat", "the chat with the first hired agent, kept in the system state"},
    {"-demoAgentChat", true, "Agent chat", "the chat with the agent whose id is VALUE"},
    {"-demoTeamChat", false, "Team chat", "the chat with the newest team, else a sample team of three"},
    {"-demoTeamChat", true, "Team chat", "the chat with the team whose id is VALUE"},
    {"-demoFileRequests", false, "File requests",
     "beside a chat switch, no window of its own: each chat asks for four sample file requests"},
    {"-demoMessenger", false, "Messenger",
     "every chat kept in the system state and every roster agent and team, newest first"},
    {"-demoDiff", false, "Diff snippets", "the edits of the last app a gallery chat built, else of a sample revision"},
    {"-demoPhone", false, "Phone", "the drawer and its sidebar over the library's chats and this run's projects"},
    {"-demoPhone", true, "Phone",
     "the same, opened on a new conversation that makes with the tool VALUE (docs, presentation, …)"},
    {"-demoCode", false, "Code blocks", "code blocks and error chips over sample sources"},
    {"-demoComposer", false, "Composer",
     "the phone-style composer: mentions, skills, tags, attachments and dictation, making apps and tool outputs"},
    {"-demoBlocks", false, "Conversation blocks",
     "every kind of conversation block in its states on the conversation screen, printing each callback"},
    {"-demoChrome", false, "Chrome",
     "the phone chrome over sample data: the drawer and sidebar over one screen, chosen by the switches\n"
     "      below and by -demoBeta, -demoBetaEmpty, -demoBetaExpired and -demoBetaPreflight beside it"},
    {"-demoPreview", false, "Chrome", "beside -demoChrome: the full-screen preview of a bright sample app"},
    {"-demoPreviewPhoto", false, "Chrome", "beside -demoChrome: the full-screen preview of a grid of photos"},
    {"-demoDialog", false, "Chrome", "beside -demoChrome: the conversation screen with a build in progress"},
    {"-demoDialogBuilt", false, "Chrome", "beside -demoChrome: the conversation screen with the finished conversation"},
    {"-demoVersions", false, "Chrome", "beside -demoChrome: the finished conversation with a sample version history"},
    {"-demoVersionsOpen", false, "Chrome", "beside -demoChrome: the conversation with the versions sheet open"},
    {"-demoUsageLow", false, "Chrome", "beside -demoChrome: the finished conversation with 3 credits left"},
    {"-demoStart", false, "Chrome", "beside -demoChrome: the start screen"},
    {"-demoStartSecond", false, "Chrome", "beside -demoChrome: the start screen after its first message"},
    {"-emptySidebar", false, "Chrome", "beside -demoChrome: the sidebar without projects and history"},
    {"-autoDrawer", false, "Chrome", "beside -demoChrome: the drawer opens 0.8 s after the demo shows"},
    {"-autoContextFocus", false, "Chrome",
     "beside -demoChrome: the attach sheet opens 0.5 s after the demo shows (not with -autoDrawer)"},
    {"-barVariant", true, "Chrome",
     "beside -demoChrome: the bare screen's top bar, 1 (default) mode pill and settings, 2 mode pill and\n"
     "      more, 3 device pill over an app preview, 4 share over the test builds' title, other numbers a mode pill"},
}};

} // namespace

// The span views the static table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const GallerySwitch> gallerySwitches()
{
    return switches;
}

// Returns a copy of the matching row, or nothing for an argument that is no gallery switch.
// "-demoPhone" finds the row without a value and "-demoPhone=docs" the one with it, while
// "-barVariant" alone finds nothing, as its only row takes a value.
std::optional<GallerySwitch> gallerySwitch(std::string_view argument)
{
    for (const GallerySwitch& known : switches) {
        // A bare flag must match in full, so "-demoDialogBuilt" is not taken for "-demoDialog" and
        // "-demoBeta=1" matches no row.
        if (!known.takesValue && argument == known.flag)
            return known;
        // The size is checked before the character after the flag is read, which keeps the index
        // inside the argument. An empty value, as in "-demoPhone=", still matches.
        if (known.takesValue && argument.starts_with(known.flag) && argument.size() > known.flag.size() &&
            argument[known.flag.size()] == '=')
            return known;
    }
    return std::nullopt;
}

} // namespace tarvik
