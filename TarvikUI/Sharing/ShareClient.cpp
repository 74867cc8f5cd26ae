/*
 * Stores app documents as rows of a backend table under a code, reads them back, and converts
 * between codes and links. Both ways of publishing end in one path: find the key, search the
 * document for credentials, post the row, and build the link once the backend has accepted it.
 * Reading asks for one row under a size limit, then parses, repairs and budgets it before the
 * caller gets it. Fetching and publishing throw on trouble, while the availability check folds it
 * into an unknown answer.
 */
#include "TarvikUI/Sharing/ShareClient.hpp"

#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Random.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikServices/AppDocument/DocumentRepair.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/PublicTableRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <algorithm>
#include <cassert>
#include <functional>

namespace {

constexpr std::string_view sharedAppsPath = "/rest/v1/shared_apps";
// Kept in lower case because link reading lowercases a link's scheme before comparing.
constexpr std::string_view appScheme = "viruviredaro";
// An availability answer is an empty array or one short row; anything longer is not one.
constexpr std::size_t maxAvailabilityBytes = 64 * 1024;

// The answer's body, at most `limit` bytes of it: a longer one fails the transfer.
tarvik::http::Response boundedAnswer(tarvik::http::Client& session, const tarvik::http::Request& request,
                                     std::size_t limit, std::stop_token stop)
{
    std::string body;
    tarvik::http::BodyHandler collect;
    collect.onChunk = [&](std::string_view chunk) {
        // The body never grows past the limit, so the subtraction cannot wrap, and no sum is
        // formed that could overflow. With a limit of 65536 and 65000 bytes held, 536 are left,
        // and a chunk of 600 is refused before it is appended.
        if (chunk.size() > limit - body.size())
            throw tarvik::http::Error(tarvik::http::Error::Kind::other, "The shared app's answer was too large.");
        body.append(chunk);
    };
    auto answer = session.stream(request, collect, std::move(stop));
    // The chunks were gathered outside the answer, so they are moved into it for callers to read.
    answer.body = std::move(body);
    return answer;
}

std::string serverFailureText()
{
    return TarvikL10n::s("share.error.server");
}

// Whether the project address is this machine: links then point at the local backend's own page.
bool backendIsLocal(const tarvik::Url& project)
{
    return tarvik::http::namesThisComputer(project.host());
}

bool isMakerHost(std::string_view host)
{
    const std::string_view domain = TarvikSupabaseConfig::makerDomain;
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

bool isLocalBackend(const tarvik::Url& url)
{
    // Scheme, host and port must all match, so another server running on this machine is not taken
    // for the backend.
    const auto project = tarvik::Url::parse(TarvikSupabaseConfig::projectURL());
    return project && backendIsLocal(*project) && url.scheme() == project->scheme() && url.host() == project->host() &&
           url.port() == project->port();
}

std::string_view trimmingSlashes(std::string_view path)
{
    while (path.starts_with('/'))
        path.remove_prefix(1);
    while (path.ends_with('/'))
        path.remove_suffix(1);
    return path;
}

// Empty pieces are dropped, so doubled or leading slashes do not matter: "/a//k7/more" gives "k7",
// and whatever follows is ignored. "/a" alone gives none.
std::optional<std::string> secondPieceAfterA(std::string_view path)
{
    const auto pieces = tarvik::text::splitDroppingEmpty(path, '/');
    if (pieces.size() >= 2 && pieces[0] == "a")
        return std::string(pieces[1]);
    return std::nullopt;
}

// Reports the first hit alone; the caller's function words it, since a source file and a JSON text
// are named differently.
std::optional<std::string> firstHit(std::string_view text,
                                    const std::function<std::string(const TarvikSecretScanner::Hit&)>& say)
{
    const auto hits = TarvikSecretScanner::scan(text);
    if (hits.empty())
        return std::nullopt;
    return say(hits.front());
}

// Every text of the document's JSON but its sources, which are named by their files instead.
std::optional<std::string> secretInTexts(const tarvik::json::Value& value, const std::string& where)
{
    // Walks the JSON depth first and stops at the first hit. The place grows on the way down, so
    // the title of the third entry under "pages" is reported as "pages[2].title".
    if (value.is_string())
        return firstHit(value.get_ref<const std::string&>(), [&](const TarvikSecretScanner::Hit& hit) {
            return TarvikL10n::s("share.error.secret.text", {where, hit.line, hit.masked});
        });
    if (value.is_array()) {
        for (std::size_t index = 0; index < value.size(); ++index)
            if (auto found = secretInTexts(value[index], where + "[" + std::to_string(index) + "]"))
                return found;
    }
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // The empty place marks the top level, so just the document's own "sources" is
            // skipped; a member of that name deeper down is still searched.
            if (where.empty() && key == "sources")
                continue;
            if (auto found = secretInTexts(member, where.empty() ? key : where + "." + key))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace

TarvikShareError::TarvikShareError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message))
{
    // what() returns a pointer into this string, so the sentence is built once and kept as long as
    // the error lives. Kind and message are already set here, as the description reads both.
    m_what = errorDescription();
}

std::string TarvikShareError::errorDescription() const
{
    switch (m_kind) {
    case Kind::server:
    case Kind::secret: return m_message;
    case Kind::notConfigured: return TarvikL10n::s("share.error.unconfigured");
    case Kind::notFound: return TarvikL10n::s("share.error.notfound");
    case Kind::nameTaken: return TarvikL10n::s("publish.error.taken");
    }
    return m_message;
}

std::string TarvikShareClient::vanityHost()
{
    std::string host = TarvikSupabaseConfig::makerSite;
    host += "/a/";
    return host;
}

std::string TarvikShareClient::linkHost()
{
    // An empty stored prefix counts as unset; otherwise links would be made of the bare code.
    if (auto stored = TarvikKeychain::get("share.linkhost"); stored && !stored->empty())
        return *stored;
    const std::string project = TarvikSupabaseConfig::projectURL();
    if (const auto url = tarvik::Url::parse(project); url && backendIsLocal(*url))
        return project + "/a/";
    return vanityHost();
}

bool TarvikShareClient::opensOnlyHere(std::string_view link)
{
    const auto url = tarvik::Url::parse(link);
    return url && (url->scheme() == "http" || url->scheme() == "https") && tarvik::http::namesThisComputer(url->host());
}

std::string TarvikShareClient::shareURL(std::string_view code)
{
    // Escaping comes before joining, so a slash or a question mark within the code cannot change
    // the link's structure. The joined text is then parsed, because a stored prefix can be any
    // string.
    const std::string segment = tarvik::http::escapePathSegment(code);
    if (const auto link = tarvik::Url::parse(linkHost() + segment))
        return link->text();
    return vanityHost() + segment;
}

std::string TarvikShareClient::shortCode(std::size_t length)
{
    // 32 symbols: the low five bits of a random byte pick one without bias.
    static_assert(alphabet.size() == 32);
    std::string code;
    code.reserve(length);
    // For example, the byte 231 (0xE7) keeps its low five bits, 7, and adds alphabet[7]. Each byte
    // gives one symbol, so the code has exactly the length asked for.
    for (const std::uint8_t byte : tarvik::randomBytes(length))
        code.push_back(alphabet[byte & 0x1F]);
    return code;
}

std::optional<std::string> TarvikShareClient::secretRefusal(const TarvikAppDocument& document)
{
    // Source files are searched first and one by one, so the refusal can name the file and the
    // line in it. A document without sources goes straight to its other texts.
    for (const TarvikSourceFile& file : document.sources.value_or(std::vector<TarvikSourceFile>{})) {
        if (auto found = firstHit(file.contents, [&](const TarvikSecretScanner::Hit& hit) {
                return TarvikL10n::s("share.error.secret.file", {file.path, hit.line, hit.masked});
            }))
            return found;
    }
    return secretInTexts(tarvik::json::encode(document), "");
}

TarvikAppDocument TarvikShareClient::webCopy(const TarvikAppDocument& document)
{
    TarvikAppDocument copy = document;
    for (TarvikCollectionDoc& collection : copy.collections) {
        // Every call draws new ids, so two web copies of one document do not share rows with each
        // other. Collections that are not shared are copied unchanged, and the caller's document
        // is untouched.
        if (collection.shared)
            collection.shareID = tarvik::Uuid::random().string();
    }
    return copy;
}

std::string TarvikShareClient::publish(const TarvikAppDocument& document, std::stop_token stop)
{
    // Each call draws a new code, so sharing the same document twice gives two links.
    return storeUnder(document, shortCode(codeLength), std::move(stop));
}

std::string TarvikShareClient::publish(const TarvikAppDocument& document, const std::string& name, std::stop_token stop)
{
    return storeUnder(webCopy(document), name, std::move(stop));
}

std::string TarvikShareClient::storeUnder(const TarvikAppDocument& document, const std::string& code,
                                          std::stop_token stop)
{
    // The key and the credential search both come before the request is built, so a refused
    // document never leaves the machine.
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikShareError::notConfigured();
    if (auto refusal = secretRefusal(document))
        throw TarvikShareError::secret(std::move(*refusal));
    tarvik::json::Value body = tarvik::json::Value::object();
    body["short_code"] = code;
    // The encoded text is parsed again so that the row holds the document as nested JSON; put in
    // as it is, it would become one long string, which fetch rejects.
    body["document"] = tarvik::json::parse(document.encoded());
    auto request = publicTableRequest(*key, "POST", tarvik::hosted::address(sharedAppsPath),
                                      {{"Content-Type", "application/json"}, {"Prefer", "return=minimal"}});
    request.body = tarvik::json::dump(body);
    // The answer's body is never read.
    tarvik::http::BodyHandler ignore;
    ignore.onChunk = [](std::string_view) {};
    const auto answer = tarvik::hosted::sharedSession()->stream(request, ignore, std::move(stop));
    // 409 is the HTTP status for a conflict. It is tested before the general failure so that the
    // person hears that the name is taken.
    if (answer.status == 409)
        throw TarvikShareError::nameTaken();
    if (!tarvik::hosted::isSuccess(answer.status))
        throw TarvikShareError::server(serverFailureText());
    return shareURL(code);
}

TarvikAppDocument TarvikShareClient::fetch(const std::string& code, std::stop_token stop)
{
    return fetch(*tarvik::hosted::sharedSession(), code, std::move(stop));
}

TarvikAppDocument TarvikShareClient::fetch(tarvik::http::Client& session, const std::string& code, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikShareError::notConfigured();
    // The "eq." filter asks for an exact match, and the select and limit keep the answer to one
    // row's document.
    const auto request = publicTableRequest(
        *key, "GET",
        tarvik::hosted::address(sharedAppsPath, {{"short_code", "eq." + code}, {"select", "document"}, {"limit", "1"}}),
        {{"Accept", "application/json"}});
    const auto answer = boundedAnswer(session, request, maxFetchBytes, std::move(stop));
    if (!tarvik::hosted::isSuccess(answer.status))
        throw TarvikShareError::server(serverFailureText());
    const tarvik::json::Value rows = tarvik::json::parse(answer.body);
    // An unknown code gives an empty array, which is reported as not found, as is an answer of any
    // other shape. The emptiness test also guards the use of the first row below.
    if (!rows.is_array() || rows.empty() ||
        !std::all_of(rows.begin(), rows.end(), [](const tarvik::json::Value& row) { return row.is_object(); }))
        throw TarvikShareError::notFound();
    const auto found = rows.front().find("document");
    if (found == rows.front().end())
        throw TarvikShareError::notFound();
    // A stored value that is no JSON document cannot be one.
    if (!found->is_object() && !found->is_array())
        throw tarvik::json::DecodeError(tarvik::json::DecodeError::Kind::typeMismatch, tarvik::json::Path(), "object",
                                        "The shared app's document is not a JSON object.");
    // The stored value goes back to text because the repairing decoder takes text. The budget is
    // checked on the repaired document, the one the caller will build from, and a refusal is
    // thrown before anything is returned.
    TarvikAppDocument document = TarvikDocumentRepair::decode(tarvik::json::dump(*found));
    TarvikDocumentBudget::check(document);
    return document;
}

TarvikShareClient::Availability TarvikShareClient::availability(const std::string& code, std::stop_token stop)
{
    return availability(*tarvik::hosted::sharedSession(), code, std::move(stop));
}

TarvikShareClient::Availability TarvikShareClient::availability(tarvik::http::Client& session, const std::string& code,
                                                                std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return Availability::unknown;
    // Within this block every standard exception, including the one for an answer over the limit,
    // ends as unknown, so a failed check is never mistaken for a free name.
    try {
        const auto answer = boundedAnswer(
            session,
            publicTableRequest(
                *key, "GET",
                tarvik::hosted::address(sharedAppsPath,
                                        {{"short_code", "eq." + code}, {"select", "short_code"}, {"limit", "1"}})),
            maxAvailabilityBytes, std::move(stop));
        if (!tarvik::hosted::isSuccess(answer.status))
            return Availability::unknown;
        const auto rows = tarvik::hosted::rowsOrNothing(answer.body);
        if (!rows)
            return Availability::unknown;
        // The answer "[]" means free, and one row means taken.
        return rows->empty() ? Availability::free : Availability::taken;
    } catch (const std::exception&) {
        return Availability::unknown;
    }
}

bool TarvikShareClient::isAvailable(const std::string& code, std::stop_token stop)
{
    return availability(code, std::move(stop)) == Availability::free;
}

std::optional<std::string> TarvikShareClient::code(std::string_view text)
{
    const auto url = tarvik::Url::parse(text);
    if (!url)
        return std::nullopt;
    // Decoding undoes the escaping done when the link was made, so "/a/caf%C3%A9" gives "café". A
    // path that cannot be decoded carries no code.
    const auto path = tarvik::percentDecoded(url->path());
    if (!path)
        return std::nullopt;
    if (isMakerHost(url->host()) || isLocalBackend(*url)) {
        if (auto found = secondPieceAfterA(trimmingSlashes(*path)))
            return found;
    }
    if (tarvik::text::lowercased(url->scheme()) != appScheme)
        return std::nullopt;
    // In the form with "a" directly after the scheme, URL parsing makes "a" the host and leaves
    // "/k7" as the path, so the trimmed path is the code. With any other host, the "a" is looked
    // for in the path instead.
    if (url->host() == "a") {
        const std::string_view trimmed = trimmingSlashes(*path);
        if (trimmed.empty())
            return std::nullopt;
        return std::string(trimmed);
    }
    return secondPieceAfterA(*path);
}
