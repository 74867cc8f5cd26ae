#pragma once

#include "HostedSupport/HostedClientFixture.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/MainQueue.hpp"

#include <chrono>
#include <memory>

// A scratch central model whose work hands back through a queue the test pumps.
struct ComputerModelHarness {
    explicit ComputerModelHarness(const tarvik::Clock& clock)
    {
        auto services = TarvikMacModel::Services::standard();
        services.queue = &queue;
        services.clock = &clock;
        model = TarvikMacModel::scratch(std::move(services));
    }

    // Pumps the queue until no cloud computer action is under way.
    void settle(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (model->computerBusy.peek() && std::chrono::steady_clock::now() < deadline)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        queue.drain();
    }

    tarvik::MainQueue queue;
    std::unique_ptr<TarvikMacModel> model;
};
