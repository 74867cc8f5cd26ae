/*
 * Drafts contracts from a goal, a small component graph and a set of forbidden paths, and checks
 * which paths each contract allows. Components the goal mentions are allowed together with their
 * direct and indirect users, less whatever is forbidden. The graph is built anew for each draft,
 * and a table of goals drives one loop.
 */
#include "TarvikKit/Mission/ContractWriter.hpp"

#include <gtest/gtest.h>

namespace contract_writer_tests {

// A checkout page that uses the payments service, which the ledger uses in turn; the mailer stands apart.
TarvikBrain contractBrain()
{
    TarvikBrain brain;
    brain.components = {{.id = "src/pay.ts", .name = "Payments"},
                        {.id = "src/checkout.ts", .name = "CheckoutPage", .kind = TarvikComponentKind::ui},
                        {.id = "src/ledger.ts", .name = "Ledger"},
                        {.id = "src/mailer.ts", .name = "Mailer"}};
    // An edge points from the user to what it uses, so dependents are found against the arrows:
    // from pay.ts to checkout.ts, then to ledger.ts.
    brain.edges = {{.from = "src/checkout.ts", .to = "src/pay.ts"}, {.from = "src/ledger.ts", .to = "src/checkout.ts"}};
    return brain;
}

TEST(ContractWriterTest, AllowsWhatTheGoalMentionsAndEverythingThatDependsOnIt)
{
    const struct {
        const char* goal;
        std::set<std::string> forbidding;
        std::set<std::string> allowed;
    } cases[] = {
        {"Speed up payments", {}, {"src/pay.ts", "src/checkout.ts", "src/ledger.ts"}},
        {"Speed up payments", {"src/pay.ts", "elsewhere"}, {"src/checkout.ts", "src/ledger.ts"}},
        {"Word the mailer better", {}, {"src/mailer.ts"}},
        {"Tidy the readme", {"README.md"}, {}},
    };
    for (const auto& each : cases) {
        const TarvikTaskContract contract = TarvikContractWriter::draft(each.goal, contractBrain(), each.forbidding);
        EXPECT_EQ(contract.goal, each.goal);
        EXPECT_EQ(contract.allowed, each.allowed) << each.goal;
        // The forbidden set has to come through unchanged, even "elsewhere", which names no
        // component.
        EXPECT_EQ(contract.forbidden, each.forbidding) << each.goal;
        EXPECT_TRUE(contract.mayCreate);
    }
    EXPECT_NE(TarvikContractWriter::draft("x", contractBrain(), {}).id,
              TarvikContractWriter::draft("x", contractBrain(), {}).id)
        << "each draft is a contract of its own";
}

} // namespace contract_writer_tests
