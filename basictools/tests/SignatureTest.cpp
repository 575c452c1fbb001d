#include "CryptoHelpers.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ch = Quilvane::CryptoHelpers;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace
{
using Bytes = std::vector<unsigned char>;
using Parts = std::vector<std::string>;

std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

/** Keys and a signature made by the openssl command-line tool: the maker's
    side of the check. */
class SignatureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!testsupport::HaveTool("openssl"))
            return;
        sDir = testsupport::FreshScratchFolder("SignatureTest");
        const auto run = [](const std::string& command) {
            return RunCommand("cd " + ShellQuote(sDir) + " && " + command) == 0;
        };
        WriteFileBytes(sDir + "/signed.txt", "<preset name=\"Warm Pad\"/>" + std::string("pack=Factory;v=3"));
        sReady = run("openssl genrsa -out private.pem 2048") &&
                 run("openssl rsa -in private.pem -pubout -out public.pem") &&
                 run("openssl rsa -in private.pem -RSAPublicKey_out -out public-pkcs1.pem") &&
                 run("openssl genrsa -out other.pem 2048") &&
                 run("openssl rsa -in other.pem -pubout -out other-public.pem") &&
                 run("openssl ecparam -name prime256v1 -genkey -noout -out ec.pem") &&
                 run("openssl ec -in ec.pem -pubout -out ec-public.pem") &&
                 run("openssl dgst -sha1 -sign private.pem -out signature.bin signed.txt") &&
                 run("openssl base64 -A -in signature.bin -out signature.b64");
    }

    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("openssl");
        ASSERT_TRUE(sReady) << "openssl could not make the keys and signature";
    }

    static std::string File(const std::string& name) { return ReadFileBytes(sDir + "/" + name); }
    static Bytes Signature() { return ch::ToByteVector(File("signature.bin")); }

    // The two signed parts, signed by openssl as one file.
    static inline const Parts kParts = {"<preset name=\"Warm Pad\"/>", "pack=Factory;v=3"};
    static inline std::string sDir;
    static inline bool sReady = false;
};
} // namespace

TEST(CryptoHelpers, DecodesBothBase64Alphabets)
{
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"aGVsbG8=", "hello"},
        {"+/8=", "\xfb\xff"},
        {"-_8=", "\xfb\xff"},
        {"AAEC", std::string("\0\1\2", 3)},
        {"IAkK", " \t\n"},       // decoded white space is data, never skipped
        {"aGVs\nbG8=", "hello"}, // line breaks in the text are not data
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bytes, ch::DecodeBase64(c.text)) << c.text;
        std::istringstream in(c.text);
        EXPECT_EQ(c.bytes, ch::DecodeBase64(in)) << c.text;
    }
}

TEST(CryptoHelpers, MalformedBase64ReachesTheCallerInsteadOfAShortResult)
{
    for (const std::string text : {"aGV*bG8=", "@@@@", "aGVsbG8=!"})
        EXPECT_THROW(ch::DecodeBase64(text), std::exception) << text;
}

TEST(CryptoHelpers, ToByteVectorKeepsEveryByte)
{
    EXPECT_TRUE(ch::ToByteVector("").empty());
    const std::string all = AllByteValues();
    const Bytes bytes = ch::ToByteVector(all);
    ASSERT_EQ(all.size(), bytes.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ((unsigned char)all[i], bytes[i]);
}

TEST_F(SignatureTest, Base64OfOpensslDecodesInBothAlphabets)
{
    WriteFileBytes(sDir + "/all.bin", AllByteValues());
    ASSERT_EQ(0, RunCommand("openssl base64 -A -in " + ShellQuote(sDir + "/all.bin") + " -out " +
                            ShellQuote(sDir + "/all.b64")));
    std::string text = File("all.b64");
    EXPECT_EQ(AllByteValues(), ch::DecodeBase64(text));
    ASSERT_NE(std::string::npos, text.find_first_of("+/"));
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    EXPECT_EQ(AllByteValues(), ch::DecodeBase64(text));
}

TEST_F(SignatureTest, OpensslSignatureVerifiesOverTheConcatenatedParts)
{
    struct Case
    {
        const char* what;
        std::string keyFile;
        Parts parts;
        bool valid;
    };
    const std::string whole = kParts[0] + kParts[1];
    const Case cases[] = {
        {"the signed parts", "public.pem", kParts, true},
        {"the same key in PKCS #1 form", "public-pkcs1.pem", kParts, true},
        {"the same bytes as one part", "public.pem", {whole}, true},
        {"the same bytes cut elsewhere",
         "public.pem",
         {whole.substr(0, 3), whole.substr(3, 10), whole.substr(13)},
         true},
        {"the parts in the other order", "public.pem", {kParts[1], kParts[0]}, false},
        {"a part missing", "public.pem", {kParts[0]}, false},
        {"an empty part list", "public.pem", {}, false},
        {"another maker's key", "other-public.pem", kParts, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, ch::VerifyRsaSha1Signature(File(c.keyFile), c.parts, Signature())) << c.what;
}

TEST_F(SignatureTest, OneChangedByteOfDataOrSignatureFails)
{
    const std::string key = File("public.pem");
    const Bytes signature = Signature();
    ASSERT_EQ(256u, signature.size());
    for (size_t part = 0; part < kParts.size(); ++part)
        for (size_t at : {size_t(0), kParts[part].size() / 2, kParts[part].size() - 1})
        {
            Parts changed = kParts;
            changed[part][at] ^= 0x01;
            EXPECT_FALSE(ch::VerifyRsaSha1Signature(key, changed, signature)) << "part " << part << " byte " << at;
        }
    for (size_t at : {size_t(0), size_t(100), size_t(255)})
    {
        Bytes changed = signature;
        changed[at] ^= 0x80;
        EXPECT_FALSE(ch::VerifyRsaSha1Signature(key, kParts, changed)) << "signature byte " << at;
    }
}

TEST_F(SignatureTest, Base64SignatureInEitherAlphabetVerifies)
{
    std::string text = File("signature.b64");
    const std::string key = File("public-pkcs1.pem");
    EXPECT_TRUE(ch::VerifyRsaSha1Signature(key, kParts, ch::ToByteVector(ch::DecodeBase64(text))));
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    EXPECT_TRUE(ch::VerifyRsaSha1Signature(key, kParts, ch::ToByteVector(ch::DecodeBase64(text))));
}

TEST_F(SignatureTest, MalformedSignaturesGiveFalse)
{
    const std::string key = File("public.pem");
    const Bytes signature = Signature();
    const Bytes cases[] = {
        {},
        Bytes(signature.begin(), signature.end() - 1),
        [&] {
            Bytes longer = signature;
            longer.push_back(0);
            return longer;
        }(),
        Bytes(256, 0x00),
        Bytes(256, 0xFF),
        Bytes(1, 0x2A),
    };
    for (const Bytes& c : cases)
        EXPECT_FALSE(ch::VerifyRsaSha1Signature(key, kParts, c)) << c.size() << " bytes";
}

TEST_F(SignatureTest, MalformedKeysGiveFalseWithoutThrowing)
{
    const std::string key = File("public.pem");
    const size_t bodyStart = key.find('\n') + 1;
    const std::string cases[] = {
        "",
        "not a key at all",
        key.substr(0, key.size() / 2),                                 // cut short
        key.substr(0, bodyStart) + "AAAA" + key.substr(bodyStart + 4), // body altered
        key.substr(0, bodyStart) + "!!!!" + key.substr(bodyStart + 4), // not Base64
        "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n",      // empty body
        File("private.pem"),                                           // not a public key
        File("ec-public.pem"),                                         // not an RSA key
        std::string(key.size(), '\0'),
    };
    for (const std::string& c : cases)
    {
        bool valid = true;
        EXPECT_NO_THROW(valid = ch::VerifyRsaSha1Signature(c, kParts, Signature())) << c;
        EXPECT_FALSE(valid) << c;
    }
}
