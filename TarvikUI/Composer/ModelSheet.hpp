#pragma once

#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The floating card in which the person picks the answering model and its thinking level. It keeps
// no model state: a chosen model goes to `onSelect`, a chosen effort to `onEffort` with the active
// model. `debugOpenMenuID` and `onAbout` are accepted for the gallery and not used.
struct TarvikModelSheet {
    std::vector<TarvikModel> models;
    std::optional<tarvik::Uuid> debugOpenMenuID = std::nullopt;
    std::function<void(const TarvikModel&)> onSelect = [](const TarvikModel&) {};
    std::function<void(const TarvikModel&, const std::string&)> onEffort = [](const TarvikModel&, const std::string&) {
    };
    std::function<void(const TarvikModel&)> onAbout = [](const TarvikModel&) {};
    std::function<void()> onDismiss = [] {};

    // The first model marked active, else the first model; none only for an empty list.
    static std::optional<TarvikModel> activeModel(const std::vector<TarvikModel>& models);
    // The active model's stored effort when its options hold it, else its default effort.
    static std::string currentEffort(const TarvikModel& active);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

namespace tarvik {

// Lays the model sheet over the top of `presenter` while `isPresented` holds, above a nearly
// invisible scrim that closes it when tapped. Choosing a model closes the sheet; choosing an effort
// does not.
views::View withModelSheet(views::View presenter, views::Binding<bool> isPresented, std::vector<TarvikModel> models,
                           std::function<void(const TarvikModel&)> onSelect,
                           std::function<void(const TarvikModel&, const std::string&)> onEffort,
                           std::function<void(const TarvikModel&)> onAbout = nullptr);

} // namespace tarvik
