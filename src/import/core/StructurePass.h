// StructurePass.h - the first walk over a story: tables with their rows and cell ends,
// content controls and (in the main story) sections, recorded by DOM element so that the
// content pass knows them before it meets them. Writes no text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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

// One content control met by the structure pass; its properties are read by the content
// control import, which marks them finished.
struct SdtRecord {
  enum Level : std::uint32_t { kCell = 0, kRun = 1, kBlock = 2, kRow = 3 };
  SdtRecord* parent = nullptr;
  Parsers::Element* element = nullptr;         // the w:sdt
  Parsers::Element* contentElement = nullptr;  // its w:sdtContent
  std::uint32_t level = kBlock;
  std::uint32_t hostType = 102;  // 100 + level
  std::uint32_t depth = 0;
  std::uint32_t listIndex = 0;
  bool eligible = false;
  bool propertiesFinished = false;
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
  Parsers::Element* storyLastBlock = nullptr;
  Parsers::Element* mainStoryEnd = nullptr;
};

// Handlers of the structure pass.
void BodyStructureHandler(CWpxImporter& importer);
void BlockContentChildHandler(CWpxImporter& importer);
void BlockStructureHandler(CWpxImporter& importer);
void FinishStoryBody(CWpxImporter& importer);
// The properties of a content control: read by the content-control import; until it lands
// they are skipped and marked finished.
void FinishSdtProperties(CWpxImporter& importer);

}  // namespace ql
