/*
 * Holds the table of the gallery's launch switches and answers questions about it. One function
 * hands out the whole table, another matches a single argument against it, and a third looks only
 * at the argument's prefix. The prefix test and the table lookup are independent, and their
 * difference is what tells an unknown demo name from an unrelated argument: "-demoFoo" passes the
 * first and finds nothing in the second. The table is constant, so there is no state to set up and
 * no order of calls to keep.
 */
#include "TarvikMacApp/Entry/GallerySwitches.hpp"

#include <array>

namespace tarvik {

namespace {

// The order of entries is the order callers see. A flag that works both bare and with a value has
// two entries, one for each form, as "-demoAgentChat", "-demoTeamChat" and "-demoPhone" do; with
// only one of them, the other form would not be recognised. "-barVariant" has just the value form,
// so the bare word matches nothing. The array's size is deduced, so an entry can be added without
// changing a count. Help texts that run over a line carry their own line break and indentation,
// which must be kept when they are edited.
constexpr auto switches = std::to_array<GallerySwitch>({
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
    {"-demoSignIn", false, "Sign in",
     "the phone-style sign-in against the configured backend: Google, or a code sent by e-mail"},
    {"-demoUsage", false, "Usage", "the usage page over the settings' usage ledger and the wallet's balance"},
    {"-demoSkills", false, "Skills", "your own skills: open, write, delete, or import them from a GitHub link"},
    {"-demoTeamScreen", false, "Team", "the phone-style team page over your roster: start and stop agents, ask"},
    {"-demoIntegrations", false, "Integrations",
     "GitHub with the settings' token, and the sources of work this computer reads"},
    {"-demoPairing", false, "Pairing",
     "the phone's pairing screen: pair as a phone with a computer showing a code, this one included"},
    {"-demoControlCentre", false, "Control centre",
     "the open project's findings, health and integrity from the brain checks"},
    {"-demoReviewPrompt", false, "Review prompt",
     "when ViruviRedaro may ask for a review: count builds, ask, mark reviewed"},
    {"-demoGallery", false, "Gallery",
     "the design gallery's page: sheets, composers, icons, status, rows, chips, buttons, glass and type"},
    {"-autoAdd", false, "Gallery",
     "the gallery's page, its attach sheet opening by itself 0.8 s after the page appears"},
    {"-autoMCP", false, "Gallery", "the same, the attach sheet starting on its connectors"},
    {"-autoPlugins", false, "Gallery",
     "the gallery's page, its attach sheet starting on its plugins whenever it opens"},
    {"-autoModel", false, "Gallery",
     "the gallery's page, its model sheet opening by itself 0.8 s after the page appears"},
    {"-autoModelMenu", false, "Gallery", "the same as -autoModel"},
    {"-noAutoSheets", false, "Gallery", "the gallery's page with no sheet opening by itself, whatever else is given"},
    {"-demoSettings", false, "Settings",
     "the phone-style settings over your name, address, credits and model; the appearance chips set every gallery "
     "window's colours"},
    {"-demoScheduled", false, "Scheduled",
     "scheduled tasks of this run, aimed at the gallery's projects and the library's chats; nothing runs them"},
    {"-demoChrome", false, "Gallery",
     "the phone chrome over sample data: the drawer and sidebar over one screen, chosen by the switches\n"
     "      below and by -demoBeta, -demoBetaEmpty, -demoBetaExpired and -demoBetaPreflight beside it"},
    {"-demoPreview", false, "Gallery", "beside -demoChrome: the full-screen preview of a bright sample app"},
    {"-demoPreviewPhoto", false, "Gallery", "beside -demoChrome: the full-screen preview of a grid of photos"},
    {"-demoDialog", false, "Gallery", "beside -demoChrome: the conversation screen with a build in progress"},
    {"-demoDialogBuilt", false, "Gallery",
     "beside -demoChrome: the conversation screen with the finished conversation"},
    {"-demoVersions", false, "Gallery", "beside -demoChrome: the finished conversation with a sample version history"},
    {"-demoVersionsOpen", false, "Gallery", "beside -demoChrome: the conversation with the versions sheet open"},
    {"-demoUsageLow", false, "Gallery", "beside -demoChrome: the finished conversation with 3 credits left"},
    {"-demoStart", false, "Gallery", "beside -demoChrome: the start screen"},
    {"-demoStartSecond", false, "Gallery", "beside -demoChrome: the start screen after its first message"},
    {"-emptySidebar", false, "Gallery", "beside -demoChrome: the sidebar without projects and history"},
    {"-autoDrawer", false, "Gallery", "beside -demoChrome: the drawer opens 0.8 s after the demo shows"},
    {"-autoContextFocus", false, "Gallery",
     "beside -demoChrome: the attach sheet opens 0.5 s after the demo shows (not with -autoDrawer)"},
    {"-barVariant", true, "Gallery",
     "beside -demoChrome: the bare screen's top bar, 1 (default) mode pill and settings, 2 mode pill and\n"
     "      more, 3 device pill over an app preview, 4 share over the test builds' title, other numbers a mode pill"},
});

} // namespace

std::span<const GallerySwitch> gallerySwitches()
{
    // The span points at the constant table, which lasts as long as the program, so callers may
    // keep it and the views inside its entries.
    return switches;
}

bool namedLikeGallerySwitch(std::string_view argument)
{
    // This is a test of spelling alone and does not cover the whole table: "-autoAdd",
    // "-noAutoSheets", "-emptySidebar" and "-barVariant" are known switches for which it returns
    // false. A caller therefore has to try the table lookup as well before treating an argument as
    // foreign to the gallery.
    return argument.starts_with("-demo");
}

std::optional<GallerySwitch> gallerySwitch(std::string_view argument)
{
    // The entries are tried in table order and the first match wins, so a second entry with the
    // same flag and the same form would never be reached.
    for (const GallerySwitch& known : switches) {
        // Comparing the whole argument keeps flags that begin alike apart: "-demoBetaEmpty" is not
        // taken for "-demoBeta". It also means that a value given to a switch without one, as in
        // "-demoBeta=1", finds no match.
        if (!known.takesValue && argument == known.flag)
            return known;
        // The length test comes before the index because reading a string_view at its own size is
        // out of bounds. For "-demoAgentChat=7" the flag has 14 characters and the argument 16, so
        // position 14 exists and holds the "=". An argument ending in "=" matches too, with an
        // empty value, so a caller that needs text there has to check for it.
        if (known.takesValue && argument.starts_with(known.flag) && argument.size() > known.flag.size() &&
            argument[known.flag.size()] == '=')
            return known;
    }
    return std::nullopt;
}

} // namespace tarvik
