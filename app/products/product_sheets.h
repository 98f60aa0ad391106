// The sheets and file tasks the products screen starts. Each takes the screen that asks (messages
// are shown over it, and nothing is shown once it is gone) and calls `done` when it has finished,
// so the screen can refresh.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "model/records.h"
#include "ops/app_state.h"

namespace varnel {

struct UiContext;

// The product editor: a new product when `product` is null, else that stored product.
void openProductEditor(UiContext& context, QWidget* screen, std::shared_ptr<Product> product,
                       std::function<void()> done = {});

// The stock-count sheet of a product that tracks stock.
void openStockCount(UiContext& context, QWidget* screen, std::shared_ptr<Product> product,
                    std::function<void()> done = {});

// The receive-stock sheet.
void openReceiveStock(UiContext& context, QWidget* screen, std::function<void()> done = {});

// Picks an import file, reads it on a worker thread, applies it and shows "Import finished".
// `busy` is told when the reading starts and when everything has finished.
void importProductsFromFile(UiContext& context, QWidget* screen, std::function<void(bool)> busy);

// Offers "products.csv" in the save dialog and says "Products exported." once saved.
void exportProductsCsv(UiContext& context, QWidget* screen);

}  // namespace varnel
