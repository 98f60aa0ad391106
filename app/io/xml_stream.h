// A small push parser for the XML parts of a workbook: the bytes come in pieces of any size and
// the handler is told of each element's start and end and of each text, so a part is read in one
// pass without ever being held whole or turned into a tree. Its memory is the open elements' names
// and one unfinished token (at most the part itself, for a single huge text or tag).
//
// It reads what a workbook's parts use and is lenient where they may be untidy, as the parser that
// read them before was:
// - text and attribute values are decoded as UTF-8 with malformed sequences replaced, then
//   &lt; &gt; &amp; &apos; &quot; and numeric character references are expanded (an unknown or
//   unfinished reference, or one past U+10FFFF, stays as written; a reference to character 0 ends
//   that text or value);
// - line ends in text become LF; in attribute values every tab, line end and CR LF becomes a space;
// - CDATA is text; comments, processing instructions and text outside the elements are skipped;
// - a raw NUL byte ends the document.
// The part is malformed when a tag is broken, an end tag does not match the open element, an
// element is left open, or there is no element at all. Whatever follows a fault is still scanned
// for a document-type or entity declaration ("<!DOCTYPE", "<!ENTITY" in any case), which the
// reader reports separately; no declaration is ever acted on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

// The events of a part, in document order. The views are valid during the call only. Nothing is
// reported after the part turned out malformed.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void startElement(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
  virtual void endElement() = 0;
  // The decoded text of one text or CDATA node inside an element (never empty).
  virtual void text(std::string_view text) = 0;
};

// True when the name without its namespace prefix (the part after the first ':') is `local`.
bool hasLocalName(std::string_view name, std::string_view local);

// The value of the first attribute of that exact name, or null when there is none.
const XmlAttribute* findAttribute(std::span<const XmlAttribute> attributes, std::string_view name);

class XmlStreamReader {
 public:
  explicit XmlStreamReader(XmlHandler& handler) : handler_(handler) {}

  // The next bytes of the part.
  void feed(std::string_view bytes);
  // The end of the part: checks that every element was closed and that there was one.
  void finish();

  bool malformed() const { return malformed_; }
  bool hasDeclaration() const { return declaration_; }

 private:
  void scanDeclarations(std::string_view bytes);
  void parse(bool atEnd);
  // Each returns false when the token is not complete in the buffer yet.
  bool parseText();
  bool parseMarkup(bool atEnd);
  void startTag(std::string_view token);
  void endTag(std::string_view token);
  void fail() { malformed_ = true; }

  XmlHandler& handler_;
  std::string buffer_;
  size_t pos_ = 0;       // start of the unread token in buffer_
  size_t scanned_ = 0;   // how far the search for the current token's end got
  char quote_ = 0;       // the open quote of a tag being searched, if any
  std::string open_;     // names of the open elements, each followed by a NUL
  size_t depth_ = 0;
  bool sawElement_ = false;
  bool malformed_ = false;
  bool ended_ = false;   // a raw NUL was met: the rest is not parsed
  bool declaration_ = false;
  std::string declTail_;  // the last bytes fed, so a declaration split between pieces is found
  // Scratch space, kept between tokens to save allocations.
  std::string decoded_;
  std::string repaired_;
  std::string scratch_;
  std::vector<XmlAttribute> attributes_;
  std::vector<std::pair<size_t, size_t>> valueSpans_;
};

}  // namespace varnel
