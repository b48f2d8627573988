// TextFlow.h - the only way text reaches an imported story: characters are cleaned and
// appended, and wherever the formatting may change the run written since the last close
// becomes a host character run of the current character format; paragraph ends record
// the host paragraph format.
#pragma once

#include <cstdint>

#include "hostdoc/StoryRecords.h"
#include "import/core/ImportFormats.h"

namespace ql {

class CWpxImporter;

// Importer state bits the flow reads and writes.
inline constexpr std::uint32_t kReadingStyles = 0x1;
inline constexpr std::uint32_t kStoryEnded = 0x10;  // the story received its final paragraph end
inline constexpr std::uint32_t kTocTabClipping = 0x800000;  // a table of contents is open
inline constexpr std::uint32_t kTocOpen = 0x1000000;

inline constexpr std::uint32_t kHostAutoColor = 0x40000000;
inline constexpr std::uint32_t kHostNoBackground = 0x50000000;

// Field entry flags the flow reads.
inline constexpr std::uint32_t kFieldResultSuppressed = 0x1;
inline constexpr std::uint32_t kFieldKeepsParagraphOpen = 0x2;

// False while the current run is hidden, in the instruction of the innermost field and in
// the result of a field whose result is suppressed.
bool IsTextAccepted(CWpxImporter& importer);
// Appends text when it is accepted: TAB is kept, other controls are dropped, lone
// surrogates, a plane's last two code points, the host's anchor characters and U+FFFE/FFFF
// become spaces; each character first chooses its font.
void AppendText(CWpxImporter& importer, const char16_t* text, std::uint32_t length);
// One character without cleaning, when text is accepted, then the run is closed.
void InsertCharacter(CWpxImporter& importer, char16_t ch);
// The U+FDD0 an inline text frame's record will replace: the pending field mark, the
// character, counted as an anchor of the story, and its run. False when the story takes no
// text here (it ended, or the run is hidden), and nothing was appended.
bool AppendObjectAnchor(CWpxImporter& importer);
// Closes the text written since the last run as a run: mode 0 normal; 2 also an empty run
// while a field record is current or in an empty story; 3 a field-mark run with the
// record's display width. Runs written while a record is current carry it.
void FlushRunFormat(CWpxImporter& importer, std::uint32_t mode);
// The host form of the current character format with the current font selection: its font
// entry and the run record that carries the rest (position, colours, scale, spacing, effects,
// language, character style).
void BuildHostRun(CWpxImporter& importer, StoryCharFormat& font, CharacterRun& run);
// A paragraph end (LF), or the story end (U+0000) after which nothing is added.
void AppendParagraphEnd(CWpxImporter& importer, bool storyEnd);
void RecordParagraph(CWpxImporter& importer);
// The current paragraph format's style, else the default paragraph style (1-based, 0 none).
std::uint32_t CurrentParagraphStyle(const CWpxImporter& importer);
// The current section ends at the text end; unless last, the next one begins after it.
void EndSection(CWpxImporter& importer, bool last);
// The host paragraph record in its start state.
void ResetHostParagraph(CWpxImporter& importer);
// The twips between the current section's margins, for the story kind.
void UpdateAvailableTextWidth(CWpxImporter& importer);
// The colour a shading shows (0x00BBGGRR), or fallback when it shows none.
std::uint32_t ShadingColor(CWpxImporter& importer, const ShadingRecord& shading, std::uint32_t fallback);

}  // namespace ql
