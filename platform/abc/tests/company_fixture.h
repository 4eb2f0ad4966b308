#pragma once
// A company for the table-side tests: a fresh SQLite database in a temporary folder with the
// data library's own declarations (ARCUST, ARTCODE, ARINV, ARSHIPTO, NOTES, IMAGES), a small
// set of customers and tax codes, and helpers to read back what the procedures wrote.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/abc/data.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"

namespace abcdata {

using namespace crv;
using namespace crv::abc;

// The procedures' spelling of the managers.
CRV_DECLARE_MANAGERS(ARCUST)
CRV_DECLARE_MANAGERS(ARTCODE)
CRV_DECLARE_MANAGERS(ARSHIPTO)

struct SeedCustomer {
  const char* name;
  const char* phone;
  Byte active;
};

// Customers in the order of their names (case ignored), ids in the order of this table.
inline const std::vector<SeedCustomer>& seedCustomers() {
  static const std::vector<SeedCustomer> v = [] {
    std::vector<SeedCustomer> out = {
        {"Abbott Supply", "5550101", 1},      {"Acme Ltd", "5550102", 1},          {"Baker Brothers", "5550103", 1},
        {"baxter homes", "5550104", 1},       {"Carver Masonry", "5550105", 0},    {"Delta Paving", "5550106", 1},
        {"Eastside Glass", "5550107", 1},     {"Fulton Electric", "5550108", 0},   {"Granite Works", "5550109", 1},
        {"Harbor Roofing", "5550110", 1},     {"Ironwood Decks", "5550111", 1},    {"Juniper Landscape", "5550112", 1},
        {"Keystone Steel", "5550113", 0},     {"Lakeview Builders", "5550114", 1}, {"Miller Drywall", "5550115", 1},
        {"Northgate Plumbing", "5550116", 1}, {"Oakridge Cabinets", "5550117", 1}, {"Pioneer Concrete", "5550118", 1},
        {"Quarry Stone", "5550119", 1},       {"Redwood Framing", "5550120", 0},   {"smith & sons", "5550121", 1},
        {"Smithfield Tile", "5550122", 1},    {"Summit Painting", "5550123", 1},   {"Tidewater Pools", "5550124", 1},
        {"Union Fence", "5550125", 1},        {"Valley Heating", "5550126", 1},    {"Westfield Siding", "5550127", 1},
        {"Yardley Doors", "5550128", 1},      {"Zenith Homes", "5550129", 0},
    };
    return out;
  }();
  return v;
}

class Company : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/crv-abcdata-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    registerDataTables();
    GlobalErrors = &errors_;
    db::setDatabase("sqlite:" + dir_ + "/company.db");
    db::setDataFolder(dir_);
    GLOBALREQUEST = GLOBALRESPONSE = 0;
    for (const db::File& f : {db::File(ARCUST), db::File(ARTCODE), db::File(ARINV), db::File(ARSHIPTO), db::File(NOTES),
                              db::File(IMAGES)}) {
      ASSERT_TRUE(db::ensureSchema(f.table())) << ERROR();
    }
    ASSERT_TRUE(db::OPEN(ARCUST));
    for (const SeedCustomer& c : seedCustomers()) {
      db::CLEAR(ARCUST);
      ARC.CustomerName = c.name;
      ARC.Phone = c.phone;
      ARC.Active = c.active;
      ARC.Type = "O";
      ARC.TaxCode = "TX1";
      ASSERT_TRUE(db::ADD(ARCUST)) << ERROR();
    }
    db::CLOSE(ARCUST);
    ASSERT_TRUE(db::OPEN(ARTCODE));
    for (auto [code, desc, rate] :
         {std::tuple{"TX1", "County tax", 6.0}, std::tuple{"TX2", "City tax", 7.5}, std::tuple{"TX3", "Exempt", 0.0}}) {
      db::CLEAR(ARTCODE);
      ART.TaxCode = code;
      ART.Description = desc;
      ART.TaxRate = rate;
      ASSERT_TRUE(db::ADD(ARTCODE)) << ERROR();
    }
    db::CLOSE(ARTCODE);
    db::CLEAR(ARCUST);
  }

  void TearDown() override {
    db::closeConnection();
    GlobalErrors = nullptr;
    abc::useCallGlobals({});
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The customer as stored now, read through a connection of its own (another thread), so
  // nothing of this thread's buffers or files is touched.
  static ARCUST_Rec stored(Long id, bool* found = nullptr) {
    ARCUST_Rec out;
    bool ok = false;
    std::thread([&] {
      if (db::OPEN(ARCUST)) {
        ARC.CustomerID = id;
        ok = db::GET(ARCUST, ARC.KEYCUSTOMERID);
        if (ok) out = ARC;
      }
      db::closeConnection();
    }).join();
    if (found) *found = ok;
    return out;
  }
  static bool exists(Long id) {
    bool found = false;
    stored(id, &found);
    return found;
  }
  // The id of the customer of this name (0 when none).
  static Long idOf(std::string_view name) {
    Long id = 0;
    std::thread([&] {
      db::View v(ARCUST);
      v.setOrder(ARC.KEYCUSTOMERNAME);
      if (v.open()) {
        while (v.next()) {
          if (ARC.CustomerName.clip() == name) id = ARC.CustomerID;
        }
      }
      db::closeConnection();
    }).join();
    return id;
  }
  // Rows of a table, counted by another connection.
  static std::int64_t rows(const db::File& f) {
    std::int64_t n = -1;
    std::thread([&] {
      db::View v(f);
      n = v.records();
      db::closeConnection();
    }).join();
    return n;
  }
  // Another user changes a customer's name, on a thread and connection of its own.
  static void changeByAnotherUser(Long id, const char* name) {
    bool ok = false;
    std::thread([&] {
      if (db::OPEN(ARCUST)) {
        ARC.CustomerID = id;
        if (db::GET(ARCUST, ARC.KEYCUSTOMERID)) {
          ARC.CustomerName = name;
          ok = db::PUT(ARCUST);
        }
      }
      db::closeConnection();
    }).join();
    ASSERT_TRUE(ok) << "the other user's change failed";
  }

  std::string dir_;
  ErrorClass errors_;
};

}  // namespace abcdata
