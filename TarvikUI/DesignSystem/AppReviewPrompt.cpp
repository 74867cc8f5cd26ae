/*
 * Decides whether a review prompt is due from three stored values: a reviewed flag, a build count
 * and the time of the last prompt. The recording methods write these values and shouldPrompt only
 * reads them, so a caller that shows a prompt must also record it, or the waiting time never
 * starts.
 */
#include "TarvikUI/DesignSystem/AppReviewPrompt.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

TarvikAppReviewPrompt& TarvikAppReviewPrompt::shared()
{
    static TarvikAppReviewPrompt prompt(tarvik::UserDefaults::standard());
    return prompt;
}

TarvikAppReviewPrompt::TarvikAppReviewPrompt(std::shared_ptr<tarvik::UserDefaults> defaults)
    : TarvikAppReviewPrompt(std::move(defaults), tarvik::SystemClock::shared())
{}

// The clock is kept by reference and must outlive this object; the defaults are shared.
TarvikAppReviewPrompt::TarvikAppReviewPrompt(std::shared_ptr<tarvik::UserDefaults> defaults, const tarvik::Clock& clock)
    : m_defaults(std::move(defaults)), m_clock(clock)
{}

bool TarvikAppReviewPrompt::hasReviewed() const
{
    return m_defaults->boolean(hasReviewedKey);
}
void TarvikAppReviewPrompt::setHasReviewed(bool value)
{
    m_defaults->setBool(hasReviewedKey, value);
}
int64_t TarvikAppReviewPrompt::builds() const
{
    return m_defaults->integer(buildsKey);
}
void TarvikAppReviewPrompt::recordBuild()
{
    m_defaults->setInteger(buildsKey, builds() + 1);
}

bool TarvikAppReviewPrompt::shouldPrompt() const
{
    if (hasReviewed())
        return false;
    // Counts of 0 and 1 stop here; the second recorded build passes.
    if (builds() < buildsBeforeAsking)
        return false;
    // Dates are stored as seconds since the reference date; any other value is no date at all.
    const auto last = m_defaults->value(lastPromptKey);
    if (!last || !last->is_number())
        return true;
    const tarvik::Date lastPrompt{last->get<double>()};
    // Exactly 172800 seconds is enough. A stored time later than now gives a negative difference,
    // so the answer stays no.
    return m_clock.now().secondsSince(lastPrompt) >= interval;
}

void TarvikAppReviewPrompt::markReviewed()
{
    setHasReviewed(true);
    markPrompted();
}

void TarvikAppReviewPrompt::markPrompted()
{
    m_defaults->setValue(lastPromptKey, tarvik::json::Value(m_clock.now().sinceReferenceDate));
}

void TarvikAppReviewPrompt::requestSystemReview()
{
    markPrompted();
}
