/*
 * Checks how an app document becomes a package file and is read back: the file name made from the
 * document's name, the two JSON forms accepted, and the errors for input that cannot be used. The
 * tests that touch the disk create a TarvikHome first and keep it for their whole length. Each
 * kind of failure has its own exception type, which callers can rely on to tell a bad file from a
 * bad document.
 */
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/AppDocument/AppExample.hpp"
#include "TarvikUI/AppDocument/AppPackage.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/TarvikHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TarvikAppDocument named(std::string name)
{
    return TarvikAppDocument{.name = std::move(name), .accent = "blue"};
}

TEST(TarvikAppPackage, NamesFilesSafely)
{
    const std::string longName(300, 'a');
    const std::string longWide = std::string(199, 'b') + "\xC3\xA9\xC3\xA9"; // é straddles byte 200
    // White space is trimmed first, and a name left empty becomes "App". Then each slash or
    // control character turns into one dash, so "\r\n" inside a name gives two. The trailing C2 85
    // is a next-line character and is trimmed, not replaced.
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
    // Any schema number will do here: 7 is accepted. It is the presence of the key that marks the
    // wrapped form.
    EXPECT_EQ(TarvikAppPackage::read(R"({"schema":7,"document":)" + inner + "}"), document);
    const auto onlyDocument = TarvikAppPackage::read(R"({"document":)" + inner + "}");
    EXPECT_EQ(onlyDocument, (TarvikAppDocument{.name = "", .accent = "blue"})) << "no schema: a bare document";
    // Once "schema" is present, "document" must be an object. A string or null is an error and
    // does not fall back to the bare form.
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
        // The JSON around the name takes 9 + 2 bytes, so this file is 11 bytes over the limit. The
        // inner block closes the stream, which flushes the file before it is read.
        std::ofstream out(large);
        out << R"({"name":")" << std::string(TarvikAppPackage::maximumFileSize, 'x') << R"("})";
    }
    const auto error = tarvik::testing::errorOf<tarvik::FileError>([&] { TarvikAppPackage::readFrom(large); });
    ASSERT_TRUE(error);
    EXPECT_NE(std::string(error->what()).find("larger than"), std::string::npos) << error->what();

    const auto atLimit = home.path() / "limit.tarvikapp";
    {
        std::ofstream out(atLimit);
        const std::string head = R"({"name":")";
        // Takes the 9 bytes of the head and the 2 closing ones off the name, so the file is
        // exactly at the limit and must still be read.
        out << head << std::string(TarvikAppPackage::maximumFileSize - head.size() - 2, 'x') << R"("})";
    }
    // The same 11 bytes of JSON are missing from the name, which shows it came back whole.
    EXPECT_EQ(TarvikAppPackage::readFrom(atLimit).name.size(), TarvikAppPackage::maximumFileSize - 11);
}

} // namespace
