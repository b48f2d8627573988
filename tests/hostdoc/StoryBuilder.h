// StoryBuilder.h - builds stories for tests the way the importer does: text, runs with a
// format and a field, paragraph ends, and a look at the lists as compact strings.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"

namespace test {

// A paragraph format that differs from the others by its first-line indent `tag`.
inline ql::StoryParaFormat ParaFormat(std::uint16_t tag = 0) {
  ql::StoryParaFormat f{};
  ql::le::PutU16(f, 6, tag);
  ql::le::PutU16(f, 12, 100);
  return f;
}

inline ql::CharacterRun RunTail(std::uint16_t format, std::uint16_t field = 0, std::uint8_t kind = 0) {
  ql::CharacterRun r;
  r.SetFormat(format);
  r.SetColour(ql::CharacterRun::kAutoColour);
  ql::le::PutU32(r.tail, ql::CharacterRun::kHighlight, ql::CharacterRun::kNoHighlight);
  r.SetFieldId(field);
  r.tail[ql::CharacterRun::kFieldKind] = kind;
  return r;
}

class StoryBuilder {
public:
  explicit StoryBuilder(ql::CStory& s) : m_s(s) {}

  // Text in a run of character format `format` (made when missing), in field `field`.
  StoryBuilder& Run(std::u16string_view text, std::uint16_t format = 1, std::uint16_t field = 0, std::uint8_t kind = 0) {
    while (m_s.m_charFormats.size() < format) {
      ql::StoryCharFormat f{};
      f[0] = static_cast<std::uint8_t>(m_s.m_charFormats.size() + 1);
      m_s.m_charFormats.push_back(f);
    }
    m_s.m_text.append(text);
    m_s.AppendCharRun(RunTail(format, field, kind));
    m_s.m_runEnd = m_s.TextLength();
    return *this;
  }
  // A paragraph mark (U+000A) in the last run's format, closing the paragraph.
  StoryBuilder& Para(std::uint16_t formatTag = 0) {
    const std::uint16_t format = m_s.m_charRuns.empty() ? 1 : m_s.m_charRuns.back().Format();
    const std::uint16_t field = m_s.m_charRuns.empty() ? 0 : m_s.m_charRuns.back().FieldId();
    const std::uint8_t kind = m_s.m_charRuns.empty() ? 0 : m_s.m_charRuns.back().FieldKind();
    Run(u"\n", format, field, kind);
    m_s.AppendParagraph({}, ParaFormat(formatTag));
    return *this;
  }

private:
  ql::CStory& m_s;
};

// "first-last/format ..." for paragraph runs, "start+length:format[field] ..." for runs.
inline std::string ParaRuns(const ql::CStory& s) {
  std::ostringstream o;
  for (const auto& r : s.m_paraRuns) o << (o.tellp() ? " " : "") << r.first << "-" << r.last << "/" << r.format;
  return o.str();
}
inline std::string CharRuns(const ql::CStory& s) {
  std::ostringstream o;
  for (const auto& r : s.m_charRuns) {
    o << (o.tellp() ? " " : "") << r.start << "+" << r.length << ":" << r.Format();
    if (r.FieldId()) o << "[" << r.FieldId() << "]";
  }
  return o.str();
}

}  // namespace test
