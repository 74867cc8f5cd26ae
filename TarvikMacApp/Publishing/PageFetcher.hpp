#pragma once

#include "TarvikEngine/Web.hpp"
#include "TarvikUI/Publishing/ReviewFacts.hpp"

// The interface's page fetches over the address-checked web fetcher: every address, redirect and
// connection must be public (as `policy` judges; tests widen it to reach loopback), and the
// transfer stops at the byte limit.
TarvikPageFetch::Fetcher tarvikPageFetcher(TarvikWeb::AddressPolicy policy = {});
