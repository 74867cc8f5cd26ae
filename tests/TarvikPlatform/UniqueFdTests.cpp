/*
 * Checks that reading a descriptor to its end returns everything, for a file whose announced size
 * is wrong and for a pipe that is filled piece by piece.
 */
#include "TarvikPlatform/UniqueFd.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

using tarvik::testing::TempFolder;

namespace {

// A size announced before the read may be stale: the file may have grown or shrunk since.
TEST(ReadFileToEndTest, ReadsTheWholeFileWhateverSizeWasAnnounced)
{
    TempFolder temp;
    const std::string contents(200'000, 'x');
    const auto path = temp.write("file.txt", contents);
    // For 200,000 bytes the hints run from 0 to 600,000, with one byte either side of the true
    // size, where a loop is likeliest to stop early or return unread bytes.
    for (std::size_t announced : {std::size_t{0}, std::size_t{1}, contents.size() - 1, contents.size(),
                                  contents.size() + 1, contents.size() * 3}) {
        SCOPED_TRACE(announced);
        tarvik::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(file);
        EXPECT_EQ(tarvik::readFileToEnd(file.get(), announced), contents);
    }
}

TEST(ReadFileToEndTest, ReadToEndWaitsForTheEndOfAPipe)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    tarvik::UniqueFd reading(ends[0]);
    // The closure is the sole owner of the writing end. The reader sees the end of the pipe only
    // once that is closed, so a second open copy would leave readToEnd waiting.
    std::thread writer([writing = tarvik::UniqueFd(ends[1])] {
        for (const char* piece : {"one ", "two ", "three"})
            EXPECT_GT(::write(writing.get(), piece, std::char_traits<char>::length(piece)), 0);
    });
    EXPECT_EQ(tarvik::readToEnd(reading.get()), "one two three");
    writer.join();
}

} // namespace
