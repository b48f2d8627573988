// StylesCorpusTest.cpp - the host style records and the run formats of every sound corpus
// file against an independent reader of the same styles (corpus_styles.py): the style list
// (kind, name, based-on and next by name) and face, size, bold and italic of the first
// printable ASCII character of each body paragraph outside tables.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/ImportEntry.h"
#include "support/CorpusManifest.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
namespace hs = hoststyle;

// Imports the corpus files marked ok, decodes their host streams and compares them with the text
// files a Python script writes for the same inputs. Import fills an Imported with style lines in
// the script's own format, the joined text of the blocks, and runs placed in that text. The test
// pairs paragraphs by visible text and checks the run over the first printable ASCII character.
// The script must run first, and its outputs are found by each file's index in the list. Only the
// style lists have a required match rate; format matches are counted and printed.
std::string Utf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t c = s[i];
    // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // The shift binds tighter than the or, so U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes
      // C3 A9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Reads four hex digits for each UTF-16 unit, low byte first, so "4100" is the letter A. One to
// three digits left over at the end are ignored.
std::u16string FromHex(const std::string& hex) {
  std::u16string out;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    const auto lo = std::stoul(hex.substr(i, 2), nullptr, 16), hi = std::stoul(hex.substr(i + 2, 2), nullptr, 16);
    out.push_back(static_cast<char16_t>(lo | hi << 8));
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream row(line);
  for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
  // getline yields nothing after a closing tab, so the empty last cell is added here; without it a
  // line whose last column is empty would come out one cell short and fail the count of 8 below.
  if (!line.empty() && line.back() == '\t') cells.emplace_back();
  return cells;
}

// A character run with its format already looked up. Positions count UTF-16 units in
// Imported::text, so runs of different blocks can be searched as one list. The height is negative,
// ten for each half point.
struct HostRun {
  std::uint32_t first = 0, count = 0;  // absolute, 0-based
  std::int16_t height = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::string face;
};

struct Imported {
  std::vector<std::string> styles;  // "S kind name based next"
  std::u16string text;
  std::vector<HostRun> runs;
};

// Each false return comes before anything is added to out, so a failed import leaves it as it was.
bool Import(const fs::path& file, Imported& out) {
  std::ifstream in(file, std::ios::binary);
  const ::test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::HostBlock block(bytes);
  std::uint64_t slot = 1800;
  if (ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0) != 0) return false;
  std::vector<std::uint8_t> stream = test::TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view);
  DocRecordView doc;
  if (!ValidateDocumentRecord(view.docRecord, &doc)) return false;
  struct Rec {
    std::uint16_t kind, based, next;
    std::u16string name;
  };
  std::vector<Rec> recs;
  std::span<const std::uint8_t> rest = doc.styles;
  for (std::uint32_t n = 0; n < doc.styleCount && rest.size() >= hs::kHeadSize; ++n) {
    const std::uint32_t size = le::U32(rest, 0);
    // The size moves the loop to the next record: one below the head size would land inside this
    // record, and one beyond the rest would make subspan go out of range.
    if (size < hs::kHeadSize || size > rest.size()) return false;
    Rec r{le::U16(rest, hs::kKind), le::U16(rest, hs::kBasedOn), le::U16(rest, hs::kNext), {}};
    // The name follows the head and ends at a zero unit or at the end of the record; the bounds
    // test stands first so that the read stays inside the record.
    for (std::size_t at = hs::kHeadSize; at + 2 <= size && le::U16(rest, at); at += 2) r.name.push_back(le::U16(rest, at));
    recs.push_back(r);
    rest = rest.subspan(size);
  }
  // Style numbers start at 1, and 0 or a number past the list gives an empty name. The lookup
  // waits until the records are all read, since a style may refer to a later one.
  const auto nameOf = [&](std::uint16_t n) { return n >= 1 && n <= recs.size() ? Utf8(recs[n - 1].name) : std::string(); };
  for (const Rec& r : recs)
    out.styles.push_back("S\t" + std::to_string(r.kind) + "\t" + Utf8(r.name) + "\t" + nameOf(r.based) + "\t" + nameOf(r.next));
  for (const auto& b : view.blocks.Views()) {
    const auto start = static_cast<std::uint32_t>(out.text.size());
    out.text += b->Text();
    const auto runs = b->Records(BlockSection::kCharRuns);
    const auto formats = b->Records(BlockSection::kCharFormats);
    for (std::size_t at = 0; at + blk::kCharRunSize <= runs.size(); at += blk::kCharRunSize) {
      HostRun run;
      const std::uint16_t format = le::U16(runs, at);
      // Run positions in a block start at 1: a run at 1 in a block whose text begins at 100 gets
      // position 100.
      run.first = start + le::U16(runs, at + 2) - 1;
      run.count = le::U16(runs, at + 4);
      const std::size_t f = std::size_t(format - 1) * blk::kCharFormatSize;
      // Format numbers start at 1 too. Zero needs its own test, because f then wraps round and f +
      // kCharFormatSize comes to 0, which the bounds test would accept.
      if (format == 0 || f + blk::kCharFormatSize > formats.size()) continue;
      run.height = static_cast<std::int16_t>(le::U16(formats, f));
      run.weight = le::U16(formats, f + 8);
      run.italic = formats[f + 10];
      for (std::size_t i = 18; i < blk::kCharFormatSize && formats[f + i]; ++i) run.face += static_cast<char>(formats[f + i]);
      out.runs.push_back(run);
    }
  }
  return true;
}

// The visible characters both readers keep: no controls but TAB, no object marks.
bool Kept(char16_t c) { return c == u'\t' || (c >= 0x20 && !(c >= 0xFDD0 && c <= 0xFDEF) && c != 0x2002); }

TEST(StylesCorpus, StyleListsAndRunFormatsMatchAnIndependentReader) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "no python3 for the independent reader";
  std::vector<fs::path> files;
  for (const auto& row : ::test::ReadCorpusManifest(corpus))
    if (row.Status() == "ok") files.push_back(corpus / row.Relative());
  const fs::path work = fs::temp_directory_path() / ("qm_corpus_styles_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(work);
  {
    // The inner block closes the list before the script starts; otherwise lines could still sit in
    // the stream's buffer.
    std::ofstream list(work / "list.txt");
    for (const fs::path& f : files) list << f.string() << "\n";
  }
  const std::string command = "python3 \"" + std::string(QM_SOURCE_DIR) + "/tests/import/corpus_styles.py\" \"" +
                              (work / "list.txt").string() + "\" \"" + work.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::size_t files_compared = 0, lists_matched = 0, paragraphs = 0, aligned = 0, matched = 0, theme_only = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string rel = files[i].lexically_relative(corpus).string();
    Imported imported;
    ASSERT_TRUE(Import(files[i], imported)) << rel;
    std::vector<std::string> expectedStyles, paragraphLines;
    std::ifstream in(work / (std::to_string(i) + ".txt"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("S\t", 0) == 0) expectedStyles.push_back(line);
      else if (line.rfind("P\t", 0) == 0) paragraphLines.push_back(line);
    }
    ++files_compared;
    if (expectedStyles == imported.styles) {
      ++lists_matched;
    } else {
      // Finds the first difference; k may equal the length of the shorter list, which is then
      // printed as "(end)".
      std::size_t k = 0;
      while (k < expectedStyles.size() && k < imported.styles.size() && expectedStyles[k] == imported.styles[k]) ++k;
      std::cout << "  style list differs: " << rel << " at " << k << ": expected \""
                << (k < expectedStyles.size() ? expectedStyles[k] : "(end)") << "\", got \""
                << (k < imported.styles.size() ? imported.styles[k] : "(end)") << "\"\n";
    }
    // Host paragraphs in order; each reader paragraph is looked for from the last one found.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hostParagraphs;
    // Runs one step past the text so that a last paragraph without a terminator is closed as well:
    // "ab\ncd" gives 0 to 2 and 3 to 5.
    for (std::uint32_t at = 0, start = 0; at <= imported.text.size(); ++at) {
      if (at == imported.text.size() || imported.text[at] == u'\n' || imported.text[at] == u'\0') {
        hostParagraphs.push_back({start, at});
        start = at + 1;
      }
    }
    std::size_t cursor = 0;
    for (const std::string& line : paragraphLines) {
      const auto cells = Split(line);
      if (cells.size() < 8) continue;
      ++paragraphs;
      std::u16string want;
      for (char16_t c : FromHex(cells[1]))
        if (Kept(c)) want.push_back(c);
      // The search covers at most 400 host paragraphs from the cursor, and the cursor moves only
      // on a find, so a paragraph missing on the host side does not throw off the ones after it.
      for (std::size_t h = cursor; h < hostParagraphs.size() && h < cursor + 400; ++h) {
        const auto [from, to] = hostParagraphs[h];
        std::u16string got;
        std::uint32_t firstAscii = 0xFFFFFFFFu;
        for (std::uint32_t k = from; k < to; ++k) {
          const char16_t c = imported.text[k];
          if (!Kept(c)) continue;
          if (firstAscii == 0xFFFFFFFFu && c >= u'!' && c <= u'~') firstAscii = k;
          got.push_back(c);
        }
        // Equal text without a printable ASCII character is passed over too, as there is no
        // position at which to compare formats.
        if (got != want || firstAscii == 0xFFFFFFFFu) continue;
        cursor = h + 1;
        ++aligned;
        const HostRun* run = nullptr;
        for (const HostRun& r : imported.runs)
          if (r.first <= firstAscii && firstAscii < r.first + r.count) run = &r;
        // The paragraph stays counted as aligned but not as matched.
        if (!run) break;
        // The host's 8-bit face: at most 31 characters, '?' for each unit beyond ASCII.
        std::string face;
        for (char16_t c : FromHex(cells[3]).substr(0, 31)) face += c < 0x80 ? static_cast<char>(c) : '?';
        if (face.empty()) face = "Times New Roman";
        // A height of -220 gives 22, the half points in which the reader states sizes.
        const int size = -run->height / 10;
        const bool sameFace = run->face == face;
        const bool same = sameFace && size == std::stoi(cells[4]) && (run->weight >= 700) == (cells[5] == "1") &&
                          (run->italic != 0) == (cells[6] == "1");
        if (same) {
          ++matched;
        } else {
          // True when the face alone differs and the reader marked it as a theme font. Such a
          // paragraph is still no match; it is only counted apart.
          const bool onlyThemeFace = !sameFace && cells[7] == "theme" && size == std::stoi(cells[4]) &&
                                     (run->weight >= 700) == (cells[5] == "1") && (run->italic != 0) == (cells[6] == "1");
          if (onlyThemeFace) ++theme_only;
          std::cout << "  run format differs" << (onlyThemeFace ? " (theme font)" : "") << ": " << rel << " \""
                    << Utf8(want.substr(0, 24)) << "\": expected " << face << " " << cells[4] << " b" << cells[5] << " i"
                    << cells[6] << ", got " << run->face << " " << size << " b" << (run->weight >= 700) << " i"
                    << int(run->italic != 0) << "\n";
        }
        // Whatever the comparison gave, a reader paragraph is compared with one host paragraph at
        // most.
        break;
      }
    }
  }
  fs::remove_all(work);
  std::cout << "  style lists match for " << lists_matched << " of " << files_compared << " files\n";
  std::cout << "  first-character formats match for " << matched << " of " << aligned << " aligned paragraphs ("
            << paragraphs << " read, " << theme_only << " differing only in a theme font's face)\n";
  ::testing::Test::RecordProperty("lists_matched", static_cast<int>(lists_matched));
  ::testing::Test::RecordProperty("paragraphs_matched", static_cast<int>(matched));
  // Guards the next line, which would hold for 0 of 0 files.
  EXPECT_GT(files_compared, 0u);
  // Whole-number form of 95 percent: of 40 files 38 must match, since 3800 >= 3800, while 37 give
  // only 3700.
  EXPECT_GE(lists_matched * 100, files_compared * 95);
}

}  // namespace
}  // namespace ql
