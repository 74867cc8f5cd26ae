#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What a schedule waiting on an event wakes for.
#define TARVIK_ENUMERATE_WAKE_EVENT(X)                                                                                 \
    X(artifactCreated) X(artifactChanged) X(taskCompleted) X(dataArrived) X(deadlineNear) X(runFailed)
enum class TarvikWakeEvent { TARVIK_ENUMERATE_WAKE_EVENT(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikWakeEvent, TARVIK_ENUMERATE_WAKE_EVENT)

// "a task finishes", …
std::string_view described(TarvikWakeEvent event);

// How much a finding matters; the raw value is the integer stored in JSON, and levels compare by it.
enum class TarvikSignificance : int { anything = 0, worthKnowing = 1, actOnIt = 2 };

inline constexpr TarvikSignificance allSignificances[] = {
    TarvikSignificance::anything, TarvikSignificance::worthKnowing, TarvikSignificance::actOnIt};

constexpr int rawValue(TarvikSignificance significance)
{
    return static_cast<int>(significance);
}

constexpr std::optional<TarvikSignificance> significanceFromRawValue(long long raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<TarvikSignificance>(raw);
}

// "every run", "when something changes", "only when it matters".
std::string_view described(TarvikSignificance significance);

// When scheduled work fires: at one time, every so many minutes, hourly, daily, weekly or monthly
// at a time of day, or on an event. The numbers are kept as given, in range or not; the next-fire
// computation brings them into range and the description shows them unchanged.
struct TarvikCadence {
    struct Once {
        static constexpr std::string_view caseName = "once";
        tarvik::Date at;
        friend bool operator==(const Once&, const Once&) = default;
    };
    struct EveryMinutes {
        static constexpr std::string_view caseName = "everyMinutes";
        std::int64_t minutes = 0;
        friend bool operator==(const EveryMinutes&, const EveryMinutes&) = default;
    };
    struct Hourly {
        static constexpr std::string_view caseName = "hourly";
        std::int64_t minute = 0;
        friend bool operator==(const Hourly&, const Hourly&) = default;
    };
    struct Daily {
        static constexpr std::string_view caseName = "daily";
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        friend bool operator==(const Daily&, const Daily&) = default;
    };
    struct Weekly {
        static constexpr std::string_view caseName = "weekly";
        std::int64_t weekday = 1; // 1 Sunday to 7 Saturday
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        friend bool operator==(const Weekly&, const Weekly&) = default;
    };
    struct Monthly {
        static constexpr std::string_view caseName = "monthly";
        std::int64_t day = 1;
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        friend bool operator==(const Monthly&, const Monthly&) = default;
    };
    struct OnEvent {
        static constexpr std::string_view caseName = "onEvent";
        TarvikWakeEvent event = TarvikWakeEvent::artifactCreated;
        friend bool operator==(const OnEvent&, const OnEvent&) = default;
    };
    using Case = std::variant<Once, EveryMinutes, Hourly, Daily, Weekly, Monthly, OnEvent>;

    Case value;

    // Fired by the clock: every case but an event.
    bool isClock() const { return !std::holds_alternative<OnEvent>(value); }
    // A short English phrase for people: "daily at 09:00", "on the 22th at 18:05". A one-time
    // cadence shows its time in this process's locale and time zone.
    std::string described() const;

    friend bool operator==(const TarvikCadence&, const TarvikCadence&) = default;
};

template <>
struct std::hash<TarvikCadence> {
    std::size_t operator()(const TarvikCadence& cadence) const noexcept;
};

// The one-key object of the case, its payload as an object ({"daily":{"hour":9,"minute":0}}),
// read strictly: exactly one known case key, every payload key present and of its type.
template <>
struct tarvik::json::Coding<TarvikCadence> {
    static Value encode(const TarvikCadence& value);
    static TarvikCadence decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::Once> {
    static Value encode(const TarvikCadence::Once& value);
    static TarvikCadence::Once decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::EveryMinutes> {
    static Value encode(const TarvikCadence::EveryMinutes& value);
    static TarvikCadence::EveryMinutes decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::Hourly> {
    static Value encode(const TarvikCadence::Hourly& value);
    static TarvikCadence::Hourly decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::Daily> {
    static Value encode(const TarvikCadence::Daily& value);
    static TarvikCadence::Daily decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::Weekly> {
    static Value encode(const TarvikCadence::Weekly& value);
    static TarvikCadence::Weekly decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::Monthly> {
    static Value encode(const TarvikCadence::Monthly& value);
    static TarvikCadence::Monthly decode(const Value& value, const Path& path);
};
template <>
struct tarvik::json::Coding<TarvikCadence::OnEvent> {
    static Value encode(const TarvikCadence::OnEvent& value);
    static TarvikCadence::OnEvent decode(const Value& value, const Path& path);
};
// Read strictly: a level outside 0 to 2 fails.
template <>
struct tarvik::json::Coding<TarvikSignificance> {
    static Value encode(const TarvikSignificance& value);
    static TarvikSignificance decode(const Value& value, const Path& path);
};
