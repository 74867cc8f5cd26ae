/*
 * Holds the built-in skills as fixed text and turns them into TarvikSkill values, answers
 * questions about a skill's source and instructions, and converts skills to and from JSON. The two
 * lists are filled on first use and then stay unchanged for the run, so references and pointers
 * into them remain good. A source travels as the position of its variant alternative, which both
 * the displayed name and the JSON case name are chosen by. Decoding is stricter than building in
 * memory: an imported address has to parse there.
 */
#include "TarvikUI/Skills/Skill.hpp"

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikKit/Trust/InjectionScanner.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>
#include <array>

namespace {

// The fixed fields of a built-in skill; its id is made when the list is first used.
struct FixedSkill {
    // Compared letter for letter by TarvikSkillLibrary::skill, so it is written without the
    // leading "/", which slashToken adds. Two library entries must not share one, or the later
    // could not be found.
    std::string_view command;
    std::string_view name;
    std::string_view summary;
    // Has to hold more than white space, or isRunnable would be false for the finished skill.
    std::string_view instructions;
    std::string_view symbol;
};

// The order here is the order of TarvikSkillLibrary::all. The size is spelled out: one entry more
// than 23 does not compile, but one fewer does, and leaves a last entry whose texts are all empty.
// Change the number together with the list.
constexpr std::array<FixedSkill, 23> librarySkills{{
    {"steel-man", "Steel-man the other side", "Argue the strongest version of the opposing case before taking a side.",
     "Before recommending anything, state the best case against it — not the weakest objection you can dismiss, but "
     "the one a thoughtful person who disagrees would actually make. Then say what survives that objection and what "
     "does not. If the case against turns out to be stronger, say so and change your recommendation.",
     "arrow.triangle.2.circlepath"},
    {"pre-mortem", "Pre-mortem", "Imagine it already failed, and work backwards to why.",
     "Before the work starts, assume it is six months later and the thing failed. Write the three most likely "
     "explanations, in order of likelihood, being specific about what went wrong rather than saying \"poor "
     "execution\". Then say which of those could be made less likely now, cheaply, and which could not.",
     "exclamationmark.triangle"},
    {"cheapest-test", "Find the cheapest test", "Name the smallest experiment that would settle the question.",
     "When there is a disagreement or an assumption the plan rests on, do not argue it out. Name the smallest, fastest "
     "thing that would settle it — a query, a call, an afternoon's prototype, one page shown to five people — and say "
     "what result would mean what. Prefer a test that could come back against the plan.",
     "testtube.2"},
    {"numbers-first", "Numbers first", "Put the arithmetic before the argument.",
     "Where a claim can be checked with arithmetic, do the arithmetic before making the claim, and show it. State the "
     "inputs you used and where each came from. If a number had to be guessed, mark it as a guess and say how much the "
     "conclusion depends on it.",
     "function"},
    {"cut-in-half", "Cut it in half", "Find the version that costs half as much and loses least.",
     "For any plan or scope, produce a version that takes about half the effort. Say exactly what is dropped, what is "
     "kept, and what is lost by dropping it. Then say plainly whether the half version is actually the better one — "
     "often it is, and the point of this is to make that visible rather than to flatter the original.",
     "scissors"},
    {"decision-memo", "Decision memo", "One page: the options, what each costs, and a recommendation.",
     "When a decision is being made, write it up as a short memo rather than as a conversation: the decision to be "
     "made, two or three real options (including doing nothing), what each costs and risks, a recommendation, and what "
     "would have to be true for the recommendation to be wrong. Keep it to one page.",
     "doc.text"},
    {"source-everything", "Source everything", "Every factual claim gets a source, or is marked as unverified.",
     "Attach a source to each factual claim — a link, a document, a file and line. Where you could not verify "
     "something, say so in place rather than leaving it looking like the rest. Never present a plausible recollection "
     "as a checked fact; \"I believe, unverified\" is more useful than a confident sentence that turns out to be "
     "wrong.",
     "link"},
    {"what-would-change-my-mind", "What would change my mind",
     "State up front the evidence that would overturn the conclusion.",
     "Whenever you reach a conclusion, finish by naming what would change it: the specific finding, number or event "
     "that would make you say the opposite. If you cannot name anything, say that too — a conclusion nothing could "
     "overturn is an opinion, and should be labelled as one.",
     "arrow.uturn.backward"},
    {"plain-language", "Plain language", "Rewrite anything dense so it can be read once and understood.",
     "Prefer the short word, the concrete noun and the active verb. Cut jargon unless it is the precise term and then "
     "define it once, in passing. Never simplify by leaving out the part that makes it complicated — say the "
     "complicated thing in plain words instead.",
     "textformat.size"},
    {"ask-before-assuming", "Ask before assuming", "Spot the missing fact and ask, instead of guessing plausibly.",
     "Before starting, identify what you were not told that would change the answer. If a different assumption would "
     "lead to materially different work, ask one specific question rather than picking one silently. If it would not, "
     "choose the sensible default, say which you chose, and carry on — do not stop for something that does not matter.",
     "questionmark.bubble"},
    {"show-the-working", "Show the working", "No conclusion without the steps that produced it.",
     "Give the reasoning that led to the answer, briefly and in order, so somebody can find the step they disagree "
     "with. Not a transcript of thinking — the load-bearing steps only. Where a step was a judgement rather than a "
     "deduction, mark it as one.",
     "list.number"},
    {"compare-like-for-like", "Compare like for like",
     "Force the alternatives onto the same criteria, including the awkward ones.",
     "When comparing options, fix the criteria first and apply all of them to every option — including criteria that "
     "make your favourite look worse. Present it as a table. Where an option cannot be scored on a criterion, say "
     "\"unknown\" rather than leaving the cell to be read as a zero or a pass.",
     "tablecells"},
    {"restate-the-request", "Restate the request", "Say back what was asked, in your own words, before doing it.",
     "Open by restating the task in one or two sentences of your own — what is being asked, for whom, and what "
     "\"done\" looks like. This is how a misunderstanding is caught in a sentence rather than in a day's work. Keep it "
     "short; it is a check, not a preamble.",
     "quote.bubble"},
    {"prior-art", "Find prior art", "Check who has already solved this, and what happened to them.",
     "Before designing something, look for who has done it already — a product, a paper, a library, a post-mortem. Say "
     "what they did, how it went, and what is different about this case. \"Nobody appears to have\" is a real finding "
     "and worth saying explicitly, but only after looking.",
     "books.vertical"},
    {"smallest-reproduction", "Smallest reproduction", "Reduce a problem to the least that still shows it.",
     "Faced with something broken, cut away everything that is not needed to make it happen, one piece at a time, "
     "until removing anything else makes it stop. Report that. Most of the work of fixing something is finding this, "
     "and it also proves the cause rather than suggesting it.",
     "minus.magnifyingglass"},
    {"risk-register", "Risk register", "What could go wrong, how likely, how bad — in that order.",
     "Keep a short list of what could go wrong, each with how likely it is and what it would cost. Sort by cost times "
     "likelihood, not by how alarming it sounds — this is what stops the rare and catastrophic being filed next to the "
     "common and cheap. Say which ones you are choosing to accept.",
     "shield.lefthalf.filled"},
    {"checklist-from-prose", "Checklist from prose", "Turn a document into steps somebody can actually tick off.",
     "Given a document, produce the checklist hidden inside it: each item an action, in the order it has to happen, "
     "phrased so that whether it is done is a yes or a no. Note anything the document leaves ambiguous rather than "
     "inventing a step to cover it.",
     "checklist"},
    {"follow-the-number", "Follow the number", "Trace a figure back to where it came from before using it.",
     "Before repeating a number, find where it originally came from — who measured it, when, over what population. "
     "Numbers acquire authority by being repeated, and a figure that traces back to a press release about a survey of "
     "forty people should be used differently from one that traces back to a census.",
     "chart.line.uptrend.xyaxis"},
    {"second-opinion", "Take the second look",
     "Deliberately disagree with your own first answer, and keep what survives.",
     "Once you have an answer, write the strongest objection to it as if somebody else had. Then keep what survives. "
     "Say when the second look changed something — a first answer that never changes on inspection usually means the "
     "inspection was not real.",
     "eye"},
    {"write-it-down", "Write down what was decided",
     "Leave a record of the decision and the reasoning, not just the outcome.",
     "When something is decided, record what was decided, what the alternatives were, and why this one — briefly. The "
     "reasoning is the part that goes missing, and its absence is why the same decision gets reopened six months later "
     "by people who cannot tell whether it was thought about.",
     "square.and.pencil"},
    {"in-their-voice", "Match the voice", "Write closely enough in somebody's style that it reads as theirs.",
     "Given examples of somebody's writing, work out the specifics — sentence length, how formal, favourite "
     "constructions, what they never do — and write to those. Say which features you matched. Where the request "
     "conflicts with the voice, follow the voice and flag it rather than producing something that sounds like neither.",
     "waveform"},
    {"say-when-stuck", "Say when stuck", "Report the wall as soon as you hit it, with what you tried.",
     "When something cannot be done, say so as soon as it is clear, along with what you tried and what the obstacle "
     "actually is. Do not substitute a nearby task that can be done and present it as the work. Half an answer with "
     "the gap marked is more useful than a whole answer to a different question.",
     "hand.raised"},
    {"one-screen-summary", "One-screen summary", "Lead with the answer, in the space somebody actually reads.",
     "Put the conclusion in the first three lines, then the reasoning, then the detail — so somebody who stops reading "
     "after the first paragraph still has the answer. Never build up to the point; this is not a story.",
     "rectangle.compress.vertical"},
}};

// Kept apart from the library: TarvikSkillLibrary::skill does not search these, so asking it for
// "review-diff" gives nullptr. They are reached through TarvikSkill::sample. As above, the size
// has to follow the number of entries.
constexpr std::array<FixedSkill, 3> sampleSkills{{
    {"review-diff", "Review Diff", "Read the current change set and leave a short, actionable review.",
     "Review the current change set and report only what would matter to the person who wrote it.\n"
     "\n"
     "1. Read the whole diff before writing anything. A finding that    depends on code you have not read is a guess.\n"
     "2. Report correctness first: what input makes this behave wrong.    State the failing case concretely — inputs, "
     "then the wrong    output — or leave the finding out.\n"
     "3. Then reuse and simplification: code that repeats something the    project already has, or that would be "
     "shorter without losing a    case it is handling on purpose.\n"
     "4. Say what to test. One line per finding, no checklists.\n"
     "\n"
     "Do not comment on formatting, naming preference, or anything a linter already enforces. If the change is clean, "
     "say so and stop.",
     "text.magnifyingglass"},
    {"write-spec", "Write Spec", "Turn a rough idea into a numbered screen spec, without inventing design.",
     "Turn the described idea into a spec Tarvik can build from.\n"
     "\n"
     "Structure: one numbered section per screen. For each, list the elements in reading order, then the rules that "
     "govern them — what is shown when, what each control does, and what happens on the empty, loading and error "
     "case.\n"
     "\n"
     "Two rules on how to write it:\n"
     "- Every rule carries its reason or its rejected alternative. A   spec that only says what to do cannot be argued "
     "with, so it   gets followed off a cliff.\n"
     "- Do not invent visual design. Reference the existing tokens and   primitives by name. Where the design is "
     "genuinely undecided,   write the question rather than an answer.",
     "doc.text.fill"},
    {"explain", "Explain This", "Explain the code or screen in front of you, at the level the question implies.",
     "Explain what is in front of you.\n"
     "\n"
     "Pitch the answer at the level the question implies — someone asking \"what does this do\" wants behaviour, "
     "someone asking \"why this way\" wants the trade-off. Lead with the answer, then the reasoning that supports it.\n"
     "\n"
     "Name the specific file and line where it helps. Do not restate the code in prose; say what it is for, what it "
     "assumes, and where it would break.",
     "questionmark.circle.fill"},
}};

// Every call makes new random ids; that a list is made once comes from the static variables of the
// two callers. Calling this again elsewhere would give skills that compare unequal to the earlier
// ones, as the id takes part in the comparison. The size is a template parameter so that both
// arrays fit.
template <std::size_t N>
std::vector<TarvikSkill> madeOnce(const std::array<FixedSkill, N>& fixed)
{
    std::vector<TarvikSkill> skills;
    skills.reserve(N);
    // FixedSkill starts with the command, TarvikSkill with the id, name and then command, so the
    // first two texts change places here. All of them are strings: a mix-up would compile and show
    // only as a name used for a command.
    for (const FixedSkill& entry : fixed)
        skills.push_back({tarvik::Uuid::random(), std::string(entry.name), std::string(entry.command),
                          std::string(entry.summary), std::string(entry.instructions), std::string(entry.symbol),
                          TarvikSkill::Source::builtIn()});
    return skills;
}

// Indexed by the position in Source's variant: 0 is BuiltIn, 1 is Written, 2 is Imported. Encoding
// picks the name by that index and decoding turns the name back into it, so both lists must change
// together. Renaming an entry makes JSON saved under the old name unreadable.
constexpr std::array<std::string_view, 3> sourceCaseNames{"builtIn", "written", "imported"};

} // namespace

std::string TarvikSkill::Source::importedURL() const
{
    // Asking by pointer gives null for the other two alternatives instead of throwing, which is
    // how they end up with empty text.
    const auto* imported = std::get_if<Imported>(&value);
    return imported ? imported->url : std::string();
}

std::string TarvikSkill::Source::localizedName() const
{
    // The cases 0 and 1 are positions in the variant, not named constants: reordering BuiltIn,
    // Written and Imported would give skills the wrong label without a compile error.
    switch (value.index()) {
    case 0: return TarvikL10n::s("skills.source.builtin");
    case 1: return TarvikL10n::s("skills.source.written");
    default: break;
    }
    // Source::imported takes any text, so an address held in memory may not parse although decode
    // would have refused it. Such an address, or one without a host, falls through to the general
    // label below.
    const std::optional<tarvik::Url> url = tarvik::Url::parse(importedURL());
    if (url && !url->host().empty())
        return url->host();
    return TarvikL10n::s("skills.source.imported");
}

bool TarvikSkill::isRunnable() const
{
    // Trimming serves only this test and the stored instructions keep their white space.
    // Instructions of blanks and line breaks alone, such as " \n\n", count as nothing to do.
    return !tarvik::text::trimmingWhitespaceAndNewlines(instructions).empty();
}

// Wraps the instructions as content for the injection scanner and keeps the marker of each signal,
// in the order the scan reports them. Nothing is merged, so a marker reported twice appears twice.
// An empty list means the scan gave no signal. The skill itself is neither changed nor blocked;
// acting on the phrases is up to the caller.
std::vector<std::string> TarvikSkill::takeoverPhrases() const
{
    std::vector<std::string> phrases;
    // The text is marked external whatever the source is, so a skill the person wrote is scanned
    // on the same terms as an imported one. For those without an address the origin is empty text.
    const TarvikContent content{instructions, TarvikTrust::external, source.importedURL(), std::nullopt};
    for (const TarvikInjectionScanner::Signal& signal : TarvikInjectionScanner::scan(content))
        phrases.push_back(signal.marker);
    return phrases;
}

const std::vector<TarvikSkill>& TarvikSkill::sample()
{
    // Built on the first call, and the language makes that happen once even when several threads
    // arrive together. The ids last as long as the run, so a stored id does not find the same
    // sample after a restart.
    static const std::vector<TarvikSkill> skills = madeOnce(sampleSkills);
    return skills;
}

const std::vector<TarvikSkill>& TarvikSkillLibrary::all()
{
    // A separate static from the one in sample, filled at its own first use. Being constant, the
    // vector never reallocates, which is what lets skill hand out pointers to its elements.
    static const std::vector<TarvikSkill> skills = madeOnce(librarySkills);
    return skills;
}

// Walks the whole library in order and compares commands exactly: "pre-mortem" is found, while
// "Pre-mortem" and "/pre-mortem" are not. The pointer belongs to the library's list, stays valid
// for the run and must not be deleted.
const TarvikSkill* TarvikSkillLibrary::skill(std::string_view command)
{
    const auto& skills = all();
    // The projection compares each skill's command in place, without building a string from
    // `command`.
    const auto found = std::ranges::find(skills, command, &TarvikSkill::command);
    return found == skills.end() ? nullptr : &*found;
}

// Tries "skill" first and then counts up from 2 to the first free number. With "skill" and
// "skill-3" taken the answer is "skill-2"; with "skill" and "skill-2" taken it is "skill-3". The
// result is not added to `taken`, so a caller naming several skills has to insert each one before
// asking again, or it gets the same command twice.
std::string TarvikSkillCommand::fallback(const std::set<std::string>& taken)
{
    std::string command = "skill";
    // Ends because `taken` is finite. The comparison is exact, so commands that differ only in
    // letter case count as different.
    for (int number = 2; taken.contains(command); ++number)
        command = "skill-" + std::to_string(number);
    return command;
}

namespace tarvik::json {

// Writes the case name with a payload beside it. Only an imported source puts anything in the
// payload; for the other two it stays an empty object.
Value Coding<TarvikSkill::Source>::encode(const TarvikSkill::Source& value)
{
    Value payload = Value::object();
    // The key "_0" is what decode asks for, so the two have to be changed together.
    if (value.isImported())
        payload["_0"] = value.importedURL();
    // The index comes straight from the variant, which is why sourceCaseNames has to list the
    // alternatives in the same order.
    return encodeCase(sourceCaseNames[value.value.index()], std::move(payload));
}

// Finds the case by name, then builds the source that belongs to its index. Built-in and written
// sources return before "_0" is looked for, so they need no address; an imported one must have it.
TarvikSkill::Source Coding<TarvikSkill::Source>::decode(const Value& value, const Path& path)
{
    const CaseEntry entry = readCase(value, path, sourceCaseNames);
    // The case name joins the path so that an error about the payload says where in the document
    // it lies.
    const Path casePath = path.child(sourceCaseNames[entry.index]);
    const ObjectReader payload(*entry.payload, casePath);
    switch (entry.index) {
    case 0: return TarvikSkill::Source::builtIn();
    case 1: return TarvikSkill::Source::written();
    default: break;
    }
    const auto address = payload.required<std::string>("_0");
    const std::optional<Url> url = Url::parse(address);
    // An address that does not parse is reported as corrupted data rather than kept, so every
    // decoded imported source has one that parsed, though it may still lack a host.
    if (!url)
        throwCorrupted(casePath.child("_0"), "absolute address", "Not an absolute address: " + address);
    // Returns the text as it was read, not a form rebuilt from the parsed address, so that saving
    // and loading leave the source equal to what it was.
    return TarvikSkill::Source::imported(address);
}

// Writes all seven fields under the names decode requires. The id is included, so a saved skill
// comes back with the id it had, unlike the built-in lists, whose ids are drawn anew in each run.
Value Coding<TarvikSkill>::encode(const TarvikSkill& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("name", value.name)
        .set("command", value.command)
        .set("summary", value.summary)
        .set("instructions", value.instructions)
        .set("symbol", value.symbol)
        .set("source", value.source)
        .take();
}

// All seven keys are required and none has a default here, so a field added to TarvikSkill needs a
// decision about older data that lacks it. The texts are taken as they are: blank instructions
// decode, and isRunnable then tells that they give nothing to do.
TarvikSkill Coding<TarvikSkill>::decode(const Value& value, const Path& path)
{
    const ObjectReader reader(value, path);
    // The values are matched to TarvikSkill's members by position, not by key. Five of them are
    // strings in a row, so reordering the members or these lines alone would swap texts without a
    // compile error.
    return {reader.required<Uuid>("id"),
            reader.required<std::string>("name"),
            reader.required<std::string>("command"),
            reader.required<std::string>("summary"),
            reader.required<std::string>("instructions"),
            reader.required<std::string>("symbol"),
            reader.required<TarvikSkill::Source>("source")};
}

} // namespace tarvik::json
