#include "io/translation.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "model/json.h"

namespace varnel {

namespace {

constexpr std::array<LanguageOption, 17> kLanguages{{
    {"en", "English", false},
    {"ar", "العربية", true},
    {"bn", "বাংলা", false},
    {"de", "Deutsch", false},
    {"es", "Español", false},
    {"fr", "Français", false},
    {"hi", "हिन्दी", false},
    {"id", "Bahasa Indonesia", false},
    {"ja", "日本語", false},
    {"ko", "한국어", false},
    {"pt", "Português", false},
    {"ru", "Русский", false},
    {"sw", "Kiswahili", false},
    {"tr", "Türkçe", false},
    {"ur", "اردو", true},
    {"vi", "Tiếng Việt", false},
    {"zh", "中文", false},
}};

// Two-letter language codes that were withdrawn in favour of another code. Devices still report
// them (older Android and Java runtimes say "in" for Indonesian).
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDeprecatedLanguages{{
    {"in", "id"},
    {"iw", "he"},
    {"ji", "yi"},
    {"jw", "jv"},
    {"mo", "ro"},
}};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The language subtag of a locale name ("zh-Hant-TW", "pt_BR", "en_US.UTF-8") in canonical form.
std::string canonicalLanguage(std::string_view locale) {
  std::string lang;
  for (char c : locale) {
    if (!isAsciiLetter(c)) break;
    lang.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  for (const auto& [old, current] : kDeprecatedLanguages) {
    if (lang == old) return std::string(current);
  }
  return lang;
}

// The language file's entries that are non-empty texts; none when the bytes are not a JSON object.
std::optional<TranslationMap> decodeLanguageFile(std::string_view bytes) {
  std::optional<Json> doc = parseJson(bytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  TranslationMap map;
  map.reserve(doc->size());
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    if (!it->is_string()) continue;
    const auto& value = it->get_ref<const std::string&>();
    if (value.empty()) continue;
    map.insert_or_assign(it.key(), value);
  }
  return map;
}

TranslateHookFn& hookSlot() {
  static TranslateHookFn fn;
  return fn;
}

const TranslateHookFn& defaultHook() {
  static const TranslateHookFn fn = [](std::string_view text, const Placeholders& values) {
    return fillPlaceholders(text, values);
  };
  return fn;
}

}  // namespace

std::span<const LanguageOption> languageOptions() { return kLanguages; }

std::span<const std::string_view> translationAreas() {
  static constexpr std::array<std::string_view, 8> kAreas{
      "", "till", "receipt", "sales", "products", "customers", "reports", "settings"};
  return kAreas;
}

const LanguageOption& languageForCode(std::string_view code) {
  for (const LanguageOption& option : kLanguages) {
    if (option.code == code) return option;
  }
  return kLanguages.front();
}

std::string pickDeviceLanguage(std::span<const std::string> preferredLocales) {
  for (const std::string& locale : preferredLocales) {
    std::string lang = canonicalLanguage(locale);
    if (lang.empty()) continue;
    for (const LanguageOption& option : kLanguages) {
      if (option.code == lang) return lang;
    }
  }
  return "en";
}


std::string isolateText(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size() + 6);
  out.append("\u2068").append(text).append("\u2069");
  return out;
}

std::string Translator::isolated(std::string_view text) const {
  return currentLanguage().rightToLeft ? isolateText(text) : std::string(text);
}

namespace {

std::string fillIn(std::string_view text, const Placeholders& values, bool rightToLeft) {
  if (!rightToLeft) return fillPlaceholders(text, values);
  Placeholders isolatedValues;
  isolatedValues.reserve(values.size());
  for (const Placeholder& p : values) isolatedValues.emplace_back(p.name, isolateText(p.value));
  return fillPlaceholders(text, isolatedValues);
}

}  // namespace

std::string Translator::translate(std::string_view text, const Placeholders& values) const {
  auto it = map_.find(text);
  std::string_view found = it == map_.end() ? text : std::string_view(it->second);
  if (values.empty()) return std::string(found);
  return fillIn(found, values, currentLanguage().rightToLeft);
}

std::string Translator::translateIn(std::string_view area, std::string_view text,
                                    const Placeholders& values) const {
  const auto areas = translationAreas();
  for (size_t i = 0; i < areas.size() && i < areaWordings_.size(); ++i) {
    if (areas[i] != area) continue;
    auto it = areaWordings_[i].find(text);
    if (it == areaWordings_[i].end()) break;
    if (values.empty()) return it->second;
    return fillIn(it->second, values, currentLanguage().rightToLeft);
  }
  return translate(text, values);
}

void Translator::loadTranslations(std::string_view code, const AssetReader& readAsset) {
  code_ = std::string(languageForCode(code).code);
  if (code_ == "en") {
    map_.clear();
    areaWordings_.clear();
    conflicts_.clear();
    return;
  }
  // A language's texts are spread over one file for the frame and one per area of the app
  // ("assets/l10n/till/de.json"), so the screens of each tab keep their own texts together.
  // A missing or unreadable area file leaves that area in English. Where two areas word one
  // text differently, the shared map keeps the earlier area's wording and the later area keeps
  // its own beside it: a later file never silently changes what another screen shows.
  const auto areas = translationAreas();
  TranslationMap merged;
  std::vector<TranslationMap> wordings(areas.size());
  std::vector<std::string> conflicts;
  bool any = false;
  for (size_t i = 0; i < areas.size(); ++i) {
    const std::string_view area = areas[i];
    std::string path = "assets/l10n/";
    if (!area.empty()) path += std::string(area) + "/";
    path += code_ + ".json";
    std::optional<std::string> bytes;
    if (readAsset) {
      try {
        bytes = readAsset(path);
      } catch (const std::exception&) {
        bytes.reset();  // an asset that cannot be read is a missing one
      }
    }
    if (!bytes) continue;
    std::optional<TranslationMap> loaded = decodeLanguageFile(*bytes);
    if (!loaded) continue;
    any = true;
    if (merged.empty()) {
      merged = std::move(*loaded);
      continue;
    }
    for (auto& [key, value] : *loaded) {
      auto [it, added] = merged.try_emplace(key, value);
      if (added || it->second == value) continue;
      if (std::find(conflicts.begin(), conflicts.end(), key) == conflicts.end()) conflicts.push_back(key);
      wordings[i].insert_or_assign(key, std::move(value));
    }
  }
  std::sort(conflicts.begin(), conflicts.end());
  if (any) {
    map_ = std::move(merged);
    areaWordings_ = std::move(wordings);
    conflicts_ = std::move(conflicts);
  } else {
    map_.clear();
    areaWordings_.clear();
    conflicts_.clear();
  }
}

void TranslatorHook::set(TranslateHookFn fn) { hookSlot() = std::move(fn); }

const TranslateHookFn& TranslatorHook::get() {
  const TranslateHookFn& fn = hookSlot();
  return fn ? fn : defaultHook();
}

std::string translateViaHook(std::string_view text, const Placeholders& values) {
  return TranslatorHook::get()(text, values);
}

TranslateHookFn translateHook(const Translator& translator) {
  return [&translator](std::string_view text, const Placeholders& values) {
    return translator.translateWithValues(text, values);
  };
}

}  // namespace varnel
