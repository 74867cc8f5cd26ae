/*
 * Hands the command line to runGuiTests and returns its result.
 */
#include "Support/GuiTestMain.hpp"

int main(int argc, char** argv)
{
    return tarvik::testing::runGuiTests(argc, argv);
}
