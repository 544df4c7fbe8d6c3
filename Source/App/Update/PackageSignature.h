// Checking a downloaded update package against its detached Ed25519 signature (64 bytes, as
// "openssl pkeyutl -sign -rawin" writes it) with the update signing key of the settings, through
// OpenSSL's EVP interface. The package is checked as it lies on disk at the moment of the call.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

// Whether the signature is a valid one of the bytes under the key. The key is base64 text of
// either the raw 32-byte public key or its DER SubjectPublicKeyInfo form ("openssl pkey -pubout
// -outform DER"); any other key is no key, and nothing verifies.
bool VerifyEd25519Signature(const void* data, size_t size, const std::string& signature, const wxString& publicKey);

// The same for the contents of a file, opened without following a symbolic link; false when it
// is no regular file or cannot be read.
bool VerifyPackageFile(const std::string& path, const std::string& signature, const wxString& publicKey);
