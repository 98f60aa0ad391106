/*
 * Exercises the customer and supplier sheets through a test window. A typical case puts records
 * into the fixture, opens a sheet over a placed anchor, types into its fields and presses its
 * action, then checks the records in memory, a fresh reload from disk, the message shown and how
 * many layers remain open. Balances are whole cents: a positive one is owed by the customer or to
 * the supplier, a negative one is credit. Tests settle the window after opening a sheet, before
 * they look into it, and break the data folder only once the sheet is open.
 */
#include "customers/party_sheets.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "frame/form_controls.h"
#include "customers/customers_test_util.h"

namespace varnel {
namespace {

using testing::CustomersFixture;
using testing::TestWindow;

// Matches the whole text of a label, not a part of it, and searches nested children too. Hidden
// labels count as well, since findChildren does not look at visibility.
bool sheetShows(QWidget* sheet, const QString& text) {
  for (QLabel* l : sheet->findChildren<QLabel*>()) {
    if (l->text() == text) return true;
  }
  return false;
}

// A placed widget that the sheets open over.
class SheetTest : public ::testing::Test {
 protected:
  // Placing the anchor needs a finished fixture. Members are initialised before the constructor
  // body runs, so `f` is ready here, and the null default of `anchor` cannot overwrite the result.
  SheetTest() { anchor = f.place(new QWidget()); }
  CustomersFixture f;
  QWidget* anchor = nullptr;
};

// ---- Customer editor --------------------------------------------------------------------------

class CustomerEditorTest : public SheetTest {
 protected:
  // An empty id opens the editor for a new customer. A failed ASSERT in here returns only from
  // this helper, so the calling test carries on after it.
  void open(const std::string& id = {}) {
    openCustomerEditor(f.ctx(), anchor, id, [this](std::optional<std::string> r) {
      ++answers;
      result = std::move(r);
    });
    TestWindow::settle();
    ASSERT_EQ(f.layers(), 1);
  }
  // Tells "called with no id" apart from "not called", which `result` alone cannot. open() does
  // not reset it, so it adds up when a test opens several sheets.
  int answers = 0;
  std::optional<std::string> result;
};

// Zed is added first so that the order means something: Ann Lee sorts before Zed by name, so
// finding her at index 1 shows that new records are appended, not sorted in.
TEST_F(CustomerEditorTest, NewCustomerWithTrimmedTextsGoesLastAndToDisk) {
  f.addCustomer("Zed");
  open();
  EXPECT_TRUE(sheetShows(f.sheet(), "New customer"));
  // The name field has the keyboard when the sheet opens.
  EXPECT_EQ(QApplication::focusWidget(), f.sheetField("name"));
  f.sheetField("name")->setText(QStringLiteral("  Ann Lee  "));
  f.sheetField("phone")->setText(QStringLiteral(" 0712 "));
  f.sheetField("email")->setText(QStringLiteral("ann@example.com "));
  f.sheetField("note")->setText(QStringLiteral(" pays Fridays"));
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 0);
  ASSERT_EQ(answers, 1);
  ASSERT_TRUE(result);
  ASSERT_EQ(f.data().customers.size(), 2u);
  const auto& made = f.data().customers.at(1);
  EXPECT_EQ(made->id, *result);
  EXPECT_EQ(made->name, "Ann Lee");
  EXPECT_EQ(made->phone, "0712");
  EXPECT_EQ(made->email, "ann@example.com");
  EXPECT_EQ(made->note, "pays Fridays");
  EXPECT_EQ(made->balance, 0);
  // The reload looks up the id handed to the callback, so it also shows that the id given out is
  // the one written to disk.
  ASSERT_TRUE(f.reloaded().customers.find(*result));
  EXPECT_EQ(f.reloaded().customers.find(*result)->name, "Ann Lee");
}

TEST_F(CustomerEditorTest, BlankNameIsRefusedAndTheSheetKeepsWhatWasTyped) {
  open();
  // The sheet is opened once, before the loop. Each later pass works on the sheet that the
  // previous refusal left open, so a refusal that closed it would break the next round.
  for (const char* blank : {"", "    ", "\t"}) {
    f.sheetField("name")->setText(QString::fromUtf8(blank));
    f.sheetField("phone")->setText(QStringLiteral("0712"));
    f.clickSheetAction();
    EXPECT_EQ(f.message(), "Enter a name.");
    EXPECT_TRUE(f.messageIsError());
    EXPECT_EQ(f.layers(), 1);
    EXPECT_EQ(f.sheetField("phone")->text(), "0712");
  }
  EXPECT_TRUE(f.data().customers.empty());
  // A refusal must not answer the caller: `done` is still owed its one call when the sheet really
  // closes.
  EXPECT_EQ(answers, 0);
}

// The edited record sits between two others. Saving by removing and adding again would move it
// from index 1 to index 2, and building a fresh record from the fields would lose the balance of
// -700.
TEST_F(CustomerEditorTest, EditingKeepsIdBalanceAndPlace) {
  f.addCustomer("First");
  auto c = f.addCustomer("Old name", "1", -700);
  f.addCustomer("Last");
  open(c->id);
  EXPECT_TRUE(sheetShows(f.sheet(), "Edit customer"));
  EXPECT_EQ(f.sheetField("name")->text(), "Old name");
  EXPECT_EQ(f.sheetField("phone")->text(), "1");
  f.sheetField("name")->setText(QStringLiteral("New name"));
  QTest::keyClick(f.sheetField("note"), Qt::Key_Return);  // Enter saves too
  TestWindow::settle();
  EXPECT_EQ(f.layers(), 0);
  // An optional compared with a plain string is unequal when empty, so this also fails if the
  // sheet closed without saving.
  EXPECT_EQ(result, c->id);
  ASSERT_EQ(f.data().customers.size(), 3u);
  EXPECT_EQ(f.data().customers.at(1)->name, "New name");
  EXPECT_EQ(f.data().customers.at(1)->balance, -700);
  // The stored record itself was changed, so a cart holding it sees the new name.
  EXPECT_EQ(c->name, "New name");
}

// The record changes elsewhere while its editor is open (a sale on account, a save from the till):
// saving the editor changes only the field the user edited on the record as it is now.
TEST_F(CustomerEditorTest, ASaveKeepsWhatChangedElsewhereMeanwhile) {
  auto c = f.addCustomer("Ann", "0712", -700);
  c->email = "ann@example.com";
  open(c->id);
  // A copy is changed and saved through the state, as another part of the app would do it. The
  // sheet was filled while the phone was still 0712 and the balance -700, so writing back
  // everything it read at opening would undo 0799 and -1200.
  Customer meanwhile = *c;
  meanwhile.phone = "0799";
  meanwhile.note = "pays Fridays";
  meanwhile.balance = -1200;
  ASSERT_TRUE(f.state().saveCustomer(meanwhile).ok());
  f.sheetField("email")->setText(QStringLiteral("ann@shop.example"));
  f.clickSheetAction();
  ASSERT_EQ(f.layers(), 0);
  const auto stored = f.data().customers.find(c->id);
  EXPECT_EQ(stored->name, "Ann");
  EXPECT_EQ(stored->email, "ann@shop.example");
  EXPECT_EQ(stored->phone, "0799");
  EXPECT_EQ(stored->note, "pays Fridays");
  EXPECT_EQ(stored->balance, -1200);

  // The same rule for suppliers, with the parts swapped: name and balance change elsewhere while
  // the phone is typed in the sheet. The customer sheet must be closed by now, because the field
  // lookups go to the fixture's current sheet.
  auto s = f.addSupplier("Farm", 300);
  openSupplierEditor(f.ctx(), anchor, s->id, {});
  TestWindow::settle();
  Supplier renamed = *s;
  renamed.name = "Fresh farm";
  renamed.balance = 500;
  ASSERT_TRUE(f.state().saveSupplier(renamed).ok());
  f.sheetField("phone")->setText(QStringLiteral("030 1234"));
  f.clickSheetAction();
  ASSERT_EQ(f.layers(), 0);
  EXPECT_EQ(f.data().suppliers.find(s->id)->name, "Fresh farm");
  EXPECT_EQ(f.data().suppliers.find(s->id)->phone, "030 1234");
  EXPECT_EQ(f.data().suppliers.find(s->id)->balance, 500);
}

TEST_F(CustomerEditorTest, ClosingWithoutSavingYieldsNothing) {
  open();
  f.sheetField("name")->setText(QStringLiteral("Ann"));
  f.dismissSheet();
  // The count matters here: `result` would be empty even if the callback had not run at all.
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(result);
  EXPECT_TRUE(f.data().customers.empty());
}

TEST_F(CustomerEditorTest, LongEmojiAndRightToLeftTextsAreKeptWhole) {
  // The escapes spell out exact UTF-8 bytes, so the comparison after the reload is byte for byte.
  // The 10000-character texts stay below QLineEdit's default limit of 32767, so the field itself
  // does not cut them.
  const std::vector<std::string> names = {
      std::string(10000, 'n'), "\xF0\x9F\x98\x80 Sm\xC3\xADle \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9",
      "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD9\x84\xD9\x8A", "\xD7\xA9\xD7\xA8\xD7\x94 123"};
  // Customers pile up from pass to pass, so each one is found by the id its own save returned, not
  // by position.
  for (const std::string& name : names) {
    open();
    f.sheetField("name")->setText(QString::fromStdString(name));
    f.sheetField("phone")->setText(QString::fromStdString(std::string(10000, '7')));
    f.clickSheetAction();
    ASSERT_EQ(f.layers(), 0);
    ASSERT_TRUE(result);
    const ShopData back = f.reloaded();
    ASSERT_TRUE(back.customers.find(*result));
    EXPECT_EQ(back.customers.find(*result)->name, name);
    EXPECT_EQ(back.customers.find(*result)->phone.size(), 10000u);
  }
}

TEST_F(CustomerEditorTest, AFailedWriteClosesWithTheCustomerAndSaysSo) {
  open();
  // Broken after opening and before saving, so the new customer reaches memory and only the write
  // fails.
  f.breakDataFolder();
  f.sheetField("name")->setText(QStringLiteral("Ann"));
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 0);
  // The caller still gets the id, because the customer exists in memory and can be used, for
  // example picked for a sale, although the write failed.
  ASSERT_TRUE(result);
  EXPECT_TRUE(f.data().customers.contains(*result));
  // Only the prefix is compared; what follows it is the detail of the failure.
  EXPECT_TRUE(f.message().startsWith("Something went wrong: ")) << f.message().toStdString();
  EXPECT_TRUE(f.messageIsError());
  EXPECT_EQ(f.app.log.failures(), 1u);
}

TEST_F(CustomerEditorTest, BlockedSavesSayWhy) {
  f.app.writeUnreadableDocuments();
  f.state().startLoad();
  // Guards the setup: without blocked saves the test would run an ordinary save and prove nothing
  // about the message.
  ASSERT_TRUE(f.state().savesBlocked());
  open();
  f.sheetField("name")->setText(QStringLiteral("Ann"));
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 0);
  EXPECT_EQ(f.message(), "Changes cannot be saved until a backup is restored.");
}

TEST_F(CustomerEditorTest, ACustomerRemovedWhileEditingIsNotWrittenBack) {
  auto c = f.addCustomer("Ann");
  open(c->id);
  // Erased behind the sheet's back, with no notify(), so the refusal has to come from the lookup
  // made by the action. The name field still holds "Ann", which rules out the blank-name refusal
  // as the cause.
  f.data().customers.erase(c->id);
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 1);
  EXPECT_TRUE(f.messageIsError());
  // Still empty: the save must not bring the erased customer back as a new record.
  EXPECT_TRUE(f.data().customers.empty());
}

// ---- Shared sheets ----------------------------------------------------------------------------

TEST_F(SheetTest, SharedNewCustomerAndSupplierGiveTheSavedId) {
  // The sheets are installed in the context and called through it, the way other tabs reach them.
  // Their callback takes a plain id rather than an optional, so leaving without saving can only
  // show as no call, seen here as `created` keeping its size.
  f.ctx().sheets.newCustomer = newCustomerSheet();
  f.ctx().sheets.newSupplier = newSupplierSheet();
  std::vector<std::string> created;
  f.ctx().sheets.newCustomer(f.ctx(), anchor, [&](const std::string& id) { created.push_back(id); });
  TestWindow::settle();
  f.sheetField("name")->setText(QStringLiteral("Walk-in"));
  f.clickSheetAction();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(f.data().customers.find(created[0])->name, "Walk-in");

  // Left without saving: no call.
  f.ctx().sheets.newSupplier(f.ctx(), anchor, [&](const std::string& id) { created.push_back(id); });
  TestWindow::settle();
  EXPECT_TRUE(sheetShows(f.sheet(), "New supplier"));
  f.dismissSheet();
  EXPECT_EQ(created.size(), 1u);

  // Opened again after a dismissal, to show that the shared function can be used repeatedly and
  // that the abandoned sheet leaves no late call behind: the size goes from 1 to exactly 2.
  f.ctx().sheets.newSupplier(f.ctx(), anchor, [&](const std::string& id) { created.push_back(id); });
  TestWindow::settle();
  f.sheetField("name")->setText(QStringLiteral("Acme"));
  f.clickSheetAction();
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(f.data().suppliers.find(created[1])->name, "Acme");
}

// ---- Supplier editor --------------------------------------------------------------------------

TEST_F(SheetTest, SupplierEditorEditsInPlaceAndRefusesABlankName) {
  auto s = f.addSupplier("Acme", 900);
  std::optional<std::string> result;
  openSupplierEditor(f.ctx(), anchor, s->id, [&](std::optional<std::string> r) { result = r; });
  TestWindow::settle();
  EXPECT_TRUE(sheetShows(f.sheet(), "Edit supplier"));
  EXPECT_FALSE(f.sheetField("note"));  // suppliers have no note
  f.sheetField("name")->setText(QStringLiteral("  "));
  f.clickSheetAction();
  EXPECT_EQ(f.message(), "Enter a name.");
  EXPECT_EQ(f.layers(), 1);
  // Typed into the same sheet that refused the blank name, so a refusal must leave it able to
  // save.
  f.sheetField("name")->setText(QStringLiteral(" Acme Ltd "));
  f.sheetField("email")->setText(QStringLiteral("orders@acme.test"));
  f.clickSheetAction();
  EXPECT_EQ(result, s->id);
  // Read through the pointer taken before the edit, which shows that the stored object was changed
  // and not replaced.
  EXPECT_EQ(s->name, "Acme Ltd");
  EXPECT_EQ(s->email, "orders@acme.test");
  EXPECT_EQ(s->balance, 900);
  EXPECT_EQ(f.reloaded().suppliers.find(s->id)->name, "Acme Ltd");
}

// ---- Customer payment -------------------------------------------------------------------------

class CustomerPaymentTest : public SheetTest {
 protected:
  void open(const std::shared_ptr<Customer>& c) {
    // Reset for each opening, because a test may open the sheet more than once and `closed` counts
    // for the sheet at hand.
    closed = 0;
    openCustomerPayment(f.ctx(), anchor, c->id, [this] { ++closed; });
    TestWindow::settle();
    ASSERT_EQ(f.layers(), 1);
    ASSERT_TRUE(f.amountField());
  }
  // Finds a chip by its object name, so "card" clicks the chip named "method-card", whatever text
  // it shows.
  void choose(const char* method) {
    auto* chip = f.sheet()->findChild<ChoiceChip*>(QString::fromLatin1("method-") + method);
    ASSERT_TRUE(chip) << method;
    QTest::mouseClick(chip, Qt::LeftButton);
    TestWindow::settle();
  }
  // Gives the first chip that is both selected and visible, or null when there is none, so callers
  // assert it before use. It does not prove that only one chip is selected.
  ChoiceChip* chosen() const {
    for (ChoiceChip* chip : f.sheet()->findChildren<ChoiceChip*>()) {
      if (chip->selected() && chip->isVisible()) return chip;
    }
    return nullptr;
  }
  int closed = 0;
};

TEST_F(CustomerPaymentTest, OpensWithWhatIsOwed) {
  auto c = f.addCustomer("Ann", "", 1250);
  open(c);
  EXPECT_TRUE(sheetShows(f.sheet(), "Payment from Ann"));
  EXPECT_TRUE(sheetShows(f.sheet(), "Owes $12.50"));
  // The suggestion is the full debt as plain money text: 1250 cents becomes "12.50", without the
  // currency sign that the balance line carries.
  EXPECT_EQ(f.amountField()->text(), "12.50");
  EXPECT_EQ(QApplication::focusWidget(), f.amountField());
  ASSERT_TRUE(chosen());
  EXPECT_EQ(chosen()->objectName(), "method-cash");
  QStringList methods;
  for (ChoiceChip* chip : f.sheet()->findChildren<ChoiceChip*>()) methods << chip->text();
  EXPECT_EQ(methods, (QStringList{"Cash", "Card", "Mobile wallet", "Other"}));
}

TEST_F(CustomerPaymentTest, ACustomerWithCreditStartsEmpty) {
  auto c = f.addCustomer("Ann", "", -500);
  open(c);
  // With a balance of -500 nothing is owed, so no amount is suggested; a prefilled "-5.00" would
  // be refused on saving.
  EXPECT_EQ(f.amountField()->text(), "");
  EXPECT_TRUE(sheetShows(f.sheet(), "Owes -$5.00"));
}

TEST_F(CustomerPaymentTest, PaysByTheChosenMethodAndSavesBoth) {
  auto c = f.addCustomer("Ann", "", 2500);
  open(c);
  choose("card");
  EXPECT_EQ(chosen()->objectName(), "method-card");
  f.amountField()->setText(QStringLiteral("10"));
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 0);
  EXPECT_EQ(closed, 1);
  // "10" is read as whole units: 1000 cents, taken from 2500, leaves 1500. The ledger entry holds
  // the amount as a positive 1000 even though the balance goes down.
  EXPECT_EQ(c->balance, 1500);
  ASSERT_EQ(f.data().entries.size(), 1u);
  const LedgerEntry& e = f.data().entries[0];
  EXPECT_EQ(e.party, "customer");
  EXPECT_EQ(e.partyId, c->id);
  EXPECT_EQ(e.amount, 1000);
  EXPECT_EQ(e.method, PayMethod::card);
  const ShopData back = f.reloaded();
  EXPECT_EQ(back.customers.find(c->id)->balance, 1500);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0].method, PayMethod::card);
}

TEST_F(CustomerPaymentTest, MoreThanOwedLeavesCredit) {
  auto c = f.addCustomer("Ann", "", 2500);
  open(c);
  f.amountField()->setText(QStringLiteral("30.00"));
  QTest::keyClick(f.amountField(), Qt::Key_Return);  // Enter saves too
  TestWindow::settle();
  EXPECT_EQ(f.layers(), 0);
  // 2500 less 3000 is -500: an overpayment is neither refused nor capped at the debt.
  EXPECT_EQ(c->balance, -500);
}

TEST_F(CustomerPaymentTest, AmountsThatDoNotReadOrAreNotAboveZeroAreRefused) {
  auto c = f.addCustomer("Ann", "", 2500);
  struct Case {
    std::string typed;
    const char* message;
  };
  // Two kinds of refusal. Text that does not read as money asks for an amount; the twenty-digit
  // number belongs here because it exceeds a signed 64-bit integer. Text that reads but comes to
  // zero or less asks for more than zero: "0.001" is less than one cent and counts as zero.
  const std::vector<Case> cases = {
      {"", "Enter an amount."},
      {"   ", "Enter an amount."},
      {"abc", "Enter an amount."},
      {"12abc", "Enter an amount."},
      {"1.2.3", "Enter an amount."},
      {"12345678901234567890", "Enter an amount."},
      {std::string(10000, '9'), "Enter an amount."},
      {std::string(10000, 'x'), "Enter an amount."},
      {"\xF0\x9F\x98\x80", "Enter an amount."},
      {"\xD9\xA1\xD9\xA2", "Enter an amount."},  // Arabic-Indic digits are not read as money
      {"0", "Enter an amount more than zero."},
      {"0.00", "Enter an amount more than zero."},
      {"0.001", "Enter an amount more than zero."},
      {"-5", "Enter an amount more than zero."},
  };
  open(c);
  for (const Case& k : cases) {
    f.amountField()->setText(QString::fromStdString(k.typed));
    f.clickSheetAction();
    EXPECT_EQ(f.message(), k.message) << k.typed.substr(0, 20);
    EXPECT_TRUE(f.messageIsError());
    ASSERT_EQ(f.layers(), 1) << k.typed.substr(0, 20);
    // The cut at 32767 mirrors QLineEdit's default maximum length. The longest text here has 10000
    // characters, so in practice the field must hold exactly what was typed.
    EXPECT_EQ(f.amountField()->text().toStdString(), k.typed.substr(0, 32767));
  }
  EXPECT_EQ(c->balance, 2500);
  EXPECT_TRUE(f.data().entries.empty());
  EXPECT_EQ(closed, 0);
}

TEST_F(CustomerPaymentTest, ABigAmountIsTakenAsTyped) {
  // Money text reads grouping commas and exponents alike; there is no upper limit on a payment.
  for (const char* typed : {"1,000,000,000", "1e9"}) {
    // A new customer for each spelling, so both payments start from a balance of 100.
    auto c = f.addCustomer("Ann", "", 100);
    open(c);
    f.amountField()->setText(QString::fromLatin1(typed));
    f.clickSheetAction();
    EXPECT_EQ(f.layers(), 0) << typed;
    // One billion units is 100,000,000,000 cents, so the balance ends at -99,999,999,900. That
    // does not fit in 32 bits, hence the LL literal and the need for 64-bit balances.
    EXPECT_EQ(c->balance, 100 - 100000000000LL) << typed;
  }
}

// A payment whose record cannot be written fails whole: the sheet stays with what was typed, and
// nothing is recorded however often it is pressed.
TEST_F(CustomerPaymentTest, AFailedWriteKeepsTheSheetShowsTheErrorAndRecordsNothing) {
  auto c = f.addCustomer("Ann", "", 2500);
  open(c);
  f.breakDataFolder();
  f.amountField()->setText(QStringLiteral("10"));
  // Two clicks in one turn, before anything repaints: one payment.
  auto* save = f.sheet()->findChild<QPushButton*>(QStringLiteral("sheetAction"));
  ASSERT_TRUE(save);
  // click() emits its signal at once, with no turn of the event loop between the two calls, and
  // does nothing on a disabled button. The Return key below is a third try by another route.
  save->click();
  save->click();
  QTest::keyClick(f.amountField(), Qt::Key_Return);
  TestWindow::settle();
  EXPECT_EQ(f.layers(), 1);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(f.amountField()->text(), QStringLiteral("10"));
  EXPECT_EQ(c->balance, 2500);
  EXPECT_TRUE(f.data().entries.empty());
  EXPECT_TRUE(f.message().startsWith("Something went wrong: ")) << f.message().toStdString();
  EXPECT_TRUE(f.messageIsError());
}

TEST_F(CustomerPaymentTest, TheBalanceLineFollowsTheRecordAndTheTypedAmountStays) {
  auto c = f.addCustomer("Ann", "", 1250);
  open(c);
  f.amountField()->setText(QStringLiteral("4"));
  c->balance = 2000;
  // The balance is changed directly on the record, so notify() is what tells the open sheet to
  // refresh. The field was first filled from the balance, and a refresh that filled it again would
  // replace the typed "4" with "20.00".
  f.state().notify();
  TestWindow::settle();
  EXPECT_TRUE(sheetShows(f.sheet(), "Owes $20.00"));
  EXPECT_EQ(f.amountField()->text(), "4");
}

TEST_F(CustomerPaymentTest, ACustomerRemovedMeanwhileIsNotPaid) {
  auto c = f.addCustomer("Ann", "", 1250);
  open(c);
  // The field still holds the suggested "12.50", a valid amount, so the refusal can only come from
  // the missing customer.
  f.data().customers.erase(c->id);
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 1);
  EXPECT_TRUE(f.messageIsError());
  EXPECT_TRUE(f.data().entries.empty());
}

// ---- Supplier payment -------------------------------------------------------------------------

TEST_F(SheetTest, SupplierPaymentIsCashAndLowersWhatIsOwed) {
  auto s = f.addSupplier("Acme", 1000);
  int closed = 0;
  openSupplierPayment(f.ctx(), anchor, s->id, [&] { ++closed; });
  TestWindow::settle();
  EXPECT_TRUE(sheetShows(f.sheet(), "Pay Acme"));
  EXPECT_TRUE(sheetShows(f.sheet(), "Amount paid"));
  // No method chips are offered, so the entry's cash method checked below is set by the sheet and
  // not by a choice.
  EXPECT_TRUE(f.sheet()->findChildren<ChoiceChip*>().isEmpty());
  EXPECT_EQ(f.amountField()->text(), "10.00");
  f.amountField()->setText(QStringLiteral("abc"));
  f.clickSheetAction();
  EXPECT_EQ(f.message(), "Enter an amount.");
  f.amountField()->setText(QStringLiteral("0"));
  f.clickSheetAction();
  EXPECT_EQ(f.message(), "Enter an amount more than zero.");
  EXPECT_EQ(f.layers(), 1);
  f.amountField()->setText(QStringLiteral("4"));
  f.clickSheetAction();
  EXPECT_EQ(f.layers(), 0);
  EXPECT_EQ(closed, 1);
  // 1000 less 400 leaves 600. The single ledger entry checked next also shows that the two refused
  // presses recorded nothing.
  EXPECT_EQ(s->balance, 600);
  ASSERT_EQ(f.data().entries.size(), 1u);
  EXPECT_EQ(f.data().entries[0].party, "supplier");
  EXPECT_EQ(f.data().entries[0].method, PayMethod::cash);
  EXPECT_EQ(f.reloaded().suppliers.find(s->id)->balance, 600);
}

TEST_F(SheetTest, SupplierWithNothingOwedStartsEmptyAndAFailedWriteRecordsNothing) {
  auto s = f.addSupplier("Acme", -50);
  openSupplierPayment(f.ctx(), anchor, s->id);
  TestWindow::settle();
  EXPECT_EQ(f.amountField()->text(), "");
  f.breakDataFolder();
  f.amountField()->setText(QStringLiteral("1"));
  auto* save = f.sheet()->findChild<QPushButton*>(QStringLiteral("sheetAction"));
  save->click();
  save->click();
  TestWindow::settle();
  // Its record could not be written: the sheet stays and nothing is recorded.
  EXPECT_EQ(f.layers(), 1);
  // Each click would have taken 100 cents off, so one payment slipping through would show as -150
  // and two as -250.
  EXPECT_EQ(s->balance, -50);
  EXPECT_TRUE(f.data().entries.empty());
  EXPECT_TRUE(f.messageIsError());
}

}  // namespace
}  // namespace varnel
