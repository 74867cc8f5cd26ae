/*
 * Builds the activity list for an agent's work out of the current app document, an earlier one if
 * there is one, the narration beats and the thought text. The steps go into one vector in display
 * order: the thought, the look around, the edits and last the check. Edits come from comparing the
 * two documents, and the narration stands in only when that comparison yields none. A step's
 * target names a part of the document, and the snippet code turns such a target into numbered
 * lines of pretty JSON, whose count feeds the step's totals. Narration text reaches a target
 * through the outline lookup at the end.
 */
#include "TarvikServices/Builder/ActivitySynth.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Records/AgentText.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace {

using Verb = TarvikAgentActivityVerb;
using tarvik::json::Value;

// The value with every object's keys in sorted order; nothing for a number JSON cannot hold.
std::optional<nlohmann::json> sortedFinite(const Value& value)
{
    // Rebuilding into a plain nlohmann::json does the sorting, because its objects keep their keys
    // in a sorted map whatever order the source value had.
    if (value.is_object()) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, member] : value.items()) {
            auto sorted = sortedFinite(member);
            // One bad number anywhere below gives up the whole value, so a caller gets either
            // complete text or none.
            if (!sorted)
                return std::nullopt;
            object[key] = std::move(*sorted);
        }
        return object;
    }
    if (value.is_array()) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : value) {
            auto sorted = sortedFinite(element);
            if (!sorted)
                return std::nullopt;
            array.push_back(std::move(*sorted));
        }
        return array;
    }
    // Without this test the dump would write NaN and infinity as null, and the snippet would show
    // a value the document does not have.
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        return std::nullopt;
    return nlohmann::json(value);
}

// Two-space indented JSON with sorted keys, so equal values give equal text. Bytes that are not
// valid UTF-8 become replacement characters, where the default handler would throw. Nothing comes
// back when the value holds a number that is not finite.
std::optional<std::string> prettyText(const Value& value)
{
    const auto sorted = sortedFinite(value);
    if (!sorted)
        return std::nullopt;
    std::string text = sorted->dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return text;
}

// Splits at each newline and numbers from 1, marking the lines as added. The result is never
// empty: empty text gives one blank line, and "a\nb\n" gives three lines, the last of them blank.
std::vector<TarvikDiffLine> numberedLines(std::string_view text)
{
    std::vector<TarvikDiffLine> lines;
    std::int64_t number = 1;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        lines.push_back(
            TarvikDiffLine{.number = number++,
                           .kind = TarvikDiffKind::added,
                           .text = std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                                : end - start))});
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// Whether `needle` occurs in `text` without regard to case; an empty needle occurs nowhere.
bool containsIgnoringCase(std::string_view text, std::string_view needle)
{
    // The emptiness test has to come first, since a search for an empty string succeeds at
    // position 0 and a screen without a title would then match any narration.
    return !needle.empty() &&
           tarvik::text::lowercased(text).find(tarvik::text::lowercased(needle)) != std::string::npos;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return tarvik::text::lowercased(a) == tarvik::text::lowercased(b);
}

// The phrase for how long the thinking took. Up to 2 seconds, an unknown time and work still going
// on all read as brief; 3 seconds is the first value to be named.
std::string thinkingTime(std::optional<std::int64_t> seconds, bool working)
{
    if (working || !seconds || *seconds <= 2)
        return TarvikL10n::s("agent.activity.thought.briefly");
    return TarvikL10n::s("agent.activity.thought.for", {static_cast<long long>(*seconds)});
}

TarvikAgentActivityStep step(Verb verb, std::string detail)
{
    return TarvikAgentActivityStep{.verb = verb, .detail = std::move(detail)};
}

// Keeps a step's count from showing as zero: 0 becomes 1, and larger counts stay as they are.
std::int64_t atLeastOne(std::size_t count)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
}

// The first of several screens with one id wins. The pointer leads into the document, so it holds
// only while that document lives unchanged, and it is null when no screen has the id.
const TarvikScreenDoc* firstScreen(const TarvikAppDocument& document, std::string_view id)
{
    const auto found = std::find_if(document.screens.begin(), document.screens.end(),
                                    [&](const TarvikScreenDoc& screen) { return screen.id == id; });
    return found == document.screens.end() ? nullptr : &*found;
}

// The check step: passed when the check finds nothing broken, else each broken place with its sentence.
TarvikAgentActivityStep checkStep(const TarvikAppDocument& document)
{
    std::vector<TarvikDocumentProblem> broken;
    // Problems of another severity do not fail the check and are not listed.
    for (TarvikDocumentProblem& problem : TarvikDocumentCheck::run(document))
        if (problem.severity == TarvikDocumentProblem::Severity::broken)
            broken.push_back(std::move(problem));
    TarvikAgentActivityStep check = step(
        Verb::check, TarvikL10n::s(broken.empty() ? "agent.activity.step.checked" : "agent.activity.step.checkfailed"));
    check.target = TarvikDocumentRef::check();
    if (broken.empty()) {
        check.lines = TarvikDocumentSnippet::lines(TarvikDocumentRef::check(), document);
    } else {
        // The heading is a line of its own, so two broken places with one-line details give
        // "checks: 2 failed" and two more lines, and the step counts 3 added.
        std::string text = "checks: " + std::to_string(broken.size()) + " failed";
        for (const TarvikDocumentProblem& problem : broken)
            text += "\n" + problem.where_ + ": " + problem.detail;
        check.lines = numberedLines(text);
    }
    check.added = atLeastOne(check.lines.size());
    return check;
}

// The look around before the work: the parts explored, the first screens and collections read,
// then the planning.
void addReadSteps(const TarvikAppDocument& document, std::vector<TarvikAgentActivityStep>& steps)
{
    // Counts list entries, so duplicates count here: 4 screens and 2 collections read as 6 parts.
    // An empty document still reads as 1.
    steps.push_back(step(
        Verb::explore,
        TarvikL10n::s("agent.activity.explored",
                      {static_cast<long long>(atLeastOne(document.screens.size() + document.collections.size()))})));
    // Each read names the real length of the part, as its snippet shows it.
    const auto read = [&](TarvikDocumentRef part, const std::string& file) {
        // The length must be taken before the part is moved into the target below.
        TarvikAgentActivityStep reading = step(
            Verb::read, "Read " + file + " L1-" + std::to_string(TarvikDocumentSnippet::lines(part, document).size()));
        reading.target = std::move(part);
        steps.push_back(std::move(reading));
    };
    // Only the first five screens, and below the first three collections, get a read step, which
    // keeps the list short for a large document: one with 7 screens and 4 collections gets 8
    // reads.
    for (std::size_t index = 0; index < std::min<std::size_t>(5, document.screens.size()); ++index) {
        const TarvikScreenDoc& screen = document.screens[index];
        read(TarvikDocumentRef::screen(screen.id), screen.id + ".screen");
    }
    for (std::size_t index = 0; index < std::min<std::size_t>(3, document.collections.size()); ++index) {
        const TarvikCollectionDoc& collection = document.collections[index];
        read(TarvikDocumentRef::collection(collection.name), collection.name + ".collection");
    }
    steps.push_back(step(Verb::explore, TarvikL10n::s("agent.activity.planning")));
}

// The screens and collections a document has, in document order within each group, duplicates
// counted once; and all its parts, to tell the ones that came and went.
struct DocumentParts {
    std::vector<std::string> screenIDs;
    std::vector<std::string> collectionNames;
    std::unordered_set<TarvikDocumentRef> parts;
};

// A null document gives empty parts, so comparing against it makes each screen and collection of
// the current document count as newly come.
DocumentParts documentParts(const TarvikAppDocument* of)
{
    DocumentParts found;
    if (!of)
        return found;
    for (const TarvikScreenDoc& screen : of->screens) {
        // The vector is searched by hand to keep document order; the set drops repeats by itself
        // but has no order to show steps in.
        if (std::find(found.screenIDs.begin(), found.screenIDs.end(), screen.id) == found.screenIDs.end())
            found.screenIDs.push_back(screen.id);
        found.parts.insert(TarvikDocumentRef::screen(screen.id));
    }
    for (const TarvikCollectionDoc& collection : of->collections) {
        if (std::find(found.collectionNames.begin(), found.collectionNames.end(), collection.name) ==
            found.collectionNames.end())
            found.collectionNames.push_back(collection.name);
        found.parts.insert(TarvikDocumentRef::collection(collection.name));
    }
    return found;
}

// An edit for each screen and collection that came, with its lines, and each that went.
void addCameAndWentSteps(const TarvikAppDocument& document, const DocumentParts& now, const DocumentParts& was,
                         std::vector<TarvikAgentActivityStep>& steps)
{
    // The lines are looked up while the part is still whole; moving it into the target comes last.
    const auto added = [&](TarvikDocumentRef part, std::string detail) {
        TarvikAgentActivityStep edit = step(Verb::edit, std::move(detail));
        edit.lines = TarvikDocumentSnippet::lines(part, document);
        edit.added = atLeastOne(edit.lines.size());
        edit.target = std::move(part);
        steps.push_back(std::move(edit));
    };
    // A part that went has no lines in the current document to show, so it counts as a single
    // removed line.
    const auto removed = [&](TarvikDocumentRef part, std::string detail) {
        TarvikAgentActivityStep edit = step(Verb::edit, std::move(detail));
        edit.removed = 1;
        edit.target = std::move(part);
        steps.push_back(std::move(edit));
    };
    // Screens that came are followed by screens that went, then the same for collections. The
    // lookup of the title is dereferenced without a test, which holds because `now` was gathered
    // from this same document; passing the parts of another would break it.
    for (const std::string& id : now.screenIDs)
        if (!was.parts.contains(TarvikDocumentRef::screen(id)))
            added(TarvikDocumentRef::screen(id),
                  TarvikL10n::s("agent.activity.step.screen", {firstScreen(document, id)->title}));
    // Only ids were kept from the earlier document, so a screen that went is named by its id and
    // not by its title.
    for (const std::string& id : was.screenIDs)
        if (!now.parts.contains(TarvikDocumentRef::screen(id)))
            removed(TarvikDocumentRef::screen(id), TarvikL10n::s("agent.activity.step.removed.screen", {id}));
    for (const std::string& name : now.collectionNames)
        if (!was.parts.contains(TarvikDocumentRef::collection(name)))
            added(TarvikDocumentRef::collection(name), TarvikL10n::s("agent.activity.step.collection", {name}));
    for (const std::string& name : was.collectionNames)
        if (!now.parts.contains(TarvikDocumentRef::collection(name)))
            removed(TarvikDocumentRef::collection(name),
                    TarvikL10n::s("agent.activity.step.removed.collection", {name}));
}

// An edit for each screen that stayed and that the narration says was worked on, showing a third
// of its lines.
void addNarratedScreenSteps(const TarvikAppDocument& document, const DocumentParts& now, const DocumentParts& was,
                            const std::vector<TarvikNarrationBeat>& narration,
                            std::vector<TarvikAgentActivityStep>& steps)
{
    for (const std::string& id : now.screenIDs) {
        // A screen that just came already has its edit step, and a second one would count its
        // lines twice.
        if (!was.parts.contains(TarvikDocumentRef::screen(id)))
            continue;
        const std::string& title = firstScreen(document, id)->title;
        // One matching beat is enough, so a screen gets at most one edit here however often it is
        // mentioned. The match is by substring: a screen with the id "home" is also found in
        // "homepage". A beat that made nothing matches no screen.
        const bool mentioned = std::any_of(narration.begin(), narration.end(), [&](const TarvikNarrationBeat& beat) {
            const std::string made = beat.made.value_or("");
            return containsIgnoringCase(made, title) || containsIgnoringCase(made, id);
        });
        if (!mentioned)
            continue;
        const auto part = TarvikDocumentRef::screen(id);
        std::vector<TarvikDiffLine> lines = TarvikDocumentSnippet::lines(part, document);
        const auto count = static_cast<std::int64_t>(lines.size());
        TarvikAgentActivityStep edit = step(Verb::edit, TarvikL10n::s("agent.activity.step.edited.screen", {title}));
        // The count is an estimate, as how much of a screen that stayed has changed is not
        // compared. A third of the lines is counted, but at least 8 are shown when there are that
        // many: 30 lines count 10 and show 10, 12 lines count 4 and show 8, 2 lines count 1 and
        // show 2. Taking the minimum with the real count keeps the resize from padding with blank
        // lines.
        edit.added = count < 3 ? 1 : count / 3;
        lines.resize(static_cast<std::size_t>(std::min(count, std::max<std::int64_t>(8, edit.added))));
        edit.lines = std::move(lines);
        edit.target = part;
        steps.push_back(std::move(edit));
    }
}

// When nothing was seen to change, an edit for each thing the narration says was made.
void addNarrationSteps(const TarvikAppDocument* document, const std::vector<TarvikNarrationBeat>& narration,
                       std::vector<TarvikAgentActivityStep>& steps)
{
    for (const TarvikNarrationBeat& beat : narration) {
        // Trimmed first, so a beat whose text is only whitespace adds no step.
        const std::string made = tarvik::text::trimmingWhitespaceAndNewlines(beat.made.value_or(""));
        if (made.empty())
            continue;
        TarvikAgentActivityStep edit = step(Verb::edit, TarvikAgentText::plain(made));
        // The first outlined span decides the target. Without one the edit has neither target nor
        // lines and counts as 1 added.
        if (const auto spans = TarvikAgentText::outlineSpans(made); !spans.empty())
            edit.target = TarvikDocumentRef::fromOutline(spans.front(), document);
        if (edit.target && document)
            edit.lines = TarvikDocumentSnippet::lines(*edit.target, *document);
        edit.added = atLeastOne(edit.lines.size());
        steps.push_back(std::move(edit));
    }
}

} // namespace

namespace TarvikAgentActivitySynth {

// Joins the verb with the same phrase the thought step carries as its label, so the heading and
// the step agree on the time.
std::string summaryLine(const std::vector<TarvikAgentActivityStep>&, std::int64_t, std::int64_t,
                        std::optional<std::int64_t> seconds, bool working)
{
    return TarvikL10n::s("agent.activity.verb.thought") + " " + thinkingTime(seconds, working);
}

// The activity while work is still going on: a single thought step with the prose so far, which is
// also given as the activity's prose. No time is known yet, so the label is the brief one.
TarvikAgentActivity working(std::string_view prose, const std::optional<std::string>&)
{
    TarvikAgentActivityStep thought = step(Verb::thought, std::string(prose));
    thought.thoughtLabel = thinkingTime(std::nullopt, true);
    TarvikAgentActivity activity;
    activity.summary = summaryLine({}, 0, 0, std::nullopt, true);
    activity.steps.push_back(std::move(thought));
    activity.prose = std::string(prose);
    return activity;
}

// The finished activity. With no document there is nothing to read, compare or check, which leaves
// the thought and the edits the narration tells of.
TarvikAgentActivity make(const std::optional<TarvikAppDocument>& document,
                         const std::optional<TarvikAppDocument>& previous,
                         const std::vector<TarvikNarrationBeat>& narration, std::string_view thought,
                         std::optional<std::int64_t> seconds)
{
    std::vector<TarvikAgentActivityStep> steps;
    TarvikAgentActivityStep thoughtStep = step(Verb::thought, std::string(thought));
    thoughtStep.thoughtLabel = thinkingTime(seconds, false);
    steps.push_back(std::move(thoughtStep));

    if (document) {
        addReadSteps(*document, steps);
        const TarvikAppDocument* before = previous ? &*previous : nullptr;
        const DocumentParts now = documentParts(&*document);
        const DocumentParts was = documentParts(before);
        addCameAndWentSteps(*document, now, was, steps);
        // Without an earlier document every screen has just been added as new, so none is left
        // that stayed.
        if (before)
            addNarratedScreenSteps(*document, now, was, narration, steps);
    }

    // Looks only at what the comparison added, so it must run before the narration's edits go in.
    // With even one edit found the narration is left out, or the same change could be listed
    // twice.
    const bool edited = std::any_of(steps.begin(), steps.end(),
                                    [](const TarvikAgentActivityStep& s) { return s.verb == Verb::edit; });
    if (!edited)
        addNarrationSteps(document ? &*document : nullptr, narration, steps);

    // Added after the edits so that the check closes the list.
    if (document)
        steps.push_back(checkStep(*document));

    TarvikAgentActivity activity;
    activity.summary = summaryLine(steps, 0, 0, seconds, false);
    activity.seconds = seconds;
    // The check's lines count in the total as well: a new screen of 12 lines and a passed check
    // bring 13. The sums and the summary must be made before the steps are moved into the
    // activity.
    for (const TarvikAgentActivityStep& s : steps) {
        activity.added += s.added;
        activity.removed += s.removed;
    }
    activity.steps = std::move(steps);
    activity.prose = std::string(thought);
    return activity;
}

} // namespace TarvikAgentActivitySynth

namespace TarvikDocumentSnippet {

// The lines shown for one part, never an empty list. A screen or collection that is not in the
// document, or that holds a number JSON cannot express, gives one placeholder line such as "//
// screen home", so callers can count on at least one line.
std::vector<TarvikDiffLine> lines(const TarvikDocumentRef& part, const TarvikAppDocument& document)
{
    const std::string& name = part.name();
    std::optional<std::string> text;
    std::string placeholder;
    switch (part.kind()) {
    case TarvikDocumentRef::Case::screen:
        placeholder = "// screen " + name;
        if (const TarvikScreenDoc* screen = firstScreen(document, name))
            text = prettyText(tarvik::json::encode(*screen));
        break;
    case TarvikDocumentRef::Case::collection: {
        placeholder = "// collection " + name;
        const auto found = std::find_if(document.collections.begin(), document.collections.end(),
                                        [&](const TarvikCollectionDoc& collection) { return collection.name == name; });
        if (found != document.collections.end())
            text = prettyText(tarvik::json::encode(*found));
        break;
    }
    case TarvikDocumentRef::Case::state: {
        const auto found = document.initialState.find(name);
        std::optional<std::string> value = found == document.initialState.end()
                                               ? std::nullopt
                                               : prettyText(tarvik::json::encode(found->second));
        // A key that is not in the initial state, or whose value cannot be written, shows as an
        // empty string. A number 3 under "count" gives the line "count": 3, with the key in
        // quotes, while an object spreads over several lines.
        text = "\"" + name + "\": " + value.value_or("\"\"");
        break;
    }
    case TarvikDocumentRef::Case::check: text = "checks: passed"; break;
    }
    // Pretty JSON is valid UTF-8 already, its bad bytes having been replaced. The test matters for
    // state, where the name goes into the text as it is; there the placeholder is empty and one
    // blank line results.
    if (!text || !tarvik::text::isValidUtf8(*text))
        return {TarvikDiffLine{.number = 1, .kind = TarvikDiffKind::added, .text = placeholder}};
    return numberedLines(*text);
}

} // namespace TarvikDocumentSnippet

// Finds the part that a piece of narration means. The document's own names are tried first,
// screens before collections before state keys, and the word "check" only after them, so a screen
// titled "Checkout" is found as that screen and not taken for the check. Only blank text gives
// nothing.
std::optional<TarvikDocumentRef> TarvikDocumentRef::fromOutline(std::string_view text,
                                                                const TarvikAppDocument* document)
{
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty())
        return std::nullopt;
    if (document) {
        // The first screen whose id or title matches wins. The reference carries the screen's own
        // id, because the snippet lookup compares ids exactly and would not find a title.
        for (const TarvikScreenDoc& screen : document->screens)
            if (equalIgnoringCase(screen.id, trimmed) || equalIgnoringCase(screen.title, trimmed))
                return TarvikDocumentRef::screen(screen.id);
        for (const TarvikCollectionDoc& collection : document->collections)
            if (equalIgnoringCase(collection.name, trimmed))
                return TarvikDocumentRef::collection(trimmed);
        for (const auto& [key, value] : document->initialState)
            if (equalIgnoringCase(key, trimmed))
                return TarvikDocumentRef::state(trimmed);
    }
    if (containsIgnoringCase(trimmed, "check"))
        return TarvikDocumentRef::check();
    // Text that matches nothing is still taken as a screen's name. When the document has no screen
    // with that id, its snippet is the one placeholder line.
    return TarvikDocumentRef::screen(trimmed);
}
