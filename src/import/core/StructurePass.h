// StructurePass.h - the first walk over a story: tables with their rows and cell ends,
// content controls and (in the main story) sections, recorded by DOM element so that the
// content pass knows them before it meets them. Writes no text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "import/core/SdtRecord.h"

namespace Parsers {
class Element;
}  // namespace Parsers

namespace ql {

class CWpxImporter;

struct RowGroup {
  std::uint32_t firstRow = 0;
  std::uint32_t lastRow = 0;
  std::uint32_t cellsPerRow = 0;
  bool operator==(const RowGroup&) const = default;
};

struct TableInfo {
  std::vector<RowGroup> rowGroups;
  std::vector<Parsers::Element*> cellEnds;  // the last block element of each cell
  Parsers::Element* table = nullptr;
  Parsers::Element* parentTable = nullptr;  // null for a table that is not nested
  std::uint32_t level = 0;                  // 1 for a table that is not nested
  std::uint32_t rowCount = 0;
  std::uint32_t cellCount = 0;              // in the current row
};

// What the structure pass keeps in the importer.
struct StructureState {
  std::vector<TableInfo> tables;  // document order
  std::size_t nextTable = 0;      // the first record the content pass has not taken
  std::uint32_t tableDepth = 0;
  std::size_t innermostTable = 0;  // index into tables, valid while tableDepth > 0
  std::vector<std::unique_ptr<SdtRecord>> sdts;  // document order
  std::vector<SdtRecord*> sdtByDepth;           // the open record of each depth
  SdtRecord* currentSdt = nullptr;
  std::uint32_t sdtDepth = 0;
  ContentControlState controls;  // the content pass's, over the same records
  // The controls of the import's ended stories by disposition, for the corpus figures.
  std::array<std::uint32_t, 6> dispositionTally{};
  Parsers::Element* storyLastBlock = nullptr;
  Parsers::Element* mainStoryEnd = nullptr;
};

// Handlers of the structure pass.
void BodyStructureHandler(CWpxImporter& importer);
void BlockContentChildHandler(CWpxImporter& importer);
void BlockStructureHandler(CWpxImporter& importer);
void FinishStoryBody(CWpxImporter& importer);

}  // namespace ql
