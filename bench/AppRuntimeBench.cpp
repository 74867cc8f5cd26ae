// A running app whose collection holds 1,000 rows (the pet clinic below): creating its store from
// the saved rows, as the preview does each time the app is opened. Goal: at most 20 ms.
// Its screen in a phone frame, 390 x 844 at scale 2, showing a count of the done pets and a card per
// pet (avatar, heading, caption, badge, toggle): one frame after toggling one pet (perform, save,
// rebuild, lay out, paint; goal at most 8 ms and at most 1.5x the same screen written directly as
// view-layer rows over the same data, built lazily as one would by hand), and one frame after
// scrolling by a screen (at most 8 ms). The toggle is measured again over 10,000 rows (also at most 8 ms).

#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "GuiBenchMain.hpp"
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// One collection of `rows` pets, each with a name, a breed, a visit count and a done flag.
TarvikAppDocument clinicWithRows(int rows)
{
    TarvikAppDocument document;
    document.name = "Clinic";
    std::vector<TarvikRecordRow> records;
    for (int index = 0; index < rows; ++index)
        records.push_back({{"name", TarvikValue::text("Pet " + std::to_string(index))},
                           {"breed", TarvikValue::text(index % 2 ? "Beagle" : "Tabby")},
                           {"visits", TarvikValue::number(index % 7)},
                           {"done", TarvikValue::flag(index % 3 == 0)}});
    document.collections = {{"pets", {{"name", "text"}, {"done", "flag"}}, std::move(records), false}};
    document.initialState = {{"filter", TarvikValue::text("all")}};
    return document;
}

void createStoreWithSavedRows(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvik-bench-" + tarvik::Uuid::random().string());
    ::setenv("TARVIK_HOME", home.c_str(), 1);
    const TarvikAppDocument document = clinicWithRows(1000);
    {
        TarvikAppStore first(document);
        first.save();
    }
    tarvik::BackgroundSaver::shared().flush();
    for (auto _ : state) {
        // Each store reads the suite's file afresh: no other handle keeps it in memory.
        TarvikAppStore store(document);
        benchmark::DoNotOptimize(store.collections.peek().size());
    }
    std::filesystem::remove_all(home);
}

BENCHMARK(createStoreWithSavedRows)->Unit(benchmark::kMillisecond);

using namespace tarvik::views;
using E = TarvikElement;
using S = TarvikSource;

// The clinic's screen: how many pets are done, then a card per pet.
TarvikAppDocument clinicScreen(int rows)
{
    TarvikAppDocument document = clinicWithRows(rows);
    const TarvikElement card = E::Card{
        {E::Row{12,
                {E::Avatar{S::field("name"), std::nullopt, std::nullopt},
                 E::Column{
                     2, {E::Text{S::field("name"), E::Style::heading}, E::Text{S::field("breed"), E::Style::caption}}},
                 E::Spacer{}, E::Badge{S::field("visits"), E::Tone::accent}}},
         E::Toggle{"", "done", "pets"}}};
    document.screens = {TarvikScreenDoc(
        "pets", "Pets",
        E::Column{16,
                  {E::Metric{"Done", S::countWhere("pets", "done"), std::nullopt}, E::List{"pets", card, "No pets"}}})};
    return document;
}

// A fresh home for the saved data of one benchmark.
struct BenchHome {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarvik-bench-" + tarvik::Uuid::random().string());
    BenchHome() { ::setenv("TARVIK_HOME", folder.c_str(), 1); }
    ~BenchHome()
    {
        tarvik::BackgroundSaver::shared().flush();
        std::filesystem::remove_all(folder);
    }
};

// The app fades in a moment after it appears: one step of the clock starts the fade, the next ends
// it. Until then every frame is empty and costs next to nothing.
void showRevealedApp(TestHost& host)
{
    host.advance(1);
    host.advance(1);
    requireDrawn(host.render(), "the app");
}

View framedApp(const std::shared_ptr<TarvikAppStore>& store)
{
    return View(
        TarvikDevicePreview(TarvikPreviewDevice::phone, {}, [store] { return View(TarvikAppRuntimeView(store)); }));
}

// The two costs a toggle pays in the store before any view is built, measured apart from the
// frame: the action with its save of every row, and the count of done pets over all rows.
void performTogglingOnePet(benchmark::State& state)
{
    BenchHome home;
    TarvikAppStore store(clinicScreen(static_cast<int>(state.range(0))));
    const TarvikAction toggle = TarvikAction::ToggleField{"pets", "done"};
    for (auto _ : state)
        store.perform(toggle, store.collections.peek().at("pets")[3], [](const std::optional<std::string>&) {});
}
BENCHMARK(performTogglingOnePet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void countDonePets(benchmark::State& state)
{
    BenchHome home;
    const TarvikAppStore store(clinicScreen(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.resolve(S::countWhere("pets", "done"), std::nullopt));
}
BENCHMARK(countDonePets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void frameAfterTogglingOnePet(benchmark::State& state)
{
    BenchHome home;
    auto store = std::make_shared<TarvikAppStore>(clinicScreen(static_cast<int>(state.range(0))));
    TestHost host(framedApp(store), {390, 844});
    host.setScale(2);
    showRevealedApp(host);
    const TarvikAction toggle = TarvikAction::ToggleField{"pets", "done"};
    for (auto _ : state) {
        const auto pet = store->collections.peek().at("pets")[3];
        store->perform(toggle, pet, [](const std::optional<std::string>&) {});
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(frameAfterTogglingOnePet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same screen written directly with the view layer over the same rows.
// Comparable, as one writes a row by hand so that the rows a change leaves alone are not drawn again.
struct DirectPet {
    TarvikRecordRow pet;
    friend bool operator==(const DirectPet&, const DirectPet&) = default;
    View body() const
    {
        const bool done = pet.contains("done") && pet.at("done").asFlag();
        const std::string name = pet.at("name").asText();
        return VStack(
                   {.alignment = HorizontalAlignment::leading, .spacing = 10},
                   {HStack({.spacing = 12}, {ZStack({Circle().fill(Color::blue.opacity(0.16)), Text(name.substr(0, 1))})
                                                 .frame({.width = 44, .height = 44}),
                                             VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                                    {Text(name).font(Font::system(18, Font::Weight::semibold)),
                                                     Text(pet.at("breed").asText()).font(Font::system(13))}),
                                             Spacer(),
                                             Text(pet.at("visits").asText())
                                                 .font(Font::system(11, Font::Weight::bold))
                                                 .padding(EdgeInsets{4, 9, 4, 9})
                                                 .background(Capsule().fill(Color::blue.opacity(0.16)))}),
                    Button([] {},
                           HStack({.spacing = 12},
                                  {Circle().fill(done ? Color::blue : Color::clear).frame({.width = 24, .height = 24}),
                                   Text(name), Spacer(0)}))})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading})
            .padding(16)
            .background(RoundedRectangle(20).fill(Color::white))
            .shadow(Color::black.opacity(0.06), 14, 0, 6);
    }
};

// The rows as one keeps them by hand: changed in place and shared with the cards that show them,
// with the id list made once, as no row comes or goes here; `changes` tells the screen to draw again.
struct DirectPets {
    std::shared_ptr<std::vector<TarvikRecordRow>> rows;
    std::shared_ptr<const std::vector<std::string>> ids;
    Tracked<int> changes{0};

    explicit DirectPets(std::vector<TarvikRecordRow> pets)
        : rows(std::make_shared<std::vector<TarvikRecordRow>>(std::move(pets))),
          ids(std::make_shared<const std::vector<std::string>>(idsOf(rows->size())))
    {}

    static std::vector<std::string> idsOf(std::size_t count)
    {
        std::vector<std::string> ids;
        for (std::size_t index = 0; index < count; ++index)
            ids.push_back(std::to_string(index));
        return ids;
    }
};

struct DirectScreen {
    DirectPets& pets;
    View body() const
    {
        (void)pets.changes.get();
        const auto& rows = *pets.rows;
        const auto done = std::count_if(rows.begin(), rows.end(),
                                        [](const TarvikRecordRow& pet) { return pet.at("done").asFlag(); });
        // As one would write it by hand: a lazy stack whose cards are made only as they come into view.
        View cards = ForEachIndexed(
            pets.ids, [shown = pets.rows](std::size_t index) { return View(DirectPet{(*shown)[index]}); });
        return ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                                 {Text(std::to_string(done)).font(Font::system(30, Font::Weight::bold)),
                                  LazyVStack({.spacing = 12}, {std::move(cards)})})
                              .padding(EdgeInsets{12, 20, 32, 20}))
            .background(Color::grey(0.97));
    }
};

void frameAfterTogglingOnePetWrittenDirectly(benchmark::State& state)
{
    DirectPets pets(*clinicWithRows(static_cast<int>(state.range(0))).collections.front().records);
    TestHost host(
        View(TarvikDevicePreview(TarvikPreviewDevice::phone, {}, [&pets] { return View(DirectScreen{pets}); })),
        {390, 844});
    host.setScale(2);
    requireDrawn(host.render(), "the screen written directly");
    for (auto _ : state) {
        TarvikRecordRow& pet = (*pets.rows)[3];
        pet["done"] = TarvikValue::flag(!pet["done"].asFlag());
        pets.changes = pets.changes.peek() + 1;
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(frameAfterTogglingOnePetWrittenDirectly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void frameAfterScrollingAScreen(benchmark::State& state)
{
    BenchHome home;
    auto store = std::make_shared<TarvikAppStore>(clinicScreen(1000));
    TestHost host(framedApp(store), {390, 844});
    host.setScale(2);
    showRevealedApp(host);
    double direction = 1;
    for (auto _ : state) {
        host.scroll({195, 422}, 0, 844 * direction);
        direction = -direction;
        QImage image = host.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(frameAfterScrollingAScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv, [](const BenchmarkTimes& times) {
        for (const char* rows : {"1000", "10000"}) {
            const std::string shown = std::string(" of ") + rows;
            printFrameTarget(times, std::string("frameAfterTogglingOnePet/") + rows,
                             ("frame after toggling one pet" + shown).c_str(), 8);
            printFrameTarget(times, std::string("frameAfterTogglingOnePetWrittenDirectly/") + rows,
                             ("the same written directly" + shown).c_str(), 8);
        }
        printFrameTarget(times, "frameAfterScrollingAScreen", "frame after scrolling a screen", 8);
    });
}
