/*
 * Shows a profile editor that loads in two steps. The page first shows a progress view while the
 * person's id and saved picture are found, then builds one profile model, keeps it in view state
 * and shows the sheet over it. Edits stay in that model until `saved` writes them to the library's
 * settings and the run's bio. The handle directory and the bio are static, so they are shared by
 * each page opened in this run.
 */
#include "TarvikMacApp/Gallery/ProfileDemo.hpp"

#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Creation/ProfileSheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/AsyncImage.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"

using namespace tarvik::views;

namespace {

// What signed-out profiles claim handles as.
constexpr const char* localUser = "local";

// The handles of this run: the built-in agents' and the person's, as first seen.
std::shared_ptr<MockHandleDirectory> runDirectory(const std::string& handle, const std::string& userID)
{
    // The initialiser runs on the first call alone, so the arguments of later calls change
    // nothing.
    static const std::shared_ptr<MockHandleDirectory> directory = [&] {
        std::map<std::string, std::string> owners;
        // `emplace` keeps an existing key, so built-in agents go first: a person whose handle
        // equals an agent's does not take it over. An agent whose look id is `x` owns its handle
        // as `agent:x`.
        for (const auto& entry : TarvikAgentRoster::builtIn())
            owners.emplace(entry.handle(), "agent:" + entry.look.id);
        // A handle that normalises to nothing is left out, so that the empty handle has no owner.
        if (!TarvikHandle::normalise(handle).empty())
            owners.emplace(TarvikHandle::normalise(handle), userID);
        return std::make_shared<MockHandleDirectory>(owners);
    }();
    return directory;
}

// The bio of this run; the settings keep none.
std::string& runBio()
{
    static std::string bio;
    return bio;
}

struct ProfilePage {
    TarvikMacModel* central;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        // Null until loading is done, which is how `body` tells the two steps apart. Setting it
        // replaces the progress view with the sheet.
        const auto profile = context.state<std::shared_ptr<TarvikProfileModel>>("profile", nullptr);
        const auto picked = context.state<std::optional<std::string>>("picked", std::nullopt);
        const auto photoNote = context.state<std::optional<std::string>>("photoNote", std::nullopt);
        const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work",
                                                                         TarvikViewWork::make(context.poster()));
        TarvikMacModel* model = central;
        const View background = Rectangle().fill(tarvik::themed(context, TarvikTokens::Colors::sheet()));

        if (!profile.get()) {
            // The account's id is read from its token, which may need renewing first, and the saved
            // picture from its file: on a worker.
            const auto start = TarvikViewWork::starter(work.get());
            return ProgressView()
                .frame({.maxWidth = infinity, .maxHeight = infinity})
                .background(background)
                .onAppear([model, start, profile] {
                    // The last step of both loading paths. The settings are read when this runs,
                    // not when loading began, so changes made meanwhile are included.
                    const auto made = [model, profile](const std::string& id) {
                        const auto& settings = model->library.peek().settings;
                        profile.set(std::make_shared<TarvikProfileModel>(
                            settings.displayName, settings.handle, runBio(),
                            settings.avatarPath ? std::optional(TarvikProfileDemo::fileAddress(*settings.avatarPath))
                                                : std::nullopt,
                            id, runDirectory(settings.handle, id)));
                    };
                    const bool signedIn = model->auth.stage().kind == TarvikOrbAuth::Stage::Kind::signedIn;
                    const std::optional<std::string> saved = model->library.peek().settings.avatarPath;
                    // With no token to read and no picture to decode there is nothing slow to do,
                    // so the profile is made at once without a worker.
                    if (!signedIn && !saved)
                        return made(localUser);
                    start([model, made, signedIn, saved](std::stop_token stop) -> std::function<void()> {
                        std::string id = localUser;
                        // The token is asked for only while signed in. A missing token, or one
                        // without a `sub` claim, leaves the id as `local`, so the page still
                        // opens.
                        if (const auto token = signedIn ? model->auth.accessToken(stop) : std::nullopt)
                            id = TarvikOrbAuth::claimInJWT(*token, "sub").value_or(localUser);
                        std::optional<tarvik::views::LoadedImage> picture;
                        // A saved picture that can't be read or is too large is passed over; the
                        // profile is made all the same.
                        if (saved)
                            if (auto read = TarvikPickedImage::read(*saved);
                                auto* found = std::get_if<TarvikPickedImage::Picked>(&read))
                                picture = found->image;
                        // The decoded picture is stored under its address before the model with
                        // that address exists, so the avatar finds it at its first showing.
                        return [made, id, saved, picture] {
                            if (picture)
                                rememberImage(TarvikProfileDemo::fileAddress(*saved), *picture);
                            made(id);
                        };
                    });
                });
        }

        const std::shared_ptr<TarvikProfileModel> shown = profile.get();
        const OpenPanelKey::Value openPanel = context.env<OpenPanelKey>();
        // The chosen file is read and decoded on a worker; the decoded picture is what the avatar
        // then shows, so the file is not read again.
        const auto start = TarvikViewWork::starter(work.get());
        const auto pick = [openPanel, shown, picked, photoNote, start] {
            // The chooser runs here in the caller, before the worker starts; a cancelled choice
            // leaves picture and note as they were.
            const auto chosen = TarvikPickedImage::choose(openPanel);
            if (!chosen)
                return;
            start([shown, picked, photoNote, file = *chosen](std::stop_token) -> std::function<void()> {
                // Shared, because a `std::function` must be copyable and each copy would otherwise
                // duplicate the file's bytes and the image.
                auto read = std::make_shared<std::variant<TarvikPickedImage::Picked, TarvikPickedImage::Problem>>(
                    TarvikPickedImage::read(file));
                return [shown, picked, photoNote, read] {
                    // A refusal sets only the note, so the avatar and any earlier choice stay in
                    // place.
                    if (const auto* problem = std::get_if<TarvikPickedImage::Problem>(read.get())) {
                        photoNote.set(TarvikL10n::s(*problem == TarvikPickedImage::Problem::tooLarge
                                                        ? "profile.photo.toolarge"
                                                        : "profile.photo.notimage"));
                        return;
                    }
                    const auto& chosenPicture = std::get<TarvikPickedImage::Picked>(*read);
                    const std::string address = TarvikProfileDemo::fileAddress(chosenPicture.file);
                    // Remembered before `pictureURL` changes, for the same reason as at loading.
                    // `picked` keeps the plain path, which is what the settings store, while the
                    // model gets the escaped address.
                    rememberImage(address, chosenPicture.image);
                    photoNote.set(std::nullopt);
                    picked.set(chosenPicture.file.string());
                    shown->pictureURL = address;
                };
            });
        };
        // Runs when the sheet saves. The name, handle and picture change in one `mutate`, and
        // without a new choice `avatarPath` keeps its old value instead of being cleared.
        const auto saved = [model, shown, picked] {
            runBio() = shown->bio.peek();
            model->library.mutate([&](TarvikMacLibrary& library) {
                library.settings.displayName = shown->name.peek();
                library.settings.handle = shown->normalisedHandle();
                if (picked.get())
                    library.settings.avatarPath = *picked.get();
            });
        };
        return View(TarvikProfileSheet{shown, pick, saved, close, photoNote.get()}).background(background);
    }
};

} // namespace

std::string TarvikProfileDemo::fileAddress(const std::filesystem::path& file)
{
    std::string address = "file://";
    for (const auto& part : std::filesystem::absolute(file).relative_path())
        address += "/" + tarvik::http::escapePathSegment(part.string());
    return address;
}

View TarvikProfileDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    return View(ProfilePage{&model, std::move(close)});
}
