/*
 * Builds the fixed sample data that pictures are drawn from: reply texts, a chart, a usage ledger,
 * live replies, and models filled with folders and chats. The texts are the same on each call,
 * while ids are random and dates follow the clock, so two calls give equal-looking but distinct
 * items. Models start from a scratch model and are returned to the caller, who owns them and must
 * keep them as long as a view uses them.
 */
#include "TarvikMacApp/SelfTest/SampleContent.hpp"

#include "TarvikKit/Usage/Calendar.hpp"

namespace TarvikMacSelfTest::Samples {

namespace {

// Joins the parts with a blank line between them, which is what separates markdown blocks: "a" and
// "b" become "a\n\nb". The separator is added only once there is text, so the result does not
// start with one.
std::string blocks(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += "\n\n";
        text += part;
    }
    return text;
}

} // namespace

std::string markdownReply()
{
    // Each part is one block. Lines of a list, table or code fence stay in a single part with
    // single newlines, because a blank line between them would break the block up.
    return blocks({
        "This is a two-part research task: mapping the market landscape and running competitive intelligence on "
        "the top players.",
        "## Market landscape",
        "Here is the quick orientation across the main categories:",
        "1. **Foundational & Frontier Labs** — the model builders\n"
        "2. **Enterprise Platforms** — *deployment and governance*\n"
        "3. **Developer Frameworks**",
        "| Company | Product | Category |\n"
        "| --- | --- | --- |\n"
        "| Cognition | Devin | Software engineering |\n"
        "| Sierra | Agent OS | Customer experience |\n"
        "| Harvey | Counsel | Legal |",
        "- **CrewAI** — multi-agent orchestration\n"
        "- **LangGraph** — agent flow engineering",
        "> For a deep market analysis, that goes beyond my routing role.",
        "```swift\n"
        "let agents = [\"research\", \"legal\"]\n"
        "print(agents.joined(separator: \", \"))\n"
        "```",
        "Do you want me to bring them in?",
    });
}

std::string mathsReply()
{
    // Raw literals keep the backslashes of the formulas as typed; line breaks beside them come
    // from ordinary literals, since "\n" is not an escape in a raw one. The chart's starting
    // values 1, -5 and 6 match the formula in the text, and its range of -2 to 7 takes in both
    // roots: 4 - 10 + 6 = 0 and 9 - 15 + 6 = 0.
    return blocks({
        "A quadratic has two roots, and this is where they come from:",
        R"($$x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a}$$)",
        R"(For \(x^2 - 5x + 6\) that gives \(x = 2\) and \(x = 3\) — the two places the)"
        "\ncurve crosses the axis.",
        "```chart\n"
        R"({"kind": "line", "title": "y = ax² + bx + c",)"
        "\n"
        R"( "parameters": [{"name": "a", "from": -3, "to": 3, "value": 1},)"
        "\n"
        R"(                {"name": "b", "from": -8, "to": 8, "value": -5},)"
        "\n"
        R"(                {"name": "c", "from": -8, "to": 8, "value": 6}],)"
        "\n"
        R"( "series": [{"name": "y", "f": "a*x^2 + b*x + c", "from": -2, "to": 7}]})"
        "\n```",
        "Move **a** and the curve opens or closes; move **c** and it slides up and\n"
        "down, taking its roots with it.",
        "Some other notation, so the drawing is looked at properly:",
        R"($$\sum_{i=1}^{n} i = \frac{n(n+1)}{2}$$)",
        R"($$\int_0^{\infty} e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}$$)",
        "| Shape | Roots |\n"
        "| --- | --- |\n"
        "| a > 0 | opens upward |\n"
        "| a < 0 | opens downward |",
    });
}

std::string chartJSON()
{
    // The same curve as in mathsReply, but bare: no code fence, and the pieces join into a single
    // line.
    return R"({"kind": "line", "title": "y = ax^2 + bx + c", "parameters": [)"
           R"({"name": "a", "from": -3, "to": 3, "value": 1}, {"name": "b", "from": -8, "to": 8, "value": -5}, )"
           R"({"name": "c", "from": -8, "to": 8, "value": 6}], )"
           R"("series": [{"name": "y", "f": "a*x^2 + b*x + c", "from": -2, "to": 7}]})";
}

TarvikUsageLedger fortnightLedger(tarvik::Date now)
{
    const TarvikCalendar calendar = TarvikCalendar::current();
    TarvikUsageLedger ledger;
    const auto days = std::int64_t(fortnightTokens.size());
    for (std::int64_t index = 0; index < days; ++index) {
        const std::int64_t tokens = fortnightTokens[std::size_t(index)];
        // A day without tokens gets no entry at all, not an entry of zero.
        if (tokens == 0)
            continue;
        // The last count belongs to `now` and earlier ones go back a day each: with five counts,
        // index 0 is four days ago and index 4 is today.
        const std::optional<tarvik::Date> at = calendar.addingDays(index - (days - 1), now);
        if (!at)
            continue;
        // Three quarters and one quarter, in whole numbers: 1000 becomes 750 and 250. Multiples of
        // four keep their total; 1001 also becomes 750 and 250.
        ledger.record(TarvikSpend(tarvik::Uuid::random(), *at, TarvikTokenCount(3 * tokens / 4, tokens / 4), 0,
                                  "Designer · Gemini Flash"));
    }
    return ledger;
}

std::vector<TarvikMacModel::Live> liveReplies()
{
    // One reply for each look: nothing written yet, text under way, and an error in place of text.
    return {
        {tarvik::Uuid::random(), tarvik::Uuid::random(), "orb", "", std::nullopt},
        {tarvik::Uuid::random(), tarvik::Uuid::random(), "luna",
         "Two things stand out in the numbers you sent. Retention is flat after week three, and the drop is "
         "sharpest on the accounts that never opened a second chat — so the gap is the first session, not the price.",
         std::nullopt},
        {tarvik::Uuid::random(), tarvik::Uuid::random(), "atlas", "", "The backend did not answer."},
    };
}

std::unique_ptr<TarvikMacModel> modelWith(std::vector<TarvikMacFolder> folders)
{
    auto model = TarvikMacModel::scratch();
    TarvikMacLibrary library = model->library.get();
    // Only the folders are replaced; the rest of the scratch library is kept.
    library.folders = std::move(folders);
    model->library.set(std::move(library));
    return model;
}

std::unique_ptr<TarvikMacModel> signedInModelWith(std::vector<TarvikMacFolder> folders)
{
    auto model = modelWith(std::move(folders));
    // Sets the stage directly, so no sign-in is run.
    model->auth.setStage(TarvikOrbAuth::Stage::signedIn(sampleEmail));
    return model;
}

TarvikMacFolder folder(std::string name, std::vector<TarvikMacChat> chats)
{
    return {tarvik::Uuid::random(), std::move(name), std::move(chats), true};
}

TarvikMacChat chat(std::string title, std::optional<std::string> agent)
{
    // Read once, so both dates of the chat are exactly equal.
    const tarvik::Date now = tarvik::SystemClock::shared().now();
    return {tarvik::Uuid::random(),
            std::move(title),
            std::nullopt,
            std::nullopt,
            TarvikRunLocation::thisMac(),
            std::move(agent),
            now,
            now,
            {},
            0};
}

} // namespace TarvikMacSelfTest::Samples
