#include "CryptoHelpers.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace Quilvane
{
namespace CryptoHelpers
{
namespace
{
struct EncodeContextFree
{
    void operator()(EVP_ENCODE_CTX* context) const { EVP_ENCODE_CTX_free(context); }
};
struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};

/** The RSA key of the selection in a PEM text; null when there is none. */
std::unique_ptr<EVP_PKEY, KeyFree> ReadRsaKey(const std::string& pem, int selection)
{
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", selection, nullptr, nullptr);
    if (decoder == nullptr)
        return nullptr;
    const bool decoded = OSSL_DECODER_from_bio(decoder, bio.get()) == 1;
    OSSL_DECODER_CTX_free(decoder);
    std::unique_ptr<EVP_PKEY, KeyFree> owned(key);
    return decoded ? std::move(owned) : nullptr;
}

/** The RSA public key of a PEM text ("PUBLIC KEY" or "RSA PUBLIC KEY"); null when there is none. */
std::unique_ptr<EVP_PKEY, KeyFree> ReadRsaPublicKey(const std::string& pem)
{
    if (pem.empty() || pem.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    return ReadRsaKey(pem, EVP_PKEY_PUBLIC_KEY);
}

/** The RSA key pair of a PEM private key text; null when there is none. */
std::unique_ptr<EVP_PKEY, KeyFree> ReadRsaPrivateKey(const std::string& pem)
{
    if (pem.empty() || pem.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    return ReadRsaKey(pem, EVP_PKEY_KEYPAIR);
}
} // namespace

bool DecodeStandardBase64(std::string_view text, std::string& bytes)
{
    const std::unique_ptr<EVP_ENCODE_CTX, EncodeContextFree> context(EVP_ENCODE_CTX_new());
    if (!context)
        return false;
    EVP_DecodeInit(context.get());
    // The decoder works through the text in pieces; each gives at most three
    // bytes for four characters (white space and line breaks give none).
    constexpr std::size_t kPiece = 4096;
    unsigned char out[kPiece / 4 * 3 + 3];
    for (std::size_t at = 0; at < text.size(); at += kPiece)
    {
        const std::size_t count = std::min(kPiece, text.size() - at);
        int written = 0;
        const int result =
            EVP_DecodeUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(text.data() + at),
                             static_cast<int>(count));
        bytes.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(std::max(written, 0)));
        if (result < 0)
            return false;
    }
    int written = 0;
    const int result = EVP_DecodeFinal(context.get(), out, &written);
    bytes.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(std::max(written, 0)));
    return result >= 0;
}

std::string EncodeBase64(const void* data, std::size_t size)
{
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    // EVP_EncodeBlock takes an int count: encode in pieces of whole groups.
    constexpr std::size_t kPiece = 3 * 1024 * 1024;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    for (std::size_t at = 0; at < size; at += kPiece)
    {
        const std::size_t count = std::min(kPiece, size - at);
        written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + written),
                                                            bytes + at, static_cast<int>(count)));
    }
    text.resize(written);
    return text;
}

std::string DecodeBase64(std::istream& input)
{
    std::string encoded;
    for (std::istreambuf_iterator<char> it(input), end; it != end; ++it)
    {
        const char c = *it;
        encoded += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    std::string bytes;
    // A decoding error reaches the caller instead of the bytes decoded so far.
    if (!DecodeStandardBase64(encoded, bytes))
        throw std::runtime_error("Malformed Base64 text");
    return bytes;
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
    // A bad key or signature is an answer, never an error.
    const std::unique_ptr<EVP_PKEY, KeyFree> key = ReadRsaPublicKey(publicKey);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    // RSA keys verify PKCS #1 v1.5 signatures unless told otherwise.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
        return false;
    for (const std::string& part : parts)
        if (EVP_DigestVerifyUpdate(context.get(), part.data(), part.size()) != 1)
            return false;
    return EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size()) == 1;
}

std::vector<unsigned char> SignRsaSha1(const std::string& privateKey, const std::string& text)
{
    const std::unique_ptr<EVP_PKEY, KeyFree> key = ReadRsaPrivateKey(privateKey);
    if (!key)
        return {};
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    std::size_t size = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSignUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestSignFinal(context.get(), nullptr, &size) != 1)
        return {};
    std::vector<unsigned char> signature(size);
    if (EVP_DigestSignFinal(context.get(), signature.data(), &size) != 1)
        return {};
    signature.resize(size);
    return signature;
}
} // namespace CryptoHelpers
} // namespace Quilvane
