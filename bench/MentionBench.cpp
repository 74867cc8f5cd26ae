// One keystroke in the phone-style composer while an "@" mention is typed at the end of a long
// text, with many candidates: finding the mention, filtering the candidates and drawing the picker's
// first frame must stay within a frame, and within a few passes over the text.

#include "GuiBenchMain.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

namespace {

using tarvik::views::Binding;
using tarvik::views::Key;
using tarvik::views::TestHost;
using tarvik::views::Tracked;
using tarvik::views::View;

constexpr std::size_t textLength = 20'000;
constexpr std::size_t candidateCount = 2'000;

// Prose with accents and line breaks, cut to `length` bytes, then the mention being typed.
std::string longText()
{
    std::string text;
    for (int line = 0; text.size() < textLength - 10; ++line)
        text += "Line " + std::to_string(line) + ": the café's menu — crème brûlée, naïve tarts.\n";
    text.resize(textLength - 10);
    return text + " see @pro";
}

std::vector<TarvikMentionItem> candidates()
{
    std::vector<TarvikMentionItem> items;
    for (std::size_t index = 0; index < candidateCount; ++index)
        items.push_back({tarvik::Uuid::random(), TarvikMentionItem::Kind::project,
                         (index % 7 == 0 ? "Project " : "Plan ") + std::to_string(index), "App", "folder", std::nullopt,
                         std::nullopt});
    return items;
}

struct Page {
    Tracked<std::string>* text;
    Tracked<std::vector<TarvikComposerAttachment>>* attachments;
    Tracked<TarvikMode>* mode;
    const std::vector<TarvikMentionItem>* items;

    View body() const
    {
        return tarvik::views::VStack({View(TarvikComposerView{
            .text = Binding<std::string>(*text),
            .attachments = Binding<std::vector<TarvikComposerAttachment>>(*attachments),
            .mentionItems = *items,
            .mode = Binding<TarvikMode>(*mode),
        })});
    }
};

void BM_MentionKeystroke(benchmark::State& state)
{
    Tracked<std::string> text{longText()};
    Tracked<std::vector<TarvikComposerAttachment>> attachments;
    Tracked<TarvikMode> mode{TarvikMode::build};
    const std::vector<TarvikMentionItem> items = candidates();
    TestHost host(View(Page{&text, &attachments, &mode, &items}), {390, 844});
    host.frame();
    int keystroke = 0;
    for (auto _ : state) {
        // Typing a letter of the query and taking it back: each is one keystroke.
        std::string next = text.peek();
        if (++keystroke % 2 == 1)
            next += "j";
        else
            next.pop_back();
        text = std::move(next);
        host.frame();
    }
}
BENCHMARK(BM_MentionKeystroke)->Unit(benchmark::kMillisecond);

// The yardstick: one pass over the text's characters and one containment test per candidate.
void BM_GraphemesAndContainment(benchmark::State& state)
{
    const std::string text = longText();
    const std::vector<TarvikMentionItem> items = candidates();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvik::text::graphemes(text).size());
        std::size_t kept = 0;
        for (const TarvikMentionItem& item : items)
            kept += tarvik::text::localizedCaseInsensitiveContains(item.title, "proj") ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_GraphemesAndContainment)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        printFrameTarget(times, "BM_MentionKeystroke", "keystroke with an \"@\" query and 2,000 candidates", 8);
        const auto keystroke = times.find("BM_MentionKeystroke");
        const auto yardstick = times.find("BM_GraphemesAndContainment");
        if (keystroke != times.end() && yardstick != times.end() && yardstick->second > 0)
            std::printf("keystroke / (graphemes pass + containments): %.2f (target at most 3)\n",
                        keystroke->second / yardstick->second);
    });
}
