#include "TarvikServices/Brain/BrainBuilder.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SharedWork.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Hashes = std::map<std::string, std::string>;

// Helper threads started once for every build: each pass of a build over a folder's thousands of
// files would otherwise start and stop its own, and on a busy computer starting them costs as much as
// a pass. One pass at a time has them; another runs on its caller alone.
class BuilderPool {
public:
    static BuilderPool& shared()
    {
        static BuilderPool pool;
        return pool;
    }

    // The helpers finish the pass they are in, then end and are joined as the process ends.
    ~BuilderPool()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    // Runs `drain` on the caller and on every helper free to join, and returns once none is in it.
    // `drain` takes work until none is left, so a helper that comes late finds none and the caller
    // alone may do it all. While another pass holds the helpers (a second build, or one whose
    // opening was given up and is still finishing its pass), the caller does its own pass alone
    // rather than wait for that one.
    void run(const std::function<void()>& drain)
    {
        const std::unique_lock onePass(m_passMutex, std::try_to_lock);
        if (!onePass) {
            drain();
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_drain = &drain;
            ++m_pass;
        }
        m_wake.notify_all();
        drain();
        std::unique_lock lock(m_mutex);
        m_drain = nullptr;
        m_done.wait(lock, [&] { return m_inPass == 0; });
    }

    BuilderPool(const BuilderPool&) = delete;
    BuilderPool& operator=(const BuilderPool&) = delete;

private:
    BuilderPool()
    {
        // The crypto library the helpers hash with sets itself up on first use and arranges its own
        // teardown at exit. Set up here, before the helpers start, that teardown comes after this
        // pool has joined them; a helper still running then would leave its thread's state behind.
        tarvik::sha256({});
        const std::size_t helpers = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8) - 1;
        m_helpers.reserve(helpers);
        for (std::size_t helper = 0; helper < helpers; ++helper)
            m_helpers.emplace_back([this] { help(); });
    }

    void help()
    {
        std::uint64_t joined = 0;
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [&] { return m_ending || (m_drain && m_pass != joined); });
            if (m_ending)
                return;
            joined = m_pass;
            const std::function<void()>& drain = *m_drain;
            ++m_inPass;
            lock.unlock();
            drain();
            lock.lock();
            if (--m_inPass == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_passMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void()>* m_drain = nullptr;
    std::uint64_t m_pass = 0;
    std::size_t m_inPass = 0;
    bool m_ending = false;
    std::vector<std::thread> m_helpers;
};

// Calls `work` with every index below `count`, spread over the pool's threads that each take the
// next index left; a folder's thousands of files are hashed and scanned independently of one
// another. The first failure is thrown here.
template <class Work>
void builderInParallel(std::size_t count, const Work& work)
{
    tarvik::SharedIndexes indexes(count);
    const std::function<void()> drain = [&] { indexes.drain(work); };
    if (count > 1)
        BuilderPool::shared().run(drain);
    else
        drain();
    indexes.rethrowFailure();
}

// The last non-empty piece of a "/"-separated path.
std::string_view fileNameOf(std::string_view path)
{
    const auto pieces = tarvik::text::splitDroppingEmpty(path, '/');
    return pieces.empty() ? path : pieces.back();
}

TarvikProvenance derived(tarvik::Date at, const std::string& sourceRef, std::string fingerprint,
                         std::vector<std::string> inputs)
{
    return {TarvikProvenanceKind::derived, at, sourceRef, std::move(fingerprint), std::move(inputs)};
}

// A code file's component name: its file name up to the first ".".
std::string_view componentName(std::string_view path)
{
    const std::string_view fileName = fileNameOf(path);
    return fileName.substr(0, fileName.find('.'));
}

TarvikDNA dna(const TarvikAppDocument& document, const tarvik::Clock& clock)
{
    TarvikDNA result{{}, {}, {}, {TarvikProvenanceKind::inferred, clock.now(), std::nullopt, std::nullopt, {}}};
    if (document.platform && !document.platform->empty())
        result.stack["platform"] = *document.platform;
    std::set<std::string> languages;
    if (document.sources)
        for (const TarvikSourceFile& file : *document.sources)
            if (const TarvikSourceLanguage language(file.path); language.isCode())
                languages.insert(std::string(language.rawValue()));
    if (!languages.empty())
        result.stack["language"] = *languages.begin();
    return result;
}

TarvikComponentKind kind(std::string_view path)
{
    const std::string whole = tarvik::text::lowercased(path);
    const std::string name = tarvik::text::lowercased(fileNameOf(path));
    // A folder of the path: at its start or right after a "/".
    const auto inDirectory = [&](std::initializer_list<std::string_view> folders) {
        return std::any_of(folders.begin(), folders.end(), [&](std::string_view folder) {
            for (std::size_t at = whole.find(folder); at != std::string::npos; at = whole.find(folder, at + 1))
                if (at == 0 || whole[at - 1] == '/')
                    return true;
            return false;
        });
    };
    const auto named = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](std::string_view word) { return name.find(word) != std::string::npos; });
    };
    using Kind = TarvikComponentKind;
    if (inDirectory({"views/", "screens/", "components/", "ui/", "pages/"}) || named({"view", "screen", "page"}))
        return Kind::ui;
    if (inDirectory({"services/", "network/", "api/", "clients/"}) ||
        named({"service", "client", "manager", "repository", "store", "api"}))
        return Kind::service;
    if (inDirectory({"data/", "db/", "database/", "persistence/"}) || named({"schema", "database", "migration"}))
        return Kind::data;
    return Kind::model;
}

std::optional<std::string> resolve(std::string_view reference, std::string_view importer,
                                   const std::set<std::string, std::less<>>& known)
{
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t slash = importer.find('/', start);
        if (slash == std::string_view::npos)
            break;
        pieces.push_back(importer.substr(start, slash - start));
        start = slash + 1;
    }
    for (std::size_t start = 0; start <= reference.size();) {
        std::size_t slash = reference.find('/', start);
        if (slash == std::string_view::npos)
            slash = reference.size();
        const std::string_view piece = reference.substr(start, slash - start);
        start = slash + 1;
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            if (!pieces.empty())
                pieces.pop_back();
            continue;
        }
        pieces.push_back(piece);
    }
    std::string joined;
    for (const std::string_view piece : pieces) {
        if (!joined.empty())
            joined += '/';
        joined += piece;
    }
    if (joined.empty())
        return std::nullopt;
    static constexpr std::array<std::string_view, 10> endings{"",       ".ts", ".tsx",      ".js",        ".jsx",
                                                              ".swift", ".kt", "/index.ts", "/index.tsx", "/index.js"};
    for (const std::string_view ending : endings)
        if (std::string candidate = joined + std::string(ending); known.contains(candidate))
            return candidate;
    return std::nullopt;
}

std::optional<std::string> importedPath(std::string_view line, std::string_view importer,
                                        const std::set<std::string, std::less<>>& known)
{
    // An import names its file in quotes. Most lines hold none, and one pass over the line for them
    // is cheaper than searching it for the import words.
    if (std::none_of(line.begin(), line.end(), [](char c) { return c == '"' || c == '\'' || c == '`'; }))
        return std::nullopt;
    const std::string_view trimmed = tarvik::text::trimmingSpacesAndTabs(line);
    if (!trimmed.starts_with("import") && trimmed.find("require(") == std::string_view::npos &&
        trimmed.find("from ") == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < trimmed.size(); ++at) {
        if (trimmed[at] == '"' || trimmed[at] == '\'' || trimmed[at] == '`') {
            pieces.push_back(trimmed.substr(start, at - start));
            start = at + 1;
        }
    }
    pieces.push_back(trimmed.substr(start));
    if (pieces.size() < 2)
        return std::nullopt;
    for (const std::string_view piece : pieces)
        if (piece.starts_with('.'))
            if (auto path = resolve(piece, importer, known))
                return path;
    return std::nullopt;
}

bool isComment(std::string_view line)
{
    // Only the start counts: the spaces and tabs skipped in place, as most lines are not comments.
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    const std::string_view trimmed = line.substr(first);
    return trimmed.starts_with("//") || trimmed.starts_with("*") || trimmed.starts_with("/*") ||
           trimmed.starts_with("#");
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isWordCharacter(std::string_view character)
{
    if (character.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(character[0]);
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return tarvik::text::isLetter(character) || tarvik::text::isNumber(character);
}

// The line's user-perceived characters; one byte each for the ASCII lines most
// code is made of.
std::vector<std::string_view> charactersOf(std::string_view line)
{
    if (!isAscii(line))
        return tarvik::text::graphemes(line);
    std::vector<std::string_view> characters;
    characters.reserve(line.size());
    for (std::size_t at = 0; at < line.size(); ++at)
        characters.push_back(line.substr(at, 1));
    return characters;
}

// Whether the name occurs in the line as whole characters with no letter,
// number or "_" on either side.
bool mentions(std::string_view line, std::string_view name)
{
    if (name.empty() || line.find(name) == std::string_view::npos)
        return false;
    const auto text = charactersOf(line);
    const auto wanted = charactersOf(name);
    if (wanted.size() > text.size())
        return false;
    for (std::size_t at = 0; at + wanted.size() <= text.size(); ++at) {
        if (!std::equal(wanted.begin(), wanted.end(), text.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        const bool openBefore = at == 0 || !isWordCharacter(text[at - 1]);
        const std::size_t after = at + wanted.size();
        if (openBefore && (after == text.size() || !isWordCharacter(text[after])))
            return true;
    }
    return false;
}

// Calls `visit` with every maximal run of letters, numbers and "_" in the line,
// whole characters each.
template <class Visit>
void forEachWordRun(std::string_view line, Visit&& visit)
{
    if (isAscii(line)) {
        const auto wordByte = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        };
        for (std::size_t at = 0; at < line.size();) {
            if (!wordByte(line[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < line.size() && wordByte(line[end]))
                ++end;
            visit(line.substr(at, end - at));
            at = end;
        }
        return;
    }
    const auto characters = tarvik::text::graphemes(line);
    for (std::size_t at = 0; at < characters.size();) {
        if (!isWordCharacter(characters[at])) {
            ++at;
            continue;
        }
        std::size_t next = at;
        while (next < characters.size() && isWordCharacter(characters[next]))
            ++next;
        const char* const start = characters[at].data();
        const char* const end = characters[next - 1].data() + characters[next - 1].size();
        visit(std::string_view(start, static_cast<std::size_t>(end - start)));
        at = next;
    }
}

// Lets the word lookup take a piece of a line without copying it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Names made only of word characters are mentioned exactly where a maximal run
// of word characters equals them, so each line's runs are looked up instead of
// searching the line for every name.
bool isWordName(std::string_view name)
{
    if (name.empty())
        return false;
    const auto characters = charactersOf(name);
    return std::all_of(characters.begin(), characters.end(), isWordCharacter);
}

// What a word run of a line may stand for: a name made of word characters alone,
// and the names with other characters whose longest word run it is. Such a name
// occurs in a line only where the line holds each of its word runs as a whole
// run too, since the characters either side of an occurrence are no word
// characters; so only those lines are searched for it.
struct BuilderRunNames {
    const std::string* wordName = nullptr; // the id
    std::vector<std::size_t> otherNames;
};

// The component names and paths every file's lines are looked up in, made once.
struct BuilderMentionTables {
    std::set<std::string, std::less<>> known;
    std::map<std::string, std::vector<std::string>> idsByName;
    std::unordered_map<std::string, BuilderRunNames, TextHash, std::equal_to<>> runNames;
    std::vector<std::pair<std::string, std::string>> otherNames;
    // Names with no word character at all, searched in every line.
    std::vector<std::size_t> runlessNames;
    // Most runs of a line are no name at all: their length with their first and
    // last bytes tell so before any hashing. One bit per length (the longest
    // sharing the last) for each first byte, and for each last byte.
    std::array<std::uint64_t, 256> lengthsByFirst{};
    std::array<std::uint64_t, 256> lengthsByLast{};
    std::size_t shortestName = std::string::npos;
    std::size_t longestName = 0;

    static std::uint64_t lengthBit(std::size_t length) { return std::uint64_t{1} << std::min<std::size_t>(length, 63); }

    // Whether the run may be a key of `runNames`.
    bool mayName(std::string_view run) const
    {
        const std::uint64_t bit = lengthBit(run.size());
        return run.size() >= shortestName && run.size() <= longestName &&
               (lengthsByFirst[static_cast<unsigned char>(run.front())] & bit) != 0 &&
               (lengthsByLast[static_cast<unsigned char>(run.back())] & bit) != 0;
    }

    // The tables point into themselves.
    BuilderMentionTables(const BuilderMentionTables&) = delete;
    BuilderMentionTables& operator=(const BuilderMentionTables&) = delete;

    // Every code file is a component, its path the id.
    explicit BuilderMentionTables(const std::vector<const TarvikSourceFile*>& code)
    {
        for (const TarvikSourceFile* file : code) {
            known.insert(file->path);
            idsByName[std::string(componentName(file->path))].push_back(file->path);
        }
        for (const auto& [name, ids] : idsByName) {
            if (ids.size() != 1 || name.empty())
                continue;
            if (isWordName(name)) {
                runNames[name].wordName = &ids.front();
                continue;
            }
            std::string_view longest;
            forEachWordRun(name, [&](std::string_view run) {
                if (run.size() > longest.size())
                    longest = run;
            });
            if (longest.empty())
                runlessNames.push_back(otherNames.size());
            else
                runNames[std::string(longest)].otherNames.push_back(otherNames.size());
            otherNames.emplace_back(name, ids.front());
        }
        for (const auto& [run, names] : runNames) {
            lengthsByFirst[static_cast<unsigned char>(run.front())] |= lengthBit(run.size());
            lengthsByLast[static_cast<unsigned char>(run.back())] |= lengthBit(run.size());
            shortestName = std::min(shortestName, run.size());
            longestName = std::max(longestName, run.size());
        }
    }
};

// What a byte of a line is to the one pass over it: an ASCII letter, number or
// "_", a quote, or a byte of a wider character.
constexpr std::uint8_t builderWordByte = 1;
constexpr std::uint8_t builderQuoteByte = 2;
constexpr std::uint8_t builderWideByte = 4;
constexpr std::array<std::uint8_t, 256> builderByteParts = [] {
    std::array<std::uint8_t, 256> parts{};
    for (std::size_t c = 0; c < parts.size(); ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            parts[c] = builderWordByte;
        else if (c == '"' || c == '\'' || c == '`')
            parts[c] = builderQuoteByte;
        else if (c >= 0x80)
            parts[c] = builderWideByte;
    }
    return parts;
}();

// One id a file imports or names, with the number of the line that first does.
struct BuilderMention {
    const std::string* to; // kept by the tables
    std::size_t lineNumber;
};

// Sixteen bytes of a line tested at once, each answer a byte of all ones or none.
namespace builder_bytes {

using Sixteen = unsigned char __attribute__((vector_size(16)));

constexpr std::uint64_t tops = 0x8080808080808080;

// The ASCII letters, numbers and "_".
inline Sixteen wordBytes(Sixteen bytes)
{
    // Subtracting wraps below the range, so one unsigned comparison tests each range; "| 0x20"
    // lower-cases the letters and sends no other byte into a..z.
    return reinterpret_cast<Sixteen>((bytes - '0' < 10) | ((bytes | 0x20) - 'a' < 26) | (bytes == '_'));
}

inline Sixteen quoteBytes(Sixteen bytes)
{
    return reinterpret_cast<Sixteen>((bytes == '"') | (bytes == '\'') | (bytes == '`'));
}

// The top bits of eight bytes gathered into the low eight, the first byte's lowest.
constexpr std::uint64_t gathered(std::uint64_t bytes)
{
    return (((bytes & tops) >> 7) * 0x0102040810204080) >> 56;
}

// The top bits of sixteen bytes gathered, the first byte's lowest.
inline std::uint64_t gathered(Sixteen bytes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &bytes, sizeof halves);
    return gathered(halves[0]) | gathered(halves[1]) << 8;
}

} // namespace builder_bytes

// One line of a file taken in a single pass: whether it holds a quote or a wider character, and a
// bit for each byte that is an ASCII letter, number or "_", 64 to a word, so that its word runs are
// found a run at a time rather than a byte at a time.
class BuilderLineBytes {
public:
    std::uint8_t take(std::string_view line)
    {
        using namespace builder_bytes;
        m_words.resize((line.size() + 63) / 64);
        Sixteen quotes{};
        Sixteen wide{};
        std::uint8_t seen = 0;
        for (std::size_t word = 0; word < m_words.size(); ++word) {
            const std::size_t from = word * 64;
            const std::size_t count = std::min<std::size_t>(64, line.size() - from);
            std::uint64_t bits = 0;
            std::size_t at = 0;
            if constexpr (std::endian::native == std::endian::little) {
                for (; at + 16 <= count; at += 16) {
                    Sixteen bytes;
                    std::memcpy(&bytes, line.data() + from + at, sizeof bytes);
                    bits |= gathered(wordBytes(bytes)) << at;
                    quotes |= quoteBytes(bytes);
                    wide |= bytes;
                }
            }
            for (; at < count; ++at) {
                const std::uint8_t part = builderByteParts[static_cast<unsigned char>(line[from + at])];
                seen |= part;
                bits |= static_cast<std::uint64_t>(part & builderWordByte) << at;
            }
            m_words[word] = bits;
        }
        return seen | (gathered(quotes) != 0 ? builderQuoteByte : 0) | (gathered(wide) != 0 ? builderWideByte : 0);
    }

    // Calls `visit` with the offset and length of every maximal run of set bits. A word's first and
    // last bits of runs are found at once; a run may go on into the next word.
    template <class Visit>
    void forEachRun(Visit&& visit) const
    {
        std::size_t runStart = 0;
        bool inRun = false;
        for (std::size_t word = 0; word < m_words.size(); ++word) {
            const std::uint64_t bits = m_words[word];
            const std::uint64_t before = word > 0 ? m_words[word - 1] >> 63 : 0;
            const std::uint64_t after = word + 1 < m_words.size() ? m_words[word + 1] << 63 : 0;
            std::uint64_t firsts = bits & ~((bits << 1) | before);
            std::uint64_t lasts = bits & ~((bits >> 1) | after);
            while (firsts != 0 || lasts != 0) {
                if (!inRun) {
                    runStart = word * 64 + static_cast<std::size_t>(std::countr_zero(firsts));
                    firsts &= firsts - 1;
                    inRun = true;
                }
                if (lasts == 0)
                    break;
                const std::size_t end = word * 64 + static_cast<std::size_t>(std::countr_zero(lasts)) + 1;
                lasts &= lasts - 1;
                visit(runStart, end - runStart);
                inRun = false;
            }
        }
    }

private:
    std::vector<std::uint64_t> m_words;
};

// The ids the file's lines import or name, each once, in the order first found.
std::vector<BuilderMention> mentionsIn(const TarvikSourceFile& file, const BuilderMentionTables& tables)
{
    const std::string& path = file.path;
    std::vector<BuilderMention> result;
    // The ids this file already has an edge to, looked up without building a key
    // per mention.
    std::unordered_set<std::string_view> linked;
    const auto add = [&](const std::string& to, std::size_t lineNumber) {
        if (to == path || linked.contains(to))
            return;
        linked.insert(to);
        result.push_back({&to, lineNumber});
    };
    const auto lookUp = [&](std::string_view run, std::size_t lineNumber, std::vector<std::size_t>& candidates) {
        if (!tables.mayName(run))
            return;
        const auto named = tables.runNames.find(run);
        if (named == tables.runNames.end())
            return;
        if (named->second.wordName)
            add(*named->second.wordName, lineNumber);
        candidates.insert(candidates.end(), named->second.otherNames.begin(), named->second.otherNames.end());
    };
    const std::string_view contents = file.contents;
    std::size_t lineNumber = 0;
    std::vector<std::size_t> candidates;
    BuilderLineBytes bytes;
    for (std::size_t start = 0; start <= contents.size();) {
        const std::size_t end = std::min(contents.find('\n', start), contents.size());
        const std::string_view line = contents.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // A comment is read for an import alone, which needs no pass over its bytes first.
        if (isComment(line)) {
            if (const auto imported = importedPath(line, path, tables.known))
                add(*tables.known.find(*imported), lineNumber);
            continue;
        }
        const std::uint8_t seen = bytes.take(line);
        if (seen & builderQuoteByte)
            if (const auto imported = importedPath(line, path, tables.known)) {
                add(*tables.known.find(*imported), lineNumber);
                continue;
            }
        candidates.assign(tables.runlessNames.begin(), tables.runlessNames.end());
        // A line with wider characters is taken in whole characters instead.
        if (seen & builderWideByte)
            forEachWordRun(line, [&](std::string_view run) { lookUp(run, lineNumber, candidates); });
        else
            bytes.forEachRun(
                [&](std::size_t at, std::size_t length) { lookUp(line.substr(at, length), lineNumber, candidates); });
        for (const std::size_t candidate : candidates)
            if (const auto& [name, id] = tables.otherNames[candidate]; !linked.contains(id) && mentions(line, name))
                add(id, lineNumber);
    }
    return result;
}

// The facts one code file gives: its component and an edge to each file it imports or names, in
// the order first found.
struct BuilderFileFacts {
    TarvikComponent component;
    std::vector<TarvikEdge> edges;
    // The component's state against the hashes it was fingerprinted from: checking it would make the
    // same fingerprint from the same hash again, so it is verified wherever the file has a hash.
    TarvikBrainState state = TarvikBrainState::verified;
};

BuilderFileFacts factsOf(const TarvikSourceFile& file, const BuilderMentionTables& tables, const Hashes& hashes,
                         tarvik::Date at, const std::string& sourceRef)
{
    const std::string& path = file.path;
    // The same for the component and every edge from it.
    const std::string fingerprint = TarvikFingerprint::of({path}, hashes);
    BuilderFileFacts facts{{path,
                            std::string(componentName(path)),
                            kind(path),
                            "",
                            {path},
                            {},
                            {},
                            derived(at, sourceRef, fingerprint, {path})},
                           {},
                           hashes.contains(path) ? TarvikBrainState::verified : TarvikBrainState::orphaned};
    const auto mentioned = mentionsIn(file, tables);
    facts.edges.reserve(mentioned.size());
    for (const auto& [to, lineNumber] : mentioned) {
        // Filled in place: a record built from braces copies each of its lists' strings once more.
        TarvikEdge& edge = facts.edges.emplace_back();
        edge.from = path;
        edge.to = *to;
        edge.kind = TarvikEdgeKind::depends;
        std::string& evidence = edge.evidence.emplace_back();
        const std::string line = std::to_string(lineNumber);
        evidence.reserve(path.size() + 1 + line.size());
        evidence.append(path).append(":").append(line);
        edge.provenance = derived(at, sourceRef, fingerprint, {path});
    }
    return facts;
}

// The order of edge ids ("from->to:kind") found without making them: most edges of a large folder
// share long paths, and making each id costs more than comparing the pieces in place.
int compareIds(const TarvikEdge& left, const TarvikEdge& right)
{
    const std::array<std::string_view, 5> a{left.from, "->", left.to, ":", tarvik::rawName(left.kind)};
    const std::array<std::string_view, 5> b{right.from, "->", right.to, ":", tarvik::rawName(right.kind)};
    std::size_t pieceA = 0, pieceB = 0, atA = 0, atB = 0;
    while (true) {
        while (pieceA < a.size() && atA == a[pieceA].size()) {
            ++pieceA;
            atA = 0;
        }
        while (pieceB < b.size() && atB == b[pieceB].size()) {
            ++pieceB;
            atB = 0;
        }
        if (pieceA == a.size() || pieceB == b.size())
            return (pieceA == a.size() ? 0 : 1) - (pieceB == b.size() ? 0 : 1);
        const std::size_t length = std::min(a[pieceA].size() - atA, b[pieceB].size() - atB);
        if (const int order = a[pieceA].substr(atA, length).compare(b[pieceB].substr(atB, length)); order != 0)
            return order;
        atA += length;
        atB += length;
    }
}

// Every code file's facts, made in one pass over the files, then ordered by id; with `states`, each
// component's state against `hashes` too.
void codeSystem(const std::vector<const TarvikSourceFile*>& code, const Hashes& hashes, tarvik::Date at,
                const std::string& sourceRef, std::vector<TarvikComponent>& components, std::vector<TarvikEdge>& edges,
                std::map<std::string, TarvikBrainState>* states)
{
    const BuilderMentionTables tables(code);
    std::vector<BuilderFileFacts> facts(code.size());
    builderInParallel(code.size(),
                      [&](std::size_t index) { facts[index] = factsOf(*code[index], tables, hashes, at, sourceRef); });

    // Ordered by id, each record moved once.
    std::vector<std::size_t> order(facts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return facts[a].component.id < facts[b].component.id; });
    components.reserve(facts.size());
    for (const std::size_t index : order) {
        // In id order, each goes in at the end without a search; of two with one id the later stands.
        if (states)
            states->insert_or_assign(states->end(), facts[index].component.id, facts[index].state);
        components.push_back(std::move(facts[index].component));
    }

    // In the order of the files and then of their mentions, so that of two files with one path the
    // first's edge stands.
    std::vector<TarvikEdge*> all;
    for (BuilderFileFacts& file : facts)
        for (TarvikEdge& edge : file.edges)
            all.push_back(&edge);
    std::stable_sort(all.begin(), all.end(),
                     [](const TarvikEdge* a, const TarvikEdge* b) { return compareIds(*a, *b) < 0; });
    edges.reserve(all.size());
    for (TarvikEdge* const edge : all)
        if (edges.empty() || compareIds(edges.back(), *edge) != 0)
            edges.push_back(std::move(*edge));
}

void collectionsIn(const tarvik::json::Value& value, const std::set<std::string>& names, std::set<std::string>& found)
{
    if (value.is_object()) {
        for (const auto& [key, child] : value.items()) {
            if (key == "collection" && child.is_string() && names.contains(child.get<std::string>()))
                found.insert(child.get<std::string>());
            collectionsIn(child, names, found);
        }
    } else if (value.is_array()) {
        for (const auto& child : value)
            collectionsIn(child, names, found);
    }
}

void documentSystem(const TarvikAppDocument& document, const std::string& sourceRef, const tarvik::Clock& clock,
                    std::vector<TarvikComponent>& components, std::vector<TarvikEdge>& edges)
{
    std::set<std::string> names;
    for (const TarvikCollectionDoc& collection : document.collections)
        names.insert(collection.name);
    std::string documentHash;
    try {
        documentHash = TarvikFingerprint::ofContents(document.encoded());
    } catch (const std::exception&) {
        documentHash = TarvikFingerprint::ofContents(document.name);
    }
    for (const TarvikCollectionDoc& collection : document.collections) {
        std::vector<std::string> fieldNames;
        for (const auto& [field, fieldKind] : collection.fields)
            fieldNames.push_back(field);
        const std::string path = "collections/" + collection.name;
        components.push_back({"data/" + collection.name,
                              collection.name,
                              TarvikComponentKind::data,
                              tarvik::text::joined(fieldNames, " · "),
                              {path},
                              {},
                              {},
                              derived(clock.now(), sourceRef, documentHash, {path})});
    }
    for (const TarvikScreenDoc& screen : document.screens) {
        const std::string path = "screens/" + screen.id;
        components.push_back({"screen/" + screen.id,
                              screen.title.empty() ? screen.id : screen.title,
                              TarvikComponentKind::ui,
                              "",
                              {path},
                              {},
                              {},
                              derived(clock.now(), sourceRef, documentHash, {path})});
        std::set<std::string> referenced;
        try {
            // Through text and back, as the element tree would travel, so the walk
            // sees its JSON form.
            collectionsIn(tarvik::json::parse(tarvik::json::dump(tarvik::json::encode(screen.root))), names,
                          referenced);
        } catch (const std::exception&) {
            continue;
        }
        for (const std::string& collection : referenced)
            edges.push_back({"screen/" + screen.id,
                             "data/" + collection,
                             TarvikEdgeKind::reads,
                             {path},
                             derived(clock.now(), sourceRef, documentHash, {path})});
    }
    std::stable_sort(components.begin(), components.end(),
                     [](const TarvikComponent& a, const TarvikComponent& b) { return a.id < b.id; });
    std::stable_sort(edges.begin(), edges.end(),
                     [](const TarvikEdge& a, const TarvikEdge& b) { return a.id() < b.id(); });
}

} // namespace

namespace TarvikBrainBuilder {

std::map<std::string, std::string> fileHashes(const std::vector<TarvikSourceFile>& of)
{
    std::vector<std::string> digests(of.size());
    builderInParallel(of.size(),
                      [&](std::size_t index) { digests[index] = TarvikFingerprint::ofContents(of[index].contents); });
    Hashes hashes;
    for (std::size_t index = 0; index < of.size(); ++index)
        hashes.emplace(of[index].path, std::move(digests[index]));
    return hashes;
}

TarvikBrain brain(const TarvikAppDocument& from, const tarvik::Uuid& projectID, const std::string& brief,
                  const std::string& sourceRef, const tarvik::Clock& clock)
{
    return brain(from, from.sources ? fileHashes(*from.sources) : Hashes{}, projectID, brief, sourceRef, clock);
}

} // namespace TarvikBrainBuilder

namespace {

TarvikBrain built(const TarvikAppDocument& from, const Hashes& hashes, const tarvik::Uuid& projectID,
                  const std::string& brief, const std::string& sourceRef, const tarvik::Clock& clock,
                  std::map<std::string, TarvikBrainState>* states)
{
    static const std::vector<TarvikSourceFile> none;
    const auto& sources = from.sources ? *from.sources : none;
    std::vector<const TarvikSourceFile*> code;
    for (const TarvikSourceFile& file : sources)
        if (file.language().isCode())
            code.push_back(&file);
    TarvikBrain result;
    result.projectID = projectID;
    result.name = from.name;
    result.sourceRef = sourceRef;
    codeSystem(code, hashes, clock.now(), sourceRef, result.components, result.edges, states);
    if (result.components.empty()) {
        result.edges.clear();
        documentSystem(from, sourceRef, clock, result.components, result.edges);
        // Fingerprinted from the document, not from the files' hashes: checked as any other brain.
        if (states)
            *states = result.states(TarvikFileView::known(hashes));
    }
    const tarvik::Date now = clock.now();
    result.updatedAt = now;
    result.intent = {brief, "", "", {}, TarvikProvenance::stated(now, sourceRef)};
    result.dna = dna(from, clock);
    return result;
}

} // namespace

namespace TarvikBrainBuilder {

TarvikBrain brain(const TarvikAppDocument& from, const Hashes& hashes, const tarvik::Uuid& projectID,
                  const std::string& brief, const std::string& sourceRef, const tarvik::Clock& clock)
{
    return built(from, hashes, projectID, brief, sourceRef, clock, nullptr);
}

TarvikBuiltBrain brainWithStates(const TarvikAppDocument& from, const Hashes& hashes, const tarvik::Uuid& projectID,
                                 const std::string& brief, const std::string& sourceRef, const tarvik::Clock& clock)
{
    TarvikBuiltBrain result;
    result.brain = built(from, hashes, projectID, brief, sourceRef, clock, &result.states);
    return result;
}

} // namespace TarvikBrainBuilder
