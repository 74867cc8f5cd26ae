#include "TarvikKit/Runtime/PermissionPolicy.hpp"

#include <gtest/gtest.h>

namespace {

using Action = TarvikFileRequest::Action;
using Mode = TarvikPermissionMode;
using Verdict = TarvikPermissionVerdict;

TarvikFileRequest request(Action action, bool inside)
{
    return {tarvik::Uuid::random(), action, "src/a.c", inside, "Ada asked to edit it"};
}

TEST(PermissionPolicy, DecidesEveryActionPlaceAndModeAsTheTableSays)
{
    const Verdict allowed = Verdict::allowed();
    const Verdict ask = Verdict::ask();
    const Verdict readOnly = Verdict::refused("This agent is set to read only.");
    struct Row {
        Action action;
        bool inside;
        Verdict guided, ask, edits, readOnly;
    };
    const Row rows[] = {
        {Action::read, true, allowed, allowed, allowed, allowed},
        {Action::read, false, allowed, allowed, allowed, allowed},
        {Action::create, true, allowed, ask, ask, readOnly},
        {Action::create, false, ask, ask, ask, readOnly},
        {Action::edit, true, allowed, ask, allowed, readOnly},
        {Action::edit, false, ask, ask, ask, readOnly},
        {Action::delete_, true, ask, ask, ask, readOnly},
        {Action::delete_, false, ask, ask, ask, readOnly},
        {Action::run, true, ask, ask, ask, readOnly},
        {Action::run, false, ask, ask, ask, readOnly},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(tarvik::rawName(row.action)) + (row.inside ? " inside" : " outside"));
        const TarvikFileRequest wish = request(row.action, row.inside);
        EXPECT_EQ(TarvikPermissionPolicy(Mode::guided).decides(wish), row.guided);
        EXPECT_EQ(TarvikPermissionPolicy(Mode::ask).decides(wish), row.ask);
        EXPECT_EQ(TarvikPermissionPolicy(Mode::edits).decides(wish), row.edits);
        EXPECT_EQ(TarvikPermissionPolicy(Mode::readOnly).decides(wish), row.readOnly);

        // Remembering the request's own kind allows it only where the table says so.
        for (Mode mode : {Mode::guided, Mode::ask, Mode::edits, Mode::readOnly}) {
            TarvikPermissionPolicy policy(mode);
            policy.remember(wish);
            const bool unlocks = row.inside && mode != Mode::readOnly &&
                                 (row.action == Action::create || row.action == Action::edit ||
                                  row.action == Action::run);
            if (unlocks)
                EXPECT_EQ(policy.decides(wish), allowed) << tarvik::rawName(mode);
            else
                EXPECT_EQ(policy.decides(wish), TarvikPermissionPolicy(mode).decides(wish)) << tarvik::rawName(mode);
        }
    }
}

TEST(PermissionPolicy, StandingPermissionsOutliveModeChangesAndFormOneSet)
{
    TarvikPermissionPolicy policy(Mode::guided);
    policy.preauthorize(Action::run, true);
    policy.preauthorize(Action::run, true);
    EXPECT_EQ(policy.standing(), std::set<std::string>{"run:inside"});

    const TarvikFileRequest run = request(Action::run, true);
    EXPECT_EQ(policy.decides(run), Verdict::allowed());
    policy.mode = Mode::readOnly;
    EXPECT_EQ(policy.decides(run), Verdict::refused("This agent is set to read only."));
    policy.mode = Mode::ask;
    EXPECT_EQ(policy.decides(run), Verdict::allowed());

    TarvikPermissionPolicy first(Mode::edits);
    TarvikPermissionPolicy second(Mode::edits);
    first.remember(request(Action::edit, false));
    first.remember(request(Action::create, true));
    second.remember(request(Action::create, true));
    EXPECT_NE(first, second);
    second.remember(request(Action::edit, false));
    EXPECT_EQ(first, second);
    EXPECT_EQ(TarvikPermissionPolicy::key(request(Action::delete_, false)), "delete:outside");
}

} // namespace
