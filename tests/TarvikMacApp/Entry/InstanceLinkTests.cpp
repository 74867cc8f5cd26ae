/*
 * Takes one socket path through its whole life: a first instance listens, a second is refused and
 * hands its links over instead, and once the first is gone the path can be taken again.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/InstanceLink.hpp"
#include "TarvikPlatform/MainQueue.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

namespace tarvik::testing {

TEST(InstanceLink, ALaterInstanceHandsItsLinksToTheRunningOne)
{
    TempFolder folder;
    const auto socket = folder / "run" / "instance.sock";
    // Links reach the callback through this queue, so the received list fills only while the loop
    // below drains it.
    MainQueue queue;
    std::vector<std::string> received;
    auto primary = TarvikInstanceLink::becomePrimary(socket, queue,
                                                     [&](const std::string& link) { received.push_back(link); });
    ASSERT_TRUE(primary);
    struct stat folderStatus {};
    ASSERT_EQ(::stat(socket.parent_path().c_str(), &folderStatus), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u) << "no other person can reach the socket";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(socket.parent_path()), {}), 1)
        << "the socket is moved into place once it listens, and nothing else is left there";

    EXPECT_FALSE(TarvikInstanceLink::becomePrimary(socket, queue, [](const std::string&) {}))
        << "a second instance does not take over";
    ASSERT_TRUE(TarvikInstanceLink::handOff(
        socket, {"viruviredaro://auth-callback#refresh_token=r&state=s", "viruviredaro://two\nviruviredaro://forged"}));
    ASSERT_TRUE(TarvikInstanceLink::handOff(socket, {"viruviredaro://three"}));
    // Three links are handed over but two are expected, so the wait ends at two; otherwise it
    // gives up after 50 rounds of up to 200 ms, about ten seconds.
    for (int round = 0; round < 50 && received.size() < 2; ++round)
        queue.waitAndDrain(std::chrono::milliseconds(200));
    EXPECT_EQ(received, (std::vector<std::string>{"viruviredaro://auth-callback#refresh_token=r&state=s",
                                                  "viruviredaro://three"}))
        << "a link with a line break in it is not split into two";

    primary.reset();
    EXPECT_FALSE(TarvikInstanceLink::handOff(socket, {"viruviredaro://four"})) << "nobody runs any more";
    EXPECT_TRUE(TarvikInstanceLink::becomePrimary(socket, queue, [](const std::string&) {}))
        << "the next start listens again";
}

} // namespace tarvik::testing
