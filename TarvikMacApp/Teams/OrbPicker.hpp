#pragma once

#include "TarvikKit/Agent/Domain.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TarvikOrbAgentLook;

// The main window's team picker: the roster's agents as cards, narrowed by work domain, of which
// the person ticks those who should work on the task. Three agents start ticked and marked as
// matching. The selection lives only while the page is on screen.
struct TarvikOrbPicker {
    std::function<void()> onClose;
    // Called by the confirming button with the ticked agents the page shows, in roster order, to
    // make them a team; the page closes afterwards.
    std::function<void(const std::vector<std::string>&)> onAssemble = {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    static const std::set<std::string>& proposed();
    // The roster looks shown under the domain filter (none: every look), in roster order.
    static std::vector<TarvikOrbAgentLook> shown(std::optional<TarvikDomain> domain);
    // The ids of the set that have a roster look, in roster order.
    static std::vector<std::string> ordered(const std::set<std::string>& ids);
    static std::string role(const std::string& id);
    static std::string summary(const std::string& id);
    // "Luna" for the id "luna": the first character in upper case.
    static std::string displayName(const std::string& id);
    // The names of the ids, joined with " · ".
    static std::string names(const std::vector<std::string>& ids);
};
