/*
 * Talks to the Drive REST API with the stored key to list files, read one as text and create a
 * document. Each operation first calls requireKey, so without a stored key it fails before a
 * request is made. Searching and reading go through the TarvikOAuthHTTP helpers, while saving
 * builds its own multipart body and uses the connectors' shared send. The ids that a search or a
 * save returns are what fetch takes.
 */
#include "TarvikUI/Connectors/DriveConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/Connectors/GoogleToken.hpp"

namespace {

constexpr auto drive = TarvikConnectorKind::drive;

// Escapes backslashes and single quotes for a string inside a Drive query. A bare quote would end
// the literal early, and a trailing backslash would swallow the closing quote. For example, it's
// becomes it\'s and a\b becomes a\\b.
std::string quotedDriveLiteral(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\'')
            escaped += "\\'";
        else
            escaped += c;
    }
    return escaped;
}

std::string filesAddress()
{
    return TarvikOAuthHTTP::googleAPI() + "/drive/v3/files";
}

} // namespace

// A type is matched by a word within it, by its prefix or as a whole:
// application/vnd.google-apps.spreadsheet gives "Sheet", image/png gives "Image", and an absent
// type, passed as empty text, gives "File".
std::string TarvikDriveConnector::shortKindName(std::string_view mimeType)
{
    if (mimeType.find("document") != std::string_view::npos)
        return "Doc";
    if (mimeType.find("spreadsheet") != std::string_view::npos)
        return "Sheet";
    if (mimeType.find("presentation") != std::string_view::npos)
        return "Slides";
    if (mimeType.starts_with("image/"))
        return "Image";
    if (mimeType.starts_with("text/"))
        return "Text";
    if (mimeType == "application/pdf")
        return "PDF";
    return "File";
}

std::vector<TarvikConnectorItem> TarvikDriveConnector::search(std::string_view query)
{
    namespace hosted = tarvik::hosted;
    const auto token = tarvik::connectors::requireKey(drive);
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    std::string driveQuery = "trashed = false";
    if (!trimmed.empty())
        driveQuery += " and name contains '" + quotedDriveLiteral(trimmed) + "'";
    const auto answer = TarvikOAuthHTTP::json(
        hosted::withQuery(filesAddress(), {{"q", driveQuery},
                                           {"pageSize", "25"},
                                           {"fields", "files(id,name,mimeType,modifiedTime)"},
                                           {"spaces", "drive"}}),
        token, drive);
    std::vector<TarvikConnectorItem> items;
    const auto files = answer.find("files");
    // An answer without a `files` array counts as no results, not as a failure.
    if (files == answer.end() || !files->is_array())
        return items;
    for (const auto& file : *files) {
        const auto id = hosted::text(file, "id");
        const auto name = hosted::text(file, "name");
        if (!id || !name)
            continue;
        std::string subtitle = shortKindName(hosted::text(file, "mimeType").value_or(""));
        // The first ten characters are the date: 2024-05-17T09:30:00.000Z adds 2024-05-17.
        if (const auto modified = hosted::text(file, "modifiedTime"))
            subtitle += " · " + modified->substr(0, 10);
        items.push_back({*id, *name, subtitle, drive});
    }
    return items;
}

std::string TarvikDriveConnector::fetch(std::string_view fileID)
{
    namespace hosted = tarvik::hosted;
    const auto token = tarvik::connectors::requireKey(drive);
    const std::string fileAddress = filesAddress() + "/" + tarvik::oauth::pathSegment(fileID);
    // The type must be known before content is asked for, as it decides between export, download
    // and a mere description.
    const auto metadata = TarvikOAuthHTTP::json(hosted::withQuery(fileAddress, {{"fields", "id,name,mimeType"}}), token,
                                                drive);
    const std::string name = hosted::text(metadata, "name").value_or(std::string(fileID));
    const std::string type = hosted::text(metadata, "mimeType").value_or("");

    TarvikOAuthHTTP::Reply content;
    if (type.starts_with("application/vnd.google-apps.")) {
        // Google's own documents have no bytes to download and must be exported: a spreadsheet as
        // comma-separated rows, the others as plain text.
        const std::string exportType = type == "application/vnd.google-apps.spreadsheet" ? "text/csv" : "text/plain";
        content = TarvikOAuthHTTP::send(hosted::withQuery(fileAddress + "/export", {{"mimeType", exportType}}), token,
                                        exportType);
    } else if (type.starts_with("text/") || type == "application/json") {
        content = TarvikOAuthHTTP::send(hosted::withQuery(fileAddress, {{"alt", "media"}}), token, "*/*");
    } else {
        return TarvikL10n::s("drive.fetch.binary", {name, type});
    }
    if (!hosted::isSuccess(content.status))
        throw TarvikConnectorError::failed("HTTP " + std::to_string(content.status));
    // Bytes that are not valid UTF-8 are dropped, so the result is then the heading alone.
    const std::string text = tarvik::text::isValidUtf8(content.body) ? content.body : std::string();
    return "# " + name + "\n\n" + text;
}

TarvikConnectorItem TarvikDriveConnector::save(const std::string& name, const std::string& text)
{
    namespace hosted = tarvik::hosted;
    auto token = tarvik::connectors::requireKey(drive);
    // The boundary must not occur within either part, or the body would be split there; a random
    // UUID makes that a practical impossibility.
    const std::string boundary = "ambrel-" + tarvik::text::uppercased(tarvik::Uuid::random().string());
    const tarvik::json::Value metadata = {{"name", name.empty() ? "Untitled" : name},
                                          {"mimeType", "application/vnd.google-apps.document"}};
    // Two parts, the metadata and then the text, each opened by the boundary; two more dashes
    // after the last boundary close the body. The Google document type in the metadata makes Drive
    // convert the plain text.
    const std::string body = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                             metadata.dump() + "\r\n--" + boundary +
                             "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + text + "\r\n--" + boundary +
                             "--\r\n";
    const auto upload = [&](const std::string& bearer) {
        return tarvik::connectors::send(
            {.method = "POST",
             .url = TarvikOAuthHTTP::googleAPI() +
                    "/upload/drive/v3/files?uploadType=multipart&fields=id,name,webViewLink",
             .headers = {{"Authorization", "Bearer " + bearer},
                         {"Content-Type", "multipart/related; boundary=" + boundary}},
             .body = body,
             .timeout = std::chrono::seconds(30)});
    };
    auto response = upload(token);
    // Only a refused upload is made again: it saved nothing, while any other failure may have.
    if (response.status == 401 || response.status == 403) {
        // If renewal yields nothing, the first answer stands and is reported below.
        if (auto fresh = TarvikGoogleToken::renew(drive)) {
            token = std::move(*fresh);
            response = upload(token);
        }
    }
    const auto answer = hosted::objectOrEmpty(response.body);
    const auto id = hosted::text(answer, "id");
    // A success status without an id is a failure too, since the new document could not be fetched
    // later.
    if (hosted::isSuccess(response.status) && id) {
        return {
            *id, hosted::text(answer, "name").value_or(name),
            hosted::text(answer, "webViewLink")
                .value_or(TarvikOAuthHTTP::googleDocs() + "/document/d/" + tarvik::oauth::pathSegment(*id) + "/edit"),
            drive};
    }
    const auto error = answer.find("error");
    auto message = error != answer.end() ? hosted::text(*error, "message") : std::nullopt;
    // `token` is by now the key last sent, so that is the one to be kept out of the failure text.
    throw tarvik::connectors::serviceFailure(message.value_or("HTTP " + std::to_string(response.status)), token);
}
