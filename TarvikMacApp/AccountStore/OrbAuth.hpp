#pragma once

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Task.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/Observation.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace tarvik::http {
class Client;
struct Request;
struct Response;
} // namespace tarvik::http

// Writes to the keychain, one at a time in the order given, on a thread of their own: a keyring may
// answer slowly or never, and the window's thread never waits for it. What was given is written
// even when the owner goes first; the owner's end waits for it, for a bounded time.
class TarvikOrbKeychainWrites {
public:
    TarvikOrbKeychainWrites();
    // Waits up to `atEnd` for what is pending and joins the writer; only a writer stuck in a keyring
    // that never answers is left behind.
    ~TarvikOrbKeychainWrites();
    TarvikOrbKeychainWrites(const TarvikOrbKeychainWrites&) = delete;
    TarvikOrbKeychainWrites& operator=(const TarvikOrbKeychainWrites&) = delete;

    static constexpr std::chrono::seconds atEnd{5};

    // Runs `write` after every write given before it. Any thread.
    void post(std::function<void()> write);
    // Whether nothing is written or waiting now. Any thread.
    bool idle() const;
    // Waits until every write given so far is done, for at most `within`; says whether they are.
    bool await(std::chrono::milliseconds within) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_writer;
};

// The Mac application's one sign-in object: whether the person is signed in to the backend, and
// the bearer token of every hosted call. Stage changes happen on the main queue; the requests run
// on workers. `accessToken` blocks and may be called from any worker.
class TarvikOrbAuth {
public:
    struct Stage {
        enum class Kind { sent, signedIn, failed, signedOut, working };
        Kind kind = Kind::signedOut;
        // The address of `sent` and `signedIn`, the sentence of `failed`.
        std::string text;

        static Stage sent(std::string email) { return {Kind::sent, std::move(email)}; }
        static Stage signedIn(std::string email) { return {Kind::signedIn, std::move(email)}; }
        static Stage failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Stage signedOut() { return {Kind::signedOut, {}}; }
        static Stage working() { return {Kind::working, {}}; }
        friend bool operator==(const Stage&, const Stage&) = default;
    };

    static constexpr const char* refreshAccount = "tarvik.supabase.refresh";
    static constexpr const char* emailAccount = "tarvik.account.email";
    static constexpr std::chrono::seconds googleTimeout{180};
    static constexpr const char* tooManyCodes =
        "Too many codes were asked for. Use the last one you received, or ask again in an hour.";

    // Waits between renewal attempts; false when stopped.
    using Pause = std::function<bool(std::chrono::duration<double>, std::stop_token)>;

    TarvikOrbAuth(tarvik::MainQueue& queue, std::shared_ptr<tarvik::http::Client> session,
                  const tarvik::Clock& clock = tarvik::SystemClock::shared(), Pause pause = {});
    ~TarvikOrbAuth();
    TarvikOrbAuth(const TarvikOrbAuth&) = delete;
    TarvikOrbAuth& operator=(const TarvikOrbAuth&) = delete;

    const Stage& stage() const { return m_stage.get(); }
    // Setting `signedOut` also drops the cached access token.
    void setStage(Stage stage);
    // Forgets the stored sign-in (both keychain items) and sets the stage to signed out, as the
    // account menu's "Sign out" and the sign-in screen's "Use another address" do.
    void signOut();
    // A sentence shown with the code step, when the code was asked for too often.
    const std::optional<std::string>& notice() const { return m_notice.get(); }
    // A sentence for the window when this computer refused to keep the sign-in, which then lasts
    // only for this run; none while it is kept.
    const std::optional<std::string>& keepProblem() const { return m_keepProblem.get(); }

    void sendCode(const std::string& email);
    void verify(const std::string& code);
    std::optional<std::string> accessToken(std::stop_token stop = {});
    // Whether the last renewal that `accessToken` tried found nothing answering at the backend: no
    // token then says nothing about the person's session.
    bool backendWasUnreachable() const { return m_backendUnreachable.load(); }
    // Waits up to `within` until the sign-in's writes to the keychain, made on a worker, are done;
    // says whether they are. What they report reaches `keepProblem` through the main queue.
    bool awaitKeychainWrites(std::chrono::milliseconds within) const { return m_writes.await(within); }
    // The thread the sign-in's keychain writes go through, for other secrets to keep their order
    // with them.
    TarvikOrbKeychainWrites& keychainWrites() { return m_writes; }
    // Takes up the sign-in an earlier run kept on this computer, if any, while signed out.
    void restore();
    // The address of the sign-in an earlier run kept on this computer, when both its items are
    // there. Asks the keychain, which may keep the caller waiting: ask it on a worker.
    static std::optional<std::string> keptSignIn();
    // `restore` with what `keptSignIn` found.
    void restore(const std::optional<std::string>& kept);
    void continueWithGoogle();
    // Gives up the browser sign-in the person is waiting for.
    void cancelGoogle();
    void handle(const std::string& callback);
    bool isWaitingForBrowser() const;

    static std::string suggestedName(std::string_view email);
    static std::optional<std::string> emailInJWT(std::string_view token);
    // A text claim of a token's payload ("sub" is the account's id), read without checking the
    // signature: for showing and naming, never for trusting.
    static std::optional<std::string> claimInJWT(std::string_view token, std::string_view claim);
    static std::optional<std::string> reason(std::string_view body);

private:
    struct Cached {
        std::string token;
        tarvik::Date expires;
    };

    // Sends on a worker and hands the answer to `answered` there; a request that cannot be sent
    // fails the stage.
    void answerOnWorker(tarvik::http::Request request, std::function<void(const tarvik::http::Response&)> answered);
    void onMain(std::function<void(TarvikOrbAuth&)> change);
    void dropCachedToken();
    std::optional<std::string> cachedAccessToken();
    void storeSignIn(const std::optional<std::string>& refresh, const std::string& email);
    // The refresh token this run holds while its write to the keychain is pending, else the one
    // in the keychain, else the one this run signed in with.
    std::optional<std::string> refreshToken();
    // Holds it for this run at once and gives it to the keychain on the writes' thread; `kept`
    // then runs there with whether the keychain kept it.
    void keepRefreshToken(const std::optional<std::string>& refresh, std::function<void(bool)> kept = nullptr);
    // Ends the session on the server, with `refresh` when no access token is left.
    void endSessionOnServer(std::optional<std::string> access, std::optional<std::string> refresh);

    tarvik::MainQueue& m_queue;
    std::shared_ptr<tarvik::http::Client> m_session;
    const tarvik::Clock& m_clock;
    Pause m_pause;

    tarvik::views::Tracked<Stage> m_stage{Stage::signedOut()};
    tarvik::views::Tracked<std::optional<std::string>> m_notice;
    tarvik::views::Tracked<std::optional<std::string>> m_keepProblem;

    std::mutex m_accessMutex;
    // Held for the length of a renewal, so that renewals wait for each other.
    std::mutex m_renewMutex;
    std::optional<Cached> m_access;
    // Kept beside the keychain, so that a session still works for this run where the keychain
    // cannot keep it (no Secret Service on the desktop).
    std::optional<std::string> m_refresh;

    std::atomic<bool> m_backendUnreachable{false};

    // The anti-forgery value of the browser sign-in now waiting, and its time-out.
    std::optional<std::string> m_googleState;
    tarvik::MainQueue::Timer m_googleTimeout;

    std::shared_ptr<TarvikOrbAuth*> m_self = std::make_shared<TarvikOrbAuth*>(this);
    std::list<tarvik::Task> m_work;
    // Last, so it is the first to end: what it hands back finds the rest still whole.
    TarvikOrbKeychainWrites m_writes;
};
