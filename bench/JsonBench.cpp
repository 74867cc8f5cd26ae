// Reading and writing a 20 MB document through the coding layer: text -> records and back.

#include "TarvikPlatform/Json.hpp"

#include <benchmark/benchmark.h>

namespace {

// Times the coding layer in both directions over one generated document. Turns are made until
// their estimated size reaches 20 MiB, then dumped once to a text that both benchmarks share.
// Reading parses that text and decodes it into turns; writing decodes it once outside the timed
// loop, then encodes and dumps the turns on each pass. Both report throughput by the length of the
// JSON text.
struct Pending {
    static constexpr std::string_view caseName = "pending";
};
struct Done {
    static constexpr std::string_view caseName = "done";
    double seconds = 0;
};
using State = std::variant<Pending, Done>;

struct Turn {
    tarvik::Uuid id;
    std::string author;
    std::string text;
    tarvik::Date time;
    std::optional<std::string> agent;
    std::vector<std::string> tags;
    State state;
};

} // namespace

namespace tarvik::json {

template <>
struct Coding<Done> {
    static Value encode(const Done& d) { return ObjectWriter().set("seconds", d.seconds).take(); }
    static Done decode(const Value& v, const Path& p) { return {ObjectReader(v, p).required<double>("seconds")}; }
};

template <>
struct Coding<Turn> {
    static Value encode(const Turn& t)
    {
        return ObjectWriter()
            .set("id", t.id)
            .set("author", t.author)
            .set("text", t.text)
            .set("time", t.time)
            .set("agent", t.agent)
            .set("tags", t.tags)
            .set("state", t.state)
            .take();
    }
    static Turn decode(const Value& v, const Path& p)
    {
        const ObjectReader o(v, p);
        Turn t;
        t.id = o.required<Uuid>("id");
        t.author = o.required<std::string>("author");
        t.text = o.required<std::string>("text");
        t.time = o.required<Date>("time");
        t.agent = o.optional<std::string>("agent");
        t.tags = o.lenient<std::vector<std::string>>("tags", {});
        t.state = o.required<State>("state");
        return t;
    }
};

} // namespace tarvik::json

namespace {

namespace json = tarvik::json;

// Size is estimated as each text plus a flat 180 bytes for the other fields, so the dumped length
// only approximates the target. Turn 0 has 140 bytes of text and counts as 320.
std::vector<Turn> makeTurns(std::size_t targetBytes)
{
    std::vector<Turn> turns;
    std::size_t bytes = 0;
    for (std::size_t i = 0; bytes < targetBytes; ++i) {
        Turn turn;
        turn.id = tarvik::Uuid::random();
        turn.author = i % 2 ? "agent" : "person";
        // Filler runs from 120 to 199 characters; the quotes need escaping in JSON, and the last
        // letter is not ASCII.
        turn.text = "Turn " + std::to_string(i) + ": " + std::string(120 + i % 80, 'x') + " \"quoted\" \u00e9";
        turn.time = tarvik::Date{736'000'000.0 + static_cast<double>(i) * 1.25};
        if (i % 2)
            turn.agent = "orb";
        turn.tags = {"chat", "tag" + std::to_string(i % 7)};
        // Every third turn is Pending: 3 is Pending, while 4 is Done with 2.0 seconds.
        turn.state = i % 3 ? State{Done{0.5 * static_cast<double>(i % 11)}} : State{Pending{}};
        bytes += turn.text.size() + 180;
        turns.push_back(std::move(turn));
    }
    return turns;
}

const std::string& documentText()
{
    // Built on the first call, which both benchmarks make before their timed loops.
    static const std::string text = json::dump(json::encode(makeTurns(20u << 20)));
    return text;
}

void readDocument(benchmark::State& state)
{
    const std::string& text = documentText();
    for (auto _ : state) {
        auto turns = json::decode<std::vector<Turn>>(json::parse(text));
        benchmark::DoNotOptimize(turns);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void writeDocument(benchmark::State& state)
{
    // Decoded from the shared text because makeTurns would give new random ids.
    const auto turns = json::decode<std::vector<Turn>>(json::parse(documentText()));
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = json::dump(json::encode(turns));
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(readDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(writeDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
