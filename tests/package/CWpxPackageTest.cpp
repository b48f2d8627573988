// CWpxPackageTest.cpp - the model of the package being written: parts, their trees and
// bytes, relationships and their ids.
#include "package/CWpxPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "package/generated/PackageTables.h"

namespace ql {
namespace {

// Builds small packages in memory and checks what parts and relationships accept, refuse and own.
// Refusals show as null pointers or false and must leave the object as it was, which the tests
// confirm by reading lists and sizes afterwards. The package is the owner throughout; the raw part
// and relationship pointers are used while it lives.
CWpxUri Name(const char16_t* text) { return CWpxUri(text, CWpxUri::kPartName); }

TEST(CWpxPackageTest, AddPartRefusesTypesOutsideTheTable) {
  auto package = CWpxPackage::Create();
  // The count is one past the last valid type; the refused part must not show up in Parts()
  // either.
  EXPECT_EQ(package->AddPart(Name(u"/a.xml"), kContentTypeCount), nullptr);
  CWpxPackagePart* last = package->AddPart(Name(u"/a.xml"), kContentTypeCount - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Package(), package.get());
  EXPECT_EQ(package->Parts().size(), 1u);
}

TEST(CWpxPackageTest, OnlyXmlContentTypesGetATreeOwnedByThePart) {
  auto package = CWpxPackage::Create();
  // All these parts share one name, since AddPart does not look for duplicates.
  for (std::uint32_t type = 0; type < kContentTypeCount; ++type) {
    CWpxPackagePart* part = package->AddPart(Name(u"/p.xml"), type);
    const bool xml = type == 8 || type == 15 || (type >= 19 && type <= 41);
    ASSERT_EQ(part->Tree() != nullptr, xml) << type;
    if (xml) {
      EXPECT_EQ(part->Tree()->Owner(), part);
    }
  }
}

TEST(CWpxPackageTest, RelationshipsValidateTheirArgumentsAndTakeNewIds) {
  auto package = CWpxPackage::Create();
  CWpxPackagePart* part = package->AddPart(Name(u"/word/document.xml"), kCt_documentMainXml);
  const CWpxUri target(u"/word/styles.xml", CWpxUri::kPartName);
  // Modes 2 and -2 and types 153 and -2 are refused, while -1 is accepted for both further down.
  EXPECT_EQ(part->AddRelationship(target, 2, kRel_styles, 0), nullptr);
  EXPECT_EQ(part->AddRelationship(target, -2, kRel_styles, 0), nullptr);
  EXPECT_EQ(part->AddRelationship(target, 1, 153, 0), nullptr);
  EXPECT_EQ(part->AddRelationship(target, 1, -2, 0), nullptr);
  EXPECT_EQ(package->AddRelationship(target, 0, 153), nullptr);
  EXPECT_TRUE(part->Relationships().empty());
  EXPECT_TRUE(package->Relationships().empty());

  CWpxPackageRelation* top = package->AddRelationship(target, 0, kRel_officeDocument);
  // An id of 0 asks for a new one from the counter, here the one after top's; the 7 on the next
  // line is kept as given.
  CWpxPackageRelation* fresh = part->AddRelationship(target, -1, -1, 0);
  CWpxPackageRelation* given = part->AddRelationship(target, 0, kRel_hyperlink, 7);
  ASSERT_TRUE(top && fresh && given);
  EXPECT_EQ(top->TargetMode(), CWpxPackageRelation::kInternal);
  EXPECT_EQ(top->Source().FullText(), u"/");
  EXPECT_EQ(top->Owner(), package.get());
  EXPECT_EQ(fresh->Source().FullText(), u"/word/document.xml");
  // The source is the part's name, yet the owner is the package, as for top.
  EXPECT_EQ(fresh->Owner(), package.get());
  EXPECT_EQ(fresh->Id(0), top->Id(0) + 1);
  EXPECT_EQ(given->Id(0), 7u);
  EXPECT_EQ(given->IdCount(), 1u);
  EXPECT_THROW(given->Id(1), CRIdOwner::ErrBadIDIndex);
}

TEST(CWpxPackagePartTest, SetDataCopiesOrBorrowsOnce) {
  auto package = CWpxPackage::Create();
  CWpxPackagePart* copied = package->AddPart(Name(u"/word/media/image1.png"), kCt_imagePng);
  std::uint8_t bytes[] = {1, 2, 3};
  // Null data or a zero size is refused and does not use up the one chance to set data.
  EXPECT_FALSE(copied->SetData(nullptr, 3, true));
  EXPECT_FALSE(copied->SetData(bytes, 0, true));
  ASSERT_TRUE(copied->SetData(bytes, 3, true));
  EXPECT_NE(copied->Data(), bytes);
  // Changing the source afterwards proves that the part holds its own copy.
  bytes[0] = 9;
  EXPECT_EQ(copied->Data()[0], 1);
  EXPECT_FALSE(copied->SetData(bytes, 3, false));
  EXPECT_EQ(copied->Size(), 3u);

  CWpxPackagePart* borrowed = package->AddPart(Name(u"/word/media/image2.png"), kCt_imagePng);
  // With false the part keeps the caller's pointer, so the bytes must outlive their use by the
  // part.
  ASSERT_TRUE(borrowed->SetData(bytes, 2, false));
  EXPECT_EQ(borrowed->Data(), bytes);
  EXPECT_EQ(borrowed->Size(), 2u);
}

TEST(CWpxPackagePartTest, TakeDataMovesTheStorage) {
  auto package = CWpxPackage::Create();
  CWpxPackagePart* part = package->AddPart(Name(u"/word/embeddings/oleObject1.bin"), kCt_oleObject);
  CSharedBuffer buffer;
  buffer.Assign("abcd", 4);
  // Noted before the move, to show below that the storage itself changed hands and was not copied.
  const std::uint8_t* storage = buffer.Data();
  ASSERT_TRUE(part->TakeData(buffer));
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(part->Data(), storage);
  EXPECT_EQ(part->Size(), 4u);
  CSharedBuffer other;
  other.Assign("x", 1);
  // A refused take leaves the buffer with its caller, still filled.
  EXPECT_FALSE(part->TakeData(other));
  EXPECT_EQ(other.Size(), 1u);
  EXPECT_EQ(std::memcmp(part->Data(), "abcd", 4), 0);
}

}  // namespace
}  // namespace ql
