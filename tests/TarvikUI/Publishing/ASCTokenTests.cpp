#include "AppStoreFake.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ascTokenTests {

using tarvik::testing::ascKeyPKCS8;
using tarvik::testing::ascKeySEC1;

namespace {

std::vector<std::string> parts(const std::string& token)
{
    std::vector<std::string> found;
    std::size_t start = 0;
    for (auto dot = token.find('.'); dot != std::string::npos; dot = token.find('.', start)) {
        found.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
    found.push_back(token.substr(start));
    return found;
}

const tarvik::Date whenSigned = tarvik::Date::fromUnix(1700000000.7);

} // namespace

TEST(ASCToken, HeaderAndClaimsAreTheExactSortedCompactJSON)
{
    const auto team = parts(TarvikASCToken::sign(TarvikASCCredentials("ABC", "X", ascKeyPKCS8), whenSigned));
    ASSERT_EQ(team.size(), 3u);
    EXPECT_EQ(team[0], "eyJhbGciOiJFUzI1NiIsImtpZCI6IkFCQyIsInR5cCI6IkpXVCJ9");
    EXPECT_EQ(team[1],
              "eyJhdWQiOiJhcHBzdG9yZWNvbm5lY3QtdjEiLCJleHAiOjE3MDAwMDExNDAsImlhdCI6MTcwMDAwMDAwMCwiaXNzIjoiWCJ9");
    const auto signature = tarvik::base64UrlDecode(team[2]);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->size(), 64u);
    for (const auto& part : team)
        EXPECT_EQ(part.find_first_of("+/="), std::string::npos) << part;

    // An issuer of blanks is an individual key: "sub" in place of "iss".
    TarvikASCCredentials individual("ABC", "", ascKeySEC1);
    individual.issuerID = "  \t";
    EXPECT_TRUE(individual.isIndividual());
    const auto claims = tarvik::base64UrlDecode(parts(TarvikASCToken::sign(individual, whenSigned))[1]);
    EXPECT_EQ(std::string(claims->begin(), claims->end()),
              R"({"aud":"appstoreconnect-v1","exp":1700001140,"iat":1700000000,"sub":"user"})");
    individual.issuerID = "\n";
    EXPECT_FALSE(individual.isIndividual());
}

TEST(ASCToken, TheKeyIsReadOnceButNeverOutlivesItsText)
{
    TarvikASCCredentials credentials("ABC", "X", ascKeyPKCS8);
    const TarvikASCCredentials copy = credentials;
    EXPECT_NO_THROW(TarvikASCToken::sign(credentials, whenSigned));
    // A text changed after the key was read is read again, not signed for with the old key.
    credentials.privateKeyPEM = tarvik::testing::ascPublicKey;
    EXPECT_EQ(tarvik::testing::errorOf<TarvikASCError>([&] { TarvikASCToken::sign(credentials, whenSigned); }),
              TarvikASCError::badPrivateKey());
    // A copy made earlier shares what was read yet signs with its own text.
    EXPECT_NO_THROW(TarvikASCToken::sign(copy, whenSigned));
    EXPECT_EQ(copy, TarvikASCCredentials("ABC", "X", ascKeyPKCS8));
}

TEST(ASCToken, OthersVerifyTheSignature)
{
    tarvik::testing::TempFolder folder;
    const std::string token = TarvikASCToken::sign(TarvikASCCredentials("ABC", "X", std::string("\n\n") + ascKeyPKCS8),
                                                   whenSigned);
    std::ofstream(folder.path() / "public.pem") << tarvik::testing::ascPublicKey;

    const auto run = [&](std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt) {
        tarvik::Process::Options options;
        options.arguments = std::move(arguments);
        options.environment = {{"PATH", "/usr/bin:/bin"}};
        options.workingDirectory = folder.path();
        options.input = std::move(input);
        options.timeout = std::chrono::seconds(60);
        return tarvik::Process::run(options);
    };
    const auto pyjwt = run({"/usr/bin/python3", "-c",
                            "import jwt,sys\n"
                            "print(jwt.decode(sys.stdin.read(), open('public.pem').read(), algorithms=['ES256'],"
                            " audience='appstoreconnect-v1', options={'verify_exp': False})['iss'])"},
                           token);
    EXPECT_EQ(pyjwt.exitCode, 0) << pyjwt.output;
    EXPECT_EQ(pyjwt.output, "X\n");

    // openssl takes the DER form, so the raw r and s go back into it first.
    const auto cut = token.rfind('.');
    const auto raw = *tarvik::base64UrlDecode(token.substr(cut + 1));
    std::ofstream(folder.path() / "input") << token.substr(0, cut);
    const auto derOf = [](std::span<const std::uint8_t> half) {
        std::string integer(half.begin(), half.end());
        while (integer.size() > 1 && integer[0] == 0 && !(static_cast<unsigned char>(integer[1]) & 0x80))
            integer.erase(0, 1);
        if (static_cast<unsigned char>(integer[0]) & 0x80)
            integer.insert(0, 1, '\0');
        return std::string{'\x02', static_cast<char>(integer.size())} + integer;
    };
    const std::string body = derOf(std::span(raw).first(32)) + derOf(std::span(raw).subspan(32));
    std::ofstream(folder.path() / "signature", std::ios::binary) << '\x30' << static_cast<char>(body.size()) << body;
    const auto openssl = run(
        {"openssl", "dgst", "-sha256", "-verify", "public.pem", "-signature", "signature", "input"});
    EXPECT_EQ(openssl.exitCode, 0) << openssl.output;
}

TEST(ASCToken, KeysThatAreNotP256PrivateKeysFailBeforeAnything)
{
    const std::string rsa = R"(-----BEGIN PRIVATE KEY-----
MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAwggJcAgEAAoGBAN2olW3iBleY648M
IhuKAhmFXCbZAN9Ene1SlFUsUdignowE05+CsQwfra+hxi9XnWiG+/HSqzPm7FCU
AIIBvnhoxMPgL2uNniHaFHpHkzcIJbSboibMB9DPzha2Dq+RCSUqlujUZw6Z6m48
PRXPGD7wH078M3siqyBr+FFvl+2hAgMBAAECgYEAyvY3xYLl/cW3Q6d/f6nx3D6B
r8yaANZKqWkpC4hmdS41ns44nGFGDmzfU+eUmfrm1jRrc/VL8F1tWyb6BBDmvpMg
yJXaVpXLHub4FKhjE+QY4do8Q/S66IsPHKUArPndHA8yKb9P0Sizkgunu+2EwHN7
GC1zirUE4WQtqPGTMMECQQD/NBgqSevpfkNDYZUaDACNuG1vycm9KsHmbYzECKnm
6MfBJfm+W4qSmWlkN2qEgtfFUVYf3F+iOAHEKa5j8QsZAkEA3lmv6Ow5aLEDiU21
/3Oy5WpfgRJD9gb7zMq7/EPPtJ7YKUZfPOkMal7Zt7U7Dix8BddlsGFLRTRyH9PN
cuXPyQJAFZGulSxoPvTH9JLzyh7HkTLMNQ2F+nH5r2ME6bCdw4FbGKz//aG5BYjn
ymuQmiCA4hFsyQaUIp6/L3giYBoISQJAEt7VuRTjQmlTfYGk4os1MZc3h8K/FdA9
6oGCNsSiihe5DLe2OXsl3Jk0LQ0qd+d6lxxSuwdm1fa/gMf+9bNfUQJANPnS50d6
107992hlp/atbCeJ00PHQ6YQAaB+8UuU+h1W2Z4jLFZup4ckq1PLaEI0tNOFXNl6
6rt3/ComBvmEog==
-----END PRIVATE KEY-----
)";
    const std::string p384 = R"(-----BEGIN PRIVATE KEY-----
MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDDQImWte2bsLR6iA4lF
LgKm4VbSgM6hRMJ9CzPOXWa47zrE0ty+grfzj5qndMSJIm6hZANiAAQ89NJd3IXy
K9PdLGO8eT5or6cGwHQSZlWPKQ6g+Di3ggFpnNzPHW/23ODoN1vhmCeIeoE9RJU3
Ask6Zrq2zfFdU7ZhWvHx0wSuNLPNRDRoYChkxPI1y83aiW3T96zR4Dc=
-----END PRIVATE KEY-----
)";
    const std::string encrypted = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIHsMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAhomYOSaP5TaQICCAAw
DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEEOEDekCzErr/t3otKpMdwD8EgZDf
DR2WtPlxCxCG59mdM19q4ccMr6tEN32GyH7C0zbPUBAav77mZZ5/K8YPeXlf5lcN
fd6g+bE9DhRZBePsScP9N7O0keYJ65caDKRhO6NgX7aVuyayDro0OZj1Wj87R3Pk
WMdAMMr6p1zepHKp9wBYgH1cPvL5rRnxKaD5Ig/4+nVqqZ8jzYFgJLtcNX9z9PU=
-----END ENCRYPTED PRIVATE KEY-----
)";
    std::string damaged = ascKeyPKCS8;
    damaged.replace(damaged.find("MIGH"), 4, "M*GH");
    std::string oversized = std::string(17 * 1024, ' ') + ascKeyPKCS8;
    oversized[0] = '#';
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RSA", rsa},
        {"P-384", p384},
        {"public key", tarvik::testing::ascPublicKey},
        {"damaged Base64", damaged},
        {"encrypted", encrypted},
        {"17 KiB", oversized},
        {"empty", ""},
    };
    tarvik::testing::AppStoreFake fake;
    for (const auto& [name, key] : cases) {
        const std::string& pem = key;
        const auto error = tarvik::testing::errorOf<TarvikASCError>(
            [&] { TarvikASCClient(TarvikASCCredentials("ABC", "X", pem), fake.client().session).apps(); });
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(*error, TarvikASCError::badPrivateKey()) << name;
    }
    EXPECT_TRUE(fake.server.requests().empty());
}

TEST(ASCCredentials, KeptInTheKeychainReadBackAndForgotten)
{
    tarvik::testing::AppStoreFake fake;
    const TarvikASCCredentials typed("  ABC\n", "\tTEAM \n", "\n" + std::string(ascKeyPKCS8));
    EXPECT_EQ(typed.keyID, "ABC");
    EXPECT_EQ(typed.issuerID, "TEAM");
    EXPECT_EQ(typed.privateKeyPEM, "\n" + std::string(ascKeyPKCS8));
    EXPECT_EQ(TarvikASCCredentials::stored(), std::nullopt);
    typed.store();
    EXPECT_EQ(TarvikASCCredentials::stored(), typed);

    // An individual key keeps no issuer item, and reads back with an empty issuer.
    TarvikASCCredentials("ABC", "", ascKeySEC1).store();
    EXPECT_EQ(TarvikKeychain::get("asc.issuerID"), std::nullopt);
    EXPECT_EQ(TarvikASCCredentials::stored(), TarvikASCCredentials("ABC", "", ascKeySEC1));

    EXPECT_EQ(TarvikASCCredentials::storedKey(), (TarvikASCStoredKey{"ABC", ""}));
    TarvikKeychain::remove("asc.privateKey");
    EXPECT_EQ(TarvikASCCredentials::stored(), std::nullopt);
    EXPECT_EQ(TarvikASCCredentials::storedKey(), std::nullopt);
    typed.store();
    TarvikASCCredentials::forget();
    EXPECT_EQ(TarvikASCCredentials::stored(), std::nullopt);
    EXPECT_EQ(tarvik::testing::errorOf<TarvikASCError>([] { TarvikASCClient::fromStored(); }),
              TarvikASCError::noCredentials());
}

} // namespace ascTokenTests
