/*
 * Checks how a link's kind is read from its address, how seconds become clock text, and how
 * playback and the audio and video views drive a player. A fake factory is installed as the shared
 * one, so players requested by the code under test land in its made list. The test then sets
 * position, length or failure by hand and calls fire() to run the time callbacks. In the view
 * tests a host.frame() follows such a change before the screen is read. The fakes come before the
 * playback or host in each test, so the shared factory is in place first and reset last.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Tools/AudioPlayerView.hpp"
#include "TarvikUI/Tools/MediaKind.hpp"
#include "TarvikUI/Tools/MediaPlayback.hpp"
#include "TarvikUI/Tools/VideoPlayerView.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace tarvik::views;

namespace media_player_test {

// A player that does what the test says: its position, length and failure are set by hand and
// its time callbacks run when the test fires them.
struct FakePlayer final : MediaPlayer {
    std::string url;
    double position = 0;
    // NaN means the length is not known yet. Progress stays 0 and seeks do nothing until a test
    // sets a finite value.
    double length = std::numeric_limits<double>::quiet_NaN();
    bool broken = false;
    bool playing = false;
    std::vector<double> seeks;
    std::map<int, std::function<void(double)>> observers;
    // Raised before use, so the first token is 1 and no token is given out twice. Removing an old
    // token therefore cannot take away a newer observer.
    int lastToken = 0;

    void play() override { playing = true; }
    void pause() override { playing = false; }
    void seek(double seconds) override
    {
        // Keeps the history for the tests and also moves the position, so a later fire() reports
        // the place that was sought.
        seeks.push_back(seconds);
        position = seconds;
    }
    double currentTime() const override { return position; }
    double duration() const override { return length; }
    bool failed() const override { return broken; }
    int addPeriodicTimeObserver(double interval, std::function<void(double)> callback) override
    {
        // Checked here, so a test that starts playback also fixes the callback interval at 0.2
        // seconds.
        EXPECT_EQ(interval, 0.2);
        observers[++lastToken] = std::move(callback);
        return lastToken;
    }
    void removeTimeObserver(int token) override { observers.erase(token); }
    std::optional<LoadedImage> currentFrame() const override { return std::nullopt; }
    // The callback is dropped and currentFrame() gives nothing, so the video view has to work here
    // without a picture.
    void setFrameCallback(std::function<void()>) override {}

    void fire()
    {
        // Walks over a copy of the map, because a callback may remove its own observer. On the
        // live map that would destroy the function while it runs and break the iteration. An
        // observer removed during the round is still called once from the copy.
        for (auto& [token, callback] : std::map(observers))
            callback(position);
    }
};

struct FakeFactory final : MediaPlayerFactory {
    // Shares ownership of the players, so a test can still inspect one after the playback or view
    // has let go of it.
    std::vector<std::shared_ptr<FakePlayer>> made;
    std::shared_ptr<MediaPlayer> make(const std::string& url, Content) override
    {
        made.push_back(std::make_shared<FakePlayer>());
        made.back()->url = url;
        return made.back();
    }
};

// Swaps the process-wide factory for the length of a test. The destructor also runs when an ASSERT
// leaves the test early, so the fake does not reach the next test.
struct UsingFakePlayers {
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    UsingFakePlayers() { MediaPlayerFactory::setShared(factory); }
    ~UsingFakePlayers() { MediaPlayerFactory::setShared(nullptr); }
};

// Visibility kept outside the views, so a test can take a player view off the screen and bring it
// back. The views below hold a plain pointer to it, so it must outlive the host and is declared
// before it.
struct Shown {
    Tracked<bool> visible{true};
};

struct ShownAudio {
    Shown* shown;
    View body() const { return If(shown->visible.get(), View(TarvikAudioPlayerView("https://x.test/song.mp3"))); }
};

struct ShownVideo {
    Shown* shown;
    View body() const { return If(shown->visible.get(), View(TarvikVideoPlayerView("https://x.test/clip.mp4"))); }
};

} // namespace media_player_test

using namespace media_player_test;

// The cases expect letter case, query and fragment to be ignored, so "Song.MP3?x=1" is audio. The
// extension is taken from the end of the path: "archive.tar.gz" goes by "gz", and in
// "dir.mp3/file" the dot belongs to a folder and does not count.
TEST(MediaKind, IsDecidedByTheExtensionAlone)
{
    const struct {
        const char* url;
        TarvikLinkedFileKind kind;
    } cases[] = {
        {"https://x.test/Song.MP3?x=1", TarvikLinkedFileKind::audio},
        {"https://x.test/a/clip.webm#t=3", TarvikLinkedFileKind::video},
        {"https://x.test/photo.HEIC", TarvikLinkedFileKind::image},
        {"https://x.test/archive.tar.gz", TarvikLinkedFileKind::other},
        {"https://x.test/noextension", TarvikLinkedFileKind::other},
        {"https://x.test/model.glb", TarvikLinkedFileKind::other},
        {"https://x.test/dir.mp3/file", TarvikLinkedFileKind::other},
        {"https://x.test/?file=a.mp3", TarvikLinkedFileKind::other},
        {"https://x.test/trailing.", TarvikLinkedFileKind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvik::linkedFileKind(c.url), c.kind) << c.url;
}

// Rounding comes before the split into minutes: 59.5 becomes 60 and so "1:00", not "0:60". There
// is no hour field, so 3725 seconds, which is 62 times 60 plus 5, reads "62:05". NaN, infinity and
// negative values give "0:00".
TEST(MediaKind, ClockRoundsHalvesAwayAndCountsMinutesOn)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{std::nan(""), "0:00"}, {-5, "0:00"},   {0, "0:00"},     {0.49, "0:00"},  {0.5, "0:01"},
                 {59.5, "1:00"},         {65.4, "1:05"}, {3600, "60:00"}, {3725, "62:05"}, {INFINITY, "0:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(tarvik::minutesAndSeconds(c.seconds), c.text) << c.seconds;
}

// One run through the states in order. The steps build on each other: the length of 60 set midway
// is still expected after the end and after the infinite length.
TEST(MediaPlayback, MovesThroughItsStates)
{
    const UsingFakePlayers fakes;
    TarvikMediaPlayback playback("https://x.test/a.mp3", TarvikMediaPlayback::Content::audio);

    // Idle: a seek before the first play does nothing and makes no player.
    playback.seek(0.5);
    EXPECT_TRUE(fakes.factory->made.empty());

    playback.toggle(); // playing
    ASSERT_EQ(fakes.factory->made.size(), 1u);
    // A shared pointer of the test's own, needed because teardown() drops the one in the playback
    // and the checks after it look at the player.
    const auto player = fakes.factory->made[0];
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(playback.playing);

    // The length is not known yet: the progress stays 0 and seeks do nothing.
    player->position = 3;
    player->fire();
    EXPECT_EQ(playback.progress, 0);
    playback.seek(0.5);
    EXPECT_TRUE(player->seeks.empty());

    player->length = 60;
    player->fire();
    // Position 3 of length 60 gives 0.05.
    EXPECT_DOUBLE_EQ(playback.progress, 0.05);
    EXPECT_EQ(playback.duration, 60);

    // Seeks are clamped to the item.
    for (const auto& [fraction, expected] : std::vector<std::pair<double, double>>{{-1, 0}, {2, 60}, {0.25, 15}}) {
        // The fraction is held to the range 0 to 1 and multiplied by the length of 60, so -1 seeks
        // to 0, 2 seeks to 60 and 0.25 seeks to 15.
        playback.seek(fraction);
        EXPECT_EQ(player->seeks.back(), expected);
    }
    EXPECT_TRUE(playback.playing);

    playback.toggle(); // paused
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(playback.playing);

    playback.toggle();
    // One second past the length: progress must stop at 1 rather than reach 61/60, and passing the
    // end must clear the playing flag.
    player->position = 61;
    player->fire(); // ended
    EXPECT_EQ(playback.progress, 1);
    EXPECT_FALSE(playback.playing);

    // A later infinite length (a live stream) keeps the last one.
    player->length = INFINITY;
    player->fire();
    EXPECT_EQ(playback.duration, 60);

    // The player breaks while playback is stopped. Once play is pressed and the observer has run,
    // the playback must report the failure and no longer count as playing.
    player->broken = true;
    playback.toggle();
    player->fire(); // failed
    EXPECT_TRUE(playback.failed);
    EXPECT_FALSE(playback.playing);

    // Teardown has to remove the observer, pause the player and release it. A callback left behind
    // could run after the playback is gone.
    playback.teardown();
    EXPECT_TRUE(player->observers.empty());
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(playback.player);
    EXPECT_TRUE(playback.failed) << "a failure lasts for the view's life";
}

TEST(AudioPlayerView, PlaysPausesAndReleasesThePlayerWhenItLeaves)
{
    const UsingFakePlayers fakes;
    Shown shown;
    TestHost host(View(ShownAudio{&shown}), {360, 120});
    EXPECT_TRUE(fakes.factory->made.empty()) << "nothing loads before play";
    // Both clocks, elapsed time and length, read zero while there is no player to ask.
    EXPECT_EQ(host.findAll(text("0:00")).size(), 2u);

    host.find(label(TarvikL10n::s("media.play"))).tap();
    ASSERT_EQ(fakes.factory->made.size(), 1u);
    const auto player = fakes.factory->made[0];
    player->length = 125;
    player->position = 30;
    player->fire();
    // Lets the view take up the values delivered by fire(): 30 seconds shows as "0:30" and 125 as
    // "2:05".
    host.frame();
    EXPECT_TRUE(host.contains(text("0:30")));
    EXPECT_TRUE(host.contains(text("2:05")));
    EXPECT_TRUE(host.contains(label(TarvikL10n::s("media.pause"))));

    // A tap at the bar's far end seeks to the end.
    const Rect bar = host.find(label(TarvikL10n::s("media.seek"))).frame();
    // Taps 0.01 inside the right edge so that the point is still on the bar. The fraction is then
    // slightly below 1, which is why the seek is compared with 125 within half a second.
    host.tap({bar.maxX() - 0.01, bar.y + bar.height / 2});
    ASSERT_FALSE(player->seeks.empty());
    EXPECT_NEAR(player->seeks.back(), 125, 0.5);

    shown.visible.set(false);
    host.frame();
    EXPECT_FALSE(player->playing);
    EXPECT_TRUE(player->observers.empty());

    // The failed state disables the button and says so.
    shown.visible.set(true);
    host.frame();
    host.find(label(TarvikL10n::s("media.play"))).tap();
    // The view that comes back starts afresh: it makes a second player on play instead of taking
    // up the released one.
    ASSERT_EQ(fakes.factory->made.size(), 2u);
    fakes.factory->made[1]->broken = true;
    fakes.factory->made[1]->fire();
    host.frame();
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("media.unavailable"))));
    EXPECT_FALSE(host.find(label(TarvikL10n::s("media.play"))).isEnabled());
}

TEST(VideoPlayerView, MakesOnePlayerAndNeverStartsByItself)
{
    const UsingFakePlayers fakes;
    Shown shown;
    TestHost host(View(ShownVideo{&shown}), {400, 400});
    // Unlike the audio view, the video view has its player as soon as it is on screen, before play
    // is tapped.
    ASSERT_EQ(fakes.factory->made.size(), 1u);
    EXPECT_FALSE(fakes.factory->made[0]->playing);
    host.find(label(TarvikL10n::s("media.play"))).tap();
    EXPECT_TRUE(fakes.factory->made[0]->playing);
    shown.visible.set(false);
    host.frame();
    EXPECT_FALSE(fakes.factory->made[0]->playing);
}
