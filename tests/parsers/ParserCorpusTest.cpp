// ParserCorpusTest.cpp - every XML part of every `ok` corpus file parses, and its serialized
// DOM is XML that an independent parser (xmllint) accepts with the element count of the
// original part.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frame/CodePages.h"
#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace Parsers {
namespace {

namespace fs = std::filesystem;

// Extracts every .xml and .rels entry of the `ok` packages as part-N.xml, listing N, package
// and entry name per line of index.tsv.
constexpr const char* kExtract = R"PY(
import csv, os, sys, zipfile
corpus, out = sys.argv[1], sys.argv[2]
rows = [r for r in csv.DictReader(open(os.path.join(corpus, 'manifest.tsv'), newline=''), delimiter='\t')]
n = 0
with open(os.path.join(out, 'index.tsv'), 'w') as index:
    for r in rows:
        if r['status'] != 'ok':
            continue
        package = os.path.join(corpus, r['source'], r['path'])
        with zipfile.ZipFile(package) as z:
            for name in z.namelist():
                if not (name.endswith('.xml') or name.endswith('.rels')):
                    continue
                with open(os.path.join(out, 'part-%d.xml' % n), 'wb') as f:
                    f.write(z.read(name))
                index.write('%d\t%s\t%s\n' % (n, package, name))
                n += 1
)PY";

// Counts the elements of part-N.xml and out-N.xml with xmllint, -1 where it rejects the file.
constexpr const char* kCount = R"PY(
import os, subprocess, sys
from concurrent.futures import ThreadPoolExecutor
out, total = sys.argv[1], int(sys.argv[2])
def count(path):
    r = subprocess.run(['xmllint', '--nonet', '--xpath', 'count(//*)', path], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 and r.stdout.strip().isdigit() else '-1'
def row(n):
    return '%d %s %s' % (n, count(os.path.join(out, 'part-%d.xml' % n)), count(os.path.join(out, 'out-%d.xml' % n)))
with ThreadPoolExecutor(max_workers=8) as pool:
    lines = list(pool.map(row, range(total)))
with open(os.path.join(out, 'counts.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
)PY";

// A file that cannot be opened gives an empty string, not an error, because the iterator over a
// failed stream equals the end iterator at once. Binary mode keeps CR LF pairs as they are stored.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The shell gets args as they stand, so callers put the quotes round their paths. A script that
// ends in an uncaught exception exits non-zero and gives false.
bool RunPython(const fs::path& dir, const char* name, const char* script, const std::string& args) {
  const fs::path file = dir / name;
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before python3 opens it.
  std::ofstream(file) << script;
  const std::string command = "python3 '" + file.string() + "' " + args;
  return std::system(command.c_str()) == 0;
}

std::size_t CountElements(const Node& root) {
  std::size_t count = 0;
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->nodeType() == NodeType::Element) ++count;
    for (const Node* c = n->firstChild(); c != nullptr; c = c->nextSibling()) stack.push_back(c);
  }
  return count;
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("qm-parser-corpus-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + std::to_string(std::rand()));
    fs::create_directories(path);
  }
  // Runs also when a failed ASSERT returns from the test early.
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, which inside a
    // destructor would end the program.
    fs::remove_all(path, ec);
  }
};

// Three counts must agree for a part: xmllint's for the original, xmllint's for the written file
// and the DOM's own. If only the written count is off, look at the serializer; if the DOM count is
// off too, at the parser.
TEST(ParserCorpus, EveryOkPartRoundTripsThroughXmllint) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";

  TempDir dir;
  ASSERT_TRUE(RunPython(dir.path, "extract.py", kExtract, "'" + corpus.string() + "' '" + dir.path.string() + "'"));

  std::vector<std::string> names;
  std::vector<std::size_t> ourCounts;
  std::istringstream index(ReadFile(dir.path / "index.tsv"));
  for (std::string line; std::getline(index, line);) {
    // Equals the number in the first column of the line, since the script counts from 0 in the
    // order in which it writes the lines.
    const std::size_t n = names.size();
    names.push_back(line.substr(line.find('\t') + 1));
    // A fresh mutable copy for each part, because parse can rewrite its input, as it does when
    // swapping big-endian text.
    std::string bytes = ReadFile(dir.path / ("part-" + std::to_string(n) + ".xml"));
    Parser* parser = Parser::create();
    Document* document = parser->parse(bytes.data(), std::uint32_t(bytes.size()), 0, false);
    std::u16string xml;
    document->serialize(xml);
    std::string utf8;
    ql::Utf16ToUtf8(xml.data(), xml.size(), &utf8);
    // Has to come before destroy, which frees the document together with its tree.
    ourCounts.push_back(CountElements(*document));
    Parser::destroy(parser);
    std::ofstream(dir.path / ("out-" + std::to_string(n) + ".xml"), std::ios::binary) << utf8;
  }
  // Without this an empty index would leave the loops nothing to compare.
  ASSERT_GT(names.size(), 100u) << "the corpus holds far more XML parts";

  ASSERT_TRUE(RunPython(dir.path, "count.py", kCount, "'" + dir.path.string() + "' " + std::to_string(names.size())));
  std::istringstream counts(ReadFile(dir.path / "counts.txt"));
  std::size_t checked = 0;
  for (std::size_t n, line = 0; counts >> n; ++line) {
    long original = 0, written = 0;
    counts >> original >> written;
    ASSERT_LT(n, names.size());
    if (original < 0) continue;  // a part the independent parser rejects as it comes
    // A rejected output file counts as -1, so this one comparison catches both ill-formed output
    // and lost elements.
    EXPECT_EQ(written, original) << names[n] << ": the serialized DOM is rejected or lost elements";
    EXPECT_EQ(long(ourCounts[n]), original) << names[n] << ": the DOM has another element count";
    ++checked;
  }
  // Limits how many parts may be skipped above: with 250 parts the bound is 225, so at least 226
  // must have been compared.
  EXPECT_GT(checked, names.size() * 9 / 10);
}

}  // namespace
}  // namespace Parsers
