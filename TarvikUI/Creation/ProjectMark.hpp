#pragma once

#include "TarvikUI/Creation/Project.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// A project's square mark: its kind's symbol on a rounded tile. A picked icon is carried but not
// drawn, so every project of a kind looks alike here.
struct TarvikProjectMark {
    TarvikProjectKind kind;
    std::optional<std::vector<std::uint8_t>> iconData;
    double size;

    TarvikProjectMark(TarvikProjectKind kind, std::optional<std::vector<std::uint8_t>> iconData, double size)
        : kind(kind), iconData(std::move(iconData)), size(size)
    {}
    TarvikProjectMark(const TarvikProject& project, double size)
        : kind(project.kind), iconData(project.iconData), size(size)
    {}

    // The tile's corner radius and the symbol's point size at an edge length.
    static double cornerRadius(double size) { return size * 0.28; }
    static double symbolSize(double size) { return size * 0.44; }

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    friend bool operator==(const TarvikProjectMark&, const TarvikProjectMark&) = default;
};
