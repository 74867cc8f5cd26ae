/*
 * Passes a build's progress to the widget through a user-defaults suite that both programs can
 * open. The group name is formed from the application identifier, the suite is opened under that
 * name, and the store puts one JSON object there, each write replacing the last. The Coding
 * functions at the end turn snapshots into that object and back, so their key names are the format
 * both sides rely on. A null suite means it could not be opened, and the store checks for that
 * before each use.
 */
#include "TarvikKit/ProjectRecords/TarvikShared.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <exception>

// With "app.tarvik.viruviredaro.widgets" the suffix goes and the result is
// "group.app.tarvik.viruviredaro", the same as for the name without it. Of "a.widgets.widgets"
// just the last part goes, giving "group.a.widgets".
std::string TarvikAppGroup::groupFor(std::string_view bundleIdentifier)
{
    constexpr std::string_view widgets = ".widgets";
    // The test must come first: removing more characters than a view holds is undefined. The view
    // is a by-value parameter, so the caller's text stays whole.
    if (bundleIdentifier.ends_with(widgets))
        bundleIdentifier.remove_suffix(widgets.size());
    return "group." + std::string(bundleIdentifier);
}

const std::string& TarvikAppGroup::identifier()
{
    static const std::string group = groupFor(applicationIdentifier);
    return group;
}

std::shared_ptr<tarvik::UserDefaults> TarvikAppGroup::defaults()
{
    try {
        return tarvik::UserDefaults::suite(identifier());
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::size_t std::hash<TarvikStepSnapshot>::operator()(const TarvikStepSnapshot& step) const noexcept
{
    // Takes in the same three fields that equality compares, so equal steps hash alike.
    return tarvik::HashFeed().add(step.title).add(step.state).add(step.duration).value();
}

const TarvikWidgetSnapshot& TarvikWidgetSnapshot::sample()
{
    // The date is taken at the first call and stays fixed afterwards. Index 3 counts from one: it
    // is the third entry, "Streak view", the one still running.
    static const TarvikWidgetSnapshot snapshot{
        "Habit Tracker",
        "1.0 (5)",
        TarvikBuildStage::building,
        3,
        4,
        "Streak view",
        {{"Project scaffold", "done", "4s"},
         {"Data model", "done", "7s"},
         {"Streak view", "running", std::nullopt},
         {"Reminders", "pending", std::nullopt}},
        "22s",
        tarvik::SystemClock::shared().now(),
    };
    return snapshot;
}

void TarvikSnapshotStore::write(const TarvikWidgetSnapshot& snapshot)
{
    // Encoding is inside the try as well, so a snapshot that fails to encode leaves the stored one
    // in place.
    try {
        if (const auto defaults = TarvikAppGroup::defaults())
            defaults->setValue(key, tarvik::json::encode(snapshot));
    } catch (const std::exception&) {
        // A widget shows the last snapshot it could read; nobody else is told.
    }
}

std::optional<TarvikWidgetSnapshot> TarvikSnapshotStore::read()
{
    const auto defaults = TarvikAppGroup::defaults();
    if (!defaults)
        return std::nullopt;
    // A missing value and one that is not an object both count as no snapshot, before any decoding
    // is tried.
    const auto stored = defaults->value(key);
    if (!stored || !stored->is_object())
        return std::nullopt;
    try {
        // A DecodeError drops the whole snapshot, so the caller does not get a half-filled one.
        return tarvik::json::decode<TarvikWidgetSnapshot>(*stored);
    } catch (const tarvik::json::DecodeError&) {
        return std::nullopt;
    }
}

namespace tarvik::json {

Value Coding<TarvikStepSnapshot>::encode(const TarvikStepSnapshot& value)
{
    return ObjectWriter().set("title", value.title).set("state", value.state).set("duration", value.duration).take();
}

TarvikStepSnapshot Coding<TarvikStepSnapshot>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Values are matched to members by position. Title and state are both strings, so swapping
    // them would still compile.
    return {object.required<std::string>("title"), object.required<std::string>("state"),
            object.optional<std::string>("duration")};
}

Value Coding<TarvikWidgetSnapshot>::encode(const TarvikWidgetSnapshot& value)
{
    return ObjectWriter()
        .set("projectName", value.projectName)
        .set("version", value.version)
        .set("stage", value.stage)
        .set("stepIndex", value.stepIndex)
        .set("stepCount", value.stepCount)
        .set("stepTitle", value.stepTitle)
        .set("steps", value.steps)
        .set("elapsed", value.elapsed)
        .set("updatedAt", value.updatedAt)
        .take();
}

TarvikWidgetSnapshot Coding<TarvikWidgetSnapshot>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The default stage and step numbers do not survive: every member is overwritten from a
    // required key.
    TarvikWidgetSnapshot snapshot;
    snapshot.projectName = object.required<std::string>("projectName");
    snapshot.version = object.required<std::string>("version");
    snapshot.stage = object.required<TarvikBuildStage>("stage");
    snapshot.stepIndex = object.required<std::int64_t>("stepIndex");
    snapshot.stepCount = object.required<std::int64_t>("stepCount");
    snapshot.stepTitle = object.required<std::string>("stepTitle");
    snapshot.steps = object.required<std::vector<TarvikStepSnapshot>>("steps");
    snapshot.elapsed = object.required<std::string>("elapsed");
    snapshot.updatedAt = object.required<Date>("updatedAt");
    return snapshot;
}

} // namespace tarvik::json
