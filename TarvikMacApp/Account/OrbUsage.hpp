#pragma once

#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TarvikMacModel;

// The sheet of what the signed-in account spent in the last fourteen days, in credits from the
// wallet: the total, the balance left, a bar per day with its figure under the pointer, the days
// with spending newest first, and a note when runs came back without token counts.
struct TarvikOrbUsageSheet {
    using Day = std::pair<tarvik::Date, std::int64_t>;
    static constexpr int days = 14;

    TarvikMacModel* model = nullptr;
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    // The list of the fortnight's days with spending, or the empty-state text when nothing was spent.
    tarvik::views::View table(const std::vector<Day>& fortnight) const;
    // Runs of the usage ledger without a token count, among those on the fortnight's days.
    std::int64_t unreported(const std::vector<Day>& fortnight) const;
};
