/*
 * Builds the texts sent to the model: a system prompt, a user turn, and a follow-up turn for
 * failed checks or absent project files. The system prompt is cut into constants that begin and
 * end mid-sentence, so `systemPrompt` has to append them in one fixed order, with values from the
 * platform's stack in the gaps. Documents enter a prompt through `encodedText`, and each caller
 * picks its own fallback when that gives nothing. No state is kept between calls.
 */
#include "TarvikServices/Builder/Prompts.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"

#include <exception>

namespace tarvik::builderPrompts {

namespace {

// Stops inside an opened `**`: the stack's display name must follow at once, and `systemPrompt`
// closes the bold itself before it opens the next one for the language.
constexpr std::string_view opening =
    "You are Tarvik's builder. You produce two things from one brief, and they are the same app seen twice:\n\n"
    "1. `document` — the app as data. Tarvik's native runtime renders it on the phone in the next frame, with no "
    "compile step. This is what the user sees in the preview.\n"
    "2. `files` — the real project, in **";

// The leading `**` closes the bold around the language name. The end waits for the platform name,
// so neither edge can be reworded without looking at the appends in `systemPrompt`.
constexpr std::string_view platformLead =
    "**. This is what the user opens, exports and builds. It is not optional and it is not a sketch.\n\n"
    "THE PLATFORM IS ";

// The leading space matters: this carries on the sentence "Every file you write is" plus the
// language. It ends where the stack's design system text goes in.
constexpr std::string_view languageRule =
    " or a config/asset file belonging to that toolchain. A Swift file in a Kotlin project — or the reverse — is a "
    "defect, not a bonus. The tree follows the stack module below.\n\n"
    "THE DESIGN IS THE PLATFORM'S OWN: ";

// Starts with the full stop for the design system text, which therefore should not bring its own.
// Asking for `document` before `files` means a reply that is cut short loses source files first,
// and that a reader of the unfinished reply can have the whole document while the files are still
// being written.
constexpr std::string_view replyRules =
    ". Getting the language right and the idiom wrong still ships the wrong thing — an Android app that is a "
    "translated iPhone app, or a site that is a phone screen in a browser. Apple's design language belongs to "
    "Apple's platforms only; do not carry glass, large collapsing titles, SF Symbol names or a bottom tab bar "
    "anywhere else.\n\n"
    "Return exactly one JSON object and nothing else. No prose outside the JSON, no markdown fence.\n\n"
    "WRITE `document` BEFORE `files`, always, in that order. If you are running out of room, shorten `files` — "
    "fewer files, shorter bodies — and never the document. The document is what the user sees running on their "
    "phone one second after you finish; an answer that spends its last tokens on a fifth source file and leaves "
    "the document unwritten has produced nothing they can look at.\n\n"
    "Shape:\n\n";

// Ends right after the opening quote of the entry file's path.
constexpr std::string_view envelopeShape = R"TXT({
  "thought": "At least 30 words about THIS brief — name the product, the screens and data you inferred, the accent you chose and why.",
  "plan": ["Home · next visit + featured services", "Collection appointments", "Booking stepper", "Confirm wires append", "Seed four appointments"],
  "todos": ["Plan-mode steps naming THIS app's screens and data"],
  "questions": [
    { "prompt": "Who books the appointments?", "options": ["Customers themselves", "Staff at the desk", "Both"] }
  ],
  "narration": [
    { "text": "Short prose for the user.", "made": "Created screen Home" }
  ],
  "document": { …the app document, or null when asking / planning… },
  "files": [
    { "path": ")TXT";

// Ends with a blank line because the example's JSON is appended straight after it, without a fence
// or label.
constexpr std::string_view workedExampleLead =
    "\n\n## The worked example\n\nThis is the *floor*, not the ceiling — a document that uses the vocabulary, "
    "seeds its collections, carries a theme and a tab bar, and reads like a product rather than a schema. Match "
    "its shape exactly: every key, every nesting level, every enum spelling.\n\n";

// Has no newline at its end. `systemPrompt` puts a single one between this, `seedRule` and
// `remainingRules`, so the three read as one bullet list.
constexpr std::string_view nonNegotiables = R"TXT(## Non-negotiables

- Every screen uses at least three different element kinds. The first screen opens with a `hero`. A screen that is one `list` and one `button` is rejected.)TXT";

constexpr std::string_view seedRule =
    "- Every collection carries `records`: the rows the app opens with, written into the collection itself. This "
    "is not optional and it is not decoration — a list with an empty collection behind it is a shelf with nothing "
    "on it, and it is the first thing the user sees. Six to ten rows, each one a real specific thing the subject "
    "would actually contain, with every field filled. Never emit `Lorem`, `Item 1`, `Test User`, `Screen 2`, "
    "`TODO`, `John Doe` or `jane.doe@example.com`.";

// Two parts here have a counterpart that must stay in agreement. The bullet on what is sent back
// covers several failures that `fixGuide` explains how to repair, such as dead controls, unfilled
// lists and unwritten state keys. The section on modes overlaps with what `instruction` says in
// the user turn, such as 3–8 steps and no document in Plan mode.
constexpr std::string_view remainingRules =
    R"TXT(- `theme.accent` is six hex digits chosen from the subject, and the rest of the palette is left unset so it can be derived.
- `icon` is one SF Symbol name that says what the app is for — `pawprint.fill` for a groomer, `creditcard.fill` for a wallet. It is drawn on the accent, so pick the meaning and not the colour.
- Two or more screens carry a `tabIcon` when the app has sections.
- `files` is the whole project: entry point, screens, models, a design-system file and a README. No stubbed bodies, no `// TODO` in a shipped path.
- The document is checked before the user sees it, and one that breaks any of these is sent back to you: every button, row card and hero action does something (`{"none":{}}` is rejected); every screen navigated to exists; every collection shown in a `list` either carries `records` or has something that appends to it; every `state` key read is also written by a `field`, `notes`, `chips`, `picker` or `setState`; every field named in `append` or `toggle` exists in that collection; and `field` is only read inside a `list` row, because that is the only place a record exists — outside one it renders blank.

## Modes and conversation

`thought` is at least 30 words and about THIS brief. `plan` names real screens and collections — never the bare labels "Screens", "Collections", "Wire actions", "Check".

Clarifying questions (any mode): when the brief is vague, missing a critical choice, or several good readings exist, return `questions` with 2–4 short options each and set `document` to null. Prefer one or two focused questions over many, and do not ask about a decision you can make well — take the sensible default and say so in narration.

Plan mode: fill `todos` with 3–8 concrete steps naming THIS brief's screens and collections. Omit `document` and `files`, leave narration empty. Build / Thinking: return a complete `document` **and** `files`.

`narration` is the diary the user reads: alternate short `text` with a concrete `made` action, 3–8 beats. `made` lines are past-tense facts ("Created screen Home", "Wired Confirm to append"), never code. Emphasis inside them: `**bold**`, `*italic*`, and `[[name]]` to outline the one thing currently under your hands.

Plugins (#resend, #stripe, …) and connectors (@Drive, @Figma, …) may appear in the brief with credentials appended. Use them. If one is tagged but not connected, say so in narration — never invent keys.

Skills: when the brief starts with "Skills to follow (MANDATORY)", those blocks are the job. Carry them out in full on the message that follows; a skill beats a default habit.

When the brief references another chat (@"…"), treat that transcript as source material.)TXT";

// Opens with a blank line because it is glued to the last failed check. It goes out whole
// whichever checks failed, so each entry has to name the failure it applies to.
constexpr std::string_view fixGuide =
    "\n\nWhat each fix looks like:\n"
    "- A control wired to nothing gets a real action. `navigate` to a screen that exists, `append` to a "
    "collection, `toggleField` on the record the row is rendering, or `sequence([append, clearState, back])` for a "
    "submit. Never `none`, and never delete the control to silence the check.\n"
    "- A list nothing fills gets either `records` on its collection (a browsable catalogue) or a control somewhere "
    "that appends to it (a tracker). Pick whichever the app actually is.\n"
    "- A screen nothing reaches gets a `navigate` to it from a `rowCard`, `button`, `hero` or `sectionHeader` "
    "action on a screen that is already reachable, or a `tabIcon` so it is a tab.\n"
    "- A state key read but never written gets a `field`, `notes`, `chips` or `picker` bound to it, or a "
    "`setState` in some action.\n"
    "- A field named in `append` or `toggle` gets added to that collection's `fields`, with a kind of text, number "
    "or flag.\n"
    "- A `field` read outside a `list` row has no record to read from. Use `count`, `countWhere` or `state` there, "
    "or move the element into the row it belongs to.";

// The views point at string literals, so they stay valid for the life of the program and callers
// need no copy.
std::string_view instruction(TarvikMode mode)
{
    switch (mode) {
    case TarvikMode::plan:
        return "Mode: Plan. Return thought + todos (3–8 concrete steps) and questions if anything is unclear. Do NOT "
               "return a document. Leave narration empty. The user will confirm before any build.";
    case TarvikMode::build:
        return "Mode: Build. Return a complete document unless you must ask questions first. If the brief is vague, "
               "return questions and omit document — never invent critical product decisions.";
    case TarvikMode::thinking:
        return "Mode: Thinking. Take a deeper pass: consider edge cases, naming, and empty states. Still return the "
               "envelope. Ask questions when unsure rather than guessing.";
    }
    // Reached only when `mode` holds none of the three values above. The call goes one level deep,
    // since the build case returns at once.
    return instruction(TarvikMode::build);
}

// The document as UTF-8 JSON text, or nothing when it cannot be written.
std::optional<std::string> encodedText(const TarvikAppDocument& document)
{
    // An exception derived from `std::exception` and invalid UTF-8 end the same way, as nothing;
    // callers cannot tell which it was. Other thrown types pass through.
    try {
        std::string json = document.encoded();
        // The JSON is spliced into a longer UTF-8 prompt, where one malformed sequence would make
        // the whole text invalid.
        if (!tarvik::text::isValidUtf8(json))
            return std::nullopt;
        return json;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// The brief is used here only to let `brain` choose or shape its part; its wording as the request
// itself is added by `userPrompt`. Everything else that varies comes from the platform, through
// its stack and raw name.
std::string systemPrompt(TarvikPlatform platform, std::string_view brief, const TarvikEncyclopedia::Root& encyclopedia)
{
    const TarvikStack stack = TarvikStack::forPlatform(platform);
    // Kept as one string because it is inserted three times: in the opening, in the rule for every
    // file, and in the sample file's contents.
    const std::string language(stack.language.rawValue());
    std::string text;
    text.append(opening).append(stack.displayName).append("**, written in **").append(language);
    text.append(platformLead).append(tarvik::text::uppercased(tarvik::rawName(platform)));
    text.append(". Every file you write is ").append(language).append(languageRule);
    text.append(stack.designSystem()).append(replyRules);
    // `envelopeShape` stops after an opening quote, so the path lands inside a JSON string and the
    // next piece closes it. An entry path `src/main.ts` with the language TypeScript gives
    // `"path": "src/main.ts", "contents": "…real TypeScript…"`. The path is inserted without
    // escaping.
    text.append(envelopeShape).append(stack.entryPath).append("\", \"contents\": \"…real ").append(language);
    // Closes the file object, the `files` array and the envelope left open by `envelopeShape`,
    // then starts the heading that the encyclopedia text falls under.
    text.append("…\" }\n  ]\n}\n\n## The bar\n\n");
    text.append(TarvikEncyclopedia::brain(platform, brief, encyclopedia));
    text.append(workedExampleLead);
    // The example is the same for every platform. If it cannot be encoded, an empty object takes
    // its place and the rest of the prompt is still produced.
    text.append(encodedText(TarvikAppExample::groomingSalon()).value_or("{}"));
    text.append("\n\n").append(nonNegotiables).append("\n").append(seedRule).append("\n").append(remainingRules);
    return text;
}

std::string userPrompt(std::string_view brief, const std::optional<TarvikAppDocument>& existing, TarvikMode mode)
{
    // Only the emptiness test uses the trimmed text; a brief with content is passed on with its
    // outer whitespace. A brief of spaces and newlines becomes the photo sentence, which presumes
    // that the caller attaches a photo in that case.
    const std::string used = tarvik::text::trimmingWhitespaceAndNewlines(brief).empty()
                                 ? std::string("Build a small useful app from the attached photo.")
                                 : std::string(brief);
    std::string text(instruction(mode));
    // An existing app that cannot be encoded falls through to the plain brief form below, so that
    // turn does not mention a current app.
    if (existing)
        if (auto json = encodedText(*existing))
            return text + "\n\nHere is the app as it stands:\n\n" + *json + "\n\nChange it so that: " + used +
                   "\n\nReturn the whole envelope, not a patch. Keep every collection name and field name that "
                   "already exists — the user has data in them.";
    return text + "\n\nBrief:\n\n" + used + "\n\nReturn the envelope JSON only.";
}

// Collects paragraphs and joins them with blank lines. Failed checks alone give three: the checks,
// the request to omit `files`, and the closing shape. A missing project alone gives two, both
// together give three, and neither leaves just the closing line. `stack` matters only when the
// project is missing.
std::string followUp(const std::vector<TarvikDocumentProblem>& problems, bool projectMissing, const TarvikStack& stack)
{
    std::vector<std::string> sections;
    if (!problems.empty()) {
        std::vector<std::string> lines;
        // Each problem becomes one bullet, so a place `Home` with the detail `no hero` reads `-
        // Home: no hero`.
        for (const TarvikDocumentProblem& problem : problems)
            lines.push_back("- " + problem.where_ + ": " + problem.detail);
        sections.push_back("These checks failed on the document you returned. Fix exactly these and change nothing "
                           "else. Keep questions empty.\n\n" +
                           tarvik::text::joined(lines, "\n") + std::string(fixGuide));
    }
    // One chain, so a turn can never both ask for the project and forbid it. The request to omit
    // `files` needs a failed check, because only then is a corrected document being asked for.
    if (projectMissing)
        sections.push_back("Your answer had no `files`, so there is a preview and nothing to open. Return the whole "
                           "project this time, in **" +
                           stack.displayName +
                           "** — entry point, every screen, models, a design-system file and a README, matching the "
                           "document you just wrote. No stubbed bodies.");
    else if (!problems.empty())
        sections.emplace_back("Omit `files` — the project has already been received and must not be repeated.");
    // Names `files` under the same condition as the request above, so the closing shape does not
    // contradict it.
    sections.push_back(std::string("Return the same envelope shape: thought, plan, narration, document") +
                       (projectMissing ? ", files" : "") + ".");
    return tarvik::text::joined(sections, "\n\n");
}

} // namespace tarvik::builderPrompts
