// CWpxPackageWriter.h - the steps of CWpxPackage::Write: the content-types part, the
// relationships parts and the text of a relationship's target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ooxml/CWpxDomTree.h"
#include "package/CWpxPackage.h"

namespace ql {

// A part declared by a Default rather than an Override: its normalised content type is
// one of the picture types or the OLE object type.
bool IsDefaultedContentType(const CWpxPackagePart& part) noexcept;

// The Types tree with the fixed Defaults, one Default of "image/png" for each extra
// extension not listed yet, and "bin". With no parts, or with a tree given, out is
// released and nothing is built.
void BuildContentTypesXml(const CWpxPackage& package, std::shared_ptr<CWpxDomTree>& out);
// An Override for each part that is not defaulted, in creation order; with no parts the
// tree is released.
void AddContentTypeOverrides(const CWpxPackage& package, std::shared_ptr<CWpxDomTree>& tree);

// The Target text: an external target as written; an internal one relative to the
// source's folder when it lies inside it; spaces as "%20". Empty when the source has no
// folder, the target's mode is above 1 or the target mode is neither 0 nor 1.
std::u16string RelationshipTargetText(const CWpxUri& source, const CWpxUri& target, std::int32_t targetMode);
// Every occurrence of from, left to right, becomes to.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to);

// The relationships part of a list, as UTF-8; out stays empty for an empty list. A
// relationship whose target text comes out empty, or whose type is not in the table, is
// left out: it has nothing valid to write, and the others must not be lost with it.
// Throws CRIdOwner::ErrBadIDIndex for a relationship without its id slot.
void BuildRelationshipsXml(const std::vector<std::shared_ptr<CWpxPackageRelation>>& relationships, std::string& out);
// "_rels/.rels" and the relationships part of every part that has relationships. False
// when there are no package-level relationships, an entry cannot be made or added, or a
// part with relationships has no file name to name its relationships part after.
bool WriteRelationshipParts(CWpxPackage& package);

}  // namespace ql
