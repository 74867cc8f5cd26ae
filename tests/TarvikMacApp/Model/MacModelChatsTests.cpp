/*
 * Drives a Mac model through the life of its chats: a turn is filed into a chat, a chat is
 * started, drafted, opened, moved or deleted, and unread turns are counted. The tests share one
 * model over a library of two folders with one chat each, set up anew before a test body runs. A
 * chat started with an agent is held apart as the pending chat until its first turn moves it into
 * the library. Observable state is read with peek(), and flushLibrary() has to run before the
 * library file is compared with memory.
 */
#include "ModelTesting.hpp"

#include "TarvikMacApp/Library/Fixtures.hpp"

namespace fs = std::filesystem;

namespace {

using Author = TarvikLinkTurn::Author;

// Chats of the filing fixture: two library chats, a pending one, and ids no chat has.
constexpr unsigned macChatsFirst = 1;
constexpr unsigned macChatsSecond = 2;
constexpr unsigned macChatsPending = 3;
constexpr unsigned macChatsUnknown = 4;

// The title carried by the turn, "Title of 2", differs from the fixture's own "Chat 2", so an
// expected title shows whether filing took the turn's title or kept the chat's.
TarvikLinkTurn macChatsTurn(unsigned id, unsigned chat, Author author)
{
    auto turn = library::turn(id, chat, "text " + std::to_string(id));
    turn.author = author;
    turn.chatTitle = "Title of " + std::to_string(chat);
    return turn;
}

} // namespace

class MacModelChats : public MacModelTest {
protected:
    // The table test calls this again for each case, so it replaces both the model and the library
    // and leaves nothing from the case before. Work stands first in the folder list and Home
    // second, and tests rely on that order when they index folders.
    void SetUp() override
    {
        model = makeModel();
        model->library = TarvikMacLibrary{{library::folder(100, "Work", {library::chat(macChatsFirst)}),
                                           library::folder(200, "Home", {library::chat(macChatsSecond)})},
                                          {}};
    }

    // Puts up a pending chat with the fixture's id, as starting a chat with an agent does.
    void startPending()
    {
        model->startChat("luna", "Luna");
        // startChat gives the pending chat a fresh id, so it is overwritten with a known one. The
        // open id has to be changed along with it, or it would name a chat that no longer exists.
        // The dereference holds because luna has no empty chat in the library, so startChat puts
        // up a pending one.
        model->pendingChat.mutate(
            [](std::optional<TarvikMacChat>& chat) { chat->id = library::uuid(macChatsPending); });
        model->openChatID = library::uuid(macChatsPending);
    }

    // Gives nullopt when no folder holds the chat, which then compares unequal to an expected
    // folder id instead of crashing the test.
    std::optional<tarvik::Uuid> folderOf(unsigned chat) const
    {
        const auto folder = model->library->folderHolding(library::uuid(chat));
        return folder ? std::optional(folder->id) : std::nullopt;
    }

    std::unique_ptr<TarvikMacModel> model;
};

// Each case gives the chat that is open and the chat the turn names, then the state expected after
// filing. Filing follows the turn's chat id; the open chat decides whether the turn counts as
// unread, and changes only when nothing was open.
TEST_F(MacModelChats, ATurnIsFiledIntoTheChatItNamesWhateverChatIsOpen)
{
    struct Case {
        std::string name;
        std::optional<unsigned> open; // macChatsPending: a pending chat is open
        unsigned turnChat;
        Author author;
        std::optional<unsigned> openAfter;
        // Rises to 1 for an agent's turn in a chat that is not open. The person's own turn leaves
        // it at 0 wherever it lands.
        std::int64_t unreadAfter;
        std::string titleAfter;
        // 100 is Work and 200 is Home. A pending or unknown chat is expected in Work, the first
        // folder, while a library chat stays in the folder it had.
        unsigned folderAfter;
    };
    const std::vector<Case> cases{
        {"into the open chat", macChatsFirst, macChatsFirst, Author::tarvik, macChatsFirst, 0, "Chat 1", 100},
        {"an agent turn for another chat", macChatsFirst, macChatsSecond, Author::tarvik, macChatsFirst, 1, "Chat 2",
         200},
        {"the person's turn for another chat", macChatsFirst, macChatsSecond, Author::person, macChatsFirst, 0,
         "Chat 2", 200},
        {"the first turn of the open pending chat", macChatsPending, macChatsPending, Author::person, macChatsPending,
         0, "Title of 3", 100},
        {"a turn for the pending chat while another is open", macChatsFirst, macChatsPending, Author::tarvik,
         macChatsFirst, 1, "Title of 3", 100},
        {"a new chat while another is open", macChatsFirst, macChatsUnknown, Author::tarvik, macChatsFirst, 1,
         "Title of 4", 100},
        {"a new chat while a pending chat is open", macChatsPending, macChatsUnknown, Author::person, macChatsPending,
         0, "Title of 4", 100},
        {"a new chat with nothing open", std::nullopt, macChatsUnknown, Author::tarvik, macChatsUnknown, 0,
         "Title of 4", 100},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The framework has run this once for the whole test; running it again gives each case an
        // empty turn list and an untouched library.
        SetUp();
        // The pending chat is also needed when the turn is for it while another chat is open. An
        // empty optional equals no id, so the case with nothing open skips this unless its turn
        // names the pending chat.
        if (testCase.open == macChatsPending || testCase.turnChat == macChatsPending)
            startPending();
        // The open id is assigned directly because open() would drop the empty pending chat that
        // some cases have just put up.
        if (testCase.open != macChatsPending)
            model->openChatID = testCase.open ? std::optional(library::uuid(*testCase.open)) : std::nullopt;
        const auto turn = macChatsTurn(50, testCase.turnChat, testCase.author);

        model->remember(turn);

        const auto filed = model->library->chat(library::uuid(testCase.turnChat));
        // Stops the whole test when the chat was not filed, since the lines below dereference it.
        ASSERT_TRUE(filed);
        EXPECT_EQ(filed->turns.back(), turn);
        EXPECT_EQ(filed->title, testCase.titleAfter);
        EXPECT_EQ(filed->unread, testCase.unreadAfter);
        EXPECT_EQ(filed->lastActive, clock.now());
        EXPECT_EQ(folderOf(testCase.turnChat), library::uuid(testCase.folderAfter));
        // Compares two truths: a chat expected in Work has to stand first there, and one expected
        // in Home must not. For chat 3, filing puts it ahead of chat 1.
        EXPECT_EQ(model->library->folders.front().chats.front().id == filed->id, testCase.folderAfter == 100);
        const auto openAfter = testCase.openAfter ? std::optional(library::uuid(*testCase.openAfter)) : std::nullopt;
        EXPECT_EQ(model->openChatID.peek(), openAfter);
        EXPECT_EQ(model->turns->size(), 1U);
        // The pending chat outlives the turn only if the turn went elsewhere. With chat 3 pending
        // and a turn for chat 4 it stays; with a turn for chat 3 it has become a library chat.
        EXPECT_EQ(model->pendingChat->has_value(),
                  testCase.open == macChatsPending && testCase.turnChat != macChatsPending);
        // Writes out the waiting change first, so the load reads the library as it stands after
        // filing.
        model->flushLibrary();
        EXPECT_EQ(TarvikMacLibraryStore::load(model->libraryURL.peek()), model->library.peek());
    }
}

// With no folder to file into, the model makes "Projects" and puts the new chat there. The run
// location comes from the library settings and the repository path from the open project.
TEST_F(MacModelChats, ANewChatForATurnTakesTheDefaultsAndMakesTheFirstFolderWhenThereIsNone)
{
    model->library = TarvikMacLibrary{};
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.defaultRun = TarvikRunLocation::cloud(); });
    model->projectPath = std::string("/home/ada/site");

    model->remember(macChatsTurn(50, macChatsUnknown, Author::person));

    ASSERT_EQ(model->library->folders.size(), 1U);
    EXPECT_EQ(model->library->folders.front().name, "Projects");
    const auto& chat = model->library->folders.front().chats.at(0);
    EXPECT_EQ(chat.run, TarvikRunLocation::cloud());
    EXPECT_EQ(chat.repoPath, "/home/ada/site");
    EXPECT_FALSE(chat.model);
    // The chat has no model set, and such a chat is listed under "orb".
    EXPECT_EQ(model->chats("orb").size(), 1U);
}

TEST_F(MacModelChats, ATurnIsRecordedOnce)
{
    const auto turn = macChatsTurn(1001, macChatsFirst, Author::tarvik); // already in the chat from an earlier run
    // The chat already holds this turn and stays at one, while the model's own turn list, empty
    // until now, takes it in. The two lists are therefore checked separately.
    model->remember(turn);
    EXPECT_EQ(model->library->chat(library::uuid(macChatsFirst))->turns.size(), 1U);
    EXPECT_EQ(model->turns->size(), 1U);

    const auto fresh = macChatsTurn(60, macChatsSecond, Author::tarvik);
    model->remember(fresh);
    // The repeat must change neither count: chat 2 goes from one turn to two, and its unread count
    // from 0 to 1.
    model->remember(fresh);
    const auto second = model->library->chat(library::uuid(macChatsSecond));
    EXPECT_EQ(second->turns.size(), 2U);
    EXPECT_EQ(second->unread, 1);
}

TEST_F(MacModelChats, StartingAChatReopensTheAgentsEmptyChatOrReplacesThePendingOne)
{
    model->startChat("luna", "Luna");
    const auto first = model->pendingChat.peek();
    model->startChat("luna", "Luna");
    const auto second = model->pendingChat.peek();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(second->title, "New chat");
    EXPECT_EQ(second->run, TarvikRunLocation::thisMac());
    // The list for an agent includes its pending chat, so a size of one shows that the second
    // start replaced the first instead of adding to it.
    EXPECT_EQ(model->chats("luna").size(), 1U);

    // Fixture chats come with a turn, so it is cleared to make a chat that startChat may reopen.
    // The id is kept and compared below.
    TarvikMacChat empty = library::chat(9);
    empty.turns.clear();
    empty.model = "atlas";
    model->library.mutate([&](TarvikMacLibrary& library) { library.folders[1].chats.push_back(empty); });
    // Finding atlas's empty chat in Home, the model opens it and puts up no pending chat, and
    // luna's pending one is gone as well.
    model->startChat("atlas", "Atlas");
    EXPECT_FALSE(model->pendingChat.peek());
    EXPECT_EQ(model->openChatID.peek(), empty.id);
}

TEST_F(MacModelChats, ThePendingChatBecomesALibraryChatWithItsFirstTurn)
{
    model->startChat("luna", "Luna");
    const auto id = model->pendingChat.peek()->id;
    // Chat number 0 only shapes the title here; the next line points the turn at the random id
    // that startChat gave the pending chat.
    auto turn = macChatsTurn(70, 0, Author::person);
    turn.chat = id;

    model->remember(turn);

    EXPECT_FALSE(model->pendingChat.peek());
    EXPECT_EQ(model->openChatID.peek(), id);
    EXPECT_EQ(model->library->folders.front().chats.front().id, id);
    EXPECT_EQ(model->library->folders.front().chats.front().title, turn.chatTitle);
    // One entry means the chat is not listed twice, as pending and as filed, and that it kept its
    // agent on the way into the library.
    ASSERT_EQ(model->chats("luna").size(), 1U);
    EXPECT_EQ(model->chats("luna").front().id, id);
}

TEST_F(MacModelChats, OpeningAChatDropsAnEmptyPendingChatAndClosesTheProject)
{
    model->startChat("luna", "Luna");
    // Sets up state that opening a chat must reset, the project, pane and unread count, next to
    // console output that it must leave alone.
    model->projectPath = std::string("/home/ada/site");
    model->pane = TarvikMacModel::Pane::console;
    model->output = std::string("built");
    model->library.mutate([](TarvikMacLibrary& library) { library.folders[0].chats[0].unread = 2; });

    model->open(library::uuid(macChatsFirst));

    EXPECT_FALSE(model->pendingChat.peek());
    EXPECT_EQ(model->pane.peek(), TarvikMacModel::Pane::chat);
    EXPECT_EQ(model->openChat()->id, library::uuid(macChatsFirst));
    EXPECT_EQ(model->openChat()->unread, 0);
    EXPECT_FALSE(model->projectPath.peek());
    EXPECT_EQ(model->output.peek(), "built") << "the console keeps its text";
}

TEST_F(MacModelChats, MarkingAReadChatReadWritesNothing)
{
    const auto file = model->libraryURL.peek();
    // Any write still waiting from the set-up is flushed before the file is removed. After that,
    // the file can reappear only if marking the chat read scheduled a new write.
    model->flushLibrary();
    fs::remove(file);
    model->markRead(library::uuid(macChatsFirst));
    model->flushLibrary();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(MacModelChats, ADraftBecomesAChatInItsFolder)
{
    // Without a folder given, the draft starts in the first folder, 100.
    model->beginNewChat(std::nullopt);
    ASSERT_TRUE(model->composing.peek());
    auto draft = *model->composing.peek();
    EXPECT_EQ(draft.folderID, library::uuid(100));
    EXPECT_EQ(draft.model, model->library->settings.modelName);
    // A title of nothing but white space counts as no title, so the chat gets "New chat". The
    // folder chosen next must win over the draft's default.
    draft.title = " \n  ";
    draft.folderID = library::uuid(200);

    model->create(draft);

    EXPECT_FALSE(model->composing.peek());
    const auto opened = model->openChat();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->title, "New chat");
    EXPECT_EQ(model->library->folders[1].chats.front().id, opened->id);
    EXPECT_EQ(opened->model, model->library->settings.modelName);
}

TEST_F(MacModelChats, EditingChatsAndFolders)
{
    // The lower-case name still counts as taken, so the new folder becomes "Projects 2" instead of
    // "Projects".
    model->library.mutate([](TarvikMacLibrary& library) { library.folders[1].name = "projects"; });
    model->newFolder();
    EXPECT_EQ(model->library->folders.back().name, "Projects 2");

    const auto workFolder = library::uuid(100);
    // Work holds chat 1, so the three folders remain. The new folder is empty, and deleting it
    // brings the count back to two.
    model->deleteFolder(workFolder);
    EXPECT_EQ(model->library->folders.size(), 3U) << "a folder that holds chats stays";
    model->deleteFolder(model->library->folders.back().id);
    EXPECT_EQ(model->library->folders.size(), 2U);

    model->move(library::uuid(macChatsSecond), workFolder);
    EXPECT_EQ(model->library->folders[0].chats.front().id, library::uuid(macChatsSecond));
    model->renameChat(library::uuid(macChatsSecond), "Plans");
    model->renameFolder(workFolder, "Desk");
    model->toggle(workFolder);
    EXPECT_EQ(model->library->folders[0].name, "Desk");
    EXPECT_FALSE(model->library->folders[0].isExpanded);
    EXPECT_EQ(model->library->chat(library::uuid(macChatsSecond))->title, "Plans");

    model->startChat("luna", "Luna");
    const auto pending = model->pendingChat.peek();
    model->open(library::uuid(macChatsSecond));
    // Opening the chat dropped the pending one, so it is put back by hand. Deleting the open chat
    // must then clear the open id without touching a pending chat that has a different id.
    model->pendingChat = pending;
    model->deleteChat(library::uuid(macChatsSecond));
    EXPECT_FALSE(model->openChatID.peek());
    EXPECT_EQ(model->pendingChat.peek(), pending);
    EXPECT_FALSE(model->library->chat(library::uuid(macChatsSecond)));
    model->flushLibrary();
    EXPECT_EQ(TarvikMacLibraryStore::load(model->libraryURL.peek()), model->library.peek());
}

TEST_F(MacModelChats, TheWaitingCountOfAnAgentAddsUpItsChats)
{
    // Both fixture chats count towards orb, 2 + 3 = 5, although they lie in different folders. The
    // added chat belongs to luna and gives 7 on its own.
    model->library.mutate([](TarvikMacLibrary& library) {
        library.folders[0].chats[0].unread = 2;
        library.folders[1].chats[0].unread = 3;
        library.folders[1].chats.push_back(library::chat(5));
        library.folders[1].chats.back().model = "luna";
        library.folders[1].chats.back().unread = 7;
    });
    EXPECT_EQ(model->waiting("orb"), 5);
    EXPECT_EQ(model->waiting("luna"), 7);
    EXPECT_EQ(model->waiting("atlas"), 0);
}

TEST_F(MacModelChats, TwoStartsOfOneDraftFileOneChatAndAStaleDraftNone)
{
    model->beginNewChat(std::nullopt);
    const auto draft = *model->composing.peek();
    const auto chatsIn = [&] { return model->library->folders[0].chats.size(); };
    const std::size_t before = chatsIn();

    model->create(draft);
    // The first call ended the composing, so the same draft no longer matches anything being
    // composed and is ignored.
    model->create(draft);
    EXPECT_EQ(chatsIn(), before + 1) << "the second Start lands while the sheet closes";

    // A draft that is not the one being composed (another sheet's, or none open) files nothing.
    model->beginNewChat(std::nullopt);
    // Same content under another id, which shows that drafts are matched by id and not by their
    // fields.
    TarvikMacDraft other = draft;
    other.id = tarvik::Uuid::random();
    model->create(other);
    EXPECT_EQ(chatsIn(), before + 1);
    EXPECT_TRUE(model->composing.peek()) << "the sheet being composed stays open";
}
