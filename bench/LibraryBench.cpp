// The chat library at full size: 2,000 chats with 40,000 turns (about 20 MB of JSON). Save
// (atomic, flushed to the disk) is measured beside writing the same bytes raw with fsync, load
// beside reading them raw; the "vs_raw" counters are the library's time over the raw time in the
// same run. Beside a save, its parts apart: "encode_ms" making the text, "raw_replace_ms" the
// ready bytes written by hand as a save writes them (new file, fsync, rename, folder fsync). A
// load is timed until every turn has been read, as turns are decoded when first read; beside it,
// "chats_ms" is the part before any turn is read, which is what the window's first frame waits for.

#include "BigLibrary.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Fixture {
    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvik-library-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        library = tarvik::bench::bigLibrary();
        bytes = TarvikMacLibraryStore::encode(library);
        TarvikMacLibraryStore::save(library, folder / "library.json");
    }
    ~Fixture() { fs::remove_all(folder); }

    fs::path folder;
    TarvikMacLibrary library;
    std::string bytes;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void writeRawWithFsync(const fs::path& path, const std::string& bytes)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
        std::abort();
    ::fsync(::fileno(file.get()));
}

// What a save must do beyond the raw write to leave either the old file or the new one whole
// after a crash: the same bytes into a new file, flushed, renamed over the old one, and the folder
// flushed so that the rename lasts.
void replaceRawWithFsync(const fs::path& folder, const std::string& bytes)
{
    writeRawWithFsync(folder / "raw.tmp", bytes);
    if (::rename((folder / "raw.tmp").c_str(), (folder / "raw.json").c_str()) != 0)
        std::abort();
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(opened);
    ::close(opened);
}

void BM_LibrarySave(benchmark::State& state)
{
    auto& shared = fixture();
    double save = 0;
    double raw = 0;
    double encode = 0;
    double replaced = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TarvikMacLibraryStore::save(shared.library, shared.folder / "library.json");
        const auto saved = std::chrono::steady_clock::now();
        writeRawWithFsync(shared.folder / "raw.json", shared.bytes);
        const auto rawDone = std::chrono::steady_clock::now();
        save += seconds(saved - start);
        raw += seconds(rawDone - saved);
        // The two parts of a save apart, for where its time goes: making the text, and writing
        // bytes ready made the way a save writes them.
        state.PauseTiming();
        const auto encodeStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(TarvikMacLibraryStore::encode(shared.library));
        const auto encoded = std::chrono::steady_clock::now();
        replaceRawWithFsync(shared.folder, shared.bytes);
        encode += seconds(encoded - encodeStart);
        replaced += seconds(std::chrono::steady_clock::now() - encoded);
        state.ResumeTiming();
    }
    const auto perSave = [&](double total) { return 1000 * total / static_cast<double>(state.iterations()); };
    state.counters["MB"] = static_cast<double>(shared.bytes.size()) / 1e6;
    state.counters["save_ms"] = perSave(save);
    state.counters["raw_write_ms"] = perSave(raw);
    state.counters["vs_raw"] = save / raw;
    state.counters["encode_ms"] = perSave(encode);
    state.counters["raw_replace_ms"] = perSave(replaced);
}
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// What a change costs the window's thread when the application saves it: the store takes a copy
// for its worker and returns; the worker writes it.
void BM_LibrarySaveOnTheWindowsThread(benchmark::State& state)
{
    auto& shared = fixture();
    tarvik::MemorySecretStore secrets;
    tarvik::MainQueue queue;
    TarvikMacLibraryStore store(secrets, queue);
    store.open(shared.folder / "queued.json");
    auto library = shared.library;
    int change = 0;
    for (auto _ : state) {
        library.settings.displayName = std::to_string(++change);
        store.save(library);
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibrarySaveOnTheWindowsThread)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibraryLoad(benchmark::State& state)
{
    auto& shared = fixture();
    double load = 0;
    double chatsOnly = 0;
    double raw = 0;
    std::size_t chats = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto loaded = TarvikMacLibraryStore::load(shared.folder / "library.json");
        const auto chatsDone = std::chrono::steady_clock::now();
        std::size_t turns = 0;
        for (const auto& folder : loaded.folders)
            for (const auto& chat : folder.chats)
                turns += chat.turns.elements().size();
        benchmark::DoNotOptimize(turns);
        const auto done = std::chrono::steady_clock::now();
        const auto bytes = tarvik::readFileIfPresent(shared.folder / "library.json");
        const auto rawDone = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bytes);
        chats = loaded.allChats().size();
        load += seconds(done - start);
        chatsOnly += seconds(chatsDone - start);
        raw += seconds(rawDone - done);
    }
    state.counters["chats"] = static_cast<double>(chats);
    state.counters["load_ms"] = 1000 * load / static_cast<double>(state.iterations());
    state.counters["chats_ms"] = 1000 * chatsOnly / static_cast<double>(state.iterations());
    state.counters["raw_read_ms"] = 1000 * raw / static_cast<double>(state.iterations());
    state.counters["vs_raw"] = load / raw;
}
BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
