/*
 * Reads a JSON file into a document, or into a sentence saying why it could not. Existence, size
 * and readability are checked before the text is parsed twice: once into the value that is
 * returned, once as a stream of events searched for a key given twice. The event handler keeps a
 * stack of the containers still open, from which it writes the place of the repeated key.
 */
#include "TarvikMacApp/Entry/LaunchFile.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/DecodeError.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Finds the first object that gives one key twice. The shared reading keeps the last of the two,
// so such a file would be read as saying one thing where it says two (two cases of a rule's scope,
// say): which was meant cannot be told.
class RepeatedKey final : public tarvik::json::EventHandler {
public:
    // The key and where its object is, as decoding errors name places.
    std::optional<std::pair<std::string, std::string>> found;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override
    {
        m_frames.push_back({true, {}, {}, 0});
        return true;
    }
    bool key(string_t& key) override
    {
        Frame& frame = m_frames.back();
        // The object's own frame is dropped first, so the place names the object and not a key in
        // it. In {"rules":[{"a":1},{"a":1,"a":2}]} the repeated "a" is reported at rules[1].
        // Returning false stops the parsing at this first find.
        if (!frame.keys.insert(key).second) {
            m_frames.pop_back();
            found = {key, place()};
            return false;
        }
        frame.current = key;
        return true;
    }
    bool end_object() override { return ended(); }
    bool start_array(std::size_t) override
    {
        m_frames.push_back({false, {}, {}, 0});
        return true;
    }
    bool end_array() override { return ended(); }

private:
    struct Frame {
        bool object;
        std::set<std::string> keys;
        std::string current;
        std::size_t index;
    };

    bool value()
    {
        // The index moves on once an element is complete, so during an element it is that
        // element's position. Members of an object are placed by their key and need no count.
        if (!m_frames.empty() && !m_frames.back().object)
            ++m_frames.back().index;
        return true;
    }
    bool ended()
    {
        // The closed container is itself one finished value of its parent, so it is popped before
        // the parent counts it.
        m_frames.pop_back();
        return value();
    }
    std::string place() const
    {
        std::string where;
        for (const Frame& frame : m_frames)
            where += frame.object ? (where.empty() ? "" : ".") + frame.current
                                  : "[" + std::to_string(frame.index) + "]";
        return where;
    }

    std::vector<Frame> m_frames;
};

} // namespace

std::variant<tarvik::json::Value, std::string> TarvikLaunchFile::read(const std::filesystem::path& path,
                                                                      std::size_t limit)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return path.string() + " does not exist.";
    // On failure file_size returns the largest value, so the error has to be tested too; such a
    // path is left to the reading below.
    if (std::filesystem::file_size(path, error) > limit && !error)
        return path.string() + " is larger than " + std::to_string(limit / 1024) + " KiB, more than it may hold.";
    // The limit is given again because the file can grow after the size check.
    const auto contents = tarvik::readRegularFile(path, limit);
    if (!contents)
        return path.string() + " cannot be read as a file of at most " + std::to_string(limit / 1024) + " KiB.";
    try {
        tarvik::json::Value document = tarvik::json::parse(*contents);
        RepeatedKey repeated;
        // Reached only with text that parsed, since a syntax error has already thrown.
        tarvik::json::parseEvents(*contents, repeated);
        if (repeated.found)
            return "Cannot read " + path.string() + ": the key \"" + repeated.found->first + "\" is given twice at " +
                   (repeated.found->second.empty() ? std::string("the top level")
                                                   : "\"" + repeated.found->second + "\"") +
                   ", so which of the two is meant cannot be told.";
        return document;
    } catch (const tarvik::json::DecodeError& failure) {
        return path.string() + " is not JSON: " + failure.detail;
    }
}

std::string TarvikLaunchFile::refusal(const std::filesystem::path& path, const tarvik::json::DecodeError& error)
{
    return "Cannot read " + path.string() + ": " + std::string(tarvik::json::kindName(error.kind)) + " at " +
           (error.path.empty() ? std::string("the top level") : "\"" + error.path + "\"") + ": " + error.detail;
}
