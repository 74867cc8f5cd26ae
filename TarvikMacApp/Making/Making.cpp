/*
 * Runs the making window: it turns a request into artifacts through the service, asks for a key
 * when there is none, and saves results to the library. Blocking calls run in workers started on
 * `m_work`; each worker uses captured copies and returns a job, and it is the job that writes the
 * tracked fields the screen shows. `making` and `checkingKey` are set before a worker starts and
 * cleared by its job, which keeps a second one of the same kind from starting meanwhile.
 */
#include "TarvikMacApp/Making/Making.hpp"

#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <algorithm>

namespace {

using Artifact = TarvikToolArtifact;

// A made file's title: the request's first line, short enough for a card.
std::string makingTitle(TarvikTool tool, const std::string& request)
{
    // Empty lines are dropped before the first is taken: "\na red fox \nat night" gives "a red
    // fox". A first line of only spaces trims to nothing, and the tool's name is used.
    const auto lines = tarvik::text::splitDroppingEmpty(request, '\n');
    const std::string first = lines.empty() ? std::string()
                                            : tarvik::text::trimmingWhitespaceAndNewlines(lines.front());
    return first.empty() ? tarvik::localizedName(tool) : tarvik::text::prefix(first, 60);
}

// The last part of the link's path: "/out/song.mp3" gives "song.mp3". A link that does not parse,
// or a path ending in "/", gives the title instead.
std::string makingFileName(const std::string& link, const std::string& title)
{
    const auto url = tarvik::Url::parse(link);
    const std::string path = url ? url->path() : std::string();
    const auto slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last.empty() ? title : last;
}

std::vector<Artifact> makeWith(const TarvikKieClient& client, TarvikTool tool, const std::string& request,
                               std::stop_token stop)
{
    // Writing tools get their text back from one call and yield exactly one artifact. The others
    // start a task and then wait for its links.
    if (TarvikMaking::isWritingTool(tool)) {
        auto written = client.completeText(tool, request, stop);
        const bool diagram = tool == TarvikTool::diagram;
        Artifact::Payload payload = diagram ? Artifact::Payload(Artifact::PlainText{written.body})
                                            : Artifact::Payload(Artifact::Markdown{written.body});
        return {{tarvik::Uuid::random(), tool, written.title, std::move(payload),
                 written.title + (diagram ? ".mmd" : ".md")}};
    }
    tarvik::json::Value input{{"prompt", request}};
    if (tool == TarvikTool::object3d)
        input["style"] = "3D model";
    const auto task = tool == TarvikTool::music ? client.createMusicTask(request, false, stop)
                                                : client.createTask(tool, input, stop);
    // Holds the worker while the task runs, with `mediaTimeout` (300 seconds) as the limit; `stop`
    // is passed on so that the wait can be told to end.
    const auto links = client.awaitTask(task.id, task.kind, TarvikMaking::mediaTimeout, stop);
    const std::string title = makingTitle(tool, request);
    // One id per link, paired by index, while the title is shared. No links means no artifacts,
    // which `make` reports as nothing made.
    const auto ids = tarvik::Uuid::random(links.size());
    std::vector<Artifact> artifacts;
    for (std::size_t index = 0; index < links.size(); ++index)
        artifacts.push_back(
            {ids[index], tool, title, Artifact::RemoteFile{links[index]}, makingFileName(links[index], title)});
    return artifacts;
}

// A failure as the person reads it; what the service said stays in it.
std::string makingFailureText(const std::exception& error)
{
    // The service's own error is tried first, then the HTTP one; any other exception is shown as a
    // decoding failure, without its own text.
    if (const auto* kie = dynamic_cast<const TarvikKieError*>(&error))
        return kie->errorDescription();
    if (dynamic_cast<const tarvik::http::Error*>(&error))
        return error.what();
    return TarvikL10n::s("kie.error.decoding");
}

} // namespace

TarvikMaking::TarvikMaking(TarvikKieClient client, TarvikLibraryStore& library, tarvik::WorkHandoff::Post post)
    : m_client(std::move(client)), m_library(library), m_work(std::move(post))
{}

bool TarvikMaking::isWritingTool(TarvikTool tool)
{
    // Without a default case, a compiler can warn when a tool is added to the enum but not sorted
    // here.
    switch (tool) {
    case TarvikTool::presentation:
    case TarvikTool::docs:
    case TarvikTool::resume:
    case TarvikTool::research:
    case TarvikTool::diagram:
    case TarvikTool::wireframe: return true;
    case TarvikTool::music:
    case TarvikTool::animation:
    case TarvikTool::image:
    case TarvikTool::object3d: return false;
    }
    return false;
}

std::string TarvikMaking::ageText(tarvik::Date made, tarvik::Date now)
{
    // A date ahead of `now` counts as zero seconds, so it reads as just made. Parts are cut off,
    // not rounded: 3599 seconds is 59 minutes, and 7300 seconds is 2 hours.
    const double seconds = std::max(0.0, now.secondsSince(made));
    if (seconds < 60)
        return TarvikL10n::s("make.age.now");
    if (seconds < 3600)
        return TarvikL10n::s("make.age.minutes", {static_cast<int>(seconds / 60)});
    if (seconds < 86400)
        return TarvikL10n::s("make.age.hours", {static_cast<int>(seconds / 3600)});
    return TarvikL10n::s("make.age.days", {static_cast<int>(seconds / 86400)});
}

void TarvikMaking::pick(std::optional<TarvikTool> chosen)
{
    // Picking the tool already chosen keeps the earlier results and failure on the page; another
    // choice clears them, since they belong to the former tool.
    if (chosen != tool.peek()) {
        made.set({});
        failure.set(std::nullopt);
    }
    tool.set(chosen);
    page.set(Page::request);
}

void TarvikMaking::showHome()
{
    opened.set(std::nullopt);
    page.set(Page::home);
}

void TarvikMaking::showLibrary()
{
    page.set(Page::library);
}

void TarvikMaking::make()
{
    const auto chosen = tool.peek();
    const std::string asked = tarvik::text::trimmingWhitespaceAndNewlines(request.peek());
    // Also makes a submit from the text field harmless when the button would be off: no tool, a
    // blank request or a running make ends here.
    if (!chosen || asked.empty() || making.peek())
        return;
    making.set(true);
    failure.set(std::nullopt);
    saveFailure.set(std::nullopt);
    // The tool and text are copied now, so edits made during the wait do not reach this make.
    m_work.start([this, client = m_client, tool = *chosen, asked](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        try {
            auto artifacts = makeWith(client, tool, asked, stop);
            return [this, artifacts = std::move(artifacts)] {
                making.set(false);
                made.set(artifacts);
                if (artifacts.empty())
                    failure.set(TarvikL10n::s("make.nothing"));
            };
        } catch (const TarvikKieError& error) {
            // A missing key is not shown as a failure. The make is remembered and the key sheet
            // opened; `submitKey` calls `make` again once a key is kept.
            if (error.kind() == TarvikKieError::Kind::noKey)
                return [this] {
                    making.set(false);
                    m_makeAfterKey = true;
                    keyFailure.set(std::nullopt);
                    askingForKey.set(true);
                };
            return [this, text = makingFailureText(error)] {
                making.set(false);
                failure.set(text);
            };
        } catch (const std::exception& error) {
            return [this, text = makingFailureText(error)] {
                making.set(false);
                failure.set(text);
            };
        }
    });
}

void TarvikMaking::submitKey(const std::string& pasted)
{
    const std::string key = tarvik::text::trimmingWhitespaceAndNewlines(pasted);
    if (key.empty() || checkingKey.peek())
        return;
    checkingKey.set(true);
    keyFailure.set(std::nullopt);
    m_work.start([this, client = m_client, key](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        std::optional<std::string> refusal;
        try {
            // Called only for its exception: the credits are ignored, and a throw skips the
            // storing below.
            client.accountCredits(key, stop);
            // A key the service refused never replaces one that works.
            if (!TarvikKieConfig::setAPIKey(key))
                refusal = TarvikL10n::s("make.key.notkept");
        } catch (const std::exception& error) {
            refusal = makingFailureText(error);
        }
        return [this, refusal] {
            checkingKey.set(false);
            if (refusal) {
                keyFailure.set(refusal);
                return;
            }
            askingForKey.set(false);
            // The flag is cleared before `make` runs, so a make that again finds no key can set it
            // anew. It is already false if the sheet was dismissed during the check, and then
            // nothing is made.
            if (std::exchange(m_makeAfterKey, false))
                make();
        };
    });
}

void TarvikMaking::dismissKeySheet()
{
    // Without this, a key accepted later would start a make the person had left.
    m_makeAfterKey = false;
    askingForKey.set(false);
}

void TarvikMaking::save(const TarvikToolArtifact& artifact)
{
    TarvikLibraryItem item{tarvik::Uuid::random(),
                           artifact.title,
                           artifact.tool,
                           tarvik::SystemClock::shared().now(),
                           tarvik::text::trimmingWhitespaceAndNewlines(request.peek()),
                           std::nullopt};
    try {
        m_library.add(item);
        // Reached only when `add` did not throw, so a failed write leaves no entry here. The key
        // is the new library item's id, not the artifact's own, because `madeThisRun` looks up by
        // library item.
        m_saved.insert_or_assign(item.id, artifact);
        saveFailure.set(std::nullopt);
    } catch (const tarvik::FileError& error) {
        saveFailure.set(TarvikL10n::s("make.save.failed", {std::string(error.what())}));
    }
}

void TarvikMaking::open(const TarvikMadeItem& item)
{
    opened.set(item);
}

void TarvikMaking::closeOpened()
{
    opened.set(std::nullopt);
}

std::optional<TarvikToolArtifact> TarvikMaking::madeThisRun(const tarvik::Uuid& itemID) const
{
    const auto found = m_saved.find(itemID);
    if (found == m_saved.end())
        return std::nullopt;
    return found->second;
}
