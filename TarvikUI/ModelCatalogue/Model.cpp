/*
 * Serves a fixed table of models together with the effort levels that go with each name. A list is
 * built afresh from the table on each request, with localized texts and the matching row marked
 * active; a name from outside is first resolved against the table, so an absent or unknown one
 * becomes the fallback. Effort levels are localized strings and are compared as such, so a stored
 * label is recognised only while the localization yields the same text.
 */
#include "TarvikUI/ModelCatalogue/Model.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"

#include <algorithm>
#include <array>

namespace {

// Holds localization keys instead of texts, so the table can be a compile-time constant and the
// texts are looked up when a list is built.
struct CatalogueEntry {
    std::string_view name;
    TarvikModelBrand brand;
    std::string_view blurbKey;
};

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

// Must equal a name in the table: otherwise a list built for an unknown name would have no active
// row.
constexpr std::string_view fallbackName = "Claude Haiku 4.5";

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Rows keep the table's order and get new random ids on each call, so rows of two lists cannot be
// matched by id; the name is the stable key. The names in the table differ, so at most one row is
// active.
std::vector<TarvikModel> build(std::string_view activeName)
{
    std::vector<TarvikModel> models;
    for (const auto& entry : catalogue) {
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

// Marks the table's first entry active, unlike the overload below, which marks the fallback when
// given no name.
std::vector<TarvikModel> TarvikModel::sample()
{
    return build(catalogue.front().name);
}

std::vector<TarvikModel> TarvikModel::sample(const std::optional<std::string>& active)
{
    return build(resolvedName(active));
}

// The match is exact, case included: a known name in lower case yields the fallback just as an
// absent name does.
std::string TarvikModel::resolvedName(const std::optional<std::string>& name)
{
    if (name)
        for (const auto& entry : catalogue)
            if (entry.name == *name)
                return *name;
    return std::string(fallbackName);
}

// Built on the first call and kept. The transparent comparator lets isWired look up a string_view
// without making a string.
const std::set<std::string, std::less<>>& TarvikModel::wiredModels()
{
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

// The lists run from the lowest level to the highest. They also cover names that the table does
// not hold, so having options does not mean that a model is wired.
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
    // Any name without a list of its own ends here, two of the table's among them.
    return {effortMedium(), effortHigh()};
}

// The result has to be one of effortOptions for the same name, since resolvedEffort returns it
// without checking. Medium is in each list but the two that are handled first, so a new list
// without medium needs its own case here.
std::string TarvikModel::defaultEffort(std::string_view name)
{
    if (isOneOf(name, {"Claude Haiku 4.5", "Gemini Flash", "DeepSeek V4 Flash"}))
        return effortFast();
    if (isOneOf(name, {"Kimi K3", "GLM-5.3"}))
        return effortStandard();
    return effortMedium();
}

// Keeps a label only if this model offers it. For example, the max label with a model that offers
// low, medium and high gives medium.
std::string TarvikModel::resolvedEffort(const std::optional<std::string>& label, std::string_view name)
{
    if (label) {
        const auto options = effortOptions(name);
        if (std::find(options.begin(), options.end(), *label) != options.end())
            return *label;
    }
    return defaultEffort(name);
}
