/*
 * Decides whether a package's bytes carry a valid Ed25519 signature. VerifyPackageFile maps the
 * file read-only and hands the mapping to VerifyEd25519Signature, which gets its key from
 * DecodeKey. Every failure, from a malformed key to a failed mapping, ends in the same false, so a
 * caller cannot tell a bad signature from an unreadable file.
 */
#include "App/Update/PackageSignature.h"

#include <wx/base64.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr size_t kRawKeySize = 32;
constexpr size_t kSignatureSize = 64;

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;

KeyPointer DecodeKey(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    size_t failedAt = 0;
    const wxMemoryBuffer bytes = wxBase64Decode(trimmed, wxBase64DecodeMode_Strict, &failedAt);
    if (bytes.GetDataLen() == 0)
        return nullptr;
    const auto* data = static_cast<const unsigned char*>(bytes.GetData());
    // The length alone picks the form: an Ed25519 key in DER takes 44 bytes, so it is never
    // mistaken for a raw one.
    if (bytes.GetDataLen() == kRawKeySize)
        return KeyPointer(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, data, kRawKeySize));
    const unsigned char* at = data;
    KeyPointer key(d2i_PUBKEY(nullptr, &at, long(bytes.GetDataLen())));
    // d2i_PUBKEY moves the pointer past what it parsed, so bytes trailing the key leave it short
    // of the end. Other key types, such as RSA, parse too and are refused by their id.
    if (!key || at != data + bytes.GetDataLen() || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

bool VerifyEd25519Signature(const void* data, size_t size, const std::string& signature, const wxString& publicKey)
{
    // The length must match exactly: 64 bytes plus a trailing newline make 65 and fail.
    if (signature.size() != kSignatureSize)
        return false;
    KeyPointer key = DecodeKey(publicKey);
    if (!key)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        return false;
    // Ed25519 signs the message itself, so it is checked in one call, without a digest.
    static const unsigned char empty = 0;
    const bool valid = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
               size ? static_cast<const unsigned char*>(data) : &empty, size)
            == 1;
    EVP_MD_CTX_free(context);
    return valid;
}

bool VerifyPackageFile(const std::string& path, const std::string& signature, const wxString& publicKey)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Asked of the open descriptor, not the path, so type and size belong to the file that is
    // mapped.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    const size_t size = size_t(info.st_size);
    // mmap refuses a zero length, so an empty file is verified without a mapping.
    if (size == 0) {
        close(fd);
        return VerifyEd25519Signature(nullptr, 0, signature, publicKey);
    }
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives its descriptor.
    close(fd);
    if (mapped == MAP_FAILED)
        return false;
    const bool valid = VerifyEd25519Signature(mapped, size, signature, publicKey);
    munmap(mapped, size);
    return valid;
}
