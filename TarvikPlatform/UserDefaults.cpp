/*
 * Keeps named sets of settings in memory, each backed by one JSON file. Reads are answered from
 * memory and converted to the type asked for. The plain setters write the file before they return,
 * while the background ones change memory or queue a function that makes the value, then leave the
 * writing to the background saver. m_writeMutex puts whole writes in order and m_mutex guards the
 * values and the queued functions; where both are needed, m_writeMutex is taken first.
 */
#include "TarvikPlatform/UserDefaults.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/Text.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tarvik {
namespace {

// The whole text has to be a number, so "12abc" and empty text give nothing. The result does not
// depend on the locale.
std::optional<double> numberIn(const std::string& text)
{
    double number = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

// Drops the fraction, so -2.9 becomes -2, and clamps what does not fit, because converting an
// out-of-range double to an integer is undefined. The upper limit is 2^63, one more than
// INT64_MAX, hence the inclusive comparison. NaN is caught first since it would pass both range
// checks.
std::int64_t truncated(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= 9.2233720368547758e18)
        return INT64_MAX;
    if (number <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<std::int64_t>(number);
}

std::optional<double> asNumber(const json::Value& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return numberIn(value.get<std::string>());
    return std::nullopt;
}

} // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    return suite(standardSuiteName);
}

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view name)
{
    // The name becomes a file name, so separators and dot names that would lead elsewhere are
    // refused. The explicit length 2 keeps the NUL in the search set, where a plain literal would
    // end before it.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        throw std::invalid_argument("“" + std::string(name) + "” is not a usable user-defaults suite name.");
    std::filesystem::path file = folders::userDefaults() / (std::string(name) + ".json");

    // One live object per file, so all its users share the same memory and locks. Weak pointers
    // let an unused suite go away, and expired entries are swept out on each call.
    static std::mutex registryMutex;
    static std::map<std::filesystem::path, std::weak_ptr<UserDefaults>> registry;
    std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    if (auto existing = registry[file].lock())
        return existing;
    // Built while the registry is locked, so two threads asking for the same suite cannot both
    // load it. It must be owned by a shared_ptr, because background writes call shared_from_this.
    std::shared_ptr<UserDefaults> made(new UserDefaults(file));
    registry[file] = made;
    return made;
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file)), m_values(std::make_unique<json::Value>(json::Value::object()))
{
    try {
        if (auto text = readFileIfPresent(m_file)) {
            json::Value read = json::parse(*text);
            // Valid JSON that is not an object, such as a list, is treated like an unreadable
            // file.
            if (read.is_object())
                *m_values = std::move(read);
            else
                m_unreadable = true;
        }
    } catch (const std::exception&) {
        // Unreadable or not JSON: start empty; the file is kept aside before it is replaced.
        m_unreadable = true;
    }
}

UserDefaults::~UserDefaults() = default;

bool UserDefaults::contains(std::string_view key) const
{
    return value(key).has_value();
}

// Returns a copy, so the result stays valid when the key changes later. A value still waiting to
// be made is made here first.
std::optional<json::Value> UserDefaults::value(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    makeNow(std::string(key));
    auto found = m_values->find(key);
    if (found == m_values->end())
        return std::nullopt;
    return *found;
}

// Lends the stored value without copying it. `read` runs while m_mutex is held, so it should be
// quick and must not keep the reference after it returns.
bool UserDefaults::readValue(std::string_view key, const std::function<void(const json::Value&)>& read) const
{
    std::lock_guard lock(m_mutex);
    makeNow(std::string(key));
    auto found = m_values->find(key);
    if (found == m_values->end())
        return false;
    read(*found);
    return true;
}

bool UserDefaults::boolean(std::string_view key) const
{
    auto stored = value(key);
    if (!stored)
        return false;
    // "Yes" and "TRUE" count as true in any letter case; other text must read as a number. "1" is
    // true, while "0.5" truncates to 0 and is false, as is "on".
    if (stored->is_string()) {
        std::string text = text::lowercased(stored->get<std::string>());
        if (text == "true" || text == "yes")
            return true;
    }
    auto number = asNumber(*stored);
    return number && truncated(*number) != 0;
}

std::int64_t UserDefaults::integer(std::string_view key) const
{
    auto stored = value(key);
    if (!stored)
        return 0;
    // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992. Unsigned values above INT64_MAX are clamped to it.
    if (stored->is_number_integer())
        return stored->is_number_unsigned() && stored->get<std::uint64_t>() > INT64_MAX ? INT64_MAX
                                                                                        : stored->get<std::int64_t>();
    auto number = asNumber(*stored);
    return number ? truncated(*number) : 0;
}

double UserDefaults::doubleValue(std::string_view key) const
{
    auto stored = value(key);
    if (!stored)
        return 0;
    return asNumber(*stored).value_or(0);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    auto stored = value(key);
    if (!stored)
        return std::nullopt;
    if (stored->is_string())
        return stored->get<std::string>();
    if (stored->is_boolean())
        return stored->get<bool>() ? "1" : "0";
    if (stored->is_number())
        return json::dump(*stored);
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const
{
    auto stored = value(key);
    if (!stored || !stored->is_array())
        return std::nullopt;
    std::vector<std::string> texts;
    // One element that is not a string makes the whole answer nullopt; an empty array gives an
    // empty list.
    for (const auto& element : *stored) {
        if (!element.is_string())
            return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

void UserDefaults::setBool(std::string_view key, bool value)
{
    json::Value stored = value;
    store(key, &stored);
}

void UserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    json::Value stored = value;
    store(key, &stored);
}

void UserDefaults::setDouble(std::string_view key, double value)
{
    // JSON has no way to write infinity or NaN, so they are refused before anything changes.
    if (!std::isfinite(value))
        throw std::invalid_argument("User default “" + std::string(key) + "” cannot hold a number that is not finite.");
    json::Value stored = value;
    store(key, &stored);
}

void UserDefaults::setString(std::string_view key, std::string_view value)
{
    json::Value stored = std::string(value);
    store(key, &stored);
}

void UserDefaults::setStringArray(std::string_view key, const std::vector<std::string>& value)
{
    json::Value stored = value;
    store(key, &stored);
}

void UserDefaults::setValue(std::string_view key, json::Value value)
{
    store(key, &value);
}

void UserDefaults::remove(std::string_view key)
{
    store(key, nullptr);
}

void UserDefaults::setValueInBackground(std::string_view key, const json::Value& value)
{
    {
        std::lock_guard lock(m_mutex);
        // Erased under the same lock that sets the value; otherwise a queued function would later
        // overwrite it with an older one.
        m_unmade.erase(std::string(key));
        (*m_values)[std::string(key)] = value;
    }
    writeInBackground();
}

void UserDefaults::setValueMadeInBackground(std::string_view key, MakeValue make)
{
    {
        std::lock_guard lock(m_mutex);
        // Each queued function gets a new change number, by which snapshot can tell whether it was
        // replaced while it ran.
        m_unmade.insert_or_assign(std::string(key),
                                  Unmade{++m_changes, std::make_shared<const MakeValue>(std::move(make))});
    }
    writeInBackground();
}

void UserDefaults::writeInBackground()
{
    // The captured shared pointer keeps this object alive until the save has run.
    BackgroundSaver::shared().save(
        m_file,
        [self = shared_from_this()] {
            // Held across both snapshot and write, so an older snapshot can never land on disk
            // after a newer one.
            std::lock_guard writing(self->m_writeMutex);
            self->write(self->snapshot());
        },
        std::chrono::milliseconds(0));
}

// Called with m_mutex held. Moves a key from queued to made, and does nothing when no function is
// queued for it.
void UserDefaults::makeNow(const std::string& key) const
{
    const auto found = m_unmade.find(key);
    if (found == m_unmade.end())
        return;
    // Copied out first, because erasing the entry drops its reference to the function.
    const auto make = found->second.make;
    m_unmade.erase(found);
    (*m_values)[key] = (*make)();
}

// Collects the full contents for one write and makes the queued values on the way. As a reader may
// run makeNow at the same time, one function can be called twice, from different threads.
json::Value UserDefaults::snapshot(std::optional<std::string_view> leftOut)
{
    json::Value values = json::Value::object();
    std::vector<std::pair<std::string, Unmade>> unmade;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, value] : m_values->items()) {
            // A key with a queued function is skipped because its value in memory is out of date.
            // When nothing is left out, no key equals the empty optional, so it excludes none.
            if (!m_unmade.contains(key) && key != leftOut)
                values[key] = value;
        }
        unmade.assign(m_unmade.begin(), m_unmade.end());
    }
    // Made without the lock, so readers of other keys do not wait for a large value.
    for (auto& [key, pending] : unmade) {
        json::Value made = (*pending.make)();
        values[key] = made;
        std::lock_guard lock(m_mutex);
        // Kept unless a newer value of the key came meanwhile.
        if (const auto found = m_unmade.find(key); found != m_unmade.end() && found->second.change == pending.change) {
            (*m_values)[key] = std::move(made);
            m_unmade.erase(found);
        }
    }
    return values;
}

// Writes one change through to the file before returning; a null `value` removes the key.
void UserDefaults::store(std::string_view key, json::Value* value)
{
    // Readers wait only for the change in memory, not for the disk.
    std::lock_guard writing(m_writeMutex);
    {
        // Whatever was still to be made for the key is replaced, so it is never made.
        std::lock_guard lock(m_mutex);
        m_unmade.erase(std::string(key));
    }
    // The key's old value is replaced, so it is not copied; the new one is moved in and, once
    // written, moved on into memory: a large value is never copied on its way.
    const std::string name(key);
    json::Value next = snapshot(key);
    if (value)
        next[name] = std::move(*value);
    // Memory takes the change only after the write has succeeded, so if this throws, m_values
    // still has the key's old value.
    write(next);
    // Only this key: a value set in the background meanwhile stays, and its own write follows.
    std::lock_guard lock(m_mutex);
    m_unmade.erase(name);
    if (value)
        (*m_values)[name] = std::move(next[name]);
    else
        m_values->erase(name);
}

// Both callers hold m_writeMutex, which also protects m_unreadable here.
void UserDefaults::write(const json::Value& values)
{
    std::error_code failure;
    folders::createPrivately(m_file.parent_path(), failure);
    if (failure)
        throw FileError("write", m_file, failure);
    if (m_unreadable) {
        // The file that could not be read is put aside before the first write replaces it. The
        // flag is cleared afterwards, so if this throws, the next write tries again.
        keepAside(m_file);
        m_unreadable = false;
    }
    writeAtomically(m_file, json::dumpPretty(values));
}

} // namespace tarvik
