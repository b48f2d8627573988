// Tokenizer.cpp - the data, tag, attribute, comment, DOCTYPE and CDATA states.
#include "parsers/Tokenizer.h"

#include <bit>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "parsers/TreeConstructor.h"

namespace Parsers {

namespace {

using S = TokenizerState;

// Carriage return is not listed because the parser turns CR LF and lone CR into LF before the text
// reaches the tokenizer.
bool IsWhitespace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\f' || c == u' '; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Changes the 26 ASCII capitals and nothing else, so 'D' (68) becomes 'd' (100). DOCTYPE names and
// keywords go through it; tag and attribute names keep their case.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
// The units that end a run of name units in the tag name and attribute name states: U+0000,
// tab, line feed, form feed, space, '/', ':' and '>' (and '=' for attribute names), all below
// 64, so one bit test answers for each unit.
constexpr std::uint64_t kTagNameEnds = (1ull << 0) | (1ull << u'\t') | (1ull << u'\n') | (1ull << u'\f') |
                                       (1ull << u' ') | (1ull << u'/') | (1ull << u':') | (1ull << u'>');
// The test against 64 has to come first, since shifting a 64-bit value by 64 or more is undefined.
// '>' is 62 and tests bit 62, while 'a' is 97 and is answered before the shift.
bool IsTagNameEnd(char16_t c) { return c < 64 && ((kTagNameEnds >> c) & 1) != 0; }
bool IsAttributeNameEnd(char16_t c) { return c < 64 && (((kTagNameEnds | (1ull << u'=')) >> c) & 1) != 0; }

// The first unit in [p, end) that is quote, '&', U+0000 or a line feed, or end: what stops a
// quoted attribute value in a plain tag (a line feed only for the position count).
const char16_t* FindValueStop(const char16_t* p, const char16_t* const end, char16_t quote) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i quotes = _mm_set1_epi16(static_cast<short>(quote));
  const __m128i ampersands = _mm_set1_epi16(u'&');
  const __m128i lineFeeds = _mm_set1_epi16(u'\n');
  const __m128i zeros = _mm_setzero_si128();
  // A load takes eight units, so it is made while at least eight remain and stays inside the
  // range. The last seven or fewer are left to the plain loop below.
  while (end - p >= 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, quotes), _mm_cmpeq_epi16(units, ampersands)),
                                      _mm_or_si128(_mm_cmpeq_epi16(units, lineFeeds), _mm_cmpeq_epi16(units, zeros)));
    // The mask has one bit per byte and so two per unit: a first hit in unit 3 sets bits 6 and 7,
    // countr_zero gives 6, and halving that gives 3.
    if (const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0)
      return p + std::countr_zero(bits) / 2;
    p += 8;
  }
#endif
  while (p != end && *p != quote && *p != u'&' && *p != 0 && *p != u'\n') ++p;
  return p;
}

}  // namespace

Tokenizer::Tokenizer(Parser* parser, const char16_t* text, std::uint32_t length)
    : m_parser(parser), m_input(text, length) {}

// For streamed input the parser passes the UTF-8 byte length as sizeHint, so it must not be taken
// for the exact number of UTF-16 units.
Tokenizer::Tokenizer(Parser* parser, std::unique_ptr<TextSource> source, std::size_t sizeHint)
    : m_parser(parser), m_input(std::move(source), sizeHint) {}

// Readies the token that the state being entered will fill. Any state but the two tag-open ones is
// taken for a DOCTYPE, so a call for some other state would leave a stray DOCTYPE token behind.
void Tokenizer::startToken(TokenizerState s) {
  switch (s) {
    case S::TagOpen:
      // A tag token that nobody kept after it was handled serves again: most tags then
      // allocate nothing for their names.
      if (m_spareTag) {
        m_spareTag->reset(TokenType::StartTag, m_input.position());
        m_currentTag = std::move(m_spareTag);
        m_spareTag = nullptr;
      } else {
        m_currentTag = std::make_shared<TagToken>(TokenType::StartTag, m_input.position());
      }
      break;
    // The '<' before this '/' has normally made a start tag token already. That one is retyped and
    // moved to the current position, and a new one is made just when there is none.
    case S::EndTagOpen:
      if (m_currentTag)
        m_currentTag->type = TokenType::EndTag;
      else
        m_currentTag = std::make_shared<TagToken>(TokenType::EndTag, m_input.position());
      m_currentTag->position = m_input.position();
      break;
    default:  // DOCTYPE
      if (!m_currentDoctype) m_currentDoctype = std::make_shared<DoctypeToken>(m_input.position());
      break;
  }
}

void Tokenizer::addReceiver(std::shared_ptr<TokenReceiver> receiver) {
  m_receivers.push_back(std::move(receiver));
  noteReceivers();
}

// The direct path in readPlainTag passes tags to the tree constructor alone, so it may be open
// just while that object is the sole receiver. Call this again whenever the receivers or
// m_treeConstructor change, or another receiver would miss tags.
void Tokenizer::noteReceivers() noexcept {
  m_treeIsOnlyReceiver = m_treeConstructor != nullptr && m_receivers.size() == 1 &&
                         m_receivers.front().get() == static_cast<TokenReceiver*>(m_treeConstructor);
}

void Tokenizer::emitCharacter(char16_t c) {
  for (const auto& r : m_receivers) r->processCharacter(c, &m_input.position());
}

// Delivers unit by unit, so with several receivers each unit reaches all of them before the next
// one. emitCharacters gives the whole run to one receiver at a time, and its run must hold no
// U+0000.
void Tokenizer::emitString(const char16_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) emitCharacter(s[i]);
}

void Tokenizer::emitCharacters(const char16_t* s, std::size_t n) {
  for (const auto& r : m_receivers) r->processCharacters(s, n, &m_input.position());
}

// Without receivers nothing is done, not even noting the start tag's name. The name is stored
// before delivery because tree construction may open a text state while it handles the tag, and
// those states read it.
void Tokenizer::emitToken(const std::shared_ptr<Token>& token) {
  if (m_receivers.empty()) return;
  if (token->type == TokenType::StartTag) {
    const std::u16string& name = static_cast<const TagToken&>(*token).name;
    m_lastStartTagName.clear();
    m_lastStartTagName.append(name.data(), name.size());
    m_hasLastStartTag = true;
  }
  for (const auto& r : m_receivers) r->processToken(token);
}

// Attributes are put in order first, since receivers expect them sorted by key. The token then
// moves into a local, so that after delivery the count of owners tells whether a receiver kept it.
void Tokenizer::emitCurrentTag() {
  m_currentTag->finishAttributes();
  // Handed on as a Token without a copy of the shared pointer (that would count up and down
  // again for every tag).
  std::shared_ptr<Token> tag = std::move(m_currentTag);
  m_currentTag = nullptr;
  emitToken(tag);
  // Attributes that no element took over may still sit in the arena's room: a kept token must
  // not depend on the arena, a spare one just lets them go.
  AttributeList& attributes = static_cast<TagToken&>(*tag).attributes;
  // A count of 1 means this local is the last owner, and the token becomes the spare for a later
  // tag. A receiver that stored the pointer makes it 2, and the token must then stay untouched
  // apart from leaving the arena.
  if (tag.use_count() == 1) {
    attributes.dropArenaBlock();
    m_spareTag = std::static_pointer_cast<TagToken>(std::move(tag));
  } else {
    attributes.leaveArena();
  }
}

void Tokenizer::emitCurrentComment() {
  std::shared_ptr<Token> comment = std::move(m_currentComment);
  m_currentComment = nullptr;
  emitToken(comment);
}

// The member is emptied before delivery because startToken keeps a DOCTYPE token that is still
// there: a second DOCTYPE would otherwise be written into the first one's fields.
void Tokenizer::emitCurrentDoctype() {
  std::shared_ptr<Token> doctype = std::move(m_currentDoctype);
  m_currentDoctype = nullptr;
  emitToken(doctype);
}

// Stepping back comes before the state change, so a token made on entry gets the position of the
// character that will be read again. At the end of input, this lets the data state meet the end
// itself and emit the end-of-file token.
void Tokenizer::reconsumeIn(TokenizerState s) {
  m_input.unconsume();
  setState(s);
}

void Tokenizer::dropTag() { m_currentTag = nullptr; }

void Tokenizer::appendToValue(char16_t c) { m_currentTag->appendToAttributeValue(c); }

// Without a tree constructor there is no current node to ask about, so the answer is no and
// stepMarkup treats a CDATA opening as a bogus comment.
bool Tokenizer::cdataAllowed() const {
  return m_treeConstructor != nullptr && m_treeConstructor->currentNodeOutsideHtml();
}

// Does one piece of work for the current state; the parser calls it until the input ends. All
// progress is kept in m_state, the input and the current token, so a tag, comment or DOCTYPE may
// spread over several calls. A piece may be a single character or many tags and runs of text.
void Tokenizer::step() {
  switch (m_state) {
    case S::Data:
      stepData();
      return;
    case S::CharacterReferenceInData:
    case S::CharacterReferenceInRcdata:
    case S::CharacterReferenceInAttributeValue:
      stepCharacterReference();
      return;
    case S::BogusComment:
      stepBogusComment();
      return;
    case S::MarkupDeclarationOpen:
      stepMarkup();
      return;
    case S::CdataSection:
      stepCdata();
      return;
    case S::TagOpen:
    case S::EndTagOpen:
    case S::TagName:
      stepInTag();
      return;
    default: {
      // The remaining states are sorted by their numeric order: text states, then attribute
      // states, then comments, then DOCTYPE. A new enumerator must be placed within its group or
      // it reaches the wrong handler. stepComment and stepDoctype are given one consumed
      // character; the other two consume for themselves.
      const auto n = static_cast<std::uint32_t>(m_state);
      if (n <= static_cast<std::uint32_t>(S::ScriptDataDoubleEscapeEnd))
        stepText();
      else if (n <= static_cast<std::uint32_t>(S::SelfClosingStartTag))
        stepInTag();
      else if (n <= static_cast<std::uint32_t>(S::CommentEndBang))
        stepComment(m_input.consume());
      else
        stepDoctype(m_input.consume());
      return;
    }
  }
}

void Tokenizer::stepData() {
  // Plain tags and runs of text follow one another here until something else comes.
  for (;;) {
    const char16_t c = m_input.consume();
    switch (c) {
      case u'&':
        setState(S::CharacterReferenceInData);
        return;
      case u'<':
        // A refusal has consumed nothing beyond the '<', so the tag-open state starts at the very
        // next character.
        if (!readPlainTag()) {
          setState(S::TagOpen);
          return;
        }
        break;
      case 0:
        // A zero is either the end of input or a real U+0000, and atEnd tells them apart. A real
        // one is delivered singly, because a run given to processCharacters may not contain it.
        if (m_input.atEnd()) {
          emitToken(std::make_shared<EndOfFileToken>(m_input.position()));
          return;
        }
        emitCharacter(c);
        return;
      default: {
        // The rest of the run of plain text goes out in one delivery.
        const char16_t* run = m_input.cursor() - 1;
        // The 1 counts the character consumed above: for the text "abc" before a '<', run points
        // at 'a', consumeText adds 2, and three units go out.
        const std::uint32_t n = 1 + m_input.consumeText();
        emitCharacters(run, n);
        break;
      }
    }
    // A receiver may have switched the tokenizer to a text state while handling a tag; reading on
    // here would treat that element's content as ordinary data.
    if (m_state != S::Data) return;
  }
}

// An empty result means that the '&' begins no reference, so the '&' itself is written as text or
// value. What follows it is then read by the state gone back to.
void Tokenizer::stepCharacterReference() {
  std::u16string out;
  consumeCharacterReference(out);
  if (m_state == S::CharacterReferenceInAttributeValue) {
    if (out.empty())
      appendToValue(u'&');
    else
      m_currentTag->appendToAttributeValue(out);
    // m_returnState was set when the value state was left at the '&', so a double-quoted,
    // single-quoted or unquoted value goes on under its own rules.
    setState(m_returnState);
    return;
  }
  setState(m_state == S::CharacterReferenceInData ? S::Data : S::Rcdata);
  if (out.empty())
    emitCharacter(u'&');
  else
    emitString(out.data(), out.size());
}

// Runs the tag states in one loop until the tag is emitted or dropped, a state of another kind
// takes over, or the input ends. Names and values are appended as whole runs, with single units
// left for the special cases.
void Tokenizer::stepInTag() {
  // A change between two tag states does nothing but what setState does for them.
  const auto to = [this](TokenizerState s) {
    m_returnState = m_state;
    m_state = s;
  };
  const auto emitTag = [this] {
    // The state is set before the tag goes out: tree construction may choose a text state while
    // handling it, and setting Data afterwards would undo that choice.
    setState(S::Data);
    emitCurrentTag();
  };
  do {
    const char16_t c = m_input.consume();
    const bool eof = c == 0 && m_input.atEnd();
    // The range test relies on the attribute states standing together in the enumeration, from
    // BeforeAttributeName to SelfClosingStartTag.
    if (eof && m_state >= S::BeforeAttributeName && m_state <= S::SelfClosingStartTag) {
      // Every attribute state drops the tag at the end of input.
      if (m_state == S::AttributeName) m_currentTag->finishAttributeName(m_parser);
      dropTag();
      reconsumeIn(S::Data);
      return;
    }
    TagToken* const tag = m_currentTag.get();
    switch (m_state) {
      case S::TagOpen:
        if (IsAsciiLetter(c)) {
          m_currentTag->setName(c);
          to(S::TagName);
        } else if (c == u'!') {
          setState(S::MarkupDeclarationOpen);
          return;
        } else if (c == u'/') {
          // This uses setState and not the short form above, because entering EndTagOpen also has
          // to turn the current token into an end tag.
          setState(S::EndTagOpen);
        } else if (c == u'?') {
          setState(S::BogusComment);
          return;
        } else {
          // The '<' began no tag and becomes text. The character after it is read again as data,
          // so in "a < b" the space is kept.
          emitCharacter(u'<');
          reconsumeIn(S::Data);
          return;
        }
        break;
      case S::EndTagOpen:
        if (IsAsciiLetter(c)) {
          m_currentTag->setName(c);
          to(S::TagName);
        } else if (c == u'>') {
          // An end tag without a name vanishes: neither a token nor text comes out of it.
          setState(S::Data);
          dropTag();
          return;
        } else if (eof) {
          // Input that ends right after the two characters of an end tag's opening gives them back
          // as text, before the data state meets the end.
          emitCharacter(u'<');
          emitCharacter(u'/');
          reconsumeIn(S::Data);
          return;
        } else {
          setState(S::BogusComment);
          return;
        }
        break;
      case S::TagName:
        if (IsWhitespace(c)) {
          to(S::BeforeAttributeName);
        } else if (c == u'/') {
          to(S::SelfClosingStartTag);
        } else if (c == u':') {
          // In "a:b" the 'a' read so far moves to the prefix and the name starts again empty,
          // ready for 'b'.
          m_currentTag->splitNameAtColon();
        } else if (c == u'>') {
          emitTag();
          return;
        } else if (eof) {
          dropTag();
          reconsumeIn(S::Data);
          return;
        } else if (c == 0) {
          m_currentTag->appendToName(u'\uFFFD');
        } else {
          const char16_t* run = m_input.cursor() - 1;
          // For the name "body", 'b' came in through setName, 'o' was consumed above and 2 more
          // units follow here, so n is 3 and "ody" is appended.
          const std::uint32_t n = 1 + m_input.consumeUntil<true>(IsTagNameEnd);
          m_currentTag->appendToName(run, n);
        }
        break;
      case S::BeforeAttributeName:
      case S::AfterAttributeName:
        if (IsWhitespace(c)) break;
        if (c == u'/') {
          to(S::SelfClosingStartTag);
        } else if (c == u'>') {
          emitTag();
          // After a finished name, '=' leads to that name's value even with white space between
          // them. Where a name is still expected, the same '=' falls to the last branch and
          // becomes the first character of a name.
          return;
        } else if (c == u'=' && m_state == S::AfterAttributeName) {
          to(S::BeforeAttributeValue);
        } else {
          tag->startAttribute(c == 0 ? u'\uFFFD' : c);
          to(S::AttributeName);
        }
        break;
      case S::AttributeName:
        if (IsWhitespace(c)) {
          // Each way out of the name files it first, because filing decides where the value goes.
          // Value characters that came earlier would land in the discarded string.
          tag->finishAttributeName(m_parser);
          to(S::AfterAttributeName);
        } else if (c == u'/') {
          tag->finishAttributeName(m_parser);
          to(S::SelfClosingStartTag);
        } else if (c == u'=') {
          tag->finishAttributeName(m_parser);
          to(S::BeforeAttributeValue);
        } else if (c == u'>') {
          tag->finishAttributeName(m_parser);
          emitTag();
          return;
        } else if (c == u':') {
          tag->splitAttributeNameAtColon();
        } else if (c == 0) {
          tag->appendToAttributeName(u'\uFFFD');
        } else {
          const char16_t* run = m_input.cursor() - 1;
          const std::uint32_t n = 1 + m_input.consumeUntil<true>(IsAttributeNameEnd);
          tag->appendToAttributeName(run, n);
        }
        break;
      case S::BeforeAttributeValue:
        if (IsWhitespace(c)) break;
        if (c == u'"' || c == u'\'') {
          to(c == u'"' ? S::AttributeValueDoubleQuoted : S::AttributeValueSingleQuoted);
          // The usual value, plain text up to its closing quote, is read here at once; a
          // reference or U+0000 in it is left to the rules of the quoted state.
          const std::uint32_t n = m_input.consumeUntil([c](char16_t x) { return x == c || x == u'&' || x == 0; });
          // The units just consumed lie directly before the cursor, so the value is taken from
          // there in one piece. An empty value has n at 0 and goes straight to the check for its
          // closing quote.
          if (n != 0) tag->appendToAttributeValue(m_input.cursor() - n, n);
          // cursor()[0] may be read just when a unit is at hand. If the run stopped at '&', at
          // U+0000 or for want of units, the state stays in the quoted value and the loop goes on
          // from there.
          if (m_input.available(1) != 0 && m_input.cursor()[0] == c) {
            m_input.consume();
            to(S::AfterAttributeValueQuoted);
          }
        } else if (c == u'&') {
          // The '&' is put back so that the unquoted state meets it and notes '>' as its closing
          // character before the reference is read.
          m_input.unconsume();
          to(S::AttributeValueUnquoted);
        } else if (c == u'>') {
          emitTag();
          return;
        } else {
          appendToValue(c == 0 ? u'\uFFFD' : c);
          to(S::AttributeValueUnquoted);
        }
        break;
      case S::AttributeValueDoubleQuoted:
      case S::AttributeValueSingleQuoted: {
        const char16_t q = m_state == S::AttributeValueDoubleQuoted ? u'"' : u'\'';
        if (c == q) {
          to(S::AfterAttributeValueQuoted);
        } else if (c == u'&') {
          // Before a reference, the value state notes the character that closes its value: the
          // quote here, '>' for an unquoted one.
          m_additionalAllowed = q;
          setState(S::CharacterReferenceInAttributeValue);
          return;
        } else if (c == 0) {
          appendToValue(u'\uFFFD');
        } else {
          const char16_t* run = m_input.cursor() - 1;
          const std::uint32_t n = 1 + m_input.consumeUntil([q](char16_t x) { return x == q || x == u'&' || x == 0; });
          tag->appendToAttributeValue(run, n);
        }
        break;
      }
      case S::AttributeValueUnquoted:
        if (IsWhitespace(c)) {
          to(S::BeforeAttributeName);
        } else if (c == u'&') {
          m_additionalAllowed = u'>';
          setState(S::CharacterReferenceInAttributeValue);
          return;
        } else if (c == u'>') {
          emitTag();
          return;
        } else if (c == 0) {
          appendToValue(u'\uFFFD');
        } else {
          const char16_t* run = m_input.cursor() - 1;
          // '/' does not end an unquoted value: with "b=x/" directly before the '>', the value is
          // "x/" and the tag is not marked self-closing.
          const std::uint32_t n = 1 + m_input.consumeUntil<true>([](char16_t x) {
            return x == u'\t' || x == u'\n' || x == u'\f' || x == u' ' || x == u'&' || x == u'>' || x == 0;
          });
          tag->appendToAttributeValue(run, n);
        }
        break;
      case S::AfterAttributeValueQuoted:
        if (IsWhitespace(c)) {
          to(S::BeforeAttributeName);
        } else if (c == u'/') {
          to(S::SelfClosingStartTag);
        } else if (c == u'>') {
          emitTag();
          return;
        } else {
          // A missing space between attributes loses nothing: in a="1"b="2" the second 'b' is read
          // again as the start of a name.
          m_input.unconsume();
          to(S::BeforeAttributeName);
        }
        break;
      case S::SelfClosingStartTag:
        if (c == u'>') {
          tag->selfClosing = 1;
          emitTag();
          return;
        }
        // A '/' without '>' right behind it is skipped, and the character after it is read again
        // as if the slash were white space.
        m_input.unconsume();
        to(S::BeforeAttributeName);
        break;
      default:
        return;
    }
  } while (!m_input.atEnd());
}

// Tries to read a whole ordinary tag directly behind the '<'. Up to the skip call it moves just
// its own pointer p, so returning false at any point leaves the input and token as they were for
// the tag states. It accepts quoted values without '&' or U+0000; on true the tag has been
// delivered.
bool Tokenizer::readPlainTag() {
  const char16_t* p = m_input.cursor();
  // Just the units at hand are looked at, so a tag cut off by their end is refused here and read
  // by the tag states, which can go on into further input.
  const char16_t* const end = p + m_input.atHand();
  // Past that many attributes the tag states file them in batches.
  constexpr std::size_t kMaxPlainAttributes = 32;
  // Left uninitialized: clearing room for every possible attribute cost more than reading
  // the tag. Each entry is made when an attribute begins.
  union Attributes {
    // No item exists until the loop below constructs it, so just the first count entries may be
    // read. The union destroys none of them, which requires AttributeText to stay trivially
    // destructible.
    Attributes() {}
    AttributeText items[kMaxPlainAttributes];
  } attributes;
  std::size_t count = 0;
  bool lineFeed = false;
  bool selfClosing = false;
  // A name run as the tag states read it: a colon splits it once; a second colon, an empty
  // local name or the end of the units at hand leaves the tag to them.
  const auto readName = [&p, end](bool (*isEnd)(char16_t), std::u16string_view& prefix,
                                  std::u16string_view& local) {
    // The first unit is taken without a test: the callers have made sure that it is neither an end
    // of the name nor a colon. A non-empty prefix can therefore stand for "a colon was seen". For
    // "a:b=", prefix is "a", local is "b" and p stops on the '='.
    const char16_t* start = p++;
    for (;;) {
      while (p != end && !isEnd(*p)) ++p;
      if (p == end) return false;
      if (*p != u':') break;
      if (!prefix.empty()) return false;
      prefix = std::u16string_view(start, std::size_t(p - start));
      start = ++p;
    }
    local = std::u16string_view(start, std::size_t(p - start));
    return !local.empty();
  };
  const bool endTag = p != end && *p == u'/';
  if (endTag) ++p;
  if (p == end || !IsAsciiLetter(*p)) return false;
  std::u16string_view prefix, name;
  if (!readName(IsTagNameEnd, prefix, name)) return false;
  if (endTag) {
    // An end tag is plain when '>' follows its name directly; white space or attributes there are
    // left to the tag states.
    if (*p != u'>') return false;
  } else {
    for (;;) {
      // Attributes are mostly parted by one space.
      if (p != end && *p == u' ') ++p;
      while (p != end && IsWhitespace(*p)) lineFeed |= *p++ == u'\n';
      if (p == end) return false;
      const char16_t c = *p;
      if (c == u'>') break;
      if (c == u'/') {
        if (end - p < 2 || p[1] != u'>') return false;
        selfClosing = true;
        ++p;
        break;
      }
      // Names that begin with these, and attributes without a quoted value, are rare enough
      // to leave to the tag states.
      if (c == 0 || c == u'=' || c == u':' || c == u'"' || c == u'\'' || c == u'<' || count == kMaxPlainAttributes)
        return false;
      AttributeText& a = *new (&attributes.items[count++]) AttributeText{};
      // The '=' must touch the name and the quote must touch the '='. Attributes without a value,
      // or with spaces around the '=', send the whole tag to the tag states.
      if (!readName(IsAttributeNameEnd, a.prefix, a.localName) || *p != u'=') return false;
      if (++p == end || (*p != u'"' && *p != u'\'')) return false;
      const char16_t quote = *p;
      const char16_t* const value = ++p;
      for (;;) {
        p = FindValueStop(p, end, quote);
        // A line feed belongs to the value and is passed over, after noting that the skip below
        // has to keep the line count right.
        if (p == end || *p != u'\n') break;
        lineFeed = true;
        ++p;
      }
      // Any stop but the closing quote is the end of the units, a reference or a U+0000, which
      // need the rules of the quoted state.
      if (p == end || *p != quote) return false;
      a.value = std::u16string_view(value, std::size_t(p - value));
      ++p;
    }
  }
  // p is on the '>'. A token is positioned where its tag begins: an end tag, like the tag
  // states' one, at its '/'.
  Position position = m_input.position();
  if (endTag) ++position.column;
  // The name and value views still point at the units passed here and are read further down, so
  // skip must leave those units in place.
  m_input.skip(std::size_t(p + 1 - m_input.cursor()), lineFeed);
  setState(S::Data);
  if (m_treeIsOnlyReceiver) {
    // The tree constructor alone takes the usual tags without a token. The last start tag's
    // name is left as it is: only the text states read it, and only a start tag that goes
    // through a token (under the head-section rules) opens them, setting it first.
    if (endTag && m_treeConstructor->closePlainElement(name)) return true;
    // The question comes before the list is built: on a refusal the same attribute views are filed
    // in the token below instead.
    if (!endTag && m_treeConstructor->takesPlainStartTag()) {
      AttributeList list;
      if (count != 0) list.assignFromSource(attributes.items, count, m_treeConstructor->arena());
      m_treeConstructor->insertPlainElement(prefix, name, list, selfClosing);
      return true;
    }
  }
  if (m_spareTag) {
    m_currentTag = std::move(m_spareTag);
    m_spareTag = nullptr;
  } else {
    m_currentTag = std::make_shared<TagToken>(TokenType::StartTag, position);
  }
  TagToken& tag = *m_currentTag;
  // A spare token is not reset on this path; the fields are overwritten one by one. A field added
  // to TagToken that must start clear has to be cleared here as well as in reset.
  tag.type = endTag ? TokenType::EndTag : TokenType::StartTag;
  tag.position = position;
  // Appending into the kept storage is much cheaper than a general assign.
  tag.name.clear();
  tag.name.append(name.data(), name.size());
  tag.prefix.clear();
  tag.prefix.append(prefix.data(), prefix.size());
  // The cached row belongs to the token's previous name; if it stayed, elementId would answer for
  // the previous tag.
  tag.element = nullptr;
  tag.selfClosing = selfClosing;
  tag.acknowledged = 0;
  // A reused token may still hold an earlier tag's attributes. They are replaced by the new ones,
  // or removed when this tag has none.
  if (count != 0)
    tag.attributes.assignFromSource(attributes.items, count, m_treeConstructor != nullptr ? m_treeConstructor->arena() : nullptr);
  else if (!tag.attributes.empty())
    tag.attributes.removeAll();
  emitCurrentTag();
  return true;
}

void Tokenizer::stepBogusComment() {
  // Processing instructions and other bogus markup run to the next '>' and leave nothing.
  char16_t c = m_input.current();
  while (c != u'>') {
    c = m_input.consume();
    if (c == 0 && m_input.atEnd()) {
      setState(S::Data);
      return;
    }
  }
  // The closing '>' has been consumed as well, so the data state goes on right behind it.
  setState(S::Data);
}

void Tokenizer::stepMarkup() {
  if (m_input.nextIs("--", false)) {
    m_input.consume();
    m_input.consume();
    // The two dashes are consumed before the token is made, so its position is that of the end of
    // the comment's opening, not of its '<'.
    m_currentComment = std::make_shared<CommentToken>(m_input.position());
    setState(S::CommentStart);
  } else if (m_input.nextIs("doctype", true)) {
    for (int i = 0; i < 7; ++i) m_input.consume();
    setState(S::Doctype);
    // Entering the Doctype state provides the token, so its position can be set just after the
    // state change.
    m_currentDoctype->position = m_input.position();
  } else if (m_input.nextIs("[CDATA[", false) && cdataAllowed()) {
    for (int i = 0; i < 7; ++i) m_input.consume();
    setState(S::CdataSection);
  } else {
    setState(S::BogusComment);
  }
}

void Tokenizer::stepCdata() {
  for (;;) {
    // The end mark is looked for before each character. In "a]]]>" the first ']' is followed by
    // "]>" and is emitted as text; the next three characters then match and close the section.
    if (m_input.nextIs("]]>", false)) {
      m_input.consume();
      m_input.consume();
      m_input.consume();
      setState(S::Data);
      return;
    }
    const char16_t c = m_input.consume();
    if (c == 0 && m_input.atEnd()) {
      setState(S::Data);
      return;
    }
    emitCharacter(c);
  }
}

// Dashes that may belong to the end of the comment are remembered by the state and not stored. In
// "a-b" the dash waits in CommentEndDash until 'b' shows that it is text, and then both are
// appended.
void Tokenizer::stepComment(char16_t c) {
  const bool eof = c == 0 && m_input.atEnd();
  std::u16string& data = m_currentComment->data;
  // The end of input closes the comment with the text gathered so far, without any dashes still
  // held back by the state.
  if (eof) {
    setState(S::Data);
    emitCurrentComment();
    reconsumeIn(S::Data);
    return;
  }
  const char16_t v = c == 0 ? u'\uFFFD' : c;
  switch (m_state) {
    case S::CommentStart:
      if (c == u'-') {
        setState(S::CommentStartDash);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else {
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    case S::CommentStartDash:
      if (c == u'-') {
        setState(S::CommentEnd);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else {
        data.push_back(u'-');
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    case S::Comment:
      if (c == u'-')
        setState(S::CommentEndDash);
      else
        data.push_back(v);
      return;
    case S::CommentEndDash:
      if (c == u'-') {
        setState(S::CommentEnd);
      } else {
        data.push_back(u'-');
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    case S::CommentEnd:
      if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else if (c == u'!') {
        setState(S::CommentEndBang);
      } else if (c == u'-') {
        // Of three or more dashes the last two stay held back and each earlier one becomes text:
        // "a--->" ends as the comment "a-".
        data.push_back(u'-');
      } else {
        data.append(u"--");
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    default:  // comment end bang
      if (c == u'-') {
        // After "--!" a dash may begin a new end mark. The three characters become text, and the
        // new dash is held back by the state.
        data.append(u"--!");
        setState(S::CommentEndDash);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else {
        data.append(u"--!");
        data.push_back(v);
        setState(S::Comment);
      }
      return;
  }
}

// Fills the DOCTYPE token one character per call, apart from keywords. Malformed input sets the
// quirks flag and reading goes on to the next '>', so the token is emitted in either case.
void Tokenizer::stepDoctype(char16_t c) {
  const bool eof = c == 0 && m_input.atEnd();
  DoctypeToken& doctype = *m_currentDoctype;
  const char16_t v = c == 0 ? u'\uFFFD' : c;
  const auto quirks = [&] { doctype.flags |= 1; };
  const auto emit = [&] {
    setState(S::Data);
    emitCurrentDoctype();
  };
  if (eof) {
    // Every DOCTYPE state emits at the end of input; all but the bogus one force quirks.
    if (m_state != S::BogusDoctype) quirks();
    emit();
    reconsumeIn(S::Data);
    return;
  }
  switch (m_state) {
    case S::Doctype:
      // If the space after the keyword is missing, the character is read again as the start of the
      // name and nothing is lost.
      if (IsWhitespace(c))
        setState(S::BeforeDoctypeName);
      else
        reconsumeIn(S::BeforeDoctypeName);
      return;
    case S::BeforeDoctypeName:
      if (IsWhitespace(c)) return;
      if (c == u'>') {
        quirks();
        emit();
        return;
      }
      doctype.setName(AsciiLower(v));
      setState(S::DoctypeName);
      return;
    case S::DoctypeName:
      if (IsWhitespace(c))
        setState(S::AfterDoctypeName);
      else if (c == u'>')
        emit();
      else
        doctype.name.push_back(AsciiLower(v));
      return;
    case S::AfterDoctypeName:
      if (IsWhitespace(c)) return;
      if (c == u'>') {
        emit();
      } else if (AsciiLower(c) == u'p' && m_input.nextIs("ublic", true)) {
        // The 'p' has been consumed already, so the comparison and this loop cover the five
        // letters "ublic". The branch below does the same with "ystem" after an 's'.
        for (int i = 0; i < 5; ++i) m_input.consume();
        setState(S::AfterDoctypePublicKeyword);
      } else if (AsciiLower(c) == u's' && m_input.nextIs("ystem", true)) {
        for (int i = 0; i < 5; ++i) m_input.consume();
        setState(S::AfterDoctypeSystemKeyword);
      } else {
        quirks();
        setState(S::BogusDoctype);
      }
      return;
    case S::AfterDoctypePublicKeyword:
    case S::BeforeDoctypePublicIdentifier:
    case S::AfterDoctypeSystemKeyword:
    case S::BeforeDoctypeSystemIdentifier: {
      // Public and system identifiers follow the same rules, so four states share this code. White
      // space before the quote is optional, since a quote is accepted in the state right after the
      // keyword too.
      const bool isPublic = m_state == S::AfterDoctypePublicKeyword || m_state == S::BeforeDoctypePublicIdentifier;
      if (IsWhitespace(c)) {
        if (m_state == S::AfterDoctypePublicKeyword) setState(S::BeforeDoctypePublicIdentifier);
        if (m_state == S::AfterDoctypeSystemKeyword) setState(S::BeforeDoctypeSystemIdentifier);
      } else if (c == u'"' || c == u'\'') {
        (isPublic ? doctype.publicId : doctype.systemId).clear();
        if (isPublic)
          setState(c == u'"' ? S::DoctypePublicIdentifierDoubleQuoted : S::DoctypePublicIdentifierSingleQuoted);
        else
          setState(c == u'"' ? S::DoctypeSystemIdentifierDoubleQuoted : S::DoctypeSystemIdentifierSingleQuoted);
      } else if (c == u'>') {
        quirks();
        emit();
      } else {
        quirks();
        setState(S::BogusDoctype);
      }
      return;
    }
    case S::DoctypePublicIdentifierDoubleQuoted:
    case S::DoctypePublicIdentifierSingleQuoted:
    case S::DoctypeSystemIdentifierDoubleQuoted:
    case S::DoctypeSystemIdentifierSingleQuoted: {
      const bool isPublic = m_state == S::DoctypePublicIdentifierDoubleQuoted ||
                            m_state == S::DoctypePublicIdentifierSingleQuoted;
      const bool doubleQuoted = m_state == S::DoctypePublicIdentifierDoubleQuoted ||
                                m_state == S::DoctypeSystemIdentifierDoubleQuoted;
      if (c == (doubleQuoted ? u'"' : u'\'')) {
        setState(isPublic ? S::AfterDoctypePublicIdentifier : S::AfterDoctypeSystemIdentifier);
      } else if (c == u'>') {
        // A '>' inside the quotes ends the whole DOCTYPE, and the identifier keeps what was read
        // before it.
        quirks();
        emit();
      } else {
        (isPublic ? doctype.publicId : doctype.systemId).push_back(v);
      }
      return;
    }
    case S::AfterDoctypePublicIdentifier:
    case S::BetweenDoctypePublicAndSystemIdentifiers:
      if (IsWhitespace(c)) {
        if (m_state == S::AfterDoctypePublicIdentifier) setState(S::BetweenDoctypePublicAndSystemIdentifiers);
      } else if (c == u'>') {
        emit();
      } else if (c == u'"' || c == u'\'') {
        // The system identifier may follow the public one with or without a space. Ending at '>'
        // without one is accepted and does not force quirks.
        doctype.systemId.clear();
        setState(c == u'"' ? S::DoctypeSystemIdentifierDoubleQuoted : S::DoctypeSystemIdentifierSingleQuoted);
      } else {
        quirks();
        setState(S::BogusDoctype);
      }
      return;
    case S::AfterDoctypeSystemIdentifier:
      if (IsWhitespace(c)) return;
      // Text after a complete system identifier is ignored up to the '>' without forcing quirks,
      // unlike the other ways into the bogus state.
      if (c == u'>')
        emit();
      else
        setState(S::BogusDoctype);
      return;
    default:  // bogus DOCTYPE
      // Everything before the '>' is dropped, and the token goes out with the name, identifiers
      // and flag it already has.
      if (c == u'>') emit();
      return;
  }
}

}  // namespace Parsers
