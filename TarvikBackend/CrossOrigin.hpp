#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <string>

namespace tarvik::backend {

// Browsers may call this server from its own pages' origin and from no other site: a page
// elsewhere gets no answer it may read.

// The answer to an OPTIONS request: the methods and headers the PostgREST and sign-in clients
// send, for `ownOrigin` only.
ServerResponse preflightAnswer(const ServerRequest& request, const std::string& ownOrigin);

// The responder itself, or one that adds the headers letting a page of `ownOrigin` read the
// answer when the request came from there.
ResponderPointer answeringOrigin(const ServerRequest& request, ResponderPointer responder,
                                 const std::string& ownOrigin);

} // namespace tarvik::backend
