/*
 * Keeps the signed-in person's record as one JSON value in the user defaults and derives the texts
 * shown for it. Saving encodes the record and loading checks it field by field, so a damaged
 * record reads as if none were stored. The first save also starts a welcome request in the
 * background, held to one per address by a second defaults entry that lists the addresses already
 * used. The remaining code gives sign-in failures their wording and reads the Google client from
 * the environment.
 */
#include "TarvikServices/Supabase/Account.hpp"

#include "TarvikKit/Team/Handle.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <cstdlib>

namespace {

constexpr std::string_view accountKey = "tarvik.account";
constexpr std::string_view welcomedKey = "tarvik.account.welcomed";

tarvik::json::Value encodedAccount(const TarvikAccount& account)
{
    tarvik::json::Value object = {{"provider", tarvik::rawName(account.provider)},
                                  {"userID", account.userID},
                                  {"name", account.name},
                                  {"email", account.email}};
    // The key is left out when there is no picture; decodedAccount accepts both a missing key and
    // a null one.
    if (account.pictureURL)
        object["pictureURL"] = *account.pictureURL;
    object["handle"] = account.handle;
    return object;
}

std::optional<TarvikAccount> decodedAccount(const tarvik::json::Value& object)
{
    if (!object.is_object())
        return std::nullopt;
    // These five must be present as strings, though they may be empty. One missing or mistyped key
    // rejects the whole record, so a new required key here would make records stored without it
    // unreadable.
    for (const char* key : {"provider", "userID", "name", "email", "handle"}) {
        if (!object.contains(key) || !object[key].is_string())
            return std::nullopt;
    }
    const auto provider = tarvik::enumFromRawName<TarvikAuthProvider>(object["provider"].get<std::string>());
    if (!provider)
        return std::nullopt;
    // The values are matched to the fields by position, in the order the header declares them.
    // Several neighbours are strings, so a swapped pair would still compile.
    TarvikAccount account{*provider, object["userID"], object["name"], object["email"], std::nullopt, object["handle"]};
    if (object.contains("pictureURL") && !object["pictureURL"].is_null()) {
        // A picture address that does not parse rejects the whole record, not just the picture.
        if (!object["pictureURL"].is_string() || !tarvik::Url::parse(object["pictureURL"].get<std::string>()))
            return std::nullopt;
        account.pictureURL = object["pictureURL"].get<std::string>();
    }
    return account;
}

// Sent once per address and never waited for: the answer, whatever it is, changes nothing.
void sendWelcome(const TarvikAccount& account)
{
    const std::string address = tarvik::text::trimmingWhitespaceAndNewlines(account.email);
    if (address.find('@') == std::string::npos)
        return;
    auto defaults = tarvik::UserDefaults::standard();
    std::vector<std::string> welcomed = defaults->stringArray(welcomedKey).value_or(std::vector<std::string>{});
    if (std::find(welcomed.begin(), welcomed.end(), address) != welcomed.end())
        return;
    // The address is recorded before the request starts, so a later call finds it and stops even
    // while the first request is still under way.
    welcomed.push_back(address);
    defaults->setStringArray(welcomedKey, welcomed);

    tarvik::http::Request request{.method = "POST",
                                  .url = tarvik::hosted::address("/api/welcome"),
                                  .headers = {{"content-type", "application/json"}},
                                  .body = tarvik::json::dump({{"email", address}, {"name", account.name}}),
                                  .timeout = std::chrono::seconds(20)};
    // The notice may outlast the sign-in that sent it, never the process: the handoff stops and
    // joins it at the end.
    static tarvik::WorkHandoff notices(tarvik::MainQueue::shared().poster());
    // The work outlives this function, so the session and the finished request are captured by
    // value; a reference to `account` could dangle by the time it runs.
    notices.start([session = tarvik::hosted::sharedSession(),
                   request = std::move(request)](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        try {
            session->send(request, stop);
        } catch (const std::exception&) {
            // A lost notice is not sent again: the address is already recorded.
        }
        return nullptr;
    });
}

} // namespace

std::string localizedName(TarvikAuthProvider provider)
{
    return TarvikL10n::s("auth.provider." + std::string(tarvik::rawName(provider)));
}

TarvikAccount TarvikAccount::make(TarvikAuthProvider provider, std::string userID, std::string name, std::string email,
                                  std::optional<std::string> pictureURL, std::string_view handle)
{
    // Fields are filled by position, as in decodedAccount. The handle is the one value changed on
    // the way in.
    return {provider,         std::move(userID),     std::move(name),
            std::move(email), std::move(pictureURL), TarvikHandle::normalise(handle)};
}

std::string TarvikAccount::displayName() const
{
    return name.empty() ? email : name;
}

std::string TarvikAccount::initials() const
{
    return initialsOf(name.empty() ? email : name);
}

std::string TarvikAccount::suggestedHandle() const
{
    // A handle the account already has wins; otherwise one is derived from the name alone, without
    // falling back to the e-mail address as displayName() does.
    return handle.empty() ? TarvikHandle::suggestion(name) : handle;
}

std::string initialsOf(std::string_view text)
{
    // Only the space character separates words; a tab does not.
    const auto words = tarvik::text::splitDroppingEmpty(text, ' ');
    std::string result;
    // "Ada King Byron" has three words and gives "AK", the third being ignored; "ada" has one and
    // gives "A".
    if (words.size() >= 2)
        result = tarvik::text::prefix(words[0], 1) + tarvik::text::prefix(words[1], 1);
    else
        result = tarvik::text::prefix(text, 1);
    return tarvik::text::uppercased(result);
}

std::optional<TarvikAccount> TarvikAccountStore::load()
{
    const auto stored = tarvik::UserDefaults::standard()->value(accountKey);
    if (!stored)
        return std::nullopt;
    return decodedAccount(*stored);
}

void TarvikAccountStore::save(const std::optional<TarvikAccount>& account)
{
    auto defaults = tarvik::UserDefaults::standard();
    // Saving nothing is how a sign-out clears the record. The list of welcomed addresses stays, so
    // signing in again with the same address sends no second notice.
    if (!account) {
        defaults->remove(accountKey);
        return;
    }
    // Must be read before the record is written, since afterwards the key is there in either case.
    // Replacing one stored account directly with another therefore sends no notice.
    const bool wasStored = defaults->contains(accountKey);
    defaults->setValue(accountKey, encodedAccount(*account));
    if (!wasStored)
        sendWelcome(*account);
}

TarvikAuthError::TarvikAuthError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text))
{
    // The text is built once and kept, because what() hands out a pointer into it. A cancelled
    // sign-in has no description, so it needs this fixed wording.
    m_what = errorDescription().value_or("The sign-in was cancelled.");
}

std::optional<std::string> TarvikAuthError::errorDescription() const
{
    switch (m_kind) {
    case Kind::failed: return m_text;
    case Kind::cancelled: return std::nullopt;
    case Kind::notConfigured: return TarvikL10n::s("auth.google.unconfigured");
    }
    return std::nullopt;
}

std::optional<std::string> TarvikGoogleConfig::clientID()
{
    const char* value = std::getenv("TARVIK_GOOGLE_CLIENT_ID");
    // Unset, empty and still holding a "$(" reference at its start all count as no client, which
    // makes isConfigured() false.
    if (!value || !*value || std::string_view(value).starts_with("$("))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> TarvikGoogleConfig::redirectScheme()
{
    const auto identifier = clientID();
    if (!identifier)
        return std::nullopt;
    const auto labels = tarvik::text::splitDroppingEmpty(*identifier, '.');
    std::string scheme;
    // Joins the dot-separated labels in reverse order: "123.apps.example" becomes
    // "example.apps.123". The separator is left out before the first label, while `scheme` is
    // still empty.
    for (auto label = labels.rbegin(); label != labels.rend(); ++label)
        scheme += (scheme.empty() ? "" : ".") + std::string(*label);
    return scheme;
}
