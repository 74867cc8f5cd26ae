#pragma once

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikViews/Observation.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// The person's public profile while the profile sheet edits it. A typed handle is checked against
// the handle rules at once and, after a pause in typing, against the handle directory; saving
// claims a changed handle for the person. The directory's calls block, so they run on workers
// and their answers come back on the main queue; an answer is used only while the model lives and
// only for the handle still typed.
class TarvikProfileModel {
public:
    // How the typed handle stands.
    struct Availability {
        struct Invalid {
            TarvikHandle::Problem problem;
            friend bool operator==(const Invalid&, const Invalid&) = default;
        };
        enum class State { unchanged, checking, free, taken };
        std::variant<Invalid, State> value = State::unchanged;

        static Availability invalid(TarvikHandle::Problem problem) { return {Invalid{problem}}; }
        static Availability of(State state) { return {state}; }
        bool is(State state) const { return value == std::variant<Invalid, State>(state); }
        std::optional<TarvikHandle::Problem> problem() const;

        friend bool operator==(const Availability&, const Availability&) = default;
    };

    // The pause after the last change of the handle before the directory is asked.
    static constexpr std::chrono::milliseconds checkPause{400};

    TarvikProfileModel(std::string name, std::string handle, std::string bio, std::optional<std::string> pictureURL,
                       std::string userID, std::shared_ptr<TarvikHandleDirectory> directory,
                       tarvik::MainQueue& queue = tarvik::MainQueue::shared());
    TarvikProfileModel(const TarvikProfileModel&) = delete;
    TarvikProfileModel& operator=(const TarvikProfileModel&) = delete;

    const tarvik::Uuid& id() const { return m_id; }

    tarvik::views::Tracked<std::string> name;
    tarvik::views::Tracked<std::string> handle;
    tarvik::views::Tracked<std::string> bio;
    tarvik::views::Tracked<std::optional<std::string>> pictureURL;
    tarvik::views::Tracked<Availability> availability;
    tarvik::views::Tracked<bool> saving{false};
    tarvik::views::Tracked<std::optional<TarvikHandleClaim>> lastClaim;

    // The handle the model started with, normalised.
    const std::string& original() const { return m_original; }
    std::string normalisedHandle() const;
    // Call after every change of `handle`.
    void handleChanged();
    // A name that is more than white space, and a handle that is unchanged or known free.
    bool canSave() const;
    // Claims a changed handle; `done` receives, on the main queue, whether the profile counts as
    // saved. Refused at once (false) while `canSave` does not hold.
    void save(std::function<void(bool)> done);

private:
    tarvik::Uuid m_id = tarvik::Uuid::random();
    std::string m_original;
    std::string m_userID;
    std::shared_ptr<TarvikHandleDirectory> m_directory;
    tarvik::MainQueue& m_queue;
    // Counts changes of the handle, so that an answer for an earlier one is dropped.
    std::uint64_t m_handleGeneration = 0;
    tarvik::MainQueue::Timer m_checkPause;
    // Last, so that its workers stop before anything they hand back could reach.
    tarvik::WorkHandoff m_work;
};
