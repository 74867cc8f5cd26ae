#pragma once

#include "TarvikUI/Sharing/PublishName.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

// The sheet in which a person publishes an app on the web under a name: it proposes one from the
// document's name, normalises what is typed, says at once whether the name is usable and, 0.4 s
// after the last keystroke (on the frame clock), whether it is free; the owner publishes, and the
// sheet then shows the address with copy and open.
//
// One publishing runs at a time: the name cannot be edited while it runs, so its answer stands.
struct TarvikWebPublishSheet {
    // Where the sheet stands; `payload` is the address of `published` and the message of `failed`.
    struct Phase {
        enum class Kind { editing, checking, publishing, published, failed };
        Kind kind = Kind::editing;
        std::string payload = {};

        static Phase editing() { return {}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };
    // The owner's answer: the published address, or why publishing failed.
    using PublishResult = std::variant<std::string, TarvikPublishFailure>;
    using Availability = TarvikShareClient::Availability;

    std::string documentName;
    // Publishes under the name and calls `done` on the main thread with the answer, once.
    std::function<void(const std::string& name, std::function<void(PublishResult)> done)> onPublish;
    std::function<void(const std::string& address)> onCopy;
    std::function<void(const std::string& address)> onOpen;
    std::function<void()> onClose;
    // Asks whether a name is free; run on a worker, stopped when a newer name is typed.
    std::function<Availability(const std::string& name, std::stop_token)> checkAvailability =
        [](const std::string& name, std::stop_token stop) { return TarvikShareClient::availability(name, stop); };

    static constexpr double checkDelay = 0.4;

    // Whether the button publishes: a usable name not known to be taken, while editing.
    static bool canPublish(const std::string& name, const std::optional<Availability>& availability,
                           const Phase& phase);
    // The line under the name; none when there is nothing to say.
    static std::optional<std::string> statusLine(const std::string& name,
                                                 const std::optional<Availability>& availability, const Phase& phase);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
