#pragma once

#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

// The gallery's first section: a small fake project dialog with two chips that open the composer's
// attach sheet and the model sheet over the page. Launch switches open one sheet by itself shortly
// after the demo appears, and start the attach sheet on one of its inner levels.
struct SheetsDemoView {
    // Which sheet opens by itself: the attach sheet wins over the model sheet.
    enum class AutoOpen { none, attach, model };
    static AutoOpen autoOpening(const std::vector<std::string>& arguments);
    // How long after the demo appears a sheet opens by itself.
    static constexpr double autoOpenDelay = 0.8;

    // The models after choosing `chosen`: exactly that one marked active, order and all else kept.
    static std::vector<TarvikModel> selecting(std::vector<TarvikModel> models, const TarvikModel& chosen);
    // The models after choosing `effort` for `model`: its effort changed, the active marks kept.
    static std::vector<TarvikModel> withEffort(std::vector<TarvikModel> models, const TarvikModel& model,
                                               const std::string& effort);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    friend bool operator==(const SheetsDemoView&, const SheetsDemoView&) = default;
};
