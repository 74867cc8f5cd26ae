/*
 * Adds credits to an existing account straight in the server's database, checking the words and
 * the count before it opens anything, and reports each outcome as an exit code with a message.
 */
#include "TarvikBackend/CreditsCommand.hpp"

#include "TarvikBackend/Auth.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Wallets.hpp"

#include <charconv>

namespace tarvik::backend {

CommandOutcome runCreditsCommand(const std::vector<std::string>& words, const BackendOptions& options)
{
    const std::string usage = "Use: tarvik-backend credits grant EMAIL N [--data DIR]";
    if (words.size() != 3 || words[0] != "grant")
        return {2, usage};
    const auto email = normalisedEmail(words[1]);
    std::int64_t credits = 0;
    const std::string& count = words[2];
    const auto read = std::from_chars(count.data(), count.data() + count.size(), credits);
    // from_chars stops at the first character that is not part of the number, so "12x" reads as 12
    // and only the end pointer shows the rest. Empty text and a count too large for 64 bits come
    // back as an error code.
    if (!email || read.ec != std::errc() || read.ptr != count.data() + count.size() || credits <= 0)
        return {2, usage + " (N a whole number above 0)."};
    const auto database = options.dataFolder / "backend.sqlite3";
    // Tested before Store is given the path, so a wrong data folder ends here with a message.
    if (!std::filesystem::exists(database))
        return {1, "There is no database in " + options.dataFolder.string() + "; start the server there first."};
    Store store(database);
    Wallets wallets(store, *options.clock, options.startingCredits);
    const auto balance = wallets.grant(*email, credits);
    if (!balance)
        return {1, "No account has the address " + *email + "; it is made when that address first signs in."};
    return {0, "Granted " + std::to_string(credits) + " credits to " + *email + "; the balance is now " +
                   std::to_string(*balance) + "."};
}

} // namespace tarvik::backend
