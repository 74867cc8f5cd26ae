#include "TarvikMacApp/Library/MacLibrary.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SharedWork.hpp"
#include "TarvikPlatform/Text.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

using tarvik::Date;
using tarvik::ReadLosses;
using tarvik::Uuid;
using tarvik::json::ObjectReader;
using tarvik::json::Path;
using tarvik::json::Value;

void noteLoss(ReadLosses* losses, const Path& path)
{
    if (losses)
        losses->push_back(path.string());
}

// One of the document's arrays (the folders, a folder's chats, a chat's turns), its elements
// decoded one by one while the parser reads on. Arrays are read whole or not at all: one element
// that does not read empties the array, and dropping anything that was there is a loss.
template <class T>
struct LibraryStreamedArray {
    std::vector<T> elements;
    // What reading the elements dropped, in reading order.
    ReadLosses losses;
    bool failed = false;

    template <class Decode>
    void add(Decode decode)
    {
        if (failed)
            return;
        try {
            elements.push_back(decode());
        } catch (const tarvik::json::DecodeError&) {
            failed = true;
            elements.clear();
        }
    }
};

using LibraryStreamedFolders = std::optional<LibraryStreamedArray<TarvikMacFolder>>;
using LibraryStreamedChats = std::optional<LibraryStreamedArray<TarvikMacChat>>;
using LibraryStreamedTurns = std::optional<LibraryStreamedArray<TarvikLinkTurn>>;

// The array under `key`: the streamed one when the key's last value was an array; anything else
// there but null is a loss.
template <class T>
std::vector<T> libraryTakeArray(const ObjectReader& object, std::string_view key,
                                std::optional<LibraryStreamedArray<T>> streamed, ReadLosses* losses)
{
    const Path path = object.path().child(key);
    if (!streamed) {
        if (const Value* found = object.find(key); found && !found->is_null())
            noteLoss(losses, path);
        return {};
    }
    if (losses)
        losses->insert(losses->end(), streamed->losses.begin(), streamed->losses.end());
    if (streamed->failed) {
        noteLoss(losses, path);
        return {};
    }
    // Grown one element at a time, the array holds up to twice the room it needs; a library of
    // thousands of chats keeps only what it uses.
    streamed->elements.shrink_to_fit();
    return std::move(streamed->elements);
}

TarvikMacChat readChat(const Value& value, const Path& path, Date now, ReadLosses* losses, LibraryStreamedTurns turns)
{
    const ObjectReader object(value, path);
    TarvikMacChat chat;
    chat.id = object.lenient<std::optional<Uuid>>("id", std::nullopt).value_or(Uuid::random());
    chat.title = object.lenient<std::string>("title", "Chat");
    chat.repoPath = object.lenient<std::optional<std::string>>("repoPath", std::nullopt);
    chat.remote = object.lenient<std::optional<std::string>>("remote", std::nullopt);
    chat.run = object.lenient("run", TarvikRunLocation::thisMac());
    chat.model = object.lenient<std::optional<std::string>>("model", std::nullopt);
    chat.created = object.lenient("created", now);
    chat.lastActive = object.lenient("lastActive", chat.created);
    chat.turns = libraryTakeArray(object, "turns", std::move(turns), losses);
    chat.unread = object.lenient<std::int64_t>("unread", 0);
    return chat;
}

TarvikMacFolder readFolder(const Value& value, const Path& path, ReadLosses* losses, LibraryStreamedChats chats)
{
    const ObjectReader object(value, path);
    TarvikMacFolder folder;
    folder.id = object.lenient<std::optional<Uuid>>("id", std::nullopt).value_or(Uuid::random());
    folder.name = object.lenient<std::string>("name", "Folder");
    folder.chats = libraryTakeArray(object, "chats", std::move(chats), losses);
    folder.isExpanded = object.lenient("isExpanded", true);
    return folder;
}

TarvikMacLibrary readLibrary(const Value& value, ReadLosses* losses, LibraryStreamedFolders folders)
{
    const Path root;
    const ObjectReader object(value, root);
    TarvikMacLibrary library;
    library.folders = libraryTakeArray(object, "folders", std::move(folders), losses);
    if (const Value* settings = object.find("settings"); settings && !settings->is_null()) {
        try {
            library.settings = TarvikMacSettings::read(*settings, root.child("settings"), losses);
        } catch (const tarvik::json::DecodeError&) {
            noteLoss(losses, root.child("settings"));
        }
    }
    return library;
}

// Builds the document as the parser reads it, except that each folder, chat and turn is decoded as
// soon as it is complete and then let go: a large library never stands whole in memory as JSON.
// Everything else (the settings, unknown keys, values of the wrong kind) is kept as read and
// decoded at the end by the same rules.
class LibraryReader final : public tarvik::json::EventHandler {
public:
    explicit LibraryReader(Date now) : m_now(now) {}

    TarvikMacLibrary finish(ReadLosses* losses) { return readLibrary(m_document, losses, std::move(m_folders)); }

    bool null() override { return place(Value()); }
    bool boolean(bool value) override { return place(Value(value)); }
    bool number_integer(number_integer_t value) override { return place(Value(value)); }
    bool number_unsigned(number_unsigned_t value) override { return place(Value(value)); }
    bool number_float(number_float_t value, const string_t&) override { return place(Value(value)); }
    // Copied, not moved: the parser keeps reading into the same buffer, which then need not grow anew.
    bool string(string_t& value) override { return place(Value(value)); }
    bool binary(binary_t& value) override { return place(Value(std::move(value))); }

    bool start_object(std::size_t) override
    {
        Role role = Role::other;
        if (m_frames.empty())
            role = Role::root;
        else if (m_frames.back().role == Role::folders)
            role = Role::folder;
        else if (m_frames.back().role == Role::chats)
            role = Role::chat;
        const bool isTurn = !m_frames.empty() && m_frames.back().role == Role::turns;
        Value* object = insert(Value::object());
        // Every turn has the same eight keys at most.
        if (isTurn)
            object->get_ref<Value::object_t&>().reserve(8);
        m_frames.emplace_back(object, role);
        return true;
    }

    bool key(string_t& key) override
    {
        Frame& frame = m_frames.back();
        frame.atStreamedKey = false;
        if (frame.role == Role::root && key == "folders") {
            frame.atStreamedKey = true;
            frame.folders.reset();
        } else if (frame.role == Role::folder && key == "chats") {
            frame.atStreamedKey = true;
            frame.chats.reset();
        } else if (frame.role == Role::chat && key == "turns") {
            frame.atStreamedKey = true;
            frame.turns.reset();
        }
        // A key given twice keeps its first place and its last value, as when parsing whole.
        frame.slot = &(*frame.value)[std::move(key)];
        return true;
    }

    bool start_array(std::size_t) override
    {
        Role role = Role::other;
        if (!m_frames.empty() && m_frames.back().atStreamedKey) {
            Frame& holder = m_frames.back();
            switch (holder.role) {
            case Role::root:
                role = Role::folders;
                holder.folders.emplace();
                break;
            case Role::folder:
                role = Role::chats;
                holder.chats.emplace();
                break;
            case Role::chat:
                role = Role::turns;
                holder.turns.emplace();
                break;
            default: break;
            }
        }
        m_frames.emplace_back(insert(Value::array()), role);
        return true;
    }

    bool end_object() override { return end(); }
    bool end_array() override { return end(); }

private:
    enum class Role { other, root, folders, folder, chats, chat, turns };

    struct Frame {
        Frame(Value* value, Role role) : value(value), role(role) {}

        Value* value;
        Role role;
        // Objects: where the value of the key just read goes.
        Value* slot = nullptr;
        // Objects: the key just read names the array this object's elements are streamed from.
        bool atStreamedKey = false;
        // Arrays: the index of the element being read.
        std::size_t index = 0;
        LibraryStreamedFolders folders;
        LibraryStreamedChats chats;
        LibraryStreamedTurns turns;
    };

    Value* insert(Value value)
    {
        if (m_frames.empty()) {
            m_document = std::move(value);
            return &m_document;
        }
        Frame& parent = m_frames.back();
        if (parent.value->is_array()) {
            auto& elements = parent.value->get_ref<Value::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *parent.slot = std::move(value);
        return parent.slot;
    }

    bool place(Value value)
    {
        complete(*insert(std::move(value)), nullptr);
        return true;
    }

    bool end()
    {
        Frame finished = std::move(m_frames.back());
        m_frames.pop_back();
        if (m_frames.empty())
            m_folders = std::move(finished.folders);
        else
            complete(*finished.value, &finished);
        return true;
    }

    // Decodes an element of a streamed array once it is complete, then drops it from the document.
    void complete(const Value& element, Frame* finished)
    {
        if (m_frames.size() < 2)
            return;
        Frame& array = m_frames.back();
        Frame& holder = m_frames[m_frames.size() - 2];
        const std::size_t index = array.index++;
        // The frames of a turn's path: the document, folders, a folder, chats, a chat, turns.
        const Path root;
        const Path folders = root.child("folders");
        const Path folder = folders.child(m_frames.size() > 2 ? m_frames[1].index : 0);
        const Path chats = folder.child("chats");
        const Path chat = chats.child(m_frames.size() > 4 ? m_frames[3].index : 0);
        const Path turns = chat.child("turns");
        switch (array.role) {
        case Role::folders:
            holder.folders->add([&] {
                return readFolder(element, folders.child(index), &holder.folders->losses,
                                  finished ? std::move(finished->chats) : std::nullopt);
            });
            break;
        case Role::chats:
            holder.chats->add([&] {
                return readChat(element, chats.child(index), m_now, &holder.chats->losses,
                                finished ? std::move(finished->turns) : std::nullopt);
            });
            break;
        case Role::turns:
            holder.turns->add(
                [&] { return tarvik::json::Coding<TarvikLinkTurn>::decode(element, turns.child(index), m_now); });
            break;
        default: return;
        }
        array.value->get_ref<Value::array_t&>().pop_back();
    }

    const Date m_now;
    Value m_document;
    LibraryStreamedFolders m_folders;
    std::vector<Frame> m_frames;
};

// The fast reading of a library file as this application writes it: simdjson finds the library's
// outline, then parses each chat into its flat tape, where the records are taken from, with no JSON
// value built per turn. Anything the lenient rules would have to mend (a missing, null or mistyped
// key, a repeated key, a turn that does not read) or that this application does not write (a key it
// does not know) makes it give up, and the file is read again by LibraryReader, which knows those
// rules; so both readings give the same library for every file.
class LibraryCleanReader {
public:
    using Element = simdjson::dom::element;

    explicit LibraryCleanReader(Date now) : m_now(now) {}

    // With `keepsText`, which keeps `text` as it is for as long as it lives, each chat's turns are
    // checked but decoded only when first read, from the text it keeps.
    std::optional<TarvikMacLibrary> read(std::string_view text, ReadLosses* losses, std::size_t readableBeyond,
                                         std::shared_ptr<const void> keepsText)
    {
        // The parsers read a little past the end of what they parse.
        const bool needsCopy = readableBeyond < simdjson::SIMDJSON_PADDING;
        const simdjson::padded_string copied = needsCopy ? simdjson::padded_string(text) : simdjson::padded_string();
        const simdjson::padded_string_view padded = needsCopy
                                                        ? simdjson::padded_string_view(copied)
                                                        : simdjson::padded_string_view(text.data(), text.size(),
                                                                                       text.size() + readableBeyond);
        try {
            simdjson::ondemand::parser outlineParser;
            if (outlineParser.allocate(padded.size(), tarvik::json::maximumDepth))
                return std::nullopt;
            Outline found = outline(outlineParser, padded);
            TarvikMacLibrary library;
            library.folders = decodeChats(std::move(found.folders),
                                          keepsText ? std::optional<Kept>({std::move(keepsText), text, padded.data()})
                                                    : std::nullopt);
            if (found.settings) {
                simdjson::dom::parser parser;
                if (parser.allocate(found.settings->size(), tarvik::json::maximumDepth))
                    return std::nullopt;
                Element settings;
                // Inside the padded text: what follows it may be read past its end.
                if (parser.parse(found.settings->data(), found.settings->size(), false).get(settings))
                    return std::nullopt;
                const Path root;
                library.settings = TarvikMacSettings::read(value(settings), root.child("settings"), losses);
            }
            return library;
        } catch (const Unclean&) {
            return std::nullopt;
        } catch (const tarvik::json::DecodeError&) {
            return std::nullopt;
        }
    }

private:
    struct Unclean {};

    // The library's outline: its folders without their chats, where each chat's text lies, and
    // where the settings' text lies. Read in one pass that copies nothing but the folders' own
    // fields; the chats, nearly all of the text, are parsed afterwards, a chat at a time. Parsing
    // the whole text into one document wrote its strings into tens of megabytes of fresh memory,
    // faulting on every page of it, which was most of a start's wait for its library.
    struct OutlinedFolder {
        TarvikMacFolder folder;
        std::vector<std::string_view> chats;
    };
    struct Outline {
        std::vector<OutlinedFolder> folders;
        std::optional<std::string_view> settings;
    };

    template <class T>
    static T got(simdjson::simdjson_result<T> result)
    {
        T value;
        if (std::move(result).get(value))
            throw Unclean();
        return value;
    }

    // The text of an object, which must be one.
    static std::string_view objectText(simdjson::ondemand::value value)
    {
        return got(got(value.get_object()).raw_json());
    }

    // A key seen again is not clean.
    static void once(bool& seen)
    {
        if (std::exchange(seen, true))
            throw Unclean();
    }

    static Outline outline(simdjson::ondemand::parser& parser, simdjson::padded_string_view text)
    {
        simdjson::ondemand::document document = got(parser.iterate(text));
        Outline found;
        bool seenFolders = false;
        bool seenSettings = false;
        for (auto member : got(document.get_object())) {
            simdjson::ondemand::field field = got(std::move(member));
            const std::string_view key = got(field.unescaped_key());
            if (key == "folders") {
                once(seenFolders);
                for (auto folder : got(field.value().get_array()))
                    found.folders.push_back(outlinedFolder(got(got(std::move(folder)).get_object())));
            } else if (key == "settings") {
                once(seenSettings);
                simdjson::ondemand::value settings = field.value();
                if (!got(settings.is_null()))
                    found.settings = objectText(settings);
            } else {
                // Keys this application does not write are for the lenient reader.
                throw Unclean();
            }
        }
        // Nothing may follow the outermost object.
        if (!seenFolders || !document.current_location().error())
            throw Unclean();
        return found;
    }

    static OutlinedFolder outlinedFolder(simdjson::ondemand::object object)
    {
        OutlinedFolder found;
        std::array<bool, 4> seen{};
        for (auto member : object) {
            simdjson::ondemand::field field = got(std::move(member));
            const std::string_view key = got(field.unescaped_key());
            if (key == "id") {
                once(seen[0]);
                const auto id = Uuid::parse(got(field.value().get_string()));
                if (!id)
                    throw Unclean();
                found.folder.id = *id;
            } else if (key == "name") {
                once(seen[1]);
                found.folder.name = std::string(got(field.value().get_string()));
            } else if (key == "chats") {
                once(seen[2]);
                for (auto chat : got(field.value().get_array()))
                    found.chats.push_back(objectText(got(std::move(chat))));
            } else if (key == "isExpanded") {
                once(seen[3]);
                found.folder.isExpanded = got(field.value().get_bool());
            } else {
                throw Unclean();
            }
        }
        if (!std::all_of(seen.begin(), seen.end(), [](bool one) { return one; }))
            throw Unclean();
        return found;
    }

    // The text a library was read from, kept for decoding turns later.
    struct Kept {
        std::shared_ptr<const void> owner;
        std::string_view text;
        // Where the parsed text, the kept one or a padded copy of it, begins.
        const char* parsed;

        // The part of the kept text that `part` of the parsed text is a copy of.
        std::string_view of(std::string_view part) const
        {
            return text.substr(static_cast<std::size_t>(part.data() - parsed), part.size());
        }
    };

    // Every folder's chats, each parsed from its own text and decoded (their turns only checked
    // when `kept` is given). A large library's thousands of chats are shared among a few threads,
    // each parsing into buffers it reuses.
    std::vector<TarvikMacFolder> decodeChats(std::vector<OutlinedFolder> outlined,
                                             const std::optional<Kept>& kept) const
    {
        std::vector<std::pair<std::size_t, std::string_view>> texts;
        for (std::size_t folder = 0; folder < outlined.size(); ++folder)
            for (const std::string_view text : outlined[folder].chats)
                texts.emplace_back(folder, text);
        std::vector<std::optional<TarvikMacChat>> decoded(texts.size());
        tarvik::SharedIndexes indexes(texts.size());
        // More threads than four only contend for the memory map.
        tarvik::onThreads(tarvik::threadsFor(texts.size(), 64, 4), [&] {
            simdjson::dom::parser parser;
            if (parser.allocate(0, tarvik::json::maximumDepth)) {
                indexes.fail(std::make_exception_ptr(Unclean()));
                return;
            }
            indexes.drain([&](std::size_t index) {
                const std::string_view text = texts[index].second;
                Element element;
                // Inside the padded text: what follows a chat may be read past its end.
                if (parser.parse(text.data(), text.size(), false).get(element))
                    throw Unclean();
                decoded[index].emplace(
                    chat(element, kept ? std::optional(std::pair(kept->owner, kept->of(text))) : std::nullopt));
            });
        });
        // A chat that does not read fails the library, as it would read in turn.
        indexes.rethrowFailure();
        std::vector<TarvikMacFolder> folders;
        folders.reserve(outlined.size());
        for (auto& each : outlined)
            folders.push_back(std::move(each.folder));
        for (std::size_t index = 0; index < texts.size(); ++index)
            folders[texts[index].first].chats.push_back(std::move(*decoded[index]));
        return folders;
    }
    // The chat in `element`. Given `kept`, the chat's own text and what keeps it, its turns are
    // only checked here and decoded from that text when first read.
    TarvikMacChat chat(Element element,
                       std::optional<std::pair<std::shared_ptr<const void>, std::string_view>> kept) const
    {
        const auto fields = members<10>(
            element, {"id", "title", "repoPath", "remote", "run", "model", "created", "lastActive", "turns", "unread"});
        TarvikMacChat chat;
        chat.id = uuid(fields[0]);
        chat.title = string(fields[1]);
        chat.repoPath = optionalString(fields[2]);
        chat.remote = optionalString(fields[3]);
        chat.run = tarvik::json::decode<TarvikRunLocation>(value(need(fields[4])), Path());
        chat.model = optionalString(fields[5]);
        chat.created = Date{number(fields[6])};
        chat.lastActive = Date{number(fields[7])};
        if (kept) {
            simdjson::dom::array turns;
            if (need(fields[8]).get(turns))
                throw Unclean();
            for (const Element turn : turns)
                turnFields(turn);
            chat.turns = tarvik::SharedVector<TarvikLinkTurn>::deferred(
                turns.size(), [kept = std::move(*kept), reader = *this] { return reader.turnsOf(kept.second); });
        } else {
            chat.turns = array<TarvikLinkTurn>(need(fields[8]), [&](Element turn) { return this->turn(turn); });
        }
        std::int64_t unread = 0;
        if (need(fields[9]).get(unread))
            throw Unclean();
        chat.unread = unread;
        return chat;
    }

    // The turns of a chat whose text was checked when the library was read.
    std::vector<TarvikLinkTurn> turnsOf(std::string_view text) const
    {
        try {
            simdjson::dom::parser parser;
            Element element;
            if (parser.parse(text.data(), text.size(), true).get(element))
                throw Unclean();
            return array<TarvikLinkTurn>(need(members<1>(element, {"turns"})[0]),
                                         [&](Element turn) { return this->turn(turn); });
        } catch (const Unclean&) {
            // The text is kept unchanged while the library lives: this application only ever
            // replaces a library file whole, never writes into it.
            throw std::logic_error("a library file changed in place while it was read");
        }
    }

    // A turn's fields as they lie in the tape, checked: building the turn only copies them.
    struct TurnFields {
        Uuid id;
        Uuid chat;
        std::string_view chatTitle;
        TarvikLinkTurn::Author author = TarvikLinkTurn::Author::person;
        std::string_view text;
        Date at;
        std::optional<std::string_view> agent;
        std::optional<std::string_view> evidence;
    };
    TurnFields turnFields(Element element) const
    {
        const auto fields = members<8>(element,
                                       {"id", "chat", "chatTitle", "author", "text", "at", "agent", "evidence"});
        TurnFields turn;
        turn.id = uuid(fields[0]);
        turn.chat = uuid(fields[1]);
        turn.chatTitle = fields[2] ? stringView(fields[2]) : std::string_view();
        const auto author = tarvik::enumFromRawName<TarvikLinkTurn::Author>(stringView(fields[3]));
        if (!author)
            throw Unclean();
        turn.author = *author;
        turn.text = stringView(fields[4]);
        turn.at = fields[5] ? Date{number(fields[5])} : m_now;
        if (fields[6])
            turn.agent = stringView(fields[6]);
        if (fields[7])
            turn.evidence = stringView(fields[7]);
        return turn;
    }
    TarvikLinkTurn turn(Element element) const
    {
        const TurnFields fields = turnFields(element);
        const auto copied = [](std::optional<std::string_view> text) {
            return text ? std::optional<std::string>(*text) : std::nullopt;
        };
        return {fields.id, fields.chat,          std::string(fields.chatTitle), fields.author, std::string(fields.text),
                fields.at, copied(fields.agent), copied(fields.evidence)};
    }

    // The members of an object named by `keys`, in that order; a repeated one is not clean.
    template <std::size_t count>
    static std::array<std::optional<Element>, count> members(Element element,
                                                             const std::array<std::string_view, count>& keys)
    {
        simdjson::dom::object object;
        if (element.get(object))
            throw Unclean();
        std::array<std::optional<Element>, count> found;
        for (const simdjson::dom::key_value_pair field : object) {
            for (std::size_t index = 0; index < count; ++index) {
                if (field.key != keys[index])
                    continue;
                if (found[index])
                    throw Unclean();
                found[index] = field.value;
                break;
            }
        }
        return found;
    }

    template <class T, class Decode>
    static std::vector<T> array(Element element, Decode decode)
    {
        simdjson::dom::array elements;
        if (element.get(elements))
            throw Unclean();
        std::vector<T> decoded;
        decoded.reserve(elements.size());
        for (const Element item : elements)
            decoded.push_back(decode(item));
        return decoded;
    }

    static Element need(const std::optional<Element>& element)
    {
        if (!element)
            throw Unclean();
        return *element;
    }

    static std::string_view stringView(const std::optional<Element>& element)
    {
        std::string_view text;
        if (need(element).get(text))
            throw Unclean();
        return text;
    }
    static std::string string(const std::optional<Element>& element) { return std::string(stringView(element)); }

    // Absent stays absent; null or another kind is for the lenient reader.
    static std::optional<std::string> optionalString(const std::optional<Element>& element)
    {
        if (!element)
            return std::nullopt;
        return string(element);
    }

    static double number(const std::optional<Element>& element)
    {
        const Element found = need(element);
        double number = 0;
        if (!found.is_number() || found.get(number))
            throw Unclean();
        return number;
    }

    static Uuid uuid(const std::optional<Element>& element)
    {
        std::string_view text;
        if (need(element).get(text))
            throw Unclean();
        const auto id = Uuid::parse(text);
        if (!id)
            throw Unclean();
        return *id;
    }

    // A small part of the document (the settings, a run location) as a JSON value, for the
    // decoders that read those; numbers take the kinds nlohmann's parser gives them.
    static Value value(Element element)
    {
        switch (element.type()) {
        case simdjson::dom::element_type::OBJECT: {
            Value object = Value::object();
            for (const simdjson::dom::key_value_pair field : simdjson::dom::object(element))
                object[std::string(field.key)] = value(field.value);
            return object;
        }
        case simdjson::dom::element_type::ARRAY: {
            Value array = Value::array();
            for (const Element item : simdjson::dom::array(element))
                array.push_back(value(item));
            return array;
        }
        case simdjson::dom::element_type::STRING: return std::string(std::string_view(element));
        case simdjson::dom::element_type::INT64: {
            const auto number = std::int64_t(element);
            return number >= 0 ? Value(static_cast<std::uint64_t>(number)) : Value(number);
        }
        case simdjson::dom::element_type::UINT64: return std::uint64_t(element);
        case simdjson::dom::element_type::DOUBLE: return double(element);
        case simdjson::dom::element_type::BOOL: return bool(element);
        case simdjson::dom::element_type::NULL_VALUE: return nullptr;
        }
        throw Unclean();
    }

    const Date m_now;
};

// The last component of a file path, as the file system names it ("/a/site/" gives "site").
std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string lastRemotePart(std::string_view remote)
{
    std::string_view last;
    std::size_t start = 0;
    while (start <= remote.size()) {
        const auto slash = std::min(remote.find('/', start), remote.size());
        if (slash > start)
            last = remote.substr(start, slash - start);
        start = slash + 1;
    }
    return std::string(last.empty() ? remote : last);
}

} // namespace

std::optional<std::string> TarvikMacChat::repoName() const
{
    if (repoPath)
        return lastPathComponent(*repoPath);
    if (remote)
        return lastRemotePart(*remote);
    return std::nullopt;
}

const TarvikMacChat* TarvikMacLibrary::chat(const Uuid& id) const&
{
    for (const auto& folder : folders)
        for (const auto& candidate : folder.chats)
            if (candidate.id == id)
                return &candidate;
    return nullptr;
}

TarvikMacChat* TarvikMacLibrary::chat(const Uuid& id) &
{
    return const_cast<TarvikMacChat*>(std::as_const(*this).chat(id));
}

std::vector<TarvikMacChat> TarvikMacLibrary::allChats() const
{
    std::vector<TarvikMacChat> chats;
    for (const auto& folder : folders)
        chats.insert(chats.end(), folder.chats.begin(), folder.chats.end());
    std::stable_sort(chats.begin(), chats.end(), [](const TarvikMacChat& left, const TarvikMacChat& right) {
        return left.lastActive > right.lastActive;
    });
    return chats;
}

const TarvikMacFolder* TarvikMacLibrary::folderHolding(const Uuid& chatID) const&
{
    for (const auto& folder : folders)
        if (std::any_of(folder.chats.begin(), folder.chats.end(),
                        [&](const TarvikMacChat& candidate) { return candidate.id == chatID; }))
            return &folder;
    return nullptr;
}

std::string TarvikMacLibrary::availableFolderName(std::string_view basedOn) const
{
    std::set<std::string> taken;
    for (const auto& folder : folders)
        taken.insert(tarvik::text::lowercased(folder.name));
    if (!taken.contains(tarvik::text::lowercased(basedOn)))
        return std::string(basedOn);
    for (std::uint64_t number = 2;; ++number) {
        std::string candidate = std::string(basedOn) + " " + std::to_string(number);
        if (!taken.contains(tarvik::text::lowercased(candidate)))
            return candidate;
    }
}

void TarvikMacLibrary::add(TarvikMacChat chat, const std::optional<Uuid>& to)
{
    auto folder = std::find_if(folders.begin(), folders.end(),
                               [&](const TarvikMacFolder& candidate) { return to && candidate.id == *to; });
    if (folder == folders.end()) {
        folders.push_back(TarvikMacFolder{Uuid::random(), "Projects", {}, true});
        folder = std::prev(folders.end());
    }
    folder->chats.insert(folder->chats.begin(), std::move(chat));
}

void TarvikMacLibrary::move(const Uuid& chatID, const Uuid& to)
{
    const auto found = chat(chatID);
    if (!found)
        return;
    if (const auto holder = folderHolding(chatID); holder && holder->id == to)
        return;
    // Taken before it is removed: `found` points into the folder that loses it. The turns are
    // shared, so the copy is small.
    TarvikMacChat moving = *found;
    remove(chatID);
    add(std::move(moving), to);
}

void TarvikMacLibrary::remove(const Uuid& chatID)
{
    for (auto& folder : folders)
        std::erase_if(folder.chats, [&](const TarvikMacChat& candidate) { return candidate.id == chatID; });
}

void TarvikMacLibrary::update(const TarvikMacChat& changed)
{
    for (auto& folder : folders)
        for (auto& candidate : folder.chats)
            if (candidate.id == changed.id) {
                candidate = changed;
                return;
            }
}

std::size_t TarvikMacLibrary::dropEmptyChats()
{
    std::size_t dropped = 0;
    for (auto& folder : folders)
        dropped += std::erase_if(folder.chats, [](const TarvikMacChat& candidate) { return candidate.turns.empty(); });
    return dropped;
}

TarvikMacLibrary TarvikMacLibrary::read(std::string_view text, Date now, ReadLosses* losses, std::size_t readableBeyond,
                                        std::shared_ptr<const void> keepsText)
{
    ReadLosses cleanLosses;
    if (auto clean = LibraryCleanReader(now).read(text, &cleanLosses, readableBeyond, std::move(keepsText))) {
        if (losses)
            losses->insert(losses->end(), cleanLosses.begin(), cleanLosses.end());
        return std::move(*clean);
    }
    LibraryReader reader(now);
    tarvik::json::parseEvents(text, reader);
    return reader.finish(losses);
}

std::size_t std::hash<TarvikMacChat>::operator()(const TarvikMacChat& chat) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(chat.id)
        .add(chat.title)
        .add(chat.repoPath)
        .add(chat.remote)
        .add(chat.run)
        .add(chat.model)
        .add(chat.created.sinceReferenceDate)
        .add(chat.lastActive.sinceReferenceDate);
    for (const auto& turn : chat.turns)
        feed.add(turn);
    return feed.add(chat.unread).value();
}

std::size_t std::hash<TarvikMacFolder>::operator()(const TarvikMacFolder& folder) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(folder.id).add(folder.name);
    for (const auto& chat : folder.chats)
        feed.add(chat);
    return feed.add(folder.isExpanded).value();
}

std::size_t std::hash<TarvikMacDraft>::operator()(const TarvikMacDraft& draft) const noexcept
{
    return tarvik::HashFeed()
        .add(draft.id)
        .add(draft.title)
        .add(draft.folderID)
        .add(draft.repoPath)
        .add(draft.remote)
        .add(draft.run)
        .add(draft.model)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikMacChat>::encode(const TarvikMacChat& chat)
{
    return ObjectWriter()
        .set("id", chat.id)
        .set("title", chat.title)
        .set("repoPath", chat.repoPath)
        .set("remote", chat.remote)
        .set("run", chat.run)
        .set("model", chat.model)
        .set("created", chat.created)
        .set("lastActive", chat.lastActive)
        .set("turns", chat.turns.elements())
        .set("unread", chat.unread)
        .take();
}

Value Coding<TarvikMacFolder>::encode(const TarvikMacFolder& folder)
{
    return ObjectWriter()
        .set("id", folder.id)
        .set("name", folder.name)
        .set("chats", folder.chats)
        .set("isExpanded", folder.isExpanded)
        .take();
}

Value Coding<TarvikMacLibrary>::encode(const TarvikMacLibrary& library)
{
    return ObjectWriter().set("folders", library.folders).set("settings", library.settings).take();
}

} // namespace tarvik::json
