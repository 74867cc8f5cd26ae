#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What sort of project it is, in the order the new-project sheet offers them. Coded as its raw
// value; any other text reads as no kind.
#define TARVIK_ENUMERATE_PROJECT_KIND(X) X(app) X(site) X(game) X(dashboard) X(automation) X(other)
enum class TarvikProjectKind { TARVIK_ENUMERATE_PROJECT_KIND(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikProjectKind, TARVIK_ENUMERATE_PROJECT_KIND)

namespace tarvik::projectKind {
// Every kind, in declaration order.
std::vector<TarvikProjectKind> allCases();
std::string_view rawValue(TarvikProjectKind kind);
// An exact, case-sensitive match of a raw value.
std::optional<TarvikProjectKind> fromRawValue(std::string_view text);
// The name of the system symbol that stands for the kind.
std::string_view symbol(TarvikProjectKind kind);
// The texts of "project.<raw value>" and "project.<raw value>.detail".
std::string localizedName(TarvikProjectKind kind);
std::string localizedDetail(TarvikProjectKind kind);
} // namespace tarvik::projectKind

struct TarvikProjectFile {
    tarvik::Uuid id;
    std::string name;
    // The system symbol drawn for the file.
    std::string icon;

    friend bool operator==(const TarvikProjectFile&, const TarvikProjectFile&) = default;
};

// A project as the phone-style screens list it. Not the workspace project of a chosen folder: the
// two never convert into each other.
class TarvikProject {
public:
    TarvikProject(tarvik::Uuid id, std::string name, TarvikProjectKind kind, std::string summary,
                  std::optional<std::vector<std::uint8_t>> iconData, std::vector<TarvikProjectFile> files,
                  std::string updated, bool isPinned)
        : name(std::move(name)),
          kind(kind),
          summary(std::move(summary)),
          iconData(std::move(iconData)),
          files(std::move(files)),
          updated(std::move(updated)),
          isPinned(isPinned),
          m_id(id)
    {}

    const tarvik::Uuid& id() const { return m_id; }

    std::string name;
    TarvikProjectKind kind;
    std::string summary;
    // Picked by the person; none and empty bytes are different icons.
    std::optional<std::vector<std::uint8_t>> iconData;
    std::vector<TarvikProjectFile> files;
    // Ready to show, already localized; never read as a date.
    std::string updated;
    bool isPinned;

    friend bool operator==(const TarvikProject&, const TarvikProject&) = default;

private:
    tarvik::Uuid m_id;
};

// What can be done to a project; carries no behaviour of its own.
struct TarvikProjectAction {
    struct Rename {
        std::string name;
        friend bool operator==(const Rename&, const Rename&) = default;
    };
    struct Pin {
        friend bool operator==(const Pin&, const Pin&) = default;
    };
    struct Delete {
        friend bool operator==(const Delete&, const Delete&) = default;
    };
    std::variant<Rename, Pin, Delete> action;

    friend bool operator==(const TarvikProjectAction&, const TarvikProjectAction&) = default;
};

template <>
struct std::hash<TarvikProjectFile> {
    std::size_t operator()(const TarvikProjectFile& file) const noexcept;
};

template <>
struct std::hash<TarvikProject> {
    std::size_t operator()(const TarvikProject& project) const noexcept;
};
