// HostParameters.cpp - reading the import options, the base path, the window resolution
// and the default tab stops, and writing the page values back.
#include "import/core/HostParameters.h"

#include <algorithm>
#include <cstring>

#include "frame/PointerChecks.h"
#include "frame/Uri.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldTypes.h"
#include "platform/Gdi.h"
#include "platform/HostWindow.h"
#include "platform/Module.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// Moves values between the host's parameter block and the importer. Reading takes the window
// handle from the block first, because the resolution is then measured for that window. The base
// path is chosen from the location strings read there and the importer's hyperlink base, so it has
// to be computed after the read; it ends up in the document record, where link addresses are
// resolved against it. Page values travel the other way, from the document record into the block.
// With a null block a resolution is still set, but no page values are written.
constexpr std::uint32_t kHostVersion = 1800;
constexpr std::int32_t kMinimumResolution = 96;
// The candidate counts when it classifies as something other than kind 0.
bool Counts(std::u16string& text, UriParts& parts, std::uint32_t flags) {
  // An empty candidate returns before parts is reset, so parts is meaningful only after a true
  // result.
  if (text.empty()) return false;
  parts = UriParts{};
  ParseUriOrPath(text, &parts, &flags);
  return parts.kind != kUriKindNone;
}

void ReadResolution(CWpxImporter& importer) {
  std::int32_t x = 0, y = 0;
  if (importer.m_hostWindow) {
    if (platform::ModuleHandle user32 = platform::LoadUser32()) {
      // GetDpiForWindow is looked up at run time because older Windows versions do not export it.
      // When it is missing, x stays 0 and the device context below supplies the resolution.
      if (platform::GetDpiForWindowFn dpiFor = platform::LookUpGetDpiForWindow(user32)) {
        const std::uint32_t dpi = dpiFor(importer.m_hostWindow);
        if (dpi > 0 && dpi <= 0x7FFFFFFF) x = y = static_cast<std::int32_t>(dpi);
      }
      platform::FreeLibrary(user32);
    }
  }
  if (x == 0) {
    x = y = kMinimumResolution;
    // A null window gives the screen's device context, so this path also works without a host
    // window.
    if (platform::DcHandle dc = platform::GetDC(importer.m_hostWindow)) {
      x = std::max(platform::GetDeviceCaps(dc, platform::kLOGPIXELSX), kMinimumResolution);
      y = std::max(platform::GetDeviceCaps(dc, platform::kLOGPIXELSY), kMinimumResolution);
      platform::ReleaseDC(importer.m_hostWindow, dc);
    }
  }
  importer.m_dpiX = x;
  importer.m_dpiY = y;
  // There are 1440 twips to an inch: at 96 dpi two pixels are 30 twips, at 144 dpi 20.
  importer.m_twoPixelTwips = platform::MulDiv(2, 1440, x);
}

}  // namespace

void ReadImportParameters(CWpxImporter& importer) {
  const void* block = importer.m_params;
  if (block) {
    std::uint16_t version = 0;
    if (importer.m_hostVersion < kHostVersion && ReadParamU16(block, params::kVersionAt, version))
      importer.m_hostVersion = version;
    ReadParamU32(block, params::kOptionsAt, importer.m_options);
    ReadParamU32(block, params::kSizeLimitAt, importer.m_inputSizeLimit);
    ReadParamU64(block, params::kDeviceContextAt, importer.m_hostDc);
    std::uint64_t window = 0;
    if (ReadParamU64(block, params::kWindowAt, window))
      importer.m_hostWindow = reinterpret_cast<QM_HWND>(static_cast<std::uintptr_t>(window));
    importer.m_documentLocation = ReadParamString(block, params::kDocumentLocationAt);
    importer.m_basePathCandidate1 = ReadParamString(block, params::kBasePathAt);
    importer.m_basePathCandidate3 = ReadParamString(block, params::kBasePath3At);
    ApplyFieldNameFilter(importer);
  }
  ReadResolution(importer);
}

void ComputeBasePath(CWpxImporter& importer) {
  UriParts parts;
  if (!Counts(importer.m_documentLocation, parts, 3)) importer.m_documentLocation.clear();

  std::u16string base = importer.m_basePathCandidate1;
  // The first candidate that counts wins: the block's base path, then the hyperlink base, then the
  // block's other path, parsed with different flags. If none counts, the document record's base
  // path is left untouched.
  if (!Counts(base, parts, 3)) {
    base = importer.m_hyperlinkBase;
    if (!Counts(base, parts, 3)) {
      base = importer.m_basePathCandidate3;
      if (!Counts(base, parts, 1)) return;
    }
  }
  std::uint32_t kind = parts.kind;
  if (kind == kUriKindScheme && (parts.flags & kUriFlagFile) && (parts.fileForm == 1 || parts.fileForm == 2)) {
    base.erase(0, std::min<std::size_t>(8, base.size()));
    PercentDecode(base);
    kind = parts.fileForm;
  }
  if (base.empty()) return;
  // Only drive and UNC paths get backslashes; a base with a scheme keeps its forward slashes.
  if (kind == kUriKindDrive || kind == kUriKindUnc)
    for (char16_t& c : base)
      if (c == u'/') c = u'\\';
  importer.m_docData->SetBasePath(base);
}

void SetDefaultTabStops(CWpxImporter& importer, std::int32_t interval) {
  importer.m_defaultTabInterval = static_cast<std::uint32_t>(interval);
  // Filling both arrays with 32767 first means that stops the loop does not reach read as "no
  // tab".
  importer.m_leftTabStops.fill(HostTabStop{0, 1, 32767});
  importer.m_rightTabStops.fill(HostTabStop{0, 1, 32767});
  if (interval <= 0) return;
  for (std::size_t k = 1; k <= importer.m_leftTabStops.size(); ++k) {
    const std::int64_t position = std::int64_t(k) * interval;
    // 32767 is taken as the "no tab" mark, so 32766 is the last usable position. An interval of
    // 720 fills all 14 stops up to 10080; 3000 stops after ten, since the eleventh would be at
    // 33000. The 64-bit product keeps a large interval from overflowing before this test.
    if (position > 32766) break;
    importer.m_leftTabStops[k - 1] = {0, 1, static_cast<std::uint16_t>(position)};
    importer.m_rightTabStops[k - 1] = {0, 2, static_cast<std::uint16_t>(position)};
  }
}

void WritePageValues(CWpxImporter& importer) {
  void* block = importer.m_params;
  if (!block) return;
  const CDocData& doc = *importer.m_docData;
  WriteParamU32(block, params::kPageWidthAt, doc.m_pageWidth);
  WriteParamU32(block, params::kPageHeightAt, doc.m_pageHeight);
  WriteParamU16(block, params::kLeftMarginAt, static_cast<std::uint16_t>(doc.m_leftMargin));
  WriteParamU16(block, params::kTopMarginAt, static_cast<std::uint16_t>(doc.m_topMargin));
  WriteParamU16(block, params::kRightMarginAt, static_cast<std::uint16_t>(doc.m_rightMargin));
  WriteParamU16(block, params::kBottomMarginAt, static_cast<std::uint16_t>(doc.m_bottomMargin));
  WriteParamU32(block, params::kPageColorAt, doc.m_pageColor);
  WriteParamU32(block, params::kReservedAt, 0);
}

}  // namespace ql
