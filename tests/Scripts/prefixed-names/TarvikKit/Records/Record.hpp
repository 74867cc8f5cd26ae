// A stand-in for the check of names: a record in the module's own namespace, under a plain name.
#pragma once

namespace TarvikKit {

struct Record {};

} // namespace TarvikKit
