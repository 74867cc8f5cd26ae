/*
 * Draws and measures every picture of the self test, prints the verdicts to standard output and
 * turns the failures into an exit status. A single Report counts the failures through the whole
 * run, so a check affects the status only when its verdict passes through it. The models are
 * scratch ones owned by run(); those that need content are filled before their checks are built,
 * and they stay alive while the pictures are drawn.
 */
#include "TarvikMacApp/SelfTest/SelfTest.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/SelfTest/Measurements.hpp"
#include "TarvikMacApp/SelfTest/SelfTestChecks.hpp"
#include "TarvikPlatform/ExecutablePath.hpp"
#include "TarvikUI/DesignSystem/UIDiagnostics.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

namespace TarvikMacSelfTest {

namespace {

// Prints the lines of one run and counts its failures.
class Report {
public:
    void line(const std::string& text = {})
    {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    void verdict(const Verdict& verdict)
    {
        line(verdict.line);
        if (!verdict.passed)
            ++m_failures;
    }
    // The caller's temporary list lives until this call ends, so whatever a check holds in `keeps`
    // is still there when its picture is measured.
    void render(const std::vector<RenderCheck>& checks)
    {
        for (const auto& check : checks)
            verdict(renderVerdict(check.label, ink(check.picture, check.side), check.minimum));
    }
    std::int64_t failures() const { return m_failures; }

private:
    std::int64_t m_failures = 0;
};

// An unknown folder gives an empty string, which leaves the header line blank and fails nothing.
std::string bundleLocation()
{
    const auto folder = tarvik::executableDirectory();
    return folder ? folder->string() : std::string();
}

} // namespace

int run()
{
    Report report;
    report.line("\nTARVIK · MAC SELF TEST\n");
    report.line("  bundle    " + bundleLocation());
    report.line("  signature " + signature() + "\n");
    report.line("  TarvikUI bundle   " + TarvikUIDiagnostics::bundlePath());
    report.line(std::string("  Assets.car there  ") + (TarvikUIDiagnostics::hasCompiledAssets() ? "true" : "false"));
    report.line("  NSColor Canvas    " + TarvikUIDiagnostics::resolves("Canvas") + "\n");

    report.render(textChecks());
    report.line();

    for (const auto& [name, colour] : tokenColours())
        report.verdict(tokenVerdict(name, centre(tokenPicture(colour))));

    const auto transcriptModel = TarvikMacModel::scratch();
    transcriptModel->remember(sampleTurn());
    report.line();

    const auto emptyModel = TarvikMacModel::scratch();
    report.render(chatChecks(*transcriptModel, *emptyModel));
    report.line();

    report.render(orbChecks());
    report.line();

    const auto windowModel = TarvikMacModel::scratch();
    fileSampleFolder(*windowModel, "TarvikAI");
    const auto petModel = TarvikMacModel::scratch();
    report.render(screenChecks(*transcriptModel, *windowModel, *petModel));
    report.render(avatarChecks());
    report.line();

    const auto ids = agentArtIds();
    report.verdict(agentArtVerdict(ids));
    report.line();
    // Titles that could not be measured print no line and count neither as a pass nor as a
    // failure.
    if (const auto columns = sidebarColumnsVerdict(titleColumnGap()))
        report.verdict(*columns);
    report.verdict(agentNamesVerdict(TarvikOrbCopy::duplicateNames(), ids.size()));
    report.line();

    const auto classicModel = TarvikMacModel::scratch();
    fileSampleFolder(*classicModel, "Work");
    report.render(classicChecks(*classicModel));
    report.line();

    for (const auto& theme : TarvikMacTheme::allCases()) {
        TarvikMacSettings settings;
        settings.theme = theme;
        const auto themed = TarvikMacModel::scratch();
        // The library is copied, changed and set back whole; fileSampleFolder() then replaces only
        // the folders, so the theme stored here is still in place when the appearance is applied.
        TarvikMacLibrary library = themed->library.peek();
        library.settings = settings;
        themed->library.set(std::move(library));
        fileSampleFolder(*themed, "Work");
        themed->applyAppearance();
        report.verdict(themeVerdict(theme, centre(themePicture(settings))));
    }

    if (report.failures() == 0)
        report.line("\n  All good.\n");
    else
        report.line("\n  " + std::to_string(report.failures()) + " failed.\n");
    std::fflush(stdout);
    // The status is 1 for any number of failures: a count of 256 used as the status would reach a
    // POSIX shell as 0.
    return report.failures() == 0 ? 0 : 1;
}

} // namespace TarvikMacSelfTest
