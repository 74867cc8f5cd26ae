/*
 * Exercises how views keep state, observe model fields and read the environment, using small views
 * whose text exposes the value under test. Taps and model assignments trigger new evaluations,
 * after which the tests look for the new text or read counters that the views bump through
 * pointers. State follows a view's identity, tracked fields wake the views that read them, and
 * environment values reach a subtree from its ancestors or from the host.
 */
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace tarvik::views;

namespace {

// Shows its name and count, as in "a:2", so a test can read the state from the text. The state
// belongs to the view's identity and not to this struct, which is created anew whenever its parent
// is evaluated.
struct Counter {
    std::string name;
    View body(ViewContext& ctx) const
    {
        auto count = ctx.state<int>("count", 0);
        // The action holds a copy of the state handle, and setting through the copy still reaches
        // the stored count.
        return Button([count] { count.set(count.get() + 1); }, Text(name + ":" + std::to_string(count.get()))).id(name);
    }
};

// Reading a field with get inside a body ties that view to that field; the fields are tracked
// separately.
struct Model {
    Tracked<int> score{0};
    Tracked<std::vector<std::string>> names{std::vector<std::string>{}};
    Tracked<bool> flag{false};
};

// The counter is reached through a pointer because the view is a value: copies of it all have to
// add to the same number.
struct ScoreView {
    Model* model;
    int* evaluations;
    View body() const
    {
        ++*evaluations;
        return Text("score " + std::to_string(model->score.get()));
    }
};

struct AppNameKey {
    using Value = std::string;
    // Used where no ancestor has set the key.
    static Value defaultValue() { return "default"; }
};

struct ShowsKey {
    View body(ViewContext& ctx) const { return Text(ctx.env<AppNameKey>()); }
};

struct Settings {
    std::string name;
    bool enabled = false;
    bool operator==(const Settings&) const = default;
};

} // namespace

TEST(State, LivesWithItsIdentityAndResetsWhenRecreated)
{
    Model model;
    struct Root {
        Model* model;
        View body() const
        {
            // Reading the flag here makes the root evaluate again when it changes, which removes
            // or restores the first counter.
            bool shown = !model->flag.get();
            return VStack({If(shown, Counter{"a"}), Counter{"b"}});
        }
    };
    TestHost host(Root{&model});
    // Every tap changes the label, so the next lookup has to use the new text: a:0, then a:1.
    host.find(text("a:0")).tap();
    host.find(text("a:1")).tap();
    host.find(text("b:0")).tap();
    EXPECT_TRUE(host.contains(text("a:2")));
    EXPECT_TRUE(host.contains(text("b:1")));

    model.flag = true; // the counter's identity goes away...
    EXPECT_FALSE(host.contains(textContaining("a:")));
    model.flag = false; // ...and comes back as a new view with fresh state
    EXPECT_TRUE(host.contains(text("a:0")));
    // The second counter was there throughout, so its sibling's leaving and returning must not
    // disturb its count.
    EXPECT_TRUE(host.contains(text("b:1")));
}

TEST(State, ALazyFirstValueIsFoundOnlyWhenTheStorageIsMade)
{
    struct Lazy {
        int* lookups;
        View body(ViewContext& ctx) const
        {
            // The first lookup gives 10 and a second would give 20, so a repeated lookup would
            // show in the displayed number as well as in the counter.
            auto count = ctx.lazyState<int>("count", [this] { return ++*lookups * 10; });
            return Button([count] { count.set(count.get() + 1); }, Text("n:" + std::to_string(count.get())));
        }
    };
    int lookups = 0;
    TestHost host(Lazy{&lookups});
    host.find(text("n:10")).tap();
    host.find(text("n:11")).tap();
    EXPECT_TRUE(host.contains(text("n:12")));
    EXPECT_EQ(lookups, 1) << "the body ran three times; the first value was looked up once";
}

namespace {
// A button that compares by its box alone, so it is kept across its parent's evaluations; it says
// what the box holds when pressed.
struct LatestReader {
    std::shared_ptr<const std::string> box;
    std::shared_ptr<std::vector<std::string>> said;
    int* evaluations;
    // The log and the counter are left out of the comparison, and the box is compared by address,
    // so new text inside the same box leaves the view equal to its predecessor.
    friend bool operator==(const LatestReader& left, const LatestReader& right) { return left.box == right.box; }
    View body() const
    {
        ++*evaluations;
        // The action captures the box and not its string, so it reads whatever the box holds at
        // the moment of the press.
        return Button([box = box, said = said] { said->push_back(*box); }, Text("say"));
    }
};
} // namespace

TEST(State, TheLatestValueReachesAKeptChildWithoutEvaluatingIt)
{
    struct Parent {
        std::shared_ptr<std::vector<std::string>> said;
        int* evaluations;
        View body(ViewContext& ctx) const
        {
            auto round = ctx.state<int>("round", 1);
            const std::string value = "round " + std::to_string(round.get());
            // The box has to be the same on each evaluation, with the new value written into it; a
            // fresh box would make the child unequal and evaluate it again.
            return VStack({Button([round] { round.set(round.get() + 1); }, Text("next")),
                           View(LatestReader{ctx.latest("value", value), said, evaluations})});
        }
    };
    auto said = std::make_shared<std::vector<std::string>>();
    int evaluations = 0;
    TestHost host(Parent{said, &evaluations});
    host.find(text("say")).tap();
    host.find(text("next")).tap();
    host.find(text("next")).tap();
    // The child's body last ran in round 1, so saying "round 3" proves that the value arrived
    // through the box.
    host.find(text("say")).tap();
    EXPECT_EQ(*said, (std::vector<std::string>{"round 1", "round 3"}));
    EXPECT_EQ(evaluations, 1) << "one box for the view's life, so the child was kept";
}

TEST(State, ExplicitIdsKeepStateWhenRowsMove)
{
    Model model;
    model.names = std::vector<std::string>{"x", "y", "z"};
    struct List {
        Model* model;
        View body() const
        {
            // The name serves as the row's id, so a row's count goes with the name and not with
            // its position.
            return VStack({ForEach(
                model->names.get(), [](const std::string& n) { return n; },
                [](const std::string& n) -> View { return Counter{n}; })});
        }
    };
    TestHost host(List{&model});
    host.find(text("y:0")).tap();
    // The first row goes and the last moves to the front. Matching by position would give z the
    // place, and any state, that belonged to x.
    model.names = std::vector<std::string>{"z", "y"};
    EXPECT_TRUE(host.contains(text("y:1")));
    EXPECT_TRUE(host.contains(text("z:0")));
    EXPECT_FALSE(host.contains(textContaining("x:")));
    // The rows also have to be laid out in the new order, not just keep their counts.
    EXPECT_LT(host.find(text("z:0")).frame().y, host.find(text("y:1")).frame().y);
}

// Rows given one id apart from each other keep their own state, in a short list and in one long
// enough to be matched through a table.
TEST(State, RowsSharingAnIdKeepTheirOwnStateAcrossEvaluations)
{
    // The test runs once with just the three rows below and once with 17 filler rows added, to
    // reach both ways of matching.
    for (const std::size_t length : {3u, 20u}) {
        struct Row {
            std::string id;
            std::string label;
            bool operator==(const Row&) const = default;
        };
        struct List {
            Tracked<std::vector<Row>>* rows;
            View body() const
            {
                return VStack({ForEach(
                    rows->get(), [](const Row& row) { return row.id; },
                    [](const Row& row) -> View { return Counter{row.label}; })});
            }
        };
        // The first and third rows share an id with another row between them, so the id alone
        // can't tell their counts apart.
        std::vector<Row> rows{{"a", "first"}, {"b", "second"}, {"a", "third"}};
        for (std::size_t filler = rows.size(); filler < length; ++filler)
            rows.push_back({"f" + std::to_string(filler), "filler" + std::to_string(filler)});
        Tracked<std::vector<Row>> tracked{rows};
        TestHost host(List{&tracked});
        host.find(text("third:0")).tap();
        host.find(text("third:1")).tap();
        host.find(text("first:0")).tap();
        // The label is not part of the id, so the renamed row keeps its state, a count of 0.
        rows[1].label = "renamed"; // the same ids in the same order
        tracked = rows;
        EXPECT_TRUE(host.contains(text("first:1"))) << length;
        EXPECT_TRUE(host.contains(text("renamed:0"))) << length;
        EXPECT_TRUE(host.contains(text("third:2"))) << length;
        // The new row is the third with this id. The two earlier ones must keep 1 and 2, and it
        // must start at 0 without taking over either count.
        rows.push_back({"a", "fourth"}); // one more row, sharing the id again
        tracked = rows;
        EXPECT_TRUE(host.contains(text("first:1"))) << length;
        EXPECT_TRUE(host.contains(text("third:2"))) << length;
        EXPECT_TRUE(host.contains(text("fourth:0"))) << length;
    }
}

TEST(State, DerivedFieldBindingsWriteThroughToTheWhole)
{
    struct Form {
        View body(ViewContext& ctx) const
        {
            auto settings = ctx.state<Settings>("settings", Settings{"n", false});
            // The field binding reads and writes one member of the stored struct. Toggling it has
            // to leave the name in place, which is why the text shows both.
            auto enabled = settings.field(&Settings::enabled);
            return VStack(
                {Toggle("Enabled", enabled), Text(settings.get().name + (settings.get().enabled ? " on" : " off"))});
        }
    };
    TestHost host(Form{});
    EXPECT_TRUE(host.contains(text("n off")));
    host.find(label("Enabled")).tap();
    EXPECT_TRUE(host.contains(text("n on")));
}

// Equal assignment, changed assignment and in-place mutation are told apart by two counters: the
// assignment callback runs for all three, while the view is evaluated again for the last two.
TEST(Observation, EqualAssignmentsAreSilentAndMutationsAlwaysNotify)
{
    Model model;
    int evaluations = 0;
    int assignments = 0;
    model.score.onAssign([&] { ++assignments; });
    TestHost host(ScoreView{&model, &evaluations});
    // Later counts are relative to this, so the test doesn't depend on how many evaluations
    // building the host takes.
    int base = evaluations;

    model.score = 0; // equal whole assignment
    host.frame();
    EXPECT_EQ(evaluations, base);
    EXPECT_EQ(assignments, 1);

    model.score = 5;
    host.frame();
    EXPECT_EQ(evaluations, base + 1);
    EXPECT_TRUE(host.contains(text("score 5")));

    model.score.mutate([](int& v) { v = 5; }); // in place, same value: still a change
    host.frame();
    EXPECT_EQ(evaluations, base + 2);
    // The three are the equal assignment, the change to 5 and the mutation.
    EXPECT_EQ(assignments, 3);
}

TEST(Observation, OnlyViewsThatReadAFieldAreEvaluatedAgain)
{
    Model model;
    int scoreEvaluations = 0;
    struct Other {
        Model* model;
        int* evaluations;
        View body() const
        {
            ++*evaluations;
            return Text(model->flag.get() ? "flag" : "no flag");
        }
    };
    int otherEvaluations = 0;
    // The two views sit side by side and read different fields of one model, so evaluating both
    // after a single change would show in the counters.
    TestHost host(VStack({ScoreView{&model, &scoreEvaluations}, Other{&model, &otherEvaluations}}));
    int before = scoreEvaluations;
    model.flag = true;
    host.frame();
    EXPECT_EQ(scoreEvaluations, before);
    // One evaluation when the host was built and one for the changed flag.
    EXPECT_EQ(otherEvaluations, 2);
    EXPECT_TRUE(host.contains(text("flag")));
}

TEST(Environment, KeysHaveDefaultsAndSubtreesOverrideThem)
{
    // The inner override covers just the second child, so its sibling still shows the default; the
    // key set on the whole stack is a different one and must not affect either text.
    TestHost host(
        VStack({ShowsKey{}, View(ShowsKey{}).environment<AppNameKey>("inner")}).environment<ReduceMotionKey>(true));
    EXPECT_TRUE(host.contains(text("default")));
    EXPECT_TRUE(host.contains(text("inner")));

    struct Reads {
        View body(ViewContext& ctx) const
        {
            return Text(std::string(ctx.env<ReduceMotionKey>() ? "reduced" : "full") + " " +
                        (ctx.env<ColorSchemeKey>() == ColorScheme::dark ? "dark" : "light"));
        }
    };
    // One value comes from a modifier on the view and the other from the environment given to the
    // host; both have to arrive together.
    TestHost themed(View(Reads{}).environment<ReduceMotionKey>(true), {100, 100},
                    EnvironmentValues().with<ColorSchemeKey>(ColorScheme::dark));
    EXPECT_TRUE(themed.contains(text("reduced dark")));

    // The text size: the accessibility sizes begin above the largest standard one.
    struct ReadsTextSize {
        View body(ViewContext& ctx) const
        {
            return Text(isAccessibilitySize(ctx.env<DynamicTypeSizeKey>()) ? "accessibility" : "standard");
        }
    };
    EXPECT_TRUE(TestHost(View(ReadsTextSize{})).contains(text("standard")));
    // The first two sizes sit on either side of the boundary, and the last is well beyond it.
    for (const auto& [size, shown] :
         {std::pair{DynamicTypeSize::xxxLarge, "standard"}, std::pair{DynamicTypeSize::accessibility1, "accessibility"},
          std::pair{DynamicTypeSize::accessibility5, "accessibility"}})
        EXPECT_TRUE(TestHost(View(ReadsTextSize{}).environment<DynamicTypeSizeKey>(size)).contains(text(shown)));
}

// A view kept by something the environment holds, as a navigation stack keeps its screens' toolbar
// items: once the host is gone, both go with it.
TEST(Environment, AViewKeptByAnEnvironmentValueDoesNotKeepItAlive)
{
    // Holds a finished view, so an environment value can own something that is itself shown under
    // that environment.
    struct Keeper {
        View shown = VStack({Text("kept"), Text("beside it")});
    };
    struct KeeperKey {
        using Value = std::shared_ptr<const Keeper>;
        static Value defaultValue() { return nullptr; }
    };
    struct ShowsKept {
        // The key's default is null and is dereferenced here, so this view needs a keeper set
        // above it.
        View body(ViewContext& ctx) const { return ctx.env<KeeperKey>()->shown; }
    };
    // Watches the keeper without owning it, so it can tell when the last owner has gone.
    std::weak_ptr<const Keeper> left;
    {
        // Both the local pointer and the host end with this block; after it, just a leftover cycle
        // could keep the keeper alive.
        auto keeper = std::make_shared<const Keeper>();
        left = keeper;
        TestHost host(View(ShowsKept{}).environment<KeeperKey>(keeper), {200, 100});
        EXPECT_TRUE(host.contains(text("kept")));
        // Drawing makes the kept texts go through measuring and layout, which is when they could
        // take hold of the environment.
        host.render();
    }
    // The cycle to rule out runs from the environment to the keeper, to its view, to the text's
    // measurements and back to the environment.
    EXPECT_TRUE(left.expired()) << "the kept text's measurements hold the environment that holds it";
}
