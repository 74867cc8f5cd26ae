#pragma once

#include "TarvikMacApp/Library/MacLibrary.hpp"

inline constexpr const char* saveLoopFlag = "--library-save-loop";

// The two libraries the saving child writes in turn; a file that survives a kill must be one of them.
TarvikMacLibrary saveLoopLibrary(int which);

// Prints its process id, then saves the two libraries in turn to `path` for ever, printing one
// line after every completed save.
int runSaveLoop(const char* path);
