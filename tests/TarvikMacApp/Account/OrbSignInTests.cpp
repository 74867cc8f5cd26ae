#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikMacApp/Account/CodeField.hpp"
#include "TarvikMacApp/Account/OrbAuth.hpp"
#include "TarvikMacApp/Account/OrbSignIn.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

namespace tarvik::testing {

using views::kind;
using views::TestHost;
using views::text;
using views::View;
using Stage = TarvikOrbAuth::Stage;

// Owns the code as a screen would and shows it, so a test can read what the field left there.
struct CodeFieldOwner {
    std::shared_ptr<int> completions;

    View body(views::ViewContext& context) const
    {
        auto code = context.state<std::string>("code", "");
        return views::VStack({views::Text("code=" + code.get()),
                              View(TarvikCodeField{code, [completions = completions] { ++*completions; }, 6})});
    }
};

TEST(CodeField, KeepsOnlyNumbersUpToItsLength)
{
    const struct {
        const char* typed;
        const char* kept;
        int completions;
    } cases[] = {
        {"123 - 456", "123456", 1},
        {"123456789", "123456", 1},
        {"12a", "12", 0},
        {"\xD9\xA1\xD9\xA2"
         "3",
         "\xD9\xA1\xD9\xA2"
         "3",
         0}, // Arabic-Indic digits are numbers too
    };
    for (const auto& example : cases) {
        auto completions = std::make_shared<int>(0);
        TestHost host(View(CodeFieldOwner{completions}), {420, 120});
        host.frame();
        host.type(example.typed);
        host.frame();
        EXPECT_TRUE(host.contains(text(std::string("code=") + example.kept))) << example.typed;
        EXPECT_GE(*completions, example.completions) << example.typed;
        EXPECT_EQ(*completions > 0, example.completions > 0) << example.typed;
    }
}

class OrbSignInTest : public HostedClientFixture {
protected:
    void settle(TestHost& host)
    {
        for (int round = 0; round < 50 && auth.stage().kind == Stage::Kind::working; ++round)
            queue.waitAndDrain(std::chrono::milliseconds(200));
        host.frame();
    }

    void render(TestHost& host, const std::string& name) { writeRender(host, "sign-in-" + name); }

    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    TarvikOrbAuth auth{queue, session, clock};
};

TEST_F(OrbSignInTest, SignsInByCodeAndShowsFailuresUnderTheEmailStep)
{
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    render(host, "email");
    host.find(kind("TextField")).type(" Ada@Example.ORG");
    host.find(text("Continue")).tap();
    EXPECT_TRUE(host.contains(kind("ProgressView")));
    EXPECT_FALSE(host.contains(text("Continue"))) << "no control while a request is out";
    settle(host);
    EXPECT_TRUE(host.contains(text("ada@example.org"))) << "the address as the sign-in object stored it";
    render(host, "code");

    host.type("000000");
    host.frame();
    settle(host);
    ASSERT_EQ(auth.stage().kind, Stage::Kind::failed);
    EXPECT_TRUE(host.contains(text(auth.stage().text)));
    EXPECT_TRUE(host.contains(text("Continue"))) << "the e-mail step comes back";
    render(host, "failed");

    host.find(text("Continue")).tap();
    settle(host);
    host.find(text("Send it again")).tap();
    settle(host);
    host.type(codeFor("ada@example.org"));
    host.frame();
    settle(host);
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
}

TEST_F(OrbSignInTest, TooManyCodesStaysAtTheCodeStepWithANotice)
{
    LoopbackServer stand;
    stand.reply("/auth/v1/otp", {.status = 429, .body = R"({"msg":"slow down"})"});
    ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(kind("TextField")).type("ada@example.org");
    host.find(text("Continue")).tap();
    settle(host);
    EXPECT_TRUE(host.contains(text("Enter the code we sent to")));
    EXPECT_TRUE(host.contains(text(TarvikOrbAuth::tooManyCodes)));
    render(host, "too-many-codes");

    TarvikKeychain::set("refresh", TarvikOrbAuth::refreshAccount);
    TarvikKeychain::set("ada@example.org", TarvikOrbAuth::emailAccount);
    host.find(text("Use another address")).tap();
    host.frame();
    EXPECT_EQ(auth.stage(), Stage::signedOut());
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::refreshAccount));
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::emailAccount));
    EXPECT_EQ(host.find(kind("TextField")).text(), "ada@example.org") << "the typed address is kept";
}

TEST_F(OrbSignInTest, TheBrowserWaitCanBeCancelled)
{
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(text("Continue with Google")).tap();
    host.frame();
    EXPECT_EQ(auth.stage(), Stage::working());
    EXPECT_TRUE(host.contains(kind("ProgressView")));
    render(host, "browser");
    host.find(text("Cancel")).tap();
    host.frame();
    EXPECT_EQ(auth.stage(), Stage::signedOut());
    EXPECT_TRUE(host.contains(text("Continue with Google")));
}

} // namespace tarvik::testing
