/*
 * Collects a streamed HTTP reply in memory and gives up, by throwing from the chunk handler, once
 * it would pass the size limit.
 */
#include "TarvikKit/Media/MediaTransport.hpp"

#include "TarvikPlatform/Http.hpp"

TarvikMediaReply TarvikMediaURLTransport::send(const tarvik::http::Request& request, std::stop_token stop) const
{
    TarvikMediaReply reply;
    tarvik::http::BodyHandler collect;
    collect.onChunk = [&reply](std::string_view chunk) {
        // The body never exceeds the limit, so this subtraction cannot wrap below zero; exactly 8
        // MiB is still accepted.
        if (chunk.size() > maxReplyBytes - reply.body.size())
            throw tarvik::http::Error(tarvik::http::Error::Kind::other,
                                      "The generator's answer was larger than 8 MiB, so it was not read.");
        reply.body.append(chunk);
    };
    reply.status = session->stream(request, collect, std::move(stop)).status;
    return reply;
}
