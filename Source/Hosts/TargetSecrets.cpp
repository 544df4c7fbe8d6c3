/*
 * Keeps each secret in the SecretStore and just a marker in the target element. Read starts from
 * the element's text, which decides between a store lookup and decoding the text itself. Write
 * fills the store first and sets the marker by its answer. The id under kIdKey joins element and
 * store, so a marked value can't be found without it.
 */
#include "Hosts/TargetSecrets.h"

#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Platform/SecretStore.h"

#include <wx/string.h>

#include <cstring>
#include <random>

namespace {

const char* const kIdKey = "SecretId";

UString GetText(const N::Element* target, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(target, UString(key)));
}

void SetText(N::Element* target, const char* key, const UString& text)
{
    N::Property value(text);
    N::Element::SetValue(target, UString(key), &value);
}

bool IsBareScrambledKey(const char* key)
{
    return strcmp(key, "LSAT") == 0 || strcmp(key, "LSRT") == 0;
}

} // namespace

UString TargetSecrets::GetTargetId(N::Element* target, bool create)
{
    UString id = GetText(target, kIdKey);
    if (!id.IsEmpty() || !create || !target)
        return id;
    // Four draws of eight hex digits each make a 32-character id.
    std::random_device device;
    wxString made;
    for (int i = 0; i < 4; ++i)
        made += wxString::Format("%08x", unsigned(device()));
    id = UString(made);
    SetText(target, kIdKey, id);
    return id;
}

UString TargetSecrets::Read(const N::Element* target, const char* key)
{
    const UString stored = GetText(target, key);
    if (stored.IsEmpty())
        return UString();
    if (stored == kSecretMarker) {
        const UString id = GetText(target, kIdKey);
        return id.IsEmpty() ? UString() : SecretStore::Lookup(id, UString(key));
    }
    // These two keys carry no brackets, so only the key's name tells that the text is scrambled.
    if (IsBareScrambledKey(key))
        return UnscrambleString(stored);
    return DecodeStoredValue(stored);
}

bool TargetSecrets::Write(N::Element* target, const char* key, const UString& value)
{
    if (!target)
        return false;
    if (value.IsEmpty()) {
        // Removing asks for an existing id only; clearing a secret must not give the target an id.
        const UString id = GetTargetId(target, false);
        if (!id.IsEmpty())
            SecretStore::Remove(id, UString(key));
        SetText(target, key, UString());
        return true;
    }
    const UString id = GetTargetId(target, true);
    const bool stored = SecretStore::Store(id, UString(key), value) != SecretStore::Nowhere;
    SetText(target, key, stored ? UString(kSecretMarker) : UString());
    return stored;
}
