/*
 * Draws one conversation with an agent or a team: a header, the thread of messages and file
 * requests, and a composer, with sheets for the profile and the team. The views keep almost no
 * state of their own. They read the shared model's tracked values with get(), which makes them
 * draw again on a change, and use peek() in callbacks that only need the value of the moment. What
 * the person does goes back through the model's methods, and the changed values then redraw the
 * screen. A photo takes a longer path: the chooser sets a state value, its change starts a worker
 * that reads and checks the file, and a second step hands the attachment to the model.
 */
#include "TarvikUI/Chat/AgentChatScreen.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/AppRuntime/DriveTarget.hpp"
#include "TarvikUI/Chat/AgentProfileSheet.hpp"
#include "TarvikUI/Chat/PermissionCard.hpp"
#include "TarvikUI/Chat/PermissionPicker.hpp"
#include "TarvikUI/Chat/PresenceDot.hpp"
#include "TarvikUI/Chat/TeamPanel.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <map>
#include <mutex>
#include <system_error>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

using ChatModel = std::shared_ptr<TarvikAgentChatModel>;

// Decoded pictures of the attachments on screen, by attachment id. Only rows in view decode, and
// a row coming back into view need not decode again; the cache forgets everything once it is full.
std::optional<LoadedImage> chatPicture(const TarvikChatAttachment& attachment)
{
    // An attachment that is no image, or an image without its bytes, has no picture and never
    // enters the cache; attachmentItem then shows its name instead.
    if (attachment.kind != TarvikChatAttachment::Kind::image || !attachment.data)
        return std::nullopt;
    // One map serves all conversations and lives as long as the program. It has no lock, so it
    // belongs to the thread that draws; importPhoto, which runs on a worker, decodes by itself and
    // stays away from it. An empty value is an entry too: it records that the bytes did not
    // decode.
    static std::map<tarvik::Uuid, std::optional<LoadedImage>> decoded;
    constexpr std::size_t largestCache = 64;
    // A hit may be a remembered failure. Returning it as it is keeps a broken picture from being
    // decoded again at each drawing.
    if (const auto found = decoded.find(attachment.id); found != decoded.end())
        return found->second;
    // Clearing comes before the insertion, so the map never holds more than 64 entries: with 64
    // stored, the next new picture empties it and is then the only one. Pictures still on screen
    // are decoded again when they are next drawn.
    if (decoded.size() >= largestCache)
        decoded.clear();
    const auto& bytes = *attachment.data;
    // The cast only views the stored bytes as characters, which is the form fromData takes;
    // nothing is copied to make the view.
    auto image = LoadedImage::fromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    decoded.emplace(attachment.id, image);
    return image;
}

// Shows a picture as a square thumbnail and everything else as a chip with a symbol and the name.
// An image whose bytes do not decode also ends up as a chip, so the message still tells that
// something was attached.
View attachmentItem(ViewContext& context, const TarvikChatAttachment& attachment)
{
    // Filling makes the picture cover the whole 92 by 92 square while keeping its proportions, so
    // a wide or tall one reaches past it. The clip must follow the frame, since it is what cuts
    // off that overhang.
    if (const auto picture = chatPicture(attachment))
        return picture->view(true)
            .aspectRatio(std::nullopt, ContentMode::fill)
            .frame({.width = 92, .height = 92})
            .clipShape(RoundedRectangle(12));
    return tarvikChip(HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                             {SystemImage("doc").font(Font::system(15)),
                              Text(attachment.name).font(Typography::caption()).lineLimit(1)})
                          .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                          .padding(Edge::horizontal, 8)
                          .frame({.height = 34}),
                      Capsule());
}

// The running app the agent built, framed as the device it was built for, with the agents'
// cursors over it, the walk button and the names a walk refused. Every preview of a conversation
// plays the model's one store and drive.
struct ChatLivePreview {
    ChatModel model;
    TarvikPreviewDevice device = TarvikPreviewDevice::phone;

    View body(ViewContext& context) const
    {
        // The callbacks below capture this shared pointer rather than the view itself, so they do
        // not depend on how long this view value lives.
        const ChatModel chat = model;
        const std::shared_ptr<TarvikAppStore> store = chat->store.get();
        const std::shared_ptr<TarvikDriveSession> drive = chat->drive.get();
        // A copy, because the walk's cursor is added to it below; the model's own list must not
        // gain that cursor.
        std::vector<TarvikLiveCursor> cursors = chat->cursors.get();
        std::optional<TarvikDriveReveal> reveal;
        // There is no drive session until prepareDrive has made one, so the first drawing may pass
        // here without cursor, reveal or targets.
        if (drive) {
            if (const auto& cursor = drive->cursor.get())
                cursors.push_back(*cursor);
            reveal = drive->reveal.get();
            // The frames come in as the frame begins, before the controls beside them are laid
            // out: depending on them draws the preview once more, with the frames where they are.
            static_cast<void>(drive->targets.get());
        }

        // The app shows the screens the walk opened, scrolls the target the walk asks to see into
        // the middle, and measures its screen, so that a cursor lands on the control it aims at.
        View preview = View(TarvikDevicePreview(device, std::move(cursors), [&context, store, chat, reveal]() -> View {
            // Stands in for the app until the store exists. Because the store was read with get()
            // above, its arrival draws the body again and the running app takes this place.
            if (!store)
                return Text(TarvikL10n::s("preview.waiting"))
                    .font(Typography::caption())
                    .foregroundColor(tarvik::themed(context, Colors::textTertiary()))
                    .frame({.maxWidth = infinity, .maxHeight = infinity});
            return ScrollViewReader([store, chat, reveal](ScrollViewProxy proxy) {
                       return View(TarvikAppRuntimeView(store, Binding<std::vector<std::string>>(chat->screens)))
                           .onChange(reveal, [proxy](const std::optional<TarvikDriveReveal>&,
                                                     const std::optional<TarvikDriveReveal>& asked) {
                               // The reveal also changes when it is cleared, and then there is
                               // nothing to scroll to. The scroll id comes from
                               // tarvikDriveScrollId, so the runtime view has to mark its targets
                               // with the same function's ids for the scroll to find them.
                               if (asked)
                                   proxy.scrollTo(tarvikDriveScrollId(asked->target), UnitPoint::center());
                           });
                   })
                .coordinateSpace(std::string(TarvikDriveSpace::name))
                .onSizeChange([chat](Size size) {
                    // The session is looked up when the size arrives, not when the view was
                    // described, so a measurement goes to the session the model holds now. peek()
                    // is enough, as this callback draws nothing.
                    const auto session = chat->drive.peek();
                    if (!session)
                        return;
                    // Size and frames share one value but arrive through two callbacks. Each
                    // callback copies the value, changes its own half and stores the whole, so
                    // neither wipes out what the other measured.
                    TarvikDriveTargets targets = session->targets.peek();
                    targets.size = size;
                    session->targets = std::move(targets);
                });
        }));
        // Only the running app has controls whose frames can be reported; the waiting text has
        // none, so the callback is left off until there is a store.
        if (store)
            preview = preview.onPreferenceChange<TarvikDriveTargetKey>(
                [chat](const TarvikDriveTargetKey::Value& frames) {
                    const auto session = chat->drive.peek();
                    if (!session)
                        return;
                    // The counterpart of the size callback: it replaces the frames and keeps the
                    // size last measured. Storing the value draws the preview again, since the
                    // body reads the targets.
                    TarvikDriveTargets targets = session->targets.peek();
                    targets.frames = frames;
                    session->targets = std::move(targets);
                });
        // A phone preview stays at most 220 wide so that it keeps a phone's shape inside the
        // thread; other devices take the width the row gives them.
        if (device == TarvikPreviewDevice::phone)
            preview = preview.frame({.maxWidth = 220});

        std::vector<View> items{preview};
        if (store) {
            // One button serves both ways, because walk() itself either starts a walk or ends the
            // one under way. This flag only picks the title and the symbol, and reading it with
            // get() swaps them when a walk begins or ends.
            const bool running = drive && drive->isRunning.get();
            const std::string title = running ? TarvikL10n::s("chat.walk.stop")
                                              : TarvikL10n::s("chat.walk", {chat->peer().name});
            items.push_back(
                Button(
                    [chat] {
                        // The walk may hold on to this callback, so it keeps the model weakly; a
                        // strong pointer here could keep a dropped conversation alive through its
                        // own walk. A screen asked for after the model is gone is ignored.
                        chat->walk([weak = std::weak_ptr<TarvikAgentChatModel>(chat)](const std::string& screen) {
                            if (const auto model = weak.lock())
                                model->openScreen(screen);
                        });
                    },
                    tarvikChip(HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                                      {SystemImage(running ? "stop.fill" : "cursorarrow.rays"), Text(title)})
                                   .font(Typography::caption())
                                   .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                   .padding(Edge::horizontal, 12)
                                   .frame({.height = 34}),
                               Capsule())
                        .contentShape(Capsule()))
                    .buttonStyle(PlainButtonStyle()));
        }
        // The names stay visible for as long as the session holds them, whether or not a walk is
        // running. The text keeps its full height, so a long list wraps instead of being cut.
        if (drive)
            if (const auto& refused = drive->refused.get(); !refused.empty())
                items.push_back(Text(TarvikL10n::s("chat.walk.refused", {tarvik::text::joined(refused, ", ")}))
                                    .font(Typography::caption())
                                    .foregroundColor(tarvik::themed(context, Colors::diffRemove()))
                                    .fixedSize(false, true));
        // Store and session are made when a preview first appears, not when the conversation
        // opens. Several previews may each call this: prepareDrive makes only what is missing,
        // which is how they come to share one running app.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(items)).onAppear([chat] {
            chat->prepareDrive();
        });
    }

    // Models compare by pointer, so two previews of the same conversation and device are equal
    // even after the model's contents changed. Such changes reach the preview through the tracked
    // values its body reads.
    friend bool operator==(const ChatLivePreview&, const ChatLivePreview&) = default;
};

// One message: the member's name row in a team chat, the bubble, the attachments and the preview.
struct ChatMessageRow {
    ChatModel model;
    // Held by value, so comparing two rows compares the message's contents, and a row does not
    // hang on to a place in the model's list that may move.
    TarvikChatMessage message;
    // The team member who wrote it, when it is one of the chat's team looks.
    std::optional<TarvikAgentLook> member;

    View body(ViewContext& context) const
    {
        const bool person = message.isPerson();
        std::vector<View> column;
        // A set member promises that an agent wrote the message: std::get throws for any other
        // author. chatThread keeps that promise by looking for a member only when the author is an
        // agent.
        if (member)
            column.push_back(
                HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                       {View(TarvikAgentPlanet{*member, 18, false, false}).frame({.width = 22, .height = 22}),
                        Text(std::get<TarvikChatMessage::Agent>(message.author).name)
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}));
        // The person's words are shown exactly as typed, while the agent's text goes through the
        // rich text view, so markup typed by the person is not interpreted.
        View text = person ? Text(message.text).foregroundColor(tarvik::themed(context, Colors::textInverse()))
                           : View(TarvikAgentRichText{message.text, false});
        // The person's bubble is one dark-on-light or light-on-dark fill matching the inverse text
        // colour; the agent's has a hairline border drawn over the sheet colour to set it off from
        // the canvas.
        const View bubbleShape =
            person ? RoundedRectangle(18).fill(tarvik::themed(context, Colors::inverse()))
                   : ZStack({RoundedRectangle(18).fill(tarvik::themed(context, Colors::sheet())),
                             RoundedRectangle(18).strokeBorder(tarvik::themed(context, Colors::border()), 0.5)});
        column.push_back(text.font(Typography::rowSubtitle())
                             .textSelection(TextSelectability::enabled)
                             .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
                             .background(bubbleShape));
        if (!message.attachments.empty()) {
            std::vector<View> items;
            for (const auto& attachment : message.attachments)
                items.push_back(attachmentItem(context, attachment));
            column.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(items)));
        }
        if (message.preview)
            column.push_back(View(ChatLivePreview{model, *message.preview}));
        const View stack = VStack(
            {.alignment = person ? HorizontalAlignment::trailing : HorizontalAlignment::leading, .spacing = 8},
            std::move(column));
        // The spacer stands on the side away from the writer, keeping at least 40 free there, so
        // even a long message shows by its position who wrote it.
        return HStack(person ? std::vector<View>{Spacer(40), stack} : std::vector<View>{stack, Spacer(40)})
            .frame({.maxWidth = infinity, .alignment = person ? Alignment::trailing : Alignment::leading});
    }

    friend bool operator==(const ChatMessageRow&, const ChatMessageRow&) = default;
};

// The order of the checks decides which line wins. Work under way comes first, so a team that is
// busy reads as busy rather than showing its member line, and an agent's stored presence counts
// only when neither case applies.
std::string presenceLine(const TarvikAgentChatModel& model)
{
    if (model.isWorking.get())
        return TarvikL10n::s("chats.presence.busy");
    if (const auto* team = std::get_if<TarvikChatPeer::Team>(&model.peer().kind))
        return TarvikL10n::s("chat.team.count", {team->members});
    switch (model.peer().presence) {
    case TarvikPresence::online: return TarvikL10n::s("chats.presence.online");
    case TarvikPresence::busy: return TarvikL10n::s("chats.presence.busy");
    case TarvikPresence::offline: return TarvikL10n::s("chat.presence.offline.reason");
    }
    // Reached only by a value outside the three named ones. The switch has no default, so that a
    // compiler can point out a presence added later without a line here.
    return {};
}

View chatHeader(ViewContext& context, const ChatModel& model, Binding<bool> showingProfile, Binding<bool> showingTeam)
{
    const TarvikChatPeer& peer = model->peer();
    View figure = EmptyView();
    if (const auto* team = std::get_if<TarvikChatPeer::Team>(&peer.kind)) {
        figure = View(TarvikTeamMark{team->members}).frame({.width = 44, .height = 44});
    } else {
        // A peer is taken to be either a team or an agent. A further kind would make std::get
        // throw here, so it needs its own branch first.
        const auto& look = std::get<TarvikChatPeer::Agent>(peer.kind).look;
        // The dot follows the same rule as presenceLine: work under way shows as busy whatever the
        // peer's presence says, so the dot and the line beside it agree.
        figure = ZStack({.alignment = Alignment::bottomTrailing},
                        {View(TarvikAgentPlanet{look, 36, false, false}).frame({.width = 38, .height = 38}),
                         View(TarvikPresenceDot{model->isWorking.get() ? TarvikPresence::busy : peer.presence})});
    }
    std::vector<View> row{
        figure,
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
               {Text(peer.name)
                    .font(Typography::rowTitle())
                    .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                Text(presenceLine(*model))
                    .font(Typography::caption())
                    .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}),
        Spacer(0),
    };
    // The button depends on the same team value that the team sheet unwraps, so it is offered only
    // when the sheet has something to show.
    if (model->team.get())
        row.push_back(Button([showingTeam] { showingTeam.set(true); },
                             TarvikMenuGlyph()
                                 .stroke(tarvik::themed(context, Colors::textPrimary()),
                                         StrokeStyle{.lineWidth = 1.6, .lineCap = LineCap::round})
                                 .frame({.width = 16, .height = 12})
                                 .frame({.width = 44, .height = 44})
                                 .contentShape(Rectangle()))
                          .buttonStyle(PlainButtonStyle())
                          .accessibilityLabel(TarvikL10n::s("chat.team.menu")));
    // The content shape makes the whole row, with the empty stretch at its end, one target for
    // opening the profile. The team button inside keeps its own action.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(row))
        .padding(EdgeInsets{.leading = 16, .bottom = 12, .trailing = 16})
        .contentShape(Rectangle())
        .onTapGesture([showingProfile] { showingProfile.set(true); });
}

View chatThread(ViewContext& context, const ChatModel& model)
{
    const auto& messages = model->messages.get();
    const auto& requests = model->pendingPermissions.get();
    // A conversation not yet begun says where it begins, rather than leaving a blank page.
    if (messages.empty() && requests.empty())
        return Text(TarvikL10n::s("chat.empty", {model->peer().name}))
            .font(Typography::rowSubtitle())
            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
            .multilineTextAlignment(TextAlignment::center)
            .padding(32);
    // Reading the team and its looks here, outside the row callback, ties the thread to them: when
    // either changes, the rows are described again with the new faces.
    const bool teamChat = model->team.get().has_value();
    const auto& looks = model->teamLooks.get();
    // Rows are described as they come into view, from the list as it is then.
    View rows = ForEachIndexed(
        messages.size(), [model](std::size_t i) { return model->messages.peek()[i].id.string(); },
        [model, teamChat, looks](std::size_t i) -> View {
            // The row count came from messages read with get(), so a change to the list describes
            // the rows anew with the new size, and the index fits the list it is used on.
            const TarvikChatMessage& message = model->messages.peek()[i];
            // Stays empty outside a team chat, for the person's own messages, and for an author
            // who is not among the looks. In those cases the row leaves out the name line.
            std::optional<TarvikAgentLook> member;
            if (const auto* agent = std::get_if<TarvikChatMessage::Agent>(&message.author); agent && teamChat)
                if (const auto look = std::ranges::find(looks, agent->id, &TarvikAgentLook::id); look != looks.end())
                    member = *look;
            return View(ChatMessageRow{model, message, member});
        });
    // Waiting requests come after the last message, as the newest thing to deal with. Each card
    // carries its own copy of the request, so the answer names the right one even if the list has
    // changed by then.
    View cards = ForEach(
        requests, [](const TarvikFileRequest& request) { return request.id.string(); },
        [model](const TarvikFileRequest& request) -> View {
            return View(TarvikPermissionCard{
                request, [model, request](TarvikPermissionAnswer answer) { model->answer(request, answer); }});
        });
    // The lazy stack builds rows only as they come into view, which is also what limits how many
    // attachment pictures get decoded at once.
    const View column =
        LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, {rows, cards}).padding(16);
    // Only the number of messages is watched. Going from 4 to 5 scrolls to the fifth, while a
    // change inside an existing message leaves the reader where they are.
    const std::size_t count = messages.size();
    return ScrollViewReader([column, count, model](ScrollViewProxy proxy) -> View {
        return ScrollView({.showsIndicators = true}, column)
            .onChange(count, [proxy, model](const std::size_t&, const std::size_t& now) {
                // An emptied list has no last message, and back() on an empty vector is undefined.
                if (now == 0)
                    return;
                // This must be the same string the rows use as their key, or the scroll finds no
                // row.
                const std::string last = model->messages.peek().back().id.string();
                withAnimation(Animation::defaultAnimation(),
                              [proxy, last] { proxy.scrollTo(last, UnitPoint::bottom()); });
            });
    });
}

// Builds the chips of waiting attachments, when there are any, above the row with the permission
// picker, attach button, text field and send button. The send action passes nothing along: the
// draft and the attachments already live in the model, where send() finds them.
View chatComposer(ViewContext& context, const ChatModel& model, std::function<void()> attach)
{
    std::vector<View> rows;
    if (const auto& pending = model->pending.get(); !pending.empty()) {
        std::vector<View> chips;
        for (const auto& attachment : pending)
            chips.push_back(tarvikChip(Text(attachment.name)
                                           .font(Typography::caption())
                                           .lineLimit(1)
                                           .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                           .padding(Edge::horizontal, 8)
                                           .frame({.height = 28}),
                                       Capsule()));
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(chips))
                           .padding(Edge::horizontal, 16));
    }
    // Asked once and used for both the send button's colour and its disabled state, so the two
    // cannot disagree within one drawing.
    const bool canSend = model->canSend();
    const bool offline = model->peer().presence == TarvikPresence::offline;
    // The picker edits one field of the policy through this binding. The getter uses get(), so the
    // picker follows a mode changed elsewhere.
    const Binding<TarvikPermissionMode> mode(
        [model] { return model->permissions.get().mode; },
        [model](TarvikPermissionMode chosen) {
            // Choosing the mode already set does nothing, which spares the observers a needless
            // change. Otherwise only the mode is replaced and the rest of the policy stays.
            if (model->permissions.peek().mode != chosen)
                model->permissions.mutate([chosen](TarvikPermissionPolicy& policy) { policy.mode = chosen; });
        });
    // Typing goes straight into the model rather than into view state, so unsent text belongs to
    // the conversation and remains when the screen is closed and opened again with the same model.
    const Binding<std::string> draft([model] { return model->draft.get(); },
                                     [model](std::string text) { model->draft = std::move(text); });
    rows.push_back(
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {
                   View(TarvikPermissionPicker{mode}),
                   Button(std::move(attach), SystemImage("plus")
                                                 .font(Font::system(18))
                                                 .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                                 .frame({.width = 40, .height = 40})
                                                 .contentShape(Circle()))
                       .buttonStyle(PlainButtonStyle())
                       .accessibilityLabel(TarvikL10n::s("composer.attach.label")),
                   tarvikChip(TextField(TarvikL10n::s("chat.composer.placeholder"), draft, Axis::vertical)
                                  .lineLimit(1, 5)
                                  .font(Typography::body())
                                  .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                  .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12})
                                  .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                              Capsule())
                       .disabled(offline),
                   Button([model] { model->send(); },
                          SystemImage("arrow.up")
                              .font(Font::system(17, Font::Weight::semibold))
                              .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                              .frame({.width = 40, .height = 40})
                              .background(Circle().fill(
                                  tarvik::themed(context, canSend ? Colors::inverse() : Colors::fillOnSheet()))))
                       .buttonStyle(PlainButtonStyle())
                       .accessibilityLabel(TarvikL10n::s("composer.send.label"))
                       .disabled(!canSend),
               })
            .padding(Edge::horizontal, 16));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows))
        .padding(Edge::vertical, 12);
}

} // namespace

// Reads a photo into an attachment, or answers nothing when the file is missing, unreadable, too
// large or no picture that decodes. It touches neither the model nor view state, which lets the
// screen run it on a worker.
std::optional<TarvikChatAttachment> TarvikAgentChatScreen::importPhoto(const std::filesystem::path& file)
{
    std::error_code error;
    // The error is tested first, because the size means nothing when the call failed. A file of
    // exactly largestPhotoBytes still passes.
    if (const auto size = std::filesystem::file_size(file, error); error || size > largestPhotoBytes)
        return std::nullopt;
    std::optional<std::string> bytes;
    try {
        // Bounded again while reading: the file may grow after its size was asked.
        bytes = tarvik::readFileIfPresent(file, largestPhotoBytes);
    } catch (const tarvik::FileError&) {
        // A read that fails counts as no photo, the same as the other refusals, so the caller has
        // a single case to handle.
        return std::nullopt;
    }
    // The decoded picture is thrown away: decoding is only the test that the bytes are an image,
    // whatever the file's name claims. The attachment carries the original bytes, and chatPicture
    // decodes them again for display.
    if (!bytes || !LoadedImage::fromData(*bytes))
        return std::nullopt;
    // The id is new each time, so the same photo chosen twice gives two attachments with separate
    // entries in the picture cache. The name is a general label, not the file's name.
    return TarvikChatAttachment{tarvik::Uuid::random(), TarvikL10n::s("chat.attachment.image"),
                                TarvikChatAttachment::Kind::image, tarvik::Bytes(bytes->begin(), bytes->end())};
}

View TarvikAgentChatScreen::body(ViewContext& context) const
{
    const ChatModel chat = model;
    const auto picking = context.state<bool>("picking", false);
    const auto picked = context.state<std::optional<std::string>>("picked", std::nullopt);
    const auto showingProfile = context.state<bool>("showingProfile", false);
    const auto showingTeam = context.state<bool>("showingTeam", false);
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    // Taken from the environment while the body runs, because the attach action fires later and
    // only has what it captured.
    const OpenPanelKey::Value openPanel = context.env<OpenPanelKey>();

    // The desktop's chooser is modal: it answers before the action returns.
    const auto attach = [picking, picked, openPanel] {
        picking.set(true);
        const OpenPanelOptions options{.canChooseFiles = true,
                                       .canChooseDirectories = false,
                                       .allowsMultipleSelection = false,
                                       .prompt = "Choose",
                                       .allowedContentTypes = {"image/*"}};
        // A chooser supplied by the environment takes precedence over the shared file panels, so a
        // host can put its own in their place.
        const auto chosen = openPanel ? openPanel(options) : FilePanels::shared().runOpenPanel(options);
        picking.set(false);
        // A cancelled or empty choice leaves the state alone, so no import starts.
        if (chosen && !chosen->empty())
            picked.set(chosen->front());
    };
    // The picture is read and decoded on a worker; a failed load is dropped, and the choice is
    // cleared either way, so that choosing the same picture again counts as a change.
    const auto start = TarvikViewWork::starter(work.get());
    const auto import = [chat, picked, start](const std::optional<std::string>&,
                                              const std::optional<std::string>& now) {
        // Clearing the choice at the end of an import is itself a change and brings the handler
        // back here; stopping on an empty value ends that round.
        if (!now)
            return;
        // The work has two steps. The outer function runs on the worker and only reads the file;
        // the function it returns runs afterwards on the view's side, and only that one may touch
        // the model and the state.
        start([chat, picked, file = *now](std::stop_token) -> std::function<void()> {
            auto attachment = importPhoto(file);
            return [chat, picked, attachment = std::move(attachment)] {
                if (attachment)
                    chat->attach(*attachment);
                picked.set(std::nullopt);
            };
        });
    };

    return VStack({.spacing = 0},
                  {
                      View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false,
                                        TarvikIconGlyph::system("chevron.left"), onBack ? onBack : [] {}}),
                      chatHeader(context, chat, showingProfile, showingTeam),
                      Rectangle()
                          .fill(tarvik::themed(context, Colors::separator()))
                          .frame({.maxWidth = infinity, .minHeight = 0.5, .maxHeight = 0.5}),
                      chatThread(context, chat).frame({.maxWidth = infinity, .maxHeight = infinity}),
                      chatComposer(context, chat, attach),
                  })
        .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())))
        .onChange(picked.get(), import)
        .sheet(showingProfile,
               [chat, showingProfile] {
                   return View(TarvikAgentProfileSheet{chat->peer(), chat->summary.get(), chat->shared(),
                                                       [showingProfile] { showingProfile.set(false); }});
               })
        .sheet(showingTeam, [chat, showingTeam] {
            // Empty while the chat has no team.
            const auto& team = chat->team.get();
            if (!team)
                return EmptyView();
            return View(TarvikTeamPanel{*team, chat->teamLooks.get(), [showingTeam] { showingTeam.set(false); }});
        });
}
