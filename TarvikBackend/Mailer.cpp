/*
 * Hands a sign-in code either to the console callback or to an SMTP server through libcurl's
 * blocking easy interface. For mail, the whole message is built in memory first, and libcurl then
 * pulls it out piece by piece through a read callback while the transfer runs. A refused address,
 * a failed setup or a failed transfer leaves as std::runtime_error.
 */
#include "TarvikBackend/Mailer.hpp"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tarvik::backend {
namespace {

// The message and how much of it libcurl has already taken; offset never passes text.size().
struct Upload {
    std::string text;
    std::size_t offset = 0;
};

// libcurl calls this repeatedly, as its buffer may be smaller than the message. Once offset
// reaches the end the length is 0, which tells libcurl the upload is complete.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* context)
{
    auto* upload = static_cast<Upload*>(context);
    const std::size_t length = std::min(size * count, upload->text.size() - upload->offset);
    std::memcpy(buffer, upload->text.data() + upload->offset, length);
    upload->offset += length;
    return length;
}

// Addresses reach the SMTP envelope and a header, so a line break in one could add commands or
// headers of the sender's choosing.
bool isPlainAddress(const std::string& address)
{
    // Angle brackets are refused too, because sendCode wraps each address in a pair of its own.
    return address.find_first_of("\r\n<>") == std::string::npos;
}

} // namespace

void Mailer::sendCode(const std::string& address, const std::string& code) const
{
    if (!m_settings.smtpURL) {
        m_console("Sign-in code for " + address + ": " + code);
        return;
    }
    if (!isPlainAddress(address) || !isPlainAddress(m_settings.from))
        throw std::runtime_error("That address cannot receive mail.");
    // The empty line after Subject ends the headers; what follows is the body.
    Upload upload{"From: <" + m_settings.from + ">\r\nTo: <" + address +
                  ">\r\nSubject: Your sign-in code\r\n\r\nYour sign-in code is " + code +
                  ". It works once, for ten minutes.\r\n"};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw std::runtime_error("Could not start the mail transfer.");
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + address + ">").c_str());
    // libcurl keeps the list's pointer without copying it, so the list must live until the
    // transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipientsOwner(recipients, &curl_slist_free_all);
    const std::string from = "<" + m_settings.from + ">";
    curl_easy_setopt(curl.get(), CURLOPT_URL, m_settings.smtpURL->c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
    // With an upload set, libcurl sends a message read from the callback.
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    if (m_settings.user)
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, m_settings.user->c_str());
    if (m_settings.password)
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, m_settings.password->c_str());
    if (const CURLcode result = curl_easy_perform(curl.get()); result != CURLE_OK)
        throw std::runtime_error(std::string("The mail server did not take the code: ") + curl_easy_strerror(result));
}

} // namespace tarvik::backend
