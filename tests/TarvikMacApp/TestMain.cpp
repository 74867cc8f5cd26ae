#include "Library/SaveLoop.hpp"
#include "Support/GuiTestMain.hpp"

#include <cstring>

int main(int argc, char** argv)
{
    // The crash test runs this executable again as the child that saves until it is killed.
    if (argc == 3 && std::strcmp(argv[1], saveLoopFlag) == 0)
        return runSaveLoop(argv[2]);
    return tarvik::testing::runGuiTests(argc, argv);
}
