#include "io/xml_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/text_util.h"

namespace varnel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Name characters: letters, "_", ":" and every byte above 127 may start a name; digits, "-" and
// "." may follow.
bool isNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool declarationAt(std::string_view text, size_t at) {
  auto word = [&](std::string_view w) {
    if (text.size() - at < w.size()) return false;
    for (size_t i = 0; i < w.size(); ++i) {
      if (upper(text[at + i]) != w[i]) return false;
    }
    return true;
  };
  return word("<!DOCTYPE") || word("<!ENTITY");
}

bool containsDeclaration(std::string_view text) {
  // Every tag starts with "<" but few parts hold a "!" at all: searching for the "!" and looking
  // back keeps this scan, which sees every byte of a part, far from the cost of parsing it.
  for (size_t pos = text.find('!', 1); pos != std::string_view::npos; pos = text.find('!', pos + 1)) {
    if (text[pos - 1] == '<' && declarationAt(text, pos - 1)) return true;
  }
  return false;
}

// A code point up to U+10FFFF as UTF-8 bytes. A surrogate (&#xD800;) gives bytes that are not
// valid UTF-8: such text is made valid later, with the rest of a cell.
void appendCodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Expands the reference at s[i] ('&') onto `out` and gives the position to go on from. Only the
// five names and finished numeric references to a character (U+10FFFF at most) are expanded; any
// other "&" is written as it stands and reading goes on after it, so an unknown or unfinished
// reference comes back as written ("&amppos;" stays "&amppos;", "&#x110000;" stays too).
// `nul` is set for character 0.
size_t expandReference(std::string_view s, size_t i, std::string& out, bool& nul) {
  const std::string_view rest = s.substr(i + 1);
  if (rest.starts_with('#')) {
    const bool hex = rest.size() > 1 && rest[1] == 'x';
    size_t p = hex ? 2 : 1;
    const size_t digitsStart = p;
    uint32_t code = 0;
    for (; p < rest.size(); ++p) {
      const char ch = rest[p];
      const auto digit = static_cast<unsigned>(ch - '0');
      const auto letter = static_cast<unsigned>((ch | ' ') - 'a');
      if (digit <= 9) {
        code = code * (hex ? 16 : 10) + digit;
      } else if (hex && letter <= 5) {
        code = code * 16 + letter + 10;
      } else {
        break;
      }
      // Past the last character there is none to give, and the value never wraps round to one.
      if (code > 0x10FFFF) break;
    }
    if (p > digitsStart && p < rest.size() && rest[p] == ';' && code <= 0x10FFFF) {
      if (code == 0) nul = true;
      appendCodePoint(out, code);
      return i + 1 + p + 1;
    }
  } else {
    // Each name is compared whole from the same start.
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}};
    for (const auto& [name, c] : kNamed) {
      if (rest.starts_with(name)) {
        out.push_back(c);
        return i + 1 + name.size();
      }
    }
  }
  out.push_back('&');
  return i + 1;
}

enum class TextKind { Text, Cdata, Attribute };

// The decoded form of raw text: references expanded (not in CDATA), line ends made LF (spaces in
// an attribute value), cut at a character 0. Gives a view of `raw` itself when nothing changes.
std::string_view decodeText(std::string_view raw, TextKind kind, std::string& out) {
  const char* special = kind == TextKind::Attribute ? "&\r\n\t" : kind == TextKind::Text ? "&\r" : "\r";
  size_t first = raw.find_first_of(special);
  if (first == std::string_view::npos) return raw;
  out.assign(raw.substr(0, first));
  bool nul = false;
  size_t i = first;
  while (i < raw.size() && !nul) {
    const char c = raw[i];
    if (c == '&' && kind != TextKind::Cdata) {
      i = expandReference(raw, i, out, nul);
    } else if (c == '\r') {
      out.push_back(kind == TextKind::Attribute ? ' ' : '\n');
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
    } else if (kind == TextKind::Attribute && (c == '\n' || c == '\t')) {
      out.push_back(' ');
      ++i;
    } else {
      const size_t next = raw.find_first_of(special, i + 1);
      const size_t end = next == std::string_view::npos ? raw.size() : next;
      out.append(raw.substr(i, end - i));
      i = end;
    }
  }
  if (nul) out.resize(out.find('\0'));
  return out;
}

// Bytes that are not valid UTF-8 are replaced before anything is read from them.
std::string_view repairedUtf8(std::string_view raw, std::string& scratch) {
  if (isValidUtf8(raw)) return raw;
  scratch = decodeUtf8Lenient(raw);
  return scratch;
}

}  // namespace

bool hasLocalName(std::string_view name, std::string_view local) {
  if (name == local) return true;
  const size_t colon = name.find(':');
  return colon != std::string_view::npos && name.substr(colon + 1) == local;
}

const XmlAttribute* findAttribute(std::span<const XmlAttribute> attributes, std::string_view name) {
  for (const XmlAttribute& a : attributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

void XmlStreamReader::scanDeclarations(std::string_view bytes) {
  if (declaration_) return;
  // A declaration split between the last piece and this one.
  std::string joint = declTail_;
  joint.append(bytes.substr(0, std::min<size_t>(bytes.size(), 9)));
  if (containsDeclaration(joint) || containsDeclaration(bytes)) {
    declaration_ = true;
    return;
  }
  if (bytes.size() >= 8) {
    declTail_.assign(bytes.substr(bytes.size() - 8));
  } else {
    declTail_.append(bytes);
    if (declTail_.size() > 8) declTail_.erase(0, declTail_.size() - 8);
  }
}

void XmlStreamReader::feed(std::string_view bytes) {
  scanDeclarations(bytes);
  if (ended_ || malformed_) return;
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) {
    bytes = bytes.substr(0, nul);
    ended_ = true;
  }
  buffer_.append(bytes);
  parse(false);
}

void XmlStreamReader::finish() {
  if (!malformed_) parse(true);
  if (!malformed_ && pos_ < buffer_.size()) {
    // Only text can be left unread; outside the elements it is skipped.
    if (buffer_[pos_] == '<') fail();
  }
  if (depth_ > 0 || !sawElement_) fail();
  buffer_.clear();
  buffer_.shrink_to_fit();
  pos_ = 0;
}

void XmlStreamReader::parse(bool atEnd) {
  while (!malformed_ && pos_ < buffer_.size()) {
    const bool done = buffer_[pos_] == '<' ? parseMarkup(atEnd) : parseText();
    if (!done) break;
  }
  // Drop what has been read, now and then, so the buffer holds about one piece.
  if (pos_ > 0 && (pos_ == buffer_.size() || pos_ >= (1u << 16))) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
}

bool XmlStreamReader::parseText() {
  const size_t lt = buffer_.find('<', pos_ + scanned_);
  if (lt == std::string::npos) {
    scanned_ = buffer_.size() - pos_;
    return false;
  }
  if (depth_ > 0) {
    const std::string_view raw = repairedUtf8(std::string_view(buffer_).substr(pos_, lt - pos_), repaired_);
    const std::string_view text = decodeText(raw, TextKind::Text, decoded_);
    if (!text.empty()) handler_.text(text);
  }
  pos_ = lt;
  scanned_ = 0;
  return true;
}

bool XmlStreamReader::parseMarkup(bool atEnd) {
  const std::string_view rest = std::string_view(buffer_).substr(pos_);
  // Finds `close` from `from` on; false (remembering how far it looked) when it is not there yet.
  auto findEnd = [&](std::string_view close, size_t from, size_t& end) {
    const size_t start = std::max(from, scanned_);
    const size_t at = rest.find(close, start);
    if (at == std::string_view::npos) {
      if (atEnd) fail();
      scanned_ = rest.size() >= close.size() ? std::max(start, rest.size() - close.size() + 1) : start;
      return false;
    }
    end = at + close.size();
    return true;
  };
  auto startsWith = [&](std::string_view prefix, bool& undecided) {
    const size_t n = std::min(prefix.size(), rest.size());
    if (rest.substr(0, n) != prefix.substr(0, n)) return false;
    if (n < prefix.size()) undecided = true;
    return n == prefix.size();
  };

  if (rest.size() < 2) {
    if (atEnd) fail();
    return false;
  }
  const char second = rest[1];
  size_t end = 0;
  if (second == '!') {
    bool undecided = false;
    if (startsWith("<!--", undecided)) {
      if (!findEnd("-->", 4, end)) return false;
    } else if (startsWith("<![CDATA[", undecided)) {
      if (!findEnd("]]>", 9, end)) return false;
      if (depth_ > 0) {
        const std::string_view raw = repairedUtf8(rest.substr(9, end - 3 - 9), repaired_);
        const std::string_view text = decodeText(raw, TextKind::Cdata, decoded_);
        if (!text.empty()) handler_.text(text);
      }
    } else {
      if (undecided && !atEnd) return false;
      fail();
      return false;
    }
  } else if (second == '?') {
    if (rest.size() < 3) {
      if (atEnd) fail();
      return false;
    }
    if (!isNameStart(rest[2])) {
      fail();
      return false;
    }
    if (!findEnd("?>", 3, end)) return false;
  } else if (second == '/' || isNameStart(second)) {
    // A tag ends at the first ">" outside a quoted attribute value.
    size_t i = std::max<size_t>(scanned_, 1);
    for (; i < rest.size(); ++i) {
      const char c = rest[i];
      if (quote_ != 0) {
        if (c == quote_) quote_ = 0;
      } else if (c == '"' || c == '\'') {
        quote_ = c;
      } else if (c == '>') {
        break;
      }
    }
    if (i == rest.size()) {
      if (atEnd) fail();
      scanned_ = i;
      return false;
    }
    end = i + 1;
    quote_ = 0;
    const std::string_view token = repairedUtf8(rest.substr(0, end), repaired_);
    // The tag's views must outlive the scratch space the handler may reuse: copy a repaired tag.
    if (token.data() == repaired_.data()) {
      const std::string copy(token);
      if (second == '/') endTag(copy); else startTag(copy);
    } else {
      if (second == '/') endTag(token); else startTag(token);
    }
  } else {
    fail();
    return false;
  }
  pos_ += end;
  scanned_ = 0;
  return !malformed_;
}

void XmlStreamReader::startTag(std::string_view token) {
  // token is "<" name [attributes] ["/"] ">".
  const size_t last = token.size() - 1;
  size_t i = 1;
  while (i < last && isNameChar(token[i])) ++i;
  const std::string_view name = token.substr(1, i - 1);
  attributes_.clear();
  valueSpans_.clear();
  // The decoded values, one after another; the views are made once all are in.
  std::string& values = decoded_;
  values.clear();
  bool selfClosing = false;

  const char after = token[i];
  if (after == '/') {
    if (i + 1 != last) return fail();
    selfClosing = true;
  } else if (isSpace(after)) {
    for (;;) {
      while (i < last && isSpace(token[i])) ++i;
      const char c = token[i];
      if (isNameStart(c)) {
        const size_t nameStart = i;
        while (i < last && isNameChar(token[i])) ++i;
        const std::string_view attrName = token.substr(nameStart, i - nameStart);
        while (i < last && isSpace(token[i])) ++i;
        if (token[i] != '=') return fail();
        ++i;
        while (i < last && isSpace(token[i])) ++i;
        const char q = token[i];
        if (q != '"' && q != '\'') return fail();
        const size_t close = token.find(q, i + 1);
        if (close == std::string_view::npos || close >= last) return fail();
        const std::string_view value =
            decodeText(token.substr(i + 1, close - i - 1), TextKind::Attribute, scratch_);
        valueSpans_.emplace_back(values.size(), value.size());
        values.append(value);
        attributes_.push_back({attrName, {}});
        i = close + 1;
        if (isNameStart(token[i])) return fail();
      } else if (c == '/') {
        if (i + 1 != last) return fail();
        selfClosing = true;
        break;
      } else if (c == '>' && i == last) {
        break;
      } else {
        return fail();
      }
    }
  } else if (!(after == '>' && i == last)) {
    return fail();
  }
  for (size_t k = 0; k < attributes_.size(); ++k) {
    attributes_[k].value = std::string_view(values).substr(valueSpans_[k].first, valueSpans_[k].second);
  }

  sawElement_ = true;
  ++depth_;
  open_.append(name);
  open_.push_back('\0');
  handler_.startElement(name, attributes_);
  if (selfClosing) {
    open_.resize(open_.size() - name.size() - 1);
    --depth_;
    handler_.endElement();
  }
}

void XmlStreamReader::endTag(std::string_view token) {
  // token is "</" name [white space] ">".
  if (depth_ == 0) return fail();
  const size_t last = token.size() - 1;
  size_t i = 2;
  while (i < last && isNameChar(token[i])) ++i;
  const std::string_view name = token.substr(2, i - 2);
  const size_t separator = open_.rfind('\0', open_.size() - 2);
  const size_t from = separator == std::string::npos ? 0 : separator + 1;
  const std::string_view top = std::string_view(open_).substr(from, open_.size() - 1 - from);
  if (name != top) return fail();
  while (i < last && isSpace(token[i])) ++i;
  if (i != last) return fail();
  open_.resize(from);
  --depth_;
  handler_.endElement();
}

}  // namespace varnel
