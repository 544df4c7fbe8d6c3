#include "Platform/SecretStore.h"
#include "Platform/DBusBus.h"

#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TextUtils.h"

#include <libsecret/secret.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const SecretSchema* GetSchema()
{
    static const SecretSchema schema = { "org.quillstone.Secret", SECRET_SCHEMA_NONE,
        {
            { "target", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "key", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    return &schema;
}

std::atomic<bool> g_serviceAvailable { false };
std::mutex g_fileLock;

// The outcome of one call to the Secret Service: false when none answered.
bool ServiceCallWorked(GError* error)
{
    if (!error) {
        g_serviceAvailable = true;
        return true;
    }
    // The error text may name the service or the bus; it never holds the secret.
    g_error_free(error);
    g_serviceAvailable = false;
    return false;
}

bool ServiceStore(const UString& target, const UString& key, const UString& secret)
{
    if (!SessionBusKnown())
        return false;
    GError* error = nullptr;
    const std::string label = std::string("Quillstone ") + key.c_str();
    secret_password_store_sync(GetSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
        "target", target.c_str(), "key", key.c_str(), nullptr);
    return ServiceCallWorked(error);
}

// Found: a value; not found: the service answered without one; failed: no service.
enum class LookupResult { Found, Missing, Failed };

LookupResult ServiceLookup(const UString& target, const UString& key, UString& secret)
{
    if (!SessionBusKnown())
        return LookupResult::Failed;
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(GetSchema(), nullptr, &error, "target", target.c_str(), "key",
        key.c_str(), nullptr);
    if (!ServiceCallWorked(error))
        return LookupResult::Failed;
    if (!value)
        return LookupResult::Missing;
    secret = UString(value);
    secret_password_free(value);
    return LookupResult::Found;
}

bool ServiceClear(const UString& target, const UString& key)
{
    if (!SessionBusKnown())
        return false;
    GError* error = nullptr;
    secret_password_clear_sync(GetSchema(), nullptr, &error, "target", target.c_str(), "key", key.c_str(), nullptr);
    return ServiceCallWorked(error);
}

using FileItems = std::map<std::pair<std::string, std::string>, std::string>;

// The file holds one item a line: target, key and secret, each percent-encoded, between blanks.
FileItems ReadFileItems()
{
    FileItems items;
    FILE* file = fopen(SecretStore::GetFilePath().c_str(), "rb");
    if (!file)
        return items;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    fclose(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos)
            continue;
        auto decode = [](const std::string& part) { return std::string(UrlDecode(UString(part.c_str())).c_str()); };
        items[{ decode(line.substr(0, a)), decode(line.substr(a + 1, b - a - 1)) }] = decode(line.substr(b + 1));
    }
    return items;
}

// Replaces the file through a temporary file of mode 0600 beside it; the old file stays when a
// step fails.
bool WriteFileItems(const FileItems& items)
{
    const std::string path = SecretStore::GetFilePath().c_str();
    if (items.empty())
        return unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string text;
    auto encode = [](const std::string& part) { return std::string(UrlEncode(UString(part.c_str())).c_str()); };
    for (const auto& [name, secret] : items)
        text += encode(name.first) + " " + encode(name.second) + " " + encode(secret) + "\n";
    std::string temporary = path + "~XXXXXX";
    const int fd = mkstemp(temporary.data()); // made with mode 0600
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

bool FileStore(const UString& target, const UString& key, const UString* secret)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    FileItems items = ReadFileItems();
    const std::pair<std::string, std::string> name { target.c_str(), key.c_str() };
    if (secret)
        items[name] = secret->c_str();
    else if (items.erase(name) == 0)
        return true;
    return WriteFileItems(items);
}

} // namespace

UString SecretStore::GetFilePath()
{
    return GetUserDataFolder(true) + "/Secrets";
}

bool SecretStore::IsServiceAvailable()
{
    return g_serviceAvailable;
}

SecretStore::Place SecretStore::Store(const UString& target, const UString& key, const UString& secret)
{
    if (secret.IsEmpty()) {
        Remove(target, key);
        return Nowhere;
    }
    if (ServiceStore(target, key, secret)) {
        FileStore(target, key, nullptr);
        return Service;
    }
    return FileStore(target, key, &secret) ? File : Nowhere;
}

UString SecretStore::Lookup(const UString& target, const UString& key, bool* found)
{
    UString secret;
    if (ServiceLookup(target, key, secret) == LookupResult::Found) {
        if (found)
            *found = true;
        return secret;
    }
    std::lock_guard<std::mutex> lock(g_fileLock);
    const FileItems items = ReadFileItems();
    const auto item = items.find({ target.c_str(), key.c_str() });
    if (found)
        *found = item != items.end();
    return item == items.end() ? UString() : UString(item->second.c_str());
}

void SecretStore::Remove(const UString& target, const UString& key)
{
    ServiceClear(target, key);
    FileStore(target, key, nullptr);
}
