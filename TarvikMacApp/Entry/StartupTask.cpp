#include "TarvikMacApp/Entry/StartupTask.hpp"

#include "TarvikMacApp/Entry/GallerySwitches.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tarvik {

namespace {

// The developer probes and scenarios in the order they are started, each with the values it
// needs after its flag.
struct StartupProbe {
    std::string_view flag;
    int valuesNeeded;
};

constexpr std::array<StartupProbe, 26> startupProbes{{
    {"-authprobe", 1},  {"-askprobe", 1},     {"-computerprobe", 1}, {"-buildagent", 1},    {"-skillprobe", 2},
    {"-routeprobe", 1}, {"-handoffprobe", 1}, {"-toolprobe", 1},     {"-skillimport", 1},   {"-skillwrite", 1},
    {"-handoff", 0},    {"-vercelwhy", 0},    {"-github", 0},        {"-keyconnectors", 0}, {"-sendmail", 0},
    {"-desktop", 0},    {"-connectors", 0},   {"-window", 0},        {"-deploy", 0},        {"-web", 0},
    {"-here", 0},       {"-scenario", 0},     {"-whoami", 0},        {"-credits", 0},       {"-wiredump", 1},
    {"-runprobe", 1},
}};

// A switch named like the gallery's that no gallery window answers: refused, not passed over.
bool isGalleryFlag(std::string_view argument)
{
    return argument.starts_with("-demo");
}

bool startupHasValues(const LaunchArguments& arguments, std::string_view flag, int count)
{
    return arguments.has(flag) && (count == 0 || arguments.value(flag, static_cast<std::size_t>(count)));
}

bool startupProbeApplies(const LaunchArguments& arguments, const StartupProbe& probe)
{
    if (!startupHasValues(arguments, probe.flag, probe.valuesNeeded))
        return false;
    // The hand-off probe also needs the question it asks.
    return probe.flag != "-handoffprobe" || arguments.value("-ask");
}

// The modes that end the process and run alone.
bool startupRunsAloneKind(StartupStep::Kind kind)
{
    using Kind = StartupStep::Kind;
    return kind == Kind::printArguments || kind == Kind::selfTest || kind == Kind::renderShot ||
           kind == Kind::renderLive || kind == Kind::renderInstallerArt || kind == Kind::renderAgentSheet ||
           kind == Kind::renderOrbSheet;
}

bool startupEndsProcess(StartupStep::Kind kind)
{
    return startupRunsAloneKind(kind) || kind == StartupStep::Kind::unavailable;
}

// The values the probe of `flag` takes from the launch arguments at start-up.
StartupStep startupProbeStep(const LaunchArguments& arguments, const StartupProbe& probe)
{
    StartupStep step{StartupStep::Kind::startProbe, std::string(probe.flag)};
    for (int offset = 1; offset <= probe.valuesNeeded; ++offset)
        step.probe.values.push_back(*arguments.value(probe.flag, static_cast<std::size_t>(offset)));
    if (probe.flag == "-askprobe") {
        step.probe.model = arguments.value("-model");
        step.probe.agent = arguments.value("-agent");
    }
    if (probe.flag == "-computerprobe")
        step.probe.sandbox = arguments.value("-sandbox");
    if (probe.flag == "-routeprobe" || probe.flag == "-handoffprobe")
        step.probe.team = startupTeam(arguments.value("-team"));
    if (probe.flag == "-handoffprobe")
        step.probe.ask = arguments.value("-ask");
    if (probe.flag == "-wiredump")
        step.probe.whole = arguments.has("-whole");
    return step;
}

void startupPrintUnavailable(const std::string& flag)
{
    std::printf("%s is not available in this build.\n", flag.c_str());
    std::fflush(stdout);
}

} // namespace

std::string launchUsage()
{
    std::string gallery;
    for (const GallerySwitch& known : gallerySwitches())
        gallery += "  " + std::string(known.flag) + (known.takesValue ? "=VALUE" : "") +
                   "\n      open the gallery window: " + std::string(known.help) + "\n";
    return "Usage: viruviredaro [options] [viruviredaro://link | agent share link]\n"
           "  -out FILE          send standard output to FILE (one that cannot be opened: status 1)\n"
           "  -args              print the launch arguments and end\n"
           "  -selftest          draw the screens off screen over scratch libraries, check them, print\n"
           "                     each check and end (status 0 when all is good, 1 otherwise)\n"
           "  -shot SCREEN FILE  draw SCREEN over sample data into the PNG FILE and end\n"
           "  -live SCREEN FILE | -live SCREEN -png FILE [-reply FILE]\n"
           "                     show SCREEN in a real window, capture it into the PNG FILE and end\n"
           "                     (-reply: the text the screen \"replyfile\" shows)\n"
           "  -dmgart FILE       draw the installer background with its drag arrow into FILE and end\n"
           "  -agentsheet [FILE] draw the contact sheet of the agents (default agent-sheet.png) and end\n"
           "  -orbsheet [FILE]   draw the contact sheet of the orb (default orb-sheet.png) and end\n"
           "  -authprobe EMAIL   send a sign-in code to EMAIL, print the sign-in's stage and end\n"
           "  -whoami            print the subject and address of your access token and end\n"
           "  -credits           print your account, balance and latest credit entries grouped, and end\n"
           "  -askprobe TEXT [-model NAME] [-agent ID], -routeprobe TEXT [-team A,B], -handoffprobe ID\n"
           "           -ask TEXT [-team A,B] [-model NAME], -toolprobe MODEL [-ask TEXT], -runprobe TEXT\n"
           "           [-model NAME], -wiredump MODEL [-whole] [-wire ID], -buildagent TEXT, -skillprobe\n"
           "           BRIEF QUESTION, -skillimport REPOSITORY, -skillwrite TEXT, -computerprobe VERB\n"
           "           [-sandbox ID] [-input K=V,...] [-cmd COMMAND] [-out FILE]\n"
           "                     the chat, routing, builder, skill and cloud computer probes\n"
           "  -handoff, -vercelwhy, -github [-which], -keyconnectors, -sendmail, -desktop,\n"
           "  -scenario [-brief] [-ask] [-skillask] [-skillask2] [-machineask] [-handoffask],\n"
           "  -connectors [-readback], -window [-question] [-replyto] [-model], -deploy [-model],\n"
           "  -web [-q] [-url] [-webask], -here [-hereask]\n"
           "                     the scenarios\n"
           "                     (the probes run in the started application, which ends once every one\n"
           "                     has, with the highest of their statuses; beside a running ViruviRedaro\n"
           "                     they are refused, status 1)\n"
           "  -screen search     open with the search up (\"chat\": the chat screen, \"picker\": the team picker)\n"
           "  -screen marketplace  open with the agent marketplace (\"agent\": with an agent's page over it)\n"
           "  -screen system     open with the system screen: the components of the open folder's brain\n"
           "  -project FOLDER    open FOLDER at start, as \"Open a project\" does\n"
           "  -classic           open the classic window instead: folders and chats, the project's panes and\n"
           "                     console, and phone pairing (-project FOLDER opens its panes at start)\n"
           "  -screen world      open with the world screen of the opened folder's brain once it has components\n"
           "                     (\"time\": on its time pane, given two snapshots)\n"
           "  -screen universes  open with the world screen's universes: three sample versions of the opened\n"
           "                     folder's brain (else of a small sample project) to compare and work in\n"
           "  -mission TASK [-in FOLDER] [-model NAME] [-rules FILE] [-resolve keep|once|change]\n"
           "                     do TASK in FOLDER without a window, print the record and end\n"
           "                     (without -in: in a fresh private folder, which the record names); the worker\n"
           "                     follows its built-in rules and those of the JSON rules FILE, and where TASK\n"
           "                     runs against one, -resolve keeps the rule (the default), departs from it this\n"
           "                     once, or changes it to TASK in FILE\n"
           "  -mission TASK -team TEAM [-in FOLDER] [-model NAME]\n"
           "                     the same, done by the team named TEAM (a name or an id): each member on its\n"
           "                     part, held to its grant and kept out of .git and key files, then verified\n"
           "  -buildsim [-fail RATE] [-stage SECONDS] [-poll SECONDS] [-say TEXT]\n"
           "                     run the sample project layer without a window: list the sample projects,\n"
           "                     build a version of the first through the simulated pipeline (failing at\n"
           "                     RATE, default 0.2), printing its builds, states and widget snapshots, stream\n"
           "                     the reply to TEXT and print the sample beta, account and brain records\n"
           "                     (status 0 built, 1 failed, 2 bad arguments)\n"
           "  -room FILE ACTION  take one decision on the room document FILE without a window, print what\n"
           "                     happened or why not, and end (status 0 done, 1 refused, 2 unreadable); ACTION\n"
           "                     is -invite MEMBER -by MEMBER [-task TASK] [-note TEXT], -accept INVITATION,\n"
           "                     -decline INVITATION, -move TASK -to STATUS -by MEMBER, -propose TASK\n"
           "                     ROLE:REASON..., or -decide TASK -title T -why W [-alternative A]...\n"
           "                     [-consequence C]... [-component ID]...\n"
           "  -schedules FILE [-in FOLDER] [-model NAME] [-once]\n"
           "                     run the agent schedules of the JSON FILE on this computer without a window:\n"
           "                     a tick at once and a minute after each (-once: one tick), each due run a\n"
           "                     mission on its brief (without -in: each in a fresh private folder), the\n"
           "                     schedules waiting on a finished task or a failed run woken after it, FILE\n"
           "                     written back after each tick; Ctrl+C ends it\n"
           "  -playapp FILE.tarvikapp | example:NAME\n"
           "                     print an app document, write it back with its icons and play it in a\n"
           "                     preview window (-device phone|desktop, -erase first, -nopreview only prints;\n"
           "                     -drive: the builder agent walks through the app in the window); the window\n"
           "                     plays each new document FILE holds on disk, keeps it as a version (printed)\n"
           "                     and runs any of them from its versions strip\n"
           "  -playapp LINK | CODE [-sheet publish|run]\n"
           "                     the same for a shared app fetched by its link or code (a short code or a\n"
           "                     published web name); -sheet: the web publish or run-on-device sheet over it\n"
           "  -buildapp BRIEF [-mode plan|build|thinking] [-platform ios|android|web|expo] [-model NAME]\n"
           "           [-revise FILE.tarvikapp] [-photo FILE]... [-mock] [-nopreview]\n"
           "                     build an app from BRIEF (or change FILE) with the builder agent (-mock: the\n"
           "                     stand-in builder), print its name, thought, plan, questions, activity and\n"
           "                     tokens, keep the package and its icons in a folder of its own in the data\n"
           "                     folder's Tarvik/Apps/ (-revise: over FILE, where a window playing it takes\n"
           "                     it as a new version, the replaced one kept in Versions/) and play it in a\n"
           "                     preview window\n"
           "  -brain FOLDER [-json] [-since FILE] [-ask TEXT] [-plan FILE]\n"
           "                     build the brain of FOLDER as opening it does, print its counts (-json: the\n"
           "                     document), the states against an earlier brain FILE, the impact of a change\n"
           "                     TEXT names, the problems of a change plan FILE, and end\n"
           "                     (with -since: what changed since FILE and, with -ask, how much of it TEXT's\n"
           "                     impact foresaw, which -json keeps in the document as an evolution event)\n"
           "  -appstore          open the App Store screen: your apps on App Store Connect with your own key\n"
           "  -deadcontrols FILE|FOLDER\n"
           "                     scan the .swift files there for controls that do nothing, print one line\n"
           "                     per finding and end (status 1 when any, 0 when none, 2 when unreadable)\n"
           "  -providerkey anthropic|openai|xai|kimi|kie\n"
           "                     read one key from standard input (not shown as it is typed) and store it\n"
           "                     as your own key for that provider; an empty line removes it\n"
           "  -maketool TOOL BRIEF\n"
           "                     have the builder agent make one deliverable of TOOL (presentation, docs,\n"
           "                     music, animation, image, object3d, resume, research, diagram, wireframe) for\n"
           "                     BRIEF: print it as it is written, then its title, file extension and thought\n"
           "  -make [TOOL REQUEST]\n"
           "                     open the making window beside the main window: the design screen's ten\n"
           "                     tools and the library of made things; with TOOL (presentation, docs, music,\n"
           "                     animation, image, object3d, resume, research, diagram, wireframe) and REQUEST,\n"
           "                     that tool makes REQUEST at once with your own Kie.ai key\n"
           "  -generate image|video|audio|3d PROMPT [-aspect A] [-duration S] [-style S] [-instrumental]\n"
           "                     make a picture, a video, music or a 3D asset from PROMPT with the agent's\n"
           "                     media tool and your own Kie.ai key, print the tool's answer and each made\n"
           "                     file as JSON, keep the files in the library of made things, and end\n"
           "                     (status 0 when made, 1 when not)\n"
           "  -pair [-code CODE] start pairing a phone, with CODE or a fresh pairing code, and print the code\n"
           "  -pet               start with the desktop companion shown\n" +
           gallery +
           "  --help             print this text and end\n"
           "A viruviredaro:// link or an agent share link is handed to the application already running, or\n"
           "opened by this one.\n"
           "Other arguments take effect only in a new start: while the application runs, such a start says\n"
           "so and ends with status 1.\n"
           "The design gallery's other -demo... switches are not available in this build: their arguments\n"
           "say so and end with status 2. Any other option not listed here is refused: \"unknown option\",\n"
           "status 2.\n";
}

std::optional<std::string> unknownLaunchOption(const LaunchArguments& arguments)
{
    // Options that take no value: what follows one of them is read on its own.
    static constexpr auto alone = std::to_array<std::string_view>({
        "-args",          "-selftest",     "-pet",          "-classic",
        "-appstore",      "-pair",         "-whoami",       "-credits",
        "-handoff",       "-vercelwhy",    "-github",       "-keyconnectors",
        "-sendmail",      "-desktop",      "-connectors",   "-window",
        "-deploy",        "-web",          "-here",         "-scenario",
        "-readback",      "-whole",        "-nopreview",    "-mock",
        "-erase",         "-drive",        "-json",         "-once",
        "-instrumental",  "-emptySidebar", "-noAutoSheets", "-autoContextFocus",
        "-autoDrawer",    "-autoAdd",      "-autoMCP",      "-autoModel",
        "-autoModelMenu", "-autoPlugins",  "-reverse",      "-sync",
    });
    // Options that take values, the toolkit's among them; anything may follow one of them.
    static constexpr auto withValues = std::to_array<std::string_view>({
        "-out",
        "-shot",
        "-live",
        "-png",
        "-reply",
        "-dmgart",
        "-agentsheet",
        "-orbsheet",
        "-authprobe",
        "-askprobe",
        "-computerprobe",
        "-buildagent",
        "-skillprobe",
        "-routeprobe",
        "-handoffprobe",
        "-toolprobe",
        "-skillimport",
        "-skillwrite",
        "-wiredump",
        "-runprobe",
        "-model",
        "-agent",
        "-sandbox",
        "-ask",
        "-team",
        "-wire",
        "-input",
        "-cmd",
        "-which",
        "-brief",
        "-skillask",
        "-skillask2",
        "-machineask",
        "-handoffask",
        "-question",
        "-replyto",
        "-q",
        "-url",
        "-webask",
        "-hereask",
        "-screen",
        "-project",
        "-code",
        "-make",
        "-in",
        "-mission",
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
        "-barVariant",
    });
    const auto known = [](std::string_view argument) {
        return std::ranges::find(alone, argument) != alone.end() ||
               std::ranges::find(withValues, argument) != withValues.end() || gallerySwitch(argument) ||
               isGalleryFlag(argument) || argument.starts_with("-barVariant=");
    };
    const auto& all = arguments.all();
    for (std::size_t index = 1; index < all.size(); ++index) {
        const std::string& argument = all[index];
        if (argument.size() < 2 || argument[0] != '-' || !std::isalpha(static_cast<unsigned char>(argument[1])) ||
            known(argument))
            continue;
        const bool isValue = std::ranges::find(withValues, all[index - 1]) != withValues.end();
        if (!isValue)
            return argument;
    }
    return std::nullopt;
}

std::vector<StartupStep> startupSteps(const LaunchArguments& arguments)
{
    std::vector<StartupStep> steps;
    std::vector<StartupStep> probes;
    std::vector<StartupStep> galleries;
    const auto add = [&](StartupStep step) {
        steps.push_back(std::move(step));
        return startupEndsProcess(steps.back().kind);
    };
    const auto unavailable = [&](std::string_view flag) {
        return add({StartupStep::Kind::unavailable, std::string(flag)});
    };

    if (const auto path = arguments.value("-out"))
        add({StartupStep::Kind::redirectOutput, *path});
    if (arguments.has("-selftest") && add({StartupStep::Kind::selfTest}))
        return steps;
    if (arguments.has("-args") && add({StartupStep::Kind::printArguments}))
        return steps;
    if (startupHasValues(arguments, "-shot", 2) &&
        add({StartupStep::Kind::renderShot, {}, {*arguments.value("-shot"), *arguments.value("-shot", 2)}}))
        return steps;
    if (const auto screen = arguments.value("-live")) {
        // The path after "-png" wherever it is, else the one after the screen name.
        if (const auto path = arguments.value("-png") ? arguments.value("-png") : arguments.value("-live", 2)) {
            StartupStep live{StartupStep::Kind::renderLive, {}, {*screen, *path}};
            if (const auto reply = arguments.value("-reply"))
                live.values.push_back(*reply);
            add(std::move(live));
            return steps;
        }
    }
    if (const auto path = arguments.value("-dmgart"); path && add({StartupStep::Kind::renderInstallerArt, *path}))
        return steps;
    for (std::size_t index = 1; index < arguments.all().size(); ++index) {
        const std::string& argument = arguments.all()[index];
        if (gallerySwitch(argument))
            galleries.push_back({StartupStep::Kind::openGallery, argument});
        else if (isGalleryFlag(argument) && unavailable(argument))
            return steps;
    }
    add({StartupStep::Kind::installMenuBar});
    for (const auto& probe : startupProbes) {
        if (startupProbeApplies(arguments, probe))
            probes.push_back(startupProbeStep(arguments, probe));
    }
    if (arguments.has("-pet"))
        add({StartupStep::Kind::enablePet});
    steps.insert(steps.end(), galleries.begin(), galleries.end());
    if (arguments.has("-appstore"))
        add({StartupStep::Kind::openAppStore});
    if (arguments.has("-make")) {
        const auto tool = arguments.value("-make");
        add({StartupStep::Kind::openMaking, tool && !tool->starts_with('-') ? *tool : std::string()});
    }
    // A sheet flag given last writes to the file of its default name.
    if (arguments.has("-agentsheet") &&
        add({StartupStep::Kind::renderAgentSheet, arguments.value("-agentsheet").value_or("agent-sheet.png")}))
        return steps;
    if (arguments.has("-orbsheet") &&
        add({StartupStep::Kind::renderOrbSheet, arguments.value("-orbsheet").value_or("orb-sheet.png")}))
        return steps;
    if (arguments.has("-pair"))
        add({StartupStep::Kind::startPairing, arguments.value("-code").value_or("")});
    steps.insert(steps.end(), probes.begin(), probes.end());
    return steps;
}

std::vector<std::string> startupTeam(const std::optional<std::string>& value)
{
    if (!value)
        return {"nova", "iris", "forge", "aegis"};
    std::vector<std::string> team;
    std::size_t start = 0;
    while (start <= value->size()) {
        const std::size_t comma = std::min(value->find(',', start), value->size());
        if (comma > start)
            team.push_back(value->substr(start, comma - start));
        start = comma + 1;
    }
    return team;
}

bool startupRunsAlone(const std::vector<StartupStep>& steps)
{
    return !steps.empty() && startupRunsAloneKind(steps.back().kind);
}

bool redirectStartupOutput(const std::string& path)
{
    std::fflush(stdout);
    if (!std::freopen(path.c_str(), "w", stdout)) {
        const int error = errno;
        std::fprintf(stderr, "could not open %s for the output: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}

namespace {

void printStartupArguments(const LaunchArguments& arguments)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (std::size_t index = 0; index < arguments.all().size(); ++index)
        std::printf("[%zu] %s\n", index, arguments.all()[index].c_str());
}

} // namespace

int runAloneStartup(const LaunchArguments& arguments, const std::vector<StartupStep>& steps,
                    const std::function<int(const StartupStep& mode)>& drawingMode)
{
    if (!startupRunsAlone(steps))
        return 2;
    if (steps.front().kind == StartupStep::Kind::redirectOutput && !redirectStartupOutput(steps.front().text))
        return 1;
    int status = 0;
    if (steps.back().kind == StartupStep::Kind::printArguments)
        printStartupArguments(arguments);
    else
        status = drawingMode(steps.back());
    std::fflush(stdout);
    return status;
}

void runStartupTask(const LaunchArguments& arguments, const StartupHooks& hooks)
{
    for (const StartupStep& step : startupSteps(arguments)) {
        switch (step.kind) {
        case StartupStep::Kind::redirectOutput:
            if (!redirectStartupOutput(step.text)) {
                hooks.endProcess(1);
                return;
            }
            break;
        case StartupStep::Kind::printArguments:
            printStartupArguments(arguments);
            hooks.endProcess(0);
            return;
        // These run in a process of their own, before any window (see `runAloneStartup`).
        case StartupStep::Kind::selfTest:
        case StartupStep::Kind::renderShot:
        case StartupStep::Kind::renderLive:
        case StartupStep::Kind::renderInstallerArt:
        case StartupStep::Kind::renderAgentSheet:
        case StartupStep::Kind::renderOrbSheet: hooks.endProcess(2); return;
        case StartupStep::Kind::unavailable:
            startupPrintUnavailable(step.text);
            hooks.endProcess(2);
            return;
        case StartupStep::Kind::installMenuBar: hooks.installMenuBar(); break;
        case StartupStep::Kind::enablePet: hooks.enablePet(); break;
        case StartupStep::Kind::startPairing: hooks.startPairing(TarvikPairingCode::parse(step.text)); break;
        case StartupStep::Kind::openGallery: hooks.openGallery(step.text); break;
        case StartupStep::Kind::openAppStore: hooks.openAppStore(); break;
        case StartupStep::Kind::openMaking: {
            const auto request = arguments.value("-make", 2);
            hooks.openMaking(step.text.empty() ? std::nullopt : std::optional(step.text),
                             request && !step.text.empty() && !request->starts_with('-') ? *request : std::string());
            break;
        }
        case StartupStep::Kind::startProbe:
            hooks.startTask([probe = step, run = hooks.runProbe] { run(probe); });
            break;
        }
    }
}

} // namespace tarvik
