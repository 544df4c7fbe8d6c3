// TargetSecrets: the saved passwords and tokens of a publish target. The values live in the
// SecretStore under the target's own id ("SecretId", made on the first write) and the settings
// key; the target element keeps only the marker kSecretMarker in their place, so that no saved
// file ("Publish.xml") holds them. Values saved by older versions are still read: the bracketed
// scrambled form, the bare scrambled form of "LSAT" and "LSRT", and plain text. The next write of
// such a key moves it into the store.
#pragma once

#include "Foundation/Text/UString.h"

namespace N {
class Element;
}

namespace TargetSecrets {

inline constexpr const char* kSecretMarker = "(stored secret)";

// The value of a secret key of the target; empty when it has none (or its stored item is gone).
UString Read(const N::Element* target, const char* key);
// Saves the value (empty: removes it and leaves the key empty). False when no store took it; the
// key is then left empty rather than holding the secret in the clear.
bool Write(N::Element* target, const char* key, const UString& value);
// The target's id in the store; with create, one is made and set when missing.
UString GetTargetId(N::Element* target, bool create);

} // namespace TargetSecrets
