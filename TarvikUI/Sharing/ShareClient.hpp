#pragma once

#include "TarvikKit/Sharing/ShareCodes.hpp"
#include <cstddef>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

struct TarvikAppDocument;
namespace tarvik::http {
class Client;
}

// Why a share did not go through.
class TarvikShareError : public std::exception {
public:
    // `secret`: the document holds what looks like a credential; its payload names the place, the
    // credential masked. What is published is world-readable by its code, so it is never sent.
    enum class Kind { server, notConfigured, notFound, nameTaken, secret };

    static TarvikShareError server(std::string message) { return {Kind::server, std::move(message)}; }
    static TarvikShareError notConfigured() { return {Kind::notConfigured, {}}; }
    static TarvikShareError notFound() { return {Kind::notFound, {}}; }
    static TarvikShareError nameTaken() { return {Kind::nameTaken, {}}; }
    static TarvikShareError secret(std::string sentence) { return {Kind::secret, std::move(sentence)}; }

    Kind kind() const { return m_kind; }
    // The payload of `server` and `secret`; empty for the others.
    const std::string& message() const { return m_message; }
    // What the person is shown.
    std::string errorDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const TarvikShareError& a, const TarvikShareError& b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    TarvikShareError(Kind kind, std::string message);

    Kind m_kind;
    std::string m_message;
    std::string m_what;
};

// Apps shared through the backend's "shared_apps" table under a short code or a published web
// name, read back by that code, and the links that carry the code. Holds no state; every operation
// that talks to the backend is one blocking request (made from a worker), never retried.
struct TarvikShareClient {
    TarvikShareClient() = delete;

    static constexpr std::string_view alphabet = tarvik::shareCodes::shortCodeAlphabet;
    static constexpr std::size_t codeLength = tarvik::shareCodes::shortCodeLength;
    // A fetched row is outside input: its answer is read no further than this.
    static constexpr std::size_t maxFetchBytes = std::size_t(8) << 20;

    // The maker's site with "/a/".
    static std::string vanityHost();
    // The link prefix: the keychain's "share.linkhost" when set, else the local backend's own "/a/"
    // when the backend is on this machine (so that links made offline open), else `vanityHost`.
    static std::string linkHost();
    // The prefix followed by the code, escaped as one path segment, so that every code and web
    // name gives a valid link. A stored prefix that does not make a link gives way to `vanityHost`.
    static std::string shareURL(std::string_view code);
    // Whether a link only this computer can open: the backend that serves it serves this computer
    // alone.
    static bool opensOnlyHere(std::string_view link);
    static std::string shortCode(std::size_t length);

    // Stores the document under a new short code and answers its link: shared with the people
    // given the link, its shared collections keep their share ids, so they all write the same rows.
    // Throws TarvikShareError (`secret` before any request), tarvik::http::Error for a failed
    // transfer, and the document's encoding error.
    static std::string publish(const TarvikAppDocument& document, std::stop_token stop = {});
    // Publishes the document under a web name, which anyone may read: what is stored is
    // `webCopy(document)`. Throws as above.
    static std::string publish(const TarvikAppDocument& document, const std::string& name, std::stop_token stop = {});
    // The document as published on the web: every shared collection with a share id of its own, so
    // that the copy's visitors share rows among themselves while the ids that write the rows of the
    // people the app was shared with stay unpublished.
    static TarvikAppDocument webCopy(const TarvikAppDocument& document);
    // The document stored under the code. Throws TarvikShareError, tarvik::http::Error, and
    // tarvik::json::DecodeError for an answer or a stored document that cannot be read, and
    // TarvikDocumentBudget::Refusal for a document that makes more than a window may build.
    static TarvikAppDocument fetch(const std::string& code, std::stop_token stop = {});
    // The same through the connection given rather than the hosted backend's shared one.
    static TarvikAppDocument fetch(tarvik::http::Client& session, const std::string& code, std::stop_token stop = {});

    // What the backend says about a code: nobody holds it, somebody does, or no answer could be had.
    enum class Availability { free, taken, unknown };
    static Availability availability(const std::string& code, std::stop_token stop = {});
    static Availability availability(tarvik::http::Client& session, const std::string& code, std::stop_token stop = {});
    // True only when the code is known to be free.
    static bool isAvailable(const std::string& code, std::stop_token stop = {});

    // The code a link carries: the maker's site (or a subdomain of it) and the local backend with
    // the path "/a/<code>", the application's links "viruviredaro://a/<code>" and
    // "viruviredaro://<any host>/a/<code>"; none for anything else.
    static std::optional<std::string> code(std::string_view url);

    // The sentence refusing a document that holds what looks like a credential in a source file
    // or in any of its texts; none when it holds none.
    static std::optional<std::string> secretRefusal(const TarvikAppDocument& document);

private:
    static std::string storeUnder(const TarvikAppDocument& document, const std::string& code, std::stop_token stop);
};
