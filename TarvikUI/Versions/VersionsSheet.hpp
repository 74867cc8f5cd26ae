#pragma once

#include "TarvikUI/Versions/Version.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The version history as a rail: the line from the first build to the current one, each version
// built off that line as a branch under the version it came from, long lines folded in the middle.
// A tap on a version asks the owner to run it; the sheet keeps nothing and derives its rows anew
// each time it is drawn.
struct TarvikVersionsSheet {
    // One line of the sheet: a version, or the fold standing for the versions it hides.
    struct Row {
        std::optional<TarvikVersion> version;
        std::size_t collapsedCount = 0;
        bool isBranch = false;
        std::optional<std::string> parentName;

        std::string id() const;
    };

    // A line this long or longer is folded.
    static constexpr std::size_t foldedLineLength = 5;

    std::vector<TarvikVersion> versions;
    std::function<void(const TarvikVersion&)> onRun = [](const TarvikVersion&) {};
    std::function<void()> onDismiss = [] {};

    // The rows in order. An id listed twice counts once, as its first listing; a parent link that
    // comes back to a version already on the line ends the line there. On a folded line the first
    // two versions keep their rows and the fold stands for the versions between them and the last two.
    static std::vector<Row> rows(const std::vector<TarvikVersion>& versions);

    // The rows as one drawing places them, derived once, and for each whether its rail runs on to
    // a row below: the last row is known by its place in the list, not by deriving the rows again.
    struct Drawing {
        std::vector<Row> rows;
        std::vector<bool> railContinues;
    };
    static Drawing drawing(const std::vector<TarvikVersion>& versions);

    // The subtitle and the spoken text of a version row.
    static std::string subtitle(const TarvikVersion& version, const std::optional<std::string>& parentName);
    static std::string accessibilityLabel(const TarvikVersion& version, const std::optional<std::string>& parentName);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    tarvik::views::View nodeRow(tarvik::views::ViewContext& context, const Row& row, bool railContinues) const;
};
