#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/ModelCatalogue/AgentRequest.hpp"
#include "TarvikServices/Records/ModelBrand.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A model of the catalogue the person can pick: how it is shown and which reasoning-effort levels
// it offers. Effort levels are carried as their localized labels and compared as texts.
struct TarvikModel {
    tarvik::Uuid id;
    TarvikModelBrand brand = TarvikModelBrand::claude;
    std::string name;
    std::string blurb;
    std::optional<std::string> effort;
    bool isActive = false;

    friend bool operator==(const TarvikModel&, const TarvikModel&) = default;

    // The effort labels, looked up afresh on each use.
    static std::string effortLow();
    static std::string effortMedium();
    static std::string effortHigh();
    static std::string effortExtra();
    static std::string effortMax();
    static std::string effortFast();
    static std::string effortExtended();
    static std::string effortStandard();
    static std::string effortUltra();

    // The eleven catalogue models in catalogue order, each with a new id; the first is active.
    static std::vector<TarvikModel> sample();
    // The same, with the model named by `resolvedName(active)` marked active.
    static std::vector<TarvikModel> sample(const std::optional<std::string>& active);
    // The name when it is a catalogue model's name, else "Claude Haiku 4.5".
    static std::string resolvedName(const std::optional<std::string>& name);
    static bool isWired(std::string_view name);
    static const std::set<std::string, std::less<>>& wiredModels();

    static std::vector<std::string> effortOptions(std::string_view name);
    static std::string defaultEffort(std::string_view name);
    static std::string resolvedEffort(const std::optional<std::string>& label, std::string_view name);
    std::vector<std::string> effortChoices() const { return effortOptions(name); }

    // The effort value the Anthropic interface takes for a label; "high" for labels it has no word for.
    static std::string claudeEffort(std::string_view label);
    // The reasoning effort the OpenAI interfaces take for a label; "medium" for labels they have no word for.
    static std::optional<std::string> openAIReasoningEffort(std::string_view label);
    // How the named model is called at the given effort label.
    static TarvikAgentRequest agentRequest(std::string_view name, std::string_view effortLabel);
};
