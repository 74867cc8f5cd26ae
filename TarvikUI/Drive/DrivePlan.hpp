#pragma once

#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct TarvikAppDocument;

// One thing an agent does to a running app while it demonstrates it.
class TarvikDriveMove {
public:
    struct OpenScreen {
        std::string screen;
        friend bool operator==(const OpenScreen&, const OpenScreen&) = default;
    };
    struct TapButton {
        std::string label;
        friend bool operator==(const TapButton&, const TapButton&) = default;
    };
    struct Type {
        std::string text;
        std::string into;
        friend bool operator==(const Type&, const Type&) = default;
    };
    struct Point {
        std::string at;
        friend bool operator==(const Point&, const Point&) = default;
    };
    using Kind = std::variant<OpenScreen, TapButton, Type, Point>;

    TarvikDriveMove(Kind kind) : m_kind(std::move(kind)) {}

    const Kind& kind() const { return m_kind; }
    // The name the move acts on: the screen id, the button label, the field's state key, or the
    // pointed-at name (never the typed text).
    const std::string& target() const;

    friend bool operator==(const TarvikDriveMove&, const TarvikDriveMove&) = default;

private:
    Kind m_kind;
};

// One step of a walk: a move with the sentence the agent says while making it.
struct TarvikDriveStep {
    tarvik::Uuid id;
    std::string say;
    TarvikDriveMove move;

    friend bool operator==(const TarvikDriveStep&, const TarvikDriveStep&) = default;
};

// The steps to play and the names a model asked for that the app does not have.
struct TarvikDrivePlan {
    std::vector<TarvikDriveStep> steps;
    std::vector<std::string> refused;

    bool isEmpty() const { return steps.empty(); }
    friend bool operator==(const TarvikDrivePlan&, const TarvikDrivePlan&) = default;
};

// What a walk may touch in a document: its screens, and the buttons and text fields the running
// app's button lookup can reach (through columns, rows, cards and list rows only).
struct TarvikDriveSurface {
    std::vector<std::string> screens; // sorted, an id held by two screens stands twice
    std::vector<std::string> buttons; // sorted, each label once
    std::vector<std::string> fields;  // sorted, each state key once

    static TarvikDriveSurface of(const TarvikAppDocument& document);
    // Whether the move's target is on the surface; pointing is always allowed.
    bool allows(const TarvikDriveMove& move) const;

    friend bool operator==(const TarvikDriveSurface&, const TarvikDriveSurface&) = default;
};

// Asks a model for a walk through an app and reads its answer against what the app has.
namespace TarvikDrivePlanner {

// A model's walk can play for minutes per step; what is kept of it is bounded.
inline constexpr std::size_t maxSteps = 64;
inline constexpr std::size_t maxTextCharacters = 200;

// The system text telling the model the names it may use and the reply's shape.
std::string instructionFor(const TarvikDriveSurface& surface);
// The person's question for a walk. It names the fields the app has, as the instruction does, so
// that the backend's recorded walks are told apart by what they type into.
std::string requestFor(const TarvikDriveSurface& surface);
// The reply's JSON array as a plan; anything unreadable is the empty plan. Each step gets a fresh id.
TarvikDrivePlan read(std::string_view reply, const TarvikDriveSurface& surface);

} // namespace TarvikDrivePlanner
