// StoryRoot.h - the root element every story part shares: w, the further namespaces of
// drawings, extensions and this filter's own, and mc:Ignorable over the optional ones.
#pragma once

#include <cstdint>

namespace ql {

class CWpxDomTree;

void CreateStoryRoot(CWpxDomTree& tree, std::int32_t element);

}  // namespace ql
