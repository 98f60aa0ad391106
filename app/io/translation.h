// Translation of the user-visible texts.
//
// Every text is written in English in the code and that English sentence is its own key: it is
// looked up in the map of the current language, and the English text is shown when the map has
// no entry for it. Texts carry named placeholders in braces ("{n}", "{name}") that are filled after
// the lookup, so one translated sentence serves every value.
//
// A `Translator` holds the current language and its map; the app state owns one and screens
// translate through it. Shared components that cannot reach the app state (the update button and
// its notice) go through `translateViaHook`, a replaceable global that by default only fills
// placeholders and that the program's start-up points at the app's translator.
//
// Language files are the assets "assets/l10n/<code>.json" (one JSON object from English text to
// translation); English has none. A missing or broken file gives English texts without a message,
// while the chosen language (and so the layout direction) stays.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/placeholders.h"

namespace varnel {

// ---- Languages ----------------------------------------------------------------------------

// One language of the user interface.
struct LanguageOption {
  std::string_view code;        // "en", "ar", ...
  std::string_view nativeName;  // the language's name in itself
  bool rightToLeft = false;
};

// The 17 languages, English first, in the order the language picker offers them and in which the
// device's language is matched.
std::span<const LanguageOption> languageOptions();

// The language whose code equals `code` exactly (case-sensitive), else English.
const LanguageOption& languageForCode(std::string_view code);

// The first of the user's preferred locales (most preferred first, such as "he-IL", "fr_FR",
// "zh-Hant-TW") whose language is one of ours, else "en". Only the language part counts, in its
// canonical form: lower case, and a deprecated code replaced by its current one ("in" is "id").
// The platform service gives an empty list when it cannot read the device's locales.
std::string pickDeviceLanguage(std::span<const std::string> preferredLocales);

// ---- Translator ---------------------------------------------------------------------------

// English text -> translated text. Looked up with a string_view, without building a string.
struct TranslationKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TranslationMap =
    std::unordered_map<std::string, std::string, TranslationKeyHash, std::equal_to<>>;

// Reads one of the app's assets by its path ("assets/l10n/de.json"); none when it is missing or
// cannot be read.
using AssetReader = std::function<std::optional<std::string>(std::string_view path)>;

// The areas whose texts have a language file of their own under "assets/l10n/<area>/"; the
// first, empty one is the frame's "assets/l10n/<code>.json". Each area is also a context: one
// English text may mean two things on two screens ("Change" is the money handed back on a
// receipt and a verb on a settings button), so a screen can ask for its area's wording first.
std::span<const std::string_view> translationAreas();

// A one-argument translation: what texts such as month abbreviations pass through.
using TranslateFn = std::function<std::string(std::string_view)>;

class Translator {
 public:
  // English, with an empty map.
  Translator() = default;

  // The translation of `text` (the text itself when the map has none), its placeholders filled.
  // In a right-to-left language each value is isolated (see `isolated`), so that an amount, a
  // number or a Latin name keeps its own order and stays where the translator put it.
  std::string translate(std::string_view text, const Placeholders& values = {}) const;
  std::string translateWithValues(std::string_view text, const Placeholders& values) const {
    return translate(text, values);
  }

  // The translation of `text` as the area `area` (one of `translationAreas()`) words it: the
  // area's own file first, then the shared map. For a text whose translations differ between
  // areas this is the only sound lookup; `translate` gives the earliest area's wording.
  std::string translateIn(std::string_view area, std::string_view text, const Placeholders& values = {}) const;

  // `text` as one isolated run in a right-to-left language (first-strong isolate ... pop
  // directional isolate), unchanged otherwise: "$0.39" stays "$0.39" rather than "0.39$", and a
  // Latin name keeps its punctuation at its own end.
  std::string isolated(std::string_view text) const;

  // The code set by the last load ("en" before the first) and its language.
  const std::string& currentLanguageCode() const { return code_; }
  const LanguageOption& currentLanguage() const { return languageForCode(code_); }

  // The shared map of the current language: every area's entries, where two areas disagree the
  // earlier area's (the frame's file first). Empty means English.
  const TranslationMap& translations() const { return map_; }

  // The texts whose translations differ between the areas' files in the current language.
  // Nothing overrides silently: each of them keeps its wording per area, reached by `translateIn`.
  const std::vector<std::string>& textsWithAreaWordings() const { return conflicts_; }

  // Makes `code` the current language (a code not in the list becomes "en") and loads its file
  // through `readAsset`. A missing, unreadable or malformed file, or one that is not a JSON
  // object, leaves the map empty (English texts) but keeps the code. Entries whose value is not a
  // non-empty text are skipped. The map is replaced in one step once it is complete.
  void loadTranslations(std::string_view code, const AssetReader& readAsset);

 private:
  std::string code_ = "en";
  TranslationMap map_;
  // Per area (by its index in `translationAreas()`), the entries whose wording differs from the
  // shared map's.
  std::vector<TranslationMap> areaWordings_;
  std::vector<std::string> conflicts_;
};

// `text` between U+2068 (first-strong isolate) and U+2069 (pop directional isolate): laid out in
// the direction of its own first strong character, as one unit inside the surrounding text. An
// empty text stays empty.
std::string isolateText(std::string_view text);

// ---- Global hook --------------------------------------------------------------------------

// What the hook holds: text and placeholder values to the finished text.
using TranslateHookFn = std::function<std::string(std::string_view, const Placeholders&)>;

// The replaceable global translator for shared components. It starts as `fillPlaceholders`; the
// program sets it to `translateHook(appTranslator)` before anything is shown and resets it before
// that translator is destroyed. Used on the user-interface thread only.
class TranslatorHook {
 public:
  // Replaces the function; an empty function puts `fillPlaceholders` back.
  static void set(TranslateHookFn fn);
  static void reset() { set({}); }
  static const TranslateHookFn& get();
};

// The result of the function the hook holds at this moment.
std::string translateViaHook(std::string_view text, const Placeholders& values = {});


// A hook function that translates through `translator`, which must outlive its use in the hook.
TranslateHookFn translateHook(const Translator& translator);

}  // namespace varnel
