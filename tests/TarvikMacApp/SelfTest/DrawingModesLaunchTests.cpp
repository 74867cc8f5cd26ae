/*
 * Starts the built application as a child process, once for each drawing mode, and checks its exit
 * code, the line it prints and the picture it leaves. Each test has its own home folder and its
 * own output folder, and the child works inside the output folder, so relative picture names land
 * there. Sizes are read back from the PNG files, which also proves that they can be decoded.
 */
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Process.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace drawingModesLaunchTests {

using tarvik::Process;

// The built application in its drawing modes, with no display: it draws on the offscreen platform.
class DrawingModesLaunchTest : public ::testing::Test {
protected:
    // The program's own path goes in front of the given arguments, as its argument zero. Output
    // and exit code come back together in the result.
    Process::Result run(std::vector<std::string> arguments, std::map<std::string, std::string> extra = {})
    {
        Process::Options options;
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        options.arguments = std::move(arguments);
        options.environment = {
            {"TARVIK_HOME", home.path().string()}, {"TMPDIR", home.path().string()}, {"PATH", "/usr/bin:/bin"}};
        // A map merge keeps the keys already present, so extra can add variables such as
        // QT_SCALE_FACTOR but cannot replace the home, the temporary folder or the path set above.
        options.environment.merge(extra);
        // Leak checker options of the test run are handed on explicitly, so suppressions set for
        // the tests hold in the child as well.
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        options.workingDirectory = out.path();
        options.timeout = std::chrono::seconds(100);
        return Process::run(options);
    }

    // A missing or undecodable file gives a null image of size 0 by 0, which the callers see as an
    // empty size.
    QSize pictureSize(const std::string& name) const
    {
        return QImage(QString::fromStdString((out / name).string()), "PNG").size();
    }

    tarvik::testing::TempFolder home;
    tarvik::testing::TempFolder out;
};

TEST_F(DrawingModesLaunchTest, EachModeWritesItsPictureAndSaysWhere)
{
    // An entry with a default size asks only for a picture that is not empty. The two live
    // captures belong together: 1100 by 760 at normal scale becomes 2200 by 1520 with a scale
    // factor of 2. With no path given, -orbsheet falls back to orb-sheet.png.
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string file;
        QSize size;
    } cases[] = {
        {{"-shot", "models", "models.png"}, {}, "models.png", {2200, 1400}},
        // The path of "-png" wins over the argument after the screen name, wherever it stands.
        {{"-png", "markdown.png", "-live", "markdown", "ignored.png"}, {}, "markdown.png", {1100, 760}},
        // On a two-times display the window's own pixels are captured.
        {{"-live", "glass", "glass.png"}, {{"QT_SCALE_FACTOR", "2"}}, "glass.png", {2200, 1520}},
        {{"-dmgart", "dmg.png"}, {}, "dmg.png", {1760, 1120}},
        {{"-orbsheet"}, {}, "orb-sheet.png", {1280, 980}},
        // Whatever follows the flag is its path, even another flag.
        {{"-agentsheet", "-pet"}, {}, "-pet", {}},
    };
    for (const auto& entry : cases) {
        const Process::Result result = run(entry.arguments, entry.environment);
        EXPECT_EQ(result.exitCode, 0) << entry.file << ": " << result.output;
        // The line break is part of the search, so the printed path must end right after the
        // expected name.
        EXPECT_NE(result.output.find("wrote " + entry.file + "\n"), std::string::npos) << result.output;
        const QSize size = pictureSize(entry.file);
        EXPECT_FALSE(size.isEmpty()) << entry.file;
        if (!entry.size.isEmpty()) {
            EXPECT_EQ(size, entry.size) << entry.file;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out / "ignored.png"));
}

TEST_F(DrawingModesLaunchTest, AFolderThatDoesNotExistEndsWithAFailure)
{
    const Process::Result result = run({"-shot", "code", "missing/code.png"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("could not write missing/code.png: "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("wrote"), std::string::npos) << result.output;
    // The mode reports the failure and does not create the missing folder on its own.
    EXPECT_FALSE(std::filesystem::exists(out / "missing"));
}

} // namespace drawingModesLaunchTests
