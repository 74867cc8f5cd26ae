/*
 * Looks up a short plain-language explanation for the name of a skill. A lookup lowercases the
 * name it is given and searches one constant table, which is built on first use and then shared by
 * all callers for the rest of the program. A name without an entry gives no value rather than a
 * placeholder text. Because the query is lowercased but the table is not, every key has to be
 * written in lower case.
 */
#include "TarvikKit/AgentStore/SkillGlossary.hpp"

#include "TarvikPlatform/Text.hpp"

// Matching ignores case but is otherwise exact: "Desk Research" becomes "desk research" and is
// found, while "desk-research" or a name with a doubled space is not, since nothing here trims or
// normalises spacing and punctuation. Spelling counts too, so "visualisation" has a note and
// "visualization" has none. An empty name finds nothing, because the table has no empty key.
// Callers must therefore be ready for a missing note with any name that does not come from the
// table itself.
std::optional<std::string> TarvikSkillGlossary::note(std::string_view skill)
{
    // Bound by reference so that a lookup does not copy the whole map. The iterator below points
    // into this same map, and it stays valid because the table is never changed after it is built.
    const auto& table = notes();
    // The whole name has to equal a key; there is no search by prefix or by single words. That
    // keeps near neighbours apart: "cleaning" and "data cleaning" have different notes, as do
    // "mixing" and "audio mixing", and "competitor analysis" and "competitive analysis". The
    // lowercased text is a temporary that lives until the end of this statement, which is enough,
    // since the iterator refers to the map's entry and not to the text searched for.
    const auto found = table.find(tarvik::text::lowercased(skill));
    // This test has to come before the iterator is used, because dereferencing the end iterator is
    // undefined behaviour. An absent value means exactly that there is no entry: no note in the
    // table is empty, so a caller need not check for an empty text as well.
    if (found == table.end())
        return std::nullopt;
    // Copies the note into the result, so the caller owns its text and can change or keep it
    // without touching the shared table.
    return found->second;
}

// Hands out the table itself by constant reference, so callers can read or walk it but not add to
// it. Walking it gives the entries sorted by key, not in the order written below: "academic style"
// comes before "desk research" although it is listed much later. The comparator std::less<> lets a
// lookup compare a key with other string types, such as a string view, without first building a
// std::string.
const std::map<std::string, std::string, std::less<>>& TarvikSkillGlossary::notes()
{
    // Being a local static, the table is built once, on the first call, and the language makes
    // that safe when several threads arrive together; later calls only read it. New keys must be
    // lower case, or note() can never find them: a key "Auth" would not match the lowercased
    // "auth". If a key is listed twice, the map keeps the first entry and drops the second without
    // an error, so search the whole list before adding one. Adjacent string pieces are joined with
    // nothing between them, which is why a piece ends in a space where the sentence goes on.
    static const std::map<std::string, std::string, std::less<>> table{
        // Research
        {"desk research",
         "Answering a question from what has already been published, rather than from a new study: finding the "
         "sources, reading them, and saying what they agree and disagree on."},
        {"source discovery",
         "Finding where the real information lives — the primary document, the dataset, the person who was there — "
         "rather than the first page that repeats it."},
        {"source verification",
         "Checking who wrote a source, when, and with what interest, before leaning on anything it says."},
        {"literature search",
         "Searching the published work on a question systematically, so the picture is not just the papers that "
         "happened to turn up first."},
        {"citation management",
         "Keeping every source traceable: what was read, where it came from, and which claim rests on which "
         "reference."},
        {"citation formatting",
         "Writing references in the style the reader expects, consistently, with nothing missing that a reader "
         "would need to find the source."},
        {"screening",
         "Sorting a long list of candidates against clear criteria, and recording why each one was kept or "
         "dropped."},
        {"extraction",
         "Pulling the same facts out of many documents into one consistent form, without quietly filling the gaps."},
        {"synthesis",
         "Bringing many findings together into a few things worth knowing, and being clear about where they "
         "conflict."},
        {"question decomposition",
         "Breaking a broad question into smaller ones that can each actually be answered, and in an order that "
         "makes sense."},
        {"verification",
         "Checking a claim against something independent of whoever made it, and saying plainly when it could not "
         "be checked rather than passing it on unmarked."},
        {"significance scoring",
         "Judging how much a finding matters — to whom, and how sure we can be — rather than treating every result "
         "as equally important."},
        {"questioning",
         "Asking the questions that expose what is assumed, unclear or missing before work goes too far in the "
         "wrong direction."},
        // Analysis
        {"company research",
         "Building a clear picture of a company from what it publishes and what others report: what it sells, to "
         "whom, and how it is doing."},
        {"competitor analysis",
         "Looking at what specific rivals offer, charge and claim, and where they are stronger or weaker than us."},
        {"competitive analysis",
         "Mapping the whole field a product competes in, including the alternatives people use instead of any "
         "product at all."},
        {"audience research",
         "Finding out who the people are, what they need and how they talk about it, from evidence rather than "
         "from guesses."},
        {"opportunity assessment",
         "Weighing whether an opening is worth pursuing: how big it is, what it would take, and what could stop "
         "it."},
        {"qualification",
         "Deciding early whether a lead, a request or an idea fits well enough to be worth the time, and saying "
         "why."},
        {"data cleaning",
         "Getting a dataset into a state where an answer from it means something: duplicates, missing values, "
         "inconsistent units and rows that are not what the column says."},
        {"cleaning",
         "Tidying material so it can be used: removing the noise, fixing the obvious errors and keeping a record "
         "of what was changed."},
        {"exploratory analysis",
         "Looking at data from several angles before deciding what to test, so the surprises turn up early."},
        {"statistics",
         "Using the right measure and test for the question, and saying how uncertain the answer is, not only what "
         "it is."},
        {"experiment design",
         "Setting up a test so that its result can actually answer the question: a fair comparison, enough cases "
         "and a decision made in advance."},
        {"cohort analysis",
         "Following groups that started at the same time, so changes over time are not hidden by a changing mix of "
         "people."},
        {"funnel analysis",
         "Measuring where people drop out of a sequence of steps, and which step is worth fixing first."},
        {"segmentation",
         "Splitting a population into groups that behave differently in ways that matter for the decision at "
         "hand."},
        {"forecasting",
         "Estimating what comes next from what came before, with a range rather than a single confident number."},
        {"modelling",
         "Building a simplified version of a system that is good enough to answer the question, and stating what "
         "it leaves out."},
        {"business modelling",
         "Working out how money comes in and goes out, and which assumptions the whole plan depends on."},
        {"anomaly detection",
         "Spotting the values that do not fit the pattern, and telling a real problem from ordinary noise."},
        {"change detection",
         "Noticing when something has genuinely shifted, rather than reacting to every wobble in the numbers."},
        {"metric tracking",
         "Keeping an eye on the numbers that matter over time, defined the same way each time they are read."},
        {"monitoring",
         "Watching a system or a situation continuously and raising the alarm early, with enough detail to act "
         "on."},
        {"charting",
         "Choosing the chart that makes the point honestly, with clear labels and axes that do not exaggerate."},
        {"visualisation",
         "Turning data into pictures people read correctly at a glance, without decoration that gets in the way."},
        {"risk analysis", "Listing what could go wrong, how likely and how bad each is, and what would reduce it."},
        // Writing
        {"drafting",
         "Getting a complete first version down quickly, shaped for its reader, so there is something real to "
         "improve."},
        {"editing",
         "Making a text clearer and shorter without changing what it says, and catching the errors the writer can "
         "no longer see."},
        {"copywriting",
         "Writing words that get a specific reader to do a specific thing, and testing which version actually "
         "does."},
        {"copy",
         "The short texts of a product or a page — headings, buttons, labels — written so each one is clear in a "
         "second."},
        {"structure",
         "Putting the parts of a piece in the order a reader needs them, with the main point where it will be "
         "seen."},
        {"explanation",
         "Making something understood by somebody who did not know it, starting from what they already know."},
        {"academic style",
         "Writing with the precision, hedging and referencing a scholarly reader expects, without becoming "
         "unreadable."},
        {"tone matching",
         "Writing in the voice the situation and the audience call for, and keeping it steady from start to "
         "finish."},
        {"adaptation",
         "Reworking material for a new audience, format or length while keeping what made it worth reading."},
        {"attribution",
         "Saying clearly whose words, ideas and work are being used, and never passing them off as our own."},
        {"character",
         "Giving a person or a voice consistent motives and ways of speaking, so they feel real from scene to "
         "scene."},
        {"captioning",
         "Writing short texts that sit beside an image or a video and add what the picture cannot say by itself."},
        {"scripting",
         "Writing words meant to be spoken or performed, timed and paced for the ear rather than the page."},
        {"storyboarding",
         "Planning a sequence frame by frame, so everyone can see how it will flow before anything is produced."},
        {"content planning",
         "Deciding what to publish, for whom and when, so each piece serves a purpose rather than filling a slot."},
        {"editorial planning",
         "Running a schedule of pieces from idea to publication, with owners, deadlines and room for the "
         "unexpected."},
        // Design and media
        {"identity design",
         "Creating the marks, colours and type that make something recognisable, and the rules that keep them "
         "consistent."},
        {"design systems",
         "Building a shared set of components and rules, so that screens made by different people still look and "
         "behave as one."},
        {"guidelines",
         "Writing down how things should be done, with examples, clearly enough that people follow them without "
         "asking."},
        {"typography", "Choosing and setting type so text is comfortable to read and its hierarchy is obvious."},
        {"colour",
         "Choosing colours that work together, keep enough contrast to be readable, and still mean the same thing "
         "in dark mode."},
        {"composition",
         "Arranging the elements of an image or a page so the eye goes where it should, in the right order."},
        {"visual direction",
         "Setting the look and feel a piece of work should have, and keeping everyone who works on it aligned to "
         "it."},
        {"concepting",
         "Coming up with several distinct ideas for a brief, and saying what each one would need to work."},
        {"variant design",
         "Producing alternatives that differ in one deliberate way, so the choice between them teaches something."},
        {"image generation",
         "Describing an image precisely enough that a generator produces what was meant, and discarding the near "
         "misses."},
        {"lighting",
         "Placing and shaping light so a scene has the mood and depth it needs, and the subject stands out."},
        {"rendering",
         "Turning a scene into finished images, balancing quality against the time and resources available."},
        {"texturing", "Giving surfaces the detail, wear and material that make them believable up close."},
        // Planning
        {"problem framing",
         "Stating the real problem before solving anything: who has it, what it costs them and what a good outcome "
         "would look like."},
        {"requirements",
         "Writing down what something must do, clearly and testably, so that everybody builds and checks the same "
         "thing."},
        {"prioritisation",
         "Deciding what comes first by weighing value against effort and risk, and saying what will not be done."},
        {"trade-off analysis",
         "Setting options side by side with what each one gains and gives up, so the choice is made with open "
         "eyes."},
        {"assessment",
         "Judging the state of something against clear criteria, and reporting the weak points as plainly as the "
         "strong ones."},
        {"scheduling",
         "Fitting work into time so that dependencies are respected and nobody is asked to be in two places at "
         "once."},
        {"workload estimation",
         "Estimating how long work will take, with the uncertainty stated and the assumptions written down."},
        {"progress tracking",
         "Knowing honestly where work stands against the plan, and raising slips while there is still time to "
         "act."},
        // Marketing
        {"positioning",
         "Deciding what a product should mean to which people, compared with the alternatives they already know."},
        {"channel strategy",
         "Choosing where to reach people, based on where they actually are and what each channel costs to win."},
        {"keyword research",
         "Finding the words people really search with, and how much each one is worth competing for."},
        {"on-page optimisation",
         "Shaping a page's titles, text and structure so search engines understand it and people choose to click "
         "it."},
        // Audio
        {"arrangement",
         "Deciding which parts play when, so a piece builds, breathes and holds the listener to the end."},
        {"mixing",
         "Balancing the parts of a piece against each other so each can be heard and the whole sounds like one."},
        {"audio mixing",
         "Setting levels, panning and effects across tracks so speech and music sit clearly together on any "
         "speaker."},
        {"mastering",
         "Giving a finished mix its final loudness and polish, so it sounds right next to everything else people "
         "play."},
        // Routing and answering
        {"planning",
         "Turning a goal into steps in a sensible order, with the risky parts first and a clear point at which it "
         "is done."},
        {"routing",
         "Deciding which colleague a piece of work belongs to, and handing it over rather than attempting it "
         "badly."},
        {"answering", "Dealing with the questions that need no specialist, directly and without ceremony."},
        {"finding the right agent",
         "Knowing the team well enough to name who should do something — including saying when nobody here can."},
        // Product and engineering
        {"information architecture",
         "Organising content and features so people can find what they need where they expect it to be."},
        {"interaction",
         "Designing how something responds to what people do, so every action has a clear and expected result."},
        {"accessibility",
         "Making sure people who see, hear, move or think differently can use the product fully, not just "
         "partly."},
        {"system design",
         "Choosing the parts of a system and how they talk to each other, with the load, failures and growth in "
         "mind."},
        {"dependencies",
         "Choosing the outside code a project relies on with care, and keeping it current without breaking "
         "things."},
        {"migrations",
         "Moving data or code from one shape to another without losing anything, with a way back if it goes "
         "wrong."},
        {"decision records",
         "Writing down what was decided, why, and what else was considered, so later readers do not reopen it "
         "blindly."},
        {"implementation",
         "Writing the code that does what was asked, in the project's own style, and nothing it was not asked to "
         "do."},
        {"refactoring",
         "Changing the shape of code without changing what it does, in small steps that keep the tests passing."},
        {"debugging",
         "Finding the real cause of a fault from evidence, rather than changing things until the symptom goes "
         "away."},
        {"tests", "Writing checks that fail for the right reason and keep failing until the thing is genuinely fixed."},
        {"research",
         "Finding out what is known about a question before acting on it, and saying how solid that knowledge "
         "is."},
        {"benchmarks",
         "Measuring speed or cost in a way that can be repeated, so a change can be shown to help or to hurt."},
        {"comparison",
         "Setting options against the same criteria, with the same care, so the differences that matter stand "
         "out."},
        {"prior art", "Finding out who has solved this before and how, so the work starts from there rather than from "
                      "nothing."},
        // Testing
        {"test design",
         "Choosing the cases that are most likely to reveal a fault, instead of many that all check the same "
         "thing."},
        {"edge cases", "The inputs nobody pictured: empty, enormous, duplicated, out of order, in another alphabet."},
        {"regressions",
         "Catching what used to work and no longer does, and keeping a check so it cannot break the same way "
         "again."},
        {"reproduction", "Turning a vague report into exact steps that make the fault happen every time, on demand."},
        // Security
        {"threat modelling",
         "Thinking as an attacker would: what is worth taking, which ways in exist, and which of them are "
         "guarded."},
        {"auth", "How the system knows who somebody is and what they may do, and where that check can be skipped."},
        {"data-flow analysis",
         "Following where data goes, who can see it at each step, and where it leaves the places it should stay."},
        {"privacy",
         "Collecting only what is needed, keeping it only as long as needed, and never showing it to people who "
         "should not see it."},
        // Review
        {"scoping", "Agreeing what a piece of work includes and what it does not, before it starts, so it can actually "
                    "finish."},
        {"priorities",
         "Keeping the most important things first when time runs short, and being open about what was dropped."},
        {"metrics",
         "Choosing measures that reflect what matters, defined precisely enough that nobody can game them by "
         "accident."},
        {"requirement checking",
         "Going through what was asked, point by point, and showing where the work meets each one and where it "
         "does not."},
        {"evidence assessment",
         "Judging how strong the support for a claim is — how it was gathered, how much there is, and what would "
         "overturn it."},
    };
    // Returning a reference is valid here because the table has static storage and outlives this
    // call. It is destroyed at program exit, so code that runs during static destruction should
    // not rely on it. The group headings in the list exist only in the source and cannot be
    // recovered from the map; "research", for instance, stands under product and engineering, so
    // moving an entry between groups changes nothing for callers.
    return table;
}
