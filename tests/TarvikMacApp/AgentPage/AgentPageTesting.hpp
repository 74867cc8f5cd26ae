#pragma once

#include "../Model/ModelTesting.hpp"
#include "../OrbWindow/ChosenFiles.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/ImageHost.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <memory>
#include <string>
#include <vector>

// A central model over a private home for the agent page and the marketplace, with the person's
// own agent "growth-lead" registered.
class AgentScreensTest : public MacModelTest {
protected:
    static constexpr double day = 86400;

    void SetUp() override
    {
        model = makeModel();
        TarvikAgentDefinition own;
        own.id = "growth-lead";
        own.origin = TarvikAgentOrigin::user;
        own.name = "Growth Lead Jr.";
        own.summary = "Finds the next hundred customers.";
        own.skills = {"desk research", "cold outreach"};
        own.grant = {.readFiles = true, .writeFiles = true, .network = true};
        ASSERT_TRUE(model->customAgentStore.save(own));
    }

    void TearDown() override
    {
        tarvik::views::FilePanels::setShared(nullptr);
        model.reset();
        MacModelTest::TearDown();
    }

    // Lists `id` in the store as published by `publisher`, as this computer's store holds it.
    void list(const std::string& id, const std::string& publisher)
    {
        auto& store = model->store();
        store.setAccount(publisher);
        TarvikAgentDefinition definition;
        definition.id = id;
        definition.name = TarvikOrbCopy::name(id);
        store.publish(definition, TarvikOrbCopy::builtIn(id));
    }

    // Writes the screen at scale 2 in light and dark, for a look by eye.
    static void render(const tarvik::views::View& view, tarvik::views::Size size, const std::string& name)
    {
        for (const auto scheme : {tarvik::views::ColorScheme::light, tarvik::views::ColorScheme::dark}) {
            tarvik::views::ImageHost host(
                view, size, 2, tarvik::views::EnvironmentValues().with<tarvik::views::ColorSchemeKey>(scheme));
            tarvik::testing::writeRender(host,
                                         name + (scheme == tarvik::views::ColorScheme::dark ? "-dark" : "-light"));
        }
    }

    std::unique_ptr<TarvikMacModel> model;
};
