/*
 * Tests the profile sheet and its avatar well: typing into the fields, choosing a picture, handle
 * rules and drawing. Typing passes through two stages, first from the field into the library after
 * a pause, on Return or on closing, and then from the library into its file. The tests watch the
 * first stage by counting library changes and the second by the file's inode. Pictures are checked
 * both through the stored path and through drawn pixels.
 */
#include "AccountViewsFixture.hpp"
#include "TarvikMacApp/Account/OrbAvatarWell.hpp"
#include "TarvikMacApp/Account/OrbProfile.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikViews/PixelTesting.hpp"

#include <QColor>
#include <QImage>

#include <sys/stat.h>

namespace tarvik::testing {

using views::EnvironmentValues;
using views::label;
using views::OpenPanelKey;
using views::OpenPanelOptions;
using views::TestHost;
using views::text;
using views::View;
using Stage = TarvikOrbAuth::Stage;

class OrbProfileTest : public AccountViewsTest {
protected:
    View sheet()
    {
        return View(TarvikOrbProfileSheet{model.get(), [this] { ++closes; }});
    }

    // The sheet with a library watcher beside it and `panel` as the desktop's open panel.
    TestHost host(OpenPanelKey::Value panel = nullptr)
    {
        // The watcher also counts when it is first built, so tests compare against a count taken
        // after the host exists.
        return TestHost(views::VStack({sheet(), View(LibraryChanges{model.get(), changes})}), {460, 460},
                        EnvironmentValues().with<OpenPanelKey>(std::move(panel)));
    }

    // Refers to the model's current library, so call it again after a change instead of keeping
    // the reference.
    const TarvikMacSettings& settings() const { return model->library.peek().settings; }

    // The picture is 90 by 60, wider than it is tall, so filling a square well means cropping it.
    std::filesystem::path picture(const std::string& name, QColor color)
    {
        const auto file = home.path() / name;
        writePicture(file, 90, 60, color);
        return file;
    }

    int closes = 0;
    // Shared because views are copied; each copy of the watcher has to raise the same counter.
    std::shared_ptr<int> changes = std::make_shared<int>(0);
};

TEST_F(OrbProfileTest, ANewRecordShowsPlaceholdersInitialsAndNoAddress)
{
    TestHost sheetHost = host();
    EXPECT_EQ(sheetHost.find(label("What people should call you")).text(), "");
    EXPECT_EQ(sheetHost.find(label("Shown on anything you publish")).text(), "");
    EXPECT_TRUE(sheetHost.contains(text("YA"))) << "the initials of \"Your account\"";
    EXPECT_FALSE(sheetHost.contains(text("Remove")));
    EXPECT_TRUE(sheetHost.contains(text("Not signed in")));
    render(sheet(), {460, 440}, "profile-new");

    model->auth.setStage(Stage::signedIn("ada@example.org"));
    sheetHost.frame();
    EXPECT_TRUE(sheetHost.contains(text("ada@example.org")));
    EXPECT_FALSE(sheetHost.contains(text("Not signed in")));

    sheetHost.find(label("Close")).tap();
    EXPECT_EQ(closes, 1);
}

// Each save writes a new file and renames it over the old one, so a file that keeps its inode was
// not written again.
std::uint64_t profileFileIdentity(const std::filesystem::path& file)
{
    // Zero means the file could not be examined, so the caller rules it out before comparing
    // identities.
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_ino) : 0;
}

TEST_F(OrbProfileTest, TypingIsStoredOnceWhenItPausesOrOnReturn)
{
    // Storing a handle and flushing makes sure a library file exists to compare against, and gives
    // the second field something to append to.
    changeSettings([](TarvikMacSettings& changed) { changed.handle = "ada"; });
    model->flushLibrary();
    const auto file = model->libraryURL.peek();
    const std::uint64_t written = profileFileIdentity(file);
    ASSERT_NE(written, 0u);
    TestHost sheetHost = host();
    const int before = *changes;
    sheetHost.find(label("What people should call you")).tap();
    sheetHost.type("Ada Lovelace");
    EXPECT_TRUE(sheetHost.contains(text("AL"))) << "the initials follow the typing at once";
    EXPECT_EQ(settings().displayName, "") << "no key is a change of the library by itself";
    EXPECT_EQ(*changes, before);

    // Two waits of 0.9 pause with a key between them make 1.8 pauses since the name was typed, but
    // only 0.9 since the last key, so nothing may be stored yet. The further 0.2 brings that to
    // 1.1 and stores the burst.
    sheetHost.advance(TarvikOrbProfileSheet::typingPause * 0.9);
    sheetHost.type(" ");
    sheetHost.advance(TarvikOrbProfileSheet::typingPause * 0.9);
    EXPECT_EQ(*changes, before) << "each key starts the pause again";
    EXPECT_EQ(profileFileIdentity(file), written) << "the library file is not rewritten while typing";
    sheetHost.advance(TarvikOrbProfileSheet::typingPause * 0.2);
    EXPECT_EQ(settings().displayName, "Ada Lovelace ") << "stored exactly as typed";
    EXPECT_EQ(*changes, before + 1) << "the whole burst is one change";
    // A library change and the file write are separate steps; flushing forces the write so that
    // the file can be checked now.
    model->flushLibrary();
    EXPECT_NE(profileFileIdentity(file), written);
    EXPECT_EQ(TarvikMacLibraryStore::load(file).settings.displayName, "Ada Lovelace ");

    sheetHost.find(label("Shown on anything you publish")).tap();
    // The 2 is added to the stored "ada", and the newline acts as Return, so no time has to pass.
    sheetHost.type("2\n");
    EXPECT_EQ(settings().handle, "ada2") << "Return stores at once";
    EXPECT_EQ(*changes, before + 2);

    // Clearing the name stores it empty and brings back the initials of "Your account".
    sheetHost.find(label("What people should call you")).tap();
    // "Ada Lovelace " is 13 characters with its trailing space, so 13 deletions empty the field.
    for (int key = 0; key < 13; ++key)
        sheetHost.press(views::Key::deleteBackward);
    sheetHost.advance(TarvikOrbProfileSheet::typingPause);
    EXPECT_EQ(settings().displayName, "");
    EXPECT_TRUE(sheetHost.contains(text("YA")));
}

// Shows the sheet while the central model's flag is set, as the main window does.
struct ProfilePresenter {
    TarvikMacModel* model = nullptr;

    View body() const
    {
        // The close action captures the model pointer in a local rather than this, because the
        // presenter value may be gone by the time the button is tapped.
        TarvikMacModel* shown = model;
        return views::If(model->showsProfile.get(),
                         View(TarvikOrbProfileSheet{model, [shown] { shown->showsProfile = false; }}));
    }
};

TEST_F(OrbProfileTest, TypingNotYetStoredIsStoredWhenTheSheetCloses)
{
    model->showsProfile = true;
    TestHost presented(View(ProfilePresenter{model.get()}), {460, 460});
    presented.find(label("Shown on anything you publish")).tap();
    presented.type("lovelace");
    // No time is advanced after the typing, so the pause cannot have stored it; closing the sheet
    // must do so.
    presented.find(label("Close")).tap();
    EXPECT_FALSE(presented.contains(label("Shown on anything you publish")));
    EXPECT_EQ(settings().handle, "lovelace");
}

TEST_F(OrbProfileTest, APictureIsChosenShownAndRemovedWithoutTouchingTheFile)
{
    std::optional<OpenPanelOptions> asked;
    std::optional<std::vector<std::string>> answer;
    // The panel reads answer by reference each time it opens. While that is empty the panel counts
    // as cancelled, and setting it later changes what the next tap returns.
    TestHost sheetHost = host([&](const OpenPanelOptions& options) {
        asked = options;
        return answer;
    });

    sheetHost.find(text("Choose picture…")).tap();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->allowedContentTypes, std::vector<std::string>{"image/*"});
    EXPECT_FALSE(asked->canChooseDirectories);
    EXPECT_FALSE(asked->allowsMultipleSelection);
    EXPECT_FALSE(settings().avatarPath) << "a cancelled panel changes nothing";

    const auto file = picture("me.png", QColor(200, 30, 30));
    answer = std::vector<std::string>{file.string()};
    sheetHost.find(text("Choose picture…")).tap();
    EXPECT_EQ(settings().avatarPath, file.string());
    EXPECT_FALSE(sheetHost.contains(text("YA"))) << "the picture stands in for the initials";
    EXPECT_TRUE(sheetHost.contains(text("Remove")));
    render(sheet(), {460, 440}, "profile-picture");

    // A picture moved away shows the initials again; its path stays, and so does "Remove".
    const auto moved = home.path() / "moved.png";
    std::filesystem::rename(file, moved);
    // Moving the file changes nothing in the model, but the new name does. It also gives initials
    // that differ from the earlier YA.
    changeSettings([](TarvikMacSettings& changed) { changed.displayName = "Grace Hopper"; });
    sheetHost.frame();
    EXPECT_TRUE(sheetHost.contains(text("GH")));
    EXPECT_TRUE(sheetHost.contains(text("Remove")));

    // The file goes back to its stored path so that the last check can tell whether Remove deleted
    // it.
    std::filesystem::rename(moved, file);
    sheetHost.find(text("Remove")).tap();
    EXPECT_FALSE(settings().avatarPath);
    EXPECT_FALSE(sheetHost.contains(text("Remove")));
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file itself is left alone";
}

TEST_F(OrbProfileTest, TheWellDrawsThePictureFilledOrTheInitialsForAnEmptyPath)
{
    const auto file = picture("wide.png", QColor(20, 90, 200));
    views::ImageHost filled(View(TarvikOrbAvatarWell{file.string(), "Ada", 64}), {64, 64}, 2);
    const QImage image = filled.render();
    // A 64-point well at scale 2 is 128 pixels wide, so (64, 64) is its centre. The corner pixel
    // (2, 2) lies about 88 pixels from there, outside the radius of 64, and must be transparent.
    EXPECT_EQ(image.pixelColor(64, 64).blue(), 200) << "the picture fills the circle";
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0) << "clipped to a circle";

    // An empty path is treated like no picture and falls back to the initials.
    TestHost empty(View(TarvikOrbAvatarWell{std::string(), "Ada Byron", 64}), {64, 64});
    EXPECT_TRUE(empty.contains(text("AB")));
}

TEST_F(OrbProfileTest, TheHandleFieldSaysWhichRuleATypedHandleBreaks)
{
    TestHost sheetHost = host();
    // An empty handle draws no complaint, and neither does one with a leading @, a capital and a
    // dot. "Admin" is reserved despite its capital, and the last handle has 21 characters, one
    // over the limit.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", std::nullopt},
        {"@Ada.L", std::nullopt},
        {"9lives", "A handle cannot start with a number."},
        {"ada!", "Use only lower-case letters, numbers and _."},
        {"Admin", "That handle is reserved."},
        {"_ada", "A handle starts with a letter."},
        {"abcdefghijklmnopqrstu", "A handle has at most 20 characters."},
    };
    const std::vector<std::string> problems{"A handle cannot start with a number.",
                                            "Use only lower-case letters, numbers and _.", "That handle is reserved.",
                                            "A handle starts with a letter.", "A handle has at most 20 characters."};
    for (const auto& entry : cases) {
        changeSettings([&](TarvikMacSettings& changed) { changed.handle = entry.first; });
        sheetHost.frame();
        // An empty optional never equals a string, so the accepted handles must show none of the
        // five messages. Each rejected one must show its own and no other.
        for (const std::string& shown : problems)
            EXPECT_EQ(sheetHost.contains(text(shown)), entry.second == shown) << entry.first << ": " << shown;
    }
    EXPECT_EQ(settings().handle, "abcdefghijklmnopqrstu") << "the handle is stored as typed all the same";

    changeSettings([](TarvikMacSettings& changed) { changed.handle = "Admin"; });
    render(sheet(), {460, 440}, "profile-reserved-handle");

    // The sheet keeps its light fields in the dark theme, so what is typed in them stays dark.
    TestHost dark(sheet(), {460, 440},
                  views::EnvironmentValues().with<views::ColorSchemeKey>(views::ColorScheme::dark));
    const auto field = dark.find(label("Shown on anything you publish")).frame();
    const QImage image = dark.render();
    // Starts at the top of the lightness scale and keeps the lowest value found across the field.
    // Light ink on the light field would leave it high and fail the check below.
    int darkest = 255;
    for (int y = int(field.y); y < int(field.y + field.height); ++y)
        for (int x = int(field.x); x < int(field.x + field.width); ++x)
            darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
    EXPECT_LT(darkest, 80) << "the typed handle is drawn in the field's own ink";
}

} // namespace tarvik::testing
