/*
 * Turns a folder of sources into a brain in memory and prints reports on it in the terminal. The
 * arguments become a TarvikBrainLaunch through from; run then builds the brain, copies into it
 * what a person stated in an earlier one, compares the two and hands the results to print
 * functions that share one output stream. The earlier brain and the plan are read before the first
 * line is printed, so one that does not read leaves the output empty. Such a failure travels as a
 * BrainLaunchFailure to run, which turns it into a sentence on the error stream and status 2.
 */
#include "TarvikMacApp/Entry/BrainLaunch.hpp"

#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikKit/Brain/EvolutionReport.hpp"
#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/Brain/Plan.hpp"
#include "TarvikKit/Mission/ContractWriter.hpp"
#include "TarvikKit/SystemModel/BriefMatch.hpp"
#include "TarvikKit/SystemModel/DecisionGuard.hpp"
#include "TarvikKit/SystemModel/Findings.hpp"
#include "TarvikKit/SystemModel/Health.hpp"
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"
#include "TarvikKit/SystemModel/TimeMachine.hpp"
#include "TarvikKit/Team/ConstraintChecker.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <type_traits>

namespace {

// Brains and plans given on the command line are read whole; this keeps a wrong file from filling memory.
constexpr std::size_t brainLaunchFileLimit = 64 * 1024 * 1024;

// One sentence naming what did not read, for the person at the terminal.
struct BrainLaunchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Everything the folder's files, an earlier brain or a plan chose reaches the terminal through this.
std::string shown(std::string_view text)
{
    return tarvik::text::terminalText(text);
}

// Reads a file into a T or throws BrainLaunchFailure with a finished sentence. `what` is the noun
// that sentence uses, as in "does not read as a change plan at steps: ...", so it needs its
// article.
template <class T>
T readDocument(const std::string& file, std::string_view what)
{
    // Declared outside the try because the text is still needed for the decoding below, which has
    // a handler of its own.
    std::optional<std::string> text;
    try {
        text = tarvik::readFileIfPresent(file, brainLaunchFileLimit);
    } catch (const tarvik::FileError& failure) {
        throw BrainLaunchFailure("The file " + shown(file) + " does not read: " + shown(failure.what()) + ".");
    }
    // A missing file comes back as an empty optional and not as a FileError, so it gets its own
    // sentence here. Without this test the dereference below would have nothing to read.
    if (!text)
        throw BrainLaunchFailure("The file " + shown(file) + " does not exist.");
    try {
        // A brain has its own reader, while other documents go through the generic JSON decoder.
        // The choice is made at compile time, so a T needs to suit only the branch it takes.
        if constexpr (std::is_same_v<T, TarvikBrain>)
            return TarvikBrainText::read(*text);
        else
            return tarvik::json::decode<T>(tarvik::json::parse(*text));
    } catch (const tarvik::json::DecodeError& failure) {
        // The decoder names the place that failed by its path. An empty path means the document as
        // a whole was refused, which would leave a gap in the sentence, so it is spelled out.
        throw BrainLaunchFailure("The file " + shown(file) + " does not read as " + std::string(what) + " at " +
                                 (failure.path.empty() ? "the top level" : shown(failure.path)) + ": " +
                                 shown(failure.detail));
    }
}

// Joins the items with commas for one report line: {"a", "b"} gives "a, b" and an empty list gives
// "none", so a label is not left with nothing after it.
std::string listed(const std::vector<std::string>& items)
{
    std::string line;
    for (const std::string& item : items)
        line += (line.empty() ? "" : ", ") + shown(item);
    // The test is on the items and not on the line: a list holding one empty string is not "none".
    return items.empty() ? "none" : line;
}

// Takes a share as a fraction and rounds it to the nearest whole percent: 0.666 becomes 66.6, then
// "67%".
std::string percent(double share)
{
    return std::to_string(static_cast<long long>(std::lround(share * 100))) + "%";
}

// The facts a person stated in an earlier brain; a brain built from files has none of its own.
void carryStatedFacts(const TarvikBrain& from, TarvikBrain& into)
{
    // These assignments replace what the new brain holds and do not merge with it. Of dna just the
    // rules and the rejected entries are taken over; the rest stays as it was built from the
    // files. A new field that a person can state has to be added here, or it is lost when the
    // brain is rebuilt.
    into.intent = from.intent;
    into.dna.rules = from.dna.rules;
    into.dna.rejected = from.dna.rejected;
    into.constraints = from.constraints;
    into.decisions = from.decisions;
    into.evolution = from.evolution;
}

void printCounts(std::FILE* out, std::size_t filesRead, const TarvikBrain& brain)
{
    std::fprintf(out, "%zu files read, %zu components, %zu edges, %zu drawable edges\n", filesRead,
                 brain.components.size(), brain.edges.size(), brain.drawableEdges().size());
    // A folder of other languages reads as empty: say what would have been read.
    if (filesRead == 0)
        std::fputs("No file here is one the brain reads: it reads Swift, Kotlin, TypeScript and JavaScript "
                   "sources, with the JSON, Markdown, Gradle, XML, CSS, HTML, YAML and property-list files beside "
                   "them.\n",
                   out);
    // The raw name is copied into a std::string because %s needs a terminated string. The
    // temporary lives until fprintf has returned, so its c_str is valid for the call; the same
    // pattern is used throughout these functions.
    for (const auto& group : brain.componentsByKind())
        std::fprintf(out, "%s: %zu\n", std::string(tarvik::rawName(group.kind)).c_str(), group.components.size());
}

// What weighs most in a change's risk, in words.
const char* riskReason(TarvikRisk::Factor factor)
{
    // There is no default case, so a compiler that warns about switches can point out a factor
    // added later. The empty string after the switch serves a value outside the enumeration.
    switch (factor) {
    case TarvikRisk::Factor::fanIn: return "because of how many components it reaches";
    case TarvikRisk::Factor::untested: return "because the components it reaches have no tests";
    case TarvikRisk::Factor::unverified: return "because the components it reaches changed since the brain was built";
    }
    return "";
}

// The brain is of the files read; the person is told what it does not know of.
void printLeftOut(std::FILE* out, const TarvikMacModel::LeftOut& leftOut)
{
    // When the reading stopped before the end of the folder, the count covers just the part it
    // looked at. Twelve files left out then print as "at least 12 more source files".
    if (leftOut.files > 0)
        std::fprintf(out, "Left out: %s%zu more source files, past the limit of %zu files read\n",
                     leftOut.unseen ? "at least " : "", leftOut.files, TarvikMacModel::sourceLimit);
    // Independent of the count above: a folder can be cut short with no counted file left out, and
    // then this line stands alone.
    if (leftOut.unseen)
        std::fprintf(out, "Left out: the rest of the folder, past the %zu entries a reading looks at\n",
                     TarvikMacModel::entryLimit);
}

// Prints how the earlier brain stands against the files as they are now, then the record of
// predictions it carries. The numbers on predictions come from the earlier brain's evolution, so
// the event run may add to the new brain is not among them.
void printSince(std::FILE* out, const std::string& file, const TarvikBrain& earlier, const TarvikFileView& current)
{
    const auto states = earlier.states(current);
    std::fprintf(out, "Since %s: %zu of %zu components unverified or orphaned\n", shown(file).c_str(),
                 earlier.unverifiedCount(current), states.size());
    // The states cover the earlier brain's components, so the total above counts those and a
    // component new in the folder does not appear. Verified ones are left out to keep the list to
    // what needs attention.
    for (const auto& [id, state] : states)
        if (state != TarvikBrainState::verified)
            std::fprintf(out, "%s %s\n", std::string(tarvik::rawName(state)).c_str(), shown(id).c_str());
    const TarvikAccuracy accuracy = TarvikEvolutionReport::accuracy(earlier.evolution);
    // The share is optional, and "none" is printed when there is no figure, which keeps it apart
    // from a real share of 0%.
    const auto share = accuracy.share();
    std::fprintf(out, "Predictions analysed: %lld, complete: %lld, share: %s\n",
                 static_cast<long long>(accuracy.analysed), static_cast<long long>(accuracy.complete),
                 share ? percent(*share).c_str() : "none");
    // Relies on accuracy putting among the misses just events that carry an actual outcome, since
    // it is dereferenced here. An event kind without one must stay out of that list.
    for (const TarvikEvolutionEvent& miss : accuracy.misses)
        std::fprintf(out, "Missed by \"%s\": %s\n", shown(miss.intent).c_str(),
                     listed(miss.actual->unpredicted).c_str());
    std::fprintf(out, "Verified evolutions: %lld\n",
                 static_cast<long long>(TarvikEvolutionReport::verifiedEvolutions(earlier.evolution)));
    const auto open = TarvikEvolutionReport::openRegressions(earlier.evolution);
    std::fprintf(out, "Open regressions: %zu\n", open.size());
    for (const TarvikEvolutionEvent& regression : open)
        std::fprintf(out, "Open regression: %s\n", shown(regression.intent).c_str());
}

// The earlier brain and the new one as two snapshots of the project, and, with a text, what its
// impact on the earlier brain foresaw of the change.
struct BrainChange {
    TarvikSystemEvolution evolution;
    // Filled together with check, and just when there is a text. changeEvent dereferences both
    // after its caller has looked at check alone, so the two must stay set as a pair.
    std::optional<TarvikImpact> impact;
    std::optional<TarvikPredictionCheck> check;
};

// Wraps both brains as snapshots and compares them. The result always has the evolution; the
// impact and its check are added when `text` is given. The caller has already copied the stated
// facts into `brain`, so the comparison sees them on both sides.
BrainChange compareSince(const std::string& file, const TarvikBrain& earlier, const std::string& folder,
                         const TarvikBrain& brain, const std::optional<std::string>& text)
{
    // Two identifiers are drawn at once, one for each snapshot, so that the two sides can be told
    // apart.
    const auto ids = tarvik::Uuid::random(2);
    const TarvikSnapshot before{ids[0], earlier.updatedAt, std::filesystem::path(file).filename().string(), earlier,
                                {},     std::nullopt};
    // The snapshot is named after the folder's last part. A path ending in a slash has an empty
    // filename, so a slash is first ensured and then dropped by parent_path: "/work/app" and
    // "/work/app/" both give "app".
    const TarvikSnapshot after{
        ids[1], brain.updatedAt, (std::filesystem::path(folder) / "").parent_path().filename().string(), brain,
        {},     std::nullopt};
    BrainChange change{TarvikTimeMachine::compare(before, after), std::nullopt, std::nullopt};
    if (text) {
        std::vector<std::string> entry;
        for (const TarvikComponent& component : earlier.componentsMatching(*text))
            entry.push_back(component.id);
        // Foreseen as it would have been before the change, when the earlier brain matched its files.
        change.impact = TarvikImpactAnalyser::analyse(*text, entry, {}, earlier, TarvikFileView::unknown());
        // Must follow the analysis above, whose impact it measures against what differs between
        // the two snapshots. The impact was worked out from the earlier brain alone, so the check
        // does not judge a forecast that had already seen the change.
        change.check = TarvikTimeMachine::check(*change.impact, before, after);
    }
    return change;
}

// The change as the brain's history keeps it, so that later runs count how well it was foreseen.
TarvikEvolutionEvent changeEvent(const BrainChange& change, tarvik::Date at)
{
    // The caller must have made sure that check is set, as run does before calling this.
    const TarvikPredictionCheck& check = *change.check;
    return {.id = tarvik::Uuid::random(),
            .at = at,
            .kind = TarvikEvolutionKind::change,
            .intent = check.intent,
            .predicted = change.impact->prediction(),
            .actual = TarvikActual{static_cast<std::int64_t>(check.actual.size()), 0, 0, 0, check.missed()},
            .outcome = TarvikEvolutionOutcome::unverified};
}

// Prints the structural differences first, which need no text, then the prediction check when
// there was one to make.
void printChange(std::FILE* out, const BrainChange& change)
{
    const TarvikSystemEvolution& evolution = change.evolution;
    std::fprintf(out, "Parts added: %s\n", listed(evolution.addedComponents).c_str());
    std::fprintf(out, "Parts removed: %s\n", listed(evolution.removedComponents).c_str());
    std::fprintf(out, "Dependencies: %lld added, %lld removed\n", static_cast<long long>(evolution.addedDependencies),
                 static_cast<long long>(evolution.removedDependencies));
    for (const TarvikDecision& decision : evolution.decisions)
        std::fprintf(out, "New decision %s: %s\n", shown(decision.id).c_str(), shown(decision.title).c_str());
    // Without "-ask" nothing was foreseen, so there is nothing to check and the report ends with
    // the differences.
    if (!change.check)
        return;
    const TarvikPredictionCheck& check = *change.check;
    std::fprintf(out, "Prediction check of \"%s\": hit %s; missed %s; overreach %s\n", shown(check.intent).c_str(),
                 listed(check.hit()).c_str(), listed(check.missed()).c_str(), listed(check.overreach()).c_str());
    const TarvikMeasure recall = check.recall();
    std::fprintf(out, "Recall: %s (%s)\n", percent(recall.value).c_str(), shown(recall.basis).c_str());
}

// Analyses the text against the new brain and the files' current hashes. This differs from
// compareSince, which uses the earlier brain and an unknown file view, so the two forecasts for
// one text can differ.
void printImpact(std::FILE* out, const std::string& text, const TarvikBrain& brain, const TarvikFileView& current)
{
    std::vector<std::string> entry;
    for (const TarvikComponent& component : brain.componentsMatching(text))
        entry.push_back(component.id);
    // A text that mentions no component prints "none" here and the analysis still runs with an
    // empty entry list.
    std::fprintf(out, "Mentioned: %s\n", listed(entry).c_str());
    const TarvikImpact impact = TarvikImpactAnalyser::analyse(text, entry, {}, brain, current);
    // The part with "via" appears just for a component that records one. A component B at two hops
    // by way of A starts its line "Reached B: 2 hops via A".
    for (const TarvikReach& reach : impact.reached)
        std::fprintf(out, "Reached %s: %lld hops%s, %s\n", shown(reach.componentID).c_str(),
                     static_cast<long long>(reach.hops), reach.via ? (" via " + shown(*reach.via)).c_str() : "",
                     std::string(tarvik::rawName(reach.state)).c_str());
    std::fprintf(out, "Tests: %s\n", listed(impact.tests).c_str());
    std::fprintf(out, "Decisions: %s\n", listed(impact.decisions).c_str());
    const TarvikRisk& risk = impact.risk;
    std::fprintf(out, "Risk: %s, mostly %s; %lld of %lld components reached, %lld untested, %lld unverified\n",
                 std::string(tarvik::rawName(risk.level)).c_str(), riskReason(risk.dominant),
                 static_cast<long long>(risk.reachedCount), static_cast<long long>(risk.totalComponents),
                 static_cast<long long>(risk.untestedCount), static_cast<long long>(risk.unverifiedCount));
    const TarvikPrediction prediction = impact.prediction();
    std::fprintf(out, "Prediction: %lld components, %lld tests, risk %s\n",
                 static_cast<long long>(prediction.components), static_cast<long long>(prediction.tests),
                 shown(prediction.risk).c_str());
}

// What the control centre would be shown of the brain: its findings since the earlier brain, its
// health signals and how far it keeps to its principles. `states` are the earlier brain's component
// states against the files read, when there is an earlier brain, else the new brain's.
void printChecks(std::FILE* out, const TarvikBrain& brain, const std::optional<TarvikBrain>& earlier,
                 const std::map<std::string, TarvikBrainState>& states, const std::vector<TarvikConflict>& conflicts)
{
    // The watch takes the earlier brain as a pointer, where null means there is none to compare
    // with. The optional's content is passed by address, so it has to outlive the call. The watch
    // state is a fresh one, since a command-line run remembers nothing from the run before.
    const auto findings = TarvikAutopilot::watch(brain, earlier ? &*earlier : nullptr, states, TarvikWatchState{});
    std::fprintf(out, "Findings: %s\n", shown(TarvikAutopilot::summary(findings).value_or("none")).c_str());
    for (const TarvikFinding& finding : findings)
        std::fprintf(out, "Finding %s (%s, %s): %s; %s\n", shown(finding.id).c_str(),
                     std::string(tarvik::rawName(finding.kind)).c_str(),
                     std::string(tarvik::rawName(finding.weight)).c_str(), shown(finding.headline).c_str(),
                     shown(finding.evidence).c_str());
    const TarvikHealth health = TarvikHealthReader::read(brain, states, conflicts, 0);
    const auto score = health.score();
    // The fraction is cut off here, not rounded as percent does: a score of 0.996 prints as 99%.
    // No score at all prints as "none" and not as 0%.
    std::fprintf(out, "Health: %s\n",
                 score ? (std::to_string(static_cast<long long>(*score * 100)) + "%").c_str() : "none");
    for (const TarvikSignal& signal : health.signals)
        std::fprintf(out, "Signal %s: %s, %s\n", shown(signal.name).c_str(),
                     std::string(tarvik::rawName(signal.state)).c_str(), shown(signal.detail).c_str());
    const TarvikIntegrityReport integrity = TarvikIntegrityEngine::read(brain);
    // Empty when no drift has a level to report, and the line then says "no drift". The drifts
    // themselves follow one to a line.
    const auto worst = integrity.worst();
    std::fprintf(out, "Integrity: %s\n",
                 worst ? ("worst drift " + std::string(tarvik::rawName(*worst))).c_str() : "no drift");
    for (const TarvikDrift& drift : integrity.drifts)
        std::fprintf(out, "Drift %s from \"%s\": %s\n", std::string(tarvik::rawName(drift.level)).c_str(),
                     shown(drift.principle).c_str(), listed(drift.against).c_str());
    std::fprintf(out, "Held: %s\n", listed(integrity.held).c_str());
}

// What a proposal would touch and run into: the components it mentions, the contract drafted for it,
// the recorded prohibitions it meets and the principles it would pull against.
void printAskChecks(std::FILE* out, const std::string& text, const TarvikBrain& brain,
                    const std::vector<TarvikConflict>& conflicts)
{
    // This list comes from a different matcher than the "Mentioned" line of printImpact, so the
    // two can name different components for the same text.
    std::fprintf(out, "Brief names: %s\n", listed(TarvikBriefMatch::components(brain, text)).c_str());
    const TarvikTaskContract contract = TarvikContractWriter::draft(text, brain, {});
    // The allowed and forbidden entries are copied from their iterators into vectors, because
    // listed takes a vector. They print in the order their containers hold them.
    std::fprintf(out, "Contract allows: %s; forbids: %s; new files: %s\n",
                 listed({contract.allowed.begin(), contract.allowed.end()}).c_str(),
                 listed({contract.forbidden.begin(), contract.forbidden.end()}).c_str(),
                 contract.mayCreate ? "allowed" : "refused");
    // No else is needed: with no conflicts the loop below does not run. The drifts further down
    // follow the same pattern.
    if (conflicts.empty())
        std::fprintf(out, "Conflicts: none\n");
    for (const TarvikConflict& conflict : conflicts)
        std::fprintf(out, "Conflict %s with %s (%s): %s; shared words: %s\n",
                     std::string(tarvik::rawName(conflict.severity)).c_str(), shown(conflict.id).c_str(),
                     shown(conflict.decisionTitle).c_str(), shown(conflict.because).c_str(),
                     shown(conflict.matched).c_str());
    const auto drifts = TarvikIntegrityEngine::check(text, brain);
    if (drifts.empty())
        std::fprintf(out, "Proposal drifts: none\n");
    for (const TarvikDrift& drift : drifts)
        std::fprintf(out, "Proposal drifts from \"%s\": %s\n", shown(drift.principle).c_str(),
                     listed(drift.against).c_str());
}

// Turns a problem into one sentence. The kind decides which fields are read: decision, step, step
// with missing, or steps. A new kind needs a case here, or its line in the report stays blank.
std::string describe(const TarvikPlanProblem& problem)
{
    using Kind = TarvikPlanProblem::Kind;
    switch (problem.kind) {
    case Kind::supersedesWithoutRecording:
        return "The plan supersedes decision " + shown(problem.decision) + ", but no step records a decision.";
    case Kind::stepProvesNothing: return "Step " + shown(problem.step) + " verifies nothing and records no decision.";
    case Kind::danglingDependency:
        return "Step " + shown(problem.step) + " depends on " + shown(problem.missing) +
               ", which no step of the plan is.";
    case Kind::cycle:
        return "Steps " + listed(problem.steps) + " cannot be put in order: their dependencies run in a circle.";
    }
    return {};
}

// Prints the plan's own problems, then the constraints its steps break, then what is said of the
// constraints in scope of its impact. The findings are reported and do not change the exit status.
void printPlan(std::FILE* out, const TarvikPlan& plan, const TarvikBrain& brain, const TarvikFileView& current)
{
    std::fprintf(out, "Plan: %s (%s), %zu steps\n", shown(plan.intent).c_str(), shown(plan.option).c_str(),
                 plan.steps.size());
    const auto problems = TarvikPlanAudit::problems(plan);
    if (problems.empty())
        std::fprintf(out, "No problems found.\n");
    for (const TarvikPlanProblem& problem : problems)
        std::fprintf(out, "%s\n", describe(problem).c_str());
    for (const TarvikConstraintViolation& violation : TarvikConstraintChecker::violations(plan, brain.constraints))
        std::fprintf(out, "Step %s breaks %s (%s): %s\n", shown(violation.stepID).c_str(),
                     shown(violation.constraint.id).c_str(), shown(violation.constraint.statement).c_str(),
                     shown(violation.matched).c_str());
    // The impact starts from the components the steps name, not from the words of the intent.
    // Steps without a component add nothing, and a component named by two steps is listed twice.
    std::vector<std::string> touched;
    for (const TarvikPlanStep& step : plan.steps)
        if (step.component)
            touched.push_back(*step.component);
    const TarvikImpact impact = TarvikImpactAnalyser::analyse(plan.intent, touched, {}, brain, current);
    for (const TarvikConstraint& constraint : TarvikConstraintChecker::inScope(brain.constraints, impact))
        std::fprintf(out, "No check covers %s: %s\n", shown(constraint.id).c_str(),
                     shown(constraint.statement).c_str());
}

} // namespace

// An empty folder, as in -brain "", counts as no request, just like a missing flag. The other
// options are collected without being opened; run finds out whether their files read.
std::optional<TarvikBrainLaunch> TarvikBrainLaunch::from(const tarvik::LaunchArguments& arguments)
{
    const auto folder = arguments.value("-brain");
    if (!folder || folder->empty())
        return std::nullopt;
    // The values are matched to the fields by position. The last three have the same type, so
    // exchanging two of them would still compile and send a file name where a text is expected.
    return TarvikBrainLaunch{*folder, arguments.has("-json"), arguments.value("-since"), arguments.value("-ask"),
                             arguments.value("-plan")};
}

int TarvikBrainLaunch::run(std::FILE* out, std::FILE* err) const
{
    try {
        // The error code keeps is_directory from throwing. A missing path, a plain file and a
        // folder that cannot be looked at all end in the same sentence.
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            throw BrainLaunchFailure("The folder " + shown(folder) + " does not exist.");
        TarvikMacModel::LeftOut leftOut;
        const TarvikAppDocument document = TarvikMacModel::sourceDocument(folder, {}, {}, &leftOut);
        // A reference into document, which therefore has to stay alive until the file count is
        // printed below.
        const auto& sources = *document.sources;
        auto hashes = TarvikBrainBuilder::fileHashes(sources);
        TarvikBrain brain = TarvikBrainBuilder::brain(document, hashes, tarvik::Uuid::random(), "", "working copy");
        // The hashes are moved away here, so this has to come after the brain is built from them.
        // The view and the brain thus describe the same reading of the files.
        const TarvikFileView current = TarvikFileView::known(std::move(hashes));
        std::optional<TarvikBrain> earlier;
        if (since) {
            earlier = readDocument<TarvikBrain>(*since, "a brain document");
            // Has to come before the comparison and the checks below: rules, constraints and
            // decisions come from the earlier brain, and the guard, the integrity report and the
            // plan check work on the new brain.
            carryStatedFacts(*earlier, brain);
        }
        const std::optional<BrainChange> change =
            earlier ? std::optional(compareSince(*since, *earlier, folder, brain, ask)) : std::nullopt;
        // The event is added just for "-json", where the printed brain can be kept and given to
        // "-since" in a later run. It needs a check, hence both "-since" and "-ask". It comes
        // after the comparison, so the event does not count as part of the change it records.
        if (json && change && change->check)
            brain.evolution.push_back(changeEvent(*change, tarvik::SystemClock::shared().now()));
        const std::optional<TarvikPlan> changePlan =
            plan ? std::optional(readDocument<TarvikPlan>(*plan, "a change plan")) : std::nullopt;

        // Worked out once and used twice, by the health report and by the report on the text, so
        // both speak of the same conflicts. Without "-ask" the list is empty.
        const std::vector<TarvikConflict> conflicts = ask ? TarvikDecisionGuard::check(*ask, brain)
                                                          : std::vector<TarvikConflict>{};
        if (json)
            std::fprintf(out, "%s\n", TarvikBrainText::write(brain).c_str());
        else
            printCounts(out, sources.size(), brain);
        printLeftOut(out, leftOut);
        // The checks are left out after a JSON brain, while the reports asked for by "-since",
        // "-ask" and "-plan" still follow it. With an earlier brain its states are used, so the
        // checks see what changed since then and not the new brain against its own files.
        if (!json)
            printChecks(out, brain, earlier, earlier ? earlier->states(current) : brain.states(current), conflicts);
        if (earlier)
            printSince(out, *since, *earlier, current);
        if (change)
            printChange(out, *change);
        if (ask)
            printImpact(out, *ask, brain, current);
        if (ask)
            printAskChecks(out, *ask, brain, conflicts);
        if (changePlan)
            printPlan(out, *changePlan, brain, current);
        std::fflush(out);
        return 0;
    } catch (const BrainLaunchFailure& failure) {
        // The sentence was put together with shown where it was thrown, so it is printed as it is.
        // It goes to `err`, which keeps `out` free for the report.
        std::fprintf(err, "%s\n", failure.what());
        return 2;
    }
}
