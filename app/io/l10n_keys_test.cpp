// Every language file carries every English text of the code.
//
// The texts are found in the sources: the string literal that is the first argument of
// `translate`, `translateWithValues`, `translateViaHook`, `tr`, `trKey` or `OpError` (validation
// messages are shown translated), adjacent literals joined and escapes decoded. Tests and test
// helpers are not scanned. A language file fails for a missing key, a value that is not a
// non-empty text, a value whose placeholders differ from its key's, or content that is not one
// JSON object; keys the code no longer uses are only reported.
//
// scripts/l10n_missing.py lists the missing keys per language by the same rules.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "io/translation.h"
#include "model/json.h"
#include "model/utf8.h"

#ifndef VARNEL_SOURCE_DIR
#error "VARNEL_SOURCE_DIR must name the source tree"
#endif

namespace varnel {
namespace {

namespace fs = std::filesystem;

// ---- Finding the keys in C++ source ---------------------------------------------------------

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

struct Token {
  enum Kind { identifier, literal, punct } kind;
  std::string text;  // the name, the decoded literal, or the one punctuation character
};

// Decodes the escape sequence whose backslash is at s[i - 1]; returns the index after it.
size_t decodeEscape(std::string_view s, size_t i, std::string& out) {
  if (i >= s.size()) return i;
  const char c = s[i];
  switch (c) {
    case 'n': out.push_back('\n'); return i + 1;
    case 't': out.push_back('\t'); return i + 1;
    case 'r': out.push_back('\r'); return i + 1;
    case 'a': out.push_back('\a'); return i + 1;
    case 'b': out.push_back('\b'); return i + 1;
    case 'f': out.push_back('\f'); return i + 1;
    case 'v': out.push_back('\v'); return i + 1;
    default: break;
  }
  if (c == 'x') {
    size_t j = i + 1;
    unsigned value = 0;
    while (j < s.size() && isHexDigit(s[j])) value = value * 16 + static_cast<unsigned>(hexValue(s[j++]));
    out.push_back(static_cast<char>(value & 0xFF));
    return j;
  }
  if (c == 'u' || c == 'U') {
    const size_t width = c == 'u' ? 4 : 8;
    uint32_t cp = 0;
    size_t j = i + 1;
    for (; j < s.size() && j < i + 1 + width && isHexDigit(s[j]); ++j) {
      cp = cp * 16 + static_cast<uint32_t>(hexValue(s[j]));
    }
    appendUtf8(out, static_cast<char32_t>(cp));
    return j;
  }
  if (c >= '0' && c <= '7') {
    size_t j = i;
    unsigned value = 0;
    while (j < s.size() && j < i + 3 && s[j] >= '0' && s[j] <= '7') value = value * 8 + (s[j++] - '0');
    out.push_back(static_cast<char>(value & 0xFF));
    return j;
  }
  out.push_back(c);  // \\ \" \' \? and anything unknown
  return i + 1;
}

// The tokens of C++ source that matter for finding keys: comments, numbers and character
// literals are dropped, string literals (raw ones included) are decoded.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
    } else if (s.substr(i, 2) == "//") {
      while (i < n && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') ++i;  // continued comment line
        ++i;
      }
    } else if (s.substr(i, 2) == "/*") {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (isIdentStart(c)) {
      size_t j = i + 1;
      while (j < n && isIdentChar(s[j])) ++j;
      const std::string_view word = s.substr(i, j - i);
      const bool quoteNext = j < n && s[j] == '"';
      if (quoteNext && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
        const size_t open = s.find('(', j + 1);
        if (open == std::string_view::npos) break;
        const std::string closing = ")" + std::string(s.substr(j + 1, open - j - 1)) + "\"";
        const size_t close = s.find(closing, open + 1);
        if (close == std::string_view::npos) break;
        tokens.push_back({Token::literal, std::string(s.substr(open + 1, close - open - 1))});
        i = close + closing.size();
      } else if (j < n && (s[j] == '"' || s[j] == '\'') &&
                 (word == "u8" || word == "u" || word == "U" || word == "L")) {
        i = j;  // an encoding prefix; the literal follows
      } else {
        tokens.push_back({Token::identifier, std::string(word)});
        i = j;
      }
    } else if (c == '"') {
      std::string value;
      size_t j = i + 1;
      while (j < n && s[j] != '"' && s[j] != '\n') {
        if (s[j] == '\\') {
          j = decodeEscape(s, j + 1, value);
        } else {
          value.push_back(s[j++]);
        }
      }
      tokens.push_back({Token::literal, std::move(value)});
      i = j + 1;
    } else if (c == '\'') {
      size_t j = i + 1;
      while (j < n && s[j] != '\'' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      i = j + 1;
    } else if (isDigit(c)) {
      // Digit separators (1'000), suffixes and exponents belong to the number.
      size_t j = i + 1;
      while (j < n && (isIdentChar(s[j]) || s[j] == '.' || s[j] == '\'')) ++j;
      i = j;
    } else {
      tokens.push_back({Token::punct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool isKeyFunction(std::string_view name) {
  return name == "translate" || name == "translateWithValues" || name == "translateViaHook" ||
         name == "tr" || name == "qtr" || name == "trKey" || name == "OpError";
}

// The keys of one source text, in order of appearance. Only a first argument made of nothing but
// literals is a key: `translate(text)` or `translate("a" + b)` name no key.
std::vector<std::string> keysInSource(std::string_view source) {
  const std::vector<Token> tokens = tokenize(source);
  std::vector<std::string> keys;
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k].kind != Token::identifier || !isKeyFunction(tokens[k].text)) continue;
    if (tokens[k + 1].kind != Token::punct || tokens[k + 1].text != "(") continue;
    size_t m = k + 2;
    std::string key;
    bool sawLiteral = false;
    while (m < tokens.size() && tokens[m].kind == Token::literal) {
      key += tokens[m++].text;
      sawLiteral = true;
    }
    if (!sawLiteral || m >= tokens.size()) continue;
    if (tokens[m].kind != Token::punct || (tokens[m].text != "," && tokens[m].text != ")")) continue;
    if (!key.empty()) keys.push_back(std::move(key));
  }
  return keys;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

// Tests and test helpers use texts of their own; they are not the app's.
bool isTestSource(const fs::path& relative) {
  for (const auto& part : relative.parent_path()) {
    if (part == "testsupport") return true;
  }
  return relative.filename().string().find("_test") != std::string::npos;
}

// Every key of the app's sources, with the first file that uses it.
std::map<std::string, std::string> keysOfTheCode(const fs::path& appDir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(appDir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    if (path.extension() != ".h" && path.extension() != ".cpp") continue;
    if (isTestSource(fs::relative(path, appDir))) continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, std::string> keys;
  for (const fs::path& path : files) {
    const std::optional<std::string> source = readWholeFile(path);
    if (!source) {
      ADD_FAILURE() << "cannot read " << path;
      continue;
    }
    for (std::string& key : keysInSource(*source)) {
      keys.emplace(std::move(key), fs::relative(path, appDir).string());
    }
  }
  return keys;
}

// ---- Checking one language file ---------------------------------------------------------------

std::set<std::string> placeholdersOf(std::string_view text) {
  std::set<std::string> names;
  size_t open = text.find('{');
  while (open != std::string_view::npos) {
    size_t j = open + 1;
    while (j < text.size() && isIdentChar(text[j])) ++j;
    if (j > open + 1 && j < text.size() && text[j] == '}') {
      names.emplace(text.substr(open + 1, j - open - 1));
    }
    open = text.find('{', open + 1);
  }
  return names;
}

std::string jsonQuoted(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "{" : ", {") + name + "}";
  return out.empty() ? "none" : out;
}

// Keys that occur more than once in the top-level object: the loader keeps only one of them, so
// one of the two translations is silently lost.
std::vector<std::string> duplicateTopLevelKeys(std::string_view bytes) {
  std::set<std::string> seen;
  std::vector<std::string> duplicates;
  Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (!seen.insert(key).second) duplicates.push_back(key);
    }
    return true;
  };
  try {
    const Json ignored = Json::parse(bytes.begin(), bytes.end(), watch);
  } catch (const Json::exception&) {
    // Reported by the validity check.
  }
  return duplicates;
}

struct FileReport {
  std::vector<std::string> problems;  // each one fails the check
  std::vector<std::string> extras;    // keys the code does not use
};

// Checks the bytes of one language file (none when it cannot be read) against the code's keys.
FileReport checkLanguageFile(std::string_view code, const std::optional<std::string>& bytes,
                             const std::map<std::string, std::string>& keys) {
  FileReport report;
  const std::string where = std::string(code) + ".json: ";
  if (!bytes) {
    report.problems.push_back(where + "the file is missing or cannot be read");
    return report;
  }
  const std::optional<Json> doc = parseJson(*bytes);
  if (!doc) {
    report.problems.push_back(where + "not valid JSON (or not UTF-8)");
    return report;
  }
  if (!doc->is_object()) {
    report.problems.push_back(where + "not a JSON object");
    return report;
  }
  for (const std::string& key : duplicateTopLevelKeys(*bytes)) {
    report.problems.push_back(where + "key " + jsonQuoted(key) + " appears more than once");
  }
  for (const auto& [key, file] : keys) {
    auto it = doc->find(key);
    if (it == doc->end()) {
      report.problems.push_back(where + "missing key " + jsonQuoted(key) + " (used in " + file + ")");
      continue;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
      report.problems.push_back(where + "key " + jsonQuoted(key) + " needs a non-empty text, has " +
                                it->dump());
      continue;
    }
    const std::string& value = it->get_ref<const std::string&>();
    const std::set<std::string> wanted = placeholdersOf(key);
    const std::set<std::string> found = placeholdersOf(value);
    if (wanted != found) {
      report.problems.push_back(where + "key " + jsonQuoted(key) + " has placeholders " + joined(wanted) +
                                " but its translation " + jsonQuoted(value) + " has " + joined(found));
    }
  }
  // The brand names are never translated: a sentence that names them keeps them.
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    for (std::string_view brand : {"Varnel", "Halvorn"}) {
      if (it.key() == brand) {
        report.problems.push_back(where + "the brand name " + jsonQuoted(brand) + " is not a key");
      } else if (it.key().find(brand) != std::string::npos && it->is_string() &&
                 it->get_ref<const std::string&>().find(brand) == std::string::npos) {
        report.problems.push_back(where + "the translation of " + jsonQuoted(it.key()) +
                                  " must keep the name " + std::string(brand));
      }
    }
    if (!keys.contains(it.key())) report.extras.push_back(it.key());
  }
  return report;
}

// ---- The check over this tree -----------------------------------------------------------------

const fs::path kSourceDir{VARNEL_SOURCE_DIR};

TEST(LanguageFiles, CarryEveryKeyOfTheCode) {
  ASSERT_TRUE(fs::is_directory(kSourceDir / "app")) << kSourceDir;
  // The app's folders and the program's start-up, which speaks before the data is loaded.
  std::map<std::string, std::string> keys = keysOfTheCode(kSourceDir / "app");
  keys.merge(keysOfTheCode(kSourceDir / "runner"));
  // A scan that finds these found the tables and the validation messages as well.
  for (std::string_view known : {"Add at least one product.", "Payment is short by {amount}.", "Jan",
                                 "Dec", "Croissant", "Household"}) {
    EXPECT_TRUE(keys.contains(std::string(known))) << "the scan missed " << known;
  }

  std::map<std::string, std::vector<std::string>> unusedKeys;  // key -> the files that carry it
  size_t languageCount = 0;
  for (const LanguageOption& language : languageOptions()) {
    if (language.code == "en") continue;
    ++languageCount;
    const std::string code(language.code);
    // The frame's file and each area's file of this language together carry every key.
    const fs::path l10n = kSourceDir / "assets" / "l10n";
    std::optional<std::string> bytes = readWholeFile(l10n / (code + ".json"));
    for (std::string_view area : translationAreas()) {
      if (area.empty() || !bytes) continue;
      const fs::path areaFile = l10n / std::string(area) / (code + ".json");
      if (!fs::exists(areaFile)) continue;
      const std::optional<std::string> areaBytes = readWholeFile(areaFile);
      const FileReport areaReport =
          checkLanguageFile(std::string(area) + "/" + code, areaBytes, {});
      for (const std::string& problem : areaReport.problems) ADD_FAILURE() << problem;
      if (!areaReport.problems.empty()) continue;
      std::optional<Json> merged = parseJson(*bytes);
      if (!merged) break;  // reported below
      // Kept in a variable: a temporary's items would dangle inside the loop.
      const std::optional<Json> areaDoc = parseJson(*areaBytes);
      for (const auto& [key, value] : areaDoc->items()) (*merged)[key] = value;
      bytes = merged->dump();
    }
    const FileReport report = checkLanguageFile(code, bytes, keys);
    for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
    for (const std::string& extra : report.extras) unusedKeys[extra].push_back(code);
    if (!report.problems.empty()) continue;

    // The app's own loader reads the file and gives each key its translation.
    Translator translator;
    translator.loadTranslations(code, [&](std::string_view path) {
      return readWholeFile(kSourceDir / std::string(path));
    });
    EXPECT_EQ(translator.currentLanguageCode(), code);
    const Json doc = *parseJson(*bytes);
    for (const auto& [key, where] : keys) {
      EXPECT_EQ(translator.translate(key), doc.at(key).get<std::string>()) << code << ": " << key;
    }
  }

  // Allowed (texts of screens still being built, or texts the code dropped), but worth a look.
  for (const auto& [key, codes] : unusedKeys) {
    std::string where;
    if (codes.size() == languageCount) {
      where = "every language file";
    } else {
      for (const std::string& code : codes) where += (where.empty() ? "" : ", ") + code + ".json";
    }
    std::cout << "[ warning ] key " << jsonQuoted(key) << " in " << where << " is not used in the code\n";
  }
}

// ---- The scanner and the file check themselves -----------------------------------------------

TEST(LanguageFileScan, FindsLiteralFirstArguments) {
  const struct {
    std::string source;
    std::vector<std::string> keys;
  } cases[] = {
      {R"(t.translate("Sell"); translateWithValues("{n} items", {{"n", 3}});)", {"Sell", "{n} items"}},
      {R"(translateViaHook("Update"); QObject::tr("Later"); trKey("Jan");)", {"Update", "Later", "Jan"}},
      {R"(throw OpError("Payment is short by {amount}.", {{"amount", text}});)",
       {"Payment is short by {amount}."}},
      {R"(host->translate ( "Close" ) ;)", {"Close"}},
      // Adjacent literals are one text, also across lines and comments.
      {"translate(\"Download and install it \"\n    \"over this one.\")",
       {"Download and install it over this one."}},
      {R"(translate("a" /* note */ "b" // more
                    "c"))",
       {"abc"}},
      // Escapes are decoded.
      {R"(translate("Replaced by \"{name}\".\tTab\\x"))", {"Replaced by \"{name}\".\tTab\\x"}},
      {R"(translate("Gr\u00fc\xC3\x9F\303\237e"))", {"Grüßße"}},
      {R"(translate(u8"Grüße"); trKey(R"x(Raw "quoted" (text))x");)", {"Grüße", "Raw \"quoted\" (text)"}},
      // Names that only contain a marker's name, and arguments that are not only literals.
      {R"(str("a"); attr("b"); mytranslate("c"); translated("d"); OpErrors("e"); tr_("f");)", {}},
      {R"(translate(text); translate("a" + b); OpError(std::string(kText)); translate();)", {}},
      {R"(translate(kTexts["x"]); trKey("");)", {}},
      // Markers inside comments and literals are not calls.
      {"// translate(\"Commented\")\n/* trKey(\"Block\") */ log(\"translate(\\\"Inner\\\")\");", {}},
      // Character literals and digit separators do not open a string.
      {R"(char q = '"'; int n = 1'000; translate("After"); char e = '\''; tr("End");)",
       {"After", "End"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keysInSource(c.source), c.keys) << c.source;
  }
}

TEST(LanguageFileScan, TestsAndTestHelpersAreNotScanned) {
  for (std::string_view path : {"io/l10n_keys_test.cpp", "io/zip_builder_test_util.h",
                                "ops/ops_test_shop.h", "testsupport/temp_dir.cpp"}) {
    EXPECT_TRUE(isTestSource(path)) << path;
  }
  for (std::string_view path : {"ops/operations.cpp", "io/translation.h", "frame/overlay.cpp"}) {
    EXPECT_FALSE(isTestSource(path)) << path;
  }
}

TEST(LanguageFileCheck, ReportsEachFaultWithLanguageAndKey) {
  const std::map<std::string, std::string> keys = {
      {"Cancel", "frame/overlay.cpp"},
      {"Payment is short by {amount}.", "ops/operations.cpp"},
      {"Currency: {code}  ({n})", "settings/setup_screen.cpp"},
  };
  const std::string good = R"j({
    "Cancel": "Abbrechen",
    "Payment is short by {amount}.": "Es fehlen {amount}.",
    "Currency: {code}  ({n})": "Währung: {code}  ({n})"
  })j";
  const struct {
    std::optional<std::string> bytes;
    std::vector<std::string> fragments;  // one per expected problem
  } cases[] = {
      {good, {}},
      // Order, extra keys and a placeholder used twice do not matter.
      {R"j({"Extra": "x", "Currency: {code}  ({n})": "{n} {code} {n}", "Cancel": "A",
           "Payment is short by {amount}.": "{amount}"})j",
       {}},
      {std::nullopt, {"de.json: the file is missing"}},
      {"{\"Cancel\": \"Abbrechen\",}", {"de.json: not valid JSON"}},
      {"{\"Cancel\": \"\xff\"}", {"de.json: not valid JSON"}},
      {R"j(["Cancel"])j", {"de.json: not a JSON object"}},
      {R"j({"Cancel": "A", "Currency: {code}  ({n})": "{code} ({n})"})j",
       {"missing key \"Payment is short by {amount}.\" (used in ops/operations.cpp)"}},
      {R"j({"Cancel": 1, "Payment is short by {amount}.": "", "Currency: {code}  ({n})": null})j",
       {"key \"Cancel\" needs a non-empty text, has 1",
        "key \"Currency: {code}  ({n})\" needs a non-empty text, has null",
        "key \"Payment is short by {amount}.\" needs a non-empty text, has \"\""}},
      {R"j({"Cancel": "A", "Payment is short by {amount}.": "Es fehlen {betrag}.",
           "Currency: {code}  ({n})": "{code}"})j",
       {"has placeholders {code}, {n} but its translation \"{code}\" has {code}",
        "has placeholders {amount} but its translation \"Es fehlen {betrag}.\" has {betrag}"}},
      {R"j({"Cancel": "A", "Cancel": "B", "Payment is short by {amount}.": "{amount}",
           "Currency: {code}  ({n})": "{code} {n}"})j",
       {"key \"Cancel\" appears more than once"}},
      {R"j({"Cancel": "A", "Payment is short by {amount}.": "{amount}", "Currency: {code}  ({n})":
           "{code} {n}", "Varnel": "V", "Not a Varnel backup.": "Keine Sicherung."})j",
       {"the brand name \"Varnel\" is not a key", "must keep the name Varnel"}},
  };
  for (const auto& c : cases) {
    const FileReport report = checkLanguageFile("de", c.bytes, keys);
    const std::string shown = c.bytes ? *c.bytes : "(no file)";
    ASSERT_EQ(report.problems.size(), c.fragments.size()) << shown << "\nfirst: "
        << (report.problems.empty() ? "" : report.problems.front());
    for (size_t i = 0; i < c.fragments.size(); ++i) {
      EXPECT_NE(report.problems[i].find(c.fragments[i]), std::string::npos)
          << report.problems[i] << "\nwanted: " << c.fragments[i];
      EXPECT_EQ(report.problems[i].rfind("de.json: ", 0), 0u) << report.problems[i];
    }
  }
}

TEST(LanguageFileCheck, KeysTheCodeDoesNotUseAreOnlyReported) {
  const std::map<std::string, std::string> keys = {{"Cancel", "frame/overlay.cpp"}};
  const FileReport report =
      checkLanguageFile("fr", std::string(R"({"Cancel": "Annuler", "Old text": "Ancien"})"), keys);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.extras, (std::vector<std::string>{"Old text"}));
}

}  // namespace
}  // namespace varnel
