#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>

// Where a unit of work stands. Three states carry a payload: the reason of `blocked` and
// `failed`, and the id of the work that replaces a `superseded` one.
class TarvikWorkState {
public:
    enum class Kind {
        created,
        queued,
        planned,
        ready,
        running,
        blocked,
        verifying,
        completed,
        partial,
        paused,
        failed,
        cancelled,
        superseded,
    };

    static TarvikWorkState created() { return TarvikWorkState(Kind::created); }
    static TarvikWorkState queued() { return TarvikWorkState(Kind::queued); }
    static TarvikWorkState planned() { return TarvikWorkState(Kind::planned); }
    static TarvikWorkState ready() { return TarvikWorkState(Kind::ready); }
    static TarvikWorkState running() { return TarvikWorkState(Kind::running); }
    static TarvikWorkState blocked(std::string reason);
    static TarvikWorkState verifying() { return TarvikWorkState(Kind::verifying); }
    static TarvikWorkState completed() { return TarvikWorkState(Kind::completed); }
    static TarvikWorkState partial() { return TarvikWorkState(Kind::partial); }
    static TarvikWorkState paused() { return TarvikWorkState(Kind::paused); }
    static TarvikWorkState failed(std::string reason);
    static TarvikWorkState cancelled() { return TarvikWorkState(Kind::cancelled); }
    static TarvikWorkState superseded(tarvik::Uuid by);

    // A state of a payload-less kind; `blocked` and `failed` get an empty reason, `superseded`
    // the nil id.
    static TarvikWorkState of(Kind kind) { return TarvikWorkState(kind); }

    Kind kind() const { return m_kind; }
    // The reason of `blocked` or `failed`; empty for every other state.
    const std::string& reason() const { return m_reason; }
    // The replacing work of `superseded`; the nil id for every other state.
    const tarvik::Uuid& replacement() const { return m_replacement; }

    // The text form used in event logs: the case name, "blocked:" + reason for `blocked`.
    std::string name() const;
    bool isFinished() const { return m_kind == Kind::completed; }
    bool isTerminal() const;

    // The case name as it appears as the single key of the JSON form.
    static std::string_view caseName(Kind kind);

    friend bool operator==(const TarvikWorkState&, const TarvikWorkState&) = default;

private:
    explicit TarvikWorkState(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::string m_reason;
    tarvik::Uuid m_replacement{};
};

template <>
struct tarvik::json::Coding<TarvikWorkState> {
    static Value encode(const TarvikWorkState& value);
    static TarvikWorkState decode(const Value& value, const Path& path);
};
