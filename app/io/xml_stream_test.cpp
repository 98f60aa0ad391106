#include "io/xml_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

// Writes the events as text: <name a=v> for a start, </> for an end, [text] for a text.
class Recorder : public XmlHandler {
 public:
  std::string events;
  void startElement(std::string_view name, std::span<const XmlAttribute> attributes) override {
    events += "<" + std::string(name);
    for (const XmlAttribute& a : attributes) events += " " + std::string(a.name) + "=" + std::string(a.value);
    events += ">";
  }
  void endElement() override { events += "</>"; }
  void text(std::string_view text) override { events += "[" + std::string(text) + "]"; }
};

struct Outcome {
  std::string events;
  bool malformed;
  bool declaration;
};

Outcome readInPieces(std::string_view xml, size_t piece) {
  Recorder recorder;
  XmlStreamReader reader(recorder);
  for (size_t at = 0; at < xml.size(); at += piece) reader.feed(xml.substr(at, piece));
  reader.finish();
  return {recorder.events, reader.malformed(), reader.hasDeclaration()};
}

// Every document is read whole and in pieces of 1, 2, 3 and 7 bytes: where a piece ends must
// never change what is read.
void expectRead(std::string_view xml, std::string_view events, bool malformed = false, bool declaration = false) {
  for (size_t piece : {xml.size() + 1, size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
    const Outcome got = readInPieces(xml, piece);
    if (!malformed) EXPECT_EQ(got.events, events) << xml << " in pieces of " << piece;
    EXPECT_EQ(got.malformed, malformed) << xml << " in pieces of " << piece;
    EXPECT_EQ(got.declaration, declaration) << xml << " in pieces of " << piece;
  }
}

TEST(XmlStreamReader, ElementsAttributesAndText) {
  expectRead(R"(<?xml version="1.0"?><a x="1" y = '2'><b/>t<c:d>u</c:d></a>)",
             "<a x=1 y=2><b></>[t]<c:d>[u]</></>");
  // Text outside the elements, comments and processing instructions are skipped; white space
  // inside an element is text.
  expectRead("\xEF\xBB\xBF" "before<!-- <a> --><a> <?pi x?><!--c-->\n</a>after", "<a>[ ][\n]</>");
  // A quoted ">" does not end a tag.
  expectRead(R"(<a f="x>y" g='"'/>)", R"(<a f=x>y g="></>)");
}

TEST(XmlStreamReader, ReferencesLineEndsAndCdata) {
  struct Case {
    const char* xml;
    const char* events;
  };
  const Case cases[] = {
      {"<a>&lt;&gt;&amp;&apos;&quot;</a>", "<a>[<>&'\"]</>"},
      {"<a>&#65;&#x42;&#x10348;&#xe9;</a>", "<a>[AB\xF0\x90\x8D\x88\xC3\xA9]</>"},
      // Unknown or unfinished references stay as written.
      {"<a>&nbsp; &amp &#; &#x; &#12a; &#X41;</a>", "<a>[&nbsp; &amp &#; &#x; &#12a; &#X41;]</>"},
      // Character 0 ends the text it is in.
      {"<a>ab&#0;cd<![CDATA[ef]]></a>", "<a>[ab][ef]</>"},
      {"<a>1\r\n2\r3</a>", "<a>[1\n2\n3]</>"},
      {"<a v=\"1\r\n2\t3\n4&#10;5\"/>", "<a v=1 2 3 4\n5></>"},
      {"<a><![CDATA[<b>&amp;\r\n]]></a>", "<a>[<b>&amp;\n]</>"},
      // Malformed UTF-8 is replaced, a text at a time.
      {"<a>\xC3<![CDATA[\xA9]]></a>", "<a>[\xEF\xBF\xBD][\xEF\xBF\xBD]</>"},
  };
  for (const Case& c : cases) expectRead(c.xml, c.events);
}

// Each reference alone, in a text and in an attribute value: the five names and numeric
// references to a character decode; anything else, however close to a known name, comes back
// exactly as written.
TEST(XmlStreamReader, EachReferenceDecodesOrStaysAsWritten) {
  struct Case {
    const char* raw;
    const char* read;
  };
  const Case cases[] = {
      {"&amp;", "&"},
      {"&apos;", "'"},
      {"&quot;", "\""},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&#39;", "'"},
      {"&#x27;", "'"},
      {"&#xAbC;", "\xE0\xAA\xBC"},
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last character
      {"&#x0041;", "A"},
      // A known name running into another: each is compared from the start of the reference.
      {"&amppos;", "&amppos;"},
      {"&ampapos;", "&ampapos;"},
      {"&apamp;", "&apamp;"},
      {"&ltgt;", "&ltgt;"},
      {"&qamp;", "&qamp;"},
      {"&gtt;", "&gtt;"},
      // Unfinished names, at the end of the text and before another reference.
      {"&amp", "&amp"},
      {"&apos", "&apos"},
      {"&ap", "&ap"},
      {"&a", "&a"},
      {"&", "&"},
      {"&&amp;", "&&"},
      {"&lt&gt;", "&lt>"},
      {"&quo;", "&quo;"},
      {"&AMP;", "&AMP;"},
      {"&nbsp;", "&nbsp;"},
      {"& amp;", "& amp;"},
      // Numeric references without digits, without their ";", or past the last character.
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#", "&#"},
      {"&#65", "&#65"},
      {"&#x41", "&#x41"},
      {"&#12a;", "&#12a;"},
      {"&#xG;", "&#xG;"},
      {"&#X41;", "&#X41;"},
      {"&#-65;", "&#-65;"},
      {"&#x110000;", "&#x110000;"},
      {"&#1114112;", "&#1114112;"},
      {"&#x100000041;", "&#x100000041;"},  // would wrap round to "A" in 32 bits
      {"&#4294967361;", "&#4294967361;"},
      {"&#x41;&#65", "A&#65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    expectRead(std::string("<a>x") + c.raw + "y</a>", std::string("<a>[x") + c.read + "y]</>");
    expectRead(std::string("<a v=\"") + c.raw + "\"/>", std::string("<a v=") + c.read + "></>");
  }
}

TEST(XmlStreamReader, MalformedParts) {
  const char* cases[] = {
      "",
      "just text",
      "<!-- only a comment -->",
      "<a>",
      "<a></b>",
      "</a>",
      "<a><b></a></b>",
      "<a x></a>",
      "<a x=1></a>",
      "<a x=\"1\"y=\"2\"/>",
      "<a/ >",
      "<1a/>",
      "<a><!x></a>",
      "<a><![CDATA[x</a>",
      "<a><!-- x </a>",
      "<a><? x?></a>",
      "<a></a",
  };
  for (const char* xml : cases) expectRead(xml, "", /*malformed=*/true);
}

TEST(XmlStreamReader, DeclarationsAreFoundAnywhereEvenAcrossPieces) {
  expectRead("<a/><!-- <!doctype x> -->", "<a></>", false, /*declaration=*/true);
  expectRead("<a><![CDATA[<!EnTiTy]]></a>", "<a>[<!EnTiTy]</>", false, true);
  // After a fault the rest is still searched.
  expectRead("<a></b><!DOCTYPE", "", /*malformed=*/true, /*declaration=*/true);
}

TEST(XmlStreamReader, ARawNulEndsThePart) {
  using namespace std::string_literals;
  expectRead("<a>x</a>\0<b"s, "<a>[x]</>");
  expectRead("<a>x\0</a>"s, "", /*malformed=*/true);
}

TEST(XmlStreamReader, DeepNestingCostsNoStack) {
  std::string xml;
  const int depth = 200'000;
  for (int i = 0; i < depth; ++i) xml += "<e>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  const Outcome got = readInPieces(xml, 4096);
  EXPECT_FALSE(got.malformed);
  EXPECT_EQ(got.events.size(), static_cast<size_t>(depth) * 6);
}

}  // namespace
}  // namespace varnel
