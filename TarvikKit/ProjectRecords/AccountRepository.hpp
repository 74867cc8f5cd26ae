#pragma once

#include "TarvikKit/ProjectRecords/AppleAccount.hpp"

#include <optional>

namespace TarvikKit {

// Where the connected Apple developer account is kept. A call may take long and throws when it
// cannot answer; callers make it away from the window's thread.
class AccountRepository {
public:
    virtual ~AccountRepository() = default;

    // The connected account, or none.
    virtual std::optional<AppleAccount> appleAccount() = 0;
    // Makes `account` the connected one.
    virtual void connect(const AppleAccount& account) = 0;
};

} // namespace TarvikKit
