/*
 * Runs one conversation: it takes the draft, picks who answers, adds the answers to the thread and
 * holds the app preview of a build. send() adds the person's message and posts the work to a
 * queue; a build, a team or one agent then answers through a callback from completion(). isWorking
 * rises in send() and falls in finish(), so each route has to reach finish() before another
 * message can go out. prepareDrive() keeps the preview's store, drive and screens in step with the
 * built document. File permissions have a queue of their own, filled by mayTouch() and emptied by
 * answer().
 */
#include "TarvikUI/Chat/AgentChatModel.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/Chat/AgentNotice.hpp"
#include "TarvikUI/Chat/ChatIntent.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"

#include <algorithm>

using tarvik::views::Point;

std::shared_ptr<TarvikAgentChatModel> TarvikAgentChatModel::create(TarvikChatPeer peer,
                                                                   std::vector<TarvikChatMessage> messages, Reply reply,
                                                                   Make make)
{
    return create(std::move(peer), std::move(messages), std::move(reply), std::move(make), Services{});
}

std::shared_ptr<TarvikAgentChatModel> TarvikAgentChatModel::create(TarvikChatPeer peer,
                                                                   std::vector<TarvikChatMessage> messages, Reply reply,
                                                                   Make make, Services services)
{
    // The model has to be owned by a shared_ptr from the start, because its callbacks hold it
    // through weak_from_this(), which gives a usable handle only then.
    return std::shared_ptr<TarvikAgentChatModel>(
        new TarvikAgentChatModel(std::move(peer), std::move(messages), std::move(reply), std::move(make), services));
}

TarvikAgentChatModel::TarvikAgentChatModel(TarvikChatPeer peer, std::vector<TarvikChatMessage> messages, Reply reply,
                                           Make make, Services services)
    : messages(std::move(messages)),
      m_peer(std::move(peer)),
      m_reply(std::move(reply)),
      m_make(std::move(make)),
      m_services(services)
{
    // The parameter has the same name as the member and has already been moved from, so the member
    // must be reached through this.
    this->messages.onAssign([this] {
        if (onChange)
            onChange(this->messages.peek());
    });
    // A new build is what every preview of this conversation plays from then on.
    document.onAssign([this] {
        // There is no store until prepareDrive() has run once, so a build that arrives before that
        // is only kept in the document and picked up later.
        if (store.peek())
            prepareDrive();
    });
}

TarvikAgentChatModel::~TarvikAgentChatModel()
{
    // The token from this source went to the reply, make and walk calls, so work still running can
    // see that it is no longer wanted. Answers that come anyway find the weak handle expired and
    // do nothing.
    m_stop.request_stop();
}

bool TarvikAgentChatModel::canSend() const
{
    const bool hasContent = !tarvik::text::trimmingWhitespaceAndNewlines(draft.get()).empty() || !pending.get().empty();
    return hasContent && !isWorking.get() && m_peer.presence != TarvikPresence::offline;
}

std::vector<TarvikChatMessage> TarvikAgentChatModel::shared() const
{
    // Messages are added at the back, so walking backwards puts the newest preview first.
    std::vector<TarvikChatMessage> withPreview;
    const auto& all = messages.get();
    for (auto message = all.rbegin(); message != all.rend(); ++message)
        if (message->preview)
            withPreview.push_back(*message);
    return withPreview;
}

// Wraps a follow-up so that it runs at most once and only while the model exists. The flag is
// behind a shared_ptr because copies of the returned function must share it. It is set before the
// follow-up runs, so a second call made from within that one is ignored too.
TarvikAgentChatModel::Done TarvikAgentChatModel::completion(
    std::function<void(TarvikAgentChatModel&, std::string)> then)
{
    return [weak = weak_from_this(), then = std::move(then), called = std::make_shared<bool>(false)](std::string text) {
        if (*called)
            return;
        *called = true;
        // Kept while the completion runs, whatever the owner drops meanwhile.
        if (const auto model = weak.lock())
            then(*model, std::move(text));
    };
}

void TarvikAgentChatModel::send()
{
    const std::string text = tarvik::text::trimmingWhitespaceAndNewlines(draft.peek());
    if (text.empty() && pending.peek().empty())
        return;
    if (isWorking.peek())
        return;
    // Attachments and text are copied out before both fields are cleared, as the message below is
    // built from these copies.
    auto attachments = pending.peek();
    pending = std::vector<TarvikChatAttachment>{};
    draft = std::string();
    messages.mutate([&](auto& list) {
        list.push_back({tarvik::Uuid::random(), TarvikChatMessage::Person{}, text, m_services.clock->now(),
                        std::nullopt, std::move(attachments)});
    });
    const bool build = TarvikChatIntent::isBuildRequest(text);
    // Raised before the work is posted, not inside it, so a second send() made before the queue
    // runs is turned away.
    isWorking = true;
    TarvikAgentNotice::askIfNeeded();
    m_services.queue->post([weak = weak_from_this(), text, build] {
        const auto model = weak.lock();
        if (!model)
            return;
        // A build request goes to the maker even in a team conversation. A team without looks
        // falls through to the single reply under the peer's own id, since teamPath() would finish
        // with no answer at all.
        if (build)
            model->buildPath(text);
        else if (std::holds_alternative<TarvikChatPeer::Team>(model->m_peer.kind) && !model->teamLooks.peek().empty())
            model->teamPath(text, 0);
        else
            model->oneAgentPath(text);
    });
}

void TarvikAgentChatModel::buildPath(const std::string& text)
{
    // A platform that was chosen explicitly wins; only without one is the device read from the
    // wording of the request.
    const TarvikPreviewDevice device = platform.peek() ? TarvikPreviewTarget::device(*platform.peek())
                                                       : TarvikPreviewTarget::device(text);
    // The cursor has to be shown before the make call, because moveCursor() ignores moves while
    // the list is empty.
    showCursor({0.5, 0.4});
    CursorCallback cursor = [weak = weak_from_this()](Point to) {
        if (const auto model = weak.lock())
            model->moveCursor(to);
    };
    m_make(text, std::move(cursor), m_stop.get_token(),
           completion([device](TarvikAgentChatModel& model, std::string result) {
               model.append(result, device);
               model.finish(result);
           }));
}

// Asks the members one after another, each from the completion of the one before. With three looks
// it runs for 0, 1 and 2, and the call with 3 finishes the round. An empty answer adds no message
// but still passes the turn on.
void TarvikAgentChatModel::teamPath(const std::string& text, std::size_t member)
{
    // The looks as they were when this member's turn came; each member answers the same text.
    const auto looks = teamLooks.peek();
    if (member >= looks.size() || m_stop.stop_requested()) {
        finish({});
        return;
    }
    // A copy, since the callback needs the id and name after the local list is gone and teamLooks
    // may have changed.
    const TarvikAgentLook look = looks[member];
    m_reply(text, look.id, m_stop.get_token(),
            completion([text, member, look](TarvikAgentChatModel& model, std::string answer) {
                model.append(answer, std::nullopt, look.id, look.name);
                model.teamPath(text, member + 1);
            }));
}

void TarvikAgentChatModel::oneAgentPath(const std::string& text)
{
    m_reply(text, m_peer.id, m_stop.get_token(), completion([](TarvikAgentChatModel& model, std::string answer) {
                model.append(answer, std::nullopt);
                model.finish(answer);
            }));
}

// Ends a round for all routes. It clears the companions' cursors along with the peer's own, and a
// team passes an empty body because its answers were added one by one.
void TarvikAgentChatModel::finish(const std::string& body)
{
    cursors = std::vector<TarvikLiveCursor>{};
    isWorking = false;
    TarvikAgentNotice::finished(m_peer.name, body);
}

void TarvikAgentChatModel::append(const std::string& text, std::optional<TarvikPreviewDevice> preview,
                                  const std::optional<std::string>& from, const std::optional<std::string>& named)
{
    if (text.empty())
        return;
    TarvikChatMessage::Agent author;
    // Both id and name are needed to speak as a given team member. Otherwise the message is signed
    // with the agent's look, or with the peer itself when it is not a single agent.
    if (from && named)
        author = {*from, *named};
    else if (const auto* agent = std::get_if<TarvikChatPeer::Agent>(&m_peer.kind))
        author = {agent->look.id, agent->look.name};
    else
        author = {m_peer.id, m_peer.name};
    messages.mutate([&](auto& list) {
        list.push_back({tarvik::Uuid::random(), std::move(author), text, m_services.clock->now(), preview, {}});
    });
}

tarvik::views::Color TarvikAgentChatModel::tint() const
{
    if (const auto* agent = std::get_if<TarvikChatPeer::Agent>(&m_peer.kind))
        return agent->look.colors.stroke;
    return TarvikTokens::Colors::textPrimary().light;
}

void TarvikAgentChatModel::showCursor(Point at)
{
    cursors = std::vector<TarvikLiveCursor>{{m_peer.id, m_peer.name, at, tint()}};
}

void TarvikAgentChatModel::moveCursor(Point to)
{
    // A move can still arrive after finish() has cleared the list, and front() must not be called
    // on an empty one.
    if (cursors.peek().empty())
        return;
    cursors.mutate([&](auto& list) { list.front().position = to; });
}

// Replaces the companions but keeps the peer's own cursor, and keeps it first because moveCursor()
// moves the front one. With peer and a showing, companions b and peer give peer and b: a is gone,
// and the passed entry with the peer's id is ignored.
void TarvikAgentChatModel::setCompanions(const std::vector<TarvikLiveCursor>& companions)
{
    std::vector<TarvikLiveCursor> next;
    for (const auto& cursor : cursors.peek())
        if (cursor.id == m_peer.id)
            next.push_back(cursor);
    for (const auto& cursor : companions)
        if (cursor.id != m_peer.id)
            next.push_back(cursor);
    cursors = std::move(next);
}

void TarvikAgentChatModel::attach(TarvikChatAttachment attachment)
{
    pending.mutate([&](auto& list) { list.push_back(std::move(attachment)); });
}

// False means either refused or not decided yet. In the second case the request is queued for the
// person, and the caller has to ask again after the answer.
bool TarvikAgentChatModel::mayTouch(const TarvikFileRequest& request)
{
    switch (permissions.peek().decides(request).kind) {
    case TarvikPermissionVerdict::Kind::allowed: return true;
    case TarvikPermissionVerdict::Kind::refused: return false;
    case TarvikPermissionVerdict::Kind::ask: break;
    }
    // The thread shows one card per request id; a request asked again waits as the one card.
    const auto& waiting = pendingPermissions.peek();
    if (std::none_of(waiting.begin(), waiting.end(), [&](const auto& queued) { return queued.id == request.id; }))
        pendingPermissions.mutate([&](auto& list) { list.push_back(request); });
    return false;
}

void TarvikAgentChatModel::answer(const TarvikFileRequest& request, TarvikPermissionAnswer answer)
{
    // The card goes away whatever the answer is, and this comes first so that the early return
    // below cannot leave it waiting.
    pendingPermissions.mutate(
        [&](auto& list) { std::erase_if(list, [&](const auto& queued) { return queued.id == request.id; }); });
    if (answer != TarvikPermissionAnswer::allowAlways)
        return;
    // A standing permission is kept by kind, action and inside or outside: one for a command would
    // allow every later command, and one outside the project would never be consulted. Only
    // creating and editing inside the project can be allowed for good; anything else counts once.
    const bool rememberable = request.insideProject && (request.action == TarvikFileRequest::Action::create ||
                                                        request.action == TarvikFileRequest::Action::edit);
    if (rememberable)
        permissions.mutate([&](auto& policy) { policy.remember(request); });
}

// Brings the preview up to date and can be called repeatedly: with the same document the store,
// the open screens and a running walk are left alone. The store is created on the first call that
// finds a document, and later builds are loaded into that same store.
void TarvikAgentChatModel::prepareDrive()
{
    const auto& built = document.peek();
    if (!built)
        return;
    if (!store.peek()) {
        store = std::make_shared<TarvikAppStore>(*built, std::nullopt, *m_services.queue);
    } else if (store.peek()->document.peek() != *built) {
        // A walk through the old app would act on screens and buttons the new one may lack.
        if (drive.peek())
            drive.peek()->stop();
        store.peek()->replace(*built, true);
        // The path holds screen ids of the old app, so it goes back to the first screen.
        screens = std::vector<std::string>{};
    }
    if (!drive.peek())
        drive = std::make_shared<TarvikDriveSession>(m_peer.name, tint(), *m_services.queue);
}

void TarvikAgentChatModel::openScreen(const std::string& screen)
{
    const std::shared_ptr<TarvikAppStore> running = store.peek();
    if (!running)
        return;
    const TarvikScreenDoc* root = running->document.peek().firstScreen();
    // The first screen is represented by an empty path, so opening it clears the path instead of
    // adding to it. Opening B from a path of A gives A, B; opening B again changes nothing, and
    // opening A then gives A, B, A.
    if (root && root->id == screen) {
        screens = std::vector<std::string>{};
        return;
    }
    if (screens.peek().empty() || screens.peek().back() != screen)
        screens.mutate([&](auto& path) { path.push_back(screen); });
}

void TarvikAgentChatModel::walk(Navigate navigate)
{
    // This may create the store and drive, so it has to come before the test below, which still
    // fails when nothing has been built.
    prepareDrive();
    if (!store.peek() || !drive.peek() || !planWalk)
        return;
    // The same call starts and stops: during a walk it only ends that walk and plans no new one.
    if (drive.peek()->isRunning.peek()) {
        drive.peek()->stop();
        return;
    }
    // The surface is taken once and used both to ask for the plan and to read the answer, so the
    // steps are checked against what the planner was shown.
    const TarvikDriveSurface surface = TarvikDriveSurface::of(store.peek()->document.peek());
    m_services.queue->post([weak = weak_from_this(), surface, navigate = std::move(navigate)]() mutable {
        const auto model = weak.lock();
        if (!model)
            return;
        model->planWalk(
            surface, model->m_stop.get_token(),
            model->completion([surface, navigate = std::move(navigate)](TarvikAgentChatModel& model, std::string text) {
                const TarvikDrivePlan plan = TarvikDrivePlanner::read(text, surface);
                // A plan with refused steps but no usable ones is still run; only a text that gave
                // neither gets the message.
                if (plan.steps.empty() && plan.refused.empty()) {
                    model.append(TarvikL10n::s("chat.walk.nothing"), std::nullopt);
                    return;
                }
                // Both are looked up again because the answer comes later, and the local
                // shared_ptr keeps the store alive during the call.
                if (const auto store = model.store.peek(); store && model.drive.peek())
                    model.drive.peek()->run(plan, store, navigate, walkPace);
            }));
    });
}
