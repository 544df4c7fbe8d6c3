#include "SystemInfo.h"

#include "Foundation/Text/TextUtils.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <uuid/uuid.h>

namespace {

// Cuts UTF-8 text to at most limit bytes without splitting a character.
std::string CutUtf8(std::string text, size_t limit)
{
    text.resize(Utf8CutLength(text.data(), text.size(), limit));
    return text;
}

// The value part of a KEY=value line: quotes removed, backslash escapes resolved.
std::string UnquoteValue(const char* value)
{
    while (*value == ' ' || *value == '\t')
        ++value;
    std::string result;
    char quote = 0;
    if (*value == '"' || *value == '\'')
        quote = *value++;
    for (; *value && *value != '\n' && *value != '\r'; ++value) {
        if (quote && *value == quote)
            break;
        if (!quote && (*value == ' ' || *value == '\t' || *value == '#'))
            break;
        if (*value == '\\' && quote != '\'' && value[1] && value[1] != '\n') {
            result += *++value;
            continue;
        }
        result += *value;
    }
    return result;
}

} // namespace

UString LanguageTagFromLocale(const char* locale)
{
    if (!locale)
        return UString();
    std::string tag;
    for (const char* p = locale; *p && *p != '.' && *p != '@'; ++p)
        tag += *p == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(*p)));
    if (tag == "c" || tag == "posix")
        return UString();
    return UString(tag.c_str());
}

UString FindPreferredLanguage()
{
    // LANGUAGE is a colon-separated list in order of preference.
    if (const char* list = getenv("LANGUAGE")) {
        std::string items(list);
        size_t start = 0;
        while (start <= items.size()) {
            size_t end = items.find(':', start);
            if (end == std::string::npos)
                end = items.size();
            UString tag = LanguageTagFromLocale(items.substr(start, end - start).c_str());
            if (!tag.IsEmpty())
                return tag;
            start = end + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        UString tag = LanguageTagFromLocale(getenv(name));
        if (!tag.IsEmpty())
            return tag;
    }
    return UString("en");
}

UString GetPreferredLanguage()
{
    static const UString language = FindPreferredLanguage();
    return language;
}

UString ReadKeyValueFile(const char* path, const char* key)
{
    FILE* file = fopen(path, "re");
    if (!file)
        return UString();
    std::string found;
    bool have = false;
    size_t keyLength = strlen(key);
    char line[4096];
    while (fgets(line, sizeof line, file)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (strncmp(p, key, keyLength) == 0 && p[keyLength] == '=') {
            // A later assignment wins, as when the file is sourced by a shell.
            found = UnquoteValue(p + keyLength + 1);
            have = true;
        }
    }
    fclose(file);
    return have ? UString(found.c_str()) : UString();
}

UString ReadPrettyHostName(const char* machineInfoPath)
{
    return ReadKeyValueFile(machineInfoPath, "PRETTY_HOSTNAME");
}

UString GetComputerName()
{
    std::string name = ReadPrettyHostName("/etc/machine-info").c_str();
    if (name.empty()) {
        char host[257] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            name = host;
    }
    return UString(CutUtf8(name, 256).c_str());
}

UString ReadOSVersionString(const char* osReleasePath)
{
    // os-release gives NAME "Linux" when the distribution names itself nowhere; rolling
    // distributions carry a BUILD_ID instead of a VERSION_ID.
    UString name = ReadKeyValueFile(osReleasePath, "NAME");
    if (name.IsEmpty())
        name = "Linux";
    UString version = ReadKeyValueFile(osReleasePath, "VERSION_ID");
    if (version.IsEmpty())
        version = ReadKeyValueFile(osReleasePath, "BUILD_ID");
    if (version.IsEmpty())
        version = "0";
    return UString("Linux ") + name + " " + version;
}

UString GetOSVersionString()
{
    if (access("/etc/os-release", R_OK) == 0)
        return ReadOSVersionString("/etc/os-release");
    return ReadOSVersionString("/usr/lib/os-release");
}

UString NewUUIDString()
{
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return UString(text, 36);
}

void SetCurrentThreadName(const UString& name)
{
    // The kernel keeps 16 bytes including the terminator.
    std::string cut = CutUtf8(name.c_str(), 15);
    pthread_setname_np(pthread_self(), cut.c_str());
}
