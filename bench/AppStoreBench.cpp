// Signing an App Store Connect token with credentials that have read their key, and with new ones
// that read it first, against one raw P-256 signature of the same bytes; and the dead control scan
// of a 20,000-line interface file against its two expressions run alone over the same text, and of
// a file of calls that never close.

#include "TarvikPlatform/Regex.hpp"
#include "TarvikUI/Publishing/ASCCredentials.hpp"
#include "TarvikUI/Publishing/DeadControlScan.hpp"

#include <benchmark/benchmark.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

constexpr const char* privateKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgt75DOT051sznqfm2
jG0BIJDWzH4saCwM9pXffzI5mLKhRANCAASkB4tbjKnLW9PVQaBmZbn0jKYP5Lc4
CX7sZxCul6fchYlayxgpJUtMTo9clgv0kx14E3pqXjRPe7D0CrucwDdA
-----END PRIVATE KEY-----
)";

constexpr const char* issuer = "69a6de70-03db-47e3-e053-5b8c7c11a4d1";

// Every token after the first of a credentials value: the key was read by the first.
void BM_SignToken(benchmark::State& state)
{
    const TarvikASCCredentials credentials("KEY123", issuer, privateKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikASCToken::sign(credentials, tarvik::Date::fromUnix(1700000000)));
}

// The first token of a credentials value, which reads the PEM.
void BM_SignTokenReadingTheKey(benchmark::State& state)
{
    for (auto _ : state) {
        const TarvikASCCredentials credentials("KEY123", issuer, privateKey);
        benchmark::DoNotOptimize(TarvikASCToken::sign(credentials, tarvik::Date::fromUnix(1700000000)));
    }
}

// The reference: one signature over the same signing input with a key read once, ahead.
void BM_RawP256Signature(benchmark::State& state)
{
    const std::string input = "eyJhbGciOiJFUzI1NiIsImtpZCI6IktFWTEyMyIsInR5cCI6IkpXVCJ9."
                              "eyJhdWQiOiJhcHBzdG9yZWNvbm5lY3QtdjEiLCJleHAiOjE3MDAwMDExNDAsImlhdCI6MTcwMDAw"
                              "MDAwMCwiaXNzIjoiNjlhNmRlNzAtMDNkYi00N2UzLWUwNTMtNWI4YzdjMTFhNGQxIn0";
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privateKey, -1), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    unsigned char signature[80];
    for (auto _ : state) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::size_t length = sizeof signature;
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size());
        benchmark::DoNotOptimize(signature);
    }
}

std::string swiftUIFile()
{
    std::string text;
    for (int line = 0; line < 20'000; line += 5) {
        text += "        TarvikRow(title: \"Row " + std::to_string(line) + "\", trailing: .chevron, action: { open(" +
                std::to_string(line) + ") })\n";
        text += "        // Settings for the section \"" + std::to_string(line) + "\"\n";
        text += "        Button(action: { save() }) { Text(\"Save\") }\n";
        text += "        Text(\"Tap\").onTapGesture { count += 1 }\n";
        text += "        func make() -> some View { EmptyView() }\n";
    }
    return text;
}

void BM_DeadControlScan(benchmark::State& state)
{
    const std::string text = swiftUIFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikDeadControlScan::scan(text, "Big.swift"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DeadControlExpressionsAlone(benchmark::State& state)
{
    const std::string text = swiftUIFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvik::text::Regex(R"(\baction:\s*\{\s*\})").allMatches(text));
        benchmark::DoNotOptimize(tarvik::text::Regex(R"(\.onTapGesture\s*\{\s*\})").allMatches(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// 100,000 calls left open: each would otherwise send a walk to the end of the text.
void BM_DeadControlScanUnclosedCalls(benchmark::State& state)
{
    std::string text;
    for (int call = 0; call < 100'000; ++call)
        text += "TarvikRow(\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(TarvikDeadControlScan::scan(text, "Open.swift"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_SignToken);
BENCHMARK(BM_SignTokenReadingTheKey);
BENCHMARK(BM_RawP256Signature);
BENCHMARK(BM_DeadControlScan);
BENCHMARK(BM_DeadControlExpressionsAlone);
BENCHMARK(BM_DeadControlScanUnclosedCalls);

BENCHMARK_MAIN();
