// DocumentPropertiesPart.h - the core, extended and custom document properties, and the
// producer version that a package written by this filter carries, from which the import
// sets the compatibility flags of that producer.
#pragma once

#include <string>

namespace ql {

class CWpxImporter;

// The version of "QM_WPX <version>" (the extended properties' Application), or of the bare
// version the settings carry (fromSettings). The first version known wins; a settings
// version older than 24.x.310 is ignored.
void ParseProducerVersion(CWpxImporter& importer, const std::u16string& text, bool fromSettings);

}  // namespace ql
