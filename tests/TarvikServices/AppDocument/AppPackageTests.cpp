/*
 * Checks how an app document becomes a file and is read back, with the limits that apply on
 * reading. Writing derives a file name from the app's name and saves the bare document; reading
 * takes that form or a wrapper with a schema and a document. A file over the size limit is
 * refused, and so is a document with too many elements or screens. The budget tests write their
 * large documents as JSON text, so these pass through the same reader as other files.
 */
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

TarvikAppDocument named(std::string name)
{
    return TarvikAppDocument{.name = std::move(name), .accent = "blue"};
}

TEST(TarvikAppPackage, NamesFilesSafely)
{
    const std::string longName(300, 'a');
    const std::string longWide = std::string(199, 'b') + "\xC3\xA9\xC3\xA9"; // é straddles byte 200
    // Slashes and control characters become a hyphen each, so the ten characters of "evil\0/../x"
    // turn into "evil--..-x". White space at the end is dropped instead, as the line break
    // character \xC2\x85 shows, and a blank name becomes "App". At most 200 bytes stay before the
    // extension: 199 b's and a two-byte é would make 201, so the é is left out whole.
    const std::pair<std::string, std::string> cases[] = {
        {"Pampered Paws", "Pampered Paws.tarvikapp"},
        {"a/b", "a-b.tarvikapp"},
        {"", "App.tarvikapp"},
        {" \n\t ", "App.tarvikapp"},
        {std::string("evil\0/../x", 10), "evil--..-x.tarvikapp"},
        {"two\nlines", "two-lines.tarvikapp"},
        {"\x1b[31mred", "-[31mred.tarvikapp"},
        {"crlf\r\ninside\xC2\x85", "crlf--inside.tarvikapp"},
        {longName, std::string(200, 'a') + ".tarvikapp"},
        {longWide, std::string(199, 'b') + ".tarvikapp"},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TarvikAppPackage::fileName(named(name)), file);
    }
}

TEST(TarvikAppPackage, WritesBareAndReadsBothForms)
{
    const tarvik::testing::TarvikHome home;
    const auto document = TarvikAppExample::groomingSalon();
    const auto file = TarvikAppPackage::write(document);
    EXPECT_EQ(file, tarvik::folders::temporary() / "Pampered Paws.tarvikapp");
    EXPECT_EQ(TarvikAppPackage::readFrom(file), document);

    auto changed = document;
    changed.tagline = "Second";
    EXPECT_EQ(TarvikAppPackage::write(changed), file);
    EXPECT_EQ(TarvikAppPackage::readFrom(file).tagline, "Second") << "writing again replaces the file";

    const std::string inner = document.encoded();
    // The presence of a schema marks the wrapper, and its number is not held to 1: a 7 is read as
    // well.
    EXPECT_EQ(TarvikAppPackage::read(R"({"schema":7,"document":)" + inner + "}"), document);
    // Here the outer object is itself taken as the document. Its "document" key is ignored, and
    // the missing fields get their defaults, an empty name and a blue accent.
    const auto onlyDocument = TarvikAppPackage::read(R"({"document":)" + inner + "}");
    EXPECT_EQ(onlyDocument, (TarvikAppDocument{.name = "", .accent = "blue"})) << "no schema: a bare document";
    // A wrapper whose document is a string or null raises ReadError, while text that is not JSON
    // at all raises DecodeError.
    EXPECT_THROW(TarvikAppPackage::read(R"({"schema":1,"document":"Pampered Paws"})"), TarvikAppPackage::ReadError);
    EXPECT_THROW(TarvikAppPackage::read(R"({"schema":1,"document":null})"), TarvikAppPackage::ReadError);
    EXPECT_THROW(TarvikAppPackage::read("not json"), tarvik::json::DecodeError);
}

TEST(TarvikAppPackage, RefusesFilesItCannotOrShouldNotRead)
{
    const tarvik::testing::TarvikHome home;
    EXPECT_THROW(TarvikAppPackage::readFrom(home.path() / "missing.tarvikapp"), tarvik::FileError);

    // A package is outside input: one over the limit is refused before it is read.
    const auto large = home.path() / "large.tarvikapp";
    {
        std::ofstream out(large);
        // The name alone is as long as the limit, so the 9 bytes before it and the 2 after it put
        // the file 11 bytes over. The stream closes with this block, before the file is read.
        out << R"({"name":")" << std::string(TarvikAppPackage::maximumFileSize, 'x') << R"("})";
    }
    const auto error = tarvik::testing::errorOf<tarvik::FileError>([&] { TarvikAppPackage::readFrom(large); });
    ASSERT_TRUE(error);
    // A missing file raises the same type of error, so the message has to show that the size was
    // the reason.
    EXPECT_NE(std::string(error->what()).find("larger than"), std::string::npos) << error->what();

    const auto atLimit = home.path() / "limit.tarvikapp";
    {
        std::ofstream out(atLimit);
        const std::string head = R"({"name":")";
        // The 9 bytes of head, the name and the 2 closing bytes add up to the limit exactly, and a
        // file of that size must still be read.
        out << head << std::string(TarvikAppPackage::maximumFileSize - head.size() - 2, 'x') << R"("})";
    }
    EXPECT_EQ(TarvikAppPackage::readFrom(atLimit).name.size(), TarvikAppPackage::maximumFileSize - 11);
}

} // namespace

namespace documentBudgetTests {

using E = TarvikElement;
using S = TarvikSource;

// A document as an attacker writes it by hand: `screens` screens, each one column of `dividers`
// dividers.
std::string dividerColumns(std::size_t screens, std::size_t dividers)
{
    // The column's text is built once and repeated for each screen. The comma goes in front of
    // each divider but the first, so the list stays valid JSON for a single divider too.
    std::string column = R"({"column":{"spacing":0,"_1":[)";
    for (std::size_t i = 0; i < dividers; ++i)
        column += i ? R"(,{"divider":{}})" : R"({"divider":{}})";
    column += "]}}";
    std::string text = R"({"name":"Lines","screens":[)";
    for (std::size_t i = 0; i < screens; ++i)
        text += std::string(i ? "," : "") + R"({"id":"s)" + std::to_string(i) + R"(","title":"S","root":)" + column +
                "}";
    return text + "]}";
}

TarvikAppDocument oneScreen(TarvikElement root)
{
    return TarvikAppDocument{.name = "One", .screens = {TarvikScreenDoc("home", "Home", std::move(root))}};
}

TEST(DocumentBudget, CountsEveryViewAnElementMakesAndTheExamplesAreFarWithin)
{
    // Containers count themselves and what they hold. The first case has a column, a divider, a
    // row, a spacer, a card and a divider, which makes 6. In the second, the column, chips with 3
    // choices and a picker with 2 options give 1 + 4 + 3 = 8. A million steps are counted as the
    // 100 drawn plus the element itself, 101. The list adds its row once, whatever its records: 1
    // + 3 = 4.
    const struct {
        const char* name;
        TarvikAppDocument document;
        std::size_t elements;
    } cases[] = {
        {"nested containers",
         oneScreen(E::Column{0, {E::Divider{}, E::Row{0, {E::Spacer{}, E::Card{{E::Divider{}}}}}}}), 6},
        {"chips and picker options",
         oneScreen(E::Column{0, {E::Chips{{"a", "b", "c"}, "c"}, E::Picker{{{"x"}, {"y"}}, "p"}}}), 8},
        {"steps as drawn, at most 100", oneScreen(E::Steps{1'000'000, S::literal("1")}), 101},
        {"a list's row once", oneScreen(E::List{"rows", E::Card{{E::Divider{}, E::Divider{}}}, "none"}), 4},
    };
    for (const auto& attempt : cases)
        EXPECT_EQ(TarvikDocumentBudget::elementCount(attempt.document), attempt.elements) << attempt.name;
    for (const auto& example : {TarvikAppExample::groomingSalon(), TarvikAppExample::habitTracker()}) {
        // With the budget at 10,000 elements, the factor of 50 requires each example to stay below
        // 200.
        EXPECT_LT(TarvikDocumentBudget::elementCount(example) * 50, TarvikDocumentBudget::mostElements) << example.name;
        EXPECT_NO_THROW(TarvikDocumentBudget::check(example));
    }
}

// The file is refused by its reader: no document comes back for a window to lay out.
TEST(DocumentBudget, AFilePastTheBudgetIsRefusedAsItIsReadWithASentence)
{
    const tarvik::testing::TarvikHome home;
    // Counts are written as the person's locale groups them.
    const tarvik::testing::ScopedEnvironment locale{"LC_ALL", "en_US.UTF-8"};
    // A refusal of nullopt means that the file must be read. The column counts as well, so 9,999
    // dividers fill the budget exactly and 10,000 make 10,001. In the last row, 201 screens hold
    // just 402 elements, so it is the limit on screens that refuses them.
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> refusal;
    } cases[] = {
        {"one column at the budget", dividerColumns(1, TarvikDocumentBudget::mostElements - 1), std::nullopt},
        {"one column past it", dividerColumns(1, TarvikDocumentBudget::mostElements),
         "This app was not opened: it has 10,001 elements, more than the 10,000 an app may have, and showing it "
         "could use up this computer's memory."},
        {"wrapped as a package", R"({"schema":1,"document":)" + dividerColumns(1, 20'000) + "}",
         TarvikL10n::s("app.budget.elements", {"20,001", "10,000"})},
        {"a divider on each of many screens", dividerColumns(TarvikDocumentBudget::mostScreens + 1, 1),
         TarvikL10n::s("app.budget.screens", {"201", "200"})},
    };
    for (const auto& attempt : cases) {
        SCOPED_TRACE(attempt.name);
        const auto file = home.path() / "shared.tarvikapp";
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the reader opens the file. Each pass replaces the text of the one before.
        std::ofstream(file) << attempt.text;
        if (!attempt.refusal) {
            EXPECT_NO_THROW(TarvikAppPackage::readFrom(file));
            continue;
        }
        const auto refused = tarvik::testing::errorOf<TarvikDocumentBudget::Refusal>(
            [&] { TarvikAppPackage::readFrom(file); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->what(), *attempt.refusal);
    }
}

} // namespace documentBudgetTests
