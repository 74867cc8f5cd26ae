#pragma once

#include <optional>
#include <string>
#include <string_view>

// The numbers of speculative dictation. The policy reads the first four; the silence and the
// debounce are for whoever drives it.
namespace TarvikSpeculate {
// Seconds of speech before a request may be armed.
inline constexpr double armAfter = 2.0;
inline constexpr int minWords = 4;
// Seconds of silence after which a driver may treat the transcript as settled.
inline constexpr double silenceCommit = 1.2;
inline constexpr int refineMinExtraWords = 3;
inline constexpr int maxInFlight = 1;
// Seconds a driver may wait before a newer transcript replaces a queued one.
inline constexpr double supersedeDebounce = 0.4;
} // namespace TarvikSpeculate

// Decides, for a dictation transcript that grows word by word, when to send a request ahead of the
// person finishing, and when the transcript has grown enough to queue a refined request behind the
// one under way. At most one request is in flight and at most one refinement waits. It starts
// nothing itself: a driver asks, acts, and reports what it did.
struct TarvikSpeculatePolicy {
    // The trimmed text of the last armed request.
    std::string lastArmedText;
    bool inFlight = false;
    // The trimmed text of the queued refinement.
    std::optional<std::string> pendingRefine;

    // Whether to arm a request with `transcript` after `speechDuration` seconds of speech: only
    // with nothing in flight or queued, after long enough, with enough words, and not for the
    // words armed last.
    bool shouldArm(std::string_view transcript, double speechDuration) const;
    // Whether `transcript` has grown far enough past the armed text to be worth a refinement.
    bool shouldQueueRefine(std::string_view transcript) const;
    void didArm(std::string_view text);
    // Queues a refinement, replacing any queued before.
    void queueRefine(std::string_view text);
    // Ends the flight and hands back the queued refinement, if any; the armed text stays.
    std::optional<std::string> didFinishInFlight();
    // Forgets everything, the armed text included.
    void cancel();

    static int wordCount(std::string_view text);

    // Texts compare as text: canonically equivalent spellings are equal.
    friend bool operator==(const TarvikSpeculatePolicy& a, const TarvikSpeculatePolicy& b);
};
