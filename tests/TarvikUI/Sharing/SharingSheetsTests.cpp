/*
 * Drives the publish sheet and the run-on-device sheet through a TestHost, with fakes on both
 * sides of them. NameChecks plays the backend that says whether a name is free, and PublishOwner
 * plays the screen that owns the sheet, keeping the publish callback so that a test decides when
 * and how publishing ends. The pause after typing follows host.advance, while the answers to
 * checks come in through waitForPosted, so tests advance first and settle afterwards. Renders of
 * the states are written along the way, and the QR code is read back from its picture.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Sharing/QRCode.hpp"
#include "TarvikUI/Sharing/RunOnDeviceSheet.hpp"
#include "TarvikUI/Sharing/WebPublishSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace tarvik::testing {
namespace {

using views::ColorScheme;
using views::EnvironmentValues;
using views::id;
using views::TestHost;
using views::text;
using Availability = TarvikShareClient::Availability;
using Phase = TarvikWebPublishSheet::Phase;

// Reduced motion goes with the scheme, so that a render need not depend on how far an animation
// has run.
EnvironmentValues sharingScheme(ColorScheme scheme)
{
    return EnvironmentValues().with<views::ColorSchemeKey>(scheme).with<views::ReduceMotionKey>(true);
}

// Stands in for the backend's answer on whether a name is free; a name in `held` is answered only
// once it is let go (or the check is stopped).
class NameChecks {
public:
    // The returned function keeps a pointer to this object, so the object must outlive the host
    // that runs the checks; tests declare it before the host, which is then destroyed first. The
    // function can block, and a test lets a name go from its own thread, so the check has to run
    // on another one.
    std::function<Availability(const std::string&, std::stop_token)> checker()
    {
        return [this](const std::string& name, std::stop_token stop) {
            std::unique_lock lock(m_mutex);
            // Recorded before the wait, so that a test can see through asked() that a held check
            // has begun.
            m_asked.push_back(name);
            m_changed.notify_all();
            // The wait ends when the name is let go or a stop is requested, so a check that is
            // still held cannot block a stop for good. A stopped check still returns an answer,
            // which the caller has to drop.
            m_changed.wait(lock, stop, [&] { return !held.contains(name); });
            const auto found = answers.find(name);
            // A name without an entry counts as free, so tests list just the names that should
            // answer otherwise.
            return found == answers.end() ? Availability::free : found->second;
        };
    }
    void letGo(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        held.erase(name);
        m_changed.notify_all();
    }
    std::vector<std::string> asked()
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

    // Tests fill these two directly while no check is running. Once a check may be waiting, held
    // has to change through letGo(), which takes the lock and wakes the waiter.
    std::map<std::string, Availability> answers;
    std::set<std::string> held;

private:
    std::mutex m_mutex;
    // The wait that takes a stop token exists only in condition_variable_any, not in the plain
    // condition_variable.
    std::condition_variable_any m_changed;
    std::vector<std::string> m_asked;
};

// Records what the sheet hands to its owner. The sheet's callbacks capture this object's address,
// so it must stay in place and outlive the host.
struct PublishOwner {
    std::vector<std::string> published;
    // The callback of the latest publish. It is empty until a publish has begun, so a test taps
    // the button before calling it.
    std::function<void(TarvikWebPublishSheet::PublishResult)> done;
    std::vector<std::string> copied;
    std::vector<std::string> opened;
    int closed = 0;

    TarvikWebPublishSheet sheet(const std::string& documentName, NameChecks& checks)
    {
        return TarvikWebPublishSheet{
            .documentName = documentName,
            .onPublish =
                [this](const std::string& name, std::function<void(TarvikWebPublishSheet::PublishResult)> answer) {
                    published.push_back(name);
                    done = std::move(answer);
                },
            .onCopy = [this](const std::string& address) { copied.push_back(address); },
            .onOpen = [this](const std::string& address) { opened.push_back(address); },
            .onClose = [this] { ++closed; },
            .checkAvailability = checks.checker(),
        };
    }
};

bool showsLine(TestHost& host, const std::string& line)
{
    return host.contains(text(line));
}

std::optional<std::string> nameIn(TestHost& host)
{
    return host.find(views::label(TarvikL10n::s("publish.name.placeholder"))).text();
}

// The publish button, found by its label; not enabled while it says it is publishing.
bool publishEnabled(TestHost& host)
{
    const auto button = host.findIfAny(text(TarvikL10n::s("publish.action")));
    return button && button->isEnabled();
}

// Runs the answers the checks hand back until `done` holds.
bool settleChecks(TestHost& host, const std::function<bool()>& done)
{
    // At 100 rounds of up to 100 ms each, a check that never settles fails the test after about
    // ten seconds instead of hanging it.
    for (int round = 0; round < 100 && !done(); ++round)
        host.waitForPosted(std::chrono::milliseconds(100));
    return done();
}

// Replaces the name in the field by key presses, as a user would, so each step passes through the
// sheet's normalising. A name is cut at 32 characters, so 40 deletions empty the field whatever it
// held. An empty text just clears it.
void retype(TestHost& host, const std::string& typed)
{
    host.find(views::label(TarvikL10n::s("publish.name.placeholder"))).tap();
    for (std::size_t index = 0; index < 40; ++index)
        host.press(views::Key::deleteBackward);
    host.type(typed);
}

TEST(WebPublishSheet, OpensWithTheSuggestedNameAndItsProblemWithoutAskingTheBackend)
{
    const struct {
        const char* document;
        const char* name;
        std::optional<std::string> status;
        bool enabled;
    } cases[] = {
        {"Go", "my-go", std::nullopt, true},
        {"Admin", "admin", TarvikL10n::s("publish.name.reserved"), false},
    };
    for (const auto& opening : cases) {
        NameChecks checks;
        PublishOwner owner;
        TestHost host(views::View(owner.sheet(opening.document, checks)), {390, 520});
        // A second is longer than the typing pause, so a check started by opening the sheet would
        // be due by now.
        host.advance(1);
        EXPECT_EQ(nameIn(host), opening.name);
        if (opening.status)
            EXPECT_TRUE(showsLine(host, *opening.status)) << opening.document;
        else
            EXPECT_FALSE(host.contains(id("publish.status"))) << opening.document;
        EXPECT_EQ(publishEnabled(host), opening.enabled) << opening.document;
        EXPECT_TRUE(checks.asked().empty());
        host.find(id("publish.close")).tap();
        EXPECT_EQ(owner.closed, 1);
    }
}

TEST(WebPublishSheet, AsksOnceTypingPausesAndDropsAnAnswerForANameSinceChanged)
{
    NameChecks checks;
    checks.answers = {{"slow-ab", Availability::taken}, {"nobody-knows", Availability::unknown}};
    PublishOwner owner;
    TestHost host(views::View(owner.sheet("Go", checks)), {390, 520});
    retype(host, "My App");
    EXPECT_EQ(nameIn(host), "my-app") << "normalised as typed";
    EXPECT_TRUE(showsLine(host, TarvikL10n::s("publish.checking")));
    EXPECT_FALSE(publishEnabled(host)) << "not while checking";
    host.advance(0.3);
    // Gives a check that started too early the chance to show itself before the list is found
    // empty.
    host.waitForPosted(std::chrono::milliseconds(50));
    EXPECT_TRUE(checks.asked().empty()) << "0.3 s after the last keystroke";
    // Brings the total to 0.41 s since the last keystroke. The pause therefore ends after 0.3 s
    // and, as the later steps show, by 0.4 s.
    host.advance(0.11);
    // Waits for the checking line to go, not for the question to appear in asked(), because the
    // question is recorded before its answer reaches the sheet.
    ASSERT_TRUE(settleChecks(host, [&] { return !showsLine(host, TarvikL10n::s("publish.checking")); }));
    EXPECT_EQ(checks.asked(), std::vector<std::string>{"my-app"});
    EXPECT_TRUE(showsLine(host, TarvikL10n::s("publish.available", {TarvikShareClient::shareURL("my-app")})));
    EXPECT_TRUE(publishEnabled(host));

    // The answer for "slow-a" comes after "slow-ab" was typed: only the newer name's check counts.
    checks.held = {"slow-a"};
    retype(host, "slow-a");
    host.advance(0.4);
    // "my-app" was the first question, so a count of two means the check for "slow-a" is under way
    // and held when the next letter is typed.
    ASSERT_TRUE(settleChecks(host, [&] { return checks.asked().size() == 2; }));
    host.type("b");
    // "slow-a" has no entry and would answer free, while "slow-ab" is taken. The taken line below
    // can therefore come only from the newer name's check.
    checks.letGo("slow-a");
    host.advance(0.4);
    ASSERT_TRUE(settleChecks(host, [&] { return showsLine(host, TarvikL10n::s("publish.error.taken")); }));
    EXPECT_EQ(checks.asked().back(), "slow-ab");
    EXPECT_FALSE(publishEnabled(host));

    // A check that cannot be answered says so and leaves publishing to the backend's answer.
    retype(host, "nobody-knows");
    host.advance(0.4);
    ASSERT_TRUE(settleChecks(host, [&] { return showsLine(host, TarvikL10n::s("publish.error.unchecked")); }));
    EXPECT_TRUE(publishEnabled(host));

    // Clearing the field asks nothing.
    const std::size_t before = checks.asked().size();
    retype(host, "");
    host.advance(1);
    // The empty text already has a problem, being too short, and a name with a problem is not
    // worth a question.
    EXPECT_TRUE(showsLine(host, TarvikL10n::s("publish.name.short", {3})));
    EXPECT_EQ(checks.asked().size(), before);
}

TEST(WebPublishSheet, OnePublishingRunsAtATimeAndTheOwnersAnswerDecides)
{
    NameChecks checks;
    PublishOwner owner;
    TestHost host(views::View(owner.sheet("Weather", checks)), {390, 520});
    // The suggested name is valid and was not checked, so the button works at once, without a
    // pause or an answer.
    host.find(id("publish.action")).tap();
    ASSERT_EQ(owner.published, std::vector<std::string>{"weather"});
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("publish.action.working"))));
    EXPECT_FALSE(publishEnabled(host));
    retype(host, "other");
    EXPECT_EQ(nameIn(host), "weather") << "the name cannot change while publishing";
    // While publishing, the button carries another label, so it is found by that one; the tap must
    // not start a second publish.
    host.find(text(TarvikL10n::s("publish.action.working"))).tap();
    EXPECT_EQ(owner.published.size(), 1u);

    owner.done(TarvikPublishFailure("The owner's own words, kept as they are."));
    // The answer changes the sheet's state outside any input event, and a frame is needed before
    // the new content can be looked up.
    host.frame();
    EXPECT_TRUE(showsLine(host, "The owner's own words, kept as they are."));
    EXPECT_FALSE(publishEnabled(host)) << "until the name is edited";
    // Editing clears the failure but also starts a new check, so the button comes back only after
    // the pause and the answer.
    retype(host, "weather-two");
    host.advance(0.4);
    ASSERT_TRUE(settleChecks(host, [&] { return publishEnabled(host); }));
    host.find(id("publish.action")).tap();
    ASSERT_EQ(owner.published.back(), "weather-two");
    // The sheet shows, copies and opens the address exactly as the owner gave it, and does not
    // build one from the name.
    const std::string address = "https://viruviredaro.app/a/weather-two";
    owner.done(address);
    host.frame();
    EXPECT_TRUE(showsLine(host, address));
    host.find(id("publish.done.copy")).tap();
    host.find(id("publish.done.open")).tap();
    EXPECT_EQ(owner.copied, std::vector<std::string>{address});
    EXPECT_EQ(owner.opened, std::vector<std::string>{address});
}

TEST(WebPublishSheet, RendersEveryStateInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "-light";
        NameChecks checks;
        checks.answers = {{"taken-name", Availability::taken}, {"unsure-name", Availability::unknown}};
        PublishOwner owner;
        TestHost host(views::View(owner.sheet("Weather", checks)), {390, 520}, sharingScheme(scheme));
        writeRender(host, "publish-sheet-editing" + suffix);
        retype(host, "weather-app");
        // Written without advancing the time, so the sheet is still within the typing pause and
        // shows the checking line.
        writeRender(host, "publish-sheet-checking" + suffix);
        // The order matters: "unsure-name" must come last, because an unknown answer leaves the
        // publish button enabled for the tap after the loop, while "taken-name" would leave it
        // disabled.
        for (const std::string name : {"taken-name", "unsure-name"}) {
            retype(host, name);
            host.advance(0.4);
            ASSERT_TRUE(settleChecks(host, [&] { return !showsLine(host, TarvikL10n::s("publish.checking")); }));
            // The part before the hyphen names the picture: "taken-name" in the light scheme gives
            // "publish-sheet-taken-light".
            writeRender(host, "publish-sheet-" + name.substr(0, name.find('-')) + suffix);
        }
        host.find(id("publish.action")).tap();
        writeRender(host, "publish-sheet-publishing" + suffix);
        owner.done(std::string("https://viruviredaro.app/a/unsure-name"));
        host.frame();
        writeRender(host, "publish-sheet-published" + suffix);
    }
}

// A backend that serves this computer alone makes links no phone and nobody else can open: the
// sheets say so instead of offering a code to scan or promising that anyone can open the app.
TEST(SharingSheets, LinksOnlyThisComputerOpensAreSaidToBeSo)
{
    // Only loopback addresses count as this computer's own, whether written as a number, as
    // localhost or in IPv6 form. The 192.168 address is on the local network, where a phone can
    // reach it, so it keeps its code.
    const struct {
        const char* link;
        bool onlyHere;
    } cases[] = {
        {"http://127.0.0.1:54321/a/K7M2Q9XA", true},     {"http://localhost:54321/a/weather", true},
        {"http://[::1]:54321/a/weather", true},          {"https://viruviredaro.app/a/K7M2Q9XA", false},
        {"http://192.168.1.20:54321/a/K7M2Q9XA", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.link);
        TestHost run(
            views::View(TarvikRunOnDeviceSheet{"Weather", std::string(entry.link), std::nullopt, [] {}, [] {}, [] {}}),
            {390, 760});
        EXPECT_EQ(run.contains(id("run.qr")), !entry.onlyHere);
        // The link is shown as text in both cases; only the code to scan is withheld.
        EXPECT_TRUE(run.contains(text(entry.link)));
        EXPECT_TRUE(run.contains(text(TarvikL10n::s(entry.onlyHere ? "run.hint.thisComputer" : "run.hint.nodesv"))));

        NameChecks checks;
        PublishOwner owner;
        TestHost publish(views::View(owner.sheet("Weather", checks)), {390, 520});
        publish.find(id("publish.action")).tap();
        owner.done(std::string(entry.link));
        publish.frame();
        EXPECT_TRUE(
            showsLine(publish, TarvikL10n::s(entry.onlyHere ? "publish.done.body.thisComputer" : "publish.done.body")));
        // This compares pointers, not text. entry refers to an element of cases, so it holds for
        // the first row alone and each picture is written once.
        if (entry.link == cases[0].link) {
            writeRender(run, "run-on-device-this-computer");
            writeRender(publish, "publish-sheet-this-computer");
        }
    }
}

// What zbarimg reads in a picture; none when it reads nothing or is not installed.
std::optional<std::string> zbarRead(const std::string& png)
{
    // The path reaches the shell inside single quotes, so spaces in it are fine but a single quote
    // is not.
    std::FILE* pipe = ::popen(("zbarimg --quiet --raw '" + png + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    std::array<char, 512> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    // A failed scan and a missing program both end with a non-zero status, so both come back as
    // none. zbarInstalled() tells them apart.
    if (::pclose(pipe) != 0)
        return std::nullopt;
    // The program ends its output with a newline, which would make the comparison with the link
    // fail.
    while (output.ends_with('\n'))
        output.pop_back();
    return output;
}

bool zbarInstalled()
{
    // The shell's own lookup exits with 0 only if it finds the command.
    return std::system("command -v zbarimg >/dev/null 2>&1") == 0;
}

TEST(RunOnDeviceSheet, TheCodePictureIsTheLinksQRCodeReadBackModuleByModule)
{
    const std::string link = "https://viruviredaro.app/a/K7M2Q9XA?from=run";
    // The sheet takes its three callbacks by position, in the order close, open, share.
    int opens = 0;
    int shares = 0;
    int closes = 0;
    TestHost host(views::View(TarvikRunOnDeviceSheet{"Weather", link, std::nullopt, [&] { ++closes; }, [&] { ++opens; },
                                                     [&] { ++shares; }}),
                  {390, 760}, sharingScheme(ColorScheme::dark));
    EXPECT_TRUE(host.contains(text(link)));
    EXPECT_EQ(host.find(id("run.qr")).accessibility().label, TarvikL10n::s("run.qr.a11y", {"Weather"}));
    host.find(id("run.open")).tap();
    host.find(id("run.share")).tap();
    host.find(id("run.close")).tap();
    EXPECT_EQ(std::tuple(opens, shares, closes), std::tuple(1, 1, 1));

    const std::string png = renderPath("run-on-device-qr-read-back");
    // Written at two pixels per point, which is why the sampling below multiplies its coordinates
    // by 2.
    ASSERT_TRUE(host.writePng(png, 2));
    const QImage image(QString::fromStdString(png));
    const auto code = TarvikQRCode::encode(link);
    ASSERT_TRUE(code);
    const views::Rect picture = host.find(id("run.qr")).frame();
    // Repeats the sheet's layout: a 200-point square inside a 12-point margin, with whole-point
    // modules and room for two more on each side. For a code of size 33, 200 / 37 rounds down to
    // 5, the code spans 165 points, and the 17.5 left on each side rounds to 18, so it starts 30
    // points into the picture. A change to the sheet's drawing has to be made here too.
    const double module = std::floor(200.0 / (code->size + 4));
    const double left = picture.x + 12 + std::round((200 - module * code->size) / 2);
    const double top = picture.y + 12 + std::round((200 - module * code->size) / 2);
    for (int row = 0; row < code->size; ++row) {
        for (int column = 0; column < code->size; ++column) {
            // The half step aims at the middle of a module, away from its blurred edges. With a
            // module of 5 points and a start at 30, column 0 is read at 32.5 points, or pixel 65,
            // from the picture's left.
            const QColor shown = image.pixelColor(int((left + (column + 0.5) * module) * 2),
                                                  int((top + (row + 0.5) * module) * 2));
            // Qt's lightness runs from 0 to 255, so 128 splits dark from light. The host uses the
            // dark scheme, so this also shows that the code is not inverted there. The first wrong
            // module ends the test, which avoids a failure for each of the others.
            ASSERT_EQ(shown.lightness() < 128, code->isDark(row, column)) << row << ", " << column;
        }
    }
    // Only the scan is given up here. A wrong module would already have ended the test above.
    if (!zbarInstalled())
        GTEST_SKIP()
            << "zbarimg (zbar-tools) is not installed: the modules were read back, the picture was not scanned";
    EXPECT_EQ(zbarRead(png), link);
}

TEST(RunOnDeviceSheet, AFailureOutranksTheLinkAndWaitingShowsTheSpinner)
{
    const std::string failure = "The app could not be shared: the backend answered with an error that explains in "
                                "many words, over several lines, what went wrong and what to do about it.";
    // The "failed" row has both a link and a failure, which is what proves that the failure wins.
    // The text is long so that its render shows how several lines fit.
    const struct {
        const char* name;
        std::optional<std::string> link;
        std::optional<std::string> failure;
        bool showsFailure;
        bool showsLink;
    } cases[] = {
        {"preparing", std::nullopt, std::nullopt, false, false},
        {"failed", "https://viruviredaro.app/a/K7M2Q9XA", failure, true, false},
        {"link", "https://viruviredaro.app/a/K7M2Q9XA", std::nullopt, false, true},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& state : cases) {
            int opens = 0;
            TestHost host(views::View(TarvikRunOnDeviceSheet{"Weather", state.link, state.failure, [] {},
                                                             [&] { ++opens; }, [] {}}),
                          {390, 760}, sharingScheme(scheme));
            EXPECT_EQ(host.contains(id("run.failure")), state.showsFailure) << state.name;
            EXPECT_EQ(host.contains(id("run.qr")), state.showsLink) << state.name;
            // The spinner's text belongs to the time before any result, so either a link or a
            // failure removes it.
            EXPECT_EQ(host.contains(text(TarvikL10n::s("run.preparing"))), !state.link && !state.failure);
            // Opening on the device must not depend on the sharing, so it is tapped even with no
            // link or after a failure.
            host.find(id("run.open")).tap();
            EXPECT_EQ(opens, 1) << "open is offered in every state";
            if (state.showsFailure) {
                EXPECT_TRUE(host.contains(text(failure)));
            }
            writeRender(host, std::string("run-on-device-") + state.name +
                                  (scheme == ColorScheme::dark ? "-dark" : "-light"));
        }
    }
}

} // namespace
} // namespace tarvik::testing
