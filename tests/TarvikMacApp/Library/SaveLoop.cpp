/*
 * Builds two bulky libraries that differ throughout and keeps saving them over each other at one
 * path, reporting progress on standard output.
 */
#include "SaveLoop.hpp"

#include "TarvikMacApp/Library/MacLibraryStore.hpp"

#include "Fixtures.hpp"

#include <unistd.h>

#include <cstdio>

TarvikMacLibrary saveLoopLibrary(int which)
{
    TarvikMacLibrary document;
    document.folders.push_back(library::folder(1, which == 0 ? "Old" : "New"));
    for (unsigned id = 0; id < 150; ++id) {
        auto each = library::chat(100 + id, id);
        // 150 turns of 200 letters make 30,000 letters, all 'o' or all 'n', so a mixed file is
        // easy to tell.
        each.turns.push_back(library::turn(5000 + id, 100 + id, std::string(200, which == 0 ? 'o' : 'n')));
        document.folders[0].chats.push_back(std::move(each));
    }
    document.settings.displayName = which == 0 ? "old" : "new";
    return document;
}

int runSaveLoop(const char* path)
{
    const TarvikMacLibrary libraries[2] = {saveLoopLibrary(0), saveLoopLibrary(1)};
    std::printf("%d\n", static_cast<int>(::getpid()));
    // Output to a pipe is buffered; without the flush a reader would wait for the id.
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        TarvikMacLibraryStore::save(libraries[round % 2], path);
        std::printf("saved\n");
        std::fflush(stdout);
    }
}
