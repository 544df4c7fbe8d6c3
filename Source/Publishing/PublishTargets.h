// PublishTargets: the publish targets file "Publish.xml" in the user data folder, a "Publish"
// element holding one "Target" element per target. Secrets are never in it: the target dialog
// stores them through TargetSecrets, which leaves only its marker in the element.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Element.h"

#include <vector>

namespace PublishTargets {

using TargetList = std::vector<N::Ref<N::Element>>;

// <user data folder>/Publish.xml.
UString GetFilePath();
// The targets of the file; empty when it is missing or does not parse.
TargetList Load(const UString& path);
// Writes the targets to a new file beside the path and renames it over the path, so a failed
// save leaves the old file. The "Destinations" lists and "Status" texts, which the dialog gets
// afresh from the host, are not written.
bool Save(const UString& path, const TargetList& targets);

} // namespace PublishTargets
