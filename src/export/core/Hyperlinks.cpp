// Hyperlinks.cpp - hyperlinks as HYPERLINK fields: the address in quotation marks, an
// anchor behind \l and a tooltip behind \o, each escaped for a field argument; an address
// on the document's own drive or server is written relative to the document.
#include <algorithm>

#include "export/core/CWpxExporter.h"
#include "export/core/FieldCollection.h"
#include "frame/Errors.h"
#include "frame/Uri.h"
#include "hostdoc/BookmarkNames.h"

namespace ql {
namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

void ToBackslashes(std::u16string& s) { std::replace(s.begin(), s.end(), u'/', u'\\'); }

// The path of a drive or server path from the separator before it on, with '/' for every
// separator; empty when it has no path.
std::u16string PathFrom(std::u16string_view text, const UriParts& parts) {
  if (parts.pathStart == 0 || parts.pathStart > text.size()) return {};
  std::u16string path(text.substr(parts.pathStart - 1));
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

// The server of a server path: the text after its two leading separators up to the next one.
std::u16string_view Server(std::u16string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsSeparator(text[at])) ++at;
  std::size_t end = at;
  while (end < text.size() && !IsSeparator(text[end])) ++end;
  return text.substr(at, end - at);
}

// Target path t against base path b (both from their leading '/'): "../" for every folder of
// b not shared, then the rest of t. Empty when the paths are equal or nothing is shared.
std::u16string RelativePath(std::u16string_view b, std::u16string_view t) {
  if (t.empty()) return {};
  if (b.size() < 2) return std::u16string(t.size() > 1 ? t.substr(1) : std::u16string_view{});
  std::size_t lastSlash = 0;
  std::size_t i = 1;
  while (i < b.size() && i < t.size() && FoldAscii(b[i]) == FoldAscii(t[i])) {
    if (b[i] == u'/') lastSlash = i;
    ++i;
  }
  if (i == b.size() && i == t.size()) return {};
  std::u16string r;
  for (std::size_t k = lastSlash + 1; k < b.size(); ++k)
    if (b[k] == u'/') r += u"../";
  if (lastSlash + 1 < t.size()) r.append(t.substr(lastSlash + 1));
  return r;
}

}  // namespace

std::size_t AppendEscapedFieldChar(std::u16string* out, std::u16string_view text, std::size_t at) {
  if (at >= text.size() || text[at] == 0) return at;
  const char16_t c = text[at];
  switch (c) {
    case u'\t':
    case u'\n': out->push_back(u' '); return at + 1;
    case u'\r':
      out->push_back(u' ');
      return at + 1 < text.size() && text[at + 1] == u'\n' ? at + 2 : at + 1;
    case u'"': out->append(u"\\\""); return at + 1;
    case u'\\': out->append(u"\\\\"); return at + 1;
    default:
      if (c >= 0x20) out->push_back(c);
      return at + 1;
  }
}

std::uint32_t CWpxExporter::MakeRelativeTarget(std::u16string& target, const std::uint32_t* splitterFlags) {
  UriParts p;
  ParseUriOrPath(target, &p, splitterFlags);
  if (p.kind == kUriKindNone) {
    target.clear();
    return 0;
  }
  // The fragment is kept apart and put back behind the rewritten address.
  std::u16string fragment;
  if (p.fragmentStart != 0 && p.fragmentStart <= target.size()) {
    fragment = target.substr(p.fragmentStart - 1);
    target.resize(p.fragmentStart - 1);
  }
  const UriParts& base = m_basePathParts;
  const std::u16string& baseText = m_basePath;
  // A path on the document's own drive or server is written relative to the document.
  if ((p.kind == kUriKindDrive || p.kind == kUriKindUnc) && base.kind == p.kind && p.pathLength != 0) {
    const bool samePlace = p.kind == kUriKindDrive
                               ? !target.empty() && !baseText.empty() && FoldAscii(target[0]) == FoldAscii(baseText[0])
                               : EqualIgnoringCase(Server(target), Server(baseText));
    if (samePlace) {
      std::u16string r = RelativePath(PathFrom(baseText, base), PathFrom(target, p));
      if (!r.empty()) {
        ToBackslashes(r);
        target = r + fragment;
        return static_cast<std::uint32_t>(target.size());
      }
    }
  }
  if (p.kind == kUriKindScheme && (p.flags & kUriFlagFile) && (p.fileForm == 1 || p.fileForm == 2) &&
      target.size() >= 8) {
    // "file:///" before the drive letter, or before the "//" of a server (split as "file://///").
    target.erase(0, 8);
    PercentDecode(target);
    ToBackslashes(target);
  } else if (p.kind == kUriKindDrive || p.kind == kUriKindUnc) {
    ToBackslashes(target);
  } else if (p.kind == kUriKindRelative && base.kind != kUriKindScheme) {
    ToBackslashes(target);
  }
  target += fragment;
  return static_cast<std::uint32_t>(target.size());
}

void CWpxExporter::WriteHyperlinkField(CWpxDomNode* parent, const ExportFieldRecord& record) {
  if (parent == nullptr || record.mark.empty() || record.data.size() < 2) return;
  std::u16string target;
  for (std::size_t at = 0; at + 1 < record.data.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(record.data[at] | record.data[at + 1] << 8);
    if (c == 0) break;
    target.push_back(c);
  }
  if (target.empty()) return;
  bool anchor = m_fieldKind == fieldkind::kBookmarkLink;
  if (target.front() == u'#') {
    target.erase(0, 1);
    anchor = true;
    if (target.empty()) return;
  }
  if (!anchor && MakeRelativeTarget(target, nullptr) == 0) return;
  std::u16string address, fragment;
  if (anchor) {
    fragment = target;
    // A heading's bookmark is written under its "_Toc" name where the story keeps it.
    std::u16string heading;
    if (m_headingNames && TocBookmarkName(fragment, &heading) != 0) fragment = heading;
  } else {
    const std::size_t hash = target.find(u'#');
    address = target.substr(0, hash);
    if (hash != std::u16string::npos && hash + 1 < target.size()) fragment = target.substr(hash + 1);
  }
  auto escaped = [](std::u16string_view text) {
    std::u16string out;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t next = AppendEscapedFieldChar(&out, text, at);
      if (next == at) break;
      at = next;
    }
    return out;
  };
  std::u16string instruction = u"HYPERLINK";
  if (!anchor) instruction += u" \"" + escaped(address) + u"\"";
  if (!fragment.empty()) instruction += u" \\l \"" + escaped(fragment) + u"\"";
  std::u16string tip;
  if (record.tooltip != 0 && AtomById(m_root->m_tooltips.Strings(), record.tooltip, &tip)) {
    tip = escaped(tip);
    if (!tip.empty()) instruction += u" \\o \"" + tip + u"\"";
  }
  if (WriteFieldChar(parent, 0) == nullptr) return;
  if (!WriteInstrTextRun(parent, instruction)) ThrowInternalError();
  WriteFieldSeparate(parent);
}

}  // namespace ql
