/*
 * Decides how a typed handle stands and claims it on saving. `handleChanged` settles what the
 * local rules can answer, then waits, asks the directory on a worker and stores the answer in
 * `availability`; `canSave` reads that value, and `save` acts only when it allows. Work passed to
 * `m_work` returns a second function that applies the result to the model, so the blocking part
 * never touches the model's fields.
 */
#include "TarvikUI/Creation/ProfileModel.hpp"

#include "TarvikPlatform/Text.hpp"

namespace {

using Availability = TarvikProfileModel::Availability;
using State = Availability::State;

// A starting handle that breaks a rule is reported at once, so nothing counts as saved until
// the person picks a valid one.
Availability startingAvailability(const std::string& normalised)
{
    if (const auto problem = TarvikHandle::check(normalised))
        return Availability::invalid(*problem);
    return Availability::of(State::unchanged);
}

} // namespace

std::optional<TarvikHandle::Problem> TarvikProfileModel::Availability::problem() const
{
    if (const auto* invalid = std::get_if<Invalid>(&value))
        return invalid->problem;
    return std::nullopt;
}

// `handle` is copied into its field, not moved, because `m_original` is made from the same
// parameter afterwards.
TarvikProfileModel::TarvikProfileModel(std::string name, std::string handle, std::string bio,
                                       std::optional<std::string> pictureURL, std::string userID,
                                       std::shared_ptr<TarvikHandleDirectory> directory, tarvik::MainQueue& queue)
    : name(std::move(name)),
      handle(handle),
      bio(std::move(bio)),
      pictureURL(std::move(pictureURL)),
      m_original(TarvikHandle::normalise(handle)),
      m_userID(std::move(userID)),
      m_directory(std::move(directory)),
      m_queue(queue),
      m_work(queue.poster())
{
    availability = startingAvailability(m_original);
}

std::string TarvikProfileModel::normalisedHandle() const
{
    return TarvikHandle::normalise(handle.peek());
}

void TarvikProfileModel::handleChanged()
{
    // Counted even when the handle returns to the original or breaks a rule. If a check started at
    // generation 1 is still running when the original is typed back, the count is 2 and its late
    // answer cannot replace `unchanged`.
    ++m_handleGeneration;
    m_checkPause.cancel();
    const std::string asked = normalisedHandle();
    if (asked == m_original) {
        availability = startingAvailability(m_original);
        return;
    }
    if (const auto problem = TarvikHandle::check(asked)) {
        availability = Availability::invalid(*problem);
        return;
    }
    availability = Availability::of(State::checking);
    const std::uint64_t generation = m_handleGeneration;
    m_checkPause = m_queue.after(checkPause, [this, asked, generation] {
        m_work.start([this, asked, generation, directory = m_directory](std::stop_token stop) -> std::function<void()> {
            // An empty function means there is no result to apply.
            if (stop.stop_requested())
                return {};
            const bool free = directory->isAvailable(asked);
            // Runs only while the model lives; a later change of the handle makes it stale.
            return [this, asked, generation, free] {
                // The generation catches changes already reported through `handleChanged`;
                // comparing the text also catches one not yet reported.
                if (generation == m_handleGeneration && normalisedHandle() == asked)
                    availability = Availability::of(free ? State::free : State::taken);
            };
        });
    });
}

bool TarvikProfileModel::canSave() const
{
    const auto& state = availability.get();
    return !tarvik::text::trimmingWhitespace(name.get()).empty() &&
           (state.is(State::unchanged) || state.is(State::free));
}

void TarvikProfileModel::save(std::function<void(bool)> done)
{
    if (!canSave())
        return done(false);
    saving = true;
    const std::string claimed = normalisedHandle();
    // An unchanged handle needs no claim, so `done` runs before `save` returns and `lastClaim`
    // keeps its value.
    if (claimed == m_original) {
        saving = false;
        return done(true);
    }
    m_work.start([this, claimed, owner = m_userID, directory = m_directory,
                  done = std::move(done)](std::stop_token) -> std::function<void()> {
        // The worker uses its own copies of the handle, the user id and the directory pointer.
        const TarvikHandleClaim answer = directory->claim(claimed, owner);
        return [this, answer, done] {
            lastClaim = answer;
            bool saved = false;
            // `unreachable` leaves `availability` alone, so a handle known to be free can be tried
            // again. A successful claim does not change `m_original`, so saving once more claims
            // again, and `alreadyYours` counts as saved.
            switch (answer.kind) {
            case TarvikHandleClaim::Kind::claimed:
            case TarvikHandleClaim::Kind::alreadyYours: saved = true; break;
            case TarvikHandleClaim::Kind::taken: availability = Availability::of(State::taken); break;
            case TarvikHandleClaim::Kind::invalid:
                availability = Availability::invalid(answer.problem.value_or(TarvikHandle::Problem::badCharacters));
                break;
            case TarvikHandleClaim::Kind::unreachable: break;
            }
            // Cleared before `done`, so the callback sees the save as finished.
            saving = false;
            done(saved);
        };
    });
}
