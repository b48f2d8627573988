// ExportDriver.cpp - the spine of one export: the checks of the host stream and the output,
// the options of the parameter block, the package with its main part, the part writers in
// their order, and the delivery of the saved package to the host's file or pointer.
#include "export/core/CWpxExporter.h"
#include "export/core/DocumentParts.h"
#include "export/drawing/Objects.h"

#include "frame/Errors.h"
#include "frame/HostMemory.h"
#include "frame/HostParameterBlock.h"
#include "frame/PointerChecks.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "package/CWpxPackage.h"
#include "package/generated/PackageTables.h"
#include "platform/File.h"
#include "platform/GlobalMemory.h"
#include "platform/Locale.h"
#include "protection/PasswordFunctions.h"

namespace ql {
namespace {

// Carries one export from the host's memory block to a finished package. Run fixes the order:
// Setup validates the input and the output target before a package exists, the host document is
// read, sections are built, the parts are written, and Deliver hands over the bytes. Errors leave
// as exceptions at any step. An exporter for a nested story skips Setup: its constructor takes the
// shared state from the parent and checks only its own stream header.
constexpr std::uint32_t kInheritedColor = 0x40000000;
constexpr std::uint32_t kBackgroundNone = 0x50000000;
constexpr std::uint32_t kAutomatic = 0xFF000000;
// Stands in the first tab position of a paragraph format that has no tab stops.
constexpr std::uint16_t kNoTab = 32767;
constexpr std::uint8_t kTabKindDefault = 5;
// Byte offsets within one paragraph format record.
constexpr std::size_t kFirstTabKindAt = 20;
constexpr std::size_t kFirstTabPositionAt = 21;

// All bits set is the platform's invalid handle value. Here it means that no file was given and
// the result goes to the host's pointer.
bool IsInvalidHandle(QM_HANDLE h) { return reinterpret_cast<std::uintptr_t>(h) == ~std::uintptr_t(0); }

}  // namespace

CWpxExporter::~CWpxExporter() = default;

CWpxExporter::CWpxExporter(CWpxExporter* parent, std::span<std::uint8_t> nestedStream, std::uint32_t slot) {
  if (parent == nullptr) ThrowInternalError();
  m_root = parent->m_root;
  m_parent = parent;
  // Only the flags in the mask pass down; the rest describe the parent's own state.
  m_flags = parent->m_flags & kInheritedFlags;
  m_sdt.wordNamespace = parent->m_sdt.wordNamespace;
  m_windowColor = parent->m_windowColor;
  m_windowTextColor = parent->m_windowTextColor;
  m_hostWindow = parent->m_hostWindow;
  m_deviceContext = parent->m_deviceContext;
  m_fontOptions = parent->m_fontOptions;
  m_protectionFlags = parent->m_protectionFlags;
  // The header reads below reach up to byte 13, so the size is checked first.
  if (nestedStream.size() < stream::kHeaderSize) ThrowBadInput();
  m_stream = nestedStream;
  m_header.version = le::U16(nestedStream, 0);
  m_header.blockCount = le::U16(nestedStream, 2);
  m_header.firstBlock = le::U32(nestedStream, 4);
  m_header.objectCount = le::U16(nestedStream, 8);
  m_header.objectOffset = le::U32(nestedStream, 10);
  // Only the exact version passes. A newer stream gets the version error, an older one counts as
  // bad input.
  if (m_header.version > stream::kVersion) ThrowBadVersion();
  // A first block that starts inside the header would overlap it, so that offset is refused too.
  if (m_header.version < stream::kVersion || m_header.blockCount == 0 || m_header.firstBlock < stream::kHeaderSize)
    ThrowBadInput();
  // Slot 1 marks a text box in a header or footer; any other value counts as body.
  m_storyKind = slot == 1 ? kHeaderFooterTextBox : kBodyTextBox;
  m_symbolFont = parent->m_symbolFont;
  m_strings.Reset();
  m_basePath = parent->m_basePath;
  m_basePathParts = parent->m_basePathParts;
  m_styleCount = parent->m_styleCount;
  // A nested story names its paragraphs through its parent's styles.
  m_styles = parent->m_styles;
  m_defaultStyle = parent->m_defaultStyle;
  m_hostIndexMap = parent->m_hostIndexMap;
  m_userLcid = parent->m_userLcid;
  m_userLanguage = parent->m_userLanguage;
}

void CWpxExporter::Setup() {
  const QM_HGLOBAL stream = m_hostMemory.Handle();
  if (stream == nullptr) ThrowBadInput();
  const std::size_t size = platform::GlobalSize(stream);
  // A stream that holds nothing but its header is refused as well.
  if (size <= stream::kHeaderSize) ThrowBadInput();
  auto* base = static_cast<std::uint8_t*>(m_hostMemory.Lock(true));
  // This is a view of the host's block, not a copy, so it stays valid only while m_hostMemory
  // keeps the block locked.
  m_stream = std::span<std::uint8_t>(base, size);
  m_header = ReadHostStreamHeader(m_stream);

  if (IsInvalidHandle(m_file)) {
    // IsWritable returns 0 for a usable pointer. The target is tested here, so a bad one ends the
    // export before any work is done.
    if (m_outBlock != nullptr && IsWritable(m_outBlock, sizeof(std::uint64_t)) != 0) m_outBlock = nullptr;
    if (m_outBlock == nullptr) ThrowWriteError();
  } else {
    // Deliver chooses between file and pointer by this flag.
    m_flags |= kFileOutput;
  }

  if (m_params != nullptr) {
    std::uint32_t u32 = 0;
    std::uint16_t u16 = 0;
    std::uint64_t u64 = 0;
    // Each value goes through a temporary and is stored only when the read succeeds, so an absent
    // field leaves the exporter's present value in place.
    if (ReadParamU32(m_params, params::kPageWidthAt, u32)) m_pageWidth = u32;
    if (ReadParamU32(m_params, params::kPageHeightAt, u32)) m_pageHeight = u32;
    // The table follows the order of four adjacent 16-bit fields: i = 2 reads 4 bytes past the
    // left margin into m_right. The cast keeps the sign, so 0xFFFF becomes -1.
    std::int32_t* margins[] = {&m_left, &m_top, &m_right, &m_bottom};
    for (std::size_t i = 0; i < 4; ++i)
      if (ReadParamU16(m_params, params::kLeftMarginAt + 2 * i, u16)) *margins[i] = static_cast<std::int16_t>(u16);
    if (ReadParamU32(m_params, params::kPageColorAt, u32)) {
      // The special values are tested before masking. Masked, kInheritedColor would become 0,
      // which is black.
      if (u32 == kInheritedColor) m_pageColor = m_windowColor & 0xFFFFFF;
      else if (u32 == kBackgroundNone || u32 == kNoColor || u32 == kAutomatic) m_pageColor = kNoColor;
      else m_pageColor = u32 & 0xFFFFFF;
    }
    if (ReadParamU32(m_params, params::kOptionsAt, u32)) m_fontOptions = u32;
    if (ReadParamU64(m_params, params::kDeviceContextAt, u64)) m_deviceContext = u64;
    if (ReadParamU64(m_params, params::kWindowAt, u64))
      m_hostWindow = reinterpret_cast<QM_HWND>(static_cast<std::uintptr_t>(u64));
    // The text goes to the reader as the host's pointer: no copy of a secret is made here.
    if (ReadParamU64(m_params, params::kProtectionTextAt, u64) && u64 != 0 &&
        ReadParamU32(m_params, params::kProtectionFlagsAt, u32)) {
      // The flags go in by address, so m_protectionFlags takes whatever the call leaves in u32.
      ReadProtectionOption(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(u64)), &u32, &m_protection);
      m_protectionFlags = u32;
    }
    ReadHostDocumentProperties(*this);
    std::u16string basePath = ReadParamString(m_params, params::kBasePathAt);
    // An empty path does not replace the one already held.
    if (!basePath.empty()) m_basePath = std::move(basePath);
  }

  // A first block of several paragraph formats, one of them without tab stops of its own,
  // gives the document no default tab interval.
  if (m_defaultTab != 0 && m_header.firstBlock < m_stream.size()) {
    TextBlockView scratch;
    scratch.Parse(m_stream.subspan(m_header.firstBlock));
    const auto formats = scratch.Records(BlockSection::kParaFormats);
    // The division counts whole records only, so each subspan below stays within the section.
    const std::uint32_t count = static_cast<std::uint32_t>(formats.size() / blk::kParaFormatSize);
    if (count > 1)
      for (std::uint32_t i = 0; i < count; ++i) {
        const auto f = formats.subspan(i * blk::kParaFormatSize, blk::kParaFormatSize);
        // The kind byte exempts a format: position 32767 with kind 5 leaves the default interval
        // alone.
        if (le::U16(f, kFirstTabPositionAt) == kNoTab && le::U8(f, kFirstTabKindAt) != kTabKindDefault) {
          m_defaultTab = 0;
          break;
        }
      }
  }
  m_userLcid = platform::GetUserDefaultLCID();
  // The low 16 bits of a locale id are its language id: 0x00010407 gives 0x0407.
  m_userLanguage = static_cast<std::uint16_t>(m_userLcid);
  m_strings.Reset();
}

void CWpxExporter::CreatePackage() {
  m_package = CWpxPackage::Create();
  if (!m_package) ThrowInternalError();
  const CWpxUri name(u"/word/document.xml", CWpxUri::kPartName);
  m_documentPart = m_package->AddPart(name, kCt_documentMainXml);
  // Readers find the main part through this package-level relationship, so the export cannot go on
  // without it.
  if (m_documentPart == nullptr || m_package->AddRelationship(name, 0, kRel_officeDocument) == nullptr)
    ThrowInternalError();
  RegisterFont(u"Arial", 34, 0);
  RegisterFont(u"Times New Roman", 18, 0);
  // The returned value is kept because nested exporters copy it from their parent.
  m_symbolFont = RegisterFont(u"Symbol", 18, 2);
}

void CWpxExporter::Run() {
  Setup();
  CreatePackage();
  ReadHostDocument();
  // Works on m_view, and sets the section records and the document-wide even-header flag before
  // any part is written.
  BuildSections();
  WriteCoreProperties(*this);
  WriteExtendedProperties(*this);
  WriteCustomProperties(*this);
  WriteStylesPart();
  exp::CollectObjects(*this);
  WriteHeadersAndFooters();
  WriteDocumentBody(nullptr, 0);
  WriteFootnotes();
  // Has to follow the text writers, because the comments are gathered while the stories are
  // written.
  WriteCommentParts();
  WriteNumberingPart();
  WriteFontTablePart();
  WriteSettings();
  Deliver();
}

void CWpxExporter::Deliver() {
  const bool written = m_package->Write() != 0;
  if (!written) {
    // Nothing was saved: the host learns the size 0 and a write failure.
    m_package.reset();
    if (m_outSize != nullptr && IsWritable(m_outSize, sizeof *m_outSize) == 0) *m_outSize = 0;
    ThrowWriteError();
  }
  m_output.Free();
  QM_HGLOBAL saved = nullptr;
  // The archive is copied into a global block first, so the package can be released before
  // delivery.
  m_packageSize = m_package->Zip().SaveToGlobal(saved);
  std::uint32_t owned = 0;
  // Attached before the size is tested, so m_output already holds the block if the next check
  // throws.
  if (saved != nullptr) m_output.Attach(saved, owned);
  m_package.reset();
  if (m_packageSize == 0) ThrowOutOfMemory();
  if (!(m_flags & kFileOutput)) {
    // The block passes to the host's pointer here. In the file case it stays with m_output and
    // only its bytes are written.
    m_output.Detach(m_outBlock);
  } else {
    // Cuts the file at its current position, so older content cannot remain behind a shorter
    // package.
    if (!platform::SetEndOfFile(m_file)) ThrowWriteError();
    const void* bytes = m_output.Lock(true);
    WriteAll(m_file, bytes, m_packageSize);
  }
  // Reached only after delivery has succeeded. A null or unwritable size pointer is skipped
  // without an error.
  if (m_outSize != nullptr && IsWritable(m_outSize, sizeof *m_outSize) == 0) *m_outSize = m_packageSize;
}

}  // namespace ql
