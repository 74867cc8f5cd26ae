#pragma once

#include "TarvikUI/Creation/ProfileModel.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The sheet in which the person edits their public profile: picture, name, handle and bio, with
// the state of the handle check beside the handle and in a line under it.
struct TarvikProfileSheet {
    std::shared_ptr<TarvikProfileModel> model;
    std::function<void()> onPickPhoto = [] {};
    // Once per save the model reports successful.
    std::function<void()> onSaved = [] {};
    std::function<void()> onClose = [] {};
    // The owner's one line under the photo button, saying why a picked picture was not taken.
    std::optional<std::string> photoNote = std::nullopt;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
