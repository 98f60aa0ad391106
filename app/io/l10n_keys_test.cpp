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

// The lookups in one area's wording: the area first, then the key.
bool isAreaKeyFunction(std::string_view name) {
  return name == "translateIn" || name == "trIn" || name == "qtrIn";
}

// One use of a key in the code; `area` is empty for a lookup without an area.
struct KeyUse {
  std::string key;
  std::string area;
  bool operator==(const KeyUse&) const = default;
};

// The literals joined from tokens[m] on, when they are followed by one of `ends`; advances m.
std::optional<std::string> literalArgument(const std::vector<Token>& tokens, size_t& m) {
  std::string text;
  bool sawLiteral = false;
  while (m < tokens.size() && tokens[m].kind == Token::literal) {
    text += tokens[m++].text;
    sawLiteral = true;
  }
  if (!sawLiteral || m >= tokens.size()) return std::nullopt;
  if (tokens[m].kind != Token::punct || (tokens[m].text != "," && tokens[m].text != ")")) return std::nullopt;
  return text;
}

// The key uses of one source text, in order of appearance. Only an argument made of nothing but
// literals is a key (or an area): `translate(text)` or `translate("a" + b)` name no key.
std::vector<KeyUse> keyUsesInSource(std::string_view source) {
  const std::vector<Token> tokens = tokenize(source);
  std::vector<KeyUse> uses;
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k].kind != Token::identifier) continue;
    const bool withArea = isAreaKeyFunction(tokens[k].text);
    if (!withArea && !isKeyFunction(tokens[k].text)) continue;
    if (tokens[k + 1].kind != Token::punct || tokens[k + 1].text != "(") continue;
    size_t m = k + 2;
    std::string area;
    if (withArea) {
      std::optional<std::string> named = literalArgument(tokens, m);
      if (!named || tokens[m].text != ",") continue;
      area = std::move(*named);
      ++m;
    }
    std::optional<std::string> key = literalArgument(tokens, m);
    if (key && !key->empty()) uses.push_back({std::move(*key), std::move(area)});
  }
  return uses;
}

std::vector<std::string> keysInSource(std::string_view source) {
  std::vector<std::string> keys;
  for (KeyUse& use : keyUsesInSource(source)) keys.push_back(std::move(use.key));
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

struct KeyUseAt {
  KeyUse use;
  std::string file;  // relative to the folder scanned
};

// Every key use of the sources under `dir`, file by file.
std::vector<KeyUseAt> keyUsesOfTheCode(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    if (path.extension() != ".h" && path.extension() != ".cpp") continue;
    if (isTestSource(fs::relative(path, dir))) continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  std::vector<KeyUseAt> uses;
  for (const fs::path& path : files) {
    const std::optional<std::string> source = readWholeFile(path);
    if (!source) {
      ADD_FAILURE() << "cannot read " << path;
      continue;
    }
    for (KeyUse& use : keyUsesInSource(*source)) {
      uses.push_back({std::move(use), fs::relative(path, dir).string()});
    }
  }
  return uses;
}

// Every key of the app's sources, with the first file that uses it.
std::map<std::string, std::string> keysOfTheCode(const fs::path& appDir) {
  std::map<std::string, std::string> keys;
  for (KeyUseAt& at : keyUsesOfTheCode(appDir)) keys.emplace(std::move(at.use.key), std::move(at.file));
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

// ---- Texts that two areas word differently --------------------------------------------------

// One area's file of one language: the area ("" for the frame's file) and its content.
struct AreaFile {
  std::string area;
  Json doc;
};

// For each text that two files of one language translate differently, each area's wording.
std::map<std::string, std::map<std::string, std::string>> differentlyWorded(const std::vector<AreaFile>& files) {
  std::map<std::string, std::map<std::string, std::string>> wordings;
  for (const AreaFile& file : files) {
    for (const auto& [key, value] : file.doc.items()) {
      if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        wordings[key][file.area] = value.get<std::string>();
      }
    }
  }
  std::erase_if(wordings, [](const auto& entry) {
    const auto& byArea = entry.second;
    return std::all_of(byArea.begin(), byArea.end(),
                       [&](const auto& w) { return w.second == byArea.begin()->second; });
  });
  return wordings;
}

std::string areaName(std::string_view area) { return area.empty() ? "the frame" : std::string(area); }

// A text that two areas word differently ("Change": money handed back on the receipt, a verb on
// a settings button) gives no one right answer to a lookup without an area: every use of it
// names its area, and that area's file words it.
std::vector<std::string> areaWordingProblems(std::string_view code, const std::vector<AreaFile>& files,
                                             const std::vector<KeyUseAt>& uses) {
  const auto wordings = differentlyWorded(files);
  std::vector<std::string> problems;
  const std::string where = std::string(code) + ": ";
  for (const KeyUseAt& at : uses) {
    auto it = wordings.find(at.use.key);
    if (it == wordings.end()) continue;
    if (at.use.area.empty()) {
      std::string list;
      for (const auto& [area, value] : it->second) {
        list += (list.empty() ? "" : ", ") + areaName(area) + " " + jsonQuoted(value);
      }
      problems.push_back(where + jsonQuoted(at.use.key) + " in " + at.file +
                         " is looked up without its area, but the areas word it differently: " + list);
    } else if (!it->second.contains(at.use.area)) {
      problems.push_back(where + jsonQuoted(at.use.key) + " in " + at.file + " is looked up in the area " +
                         at.use.area + ", whose file does not word it");
    }
  }
  return problems;
}

// ---- The check over this tree -----------------------------------------------------------------

const fs::path kSourceDir{VARNEL_SOURCE_DIR};

// The app's folders and the program's start-up, which speaks before the data is loaded.
std::vector<KeyUseAt> keyUsesOfThisTree() {
  std::vector<KeyUseAt> uses = keyUsesOfTheCode(kSourceDir / "app");
  for (KeyUseAt& at : keyUsesOfTheCode(kSourceDir / "runner")) uses.push_back(std::move(at));
  return uses;
}

// The files of one language that read as JSON objects, the frame's first, then the areas'.
std::vector<AreaFile> areaFilesOf(const std::string& code) {
  std::vector<AreaFile> files;
  const fs::path l10n = kSourceDir / "assets" / "l10n";
  for (std::string_view area : translationAreas()) {
    const fs::path path = area.empty() ? l10n / (code + ".json") : l10n / std::string(area) / (code + ".json");
    const std::optional<std::string> bytes = readWholeFile(path);
    std::optional<Json> doc = bytes ? parseJson(*bytes) : std::nullopt;
    if (doc && doc->is_object()) files.push_back({std::string(area), std::move(*doc)});
  }
  return files;
}

TEST(LanguageFiles, CarryEveryKeyOfTheCode) {
  ASSERT_TRUE(fs::is_directory(kSourceDir / "app")) << kSourceDir;
  const std::vector<KeyUseAt> uses = keyUsesOfThisTree();
  std::map<std::string, std::string> keys;
  for (const KeyUseAt& at : uses) keys.emplace(at.use.key, at.file);
  // A scan that finds these found the tables and the validation messages as well.
  for (std::string_view known : {"Add at least one product.", "Payment is short by {amount}.", "Jan",
                                 "Dec", "Croissant", "Household", "Change"}) {
    EXPECT_TRUE(keys.contains(std::string(known))) << "the scan missed " << known;
  }

  std::map<std::string, std::vector<std::string>> unusedKeys;  // key -> the files that carry it
  size_t languageCount = 0;
  for (const LanguageOption& language : languageOptions()) {
    if (language.code == "en") continue;
    ++languageCount;
    const std::string code(language.code);
    // The frame's file and each area's file of this language together carry every key; where
    // two areas word a key differently, the earlier area's wording is the shared one.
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
      for (const auto& [key, value] : areaDoc->items()) {
        if (!merged->contains(key)) (*merged)[key] = value;
      }
      bytes = merged->dump();
    }
    const FileReport report = checkLanguageFile(code, bytes, keys);
    for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
    for (const std::string& extra : report.extras) unusedKeys[extra].push_back(code);
    if (!report.problems.empty()) continue;

    const std::vector<AreaFile> files = areaFilesOf(code);
    for (const std::string& problem : areaWordingProblems(code, files, uses)) ADD_FAILURE() << problem;

    // The app's own loader reads the files and gives each use of a key its area's wording.
    Translator translator;
    translator.loadTranslations(code, [&](std::string_view path) {
      return readWholeFile(kSourceDir / std::string(path));
    });
    EXPECT_EQ(translator.currentLanguageCode(), code);
    const Json doc = *parseJson(*bytes);
    for (const KeyUseAt& at : uses) {
      const std::string& key = at.use.key;
      std::string wanted = doc.at(key).get<std::string>();
      for (const AreaFile& file : files) {
        if (file.area == at.use.area && file.doc.contains(key)) wanted = file.doc.at(key).get<std::string>();
      }
      const std::string got = at.use.area.empty() ? translator.translate(key)
                                                  : translator.translateIn(at.use.area, key);
      EXPECT_EQ(got, wanted) << code << ": " << key << " in " << at.file;
    }
    std::set<std::string> differing;
    for (const auto& [key, byArea] : differentlyWorded(files)) differing.insert(key);
    const std::vector<std::string>& loaded = translator.textsWithAreaWordings();
    EXPECT_EQ(std::set<std::string>(loaded.begin(), loaded.end()), differing) << code;
  }

  // An area the translator does not know would silently fall back to the shared wording.
  for (const KeyUseAt& at : uses) {
    if (at.use.area.empty()) continue;
    const auto areas = translationAreas();
    EXPECT_NE(std::find(areas.begin(), areas.end(), at.use.area), areas.end())
        << "unknown area " << jsonQuoted(at.use.area) << " for " << jsonQuoted(at.use.key) << " in " << at.file;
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

TEST(LanguageFiles, ChangeIsTheMoneyHandedBackOnTheReceiptAndAtThePayment) {
  // The one text known to mean two things: checked by its meaning, not only by its area.
  const std::map<std::string, std::string> moneyWords = {
      {"ar", "الباقي"}, {"bn", "ফেরত টাকা"}, {"de", "Wechselgeld"}, {"es", "Cambio"},
      {"fr", "Monnaie"}, {"hi", "बकाया वापसी"}, {"id", "Kembalian"}, {"ja", "お釣り"},
      {"ko", "거스름돈"}, {"pt", "Troco"}, {"ru", "Сдача"}, {"sw", "Chenji"},
      {"tr", "Para üstü"}, {"ur", "بقایا"}, {"vi", "Tiền thối"}, {"zh", "找零"}};
  for (const LanguageOption& language : languageOptions()) {
    if (language.code == "en") continue;
    const std::string code(language.code);
    ASSERT_TRUE(moneyWords.contains(code)) << code;
    Translator translator;
    translator.loadTranslations(code, [&](std::string_view path) {
      return readWholeFile(kSourceDir / std::string(path));
    });
    EXPECT_EQ(translator.translateIn("receipt", "Change"), moneyWords.at(code)) << code;
    EXPECT_EQ(translator.translateIn("till", "Change"), moneyWords.at(code)) << code;
    EXPECT_NE(translator.translateIn("settings", "Change"), moneyWords.at(code)) << code;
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

TEST(LanguageFileScan, FindsTheAreaOfALookupInOneArea) {
  const struct {
    std::string source;
    std::vector<KeyUse> uses;
  } cases[] = {
      {R"(t.translateIn("receipt", "Change"); ctx.tr("Change");)", {{"Change", "receipt"}, {"Change", ""}}},
      {R"(ctx.qtrIn("till", "Give " "change: {n}", {{"n", a}}); trIn("set" "tings", "Change");)",
       {{"Give change: {n}", "till"}, {"Change", "settings"}}},
      // An area or key that is not only literals names nothing; neither does a lone area.
      {R"(trIn(area, "Change"); trIn("till", key); qtrIn("till"); translateIn("till" + x, "A");)", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keyUsesInSource(c.source), c.uses) << c.source;
  }
}

TEST(LanguageFileCheck, ATextTwoAreasWordDifferentlyIsOnlyLookedUpInItsArea) {
  const std::vector<AreaFile> files = {
      {"", Json::parse(R"({"Cancel": "Abbrechen", "Save": "Speichern"})")},
      {"receipt", Json::parse(R"({"Change": "Wechselgeld", "Save": "Speichern"})")},
      {"settings", Json::parse(R"({"Change": "Ändern", "Cancel": "Abbrechen"})")},
  };
  const struct {
    std::vector<KeyUseAt> uses;
    std::vector<std::string> fragments;  // one per expected problem
  } cases[] = {
      {{{{"Change", "receipt"}, "receipt/rows.cpp"}, {{"Change", "settings"}, "settings/screen.cpp"},
        {{"Save", ""}, "frame/overlay.cpp"}, {{"Cancel", "till"}, "till/sheet.cpp"}},
       {}},
      {{{{"Change", ""}, "receipt/rows.cpp"}},
       {"de: \"Change\" in receipt/rows.cpp is looked up without its area, but the areas word it "
        "differently: receipt \"Wechselgeld\", settings \"Ändern\""}},
      {{{{"Change", "till"}, "till/payment.cpp"}},
       {"\"Change\" in till/payment.cpp is looked up in the area till, whose file does not word it"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = areaWordingProblems("de", files, c.uses);
    ASSERT_EQ(problems.size(), c.fragments.size()) << (problems.empty() ? "" : problems.front());
    for (size_t i = 0; i < problems.size(); ++i) {
      EXPECT_NE(problems[i].find(c.fragments[i]), std::string::npos) << problems[i];
    }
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
