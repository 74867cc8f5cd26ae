/*
 * Runs the one remote computer session, from starting it through showing its screen to pausing,
 * resuming and stopping it. Each action sets `computerBusy` on the model, makes its call on a
 * worker and gets back a closure that applies the result and clears the flag. While the flag is
 * set the other actions return at once, so calls do not overlap. `onWorker`, `whileAlive` and
 * `mainPoster` are the ways back to the model from other threads, and all three go through
 * `m_handoff`.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikViews/UrlOpener.hpp"

#include <exception>

namespace {

using SessionState = TarvikComputerSession::State;

// Twenty attempts with a pause of 3 seconds after each make 60 seconds of waiting, plus the time
// the calls take.
constexpr int computerScreenAttempts = 20;
constexpr std::chrono::seconds computerScreenInterval{3};
constexpr const char* computerScreenTimeoutText =
    "The screen is taking longer than a minute to come up. The machine is running — try opening it again.";

// The text of `key` in a JSON object, when it is text.
std::optional<std::string> computerAnswerText(const tarvik::json::Value& answer, const char* key)
{
    if (!answer.is_object() || !answer.contains(key) || !answer[key].is_string())
        return std::nullopt;
    return answer[key].get<std::string>();
}

// The screen viewer's address from a desktop answer: only once it is ready, and only a web
// address, since whatever the answer names is handed to the browser.
std::optional<std::string> computerScreenAddress(const tarvik::json::Value& answer)
{
    // Until the answer says `ready` is true there is no address, which `waitForComputerScreen`
    // takes as a reason to ask again. A ready answer without a usable address is treated the same
    // way.
    if (!answer.is_object() || !answer.contains("ready") || answer["ready"] != true)
        return std::nullopt;
    const auto text = computerAnswerText(answer, "url");
    const auto address = text ? tarvik::Url::parse(*text) : std::nullopt;
    if (!address)
        return std::nullopt;
    // Lowercased before comparing, so that "HTTPS" passes too.
    const std::string scheme = tarvik::text::lowercased(address->scheme());
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return address->text();
}

std::string computerFailureText(const std::exception& failure)
{
    return failure.what();
}

} // namespace

// Lets a worker change the model while its work is still going on; the change that ends the work
// is the one `onWorker` takes as its return value.
void TarvikMacModel::whileAlive(std::function<void(TarvikMacModel&)> change)
{
    m_handoff.handBack([this, change = std::move(change)] { change(*this); });
}

// Gives back a function that can be copied and kept, as `startPairing` does for the links'
// callbacks. The cast is needed because this method is const while the changes it posts are not.
TarvikMacModel::MainPoster TarvikMacModel::mainPoster() const
{
    // The model is reached only on the main thread, and only while it lives.
    return [back = m_handoff.handBacker(),
            model = const_cast<TarvikMacModel*>(this)](std::function<void(TarvikMacModel&)> change) {
        back([model, change = std::move(change)] { change(*model); });
    };
}

void TarvikMacModel::onWorker(tarvik::Task& worker, std::function<Resume(std::stop_token)> work)
{
    m_handoff.startIn(worker, [this, work = std::move(work)](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        // `work` runs here, while the capture is being filled, so the slow part is done on the
        // worker. Only the closure it returned is left for the job that is handed back.
        return [this, resume = work(stop)] { resume(*this); };
    });
}

// `done` gets either the answer and an empty failure text, or a null answer and the text. The
// answer belongs to the closure, so the pointer must not be kept after `done` returns.
void TarvikMacModel::callComputer(
    TarvikComputerVerb verb, std::optional<std::string> sandbox,
    std::function<void(TarvikMacModel&, const tarvik::json::Value* answer, const std::string& failure)> done)
{
    onWorker(m_computerTask,
             [this, verb, sandbox = std::move(sandbox), done = std::move(done)](std::stop_token stop) -> Resume {
                 // Passed on as a function rather than a token, so that asking for the token is
                 // also part of the worker's work.
                 const auto token = [this, stop] { return auth.accessToken(stop); };
                 try {
                     tarvik::json::Value answer = TarvikComputerClient::call(verb, sandbox, std::nullopt, token, stop);
                     return [done, answer = std::move(answer)](TarvikMacModel& model) { done(model, &answer, {}); };
                 } catch (const std::exception& failure) {
                     // The text is taken out now because the exception is gone by the time the
                     // closure runs.
                     return [done, text = computerFailureText(failure)](TarvikMacModel& model) {
                         done(model, nullptr, text);
                     };
                 }
             });
}

void TarvikMacModel::startComputer()
{
    // A session in any state, paused included, blocks a new start.
    if (computer.peek() || computerBusy.peek())
        return;
    computerBusy = true;
    computerError = std::nullopt;
    // Stands in while the call is out. It has no sandbox id, and the screen and control actions do
    // nothing without one.
    computer = TarvikComputerSession{std::nullopt, SessionState::creating(), std::nullopt, std::nullopt};
    callComputer(TarvikComputerVerb::create, std::nullopt,
                 [](TarvikMacModel& model, const tarvik::json::Value* answer, const std::string& failure) {
                     if (answer) {
                         // The id is accepted under either spelling of the key.
                         auto sandbox = computerAnswerText(*answer, "sandboxID");
                         if (!sandbox)
                             sandbox = computerAnswerText(*answer, "sandboxId");
                         model.computer = TarvikComputerSession{std::move(sandbox), SessionState::running(),
                                                                model.m_services.clock->now(), std::nullopt};
                     } else {
                         model.computer = std::nullopt;
                         model.computerError = failure;
                     }
                     model.computerBusy = false;
                 });
}

void TarvikMacModel::openComputerScreenAddress(const std::string& address)
{
    // The scheme is tested again at the point where the browser is called, so this holds for any
    // address passed in. One that does not parse or is not a web address is dropped without a
    // message.
    const auto parsed = tarvik::Url::parse(address);
    if (!parsed)
        return;
    const std::string scheme = tarvik::text::lowercased(parsed->scheme());
    if (scheme == "http" || scheme == "https")
        tarvik::views::UrlOpener::shared().open(parsed->text());
}

void TarvikMacModel::openComputerScreen()
{
    const auto& session = computer.peek();
    if (!session || !session->sandboxID || computerBusy.peek())
        return;
    // An address found earlier is opened directly, with no call and without setting the busy flag.
    if (session->screen) {
        openComputerScreenAddress(*session->screen);
        return;
    }
    computerBusy = true;
    computerError = std::nullopt;
    waitForComputerScreen(*session->sandboxID);
}

// Asks for the desktop until it is ready, a call fails or the attempts run out. Each of these
// endings clears `computerBusy` and refreshes the wallet. The sandbox id is copied into the
// closure, since the session may change while the worker waits.
void TarvikMacModel::waitForComputerScreen(const std::string& sandbox)
{
    onWorker(m_computerTask, [this, sandbox](std::stop_token stop) -> Resume {
        const auto token = [this, stop] { return auth.accessToken(stop); };
        for (int attempt = 1; attempt <= computerScreenAttempts; ++attempt) {
            tarvik::json::Value answer;
            try {
                answer = TarvikComputerClient::call(TarvikComputerVerb::desktop, sandbox, std::nullopt, token, stop);
            } catch (const std::exception& failure) {
                // A failed call ends the wait at once; only an answer that is not ready yet leads
                // to another attempt.
                return [text = computerFailureText(failure)](TarvikMacModel& model) {
                    model.computerError = text;
                    model.computerBusy = false;
                    model.refreshWallet();
                };
            }
            if (const auto address = computerScreenAddress(answer)) {
                return [address = *address](TarvikMacModel& model) {
                    // Keeping the address on the session lets the next opening skip the wait. If
                    // the session is gone, the address is opened but not kept.
                    if (model.computer.peek())
                        model.computer.mutate([&](auto& session) { session->screen = address; });
                    openComputerScreenAddress(address);
                    model.computerBusy = false;
                    model.refreshWallet();
                };
            }
            // The message is posted from inside the loop, after the last answer, while the closure
            // that clears the busy flag follows the final pause.
            if (attempt == computerScreenAttempts)
                whileAlive([](TarvikMacModel& model) { model.computerError = computerScreenTimeoutText; });
            // A cancelled wait counts as a finished one.
            computerPause(computerScreenInterval, stop);
        }
        return [](TarvikMacModel& model) {
            model.computerBusy = false;
            model.refreshWallet();
        };
    });
}

// The common path of pause, resume and stop. `settle` is told whether the call succeeded and
// changes the session; the busy flag is cleared last, so no other action starts on a half-settled
// session.
void TarvikMacModel::controlComputer(TarvikComputerVerb verb, std::function<void(TarvikMacModel&, bool)> settle)
{
    const auto& session = computer.peek();
    if (!session || !session->sandboxID || computerBusy.peek())
        return;
    // An earlier failure stays shown until this one replaces it.
    computerBusy = true;
    callComputer(verb, session->sandboxID,
                 [settle = std::move(settle)](TarvikMacModel& model, const tarvik::json::Value* answer,
                                              const std::string& failure) {
                     settle(model, answer != nullptr);
                     if (!answer)
                         model.computerError = failure;
                     model.computerBusy = false;
                 });
}

void TarvikMacModel::pauseComputer()
{
    // Only a successful call changes the state; after a failure the session still shows what it
    // was.
    controlComputer(TarvikComputerVerb::pause, [](TarvikMacModel& model, bool succeeded) {
        if (succeeded && model.computer.peek())
            model.computer.mutate([](auto& session) { session->state = SessionState::paused(); });
    });
}

void TarvikMacModel::resumeComputer()
{
    controlComputer(TarvikComputerVerb::resume, [](TarvikMacModel& model, bool succeeded) {
        if (succeeded && model.computer.peek())
            model.computer.mutate([](auto& session) { session->state = SessionState::running(); });
    });
}

void TarvikMacModel::killComputer()
{
    // A stop always forgets the session, whether the machine answered or not.
    controlComputer(TarvikComputerVerb::kill, [](TarvikMacModel& model, bool) { model.computer = std::nullopt; });
}
