/*
 * Builds the brain of a made-up shop in three steps: a table of modules becomes source files, the
 * files go into an app document, and the brain builder works from that document. The files are the
 * same on every call, so screens drawn over them can be compared. The functions are inline because
 * a header may be included by several sources of one program.
 */
#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"

#include <string>
#include <vector>

// A small JavaScript shop of a few dozen files whose modules import one another, as a person's
// project folder holds it; the system screens are looked at over its brain.
namespace system_fixture {

inline std::vector<TarvikSourceFile> shopSources()
{
    // A path and what it imports, relative to the importing file's folder and without the
    // extension, as JavaScript writes it: "../models/money" in src/ui/CartView.jsx means
    // src/models/money.js.
    struct Module {
        std::string path;
        std::vector<std::string> imports;
    };
    // Every import names another row, and none leads back to its own module: screens use services,
    // services use models, tables and infrastructure. A new row should keep to that. Some modules,
    // such as the logger and the tests, are imported by nobody.
    const std::vector<Module> modules{
        {"src/ui/App.jsx", {"./CartView", "./ProductList", "./CheckoutForm", "../services/session"}},
        {"src/ui/CartView.jsx", {"../services/cart", "../models/money", "./Button"}},
        {"src/ui/ProductList.jsx", {"../services/catalog", "./ProductCard", "./SearchBox"}},
        {"src/ui/ProductCard.jsx", {"../models/product", "../models/money", "./Button"}},
        {"src/ui/CheckoutForm.jsx", {"../services/checkout", "./Button", "./AddressFields"}},
        {"src/ui/AddressFields.jsx", {"../models/address"}},
        {"src/ui/SearchBox.jsx", {"../services/catalog"}},
        {"src/ui/Button.jsx", {}},
        {"src/ui/OrderHistory.jsx", {"../services/orders", "../models/order", "../models/money"}},
        {"src/ui/ProfilePage.jsx", {"../services/session", "../models/customer"}},
        {"src/services/cart.js", {"../models/cart", "../db/cartStore", "./pricing"}},
        {"src/services/catalog.js", {"../db/productTable", "../models/product", "../infra/http"}},
        {"src/services/checkout.js", {"./cart", "./payments", "./orders", "../models/order"}},
        {"src/services/payments.js", {"../infra/http", "../infra/config", "../models/money"}},
        {"src/services/orders.js", {"../db/orderTable", "../models/order"}},
        {"src/services/pricing.js", {"../models/money", "../models/product"}},
        {"src/services/session.js", {"../infra/config", "../db/sessionStore", "../models/customer"}},
        {"src/models/money.js", {}},
        {"src/models/product.js", {"./money"}},
        {"src/models/cart.js", {"./product", "./money"}},
        {"src/models/order.js", {"./cart", "./address", "./customer"}},
        {"src/models/address.js", {}},
        {"src/models/customer.js", {"./address"}},
        {"src/db/cartStore.js", {"../infra/storage"}},
        {"src/db/productTable.js", {"../infra/storage"}},
        {"src/db/orderTable.js", {"../infra/storage"}},
        {"src/db/sessionStore.js", {"../infra/storage"}},
        {"src/infra/http.js", {"./config"}},
        {"src/infra/config.js", {}},
        {"src/infra/storage.js", {"./config"}},
        {"src/infra/logger.js", {"./config"}},
        {"test/cart.test.js", {"../src/services/cart"}},
        {"test/pricing.test.js", {"../src/services/pricing"}},
        {"test/checkout.test.js", {"../src/services/checkout"}},
    };
    std::vector<TarvikSourceFile> sources;
    for (const Module& module : modules) {
        // Writes one import line per entry, numbered from zero in each file so the names do not
        // clash. CartView gets part0 to part2 for its three imports.
        std::string text;
        for (std::size_t index = 0; index < module.imports.size(); ++index)
            text += "import part" + std::to_string(index) + " from '" + module.imports[index] + "';\n";
        // Added to every module, so one without imports, such as Button, still has text.
        text += "export default function run() { return 1; }\n";
        sources.emplace_back(module.path, text);
    }
    return sources;
}

inline TarvikAppDocument shopDocument()
{
    // Designated initializers must follow the order in which the document declares its members;
    // those not named keep their defaults.
    return {.name = "shop", .accent = "blue", .sources = shopSources(), .platform = "mac"};
}

inline TarvikBrain shopBrain()
{
    // The project id is new on every call, while the document is the same.
    return TarvikBrainBuilder::brain(shopDocument(), tarvik::Uuid::random(), "", "working copy");
}

} // namespace system_fixture
