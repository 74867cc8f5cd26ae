#pragma once

#include "TarvikUI/Versions/Version.hpp"
#include "TarvikViews/Observation.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The versions of one app as its owner keeps them while it plays the app: each new document
// becomes version "1.0 (n)", built from the version shown before it and current from then on,
// labelled with the brief that made it (else the app's name). It remembers when each was made and
// gives the list with time texts counted from now. Lives on the main thread; views that read the
// list are drawn again when it changes.
class TarvikVersionHistory {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The oldest versions (and the documents they hold) go once there are more than this.
    static constexpr std::size_t maximumVersions = 100;

    explicit TarvikVersionHistory(Clock now = [] { return std::chrono::system_clock::now(); });

    // Keeps the document as a new current version and gives it back.
    TarvikVersion keep(TarvikAppDocument document, const std::optional<std::string>& brief = std::nullopt);
    // Makes the version with that id the current one and gives back its document; nothing
    // changes, and nothing comes back, when no version has that id.
    std::optional<TarvikAppDocument> makeCurrent(const tarvik::Uuid& id);

    // The versions, oldest first, with their time texts as of now.
    std::vector<TarvikVersion> versions() const;
    std::size_t count() const { return m_kept.peek().size(); }

    // "Just now", minutes, hours, "Yesterday", then days.
    static std::string timeText(std::chrono::seconds elapsed);

private:
    struct Kept {
        TarvikVersion version;
        std::chrono::system_clock::time_point madeAt;
        friend bool operator==(const Kept&, const Kept&) = default;
    };

    Clock m_now;
    std::size_t m_made = 0;
    tarvik::views::Tracked<std::vector<Kept>> m_kept;
};
