#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

struct Page {
    std::string id;
};

struct Screen {
    std::vector<std::string>* log;
    View body(ViewContext& ctx) const {
        auto sheet = ctx.state<bool>("sheet", false);
        auto popover = ctx.state<bool>("popover", false);
        auto alert = ctx.state<bool>("alert", false);
        auto page = ctx.state<std::optional<Page>>("page", std::nullopt);
        auto* out = log;
        return VStack({Button("Open sheet", [sheet] { sheet.set(true); }),
                       Button("Open popover", [popover] { popover.set(true); })
                           .popover(popover, [] { return Text("Popover body").padding(); }),
                       Button("Ask", [alert] { alert.set(true); }),
                       Button("Page a", [page] { page.set(Page{"a"}); }),
                       Button("Page b", [page] { page.set(Page{"b"}); }),
                       Text(std::string("flags ") + (sheet.get() ? "S" : "-") + (popover.get() ? "P" : "-") +
                            (alert.get() ? "A" : "-") + (page.get() ? page.get()->id : "-"))})
            .frame({.width = 600, .height = 400})
            .sheet(sheet, [sheet] { return VStack({Text("Sheet body"), Button("Done", [sheet] { sheet.set(false); })}).padding(); })
            .sheet<Page>(page, [](const Page& p) { return p.id; },
                         [](const Page& p) -> View {
                             struct PageView {
                                 std::string id;
                                 View body(ViewContext& ctx) const {
                                     auto visits = ctx.state<int>("visits", 0);
                                     return Button([visits] { visits.set(visits.get() + 1); },
                                                   Text("page " + id + " " + std::to_string(visits.get())));
                                 }
                             };
                             return PageView{p.id};
                         })
            .alert("Run this on your Mac?", alert,
                   {AlertButton{"Run it", ButtonRole::none, [out] { out->push_back("yes"); }},
                    AlertButton{"Don't", ButtonRole::cancel, [out] { out->push_back("no"); }}},
                   "reason\n\ncommand");
    }
};

} // namespace

TEST(Presentation, SheetsShowWhileTheirFlagIsSetAndEscapeWritesItBack) {
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Open sheet")).tap();
    EXPECT_TRUE(host.contains(text("Sheet body")));
    EXPECT_TRUE(host.contains(text("flags S---")));
    host.tap({5, 5}); // sheets are modal: the click behind does nothing
    EXPECT_TRUE(host.contains(text("Sheet body")));
    host.press(Key::escape);
    EXPECT_FALSE(host.contains(text("Sheet body")));
    EXPECT_TRUE(host.contains(text("flags ----")));
}

TEST(Presentation, ItemSheetsAreIdentifiedByTheirItem) {
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Page a")).tap();
    host.find(text("page a 0")).tap();
    EXPECT_TRUE(host.contains(text("page a 1")));
    host.press(Key::escape);
    EXPECT_TRUE(host.contains(text("flags ----")));
    host.find(text("Page a")).tap();
    EXPECT_TRUE(host.contains(text("page a 0"))); // a new presentation starts fresh
    host.press(Key::escape);
    host.find(text("Page b")).tap();
    EXPECT_TRUE(host.contains(text("page b 0")));
}

TEST(Presentation, PopoversCloseOnAnOutsideClickAndClearTheirFlag) {
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Open popover")).tap();
    Rect anchor = host.find(text("Open popover")).frame();
    Rect body = host.find(text("Popover body")).frame();
    EXPECT_GE(body.y, anchor.maxY()); // hangs below its anchor
    host.tap({590, 390});
    EXPECT_FALSE(host.contains(text("Popover body")));
    EXPECT_TRUE(host.contains(text("flags ----")));
}

TEST(Presentation, AlertDismissedOtherThanByAButtonCountsAsCancel) {
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Ask")).tap();
    EXPECT_TRUE(host.contains(text("reason\n\ncommand")));
    host.find(text("Run it")).tap();
    host.find(text("Ask")).tap();
    host.press(Key::escape);
    EXPECT_EQ(log, (std::vector<std::string>{"yes", "no"}));
    EXPECT_TRUE(host.contains(text("flags ----")));
}

TEST(Presentation, FocusStateFollowsTheFocusedField) {
    struct Form {
        View body(ViewContext& ctx) const {
            auto first = ctx.state<std::string>("first");
            auto second = ctx.state<std::string>("second");
            auto focused = ctx.state<bool>("focused", false);
            return VStack({TextField("First", first).id("first"), TextField("Second", second).focused(focused).id("second"),
                           Text(focused.get() ? "second focused" : "second not focused"),
                           Button("Focus", [focused] { focused.set(true); })});
        }
    };
    TestHost host(Form{});
    EXPECT_TRUE(host.contains(text("second not focused")));
    host.find(text("Focus")).tap();
    EXPECT_TRUE(host.contains(text("second focused")));
    host.type("x");
    EXPECT_EQ(host.find(label("Second")).text(), "x");
    host.find(label("First")).tap();
    EXPECT_TRUE(host.contains(text("second not focused")));
}

TEST(Presentation, OpenPanelsComeFromTheHost) {
    struct Chooser {
        View body(ViewContext& ctx) const {
            auto chosen = ctx.state<std::string>("chosen", "none");
            auto panel = ctx.env<OpenPanelKey>();
            return VStack({Button("Choose", [panel, chosen] {
                               if (!panel) return;
                               OpenPanelOptions options;
                               options.canChooseFiles = false;
                               options.canChooseDirectories = true;
                               if (auto paths = panel(options); paths && !paths->empty()) chosen.set(paths->front());
                           }),
                           Text(chosen.get())});
        }
    };
    bool askedForFolders = false;
    auto env = EnvironmentValues().with<OpenPanelKey>([&](const OpenPanelOptions& o) -> std::optional<std::vector<std::string>> {
        askedForFolders = o.canChooseDirectories && !o.canChooseFiles;
        return std::vector<std::string>{"/tmp/project"};
    });
    TestHost host(Chooser{}, {300, 200}, env);
    host.find(text("Choose")).tap();
    EXPECT_TRUE(askedForFolders);
    EXPECT_TRUE(host.contains(text("/tmp/project")));
}
