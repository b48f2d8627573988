// NamespaceLookupCache.h - remembered answers of Element::lookupNamespaceURI.
// A lookup walks up the tree to the nearest declaration; in a deep tree, asking at every level
// would cost depth squared. Answers are kept per thread for (element, prefix) and all dropped
// at once when any tree link or attribute list changes anywhere (a process-wide generation),
// so a kept answer is never stale. An answer points at the declaring attribute's value, which
// an in-place value change updates.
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
  // Costs one load until some lookup has been cached.
  static void invalidate() noexcept {
    if (s_inUse.load(std::memory_order_relaxed)) s_generation.fetch_add(1, std::memory_order_relaxed);
  }

  // The kept answer for element and prefix, or null.
  static const ArenaString* find(const Element* element, std::u16string_view prefix);
  // Keeps uri (which must outlive the next invalidate()) as the answer for element and prefix.
  static void store(const Element* element, std::u16string_view prefix, const ArenaString* uri);

private:
  static inline std::atomic<bool> s_inUse{false};
  static inline std::atomic<std::uint64_t> s_generation{0};
};

}  // namespace Parsers
