/*
 * Performs one HTTP request at a time over libcurl and hands the response to the caller's handlers
 * as it arrives. A request is first checked and turned into curl options, then driven by a loop on
 * the calling thread, while curl's callbacks collect headers, pass on the body and note activity
 * in one shared Transfer. The loop ends when curl is done, a stop is requested or nothing has
 * moved for the time-out. Exceptions thrown by body and address handlers are kept in the Transfer
 * until curl has returned, then rethrown. Only after a successful transfer is a last unfinished
 * line delivered and the response head returned.
 */
#include "TarvikPlatform/CurlHttpClient.hpp"

#include "TarvikPlatform/RequestLimits.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <curl/curl.h>
#include <exception>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarvik::http {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A multi handle holding one transfer: the multi interface lets a stop request wake the wait.
class OneTransfer {
public:
    // The easy handle is borrowed: it must outlive this object, and the caller still frees it.
    explicit OneTransfer(CURL* easy) : m_easy(easy), m_multi(curl_multi_init())
    {
        if (!m_multi || curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
            throw Error(Error::Kind::other, "could not prepare the transfer");
    }
    ~OneTransfer()
    {
        // The transfer has to leave the multi handle before either handle is cleaned up.
        curl_multi_remove_handle(m_multi, m_easy);
        curl_multi_cleanup(m_multi);
    }
    OneTransfer(const OneTransfer&) = delete;
    OneTransfer& operator=(const OneTransfer&) = delete;
    CURLM* multi() const { return m_multi; }

private:
    CURL* m_easy;
    CURLM* m_multi;
};

std::string_view trimmed(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Gives the address in its usual text form for the caller's check, or an empty text for a family
// other than IPv4 and IPv6. The buffer is sized for the longest IPv6 form, which also fits IPv4.
std::string numericAddress(const curl_sockaddr& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.family == AF_INET) {
        const auto& ip = reinterpret_cast<const sockaddr_in&>(address.addr);
        ::inet_ntop(AF_INET, &ip.sin_addr, text, sizeof text);
    } else if (address.family == AF_INET6) {
        const auto& ip = reinterpret_cast<const sockaddr_in6&>(address.addr);
        ::inet_ntop(AF_INET6, &ip.sin6_addr, text, sizeof text);
    }
    return text;
}

bool holdsLineBreakOrNul(std::string_view text)
{
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
    // end in front of it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Everything one request's callbacks share; they all run on the calling thread inside
// curl_multi_perform.
struct Transfer {
    Transfer(const Request& request, const BodyHandler& handler, std::stop_token stop, CURL* easy)
        : request(request), handler(handler), stop(std::move(stop)), easy(easy)
    {}

    // The request and handler are held by reference, so both must outlive the transfer.
    const Request& request;
    const BodyHandler& handler;
    std::stop_token stop;
    CURL* easy;

    std::vector<Header> headers;
    bool headDelivered = false;
    std::string partialLine;
    std::size_t streamedBytes = 0;
    // Moved on by header, body and progress callbacks; the idle time-out is measured from here, so
    // a long transfer may go on as long as something keeps moving.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;
    // The last address the caller's check turned down. It matters only if the connection fails in
    // the end, since curl may go on to another address of the same host.
    std::optional<std::string> refusedAddress;
    // An exception cannot pass through curl's C code, so the callbacks that run handlers park it
    // here and throwIfFailed rethrows it.
    std::exception_ptr failure;

    Response head() const
    {
        Response response;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        response.url = url ? url : request.url;
        response.headers = headers;
        return response;
    }

    void deliverHead()
    {
        if (headDelivered)
            return;
        // Set before the handler runs, so a handler that throws is not called a second time.
        headDelivered = true;
        if (handler.onHead)
            handler.onHead(head());
    }

    void deliverBody(std::string_view chunk)
    {
        // A stream read line by line may go on for ever in short lines: what it sends in all is
        // bounded, which also bounds any one line.
        if (handler.onLine) {
            // streamedBytes never exceeds the maximum, so the subtraction cannot wrap, whereas
            // adding first might overflow. The throw comes before any handler sees the chunk that
            // crosses the limit.
            if (chunk.size() > maxResponseBodyBytes - streamedBytes)
                throw Error(Error::Kind::other, std::string(streamTooLarge));
            streamedBytes += chunk.size();
        }
        if (handler.onChunk)
            handler.onChunk(chunk);
        if (!handler.onLine)
            return;
        // Chunks break anywhere, so a line is pieced together in partialLine. After "ab\r" and
        // then "\ncd\ne", the handler gets "ab" and "cd", and "e" waits for more. The carriage
        // return is looked for in the joined text because it may have come with an earlier chunk.
        // Empty lines are delivered too.
        for (auto lineEnd = chunk.find('\n'); lineEnd != std::string_view::npos; lineEnd = chunk.find('\n')) {
            partialLine.append(chunk.substr(0, lineEnd));
            chunk.remove_prefix(lineEnd + 1);
            if (!partialLine.empty() && partialLine.back() == '\r')
                partialLine.pop_back();
            // The line is moved out and the buffer cleared before the handler is called, so the
            // next line starts empty whatever the handler does.
            std::string line = std::move(partialLine);
            partialLine.clear();
            handler.onLine(line);
        }
        partialLine.append(chunk);
    }

    // Runs only after success. A response without a body never reached onBody, so its head is
    // delivered here, and a final line without a line break is passed on; after a failure such a
    // fragment is dropped.
    void finishBody()
    {
        deliverHead();
        if (handler.onLine && !partialLine.empty()) {
            std::string line = std::move(partialLine);
            partialLine.clear();
            handler.onLine(line);
        }
    }

    void addHeaderLine(std::string_view line)
    {
        // For a line of nothing but line-end characters the search finds no position, and adding 1
        // to that wraps to 0, which leaves an empty line that no branch below acts on.
        line = line.substr(0, line.find_last_not_of("\r\n") + 1);
        if (line.starts_with("HTTP/")) {
            headers.clear(); // a new response begins: a redirect followed, or after an interim 1xx
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            // A line starting with a blank continues the previous header: "X: a" followed by "  b"
            // becomes the value "a b".
            if (!headers.empty())
                headers.back().value += " " + std::string(trimmed(line));
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            headers.push_back({std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1)))});
        }
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* data)
    {
        auto& transfer = *static_cast<Transfer*>(data);
        transfer.lastActivity = Clock::now();
        transfer.addHeaderLine(std::string_view(buffer, size * count));
        return size * count;
    }

    static size_t onBody(char* buffer, size_t size, size_t count, void* data)
    {
        auto& transfer = *static_cast<Transfer*>(data);
        transfer.lastActivity = Clock::now();
        try {
            transfer.deliverHead();
            transfer.deliverBody(std::string_view(buffer, size * count));
        } catch (...) {
            transfer.failure = std::current_exception();
            return 0; // anything short of the full size aborts the transfer
        }
        return size * count;
    }

    // Curl calls this repeatedly even when nothing moves, so only a change in the byte counters
    // counts as activity. A non-zero result makes curl abort, which kindOf maps to cancelled.
    static int onProgress(void* data, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
    {
        auto& transfer = *static_cast<Transfer*>(data);
        if (down != transfer.seenDown || up != transfer.seenUp) {
            transfer.seenDown = down;
            transfer.seenUp = up;
            transfer.lastActivity = Clock::now();
        }
        return transfer.stop.stop_requested() ? 1 : 0;
    }

    // Curl calls this with the resolved address just before connecting, for redirects as well, so
    // the check sees the address actually used and not just the host name. A bad socket makes curl
    // treat that address as one it cannot connect to.
    static curl_socket_t onOpenSocket(void* data, curlsocktype purpose, curl_sockaddr* address)
    {
        auto& transfer = *static_cast<Transfer*>(data);
        if (purpose == CURLSOCKTYPE_IPCXN && transfer.request.allowAddress) {
            std::string text = numericAddress(*address);
            try {
                if (!transfer.request.allowAddress(text)) {
                    transfer.refusedAddress = text;
                    return CURL_SOCKET_BAD;
                }
            } catch (...) {
                transfer.failure = std::current_exception();
                return CURL_SOCKET_BAD;
            }
        }
        // Close-on-exec keeps the connection from leaking into programs this process starts.
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }
};

Error::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return Error::Kind::hostNotFound;
    case CURLE_COULDNT_CONNECT: return Error::Kind::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return Error::Kind::timedOut;
    case CURLE_ABORTED_BY_CALLBACK: return Error::Kind::cancelled;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return Error::Kind::tls;
    default: return Error::Kind::other;
    }
}

// Negative or not-a-number time-outs count as zero; a day is the longest wait allowed, which
// keeps the arithmetic far from overflow.
Clock::duration toClock(std::chrono::duration<double> span)
{
    constexpr std::chrono::duration<double> day = std::chrono::hours(24);
    // Written as a negated comparison because every comparison with not-a-number is false; a plain
    // "<= 0" would let it through.
    if (!(span.count() > 0))
        return {};
    return std::chrono::duration_cast<Clock::duration>(std::min(span, day));
}

// Trims the six decimals std::to_string writes: 1.500000 becomes "1.5", and 30.000000 becomes
// "30." and then "30". The decimal point stops the trimming, so the zero of 30 itself stays.
std::string secondsText(std::chrono::duration<double> span)
{
    std::string text = std::to_string(span.count());
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

void initialiseCurl()
{
    static std::once_flag once;
    // If the initialisation throws, call_once leaves the flag unset, and the next client to be
    // constructed tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error(Error::Kind::other, "libcurl could not be initialised");
    });
}

using HeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

// The request's headers as curl sends them, after checking that none can split the request.
HeaderList headerListFor(const Request& request)
{
    HeaderList headerList;
    auto addHeader = [&](const std::string& line) {
        // On failure the append returns null and leaves the old list intact, still owned by
        // headerList and freed when the exception unwinds.
        curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
        if (!extended)
            throw Error(Error::Kind::other, "out of memory");
        // Appending to a non-empty list returns the same first node, so resetting without
        // releasing would free the list that is about to be stored.
        headerList.release();
        headerList.reset(extended);
    };
    for (const Header& header : request.headers) {
        if (header.name.empty() || header.name.find(':') != std::string::npos || holdsLineBreakOrNul(header.name) ||
            holdsLineBreakOrNul(header.value))
            throw Error(Error::Kind::other, "a request header is malformed");
        // "Name;" is how curl sends a header with an empty value.
        addHeader(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    // Names are compared with sameHeaderName, so a header the caller did set is kept and not
    // suppressed. A line with a name, a colon and no value tells curl to leave that header out.
    auto callerSets = [&](std::string_view name) {
        return std::any_of(request.headers.begin(), request.headers.end(),
                           [&](const Header& header) { return sameHeaderName(header.name, name); });
    };
    // Only what the caller asked for: no form content type for bodies, no 100-continue pause.
    if (!callerSets("Content-Type"))
        addHeader("Content-Type:");
    if (!callerSets("Expect"))
        addHeader("Expect:");
    // The method is written into the request line, where a space or line break would change the
    // request's structure.
    if (request.method.empty() || holdsLineBreakOrNul(request.method) || request.method.find(' ') != std::string::npos)
        throw Error(Error::Kind::other, "the request method is malformed");
    return headerList;
}

// Curl keeps pointers to the body, the header list, the error buffer and the transfer without
// copying them, so all four must stay alive and in place until the transfer is over.
void configure(CURL* easy, const Request& request, Transfer& transfer, curl_slist* headers, char* errorText,
               long connectTimeoutMs)
{
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so a server cannot send curl on to a local file
    // or another protocol.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for time-outs, which would affect the whole process and do not
    // suit several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    // A negative limit means unlimited to curl, so it is raised to zero.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(std::max(request.maxRedirects, 0)));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Curl calls the progress function only with this switched off, and both the idle clock and
    // the stop check use it.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Transfer::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
    if (request.method == "HEAD") {
        // Setting HEAD as a custom method would leave curl waiting for a body that never comes. A
        // body in the request is not sent in this case.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST" || !request.body.empty()) {
        // The size is given explicitly so that a body may hold NUL bytes; otherwise curl would
        // measure it as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        // A body is sent through curl's POST handling whatever the method is, and this replaces
        // just the method word, as for a PUT or a GET with a body.
        if (request.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

struct Outcome {
    CURLcode code = CURLE_OK;
    // Set when the wait ended the transfer before curl did.
    std::optional<Error::Kind> abortedAs;
};

// Runs the transfer until curl finishes it, the stop request comes or it has been idle too long.
Outcome perform(CURL* easy, const Transfer& transfer, const std::stop_token& stop, Clock::duration idleLimit)
{
    Outcome outcome;
    // Destroyed when this function returns, which detaches the easy handle; its owner can still
    // query it for error details and the response head.
    OneTransfer one(easy);
    // Declared after the multi handle so that it is destroyed first: its destructor waits for a
    // callback running on another thread, so the wake-up cannot reach a freed handle.
    // curl_multi_wakeup is made to be called from other threads.
    std::stop_callback wakeOnStop(stop, [multi = one.multi()] { curl_multi_wakeup(multi); });
    for (;;) {
        int running = 0;
        if (CURLMcode code = curl_multi_perform(one.multi(), &running); code != CURLM_OK)
            throw Error(Error::Kind::other, curl_multi_strerror(code));
        int left = 0;
        bool finished = false;
        while (CURLMsg* message = curl_multi_info_read(one.multi(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                outcome.code = message->data.result;
                finished = true;
            }
        }
        // Looked at before the stop request and the idle limit, so a transfer that has just
        // completed counts as completed.
        if (finished)
            return outcome;
        if (stop.stop_requested()) {
            outcome.abortedAs = Error::Kind::cancelled;
            return outcome;
        }
        const auto idle = Clock::now() - transfer.lastActivity;
        // With a limit of zero the transfer gets a single pass and times out here unless that pass
        // finished it.
        if (idle >= idleLimit) {
            outcome.abortedAs = Error::Kind::timedOut;
            return outcome;
        }
        // Rounded up and kept at 1 or more, so the last fraction of a millisecond does not become
        // a busy loop. The wait is at most a second: with a limit of 30 seconds, 5 idle seconds
        // give 1000 ms and 29.6 give 400 ms.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(idleLimit - idle).count();
        curl_multi_poll(one.multi(), nullptr, 0, static_cast<int>(std::clamp<long long>(waitMs, 1, 1000)), nullptr);
    }
}

// The error a failed transfer ends in; the message never holds the request's headers or body.
void throwIfFailed(const Outcome& outcome, const Transfer& transfer, const Request& request, const char* errorText)
{
    // Comes first because curl itself would report only a failed write or connection, hiding the
    // handler's own exception.
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    std::optional<Error::Kind> failedAs = outcome.abortedAs;
    if (!failedAs && outcome.code != CURLE_OK)
        failedAs = kindOf(outcome.code);
    // Curl reports an unreachable network as a plain connection failure; the saved system error
    // tells them apart. This is skipped after a refused address, which has its own error below.
    if (failedAs == Error::Kind::cannotConnect && !transfer.refusedAddress) {
        long osError = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osError);
        if (osError == ENETUNREACH)
            failedAs = Error::Kind::networkUnreachable;
    }
    if (!failedAs)
        return;
    switch (*failedAs) {
    case Error::Kind::cancelled: throw Error(Error::Kind::cancelled, "the request was cancelled");
    case Error::Kind::timedOut:
        throw Error(Error::Kind::timedOut, "no answer within " + secondsText(request.timeout) + " seconds");
    case Error::Kind::cannotConnect:
        if (transfer.refusedAddress)
            throw Error(Error::Kind::refusedAddress, "connection to " + *transfer.refusedAddress + " refused");
        [[fallthrough]];
    // Curl fills the error buffer only when it has details, so the general text for the code
    // stands in when it is empty.
    default: throw Error(*failedAs, errorText[0] ? errorText : curl_easy_strerror(outcome.code));
    }
}

} // namespace

CurlHttpClient::CurlHttpClient()
{
    initialiseCurl();
}

Response CurlHttpClient::stream(const Request& request, const BodyHandler& handler, std::stop_token stop)
{
    // The list is checked and built before any connection is made, and it is kept in this scope
    // because curl uses it throughout the transfer.
    const HeaderList headers = headerListFor(request);
    if (stop.stop_requested())
        throw Error(Error::Kind::cancelled, "the request was cancelled");

    std::unique_ptr<CURL, EasyCleanup> easyHandle(curl_easy_init());
    if (!easyHandle)
        throw Error(Error::Kind::other, "could not prepare the transfer");
    CURL* easy = easyHandle.get();
    Transfer transfer(request, handler, stop, easy);
    char errorText[CURL_ERROR_SIZE] = {};
    const auto idleLimit = toClock(request.timeout);
    // The same time-out also limits connecting. It is at least 1 ms because curl takes 0 as its
    // own default, and the cap of a day, 86,400,000 ms, fits even a 32-bit long.
    const long timeoutMs = static_cast<long>(
        std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(idleLimit).count()));
    configure(easy, request, transfer, headers.get(), errorText, timeoutMs);

    const Outcome outcome = perform(easy, transfer, stop, idleLimit);
    throwIfFailed(outcome, transfer, request, errorText);
    transfer.finishBody();
    // The head is read again at the end from the curl handle and the collected headers. The body
    // is not part of this result; it went to the handlers.
    return transfer.head();
}

} // namespace tarvik::http
