// TokenizerTextStates.cpp - RCDATA, RAWTEXT and script data: element content read as text
// up to an end tag that repeats the last start tag's name.
#include "parsers/Tokenizer.h"

namespace Parsers {

namespace {

using S = TokenizerState;

bool IsWhitespace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\f' || c == u' '; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The plain text state that each less-than, end-tag-open and end-tag-name state falls back to.
S TextStateOf(S s) {
  switch (s) {
    case S::RcdataLessThanSign:
    case S::RcdataEndTagOpen:
    case S::RcdataEndTagName:
      return S::Rcdata;
    case S::RawtextLessThanSign:
    case S::RawtextEndTagOpen:
    case S::RawtextEndTagName:
      return S::Rawtext;
    case S::ScriptDataEscapedEndTagOpen:
    case S::ScriptDataEscapedEndTagName:
      return S::ScriptDataEscaped;
    // The three plain script data states land here as well as any state not listed, so a new
    // end-tag state of another text kind needs its own case.
    default:
      return S::ScriptData;
  }
}

}  // namespace

void Tokenizer::startEndTagForText() {
  // Always a fresh token: a name left over from an end tag that did not match must not
  // run into the next one.
  m_currentTag = std::make_shared<TagToken>(TokenType::EndTag, m_input.position());
}

// False until a start tag has been recorded, in which case an end tag in text is read as plain
// characters.
bool Tokenizer::appropriateEndTag() const {
  return m_hasLastStartTag && m_currentTag && m_currentTag->name == m_lastStartTagName;
}

// Consumes one unit per call and acts on it by state. A unit that belongs to the state being
// entered goes through reconsumeIn, so a failed end tag costs no text.
void Tokenizer::stepText() {
  const char16_t c = m_input.consume();
  // A zero unit means the end only when the input is also exhausted; otherwise it is a U+0000 in
  // the text and is emitted as U+FFFD.
  const bool eof = c == 0 && m_input.atEnd();
  const char16_t v = c == 0 ? u'\uFFFD' : c;
  // The buffer keeps the units as read beside the token's name, so that they can be emitted as
  // text if the end tag turns out not to match.
  const auto addToName = [&] {
    m_temporaryBuffer.push_back(c);
    m_currentTag->appendToName(c);
  };
  switch (m_state) {
    case S::Rcdata:
    case S::Rawtext:
    case S::ScriptData:
      if (c == u'&' && m_state == S::Rcdata) {
        // setState records Rcdata as the return state on the way into the reference state.
        setState(S::CharacterReferenceInRcdata);
      } else if (c == u'<') {
        setState(m_state == S::Rcdata    ? S::RcdataLessThanSign
                 : m_state == S::Rawtext ? S::RawtextLessThanSign
                                         : S::ScriptDataLessThanSign);
      } else if (eof) {
        emitToken(std::make_shared<EndOfFileToken>(m_input.position()));
      } else {
        emitCharacter(v);
      }
      return;
    case S::RcdataLessThanSign:
    case S::RawtextLessThanSign:
    case S::ScriptDataLessThanSign:
      if (c == u'/') {
        m_temporaryBuffer.clear();
        startEndTagForText();
        setState(m_state == S::RcdataLessThanSign    ? S::RcdataEndTagOpen
                 : m_state == S::RawtextLessThanSign ? S::RawtextEndTagOpen
                                                     : S::ScriptDataEndTagOpen);
      } else if (c == u'!' && m_state == S::ScriptDataLessThanSign) {
        setState(S::ScriptDataEscapeStart);
        emitCharacter(u'<');
        emitCharacter(u'!');
      } else {
        // Taken from the current state before anything is emitted, so the fallback does not depend
        // on what the receivers do with the characters.
        const S back = TextStateOf(m_state);
        emitCharacter(u'<');
        reconsumeIn(back);
      }
      return;
    case S::RcdataEndTagOpen:
    case S::RawtextEndTagOpen:
    case S::ScriptDataEndTagOpen:
    case S::ScriptDataEscapedEndTagOpen:
      if (IsAsciiLetter(c)) {
        addToName();
        // Relies on the enum placing each end-tag-name state directly after its end-tag-open
        // state, as with 11 and 12 or 25 and 26. Renumbering them breaks this step.
        setState(S(static_cast<std::uint32_t>(m_state) + 1));
      } else {
        const S back = TextStateOf(m_state);
        emitCharacter(u'<');
        emitCharacter(u'/');
        reconsumeIn(back);
      }
      return;
    case S::RcdataEndTagName:
    case S::RawtextEndTagName:
    case S::ScriptDataEndTagName:
    case S::ScriptDataEscapedEndTagName:
      if (IsWhitespace(c) && appropriateEndTag()) {
        setState(S::BeforeAttributeName);
      } else if (c == u'/' && appropriateEndTag()) {
        setState(S::SelfClosingStartTag);
      } else if (c == u'>' && appropriateEndTag()) {
        // The state changes before the tag goes out, so a state set while the tag is being handled
        // is not overwritten here.
        setState(S::Data);
        emitCurrentTag();
      } else if (IsAsciiLetter(c)) {
        addToName();
      } else {
        // Reached by a delimiter after a name that does not match, by any other non-letter and by
        // the end of input. Inside a title element, "</titles>" emits "</titles" from the buffer
        // and then reads the '>' again as text.
        const S back = TextStateOf(m_state);
        emitCharacter(u'<');
        emitCharacter(u'/');
        emitString(m_temporaryBuffer.data(), m_temporaryBuffer.size());
        reconsumeIn(back);
      }
      return;
    case S::ScriptDataEscapeStart:
    case S::ScriptDataEscapeStartDash:
      if (c == u'-') {
        // The second dash leads straight to the dash-dash state, so in "<!-->" the '>' already
        // ends the escape.
        setState(m_state == S::ScriptDataEscapeStart ? S::ScriptDataEscapeStartDash : S::ScriptDataEscapedDashDash);
        emitCharacter(u'-');
      } else {
        reconsumeIn(S::ScriptData);
      }
      return;
    case S::ScriptDataEscaped:
    case S::ScriptDataEscapedDash:
    case S::ScriptDataEscapedDashDash:
      if (c == u'-') {
        // Further dashes stay in the dash-dash state, so "--->" closes the escape just as "-->"
        // does.
        if (m_state != S::ScriptDataEscapedDashDash)
          setState(m_state == S::ScriptDataEscaped ? S::ScriptDataEscapedDash : S::ScriptDataEscapedDashDash);
        emitCharacter(u'-');
      } else if (c == u'<') {
        // The '<' is held back here because it may begin a real end tag; the next state emits it
        // if it does not.
        setState(S::ScriptDataEscapedLessThanSign);
      } else if (c == u'>' && m_state == S::ScriptDataEscapedDashDash) {
        setState(S::ScriptData);
        emitCharacter(u'>');
      } else if (eof) {
        // No end-of-file token is made here; the end is passed on to the data state.
        reconsumeIn(S::Data);
      } else {
        // Any other unit breaks the run of dashes, so "--x>" does not end the escape.
        if (m_state != S::ScriptDataEscaped) setState(S::ScriptDataEscaped);
        emitCharacter(v);
      }
      return;
    case S::ScriptDataEscapedLessThanSign:
      if (c == u'/') {
        m_temporaryBuffer.clear();
        startEndTagForText();
        setState(S::ScriptDataEscapedEndTagOpen);
      } else if (IsAsciiLetter(c)) {
        // Only cleared here: the letter is read again in the next state, which stores it as the
        // first of the name.
        m_temporaryBuffer.clear();
        emitCharacter(u'<');
        reconsumeIn(S::ScriptDataDoubleEscapeStart);
      } else {
        emitCharacter(u'<');
        reconsumeIn(S::ScriptDataEscaped);
      }
      return;
    // Both states collect a name and compare it with "script", in opposite directions: "<script>"
    // enters the double escape and "</script>" leaves it for the single one. Another name, such as
    // "scripts", keeps the level as it was. Everything read here is still text and is emitted as
    // it comes.
    case S::ScriptDataDoubleEscapeStart:
    case S::ScriptDataDoubleEscapeEnd: {
      const bool start = m_state == S::ScriptDataDoubleEscapeStart;
      if (IsWhitespace(c) || c == u'/' || c == u'>') {
        const bool script = m_temporaryBuffer == u"script";
        if (start)
          setState(script ? S::ScriptDataDoubleEscaped : S::ScriptDataEscaped);
        else
          setState(script ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped);
        emitCharacter(c);
      } else if (IsAsciiLetter(c)) {
        // Only the copy for the comparison is lowered, so "<SCRIPT>" counts too while the emitted
        // text keeps its case.
        m_temporaryBuffer.push_back(AsciiLower(c));
        emitCharacter(c);
      } else {
        reconsumeIn(start ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped);
      }
      return;
    }
    case S::ScriptDataDoubleEscaped:
    case S::ScriptDataDoubleEscapedDash:
    case S::ScriptDataDoubleEscapedDashDash:
      if (c == u'-') {
        if (m_state != S::ScriptDataDoubleEscapedDashDash)
          setState(m_state == S::ScriptDataDoubleEscaped ? S::ScriptDataDoubleEscapedDash
                                                         : S::ScriptDataDoubleEscapedDashDash);
        emitCharacter(u'-');
      } else if (c == u'<') {
        setState(S::ScriptDataDoubleEscapedLessThanSign);
        // Emitted at once, unlike in the single escape, because no end tag token can begin at this
        // level.
        emitCharacter(u'<');
      } else if (c == u'>' && m_state == S::ScriptDataDoubleEscapedDashDash) {
        setState(S::ScriptData);
        emitCharacter(u'>');
      } else if (eof) {
        reconsumeIn(S::Data);
      } else {
        if (m_state != S::ScriptDataDoubleEscaped) setState(S::ScriptDataDoubleEscaped);
        emitCharacter(v);
      }
      return;
    case S::ScriptDataDoubleEscapedLessThanSign:
      if (c == u'/') {
        m_temporaryBuffer.clear();
        setState(S::ScriptDataDoubleEscapeEnd);
        emitCharacter(u'/');
      } else {
        // The '<' has already gone out, so only the present unit is handed back.
        reconsumeIn(S::ScriptDataDoubleEscaped);
      }
      return;
    default:  // PLAINTEXT: nothing switches to it, but it must still consume
      if (eof)
        emitToken(std::make_shared<EndOfFileToken>(m_input.position()));
      else
        emitCharacter(v);
      return;
  }
}

}  // namespace Parsers
