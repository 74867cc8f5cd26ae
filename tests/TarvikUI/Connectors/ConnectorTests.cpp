/*
 * Checks the fixed facts about each connector kind, such as its identifier, keychain account and
 * category, and the behaviour of the error and item values, without a server or a stored key.
 */
#include "TarvikUI/Connectors/Connector.hpp"

#include <gtest/gtest.h>

using namespace tarvik::connectorKind;

TEST(ConnectorKind, IdentifiersReadBackExactlyAndAccountsFollowTheKind)
{
    EXPECT_EQ(allCases().size(), 14u);
    EXPECT_EQ(allCases().front(), TarvikConnectorKind::github);
    EXPECT_EQ(allCases().back(), TarvikConnectorKind::calendar);
    // Each identifier must lead back to its own kind. The match is exact, so "GitHub" with
    // capitals finds nothing.
    for (auto kind : allCases())
        EXPECT_EQ(tarvik::enumFromRawName<TarvikConnectorKind>(id(kind)), kind);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikConnectorKind>("GitHub"), std::nullopt);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikConnectorKind>("jira"), std::nullopt);

    EXPECT_EQ(secondaryAccount(TarvikConnectorKind::supabase), "connector.supabase.site");
    EXPECT_EQ(secondaryAccount(TarvikConnectorKind::gmail), "connector.gmail.refresh");
    // GitHub gets a second account name too, although its key alone is enough to connect it.
    EXPECT_EQ(secondaryAccount(TarvikConnectorKind::github), "connector.github.site");
    EXPECT_EQ(category(TarvikConnectorKind::calendar), Category::context);
    EXPECT_EQ(category(TarvikConnectorKind::outlook), Category::capability);
    EXPECT_FALSE(provesItselfByReading(TarvikConnectorKind::gmail));
    EXPECT_TRUE(unavailableReason(TarvikConnectorKind::outlook).has_value());
    EXPECT_EQ(title(TarvikConnectorKind::github), "GitHub");
}

TEST(ConnectorKind, ErrorsDescribeThemselvesAndItemsCompareEveryField)
{
    EXPECT_EQ(TarvikConnectorError::failed("HTTP 502").errorDescription(), "HTTP 502");
    // A missing translation would come back as the lookup key itself, so this shows that a text
    // exists.
    EXPECT_NE(TarvikConnectorError::notConnected().errorDescription(), "connector.error.notconnected");

    TarvikConnectorItem item{"1", "Report", "PDF", TarvikConnectorKind::drive};
    auto other = item;
    // Only the subtitle differs, so a comparison by id alone would call the two equal.
    other.subtitle = "Doc";
    EXPECT_NE(item, other);
}
