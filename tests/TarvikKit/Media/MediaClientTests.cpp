/*
 * Drives the media client through the real HTTP client against a server on loopback. The fixture
 * gives each client the same server, clock and list of sleeps, and a sleep moves the clock instead
 * of waiting, so a limit of 300 seconds runs out at once. A test first sets the replies for the
 * paths it needs, then calls start, wait or make, which does both, and looks at the result, the
 * requests received or the sleeps recorded. Requests add up over a test, so later checks count
 * from an earlier total.
 */
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikKit/Media/MediaClient.hpp"
#include "TarvikKit/Media/MediaFailure.hpp"
#include "TarvikKit/Media/MediaTransport.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string_view>

namespace mediaClientTests {

using Json = tarvik::json::Value;
using tarvik::testing::errorOf;
using tarvik::testing::LoopbackServer;

// The HTTP status and the code inside the body are set apart from each other, because the client
// reports them as different failures.
LoopbackServer::Reply serviceReply(const Json& body, int status = 200)
{
    return {.status = status, .body = tarvik::json::dump(body), .contentType = "application/json"};
}

// The generation service as its documentation describes it, on loopback; the client's sleeps move
// a clock of the test's own instead of waiting.
class MediaClientTest : public ::testing::Test {
protected:
    // The sleep function captures the fixture, so a client must not outlive its test. Clients made
    // in one test share the clock, and a later one starts at whatever time the earlier ones left.
    TarvikMediaClient client(std::optional<std::string> key = "kie-key", double timeout = 300,
                             std::function<bool(std::string_view link)> keepsLink = {})
    {
        auto settings = TarvikMediaClient::Settings::standard();
        settings.baseURL = server.url("");
        settings.timeout = timeout;
        settings.keepsLink = std::move(keepsLink);
        return TarvikMediaClient(
            std::make_shared<TarvikMediaURLTransport>(std::make_shared<tarvik::http::CurlHttpClient>()), settings,
            [key] { return key; },
            [this](double seconds, std::stop_token) {
                sleeps.push_back(seconds);
                // The clock has to move by what was asked, or a job that never finishes would
                // never reach its limit. The cast is explicit because fractional seconds do not
                // convert to whole nanoseconds by themselves; 2.5 becomes 2,500,000,000.
                clock->advance(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
            },
            clock);
    }

    // Answers `path` with `replies` in turn, the last one again once they run out.
    void replyInTurn(const std::string& path, std::vector<LoopbackServer::Reply> replies)
    {
        // Shared, so that copies of the handler go on counting together, and atomic, as the
        // handler may run on a server thread. With two replies, calls 0, 1 and 2 get replies 0, 1
        // and 1. The list must not be empty, since its size minus one is the highest index.
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        server.handle(path, [replies, next](const LoopbackServer::Received&) {
            return replies[std::min(next->fetch_add(1), replies.size() - 1)];
        });
    }

    LoopbackServer server;
    std::shared_ptr<tarvik::ManualMonotonicClock> clock = std::make_shared<tarvik::ManualMonotonicClock>();
    std::vector<double> sleeps;
};

TEST_F(MediaClientTest, WithoutAKeyNothingIsSent)
{
    // A missing key and an empty one must fail alike, before any request goes out.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client(key).make(TarvikMediaKind::image, "a cat", {}, {}, {}); }),
                  TarvikMediaFailure::noKey());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MediaClientTest, MusicIsMadeThroughTheMusicEndpointsAndItsTracksBecomeArtifacts)
{
    // The space and the ampersand are there for the poll address below: sent as they stand, the
    // ampersand would begin a second query parameter and cut the id short.
    server.reply("/api/v1/generate", serviceReply({{"code", 200}, {"data", {{"taskId", "task 1&2"}}}}));
    replyInTurn("/api/v1/generate/record-info",
                {serviceReply({{"code", 200}, {"data", {{"status", "PENDING"}}}}),
                 serviceReply({{"code", 200},
                               {"data",
                                {{"status", "SUCCESS"},
                                 {"response",
                                  {{"sunoData", Json::array({{{"audioUrl", "https://m/1.mp3"}},
                                                             {{"audioUrl", "https://m/2.mp3"}}})}}}}}})});

    const auto artifacts = client().make(TarvikMediaKind::audio, "calm piano", {{"instrumental", "true"}}, {}, {});

    ASSERT_EQ(artifacts.size(), 2u);
    EXPECT_EQ(artifacts[0].url, "https://m/1.mp3");
    EXPECT_EQ(artifacts[1].url, "https://m/2.mp3");
    EXPECT_NE(artifacts[0].id, artifacts[1].id);
    for (const auto& artifact : artifacts) {
        EXPECT_EQ(artifact.prompt, "calm piano");
        EXPECT_EQ(artifact.model, "V5");
        EXPECT_EQ(artifact.kind, TarvikMediaKind::audio);
    }
    const auto requests = server.requests();
    // One request to create the task and two polls; the count is asserted because the lines below
    // index into the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer kie-key");
    EXPECT_EQ(tarvik::json::parse(requests[0].body).at("instrumental"), true);
    for (const std::size_t poll : {1u, 2u}) {
        EXPECT_EQ(requests[poll].method, "GET");
        EXPECT_EQ(requests[poll].target, "/api/v1/generate/record-info?taskId=task%201%262");
    }
    // Two polls but one sleep: the client polls at once, sleeps only between polls and does not
    // sleep after the success.
    EXPECT_EQ(sleeps, std::vector<double>{2.5});
}

// A service's answer chooses the links; only those the caller keeps become made files.
TEST_F(MediaClientTest, OnlyTheLinksTheCallerKeepsBecomeArtifacts)
{
    server.reply("/api/v1/jobs/createTask", serviceReply({{"code", 200}, {"data", {{"taskId", "t"}}}}));
    server.reply("/api/v1/jobs/recordInfo",
                 serviceReply({{"code", 200},
                               {"data",
                                {{"state", "success"},
                                 {"resultJson", R"({"resultUrls":["http://169.254.169.254/latest/meta-data/",)"
                                                R"("https://files.example/a.png","http://127.0.0.1:22/"]})"}}}}));
    const auto kept = client("kie-key", 300, [](std::string_view link) {
                          return link.starts_with("https://");
                      }).make(TarvikMediaKind::image, "a", {}, {}, {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].url, "https://files.example/a.png");
}

TEST_F(MediaClientTest, AnHttpStatusIsATransportFailureAndACodeInTheBodyARefusal)
{
    // The status is judged before the body, so the message "no" does not show up in the failure.
    server.reply("/api/v1/jobs/createTask", serviceReply({{"msg", "no"}}, 401));
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client().start(TarvikMediaKind::image, "a", {}, "m", {}); }),
              TarvikMediaFailure::transport("HTTP 401"));
    server.reply("/api/v1/jobs/createTask", serviceReply({{"code", 401}, {"msg", "bad key"}}));
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client().start(TarvikMediaKind::image, "a", {}, "m", {}); }),
              TarvikMediaFailure::refused(401, "bad key"));
    // A reply that is not JSON counts as a transport failure, not as a refusal.
    server.reply("/api/v1/jobs/createTask", {.body = "<html>"});
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client().start(TarvikMediaKind::image, "a", {}, "m", {}); }),
              TarvikMediaFailure::transport("unreadable reply"));
    // The service agrees but names no task, so the failure carries the reply's own text for
    // whoever has to look into it.
    server.reply("/api/v1/jobs/createTask", serviceReply({{"code", 200}, {"data", Json::object()}}));
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client().start(TarvikMediaKind::model3d, "a", {}, "", {}); }),
              TarvikMediaFailure::noTask(R"({"code":200,"data":{}})"));
    // The given model travels even when it is empty.
    EXPECT_EQ(tarvik::json::parse(server.requests().back().body).at("model"), "");
}

TEST_F(MediaClientTest, PassingFailuresArePolledThroughAndOnlyTheLastOneReplacesTheTimeLimit)
{
    const auto unavailable = serviceReply({{"msg", "busy"}}, 503);
    // Two 503 replies must not end the wait, because the job itself may still be running; the
    // third poll gets the link.
    replyInTurn(
        "/api/v1/jobs/recordInfo",
        {unavailable, unavailable,
         serviceReply({{"code", 200},
                       {"data", {{"state", "success"}, {"resultJson", R"({"resultUrls":["https://a/1.png"]})"}}}})});
    EXPECT_EQ(client().wait("t", TarvikMediaKind::image, {}), std::vector<std::string>{"https://a/1.png"});

    replyInTurn("/api/v1/jobs/recordInfo", {unavailable});
    // With a limit of 4 seconds there are polls at 0 and 2.5, and the time is up before a third.
    // As the last poll failed, its error is reported, which says more than a plain time-out.
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client("k", 4).wait("t", TarvikMediaKind::image, {}); }),
              TarvikMediaFailure::transport("HTTP 503"));
}

TEST_F(MediaClientTest, AJobThatKeepsWorkingEndsAtTheTimeLimitInWholeSeconds)
{
    server.reply("/api/v1/jobs/recordInfo", serviceReply({{"code", 200}, {"data", {{"state", "generating"}}}}));
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client().wait("t", TarvikMediaKind::video, {}); }),
              TarvikMediaFailure::timedOut(300));
    // 300 seconds in steps of 2.5 make 120 sleeps.
    EXPECT_EQ(sleeps.size(), 120u);

    const std::size_t before = server.requests().size();
    // The time is checked before each poll, so a limit of 0.5 still allows the one at zero, while
    // a limit of 0 allows none and leaves the request count unchanged below. The failure gives
    // whole seconds, so 0.5 is reported as 0.
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client("k", 0.5).wait("t", TarvikMediaKind::video, {}); }),
              TarvikMediaFailure::timedOut(0));
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client("k", 0).wait("t", TarvikMediaKind::video, {}); }),
              TarvikMediaFailure::timedOut(0));
    EXPECT_EQ(server.requests().size(), before + 1);

    // A failed job ends the wait as soon as it is read, unlike the 503 replies above.
    server.reply("/api/v1/jobs/recordInfo", serviceReply({{"data", {{"state", "failed"}, {"failMsg", "nsfw"}}}}));
    EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { client().wait("t", TarvikMediaKind::video, {}); }),
              TarvikMediaFailure::jobFailed("nsfw"));
}

TEST_F(MediaClientTest, AStopDuringTheSleepEndsTheWaitWithTheSleepsError)
{
    server.reply("/api/v1/jobs/recordInfo", serviceReply({{"data", {{"state", "generating"}}}}));
    std::stop_source stop;
    auto stopping = client();
    // The stop is requested inside the sleep, so it lands there on every run without depending on
    // timing. The real sleep is then called with the token and raises the error that wait lets
    // through.
    stopping.sleep = [&](double seconds, std::stop_token token) {
        stop.request_stop();
        TarvikMediaClient::steadySleep()(seconds, token);
    };
    const auto error = errorOf<tarvik::http::Error>(
        [&] { stopping.wait("t", TarvikMediaKind::image, stop.get_token()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, tarvik::http::Error::Kind::cancelled);
    // No second poll follows the stop.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(MediaClientTest, TheKeyTravelsOnlyOverHttpsOrToThisComputer)
{
    auto elsewhere = client();
    // Plain HTTP to another host is refused because the key would be readable on the way. The
    // other tests also use plain HTTP, which is allowed since their server is on this computer.
    elsewhere.settings.baseURL = "http://example.com";
    const auto refused = errorOf<tarvik::http::Error>(
        [&] { elsewhere.start(TarvikMediaKind::image, "a", {}, "m", {}); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, tarvik::http::Error::Kind::refusedAddress);
}

TEST_F(MediaClientTest, AnAnswerPastEightMebibytesIsNotRead)
{
    // 8 << 20 is 8,388,608, so this body is one byte past the limit. Blanks alone are not JSON
    // either, so the error type matters: an unreadable reply would be a TarvikMediaFailure, as in
    // the status test above.
    server.reply("/api/v1/jobs/createTask", {.body = std::string((8 << 20) + 1, ' ')});
    EXPECT_THROW(client().start(TarvikMediaKind::image, "a", {}, "m", {}), tarvik::http::Error);
}

} // namespace mediaClientTests
