/*
 * Gathers the rules for a published name in one place: the share-code functions normalise and
 * judge it, the configuration supplies the domain, and the localised strings word each problem. No
 * state is kept; suggestion() normalises its input itself, while problem(), asciiLabel() and
 * host() pass the name on as given.
 */
#include "TarvikUI/Sharing/PublishName.hpp"

#include "TarvikKit/Sharing/ShareCodes.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

std::string TarvikPublishName::suffix()
{
    return TarvikSupabaseConfig::makerDomain;
}

std::string TarvikPublishName::servedSuffix()
{
    // The arrow makes this text for display only; host() adds its own dot to suffix().
    return "." + suffix() + " \u2192";
}

std::string TarvikPublishName::normalise(std::string_view text)
{
    return tarvik::shareCodes::normalisedName(text);
}

std::optional<std::string> TarvikPublishName::asciiLabel(std::string_view name)
{
    return tarvik::shareCodes::asciiLabel(name);
}

std::optional<TarvikPublishName::Problem> TarvikPublishName::problem(std::string_view name)
{
    return tarvik::shareCodes::nameProblem(name);
}

std::string TarvikPublishName::suggestion(std::string_view documentName)
{
    const std::string normalised = normalise(documentName);
    // Counts graphemes, not bytes: a normalised "ab" becomes "my-ab", and an empty one "my-site".
    if (tarvik::text::graphemeCount(normalised) > 2)
        return normalised;
    return "my-" + (normalised.empty() ? std::string("site") : normalised);
}

std::string TarvikPublishName::host(std::string_view name)
{
    // A name with no ASCII label is used unchanged, so a result is no proof that the name is
    // valid.
    return asciiLabel(name).value_or(std::string(name)) + "." + suffix();
}

std::string TarvikPublishName::message(Problem problem)
{
    switch (problem) {
    case Problem::tooShort: return TarvikL10n::s("publish.name.short", {static_cast<int>(minLength)});
    case Problem::tooLong: return TarvikL10n::s("publish.name.long", {static_cast<int>(maxLength)});
    case Problem::badCharacter: return TarvikL10n::s("publish.name.characters");
    case Problem::edgeHyphen: return TarvikL10n::s("publish.name.hyphen");
    case Problem::reserved: return TarvikL10n::s("publish.name.reserved");
    }
    return {};
}
