/*
 * Loads recorded provider answers from disk into one shelf per wire shape, then picks from memory
 * the one that answers a request. Loading reads and sorts everything once; the lookups are const
 * and hand back references into the shelves, so a result lives no longer than the Replays it came
 * from. A stream is sought from the most particular match down to the shelf's default, while a
 * whole answer depends on the standing instructions and the number of earlier answers alone. A
 * missing default is found at load, so a lookup on a loaded shape has something to return.
 */
#include "TarvikBackend/Replays.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <stdexcept>

namespace tarvik::backend {
namespace {

// Gathers lines until a blank one closes the event, dropping a final carriage return so that both
// kinds of line ending give the same events. Several blank lines in a row add no empty event.
std::vector<std::string> eventsOf(const std::string& text)
{
    std::vector<std::string> events;
    std::string current;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty()) {
            if (!current.empty())
                events.push_back(std::move(current));
            // A moved-from string has no promised content, so it is cleared before the next event
            // is gathered in it.
            current.clear();
        } else {
            current += std::string(line) + "\n";
        }
        start = end + 1;
    }
    // The last event may be closed by the end of the text instead of a blank line.
    if (!current.empty())
        events.push_back(std::move(current));
    return events;
}

// Goes on to the next occurrence when one is only part of a longer word: "art" is passed over in
// "start" but found in "start art". Anything but a letter or digit bounds a word, so "art-work"
// holds it too.
bool containsWord(const std::string& text, const std::string& word)
{
    // Without the cast a byte of a non-ASCII character could be a negative char, for which
    // std::isalnum is undefined.
    const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]);
        const bool endsWord = at + word.size() == text.size() || !isWordCharacter(text[at + word.size()]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// A keyword "envelope+habit" asks for each of its words.
bool containsEveryWord(const std::string& text, const std::string& keyword)
{
    // "envelope+habit" is cut at index 8 into characters 0 to 7 and 9 to 13; the last piece sets
    // start to 15, past the size of 14, which ends the loop.
    std::size_t start = 0;
    for (auto plus = keyword.find('+'); start <= keyword.size(); plus = keyword.find('+', start)) {
        const auto end = plus == std::string::npos ? keyword.size() : plus;
        if (!containsWord(text, keyword.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

constexpr std::string_view routedPrefix = "dispatcher-";

} // namespace

// Fills a shelf completely before it goes into the map, and throws at the first shape or brief
// that is incomplete, so no partly loaded Replays is returned.
Replays Replays::load(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& moreKeyed)
{
    Replays replays;
    for (WireShape shape : {WireShape::anthropicMessages, WireShape::chatCompletions, WireShape::openAIResponses,
                            WireShape::geminiContents}) {
        const std::filesystem::path shelfFolder = folder / folderName(shape);
        Shelf shelf;
        const auto fallback = readFileIfPresent(shelfFolder / "default.sse");
        const auto whole = readFileIfPresent(shelfFolder / "default.json");
        if (!fallback || !whole)
            throw std::runtime_error("The recordings in " + shelfFolder.string() +
                                     " need a default.sse and a default.json.");
        shelf.fallback = {"default", eventsOf(*fallback)};
        shelf.wholeAnswer = *whole;
        for (const auto& entry : std::filesystem::directory_iterator(shelfFolder)) {
            const auto name = entry.path().stem().string();
            if (entry.path().extension() != ".sse" || name == "default")
                continue;
            if (name == "dispatcher") {
                shelf.dispatcher = Recording{name, eventsOf(*readFileIfPresent(entry.path()))};
                continue;
            }
            // "dispatcher-invoice.sse" is kept under "invoice", the word to look for in the
            // message being routed.
            if (name.starts_with(routedPrefix)) {
                shelf.routed.push_back(
                    {text::lowercased(name.substr(routedPrefix.size())), eventsOf(*readFileIfPresent(entry.path()))});
                continue;
            }
            shelf.keyed.push_back({text::lowercased(name), eventsOf(*readFileIfPresent(entry.path()))});
        }
        for (const auto& more : moreKeyed) {
            // With the error code given, a missing folder does not throw: the iterator starts at
            // its end and the extra folder adds nothing for this shape.
            std::error_code absent;
            for (const auto& entry : std::filesystem::directory_iterator(more / folderName(shape), absent))
                if (entry.path().extension() == ".sse")
                    shelf.keyed.push_back(
                        {text::lowercased(entry.path().stem().string()), eventsOf(*readFileIfPresent(entry.path()))});
        }
        // Name order, but a keyword of several words is the closer fit than its first word alone,
        // so it comes right before it.
        const auto firstWord = [](const Recording& recording) {
            return std::string_view(recording.name).substr(0, recording.name.find('+'));
        };
        const auto words = [](const Recording& recording) { return std::ranges::count(recording.name, '+'); };
        // Directory order is unspecified and the lookups take the first match, so this sort
        // decides which recording wins. "habit", "envelope" and "envelope+habit" end up as
        // "envelope+habit", "envelope", "habit".
        for (auto* recordings : {&shelf.keyed, &shelf.routed})
            std::sort(recordings->begin(), recordings->end(), [&](const Recording& a, const Recording& b) {
                if (firstWord(a) != firstWord(b))
                    return firstWord(a) < firstWord(b);
                return words(a) != words(b) ? words(a) > words(b) : a.name < b.name;
            });
        std::error_code absent;
        for (const auto& entry : std::filesystem::directory_iterator(shelfFolder / "briefed", absent)) {
            Briefed briefed;
            briefed.brief = text::trimmingWhitespaceAndNewlines(
                readFileIfPresent(entry.path() / "brief.txt").value_or(""));
            // The numbers must run from 1 without a gap: with 1.sse, 2.sse and 4.sse the loop ends
            // at 3 and 4.sse is not read.
            for (int step = 1;; ++step) {
                const auto stream = readFileIfPresent(entry.path() / (std::to_string(step) + ".sse"));
                const auto whole = readFileIfPresent(entry.path() / (std::to_string(step) + ".json"));
                if (!stream && !whole)
                    break;
                if (stream)
                    briefed.streams.push_back({entry.path().filename().string(), eventsOf(*stream)});
                if (whole)
                    briefed.wholeAnswers.push_back(*whole);
            }
            // An empty brief would match any instructions, and so answer requests that have
            // nothing to do with it.
            if (briefed.brief.empty())
                throw std::runtime_error("The recordings in " + entry.path().string() + " need a brief.txt.");
            shelf.briefed.push_back(std::move(briefed));
        }
        replays.m_shelves.emplace(shape, std::move(shelf));
    }
    return replays;
}

const Replays::Briefed* Replays::briefedFor(const Shelf& shelf, const std::string& instructions)
{
    // The brief opens a line of the instructions: a task's instructions are put together from
    // pieces, each on lines of its own, and an ordinary agent's prose merely quoting it does not count.
    for (const Briefed& briefed : shelf.briefed) {
        if (instructions.starts_with(briefed.brief) || instructions.find("\n" + briefed.brief) != std::string::npos)
            return &briefed;
    }
    return nullptr;
}

// Throws std::out_of_range for a shape that has no shelf.
const Replays::Recording& Replays::streamFor(WireShape shape, const std::string& lastUserText,
                                             const std::string& instructions, std::size_t answersSoFar) const
{
    const Shelf& shelf = m_shelves.at(shape);
    // A dispatcher request that finds neither a routed recording nor a dispatcher.sse falls
    // through to the steps for ordinary requests.
    if (lastUserText.starts_with(dispatcherOpening)) {
        const std::string message = text::lowercased(routedMessage(lastUserText).value_or(""));
        for (const Recording& recording : shelf.routed) {
            if (containsWord(message, recording.name))
                return recording;
        }
        if (shelf.dispatcher)
            return *shelf.dispatcher;
    }
    // With three streams, answersSoFar 0 takes the first, 2 the third and 7 still the third. An
    // empty list must be ruled out first, because size() - 1 would wrap around on it.
    if (const Briefed* briefed = briefedFor(shelf, instructions); briefed && !briefed->streams.empty())
        return briefed->streams[std::min(answersSoFar, briefed->streams.size() - 1)];
    // The keywords were lowercased at load, so the text has to be as well for them to meet.
    const std::string text = text::lowercased(lastUserText);
    for (const Recording& recording : shelf.keyed) {
        if (containsEveryWord(text, recording.name))
            return recording;
    }
    return shelf.fallback;
}

// Keywords are not looked at here. A brief that has streams but no whole answers leaves the
// request to the shelf's default.json.
const std::string& Replays::wholeAnswerFor(WireShape shape, const std::string& instructions,
                                           std::size_t answersSoFar) const
{
    const Shelf& shelf = m_shelves.at(shape);
    if (const Briefed* briefed = briefedFor(shelf, instructions); briefed && !briefed->wholeAnswers.empty())
        return briefed->wholeAnswers[std::min(answersSoFar, briefed->wholeAnswers.size() - 1)];
    return shelf.wholeAnswer;
}

} // namespace tarvik::backend
