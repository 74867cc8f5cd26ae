#include "Library/SaveLoop.hpp"
#include "Support/GuiTestMain.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <cstring>

int main(int argc, char** argv)
{
    // The crash test runs this executable again as the child that saves until it is killed.
    if (argc == 3 && std::strcmp(argv[1], saveLoopFlag) == 0)
        return runSaveLoop(argv[2]);
    // The models the tests make keep their secrets here, never in the keyring of this computer.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    return tarvik::testing::runGuiTests(argc, argv);
}
