// What the program reports about the machine and the user: language, computer name, system
// version, new UUIDs and thread names. Backed by the environment, /etc/machine-info,
// os-release, libuuid and pthreads.
#pragma once

#include "Foundation/Text/UString.h"

// The user's first preferred language as a lower-case language tag ("de-de", "en"), taken from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order; computed once per process.
UString GetPreferredLanguage();
// The same lookup, uncached.
UString FindPreferredLanguage();
// A locale name ("pt_BR.UTF-8@euro") as a lower-case language tag ("pt-br"); empty for the
// "C" and "POSIX" locales and for empty text.
UString LanguageTagFromLocale(const char* locale);

// The computer's user-visible name (the pretty host name where the system has one, else the
// network host name), at most 256 bytes of UTF-8.
UString GetComputerName();
// The pretty host name recorded in a machine-info file; empty when there is none.
UString ReadPrettyHostName(const char* machineInfoPath);

// "Linux <distribution> <version>" of the running system, from os-release.
UString GetOSVersionString();
// The same text from one os-release file; "Linux Linux 0" when it cannot be read.
UString ReadOSVersionString(const char* osReleasePath);

// One value of a file of shell-style KEY=value lines (os-release, machine-info), with its
// quoting removed; empty when the file or the key is missing.
UString ReadKeyValueFile(const char* path, const char* key);

// A new random UUID in its 36-character text form (upper-case hexadecimal).
UString NewUUIDString();

// Names the calling thread for debuggers and crash reports; the system keeps the first 15
// bytes (cut at a character boundary).
void SetCurrentThreadName(const UString& name);
