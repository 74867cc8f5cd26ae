#pragma once

#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;

// Where agents run commands: the cloud computer (start it, open its screen, pause, resume, stop
// it) or one chosen folder on this computer. It keeps no state of its own: it draws the central
// model's fields and hands every button to the model.
class TarvikOrbComputerPanel {
public:
    explicit TarvikOrbComputerPanel(TarvikMacModel& model) : m_model(&model) {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    tarvik::views::View statusBadge() const;
    tarvik::views::View actions() const;
    tarvik::views::View thisMac(tarvik::views::ViewContext& context) const;
    // One capsule action button, disabled while a cloud computer action runs.
    tarvik::views::View button(const std::string& title, tarvik::views::ButtonRole role,
                               std::function<void()> action) const;
    // Asks for the folder agents may work in; true when one was chosen and stored.
    // Asks through `openPanel` when the host gives one, else through the desktop's own chooser.
    static bool chooseFolder(const tarvik::views::OpenPanelKey::Value& openPanel);

private:
    TarvikMacModel* m_model;
};
