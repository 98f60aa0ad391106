// A small shop for the operations' tests: a fixed clock the test can move, helpers that store
// products and parties, and a fingerprint of everything an operation may change, so a test can
// check that a refused operation changed nothing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "model/local_time.h"
#include "model/records.h"
#include "model/placeholders.h"
#include "ops/operations.h"

namespace varnel::testing {

struct TestShop {
  ShopData data;
  LocalTime now = makeLocalTime(2025, 3, 5, 14, 3, 7, 120000);
  Operations ops{data, [this] { return now; }};

  TestShop() {
    data.settings.cashierName = "Ana";
    data.settings.currency = Currency{"USD", "$", 2, false};
  }

  std::shared_ptr<Product> addProduct(const std::string& name, int64_t price, double stock = 10,
                                      int64_t cost = 0, bool trackStock = true,
                                      std::optional<double> taxRate = std::nullopt) {
    Product p(name, price);
    p.sku = "SKU-" + name;
    p.cost = cost;
    p.stock = stock;
    p.trackStock = trackStock;
    p.taxRate = taxRate;
    data.products.put(p);
    return data.products.find(p.id);
  }

  std::shared_ptr<Customer> addCustomer(const std::string& name, int64_t balance = 0) {
    Customer c(name);
    c.balance = balance;
    data.customers.put(c);
    return data.customers.find(c.id);
  }

  std::shared_ptr<Supplier> addSupplier(const std::string& name, int64_t balance = 0) {
    Supplier s(name);
    s.balance = balance;
    data.suppliers.put(s);
    return data.suppliers.find(s.id);
  }

  static CartLine line(const std::shared_ptr<Product>& product, double qty,
                       std::optional<int64_t> unitPrice = std::nullopt,
                       Discount discount = Discount::none()) {
    CartLine l;
    l.product = product;
    l.qty = qty;
    l.unitPrice = unitPrice ? *unitPrice : product->price;
    l.discount = discount;
    return l;
  }

  Cart cart(std::vector<CartLine> lines, std::shared_ptr<Customer> customer = nullptr) const {
    Cart c = Cart::create(now);
    c.lines = std::move(lines);
    c.customer = std::move(customer);
    return c;
  }

  // Everything an operation may change, as one text.
  std::string fingerprint() const {
    std::string out;
    data.settings.appendJson(out);
    for (const auto& p : data.products) p->appendJson(out);
    for (const auto& c : data.customers) c->appendJson(out);
    for (const auto& s : data.suppliers) s->appendJson(out);
    for (const auto& s : data.sales) s.appendJson(out);
    for (const auto& m : data.moves) m.appendJson(out);
    for (const auto& e : data.entries) e.appendJson(out);
    for (const auto& s : data.shifts) s.appendJson(out);
    out += dumpJson(countersToJson(data.counters));
    return out;
  }
};

// Runs `action`, which must throw an OpError with `message` and change nothing in `shop`.
template <class F>
OpError expectRefused(TestShop& shop, F&& action, const std::string& message) {
  const std::string before = shop.fingerprint();
  try {
    action();
  } catch (const OpError& e) {
    EXPECT_EQ(e.message(), message);
    EXPECT_EQ(shop.fingerprint(), before) << "a refused operation changed the data";
    return e;
  }
  ADD_FAILURE() << "expected OpError \"" << message << "\"";
  return OpError("");
}

}  // namespace varnel::testing
