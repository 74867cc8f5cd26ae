#pragma once

#include "TarvikKit/ProjectRecords/AppleAccount.hpp"

#include <optional>

// Where the connected Apple developer account is kept. A call may take long and throws when it
// cannot answer; callers make it away from the window's thread.
class TarvikAccountRepository {
public:
    virtual ~TarvikAccountRepository() = default;

    // The connected account, or none.
    virtual std::optional<TarvikAppleAccount> appleAccount() = 0;
    // Makes `account` the connected one.
    virtual void connect(const TarvikAppleAccount& account) = 0;
};
