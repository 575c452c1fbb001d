#pragma once
// Helpers that check a preset file was signed by the maker: Base64 decoding
// in either alphabet and RSA-SHA1 signature verification (on OpenSSL's
// libcrypto); and the Base64 text of data blocks.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane
{
namespace CryptoHelpers
{
/** Decodes standard Base64 text (white space and line breaks in the text are
    skipped) and appends the bytes; false at the first fault, with the bytes
    decoded before it appended. */
bool DecodeStandardBase64(std::string_view text, std::string& bytes);
/** Standard Base64 of the bytes, padded, on one line. */
std::string EncodeBase64(const void* data, std::size_t size);

/** Decodes Base64 text in the standard or the URL-safe alphabet ("-" and "_"
    stand for "+" and "/"). Malformed text throws std::runtime_error. */
std::string DecodeBase64(std::istream& input);
/** DecodeBase64 of a string. */
std::string DecodeBase64(const std::string& text);

/** The string's bytes, in order. */
std::vector<unsigned char> ToByteVector(const std::string& text);

/** True only when the signature is a valid RSA PKCS #1 v1.5 signature, by the
    PEM public key, of the SHA-1 digest of the parts concatenated in order.
    A bad key, an empty or malformed signature and a mismatch all give false. */
bool VerifyRsaSha1Signature(const std::string& publicKey, const std::vector<std::string>& parts,
                            const std::vector<unsigned char>& signature);
/** The RSA PKCS #1 v1.5 signature, by the PEM private key, of the SHA-1 digest of the text;
    empty when the key cannot be read or signing fails. */
std::vector<unsigned char> SignRsaSha1(const std::string& privateKey, const std::string& text);
} // namespace CryptoHelpers
} // namespace Quilvane
