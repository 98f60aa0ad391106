/*
 * Runs actions through runWithErrorDisplay on a test window and checks where a failure comes out:
 * in the returned value, in the message bar of the window's host and in a log kept in memory. The
 * fixture gives each test a new window, translator and log, so an empty log or an absent bar
 * speaks for that test's action alone. Refusals must reach the bar but not the log; unexpected
 * failures must reach both while the screen lives. The stack trace text is tested by itself at the
 * end.
 */
#include "frame/error_display.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frame/frame_test_util.h"
#include "model/placeholders.h"

namespace varnel {
namespace {

using testing::TestWindow;

// Keeps the entries in the order they were written, so a test can count them and read their text.
class FakeLog : public DebugLog {
 public:
  void write(const std::string& entry) override { entries.push_back(entry); }
  std::vector<std::string> entries;
};

class ErrorDisplayTest : public ::testing::Test {
 protected:
  TestWindow window;
  Translator english;
  FakeLog log;
};

TEST_F(ErrorDisplayTest, ResultOfASuccessfulActionAndNothingShown) {
  std::optional<int> result = runWithErrorDisplay(window.screen(), english, log, [] { return 42; });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(window.host()->messageBar(), nullptr);
  EXPECT_TRUE(log.entries.empty());
  // An action without a result gives a plain bool, not an optional, so the flag itself is checked.
  EXPECT_TRUE(runWithErrorDisplay(window.screen(), english, log, [] {}));
}

TEST_F(ErrorDisplayTest, OpErrorShownWithItsPlaceholderFilled) {
  // The lambda names its return type because a body that only throws would deduce void, and the
  // wrapper would then give a bool instead of an optional.
  std::optional<int> result = runWithErrorDisplay(window.screen(), english, log, []() -> int {
    throw OpError("Payment is short by {amount}.", {{"amount", "$5.00"}});
  });
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(window.host()->messageText(), QStringLiteral("Payment is short by $5.00."));
  EXPECT_TRUE(window.host()->messageIsError());
  // A refusal is not a fault: nothing goes to the log.
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(ErrorDisplayTest, OpErrorTranslatedWithTheValueUntranslated) {
  // The value "$5.00" has an entry of its own here, so a translator that also looked up values
  // would show "Es fehlen nope.".
  auto german = testing::germanTranslator(
      R"({"Payment is short by {amount}.": "Es fehlen {amount}.", "$5.00": "nope"})");
  const bool ran = runWithErrorDisplay(window.screen(), *german, log, [] {
    throw OpError("Payment is short by {amount}.", {{"amount", "$5.00"}});
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(window.host()->messageText(), QStringLiteral("Es fehlen $5.00."));
}

TEST_F(ErrorDisplayTest, UnexpectedErrorLoggedWithTraceAndShownAsSomethingWentWrong) {
  std::optional<std::string> result = runWithErrorDisplay(
      window.screen(), english, log,
      []() -> std::string { throw std::runtime_error("cannot write sales-2025-03-05.json"); });
  EXPECT_FALSE(result.has_value());
  ASSERT_EQ(log.entries.size(), 1u);
  const std::string& entry = log.entries[0];
  const std::string head = "Varnel error: cannot write sales-2025-03-05.json\n";
  EXPECT_EQ(entry.substr(0, head.size()), head);
  EXPECT_GT(entry.size(), head.size());  // the stack trace follows
  EXPECT_EQ(window.host()->messageText(),
            QStringLiteral("Something went wrong: cannot write sales-2025-03-05.json"));
  EXPECT_TRUE(window.host()->messageIsError());
}

TEST_F(ErrorDisplayTest, ErrorTextWithBracesIsShownAsItIs) {
  // The message pattern holds {e} and so does the value put into it: filling the placeholders a
  // second time would change the shown text.
  runWithErrorDisplay(window.screen(), english, log,
                      [] { throw std::runtime_error("bad key {e} in {name}"); });
  EXPECT_EQ(window.host()->messageText(),
            QStringLiteral("Something went wrong: bad key {e} in {name}"));
}

TEST_F(ErrorDisplayTest, SomethingWentWrongIsTranslated) {
  auto german = testing::germanTranslator(
      R"({"Something went wrong: {e}": "Etwas ist schiefgegangen: {e}"})");
  runWithErrorDisplay(window.screen(), *german, log, [] { throw std::runtime_error("disk full"); });
  EXPECT_EQ(window.host()->messageText(), QStringLiteral("Etwas ist schiefgegangen: disk full"));
}

TEST_F(ErrorDisplayTest, NonStandardExceptionIsCaughtToo) {
  EXPECT_FALSE(runWithErrorDisplay(window.screen(), english, log, [] { throw 7; }));
  ASSERT_EQ(log.entries.size(), 1u);
  // A reverse search from position 0 can match only at the very start, so this tests the prefix.
  EXPECT_EQ(log.entries[0].rfind("Varnel error: ", 0), 0u);
  EXPECT_TRUE(window.host()->messageIsError());
}

TEST_F(ErrorDisplayTest, ScreenClosedByTheActionShowsNothingButStillLogs) {
  // The action closes the screen that started it (as a rebuild after a change does), then fails.
  auto* screen = new QWidget(window.window());
  // The wrapper's QPointer turns null when the screen is deleted, so displayFailure gets no screen
  // here and must still write the log.
  runWithErrorDisplay(screen, english, log, [&] {
    delete screen;
    throw std::runtime_error("late failure");
  });
  EXPECT_EQ(window.host()->messageBar(), nullptr);
  ASSERT_EQ(log.entries.size(), 1u);

  auto* other = new QWidget(window.window());
  runWithErrorDisplay(other, english, log, [&] {
    delete other;
    throw OpError("Enter an amount.");
  });
  EXPECT_EQ(window.host()->messageBar(), nullptr);
  // The one entry is from the first half: a refusal without a screen returns before anything is
  // shown or logged.
  EXPECT_EQ(log.entries.size(), 1u);
}

TEST(StackTrace, OneFramePerLine) {
  const std::string trace = stackTraceText();
  EXPECT_NE(trace.find("#0 "), std::string::npos);
  EXPECT_NE(trace.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace varnel
