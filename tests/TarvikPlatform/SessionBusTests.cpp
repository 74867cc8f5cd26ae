#include "TarvikPlatform/SessionBus.hpp"

#include "Support/PrivateSessionBus.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/SilentBus.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using tarvik::sessionBus::Probe;
using tarvik::testing::ScopedEnvironment;

namespace {

// Bounds for a bus expected to answer: generous, since the probe returns as soon as it does.
constexpr std::chrono::milliseconds sessionBusAnswering{30'000};
// For a bus expected to stay silent: the probe waits this long whatever the machine's load.
constexpr std::chrono::milliseconds sessionBusSilence{200};

std::string sessionBusAddressNow()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address == nullptr ? "" : address;
}

} // namespace

TEST(SessionBus, ProbeTellsAnAnsweringBusFromAnAbsentOneAndASilentOne)
{
    tarvik::testing::TempFolder folder;
    tarvik::testing::SilentBus silent(folder.path() / "silent");
    tarvik::testing::PrivateSessionBus daemon;
    const struct {
        std::string name;
        std::string address;
        std::chrono::milliseconds within;
        Probe expected;
    } buses[] = {
        {"a bus daemon", daemon.address(), sessionBusAnswering, Probe::answered},
        {"nothing listening", "unix:path=" + (folder.path() / "none").string(), sessionBusAnswering, Probe::absent},
        {"a transport nobody knows", "disabled:", sessionBusAnswering, Probe::absent},
        {"a bus that takes the connection and says nothing", silent.address(), sessionBusSilence, Probe::silent},
    };
    for (const auto& bus : buses) {
        ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.address);
        EXPECT_EQ(tarvik::sessionBus::probe(bus.within), bus.expected) << bus.name;
    }
}

TEST(SessionBus, OnlyASilentBusIsDoneWithout)
{
    tarvik::testing::TempFolder folder;
    tarvik::testing::PrivateSessionBus daemon;
    {
        ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", daemon.address());
        EXPECT_FALSE(tarvik::sessionBus::doWithoutIfSilent(sessionBusAnswering));
        EXPECT_EQ(sessionBusAddressNow(), daemon.address());
    }
    {
        const auto absent = "unix:path=" + (folder.path() / "none").string();
        ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", absent);
        EXPECT_FALSE(tarvik::sessionBus::doWithoutIfSilent(sessionBusAnswering));
        EXPECT_EQ(sessionBusAddressNow(), absent) << "a bus that is not there costs nothing later";
    }
    tarvik::testing::SilentBus silent(folder.path() / "silent");
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", silent.address());
    EXPECT_TRUE(tarvik::sessionBus::doWithoutIfSilent(sessionBusSilence));
    // Whatever asks from now on is told at once that there is no bus.
    EXPECT_EQ(tarvik::sessionBus::probe(sessionBusAnswering), Probe::absent);
}
