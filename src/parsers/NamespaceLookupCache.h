// NamespaceLookupCache.h - remembered answers of Element::lookupNamespaceURI.
// A lookup walks up the tree to the nearest declaration; in a deep tree, asking at every level
// would cost depth squared. Answers are kept per thread for (element, prefix) and all dropped
// at once when any tree link or attribute list changes anywhere (a process-wide generation),
// so a kept answer is never stale. An answer points at the declaring attribute's value, which
// an in-place value change updates. Only a change after an answer was kept moves the generation:
// the many tree changes between lookups cost a load of a flag no one writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "parsers/NodeArena.h"

namespace Parsers {

class Element;

class NamespaceLookupCache {
public:
  // Called by every change that can move a declaration or change which one is nearest.
  // Costs one load unless some answer was kept since the last call that moved the generation.
  static void invalidate() noexcept {
    if (s_kept.load(std::memory_order_relaxed)) dropKept();
  }

  // The kept answer for element and prefix, or null.
  static const ArenaString* find(const Element* element, std::u16string_view prefix);
  // Keeps uri (which must outlive the next invalidate()) as the answer for element and prefix.
  static void store(const Element* element, std::u16string_view prefix, const ArenaString* uri);

private:
  static void dropKept() noexcept;

  // Set (before the answer goes in) by every store since the generation last moved.
  static inline std::atomic<bool> s_kept{false};
};

}  // namespace Parsers
