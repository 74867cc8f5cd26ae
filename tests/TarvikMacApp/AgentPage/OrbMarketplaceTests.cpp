#include "AgentPageTesting.hpp"
#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"
#include "TarvikPlatform/AtomicFile.hpp"

namespace {

using tarvik::views::Binding;
using tarvik::views::label;
using tarvik::views::Size;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::textContaining;
using tarvik::views::Tracked;
using tarvik::views::View;
using Tab = TarvikOrbMarketplace::Tab;

constexpr Size screenSize{1000, 760};

class MarketplaceTest : public AgentScreensTest {
protected:
    TarvikOrbMarketplace market()
    {
        return {.model = model.get(),
                .onClose = [this] { ++closes; },
                .onOpen = [this](const std::string& id) { opened.push_back(id); }};
    }

    // The choices as the test holds them, for asking the marketplace what it shows.
    TarvikOrbMarketplace::State choices()
    {
        return {Binding<Tab>(tab), Binding<std::optional<TarvikDomain>>(domain), Binding<std::string>(search),
                Binding<bool>(creating), Binding<std::size_t>(page)};
    }

    std::vector<std::string> shown() { return market().shown(choices()); }

    Tracked<Tab> tab{Tab::explore};
    Tracked<std::optional<TarvikDomain>> domain;
    Tracked<std::string> search;
    Tracked<bool> creating{false};
    Tracked<std::size_t> page{0};
    int closes = 0;
    std::vector<std::string> opened;
};

TEST_F(MarketplaceTest, TheShownListFollowsTabDomainAndSearch)
{
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents = {"nova", "growth-lead"}; });
    TarvikAgentDefinition received;
    received.id = "nova";
    received.name = "Nova Again";
    model->shared = std::vector<TarvikAgentDefinition>{received};

    EXPECT_EQ(shown(), TarvikOrbCopy::everyone());
    tab = Tab::mine;
    EXPECT_EQ(shown(), (std::vector<std::string>{"orb", "nova", "growth-lead"})) << "a received id is listed once";
    domain = TarvikDomain::custom;
    EXPECT_EQ(shown(), std::vector<std::string>{"growth-lead"});
    domain = TarvikDomain::business;
    EXPECT_TRUE(shown().empty());

    domain = std::nullopt;
    tab = Tab::explore;
    search = "  FORGE\t";
    EXPECT_EQ(shown(), std::vector<std::string>{"forge"});
    search = "\nforge";
    EXPECT_TRUE(shown().empty()) << "line breaks are not trimmed";

    search = "";
    tab = Tab::publicStore;
    EXPECT_TRUE(shown().empty());
    TestHost host(View(market()), screenSize);
    host.find(text("Public")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("Nothing shared yet")));
    host.find(text("Mine")).tap();
    host.find(text("Business")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("Nobody hired yet")));
    render(View(market()), screenSize, "marketplace-explore");
}

TEST_F(MarketplaceTest, FiveHundredListingsArePagedAndFilteredBySearch)
{
    // The store file as many publications on this computer left it, read when the store is made.
    std::string listings;
    for (int n = 0; n < 500; ++n)
        listings += std::string(n == 0 ? "" : ",") + R"({"id":"listed-)" + std::to_string(n) +
                    R"(","definition":{"id":"listed-)" + std::to_string(n) + R"(","name":"Listed )" +
                    std::to_string(n) +
                    R"("},"publisher":"someone","isOfficial":false,"published":0,"installs":0,)"
                    R"("reviews":[]})";
    tarvik::writeAtomically(TarvikOrbStore::defaultURL(),
                            R"({"listings":[)" + listings + R"(],"installedAt":{},"runs":{}})");
    tab = Tab::publicStore;
    EXPECT_EQ(shown().size(), 500u);
    EXPECT_EQ(TarvikOrbMarketplace::pageCount(500), 21u);
    EXPECT_EQ(TarvikOrbMarketplace::pageCount(24), 1u);
    EXPECT_EQ(TarvikOrbMarketplace::pageCount(25), 2u);
    EXPECT_EQ(TarvikOrbMarketplace::pageCount(0), 1u);

    TestHost host(View(market()), screenSize);
    host.find(text("Public")).tap();
    host.frame();
    host.find(tarvik::views::kind("TextField")).type("listed 4");
    host.frame();
    // "Listed 4" and "Listed 40"–"Listed 49" and "Listed 400"–"Listed 499": 111 agents, five pages.
    EXPECT_TRUE(host.contains(text("Listed 4")));
    for (int step = 0; step < 40 && host.find(label("Next page")).frame().maxY() > screenSize.height; ++step) {
        host.scroll({500, 400}, 0, 300);
        host.frame();
    }
    EXPECT_TRUE(host.contains(text("1 of 5")));
    EXPECT_FALSE(host.find(label("Previous page")).isEnabled());
    host.find(label("Next page")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("2 of 5")));
    tarvik::testing::writeRender(host, "marketplace-500-search");

    // The list shrinks under a later page: the last page shows, and back still steps down.
    search = "listed 4";
    page = 4;
    EXPECT_EQ(market().onThisPage(choices()).size(), 15u);
    search = "listed 49";
    EXPECT_EQ(market().onThisPage(choices()).size(), 11u);
}

TEST_F(MarketplaceTest, CardsShowHiringSealAndStoreFigures)
{
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents = {"product-manager"}; });
    list("product-manager", "someone");
    list("growth-lead", "someone");
    model->store().install("growth-lead");

    TestHost host(View(market()), screenSize);
    host.find(text("Public")).tap();
    host.frame();
    EXPECT_EQ(host.findAll(text("Hired")).size(), 1u) << "only the hired listing";
    EXPECT_TRUE(host.contains(text("0 installs")));
    EXPECT_TRUE(host.contains(text("1 install")));
    EXPECT_EQ(host.findAll(text("No reviews yet")).size(), 2u);
    EXPECT_EQ(host.findAll(label("Created by ViruviRedaro")).size(), 1u) << "the seal marks the catalogue agent";
    tarvik::testing::writeRender(host, "marketplace-public");

    host.find(label("Growth Lead Jr.")).tap();
    EXPECT_EQ(opened, std::vector<std::string>{"growth-lead"});
    host.find(label("Close")).tap();
    EXPECT_EQ(closes, 1);

    host.find(text("Mine")).tap();
    host.frame();
    EXPECT_GE(host.findAll(text("Hired")).size(), 2u) << "the router is always on the team";
    host.find(text("Create agent")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("What kind of specialist do you need?")));
}

} // namespace
