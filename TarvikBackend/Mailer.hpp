#pragma once

#include "TarvikBackend/BackendOptions.hpp"

#include <functional>
#include <string>

namespace tarvik::backend {

// Delivers sign-in codes: by real mail when an SMTP address is set, else on the server's own
// console (and nowhere else: the code is a secret of the person who asked for it).
class Mailer {
public:
    Mailer(MailSettings settings, std::function<void(const std::string&)> console)
        : m_settings(std::move(settings)), m_console(std::move(console))
    {}

    bool sendsMail() const { return m_settings.smtpURL.has_value(); }
    // Blocks while an SMTP server is talked to. Throws std::runtime_error when the mail was not taken.
    void sendCode(const std::string& address, const std::string& code) const;

private:
    MailSettings m_settings;
    std::function<void(const std::string&)> m_console;
};

} // namespace tarvik::backend
