#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace tarvik {
class Clock;
class UserDefaults;
} // namespace tarvik

// When the person may be asked to review the application: after two counted builds, never again
// once reviewed, and at most once every 48 hours. Its state lives only in user defaults.
class TarvikAppReviewPrompt {
public:
    static constexpr std::string_view lastPromptKey = "tarvik.review.lastPrompt";
    static constexpr std::string_view hasReviewedKey = "tarvik.review.hasReviewed";
    static constexpr std::string_view buildsKey = "tarvik.review.builds";
    static constexpr double interval = 172800; // seconds
    static constexpr int64_t buildsBeforeAsking = 2;

    // The one instance over the standard user defaults.
    static TarvikAppReviewPrompt& shared();
    explicit TarvikAppReviewPrompt(std::shared_ptr<tarvik::UserDefaults> defaults);
    TarvikAppReviewPrompt(std::shared_ptr<tarvik::UserDefaults> defaults, const tarvik::Clock& clock);

    bool hasReviewed() const;
    void setHasReviewed(bool value);
    int64_t builds() const;
    void recordBuild();
    bool shouldPrompt() const;
    void markReviewed();
    void markPrompted();
    // Records the prompt's time exactly as markPrompted; showing a request is the caller's choice.
    void requestSystemReview();

private:
    std::shared_ptr<tarvik::UserDefaults> m_defaults;
    const tarvik::Clock& m_clock;
};
