#include "CryptoHelpers.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Crypto/RSADigestEngine.h>
#include <Poco/Crypto/RSAKey.h>

#include <istream>
#include <iterator>
#include <sstream>

namespace Quilvane
{
namespace CryptoHelpers
{
std::string DecodeBase64(std::istream& input)
{
    std::string encoded;
    for (std::istreambuf_iterator<char> it(input), end; it != end; ++it)
    {
        const char c = *it;
        encoded += c == '-' ? '+' : c == '_' ? '/' : c;
    }

    std::istringstream encodedStream(encoded);
    Poco::Base64Decoder decoder(encodedStream);
    // Read the decoder's buffer directly: every decoded byte counts, white
    // space included, and a decoding error reaches the caller (formatted
    // extraction would swallow it and hand back the bytes decoded so far).
    return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
}

std::string DecodeBase64(const std::string& text)
{
    std::istringstream input(text);
    return DecodeBase64(input);
}

std::vector<unsigned char> ToByteVector(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

bool VerifyRsaSha1Signature(const std::string& publicKey, const std::vector<std::string>& parts,
                            const std::vector<unsigned char>& signature)
{
    if (signature.empty())
        return false;
    // std::exception covers Poco's exceptions and anything else a malformed
    // key could raise: a bad key or signature is an answer, never an error.
    try
    {
        std::istringstream keyStream(publicKey);
        const Poco::Crypto::RSAKey key(&keyStream, nullptr, "");
        Poco::Crypto::RSADigestEngine engine(key, "SHA1");
        for (const std::string& part : parts)
            engine.update(part.data(), part.size());
        return engine.verify(signature);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace CryptoHelpers
} // namespace Quilvane
