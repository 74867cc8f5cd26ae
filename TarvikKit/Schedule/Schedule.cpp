/*
 * Turns a schedule into JSON and back, and hashes it. Reading is tolerant: each field is decoded
 * on its own, and one that fails takes a default and leaves a note instead of ending the read. The
 * strict-looking decode goes through the same reader with the system clock, so it accepts what the
 * reader accepts.
 */
#include "TarvikKit/Schedule/Schedule.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

namespace {

using tarvik::json::Value;

// One field read on its own: its value, or the default with the reason noted.
class FieldReader {
public:
    // Both references are kept, so the object and the list must outlive the reader; `read` is
    // const yet appends to the caller's list.
    FieldReader(const Value& object, std::vector<TarvikAgentSchedule::DefaultTaken>& defaults)
        : m_object(object), m_defaults(defaults)
    {}

    template <class T>
    T read(std::string_view key, T fallback, const std::string& takenAs, bool absenceIsDefault = true) const
    {
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null()) {
            if (absenceIsDefault)
                m_defaults.push_back({std::string(key), true, takenAs});
            return fallback;
        }
        // Only a decoding error becomes a default; another exception, such as a failed allocation,
        // leaves the whole read.
        try {
            const tarvik::json::Path root;
            return tarvik::json::decode<T>(*found, root.child(key));
        } catch (const tarvik::json::DecodeError&) {
            m_defaults.push_back({std::string(key), false, takenAs});
            return fallback;
        }
    }

private:
    const Value& m_object;
    std::vector<TarvikAgentSchedule::DefaultTaken>& m_defaults;
};

} // namespace

std::optional<TarvikAgentSchedule::Reading> TarvikAgentSchedule::read(const Value& value, tarvik::Date now)
{
    if (!value.is_object())
        return std::nullopt;
    Reading reading;
    // Notes go straight into the result being built. An empty object ends with nine of them: one
    // for each field but lastRun and lastFinding.
    const FieldReader field(value, reading.defaults);
    TarvikAgentSchedule& schedule = reading.schedule;
    // The fresh id is made before the key is read, so every read without one gets a new one.
    const tarvik::Uuid fresh = tarvik::Uuid::random();
    schedule.id = field.read("id", fresh, "a new id " + fresh.string());
    // The type is spelled out because the literal fallback alone would make T a character pointer.
    schedule.agentID = field.read<std::string>("agentID", "", "empty");
    schedule.brief = field.read<std::string>("brief", "", "empty");
    schedule.cadence = field.read("cadence", TarvikCadence{TarvikCadence::Daily{9, 0}}, "daily at 09:00");
    schedule.isEnabled = field.read("isEnabled", true, "on");
    // The opposite of the struct's own initialiser: a stored schedule without this key belongs to
    // the cloud, a default-constructed one to this machine.
    schedule.runsInCloud = field.read("runsInCloud", true, "in the cloud");
    schedule.speakOnlyIf = field.read("speakOnlyIf", TarvikSignificance::worthKnowing,
                                      "1 (" + std::string(described(TarvikSignificance::worthKnowing)) + ")");
    schedule.lastRun = field.read<std::optional<tarvik::Date>>("lastRun", std::nullopt, "never run", false);
    schedule.lastFinding = field.read<std::optional<tarvik::Date>>("lastFinding", std::nullopt, "nothing found", false);
    schedule.quietRuns = field.read<std::int64_t>("quietRuns", 0, "0");
    schedule.created = field.read("created", now, "made now");
    return reading;
}

std::size_t std::hash<TarvikAgentSchedule>::operator()(const TarvikAgentSchedule& schedule) const noexcept
{
    // Feeds the fields that the defaulted equality compares, so equal schedules hash alike. The
    // run record is among them, so a schedule's hash changes once a run is recorded.
    return tarvik::HashFeed()
        .add(schedule.id)
        .add(schedule.agentID)
        .add(schedule.brief)
        .add(schedule.cadence)
        .add(schedule.isEnabled)
        .add(schedule.runsInCloud)
        .add(schedule.speakOnlyIf)
        .add(schedule.lastRun)
        .add(schedule.lastFinding)
        .add(schedule.quietRuns)
        .add(schedule.created)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikAgentSchedule>::encode(const TarvikAgentSchedule& value)
{
    // The keys must stay the same as those in `read`: one renamed here alone would be read back as
    // a default, without an error.
    return ObjectWriter()
        .set("id", value.id)
        .set("agentID", value.agentID)
        .set("brief", value.brief)
        .set("cadence", value.cadence)
        .set("isEnabled", value.isEnabled)
        .set("runsInCloud", value.runsInCloud)
        .set("speakOnlyIf", value.speakOnlyIf)
        .set("lastRun", value.lastRun)
        .set("lastFinding", value.lastFinding)
        .set("quietRuns", value.quietRuns)
        .set("created", value.created)
        .take();
}

TarvikAgentSchedule Coding<TarvikAgentSchedule>::decode(const Value& value, const Path& path)
{
    // The notes on defaults are dropped here; a caller that wants to show them calls `read`
    // itself.
    auto reading = TarvikAgentSchedule::read(value, SystemClock::shared().now());
    if (!reading)
        throwMismatch(value, path, "object");
    return std::move(reading->schedule);
}

} // namespace tarvik::json
