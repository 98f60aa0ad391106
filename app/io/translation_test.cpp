/*
 * Checks the path of a user-visible text from the choice of language to the finished sentence:
 * matching device locales, loading language files, looking a text up in the shared map or an
 * area's wording, filling its placeholders and going through the global hook. Files come from an
 * in-memory store that also records the requested paths, so the tests can check what was read as
 * well as what was shown. Loading replaces a translator's whole state, and several tests load two
 * languages in a row to prove that nothing stays behind. The hook is global to the process, so its
 * fixture resets it after the test.
 */
#include "io/translation.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Pins the order as well as the set of languages: the picker shows them in this order, and English
// must stay first because it is the entry that languageForCode falls back to.
TEST(Languages, SeventeenInPickerOrderWithTheirDirection) {
  const std::vector<std::string> expectedCodes = {"en", "ar", "bn", "de", "es", "fr", "hi", "id", "ja",
                                                  "ko", "pt", "ru", "sw", "tr", "ur", "vi", "zh"};
  std::vector<std::string> codes;
  std::vector<std::string> rightToLeft;
  for (const LanguageOption& option : languageOptions()) {
    codes.emplace_back(option.code);
    if (option.rightToLeft) rightToLeft.emplace_back(option.code);
    EXPECT_FALSE(option.nativeName.empty()) << option.code;
  }
  EXPECT_EQ(codes, expectedCodes);
  EXPECT_EQ(rightToLeft, (std::vector<std::string>{"ar", "ur"}));
  EXPECT_EQ(languageForCode("ar").nativeName, "العربية");
  EXPECT_EQ(languageForCode("id").nativeName, "Bahasa Indonesia");
  EXPECT_EQ(languageForCode("vi").nativeName, "Tiếng Việt");
  EXPECT_EQ(languageForCode("zh").nativeName, "中文");
}

TEST(Languages, CodesCompareExactlyAndUnknownOnesGiveEnglish) {
  EXPECT_EQ(languageForCode("de").nativeName, "Deutsch");
  // Codes are compared without case folding, trimming or cutting at a hyphen, so "ar " and "pt-BR"
  // give English although "ar" and "pt" are in the list. Reducing a locale name to its language is
  // the work of pickDeviceLanguage.
  for (std::string_view code : {"EN", "De", "", "xx", "ar ", "pt-BR"}) {
    EXPECT_EQ(languageForCode(code).code, "en") << code;
  }
}

// Each locale is cut at its first character that is not an ASCII letter, lower-cased and mapped
// from a withdrawn code to its current one before it is matched. For "iw-IL", "xx-YY", "es-419",
// "fr" that gives "he" and "xx", which are not in the list, and then "es", which ends the search
// before "fr" is tried.
TEST(PickDeviceLanguage, FirstPreferredLocaleWhoseLanguageIsOurs) {
  const struct {
    std::vector<std::string> locales;
    std::string expected;
  } cases[] = {
      {{"he-IL", "fr-FR"}, "fr"},
      {{"in-ID"}, "id"},  // deprecated code for Indonesian
      {{}, "en"},
      {{"pt-BR"}, "pt"},
      {{"zh-Hant-TW"}, "zh"},
      {{"de_DE.UTF-8"}, "de"},
      {{"AR-eg"}, "ar"},
      {{"ko"}, "ko"},
      {{"", "C", "ja-JP"}, "ja"},
      {{"iw-IL", "xx-YY", "es-419", "fr"}, "es"},
      {{"he-IL", "nl-NL"}, "en"},
      {{"eng-US", "de"}, "de"},  // the whole language subtag counts, not its first letters
  };
  for (const auto& c : cases) {
    // An empty list has no first locale to print, so the message needs the check before it
    // indexes.
    EXPECT_EQ(pickDeviceLanguage(c.locales), c.expected) << (c.locales.empty() ? "" : c.locales[0]);
  }
}

TEST(FillPlaceholders, Cases) {
  const struct {
    std::string text;
    Placeholders values;
    std::string expected;
  } cases[] = {
      {"{n} items", {{"n", 3}}, "3 items"},
      {"{n} of {n}", {{"n", "2"}}, "2 of 2"},
      {"{name} owes {amount}", {{"name", "Ana"}, {"amount", "$5.00"}}, "Ana owes $5.00"},
      // A value holding the placeholder of a later value is filled by that later value...
      {"{a}!", {{"a", "{b}"}, {"b", "x"}}, "x!"},
      // ...but not by an earlier one, and never by itself.
      {"{a}!", {{"b", "x"}, {"a", "{b}"}}, "{b}!"},
      {"{n}", {{"n", "{n}{n}"}}, "{n}{n}"},
      // A placeholder without a value stays; a value without a placeholder does nothing.
      {"{n} items in {place}", {{"n", 1}}, "1 items in {place}"},
      {"no placeholders", {{"n", 1}}, "no placeholders"},
      {"{n} items", {}, "{n} items"},
      // The first of two values with one name wins.
      {"{n}", {{"n", "first"}, {"n", "second"}}, "first"},
      {"{{n}}", {{"n", "x"}}, "{x}"},
      {"{ n }", {{"n", "x"}}, "{ n }"},
      {"Größe {n}", {{"n", "½"}}, "Größe ½"},
      // Numbers take their plain text form.
      {"{a} {b} {c} {d}", {{"a", -42}, {"b", 2.5}, {"c", 3.0}, {"d", uint64_t{18446744073709551615u}}},
       "-42 2.5 3.0 18446744073709551615"},
  };
  // The largest uint64_t in the last row checks that unsigned values keep their own type: held as
  // an int64_t it would print as -1.
  for (const auto& c : cases) EXPECT_EQ(fillPlaceholders(c.text, c.values), c.expected) << c.text;
}

// A fake asset store: path -> bytes; records the paths asked for.
struct FakeAssets {
  // Lookups go through a std::string copy of the path because this map's default comparison does
  // not accept a string_view.
  std::map<std::string, std::string> files;
  // Grows with each request and is not emptied by a load, so a test that wants the paths of
  // particular loads clears it first.
  std::vector<std::string> asked;

  // The returned function refers to this object, which must outlive it and stay in place. Files
  // are looked up at the time of the call, so a test may change them between two loads.
  AssetReader reader() {
    return [this](std::string_view path) -> std::optional<std::string> {
      // Recorded before the lookup, so paths of missing files are listed too.
      asked.emplace_back(path);
      auto it = files.find(std::string(path));
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

// The test framework builds a new fixture for each test, so every test starts with an empty store
// and a translator in English.
class TranslatorTest : public ::testing::Test {
 protected:
  FakeAssets assets;
  Translator translator;
};

// The paths one load asks for, in order: for "de" first "assets/l10n/de.json", then
// "assets/l10n/till/de.json" and so on. They are built from translationAreas(), so the expectation
// follows when an area is added.
std::vector<std::string> filesOfLanguage(const std::string& code) {
  std::vector<std::string> paths;
  for (std::string_view area : translationAreas()) {
    paths.push_back("assets/l10n/" + (area.empty() ? std::string() : std::string(area) + "/") + code + ".json");
  }
  return paths;
}

TEST_F(TranslatorTest, StartsInEnglish) {
  EXPECT_EQ(translator.currentLanguageCode(), "en");
  EXPECT_EQ(translator.currentLanguage().code, "en");
  EXPECT_EQ(translator.translate("Save"), "Save");
  EXPECT_EQ(translator.translate("{n} items", {{"n", 3}}), "3 items");
}

TEST_F(TranslatorTest, TranslatesFromTheLanguageFileAndFallsBackToEnglish) {
  assets.files["assets/l10n/de.json"] = R"({
    "Save": "Speichern",
    "{n} items": "{n} Artikel",
    "{name} owes {amount}": "{name} schuldet {amount}, ja {amount}",
    "Number": 5,
    "List": ["x"],
    "Null": null,
    "Empty": "",
    "Object": {"a": "b"}
  })";
  translator.loadTranslations("de", assets.reader());

  // Only the frame's file exists, yet all the areas are asked for: a missing file skips its own
  // area and does not end the loop.
  EXPECT_EQ(assets.asked, filesOfLanguage("de"));
  EXPECT_EQ(translator.currentLanguageCode(), "de");
  EXPECT_EQ(translator.translate("Save"), "Speichern");
  EXPECT_EQ(translator.translateWithValues("{n} items", {{"n", 3}}), "3 Artikel");
  EXPECT_EQ(translator.translate("{name} owes {amount}", {{"name", "Ana"}, {"amount", "$5.00"}}),
            "Ana schuldet $5.00, ja $5.00");
  // Entries that are not non-empty texts show English; missing ones too, placeholders filled.
  for (std::string_view key : {"Number", "List", "Null", "Empty", "Object", "Cancel"}) {
    EXPECT_EQ(translator.translate(key), key);
  }
  EXPECT_EQ(translator.translate("{n} left", {{"n", 2}}), "2 left");
  // Three of the eight entries are kept. The skipped ones are absent from the map rather than
  // stored as empty texts, which would hide the English fallback.
  EXPECT_EQ(translator.translations().size(), 3u);
}

TEST_F(TranslatorTest, ABrokenOrMissingFileGivesEnglishButKeepsTheLanguage) {
  const struct {
    const char* what;
    std::optional<std::string> file;
  } cases[] = {
      {"missing", std::nullopt},
      {"not JSON", std::string("{\"Save\": \"حفظ\"")},
      {"an array", std::string(R"([["Save", "حفظ"]])")},
      {"a text", std::string(R"("Save")")},
      {"empty", std::string()},
      {"invalid UTF-8", std::string("{\"Save\": \"\xff\xfe\"}")},
  };
  for (const auto& c : cases) {
    // Store and translator are local to the loop, so one case cannot affect the next.
    FakeAssets store;
    store.files["assets/l10n/de.json"] = R"({"Save": "Speichern"})";
    // The "missing" case stores no file at all, while "empty" stores one of zero bytes, which is
    // read and then fails to parse. Both must end the same way.
    if (c.file) store.files["assets/l10n/ar.json"] = *c.file;
    Translator t;
    t.loadTranslations("de", store.reader());
    // An assertion that stops the test: without German texts loaded first, the checks for an empty
    // map below would prove nothing.
    ASSERT_EQ(t.translate("Save"), "Speichern");

    t.loadTranslations("ar", store.reader());
    EXPECT_EQ(t.currentLanguageCode(), "ar") << c.what;
    // The direction follows from the code, which is set before any file is read, so it does not
    // depend on the load finding texts.
    EXPECT_TRUE(t.currentLanguage().rightToLeft) << c.what;
    EXPECT_TRUE(t.translations().empty()) << c.what;  // nothing left over from German
    EXPECT_EQ(t.translate("Save"), "Save") << c.what;
  }
}

TEST_F(TranslatorTest, AReaderThatThrowsCountsAsAMissingFile) {
  // The exception is caught separately for each file, so it does not leave loadTranslations; with
  // no file read, the map ends up empty.
  translator.loadTranslations("ur", [](std::string_view) -> std::optional<std::string> {
    throw std::runtime_error("asset store unavailable");
  });
  EXPECT_EQ(translator.currentLanguageCode(), "ur");
  EXPECT_TRUE(translator.currentLanguage().rightToLeft);
  EXPECT_EQ(translator.translate("Save"), "Save");
}

TEST_F(TranslatorTest, EnglishAndUnknownCodesReadNoFile) {
  assets.files["assets/l10n/fr.json"] = R"({"Save": "Enregistrer"})";
  // This file and the one for "FR" are bait: if either were opened, "Save" would show as "Keep".
  assets.files["assets/l10n/en.json"] = R"({"Save": "Keep"})";
  assets.files["assets/l10n/FR.json"] = R"({"Save": "Keep"})";
  translator.loadTranslations("fr", assets.reader());
  ASSERT_EQ(translator.translate("Save"), "Enregistrer");

  for (std::string_view code : {"en", "xx", "FR", ""}) {
    assets.asked.clear();
    // French is loaded again in each round so that the second load has texts to clear.
    translator.loadTranslations("fr", assets.reader());
    translator.loadTranslations(code, assets.reader());
    EXPECT_EQ(translator.currentLanguageCode(), "en") << code;
    EXPECT_EQ(translator.translate("Save"), "Save") << code;
    // The list equals that of the French load alone, so the second load asked for nothing.
    EXPECT_EQ(assets.asked, filesOfLanguage("fr")) << code;
  }
}

TEST_F(TranslatorTest, AreaFilesAddToTheFramesFile) {
  assets.files["assets/l10n/de.json"] = R"({"Save": "Speichern", "Cancel": "Abbrechen"})";
  assets.files["assets/l10n/till/de.json"] = R"({"Pay": "Bezahlen", "Cancel": "Zurück"})";
  assets.files["assets/l10n/sales/de.json"] = "not json";
  translator.loadTranslations("de", assets.reader());
  EXPECT_EQ(translator.translate("Save"), "Speichern");
  EXPECT_EQ(translator.translate("Pay"), "Bezahlen");
  // The sales file is not JSON and leaves its area without wordings, so the lookup falls through
  // to the shared map, where the till's entry is found.
  EXPECT_EQ(translator.translateIn("sales", "Pay"), "Bezahlen");

  // An area file alone still translates its area.
  assets.files.erase("assets/l10n/de.json");
  // Erasing the file changes nothing in the translator until this reload. The till's map is now
  // the first one read and becomes the shared map as a whole.
  translator.loadTranslations("de", assets.reader());
  EXPECT_EQ(translator.translate("Pay"), "Bezahlen");
  EXPECT_EQ(translator.translate("Save"), "Save");
}

TEST_F(TranslatorTest, EachAreaKeepsItsOwnWordingOfAText) {
  // "Change" is the money handed back on a receipt and a verb on a settings button.
  assets.files["assets/l10n/de.json"] = R"({"Save": "Speichern"})";
  // Being the first to word "Change", the till sets the shared wording. Its "Save" equals the
  // frame's and is not stored a second time.
  assets.files["assets/l10n/till/de.json"] = R"({"Change": "Wechselgeld", "Save": "Speichern"})";
  assets.files["assets/l10n/receipt/de.json"] = R"({"Change": "Wechselgeld", "Total": "Summe"})";
  // Both texts differ from the shared map, so they are kept as wordings of the settings area and
  // listed as conflicts.
  assets.files["assets/l10n/settings/de.json"] = R"({"Change": "Ändern", "Save": "Sichern"})";
  translator.loadTranslations("de", assets.reader());

  const struct {
    std::string_view area, text, wanted;
  } cases[] = {
      {"receipt", "Change", "Wechselgeld"},
      {"till", "Change", "Wechselgeld"},
      {"settings", "Change", "Ändern"},
      {"settings", "Save", "Sichern"},
      {"till", "Save", "Speichern"},
      {"", "Save", "Speichern"},
      // An area without its own wording, or one that does not exist, gets the shared one.
      {"reports", "Change", "Wechselgeld"},
      {"settings", "Total", "Summe"},
      {"nowhere", "Save", "Speichern"},
      {"settings", "Missing", "Missing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translator.translateIn(c.area, c.text), c.wanted) << c.area << " " << c.text;
  }
  // A later area never changes an earlier one's wording: the shared map keeps the first.
  EXPECT_EQ(translator.translate("Change"), "Wechselgeld");
  EXPECT_EQ(translator.translate("Save"), "Speichern");
  // The list is sorted after loading, so this order does not depend on how the hash maps iterate.
  EXPECT_EQ(translator.textsWithAreaWordings(), (std::vector<std::string>{"Change", "Save"}));
  // The lookup takes the whole text as its key. No file has "{n}x Change", so the English sentence
  // is filled and the word "Change" inside it stays as it is.
  EXPECT_EQ(translator.translateIn("settings", "{n}x Change", {{"n", 2}}), "2x Change");

  // Another language forgets the areas' wordings of the one before.
  assets.files["assets/l10n/fr.json"] = R"({"Save": "Enregistrer"})";
  translator.loadTranslations("fr", assets.reader());
  EXPECT_EQ(translator.translateIn("settings", "Save"), "Enregistrer");
  // With a single French file there is nothing to disagree with, so the German conflicts must be
  // gone.
  EXPECT_TRUE(translator.textsWithAreaWordings().empty());
  translator.loadTranslations("en", assets.reader());
  EXPECT_EQ(translator.translateIn("settings", "Change"), "Change");
}

TEST_F(TranslatorTest, InARightToLeftLanguageEachValueIsIsolated) {
  // "Give change: $0.39" in Arabic showed "0.39$": the amount took the sentence's direction.
  assets.files["assets/l10n/ar.json"] = R"({"Give change: {n}": "أعطِ الباقي: {n}"})";
  assets.files["assets/l10n/till/ar.json"] = R"({"Change": "الباقي"})";
  assets.files["assets/l10n/settings/ar.json"] = R"({"Change": "تغيير"})";
  assets.files["assets/l10n/de.json"] = R"({"Give change: {n}": "Rückgeld: {n}"})";
  const std::string fsi = "\u2068", pdi = "\u2069";
  const struct {
    std::string_view code, text;
    Placeholders values;
    std::string wanted;
  } cases[] = {
      {"ar", "Give change: {n}", {{"n", "$0.39"}}, "أعطِ الباقي: " + fsi + "$0.39" + pdi},
      // A value that holds a later value's placeholder: both isolated, nested.
      {"ar", "{a} and {b}", {{"a", "x{b}"}, {"b", "Olive oil, extra"}},
       fsi + "x" + fsi + "Olive oil, extra" + pdi + pdi + " and " + fsi + "Olive oil, extra" + pdi},
      {"ar", "{n} left", {{"n", ""}}, " left"},
      {"ar", "Give change", {}, "Give change"},
      {"de", "Give change: {n}", {{"n", "0,39 €"}}, "Rückgeld: 0,39 €"},
      {"en", "Give change: {n}", {{"n", "$0.39"}}, "Give change: $0.39"},
  };
  // Values are wrapped before they are filled in, which explains the nested row: {a} becomes an
  // isolated "x{b}", and the isolated value of {b} then fills both that inner place and the one in
  // the sentence. The row's text has no Arabic entry, so isolation depends on the language and not
  // on whether a translation was found. An empty value gets no marks.
  for (const auto& c : cases) {
    translator.loadTranslations(c.code, assets.reader());
    EXPECT_EQ(translator.translate(c.text, c.values), c.wanted) << c.code << " " << c.text;
  }
  translator.loadTranslations("ar", assets.reader());
  // The key is in neither the area's file nor the shared map, so this checks that values are
  // isolated on the fallback path of translateIn too.
  EXPECT_EQ(translator.translateIn("settings", "{n}: Change", {{"n", "A1"}}), fsi + "A1" + pdi + ": Change");
  EXPECT_EQ(translator.isolated("SKU-7 · 0042"), fsi + "SKU-7 · 0042" + pdi);
  EXPECT_EQ(translator.isolated(""), "");
  translator.loadTranslations("de", assets.reader());
  EXPECT_EQ(translator.isolated("SKU-7 · 0042"), "SKU-7 · 0042");
}

TEST_F(TranslatorTest, ANewLanguageReplacesTheWholeMap) {
  assets.files["assets/l10n/de.json"] = R"({"Save": "Speichern", "Cancel": "Abbrechen"})";
  assets.files["assets/l10n/es.json"] = R"({"Save": "Guardar"})";
  translator.loadTranslations("de", assets.reader());
  translator.loadTranslations("es", assets.reader());
  EXPECT_EQ(translator.translate("Save"), "Guardar");
  // Spanish has no "Cancel", so the English key must show rather than the German text loaded
  // before.
  EXPECT_EQ(translator.translate("Cancel"), "Cancel");
}

class TranslatorHookTest : public ::testing::Test {
 protected:
  // Runs after a failed check as well. Without it the hook would keep a function that refers to
  // the test's own translator, which is destroyed when the test body ends.
  void TearDown() override { TranslatorHook::reset(); }
};

TEST_F(TranslatorHookTest, FillsPlaceholdersOnlyUntilPointedAtATranslator) {
  FakeAssets assets;
  assets.files["assets/l10n/de.json"] = R"({"Update to {version}": "Auf {version} aktualisieren"})";
  Translator translator;
  translator.loadTranslations("de", assets.reader());

  // Loading a translator does not touch the hook: German is ready, but the default function only
  // fills the placeholder.
  EXPECT_EQ(translateViaHook("Update to {version}", {{"version", "1.2"}}), "Update to 1.2");

  // The hook keeps a reference to the translator and not a copy, which is why the later switch to
  // English shows without setting it again.
  TranslatorHook::set(translateHook(translator));
  EXPECT_EQ(translateViaHook("Update to {version}", {{"version", "1.2"}}), "Auf 1.2 aktualisieren");
  EXPECT_EQ(translateViaHook("Later"), "Later");

  // The hook follows the translator's current language.
  translator.loadTranslations("en", assets.reader());
  EXPECT_EQ(translateViaHook("Update to {version}", {{"version", "1.2"}}), "Update to 1.2");

  // Any function of this shape can be the hook, with no translator behind it; this one ignores the
  // values.
  TranslatorHook::set([](std::string_view text, const Placeholders&) { return "!" + std::string(text); });
  EXPECT_EQ(translateViaHook("Later"), "!Later");

  // Resetting stores an empty function, for which get() hands out the default that fills
  // placeholders.
  TranslatorHook::reset();
  EXPECT_EQ(translateViaHook("{n} new", {{"n", 1}}), "1 new");
}

}  // namespace
}  // namespace varnel
