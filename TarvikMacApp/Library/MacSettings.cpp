/*
 * Carries the application's settings to and from JSON and turns two stored strengths into
 * opacities for drawing. Reading starts from a default-constructed value and replaces it field by
 * field, so one damaged field costs only itself; the last two fields also report what was lost.
 * Encoding writes the two secrets like any other field, so a caller that must keep them out of a
 * file clears them first.
 */
#include "TarvikMacApp/Library/MacSettings.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

// Whether a value that failed to read carried anything the person could miss.
bool holdsSomething(const tarvik::json::Value& value)
{
    if (value.is_null())
        return false;
    if (value.is_object() || value.is_array())
        return !value.empty();
    // A number, a boolean or text counts even when it is 0, false or empty; only null and empty
    // containers are no loss.
    return true;
}

// Reads one field whose failure drops the person's data, noting the loss.
template <class T>
T readKeeping(const tarvik::json::ObjectReader& object, std::string_view key, T fallback, tarvik::ReadLosses* losses)
{
    const tarvik::json::Value* found = object.find(key);
    // An absent key or a null takes the default without being recorded as a loss.
    if (!found || found->is_null())
        return fallback;
    try {
        return tarvik::json::decode<T>(*found, object.path().child(key));
    } catch (const tarvik::json::DecodeError&) {
        // With the path "settings", a hiredAgents of 7 is recorded as "settings.hiredAgents".
        // Without a list the fallback is still used, but the loss goes unreported.
        if (losses && holdsSomething(*found))
            losses->push_back(object.path().child(key).string());
        return fallback;
    }
}

} // namespace

const std::vector<std::string> TarvikMacSettings::defaultTeam{};

double TarvikMacSettings::panelOpacity() const
{
    if (translucency <= 0)
        return 1;
    // The default of 0.5 gives 1 - 0.425 = 0.575; anything above 1 is held at 0.15.
    return 1 - 0.85 * std::min(translucency, 1.0);
}

double TarvikMacSettings::veiledBackgroundOpacity() const
{
    if (backgroundStrength <= 0)
        return 0;
    // The default of 0.6 gives 0.432.
    return 0.72 * std::min(backgroundStrength, 1.0);
}

TarvikMacSettings TarvikMacSettings::read(const tarvik::json::Value& value, const tarvik::json::Path& path,
                                          tarvik::ReadLosses* losses)
{
    const tarvik::json::ObjectReader object(value, path);
    TarvikMacSettings settings;
    // Each fallback is the default still held in `settings`, so the defaults are written only in
    // the header.
    settings.theme = object.lenient("theme", settings.theme);
    settings.font = object.lenient("font", settings.font);
    settings.translucency = object.lenient("translucency", settings.translucency);
    settings.backgroundPath = object.lenient("backgroundPath", settings.backgroundPath);
    settings.backgroundStrength = object.lenient("backgroundStrength", settings.backgroundStrength);
    settings.displayName = object.lenient("displayName", settings.displayName);
    settings.handle = object.lenient("handle", settings.handle);
    settings.email = object.lenient("email", settings.email);
    settings.avatarPath = object.lenient("avatarPath", settings.avatarPath);
    settings.modelName = object.lenient("modelName", settings.modelName);
    settings.defaultRun = object.lenient("defaultRun", settings.defaultRun);
    settings.githubToken = object.lenient("githubToken", settings.githubToken);
    settings.mediaKey = object.lenient("mediaKey", settings.mediaKey);
    settings.hiredAgents = readKeeping(object, "hiredAgents", settings.hiredAgents, losses);
    settings.ledger = readKeeping(object, "ledger", settings.ledger, losses);
    return settings;
}

namespace tarvik::json {

Value Coding<TarvikMacSettings>::encode(const TarvikMacSettings& settings)
{
    // The keys must match those in `read`: one changed here alone would read back as missing and
    // silently become the default.
    return ObjectWriter()
        .set("theme", settings.theme)
        .set("font", settings.font)
        .set("translucency", settings.translucency)
        .set("backgroundPath", settings.backgroundPath)
        .set("backgroundStrength", settings.backgroundStrength)
        .set("displayName", settings.displayName)
        .set("handle", settings.handle)
        .set("email", settings.email)
        .set("avatarPath", settings.avatarPath)
        .set("modelName", settings.modelName)
        .set("defaultRun", settings.defaultRun)
        .set("githubToken", settings.githubToken)
        .set("hiredAgents", settings.hiredAgents)
        .set("ledger", settings.ledger)
        .set("mediaKey", settings.mediaKey)
        .take();
}

} // namespace tarvik::json
