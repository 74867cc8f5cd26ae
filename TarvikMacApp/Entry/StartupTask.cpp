/*
 * Turns the launch arguments into an ordered list of steps and then carries that list out.
 * startupSteps makes the decisions and changes nothing outside its own vectors, so a caller can
 * look at the list before anything happens. A list that startupRunsAlone accepts is for
 * runAloneStartup, which runs just the redirection and the final mode. runStartupTask derives the
 * list again from the arguments and hands most steps to a hook. Both runners share
 * redirectStartupOutput, and the redirection is listed first so that later printing lands in the
 * file.
 */
#include "TarvikMacApp/Entry/StartupTask.hpp"

#include "TarvikMacApp/Entry/GallerySwitches.hpp"

#include <algorithm>
#include <array>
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
    // How many values must follow the flag; startupProbeStep copies exactly this many into the
    // step.
    int valuesNeeded;
};

// The size is spelled out and has to change with the list: too many entries do not compile, and
// too few leave trailing probes with an empty flag.
constexpr std::array<StartupProbe, 26> startupProbes{{
    {"-authprobe", 1},  {"-askprobe", 1},     {"-computerprobe", 1}, {"-buildagent", 1},    {"-skillprobe", 2},
    {"-routeprobe", 1}, {"-handoffprobe", 1}, {"-toolprobe", 1},     {"-skillimport", 1},   {"-skillwrite", 1},
    {"-handoff", 0},    {"-vercelwhy", 0},    {"-github", 0},        {"-keyconnectors", 0}, {"-sendmail", 0},
    {"-desktop", 0},    {"-connectors", 0},   {"-window", 0},        {"-deploy", 0},        {"-web", 0},
    {"-here", 0},       {"-scenario", 0},     {"-whoami", 0},        {"-credits", 0},       {"-wiredump", 1},
    {"-runprobe", 1},
}};

bool startupHasValues(const LaunchArguments& arguments, std::string_view flag, int count)
{
    // Only the last needed value is looked up, so for -shot with a count of 2 the second one
    // decides. A count of 0 asks for the flag alone.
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
    // An unavailable flag ends the process too, but it is kept out of the run-alone modes, so its
    // message is printed by runStartupTask.
    return startupRunsAloneKind(kind) || kind == StartupStep::Kind::unavailable;
}

// The values the probe of `flag` takes from the launch arguments at start-up.
StartupStep startupProbeStep(const LaunchArguments& arguments, const StartupProbe& probe)
{
    StartupStep step{StartupStep::Kind::startProbe, std::string(probe.flag)};
    // Offsets count from the flag, so -skillprobe copies offsets 1 and 2. The dereference relies
    // on startupProbeApplies having accepted the probe first.
    for (int offset = 1; offset <= probe.valuesNeeded; ++offset)
        step.probe.values.push_back(*arguments.value(probe.flag, static_cast<std::size_t>(offset)));
    // Each sub-flag is filled in just for the probes that read it; a -model given beside
    // -routeprobe leaves no trace in that step.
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

std::vector<StartupStep> startupSteps(const LaunchArguments& arguments)
{
    std::vector<StartupStep> steps;
    // Probes and galleries are gathered apart from the steps because they are recognised at one
    // point of the walk and take their place in the list at a later one.
    std::vector<StartupStep> probes;
    std::vector<StartupStep> galleries;
    // Appends a step and answers whether it ends the process, which lets the conditions below
    // record a mode and decide on returning in one expression.
    const auto add = [&](StartupStep step) {
        steps.push_back(std::move(step));
        return startupEndsProcess(steps.back().kind);
    };
    const auto unavailable = [&](std::string_view flag) {
        return add({StartupStep::Kind::unavailable, std::string(flag)});
    };

    // The redirection goes in before every mode because runAloneStartup looks for it only at the
    // front of the list.
    if (const auto path = arguments.value("-out"))
        add({StartupStep::Kind::redirectOutput, *path});
    // The order of these checks is a ranking: with both -selftest and -args given, only the self
    // test is listed.
    if (arguments.has("-selftest") && add({StartupStep::Kind::selfTest}))
        return steps;
    if (arguments.has("-args") && add({StartupStep::Kind::printArguments}))
        return steps;
    if (startupHasValues(arguments, "-shot", 2) &&
        add({StartupStep::Kind::renderShot, {}, {*arguments.value("-shot"), *arguments.value("-shot", 2)}}))
        return steps;
    // A screen name without any path adds nothing, and the walk goes on to the flags below.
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
    // Entry 0, by convention the program itself, is skipped. An unavailable switch returns before
    // the galleries are merged into the steps, so switches recognised before it are dropped.
    for (std::size_t index = 1; index < arguments.all().size(); ++index) {
        const std::string& argument = arguments.all()[index];
        if (gallerySwitch(argument))
            galleries.push_back({StartupStep::Kind::openGallery, argument});
        else if (namedLikeGallerySwitch(argument) && unavailable(argument))
            return steps;
    }
    // Reached when no mode above has returned. A sheet flag further down can still end the list
    // with this step already in it; runAloneStartup passes over such steps in the middle.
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
        // A following word that starts with a dash counts as the next flag: "-make -pet" gives an
        // empty text, "-make notes" gives "notes".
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
    // The sheet returns above leave before this point, so a list that ends with a sheet holds no
    // probes.
    steps.insert(steps.end(), probes.begin(), probes.end());
    return steps;
}

std::vector<std::string> startupTeam(const std::optional<std::string>& value)
{
    if (!value)
        return {"nova", "iris", "forge", "aegis"};
    std::vector<std::string> team;
    std::size_t start = 0;
    // For "nova,,forge" (11 characters) the start moves 0, 5, 6, 12: "nova" is kept, the empty
    // piece at 5 is dropped, "forge" runs to the end, and 12 stops the loop. A value that is
    // present but empty gives an empty team, not the default one.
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
    // The last step is enough to look at, because startupSteps returns as soon as it adds one that
    // ends the process.
    return !steps.empty() && startupRunsAloneKind(steps.back().kind);
}

bool redirectStartupOutput(const std::string& path)
{
    // Text still buffered goes to the old target before the stream changes.
    std::fflush(stdout);
    if (!std::freopen(path.c_str(), "w", stdout)) {
        // Copied at once, since the printing below may change errno.
        const int error = errno;
        std::fprintf(stderr, "could not open %s for the output: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    // Buffering has to be set before anything is written to the reopened stream.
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
    // Answers 2 before touching the output. Passing this check also means the list is not empty,
    // which front and back below depend on.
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
                // The return after each endProcess stops the walk even if the hook itself comes
                // back.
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
            // The step carries only the tool, so the request, the second word after the flag, is
            // read from the arguments again. It counts only when a tool was named and the word
            // does not start with a dash.
            const auto request = arguments.value("-make", 2);
            hooks.openMaking(step.text.empty() ? std::nullopt : std::optional(step.text),
                             request && !step.text.empty() && !request->starts_with('-') ? *request : std::string());
            break;
        }
        case StartupStep::Kind::startProbe:
            // The step and the hook are copied into the task, because the list is gone once this
            // function returns and the task may run after that.
            hooks.startTask([probe = step, run = hooks.runProbe] { run(probe); });
            break;
        }
    }
}

} // namespace tarvik
