/*
 * Checks the functions that build request bodies for the generation service and read its replies,
 * with JSON literals in place of any network. They follow a job's life: a body is built, the reply
 * is checked for a refusing code, a task id is taken from it, later replies are read as progress,
 * and links are gathered from the finished one. The last test covers the stored artifact record,
 * the names of the media kinds and how failures compare.
 */
#include "Support/ErrorOf.hpp"
#include "TarvikKit/Media/KieWire.hpp"
#include "TarvikKit/Media/MediaArtifact.hpp"
#include "TarvikKit/Media/MediaFailure.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace kieWireTests {

using Json = tarvik::json::Value;
using Progress = TarvikKieWire::Progress;
using tarvik::testing::errorOf;

TEST(KieWire, ARefusingCodeThrowsWithItsMessageAndAnythingElsePasses)
{
    struct Case {
        Json reply;
        // Empty means the reply must pass without a throw.
        std::optional<TarvikMediaFailure> refusal;
    };
    // The code counts only as a number, so 429.0 refuses and "500" does not. The message must be
    // text: with msg 7 the reader moves on to "Forbidden", and with no message at all it falls
    // back to "refused".
    const std::vector<Case> cases{
        {{{"code", 200}, {"data", {{"taskId", "t1"}}}}, std::nullopt},
        {{{"data", {{"taskId", "t1"}}}}, std::nullopt},
        {{{"code", 402}, {"msg", "Out of credits"}}, TarvikMediaFailure::refused(402, "Out of credits")},
        {{{"code", 403}, {"msg", 7}, {"message", "Forbidden"}}, TarvikMediaFailure::refused(403, "Forbidden")},
        {{{"code", 500}}, TarvikMediaFailure::refused(500, "refused")},
        {{{"code", 429.0}, {"msg", "Slow down"}}, TarvikMediaFailure::refused(429, "Slow down")},
        {{{"code", "500"}, {"msg", "a text code is not a code"}}, std::nullopt},
    };
    for (const Case& entry : cases) {
        if (!entry.refusal) {
            EXPECT_NO_THROW(TarvikKieWire::checkBody(entry.reply)) << entry.reply;
            continue;
        }
        EXPECT_EQ(errorOf<TarvikMediaFailure>([&] { TarvikKieWire::checkBody(entry.reply); }), entry.refusal)
            << entry.reply;
    }
}

TEST(KieWire, TaskIDsComeFromTheTaskIdTextBeforeTheIdAndNeverEmpty)
{
    // An empty taskId is still text, so it ends the search with nothing and does not fall back to
    // "i1". A taskId of 12 is not text, so there the id is used. Without a data object the top
    // level is read.
    const std::vector<std::pair<Json, std::optional<std::string>>> cases{
        {{{"code", 200}, {"data", {{"taskId", "t1"}, {"id", "i1"}}}}, "t1"},
        {{{"data", {{"taskId", ""}, {"id", "i1"}}}}, std::nullopt},
        {{{"data", {{"id", "i1"}}}}, "i1"},
        {{{"data", {{"taskId", 12}, {"id", "i1"}}}}, "i1"},
        {{{"taskId", "top"}}, "top"},
        {{{"data", "not an object"}, {"taskId", "top"}}, "top"},
        {{{"data", Json::object()}}, std::nullopt},
    };
    for (const auto& [reply, expected] : cases)
        EXPECT_EQ(TarvikKieWire::taskID(reply), expected) << reply;
}

TEST(KieWire, StatesReadAsDoneFailedOrWorking)
{
    // States match whatever their case. "text_success" is only a step on the way, so matching on
    // the ending would finish a job too early, whereas failure is recognised inside longer names
    // such as "GENERATE_AUDIO_FAILED". The reason comes from failMsg before error, and from
    // failCode when neither is there; a failMsg that is not text is passed over.
    const std::vector<std::pair<Json, Progress>> cases{
        {{{"data", {{"state", "SUCCESS"}}}}, Progress::done({})},
        {{{"data", {{"status", "Completed"}}}}, Progress::done({})},
        {{{"data", {{"state", 3}, {"status", "done"}}}}, Progress::done({})},
        {{{"data", {{"state", "text_success"}}}}, Progress::working()},
        {{{"data", {{"state", "generating"}}}}, Progress::working()},
        {{{"data", Json::object()}}, Progress::working()},
        {{{"data", {{"state", "Failed"}, {"failMsg", "nsfw"}, {"error", "later"}}}}, Progress::failed("nsfw")},
        {{{"data", {{"status", "GENERATE_AUDIO_FAILED"}, {"error", "busy"}}}}, Progress::failed("busy")},
        {{{"data", {{"state", "create_task_error"}, {"failCode", "501"}}}}, Progress::failed("501")},
        {{{"data", {{"state", "Failed"}, {"failMsg", 42}}}}, Progress::failed("failed")},
    };
    for (const auto& [reply, expected] : cases)
        EXPECT_EQ(TarvikKieWire::progress(reply, TarvikMediaKind::image), expected) << reply;
}

TEST(KieWire, LinksAreGatheredOnceInOrderAndOnlyWhenTheyStartWithHttp)
{
    // resultJson is JSON held as text and has to be parsed a second time. It gives the first two
    // links, resultUrl repeats one of them and is dropped, and images adds two more. The last
    // three fields add nothing, as none begins with lowercase "http".
    const Json payload = {
        {"resultJson", tarvik::json::dump({{"resultUrls", {"https://a/1.png", "https://a/2.png"}}})},
        {"resultUrl", "https://a/1.png"},
        {"images", Json::array({{{"url", "https://a/3.png"}}, {{"resultUrl", "https://a/4.png"}}})},
        {"videoUrl", "HTTPS://a/loud.mp4"},
        {"imageUrl", "/relative.png"},
        {"url", ""},
    };
    EXPECT_EQ(TarvikKieWire::urls(payload, TarvikMediaKind::image),
              (std::vector<std::string>{"https://a/1.png", "https://a/2.png", "https://a/3.png", "https://a/4.png"}));
    // Broken inner JSON counts as no links and does not throw.
    EXPECT_TRUE(TarvikKieWire::urls({{"resultJson", "{not json"}}, TarvikMediaKind::image).empty());

    // One track can give two links, the audio before the stream, and both come ahead of the next
    // track's.
    const Json music = {
        {"response",
         {{"sunoData", Json::array({{{"audioUrl", "https://m/1.mp3"}, {"streamAudioUrl", "https://m/1s"}},
                                    {{"audioUrl", "https://m/2.mp3"}}})}}}};
    EXPECT_EQ(TarvikKieWire::urls(music, TarvikMediaKind::audio),
              (std::vector<std::string>{"https://m/1.mp3", "https://m/1s", "https://m/2.mp3"}));
    // The kind decides where links are looked for, so the same reply holds none for an image.
    EXPECT_TRUE(TarvikKieWire::urls(music, TarvikMediaKind::image).empty());
}

TEST(KieWire, BodiesCarryOptionsAsTextAndMusicIsInstrumentalOnlyForExactlyTrue)
{
    // Options are laid over the prompt, so an option of that name wins, and "5" stays text.
    EXPECT_EQ(TarvikKieWire::jobsBody("m", "a cat", {{"aspect", "16:9"}, {"duration", "5"}, {"prompt", "override"}}),
              (Json{{"model", "m"}, {"input", {{"prompt", "override"}, {"aspect", "16:9"}, {"duration", "5"}}}}));
    for (const auto& [option, instrumental] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"true", true}, {"True", false}, {"1", false}, {std::nullopt, false}}) {
        // The aspect is there to show that music bodies leave it out: the whole body is compared,
        // so an extra field would fail.
        std::map<std::string, std::string> options{{"aspect", "1:1"}};
        if (option)
            options["instrumental"] = *option;
        EXPECT_EQ(TarvikKieWire::musicBody("V5", "calm piano", options, "https://site/"),
                  (Json{{"prompt", "calm piano"},
                        {"customMode", false},
                        {"instrumental", instrumental},
                        {"model", "V5"},
                        {"callBackUrl", "https://site/"}}))
            << option.value_or("(none)");
    }
}

TEST(MediaRecords, AnArtifactReadsBackEqualAndAnUnknownKindFailsTheRead)
{
    // The quarter second checks that fractions survive the round trip; it is exact in binary, so
    // equality is a fair test.
    const TarvikMediaArtifact artifact{*tarvik::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                                       TarvikMediaKind::model3d,
                                       "https://a/1.glb",
                                       "a chair",
                                       "m",
                                       tarvik::Date{786'000'000.25}};
    const Json written = tarvik::json::encode(artifact);
    EXPECT_EQ(written.at("kind"), "model3d");
    EXPECT_EQ(tarvik::json::decode<TarvikMediaArtifact>(written), artifact);
    // Each fault is made in a fresh copy of the good record, so that one field alone causes the
    // throw.
    Json wrongKind = written;
    wrongKind["kind"] = "object3d";
    EXPECT_THROW(tarvik::json::decode<TarvikMediaArtifact>(wrongKind), tarvik::json::DecodeError);
    Json missing = written;
    missing.erase("model");
    EXPECT_THROW(tarvik::json::decode<TarvikMediaArtifact>(missing), tarvik::json::DecodeError);

    // Names match whole and by case, with no near matches.
    EXPECT_FALSE(tarvik::enumFromRawName<TarvikMediaKind>("Image"));
    EXPECT_FALSE(tarvik::enumFromRawName<TarvikMediaKind>("3d"));
    EXPECT_EQ(tarvik::enumFromRawName<TarvikMediaKind>("model3d"), TarvikMediaKind::model3d);
    // The message takes part in equality; otherwise the refusal rows above would pass with the
    // wrong text.
    EXPECT_NE(TarvikMediaFailure::refused(402, "a"), TarvikMediaFailure::refused(402, "b"));
    EXPECT_TRUE(TarvikMediaFailure::transport("HTTP 502").isTransient());
    EXPECT_FALSE(TarvikMediaFailure::timedOut(300).isTransient());
}

} // namespace kieWireTests
