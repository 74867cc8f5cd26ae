#pragma once

#include "TarvikBackend/BuildPlan.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::backend {

// The header that marks a build answered from a recording.
inline constexpr std::string_view recordedHeader = "X-Tarvik-Recorded";

// Recorded provider answers, used in place of providers that cannot be reached. The folder holds
// one sub-folder per wire shape ("anthropic", "chat-completions", "responses", "gemini"); in each,
// "<keyword>.sse" is a recorded event stream (events separated by blank lines) and "default.json"
// the whole answer given when the request does not stream. A build gets the recording whose
// keyword is a word of the person's last message (the first in name order), else "default.sse"; a
// keyword of several words joined by "+" ("envelope+habit") needs each of them, and is tried
// right before its first word alone.
// The application's dispatcher, which only picks who answers, gets "dispatcher.sse" where a shape
// has one, so that a routed reply does not first wait through a whole recorded answer; where the
// message it is asked about holds the keyword of a "dispatcher-<keyword>.sse" as a word, that
// recording answers instead (the first in name order).
//
// The application's own tasks (writing a skill or an agent, a mission's worker and its verifier)
// are answered from "briefed/<name>/" instead: "brief.txt" holds the phrase that opens a line of
// the task's standing instructions, which ordinary chats never carry, and "1.sse", "2.sse", … (streamed) or "1.json",
// "2.json", … (whole) are the answers to the first, second, … request of its conversation, the
// last one standing for any later request.
class Replays {
public:
    struct Recording {
        std::string name;
        // Each event as recorded, without the blank line that ends it.
        std::vector<std::string> events;
    };

    // Throws std::runtime_error when a shape has no default recording. The keyed recordings of
    // `moreKeyed` join those of `folder`, all chosen in name order.
    static Replays load(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& moreKeyed = {});

    // `instructions` are the request's standing instructions, `answersSoFar` how many answers of
    // the model its conversation holds.
    const Recording& streamFor(WireShape shape, const std::string& lastUserText, const std::string& instructions = {},
                               std::size_t answersSoFar = 0) const;
    const std::string& wholeAnswerFor(WireShape shape, const std::string& instructions = {},
                                      std::size_t answersSoFar = 0) const;

private:
    struct Briefed {
        std::string brief;
        std::vector<Recording> streams;        // by request, from the first
        std::vector<std::string> wholeAnswers; // by request, from the first
    };
    struct Shelf {
        std::vector<Recording> keyed; // in name order
        Recording fallback;
        std::optional<Recording> dispatcher;
        std::vector<Recording> routed; // in name order, each named by its keyword
        std::string wholeAnswer;
        std::vector<Briefed> briefed;
    };
    // The briefed recordings whose brief the instructions hold; none when no brief matches.
    static const Briefed* briefedFor(const Shelf& shelf, const std::string& instructions);
    std::map<WireShape, Shelf> m_shelves;
};

} // namespace tarvik::backend
