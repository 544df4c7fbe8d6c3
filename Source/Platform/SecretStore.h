// SecretStore: the user's saved passwords and web tokens, kept in the desktop's Secret Service
// (libsecret, the default collection) under two attributes, the owner's id ("target") and the
// settings key ("key"). When no Secret Service answers (no session bus, no keyring daemon), they
// go to a file of their own in the user data folder instead, "Secrets", readable by the user only
// (0600) and replaced whole through a temporary file on every change. A secret never appears in
// a log line.
#pragma once

#include "Foundation/Text/UString.h"

class SecretStore {
public:
    enum Place { Nowhere, Service, File };

    // Stores the secret (an empty one removes the item). Where it went: Service, File, or
    // Nowhere when neither could take it. An item of the same name in the other place goes, so
    // a lookup never finds an older value.
    static Place Store(const UString& target, const UString& key, const UString& secret);
    // The stored secret; found tells whether there was one (an empty secret is never stored).
    static UString Lookup(const UString& target, const UString& key, bool* found = nullptr);
    // Removes the item from both places.
    static void Remove(const UString& target, const UString& key);

    // <user data folder>/Secrets.
    static UString GetFilePath();
    // Whether a Secret Service was reachable at the last call that tried it.
    static bool IsServiceAvailable();
};
