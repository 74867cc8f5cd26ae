/*
 * Keeps one table of launch modes and answers questions about the command line from it. A mode
 * names the flags that ask for it, the options that take a value, the switches that stand alone,
 * its help texts and, for a mode run from here, a `run` function. `windowlessLaunchMode` picks a
 * mode to run, `unknownLaunchOption` finds an argument that no requested mode explains, and
 * `launchUsage` and `launchModesTable` print the same entries as help and as table rows. Since all
 * of them read the one table, an option added to an entry is accepted at once, but its help text
 * has to be edited by hand.
 */
#include "TarvikMacApp/Launch/LaunchModes.hpp"

#include "TarvikMacApp/Entry/BrainLaunch.hpp"
#include "TarvikMacApp/Entry/BuildAppLaunch.hpp"
#include "TarvikMacApp/Entry/BuildSimLaunch.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Entry/GenerateLaunch.hpp"
#include "TarvikMacApp/Entry/MakeToolLaunch.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Entry/PlayAppLaunch.hpp"
#include "TarvikMacApp/Entry/ProviderKeyLaunch.hpp"
#include "TarvikMacApp/Entry/RoomLaunch.hpp"
#include "TarvikMacApp/Entry/ScheduleLaunch.hpp"
#include "TarvikMacApp/Publishing/DeadControlsLaunch.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <variant>

namespace tarvik {

namespace {

// Runs the launch the arguments read as, or says on `errors` why they do not and ends with status 2.
template <class Launch, class Run>
int runParsed(const std::variant<Launch, std::string>& parsed, std::FILE* errors, Run run)
{
    // `parsed` holds either a launch or the text of its refusal. On a refusal `run` is never
    // called; otherwise its result becomes the status of the whole launch, so a launch that itself
    // returns 2 can't be told from a refusal by status alone.
    if (const auto* refused = std::get_if<std::string>(&parsed)) {
        // A refusal may quote what was given on the command line.
        std::fprintf(errors, "%s\n", tarvik::text::terminalText(*refused, tarvik::text::LineBreaks::kept).c_str());
        // The message is pushed out before the status goes back, so it isn't left in a buffer if
        // the process ends abruptly.
        std::fflush(errors);
        return 2;
    }
    return run(std::get<Launch>(parsed));
}

// The same for a launch that reads only when its flag has a value.
template <class Launch, class Run>
int runParsed(const std::optional<Launch>& parsed, std::string_view refusal, std::FILE* errors, Run run)
{
    // An empty `parsed` is turned into the refusal form of the overload above, so both kinds of
    // launch print and end alike. The call has three arguments and therefore picks that overload
    // rather than this one again. `refusal` should name the flag and what has to follow it,
    // because nothing else is printed.
    if (!parsed)
        return runParsed(std::variant<Launch, std::string>(std::string(refusal)), errors, run);
    return run(*parsed);
}

// Builds the gallery entry's help from the switch table, so a new gallery switch appears in the
// usage text without an edit here. Each switch gives two lines: the flag, with "=VALUE" added when
// it takes one, and then its description further indented. The value is joined by an equals sign,
// unlike the options of the other modes, whose value is the next argument.
std::string galleryHelp()
{
    std::string help;
    for (const GallerySwitch& known : gallerySwitches())
        help += "  " + std::string(known.flag) + (known.takesValue ? "=VALUE" : "") +
                "\n      open the gallery window: " + std::string(known.help) + "\n";
    return help;
}

// Fields left out of an entry keep their defaults, and an entry without `run` is passed over by
// `windowlessLaunchMode`; it still supplies help and known options. A flag that takes a value
// belongs in both `flags` and `valued`: missing from `flags` it wouldn't ask for its mode, and
// missing from `valued` a value starting with a dash and a letter would be refused as an unknown
// option. A flag without a value is listed in `switches` too in many entries, though `flags` alone
// makes it known.
std::vector<LaunchMode> makeLaunchModes()
{
    using Streams = LaunchStreams;
    // The order matters twice: it is the order of the usage text and the table, and it settles
    // which mode runs when several are asked for. With both -room and -mission given, -mission is
    // chosen wherever it stands on the command line, because its entry comes first here.
    return {
        {.flags = {"-out"},
         .valued = {"-out"},
         .synopsis = "-out FILE",
         .summary = "standard output sent to FILE",
         .help = "  -out FILE          send standard output to FILE (one that cannot be opened: status 1)\n"},
        {.flags = {"-args"},
         .switches = {"-args"},
         .synopsis = "-args",
         .summary = "the launch arguments, printed",
         .help = "  -args              print the launch arguments and end\n"},
        {.flags = {"-selftest", "-shot", "-live", "-dmgart", "-agentsheet", "-orbsheet"},
         .valued = {"-shot", "-live", "-png", "-reply", "-dmgart", "-agentsheet", "-orbsheet"},
         .switches = {"-selftest"},
         .synopsis = "-selftest, -shot, -live, -dmgart, -agentsheet, -orbsheet",
         .summary = "diagnostics that draw the screens off screen or in a real window",
         .help = "  -selftest          draw the screens off screen over scratch libraries, check them, print\n"
                 "                     each check and end (status 0 when all is good, 1 otherwise)\n"
                 "  -shot SCREEN FILE  draw SCREEN over sample data into the PNG FILE and end\n"
                 "  -live SCREEN FILE | -live SCREEN -png FILE [-reply FILE]\n"
                 "                     show SCREEN in a real window, capture it into the PNG FILE and end\n"
                 "                     (-reply: the text the screen \"replyfile\" shows)\n"
                 "  -dmgart FILE       draw the installer background with its drag arrow into FILE and end\n"
                 "  -agentsheet [FILE] draw the contact sheet of the agents (default agent-sheet.png) and end\n"
                 "  -orbsheet [FILE]   draw the contact sheet of the orb (default orb-sheet.png) and end\n"},
        {.flags = {"-authprobe", "-whoami", "-credits"},
         .valued = {"-authprobe"},
         .switches = {"-whoami", "-credits"},
         .synopsis = "-authprobe EMAIL, -whoami, -credits",
         .summary = "account probes: a sign-in code, the token's subject, the credits",
         .help = "  -authprobe EMAIL   send a sign-in code to EMAIL, print the sign-in's stage and end\n"
                 "  -whoami            print the subject and address of your access token and end\n"
                 "  -credits           print your account, balance and latest credit entries grouped, and end\n"},
        {.flags = {"-askprobe", "-routeprobe", "-handoffprobe", "-toolprobe", "-runprobe", "-wiredump", "-buildagent",
                   "-skillprobe", "-skillimport", "-skillwrite", "-computerprobe"},
         .valued = {"-askprobe",      "-routeprobe", "-handoffprobe", "-toolprobe",   "-runprobe",
                    "-wiredump",      "-buildagent", "-skillprobe",   "-skillimport", "-skillwrite",
                    "-computerprobe", "-model",      "-agent",        "-team",        "-ask",
                    "-wire",          "-sandbox",    "-input",        "-cmd",         "-out"},
         .switches = {"-whole"},
         .synopsis = "-askprobe, -routeprobe, -toolprobe, … -computerprobe",
         .summary = "the chat, routing, builder, skill and cloud computer probes",
         .help = "  -askprobe TEXT [-model NAME] [-agent ID], -routeprobe TEXT [-team A,B], -handoffprobe ID\n"
                 "           -ask TEXT [-team A,B] [-model NAME], -toolprobe MODEL [-ask TEXT], -runprobe TEXT\n"
                 "           [-model NAME], -wiredump MODEL [-whole] [-wire ID], -buildagent TEXT, -skillprobe\n"
                 "           BRIEF QUESTION, -skillimport REPOSITORY, -skillwrite TEXT, -computerprobe VERB\n"
                 "           [-sandbox ID] [-input K=V,...] [-cmd COMMAND] [-out FILE]\n"
                 "                     the chat, routing, builder, skill and cloud computer probes\n"},
        {.flags = {"-handoff", "-vercelwhy", "-github", "-keyconnectors", "-sendmail", "-desktop", "-scenario",
                   "-connectors", "-window", "-deploy", "-web", "-here"},
         .valued = {"-which", "-brief", "-ask", "-skillask", "-skillask2", "-machineask", "-handoffask", "-question",
                    "-replyto", "-model", "-q", "-url", "-webask", "-hereask"},
         .switches = {"-handoff", "-vercelwhy", "-github", "-keyconnectors", "-sendmail", "-desktop", "-scenario",
                      "-connectors", "-readback", "-window", "-deploy", "-web", "-here"},
         .synopsis = "-scenario, -connectors, -window, -deploy, -web, …",
         .summary = "the scenarios: connectors, deploys and agents checked end to end",
         .help = "  -handoff, -vercelwhy, -github [-which], -keyconnectors, -sendmail, -desktop,\n"
                 "  -scenario [-brief] [-ask] [-skillask] [-skillask2] [-machineask] [-handoffask],\n"
                 "  -connectors [-readback], -window [-question] [-replyto] [-model], -deploy [-model],\n"
                 "  -web [-q] [-url] [-webask], -here [-hereask]\n"
                 "                     the scenarios\n"
                 "                     (the probes run in the started application, which ends once every one\n"
                 "                     has, with the highest of their statuses; beside a running ViruviRedaro\n"
                 "                     they are refused, status 1)\n"},
        {.flags = {"-screen", "-project", "-classic"},
         .valued = {"-screen", "-project"},
         .switches = {"-classic"},
         .synopsis = "-screen search|marketplace|system|world|universes, -project FOLDER, -classic",
         .summary = "the main window opened on that screen or folder; the classic three-column window",
         .help =
             "  -screen search     open with the search up (\"chat\": the chat screen, \"picker\": the team picker)\n"
             "  -screen marketplace  open with the agent marketplace (\"agent\": with an agent's page over it)\n"
             "  -screen system     open with the system screen: the components of the open folder's brain\n"
             "  -project FOLDER    open FOLDER at start, as \"Open a project\" does\n"
             "  -classic           open the classic window instead: folders and chats, the project's panes and\n"
             "                     console, and phone pairing (-project FOLDER opens its panes at start)\n"
             "  -screen world      open with the world screen of the opened folder's brain once it has components\n"
             "                     (\"time\": on its time pane, given two snapshots)\n"
             "  -screen universes  open with the world screen's universes: three sample versions of the opened\n"
             "                     folder's brain (else of a small sample project) to compare and work in\n"},
        {.flags = {"-mission"},
         .valued = {"-mission", "-in", "-model", "-rules", "-resolve", "-team"},
         .synopsis = "-mission TASK [-team TEAM]",
         .summary = "a headless mission, done and verified in a folder",
         .help = "  -mission TASK [-in FOLDER] [-model NAME] [-rules FILE] [-resolve keep|once|change]\n"
                 "                     do TASK in FOLDER without a window, print the record and end\n"
                 "                     (without -in: in a fresh private folder, which the record names); the worker\n"
                 "                     follows its built-in rules and those of the JSON rules FILE, and where TASK\n"
                 "                     runs against one, -resolve keeps the rule (the default), departs from it this\n"
                 "                     once, or changes it to TASK in FILE\n"
                 "  -mission TASK -team TEAM [-in FOLDER] [-model NAME]\n"
                 "                     the same, done by the team named TEAM (a name or an id): each member on its\n"
                 "                     part, held to its grant and kept out of .git and key files, then verified\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // The inner lambda captures by reference, which holds because `runParsed` calls
                 // it before returning and keeps no copy. `interrupt` is handed on so that the
                 // launch can be told to stop while it works.
                 return runParsed(
                     TarvikMissionLaunch::from(arguments), streams.errors,
                     [&](const TarvikMissionLaunch& launch) { return launch.run(streams.interrupt, streams.out); });
             }},
        {.flags = {"-buildsim"},
         .valued = {"-fail", "-stage", "-poll", "-say"},
         .switches = {"-buildsim"},
         .synopsis = "-buildsim",
         .summary = "the sample project layer built and followed end to end",
         .help = "  -buildsim [-fail RATE] [-stage SECONDS] [-poll SECONDS] [-say TEXT]\n"
                 "                     run the sample project layer without a window: list the sample projects,\n"
                 "                     build a version of the first through the simulated pipeline (failing at\n"
                 "                     RATE, default 0.2), printing its builds, states and widget snapshots, stream\n"
                 "                     the reply to TEXT and print the sample beta, account and brain records\n"
                 "                     (status 0 built, 1 failed, 2 bad arguments)\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // Only `out` is passed on: refusals are already written to `streams.errors` by
                 // `runParsed`, and this launch is given no interrupt.
                 return runParsed(TarvikBuildSimLaunch::from(arguments), streams.errors,
                                  [&](const TarvikBuildSimLaunch& launch) { return launch.run(streams.out); });
             }},
        {.flags = {"-room"},
         .valued = {"-room", "-invite", "-by", "-task", "-note", "-accept", "-decline", "-move", "-to", "-propose",
                    "-decide", "-title", "-why", "-alternative", "-consequence", "-component"},
         .synopsis = "-room FILE ACTION",
         .summary = "one decision taken on a room document",
         .help = "  -room FILE ACTION  take one decision on the room document FILE without a window, print what\n"
                 "                     happened or why not, and end (status 0 done, 1 refused, 2 unreadable); ACTION\n"
                 "                     is -invite MEMBER -by MEMBER [-task TASK] [-note TEXT], -accept INVITATION,\n"
                 "                     -decline INVITATION, -move TASK -to STATUS -by MEMBER, -propose TASK\n"
                 "                     ROLE:REASON..., or -decide TASK -title T -why W [-alternative A]...\n"
                 "                     [-consequence C]... [-component ID]...\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // This launch doesn't go through `runParsed`: it gets the raw arguments and both
                 // streams, and does its own reading, refusing and choice of status. A change to
                 // how `runParsed` reports refusals therefore doesn't reach -room.
                 return TarvikRoomLaunch::launch(arguments, streams.out, streams.errors);
             }},
        {.flags = {"-schedules"},
         .valued = {"-schedules", "-in", "-model"},
         .switches = {"-once"},
         .synopsis = "-schedules FILE",
         .summary = "agent schedules, run on this computer until Ctrl+C",
         .help = "  -schedules FILE [-in FOLDER] [-model NAME] [-once]\n"
                 "                     run the agent schedules of the JSON FILE on this computer without a window:\n"
                 "                     a tick at once and a minute after each (-once: one tick), each due run a\n"
                 "                     mission on its brief (without -in: each in a fresh private folder), the\n"
                 "                     schedules waiting on a finished task or a failed run woken after it, FILE\n"
                 "                     written back after each tick; Ctrl+C ends it\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // The launch runs until interrupted unless -once is given, so `interrupt` is its
                 // ordinary way to end, and it has to be passed through here.
                 return runParsed(
                     TarvikScheduleLaunch::from(arguments), streams.errors,
                     [&](const TarvikScheduleLaunch& launch) { return launch.run(streams.interrupt, streams.out); });
             }},
        {.flags = {"-playapp"},
         .valued = {"-playapp", "-device", "-sheet"},
         .switches = {"-erase", "-nopreview", "-drive"},
         .synopsis = "-playapp FILE|example:NAME|LINK",
         .summary = "an app document played in a preview window",
         .help = "  -playapp FILE.tarvikapp | example:NAME\n"
                 "                     print an app document, write it back with its icons and play it in a\n"
                 "                     preview window (-device phone|desktop, -erase first, -nopreview only prints;\n"
                 "                     -drive: the builder agent walks through the app in the window); the window\n"
                 "                     plays each new document FILE holds on disk, keeps it as a version (printed)\n"
                 "                     and runs any of them from its versions strip\n"
                 "  -playapp LINK | CODE [-sheet publish|run]\n"
                 "                     the same for a shared app fetched by its link or code (a short code or a\n"
                 "                     published web name); -sheet: the web publish or run-on-device sheet over it\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // Reading gives an optional here, so the launch can't say what was wrong, and the
                 // refusal text is supplied beside it. The same form serves -brain.
                 return runParsed(TarvikPlayAppLaunch::from(arguments),
                                  "-playapp needs the app after it: a FILE.tarvikapp, example:NAME, a link or a code.",
                                  streams.errors, [&](const TarvikPlayAppLaunch& launch) {
                                      // `out` comes before `interrupt` here, the reverse of
                                      // -mission, -schedules, -buildapp and -maketool. Check the
                                      // order in the launch's own `run` when copying an entry.
                                      return launch.run(streams.out, streams.interrupt);
                                  });
             }},
        {.flags = {"-buildapp"},
         .valued = {"-buildapp", "-mode", "-platform", "-model", "-revise", "-photo"},
         .switches = {"-mock", "-nopreview"},
         .synopsis = "-buildapp BRIEF",
         .summary = "an app built from a brief, kept in the data folder's `Tarvik/Apps/<name>/` with its versions",
         .help = "  -buildapp BRIEF [-mode plan|build|thinking] [-platform ios|android|web|expo] [-model NAME]\n"
                 "           [-revise FILE.tarvikapp] [-photo FILE]... [-mock] [-nopreview]\n"
                 "                     build an app from BRIEF (or change FILE) with the builder agent (-mock: the\n"
                 "                     stand-in builder), print its name, thought, plan, questions, activity and\n"
                 "                     tokens, keep the package and its icons in a folder of its own in the data\n"
                 "                     folder's Tarvik/Apps/ (-revise: over FILE, where a window playing it takes\n"
                 "                     it as a new version, the replaced one kept in Versions/) and play it in a\n"
                 "                     preview window\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // -platform, listed in this entry, is also one of the toolkit's own options
                 // below. It is thus accepted as known even without -buildapp, and in either case
                 // the argument after it counts as its value.
                 return runParsed(
                     TarvikBuildAppLaunch::from(arguments), streams.errors,
                     [&](const TarvikBuildAppLaunch& launch) { return launch.run(streams.interrupt, streams.out); });
             }},
        {.flags = {"-brain"},
         .valued = {"-brain", "-since", "-ask", "-plan"},
         .switches = {"-json"},
         .synopsis = "-brain FOLDER",
         .summary = "a project's brain, built and reported on",
         .help = "  -brain FOLDER [-json] [-since FILE] [-ask TEXT] [-plan FILE]\n"
                 "                     build the brain of FOLDER as opening it does, print its counts (-json: the\n"
                 "                     document), the states against an earlier brain FILE, the impact of a change\n"
                 "                     TEXT names, the problems of a change plan FILE, and end\n"
                 "                     (with -since: what changed since FILE and, with -ask, how much of it TEXT's\n"
                 "                     impact foresaw, which -json keeps in the document as an evolution event)\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // Both streams go to this launch, so it can keep what it prints on `out`, such as
                 // the document of -json, apart from what it reports on `errors`.
                 return runParsed(
                     TarvikBrainLaunch::from(arguments), "-brain needs the folder after it.", streams.errors,
                     [&](const TarvikBrainLaunch& launch) { return launch.run(streams.out, streams.errors); });
             }},
        {.flags = {"-appstore"},
         .switches = {"-appstore"},
         .synopsis = "-appstore",
         .summary = "your apps on App Store Connect",
         .help = "  -appstore          open the App Store screen: your apps on App Store Connect with your own key\n"},
        {.flags = {"-deadcontrols"},
         .valued = {"-deadcontrols"},
         .synopsis = "-deadcontrols FILE|FOLDER",
         .summary = "a scan of Swift files for controls that do nothing",
         .help = "  -deadcontrols FILE|FOLDER\n"
                 "                     scan the .swift files there for controls that do nothing, print one line\n"
                 "                     per finding and end (status 1 when any, 0 when none, 2 when unreadable)\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // Its flag alone reads: the run itself refuses a path it cannot read.
                 return TarvikDeadControlsLaunch::from(arguments)->run(streams.out, streams.errors);
             }},
        {.flags = {"-providerkey"},
         .valued = {"-providerkey"},
         .synopsis = "-providerkey PROVIDER",
         .summary = "your own key for a provider, read from standard input and stored",
         .help = "  -providerkey anthropic|openai|xai|kimi|kie\n"
                 "                     read one key from standard input (not shown as it is typed) and store it\n"
                 "                     as your own key for that provider; an empty line removes it\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 return runParsed(TarvikProviderKeyLaunch::from(arguments), streams.errors,
                                  [&](const TarvikProviderKeyLaunch& launch) {
                                      // The only entry that hands over `input`: the key is read
                                      // from standard input and never appears among the arguments,
                                      // where other processes could list it and the shell history
                                      // would keep it.
                                      return launch.run(streams.input, streams.out, streams.errors);
                                  });
             }},
        {.flags = {"-maketool"},
         .valued = {"-maketool"},
         .synopsis = "-maketool TOOL BRIEF",
         .summary = "one deliverable of a tool, made by the builder agent",
         .help = "  -maketool TOOL BRIEF\n"
                 "                     have the builder agent make one deliverable of TOOL (presentation, docs,\n"
                 "                     music, animation, image, object3d, resume, research, diagram, wireframe) for\n"
                 "                     BRIEF: print it as it is written, then its title, file extension and thought\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 return runParsed(
                     TarvikMakeToolLaunch::from(arguments), streams.errors,
                     [&](const TarvikMakeToolLaunch& launch) { return launch.run(streams.interrupt, streams.out); });
             }},
        {.flags = {"-make"},
         .valued = {"-make"},
         .synopsis = "-make [TOOL REQUEST]",
         .summary = "the making window: ten tools and the library of made things",
         .help = "  -make [TOOL REQUEST]\n"
                 "                     open the making window beside the main window: the design screen's ten\n"
                 "                     tools and the library of made things; with TOOL (presentation, docs, music,\n"
                 "                     animation, image, object3d, resume, research, diagram, wireframe) and REQUEST,\n"
                 "                     that tool makes REQUEST at once with your own Kie.ai key\n"},
        {.flags = {"-generate"},
         .valued = {"-generate", "-aspect", "-duration", "-style"},
         .switches = {"-instrumental"},
         .synopsis = "-generate image|video|audio|3d PROMPT",
         .summary = "a picture, a video, music or a 3D asset made by the agent's media tool",
         .help = "  -generate image|video|audio|3d PROMPT [-aspect A] [-duration S] [-style S] [-instrumental]\n"
                 "                     make a picture, a video, music or a 3D asset from PROMPT with the agent's\n"
                 "                     media tool and your own Kie.ai key, print the tool's answer and each made\n"
                 "                     file as JSON, keep the files in the library of made things, and end\n"
                 "                     (status 0 when made, 1 when not)\n",
         .run =
             [](const LaunchArguments& arguments, const Streams& streams) {
                 // The -style option of this entry has the same name as one of the toolkit's, so
                 // `isKnown` accepts it without -generate too. The other options, such as -aspect,
                 // are known only when -generate is given.
                 return runParsed(TarvikGenerateLaunch::from(arguments), streams.errors,
                                  [&](const TarvikGenerateLaunch& launch) {
                                      return launch.run(streams.interrupt, streams.out, streams.errors);
                                  });
             }},
        {.flags = {"-pair"},
         .valued = {"-code"},
         .switches = {"-pair"},
         .synopsis = "-pair [-code CODE]",
         .summary = "pairing a phone",
         .help = "  -pair [-code CODE] start pairing a phone, with CODE or a fresh pairing code, and print the code\n"},
        {.flags = {"-pet"},
         .switches = {"-pet"},
         .synopsis = "-pet",
         .summary = "the desktop companion shown",
         .help = "  -pet               start with the desktop companion shown\n"},
        // The gallery's switches are their own table (see `gallerySwitches`).
        {.flags = {},
         .valued = {"-barVariant"},
         .synopsis = "-demo… (-demoGallery, -demoComposer, -demoPhone, …)",
         .summary = "the gallery window of a phone-style screen",
         .help = galleryHelp()},
        {.flags = {"--help"},
         .synopsis = "--help",
         .summary = "every option, listed",
         .help = "  --help             print this text and end\n"},
    };
}

// The toolkit's own options, which it reads before the application does.
constexpr auto toolkitOptions = std::to_array<std::string_view>({
    "-platform",
    "-platformpluginpath",
    "-platformtheme",
    "-plugin",
    "-qwindowgeometry",
    "-qwindowicon",
    "-qwindowtitle",
    "-session",
    "-style",
    "-stylesheet",
    "-display",
    "-geometry",
    "-title",
    "-name",
});

// Whether the argument after this one is its value. All modes are searched, not just the requested
// ones, so this is wider than `isKnown`: -fail counts as taking a value even without -buildsim.
// That does no harm to the check, as a stray -fail is itself refused before its value is reached.
// The match is exact, so a "-name=value" argument doesn't claim the one after it.
bool isValued(std::string_view argument)
{
    // The toolkit's options are looked up first because no mode has to list them, yet their values
    // must not be mistaken for options either.
    return std::ranges::find(toolkitOptions, argument) != toolkitOptions.end() ||
           std::ranges::any_of(launchModes(), [&](const LaunchMode& mode) {
               return std::ranges::find(mode.valued, argument) != mode.valued.end();
           });
}

// Whether `argument` asks for a mode, or is an option of a mode `arguments` ask for: an option
// of one mode beside another means nothing there, so it is refused as unknown rather than dropped.
bool isKnown(std::string_view argument, const LaunchArguments& arguments)
{
    // A mode without flags of its own counts as always asked for. Only the gallery entry is like
    // that, which makes its -barVariant known on any command line. Any other new entry with empty
    // `flags` would likewise open its options to every launch.
    const auto asked = [&](const LaunchMode& mode) {
        return mode.flags.empty() ||
               std::ranges::any_of(mode.flags, [&](std::string_view flag) { return arguments.has(flag); });
    };
    // These forms are known whatever mode is asked for. A name that merely looks like a gallery
    // switch passes as well, since the usage text promises such arguments an answer of their own
    // instead of "unknown option". The "-barVariant=" prefix covers the joined form, while
    // -barVariant followed by a separate value is found through the gallery entry's `valued`.
    return std::ranges::find(toolkitOptions, argument) != toolkitOptions.end() || gallerySwitch(argument) ||
           namedLikeGallerySwitch(argument) || argument.starts_with("-barVariant=") ||
           std::ranges::any_of(launchModes(), [&](const LaunchMode& mode) {
               // A mode's flag is known by itself, because giving it is what asks for the mode;
               // the other options need one of their mode's flags somewhere on the line, before or
               // after. So "-buildsim -fail 0.5" passes, while in "-room FILE -fail 0.5" the -fail
               // is unknown, as no requested mode lists it. An option shared by several modes,
               // such as -model, needs just one of them to be asked for.
               return std::ranges::find(mode.flags, argument) != mode.flags.end() ||
                      (asked(mode) && (std::ranges::find(mode.switches, argument) != mode.switches.end() ||
                                       std::ranges::find(mode.valued, argument) != mode.valued.end()));
           });
}

} // namespace

// The table is built on the first call and never changed afterwards, so the span and any pointer
// into it stay valid until the program's static objects are destroyed. The language makes that
// first build happen once, even with several threads calling. Nothing called from
// `makeLaunchModes` may call this function, since entering it again during the build is undefined;
// `galleryHelp` reads `gallerySwitches` instead.
std::span<const LaunchMode> launchModes()
{
    static const std::vector<LaunchMode> modes = makeLaunchModes();
    return modes;
}

// Gives the first mode in table order that has a `run` and one of whose flags is present. The
// pointer leads into the table and isn't the caller's to free. It only chooses: the caller still
// has to call `run`, and the arguments are not checked for unknown options here.
const LaunchMode* windowlessLaunchMode(const LaunchArguments& arguments)
{
    for (const LaunchMode& mode : launchModes()) {
        // `run` is tested first, so modes such as -screen or -pet are skipped even when asked for.
        // It also means that a non-null result can have its `run` called without another test.
        if (mode.run && std::ranges::any_of(mode.flags, [&](std::string_view flag) { return arguments.has(flag); }))
            return &mode;
    }
    // Null covers two cases: no mode was asked for, or only modes without a `run`. For example,
    // -shot with its values gives null although it is a known mode.
    return nullptr;
}

// Joins the help of every mode between the usage line and the closing notes. The notes describe
// behaviour decided elsewhere, such as the refusals and their status 2, so they need an edit by
// hand when that behaviour changes.
std::string launchUsage()
{
    std::string usage = "Usage: viruviredaro [options] [viruviredaro://link | agent share link]\n";
    // Nothing is put between the entries, so each `help` has to bring its own indentation and end
    // with a line break; without one, the next mode's text would run on in the same line.
    for (const LaunchMode& mode : launchModes())
        usage += mode.help;
    return usage + "A viruviredaro:// link or an agent share link is handed to the application already running, or\n"
                   "opened by this one.\n"
                   "Other arguments take effect only in a new start: while the application runs, such a start says\n"
                   "so and ends with status 1.\n"
                   "The design gallery's other -demo... switches are not available in this build: their arguments\n"
                   "say so and end with status 2. Any other option not listed here is refused: \"unknown option\",\n"
                   "status 2.\n";
}

// Returns the first argument that looks like an option and is neither known nor the value of the
// option before it, or nothing when there is none. The result is a copy, so it doesn't depend on
// `arguments` living on. Modes are judged against the whole command line, so an option may stand
// before the flag that makes it known.
std::optional<std::string> unknownLaunchOption(const LaunchArguments& arguments)
{
    const auto& all = arguments.all();
    // Starts at 1 to pass over the program's name, which also keeps `index - 1` below within
    // range. With no arguments the loop doesn't run and nothing is refused.
    for (std::size_t index = 1; index < all.size(); ++index) {
        const std::string& argument = all[index];
        // Only a dash followed by a letter is looked at, so "-", "-5", links and "--help" are
        // passed over. The length is tested first so that `argument[1]` exists, and the cast is
        // needed because `std::isalpha` is undefined for negative values, which a byte of
        // non-ASCII text can be where `char` is signed.
        if (argument.size() < 2 || argument[0] != '-' || !std::isalpha(static_cast<unsigned char>(argument[1])) ||
            isKnown(argument, arguments))
            continue;
        // A value may itself begin with a dash. In "-mission -tidy" the second argument is unknown
        // but follows an option that takes a value, so it is let through as the task; in
        // "-buildsim -tidy" it follows a plain switch and is returned. This test comes last
        // because a known option is fine wherever it stands.
        if (!isValued(all[index - 1]))
            return argument;
    }
    return std::nullopt;
}

// Gives one Markdown row per mode in table order, with the synopsis as code in the first cell and
// the summary in the second. No heading or separator row is included, so whoever uses the text has
// to supply them.
std::string launchModesTable()
{
    std::string table;
    for (const LaunchMode& mode : launchModes()) {
        std::string synopsis;
        // A bar inside a cell would end it.
        for (const char character : mode.synopsis)
            synopsis += character == '|' ? std::string("\\|") : std::string(1, character);
        // Only the synopsis has its bars escaped: "FILE|FOLDER" becomes "FILE\|FOLDER". The
        // summary goes in as it stands, which works because no summary in the table holds a bar; a
        // new one has to keep to that, and to a single line. The synopsis in turn mustn't contain
        // a backtick, which would end the code span early.
        table += "| `" + synopsis + "` | " + std::string(mode.summary) + " |\n";
    }
    return table;
}

} // namespace tarvik
