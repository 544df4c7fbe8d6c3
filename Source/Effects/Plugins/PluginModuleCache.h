// The module cache "VSTModules.xml": what the scans of every module found, so that a module is
// examined again only when its file changes. Root "Modules", one "Module" element per module in
// the form of the scan file (attributes "Path", "Modified", "Vendor"; "Info" children with
// "Name", "Description", "UID"); a module whose scan failed carries "Failed"="1" and no entries.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class wxXmlDocument;
class wxXmlNode;

struct PluginModuleRecord {
    struct Entry {
        UString name;
        UString description;
        uint32_t uid = 0;
    };
    UString path;
    int32_t modified = 0;
    bool failed = false;
    UString vendor;
    std::vector<Entry> entries;
};

namespace PluginModuleCache {

// Reads a "Module" element; false when it is not one or has no "Path".
bool ReadModule(const wxXmlNode* element, PluginModuleRecord& record);
// A new "Module" element for the record.
wxXmlNode* WriteModule(const PluginModuleRecord& record);

// The modules of a cache file's text. Anything that is not a well-formed "Modules" document reads
// as no modules; damaged "Module" elements are passed over.
std::vector<PluginModuleRecord> Parse(const void* bytes, size_t length);
std::vector<PluginModuleRecord> Read(const UString& path);
// The cache file's text for the modules.
std::string Format(const std::vector<PluginModuleRecord>& modules);
bool Write(const UString& path, const std::vector<PluginModuleRecord>& modules);

// Saves the document (indented by two blanks) through a temporary file in the target's folder
// that is forced to disk and renamed over the target: no one can plant a link in its place, and
// a failed save leaves the earlier file as it was.
bool SaveDocument(wxXmlDocument& document, const UString& path);

} // namespace PluginModuleCache
