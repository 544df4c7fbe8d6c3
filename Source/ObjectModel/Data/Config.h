// N::Config: the program settings, a tree of elements kept in three layers. The user layer
// ("Config.xml" in the user data folder) is the only one changed and saved; below it lie two
// read-only layers of the machine-wide folders, "CustomConfig.xml" and "Config.xml". A settings
// value is a property of a group element; a group is an element stored under its name, or an
// element of its parent's "Children" whose "Name" is that name.
#pragma once

#include "ObjectModel/Elements/Element.h"

namespace N {

class Config : public Element {
public:
    Config();
    Config(const Config&) = delete;
    // Saves pending changes of the user layer first.
    ~Config() override;

    // The user layer; with create, made on first use together with the two read-only layers.
    // Without create it is null until then. A user file that does not parse leaves the layer
    // empty and is renamed to "Config.xml.damaged", so no save replaces it.
    static Config* Get(bool create);
    // Deletes the three layers (the user layer saving pending changes); at application exit.
    static void ReleaseAll();
    // Saves the user layer when it is marked modified; the mark goes only once saving succeeded.
    static bool SaveIfModified();

    // Walks a path of groups in this layer, creating missing ones; empty later names are
    // skipped. Null when a step fails.
    Element* GetGroup(const UString& first, const UString& second);
    Element* GetGroup(const UString& first, const UString& second, const UString& third);
    // Walks a path without creating anything, in this layer, then the custom layer, then the
    // machine layer. A group found in a read-only layer is never saved.
    Element* FindElement(const UString& first, const UString& second = UString(),
        const UString& third = UString(), const UString& fourth = UString());
    using Element::FindElement;
    // The child group of this element, created with the flag.
    Element* GetChild(const UString& name, bool create);
    // One step of a walk: the parent's element value of that name, else the first element of its
    // "Children" named so, else (creating) a new plain element stored under the name.
    static Element* FindOrCreateChild(Element* parent, const UString& name, bool create);

    // Fills this layer from a settings file (merging into what it holds). False when the file
    // does not exist or does not parse. An empty file left by an interrupted save is replaced by
    // its "~" copy when that holds a whole document, and the layer is marked modified.
    bool Load(const UString& path);
    // Writes the user layer to its file through the "~" file, forced to disk and renamed over
    // it; the old file stays when any step fails. Read-only layers are never written.
    bool Save();
    // The user layer's settings file, <user data folder>/Config.xml.
    UString GetFilePath();

    // Code that changes a value of the user layer marks it directly after the change.
    void SetModified(bool modified = true) { m_modified = modified; }
    bool IsModified() const { return m_modified; }

private:
    UString m_filePath;
    bool m_modified = false;
};

} // namespace N
