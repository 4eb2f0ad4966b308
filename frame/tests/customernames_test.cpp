// The module's customer-name list and what a typed customer text names, over a real company.
#include "frame/customernames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/module.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/testing/company.h"

namespace {

using namespace crv;
using namespace crv::ar;

// Every test runs against its own company with a mix of active, inactive and unnamed customers.
// MOD.CustomerNames is shared by the whole process and a filled list is kept by
// fillCustomerNameList(true), so it is freed before and after each test; otherwise one test would
// see the names and ids of another.
class CustomerNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MOD.CustomerNames->FREE();
    // The fixed id 12 is what the typed "12" and " 0012 " cases below expect; the other customers
    // added here pass 0 and have their ids read back after the add.
    baker = add("Baker Homes", 1, 12);
    bell = add("bell Roofing", 1);
    add("Old Mill Supply", 0);
    // Active but without a name, so it must never show up in the list.
    add("", 1);
    abbott = add("Abbott Street Builders", 1);
    oldTown = add("Old Town Glass", 0);
  }
  void TearDown() override { MOD.CustomerNames->FREE(); }

  static Long add(const std::string& name, Byte active, Long id = 0) {
    TestCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Active = active;
    });
    // The id is read back from the ARC buffer, which the add has just used. Each add therefore
    // overwrites ARC, and a test that watches the buffer has to set it up afterwards.
    return ARC.CustomerID;
  }

  static std::vector<std::string> listed() {
    std::vector<std::string> out;
    // Entries are numbered from 1 up to and including RECORDS().
    for (int i = 1; i <= MOD.CustomerNames->RECORDS(); ++i) {
      const CustomerNameEntry& e = MOD.CustomerNames->entry(i);
      out.push_back(e.CustomerName.clip() + "=" + std::to_string(e.CustomerID));
    }
    return out;
  }

  TestCompany company{"customernames"};
  Long baker = 0, bell = 0, abbott = 0, oldTown = 0;
};

TEST_F(CustomerNamesTest, TheListHoldsTheActiveNamedCustomersInNameOrderAndLeavesTheBufferAlone) {
  // An unsaved name is put in the buffer to stand for a customer being edited; filling the list
  // reads the customer file and must not disturb it.
  CLEAR(ARC);
  ARC.CustomerName = "Being edited";
  fillCustomerNameList(true);
  const std::vector<std::string> expected{"Abbott Street Builders=" + std::to_string(abbott),
                                          "Baker Homes=" + std::to_string(baker),
                                          "bell Roofing=" + std::to_string(bell)};
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(ARC.CustomerName.clip(), "Being edited");

  // A filled list is kept unless it is to be read afresh.
  add("Aardvark Paving", 1);
  fillCustomerNameList(true);
  EXPECT_EQ(listed(), expected);
  fillCustomerNameList(false);
  // The three names from before plus the new one; the inactive and unnamed customers stay out.
  EXPECT_EQ(listed().size(), 4u);
  // "Aardvark Paving" is 15 characters long, so the cut drops the "=id" that listed() adds.
  EXPECT_EQ(listed().front().substr(0, 15), "Aardvark Paving");
}

TEST_F(CustomerNamesTest, ATakenCustomerIsListedOrRenamedInNameOrder) {
  fillCustomerNameList(true);
  // An inactive customer a form takes shows in the drop list, in its place.
  EXPECT_EQ(keepCustomerNameListed(oldTown, "Old Town Glass"), 4);
  // A rename moves the entry; the same name again changes nothing.
  EXPECT_EQ(keepCustomerNameListed(baker, "Zenith Homes"), 4);
  EXPECT_EQ(keepCustomerNameListed(baker, "Zenith Homes"), 4);
  // "bell" comes before "Old" although a lower-case letter has the higher character code, so the
  // order must ignore case.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Abbott Street Builders=" + std::to_string(abbott),
                                                "bell Roofing=" + std::to_string(bell),
                                                "Old Town Glass=" + std::to_string(oldTown),
                                                "Zenith Homes=" + std::to_string(baker)}));
}

TEST_F(CustomerNamesTest, TheCustomerFormKeepsAFilledListInStepAndAnEmptyOneEmpty) {
  // An empty list has to stay empty here, so that the fill below still reads the whole company.
  followCustomerInNameList(baker, "Baker Homes", true);
  EXPECT_EQ(MOD.CustomerNames->RECORDS(), 0);

  fillCustomerNameList(true);
  // No customer 9001 is in the company, so the entry must come from the arguments and not from the
  // file.
  followCustomerInNameList(9001, "Cedar Point Homes", true);
  followCustomerInNameList(bell, "bell Roofing", false);  // made inactive, or deleted
  followCustomerInNameList(oldTown, "Old Town Glass", false);  // not listed: nothing to do
  EXPECT_EQ(listed(), (std::vector<std::string>{"Abbott Street Builders=" + std::to_string(abbott),
                                                "Baker Homes=" + std::to_string(baker),
                                                "Cedar Point Homes=9001"}));
}

TEST_F(CustomerNamesTest, WhatATypedTextNames) {
  // A customer whose number a made-up "nobody" id could have been.
  add("Zulu Rentals", 0, 65532);
  using K = TypedCustomer::Kind;
  struct Case {
    const char* typed;
    bool activeOnly;
    K kind;
    Long id;
    const char* name;
  };
  // A text of digits is a number and is not looked up by name; one too large keeps the kind Number
  // with id 0. Other text matches the start of a name in any case: "b" fits Baker and bell, and
  // the first in name order is offered. "12a" is not a number, so it is tried as a name and fits
  // nobody.
  const Case cases[] = {
      {"", true, K::Nothing, 0, ""},
      {"    ", true, K::Nothing, 0, ""},
      {"12", true, K::Number, 12, ""},
      {" 0012 ", true, K::Number, 12, ""},
      {"99999999999", true, K::Number, 0, ""},  // more than any customer number holds
      {"b", true, K::Several, baker, "Baker Homes"},
      {"BELL", true, K::One, bell, "bell Roofing"},
      {"old", true, K::Nobody, 0, ""},  // inactive customers only
      {"old", false, K::Several, 0, "Old Mill Supply"},
      {"old t", false, K::One, oldTown, "Old Town Glass"},
      {"zed", false, K::Nobody, 0, ""},
      {"zulu", true, K::Nobody, 0, ""},
      {"12a", true, K::Nobody, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "' activeOnly " + (c.activeOnly ? "1" : "0"));
    const TypedCustomer t = resolveCustomer(c.typed, c.activeOnly);
    EXPECT_EQ(t.kind, c.kind);
    // The "old" row has id 0 because SetUp does not keep the id of Old Mill Supply; that row is
    // checked by kind and name alone.
    if (c.id != 0 || c.kind != K::Several) {
      EXPECT_EQ(t.id, c.id);
    }
    EXPECT_EQ(t.name, c.name);
  }
}

TEST_F(CustomerNamesTest, TheNameListReadsTheEntryOnlyWhenItHoldsWhatWasNotTaken) {
  struct Case {
    const char* typed;
    Long id;
    bool pending;
  };
  // Blank text is never pending, even with a customer taken. Digits are compared by value, so
  // "0012" agrees with 12, while "0" with id 0 is pending because id 0 means no customer was
  // taken. A name is pending whatever the id.
  const Case cases[] = {
      {"", 0, false},       {"   ", 12, false},  {"12", 12, false}, {"  12", 12, false}, {"0012", 12, false},
      {"13", 12, true},     {"0", 0, true},      {"12", 0, true},   {"Baker", 12, true}, {"Baker", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "' id " + std::to_string(c.id));
    EXPECT_EQ(nameListPending(c.typed, c.id), c.pending);
  }
}

// A customer entry read as a number beyond every customer id is refused with the number
// field's own words; leading zeros count for nothing.
TEST(CustomerNumberRefusal, AnEntryBeyondEveryCustomerNumberIsRefused) {
  struct Case {
    const char* digits;
    bool refused;
  };
  // The number of digits cannot decide: "0002147483647" has 13 and passes, "2147483648" has 10 and
  // is refused. The last row does not fit in 64 bits either, so converting it without a range
  // check would give a wrong answer.
  const Case cases[] = {{"7", false},           {"2147483647", false}, {"0002147483647", false},
                        {"2147483648", true},   {"12345678901", true}, {"99999999999999999999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const std::string why = customerNumberRefusal(c.digits, c.digits);
    EXPECT_EQ(why, c.refused ? '"' + std::string(c.digits) + "\" is too large for this field: enter a value up to 2147483647."
                             : std::string());
  }
}

}  // namespace
