/*
 * Turns a fixed table of models into the list offered for picking, and a picked name and effort
 * label into a provider request. The exact display name is the key throughout: it selects the
 * effort labels, the default label and the request branch. resolvedName and resolvedEffort replace
 * unknown values with defaults, whereas agentRequest accepts whatever it is given. Effort labels
 * are localized texts looked up on each call, so a label matches only while the language it was
 * made in still applies.
 */
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>
#include <array>

namespace {

struct CatalogueEntry {
    std::string_view name;
    TarvikModelBrand brand;
    std::string_view blurbKey;
};

// The order matters, because sample() marks the front entry active. A name added here also needs a
// branch in agentRequest, or it is served by that function's closing return; effortOptions and
// defaultEffort likewise give it their general answer.
constexpr std::array<CatalogueEntry, 11> catalogue{{
    {"Claude Opus 5", TarvikModelBrand::claude, "model.blurb.opus"},
    {"Claude Sonnet 4.6", TarvikModelBrand::claude, "model.blurb.sonnet"},
    {"Claude Haiku 4.5", TarvikModelBrand::claude, "model.blurb.haiku"},
    {"GPT-5.6 Luna", TarvikModelBrand::gpt, "model.blurb.gpt"},
    {"GPT-5.5", TarvikModelBrand::gpt, "model.blurb.gpt"},
    {"GPT-5.3-Codex", TarvikModelBrand::gpt, "model.blurb.codex"},
    {"Gemini 3.1 Pro", TarvikModelBrand::gemini, "model.blurb.gemini"},
    {"Gemini 3 Pro", TarvikModelBrand::gemini, "model.blurb.gemini"},
    {"Gemini Flash", TarvikModelBrand::gemini, "model.blurb.gemini"},
    {"Grok 4.6", TarvikModelBrand::grok, "model.blurb.grok"},
    {"Grok 4.3", TarvikModelBrand::grok, "model.blurb.grok"},
}};

// Must stay equal to a catalogue name: otherwise sample(active) could mark no model active when it
// falls back.
constexpr std::string_view fallbackName = "Claude Haiku 4.5";

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<TarvikModel> build(std::string_view activeName)
{
    std::vector<TarvikModel> models;
    for (const auto& entry : catalogue) {
        // Ids are random, so models from two calls never count as the same under operator==, which
        // compares ids too; match them by name instead.
        models.push_back({tarvik::Uuid::random(), entry.brand, std::string(entry.name), TarvikL10n::s(entry.blurbKey),
                          TarvikModel::defaultEffort(entry.name), entry.name == activeName});
    }
    return models;
}

} // namespace

std::string TarvikModel::effortLow()
{
    return TarvikL10n::s("model.effort.low");
}
std::string TarvikModel::effortMedium()
{
    return TarvikL10n::s("model.effort.medium");
}
std::string TarvikModel::effortHigh()
{
    // This key starts with "composer.", unlike those of the other effort labels.
    return TarvikL10n::s("composer.model.effort.high");
}
std::string TarvikModel::effortExtra()
{
    return TarvikL10n::s("model.effort.extra");
}
std::string TarvikModel::effortMax()
{
    return TarvikL10n::s("model.effort.max");
}
std::string TarvikModel::effortFast()
{
    return TarvikL10n::s("model.effort.fast");
}
std::string TarvikModel::effortExtended()
{
    return TarvikL10n::s("model.effort.extended");
}
std::string TarvikModel::effortStandard()
{
    return TarvikL10n::s("model.effort.standard");
}
std::string TarvikModel::effortUltra()
{
    return TarvikL10n::s("model.effort.ultra");
}

std::vector<TarvikModel> TarvikModel::sample()
{
    return build(catalogue.front().name);
}

// Passing nullopt is not the same as calling sample(): it activates the fallback name, not the
// first catalogue entry.
std::vector<TarvikModel> TarvikModel::sample(const std::optional<std::string>& active)
{
    return build(resolvedName(active));
}

std::string TarvikModel::resolvedName(const std::optional<std::string>& name)
{
    // The match is exact and case-sensitive, so "claude opus 5" ends at the fallback.
    if (name)
        for (const auto& entry : catalogue)
            if (entry.name == *name)
                return *name;
    return std::string(fallbackName);
}

const std::set<std::string, std::less<>>& TarvikModel::wiredModels()
{
    // Built once, on the first call, and shared by later callers through the reference. The
    // transparent std::less<> lets isWired search with a string_view without making a string.
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> all;
        for (const auto& entry : catalogue)
            all.emplace(entry.name);
        return all;
    }();
    return names;
}

bool TarvikModel::isWired(std::string_view name)
{
    return wiredModels().contains(name);
}

// Each list must contain what defaultEffort answers for the same name, since resolvedEffort
// returns that default without checking it against the list. Changing a group here means checking
// the groups there.
std::vector<std::string> TarvikModel::effortOptions(std::string_view name)
{
    if (isOneOf(name, {"Claude Opus 5", "Claude Sonnet 4.6", "GPT-5.6 Luna", "Gemini 3.1 Pro", "DeepSeek V4 Pro",
                       "Grok 4.6"}))
        return {effortLow(), effortMedium(), effortHigh(), effortExtra(), effortMax()};
    if (isOneOf(name, {"Claude Haiku 4.5", "Gemini Flash", "DeepSeek V4 Flash"}))
        return {effortFast(), effortExtended()};
    if (isOneOf(name, {"Kimi K3", "GLM-5.3"}))
        return {effortStandard(), effortHigh(), effortMax()};
    if (name == "GPT-5.5")
        return {effortLow(), effortMedium(), effortHigh()};
    if (name == "GPT-5.3-Codex")
        return {effortLow(), effortMedium(), effortHigh(), effortMax(), effortUltra()};
    // Names not listed above end here, Grok 4.3 and Gemini 3 Pro among them.
    return {effortMedium(), effortHigh()};
}

std::string TarvikModel::defaultEffort(std::string_view name)
{
    if (isOneOf(name, {"Claude Haiku 4.5", "Gemini Flash", "DeepSeek V4 Flash"}))
        return effortFast();
    if (isOneOf(name, {"Kimi K3", "GLM-5.3"}))
        return effortStandard();
    return effortMedium();
}

std::string TarvikModel::resolvedEffort(const std::optional<std::string>& label, std::string_view name)
{
    // A label the model does not offer is dropped: "GPT-5.5" with the ultra label gets medium. A
    // label stored under another language is dropped too, unless its text happens to be the same.
    if (label) {
        const auto options = effortOptions(name);
        if (std::find(options.begin(), options.end(), *label) != options.end())
            return *label;
    }
    return defaultEffort(name);
}

std::string TarvikModel::claudeEffort(std::string_view label)
{
    if (label == effortLow())
        return "low";
    if (label == effortMedium())
        return "medium";
    if (label == effortHigh())
        return "high";
    if (label == effortExtra())
        return "xhigh";
    if (label == effortMax())
        return "max";
    // Reached by the fast, extended, standard and ultra labels and by unknown text.
    return "high";
}

std::optional<std::string> TarvikModel::openAIReasoningEffort(std::string_view label)
{
    if (label == effortLow())
        return "low";
    if (label == effortMedium())
        return "medium";
    // Three labels share the top value, so high, max and ultra give the same reasoning effort in
    // the request.
    if (label == effortHigh() || label == effortMax() || label == effortUltra())
        return "high";
    return "medium";
}

// Chooses the route by exact name and translates the label into that route's own terms. For
// example, "GPT-5.3-Codex" with the ultra label becomes an openaiResponses request with effort
// "high", no thinking and the path "/v1/responses".
TarvikAgentRequest TarvikModel::agentRequest(std::string_view name, std::string_view effortLabel)
{
    using Provider = TarvikAgentProvider;
    using Thinking = TarvikAgentThinking;
    const std::string displayName(name);
    // Each branch states only what differs; the display name is filled in from the argument, and
    // without a path the endpoint override stays empty.
    const auto request = [&](Provider provider, std::string modelID, std::optional<std::string> effort,
                             Thinking thinking, std::optional<std::string> endpointPath = std::nullopt) {
        return TarvikAgentRequest{displayName,       provider, std::move(modelID),
                                  std::move(effort), thinking, std::move(endpointPath)};
    };
    if (name == "Claude Opus 5")
        return request(Provider::anthropic, "claude-opus-5", claudeEffort(effortLabel), Thinking::adaptive());
    if (name == "Claude Sonnet 4.6")
        return request(Provider::anthropic, "claude-sonnet-5", claudeEffort(effortLabel), Thinking::adaptive());
    // This model has no effort value; its two labels switch the thinking mode instead, extended
    // giving a budget of 8000 tokens and anything else none.
    if (name == "Claude Haiku 4.5")
        return request(Provider::anthropic, "claude-haiku-4-5-20251001", std::nullopt,
                       effortLabel == effortExtended() ? Thinking::extended(8000) : Thinking::none());
    if (name == "Grok 4.6")
        return request(Provider::openaiResponses, "grok-4-6", openAIReasoningEffort(effortLabel), Thinking::none(),
                       "/grok/v1/responses");
    if (name == "Grok 4.3")
        return request(Provider::openaiResponses, "grok-4-3", openAIReasoningEffort(effortLabel), Thinking::none(),
                       "/grok/v1/responses");
    if (name == "Gemini 3 Pro")
        return request(Provider::openai, "gemini-3-pro", std::nullopt, Thinking::none());
    if (name == "Gemini 3.1 Pro")
        return request(Provider::openai, "gemini-3.1-pro", std::nullopt, Thinking::none());
    // Here the effort field carries a switch, not a level: standard gives "disabled", while high
    // and max both give "enabled".
    if (name == "Kimi K3")
        return request(Provider::kimi, "kimi-k2.5", effortLabel == effortStandard() ? "disabled" : "enabled",
                       Thinking::none());
    if (name == "GPT-5.6 Luna")
        return request(Provider::openai, "gpt-5.6", openAIReasoningEffort(effortLabel), Thinking::none());
    if (name == "GPT-5.5")
        return request(Provider::openai, "gpt-5.5", openAIReasoningEffort(effortLabel), Thinking::none());
    if (name == "GPT-5.3-Codex")
        return request(Provider::openaiResponses, "gpt-5.3-codex", openAIReasoningEffort(effortLabel), Thinking::none(),
                       "/v1/responses");
    if (name == "Gemini Flash")
        return request(Provider::kieGemini, "gemini-3-8-flash", std::nullopt, Thinking::none(),
                       "/gemini/v1/models/gemini-3-8-flash:generateContent");
    // An unknown name still yields a usable request, with the effort label ignored and the unknown
    // name kept as the display name.
    return request(Provider::anthropic, "claude-sonnet-5", "high", Thinking::adaptive());
}
