/*
 * Checks the table definitions, the record buffers and the shared globals in memory, without
 * opening a data file. Most tests walk the list of registered tables or a list of cases, and find
 * tables, buffers and fields by text as the suite's generic code can. Some write to buffers and
 * globals that outlive a test, so values left by one test are still there for the next on the same
 * thread; a new test should set what it reads. SCOPED_TRACE names the table or case in a failure,
 * as the checks inside the loops look alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/tables.h"

using namespace crv;
using namespace crv::db;

namespace {

// The character passes as unsigned because toupper is undefined for negative values, which a plain
// char above 127 can be.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Registers on each call, so a test that starts here needs no other test to have run before it.
const std::vector<const TableDef*>& everyTable() {
  registerDataTables();
  return allTables();
}

// Every file manager the receivables module refers to, tables and alias buffers alike.
const char* const kModuleFiles[] = {
    "APBATCH", "APDETAIL", "APDETB", "APDETPMB", "APDETPMT", "APHIST", "APIBALIAS", "APINV", "APINVB",
    "APINVPMB", "APINVPMT", "APLIMITS", "APVENDOR", "ARBATCH", "ARBATCHR", "ARCUST", "ARDETAIL", "ARDETB",
    "ARDETPRT", "ARINV", "ARINVALIAS", "ARINVB", "ARINVBALIAS", "ARINVC", "ARINVCP", "ARINVPRT", "ARINVREB",
    "ARINVREC", "ARLIMITS", "ARRCPT", "ARRCPTB", "ARRETREC", "ARRETRECB", "ARSHIPTO", "ARSPCUST", "ARSPINV",
    "ARTCODE", "ARTITEM", "ARZIPTAX", "CMACT", "CMGROUP", "CMGRPMEM", "CMLETTER", "CMMASTER", "CONTACT",
    "CONTROL", "CSAUTH", "CSAUTHB", "CSBATCH", "CSDETAIL", "CSDETB", "CSHEADB", "CSHEADBALIAS", "CSHEADER",
    "DROPLIST", "EMAILLOG", "EQCOST", "EQHEADER", "EQPRIOR", "EQPRIORM", "EXPIRE", "EXPORT", "GLAMORT", "GLBAL",
    "GLBANK", "GLBATCH", "GLCGMEM", "GLCGROUP", "GLDEPMEM", "GLDEPR", "GLFISCAL", "GLGROUP", "GLGRPMEM",
    "GLLOAN", "GLMASTER", "GLREC", "GLRECTRN", "GLSTMT", "GLSUBACT", "GLTGRPP", "GLTRANS", "GLTRANSB",
    "GLTRANSGROUP", "IMAGES", "IMPORT", "INASMBLY", "INBIN", "INITEM", "INLOC", "INMASTER", "INMASTERALIAS",
    "INPRICE", "INPURCH", "INSERIAL", "INVENDOR", "JCACT", "JCACTCO", "JCACTLNK", "JCACTPRE", "JCBILLCODE",
    "JCBILLDET", "JCBILLHD", "JCCOD", "JCCODE", "JCCODELINK", "JCCOH", "JCCOST", "JCEXCEPT", "JCHEADER",
    "JCLIMITS", "JCMANAGER", "JCPHASE", "JCPIECE", "JCWAGE", "LIMLIST", "MEMLIMIT", "NETUSER", "NOTES",
    "ORASHD", "ORDETAIL", "ORHEADER", "ORPDET", "ORPHEAD", "ORQASHD", "ORQDET", "ORQHEAD", "ORQPDET",
    "ORQPHEAD", "ORSHIP", "PHONE", "PLDDEP", "PODETAIL", "PODETSER", "POMASTER", "POREC", "POSTLOG", "PRDDEP",
    "PRDETAIL", "PREMP", "PREMPD", "PREMPDEP", "PREMPF", "PREMPHST", "PREMPL", "PREMPS", "PRHCKDET", "PRLIAB",
    "PRLOCAL", "PRPRIOR", "PRPRIORD", "PRPRIORF", "PRPRIORL", "PRPRIORS", "PRSTATE", "PRSTLIAB", "PRSTWC",
    "PRTAXITM", "PRTAXTBL", "PRTDED", "PRTFRNG", "PRTIMDET", "PRTIMHD", "PRTIMHDJ", "PRTIMX", "PRTRANS",
    "PRUNTRAN", "PRWC", "SYSTEMS", "SYSTEMS2", "USERDEF", "USERFILE", "USERLOG"};

}  // namespace

// Compares the module's list with what is registered. Names ending in ALIAS are second buffers
// onto a table and are looked up as buffers; the rest must be tables of their own.
TEST(DataTables, EveryFileOfTheModuleIsDeclared) {
  const auto& tables = everyTable();
  std::set<std::string> names;
  for (const auto* t : tables) names.insert(t->name);
  // Guards the list itself: a name dropped by mistake would otherwise just go unchecked. Change
  // the number together with the list.
  EXPECT_EQ(std::size(kModuleFiles), 172u);
  for (const char* file : kModuleFiles) {
    std::string f = file;
    if (f.size() > 5 && f.substr(f.size() - 5) == "ALIAS") {
      const BufferDef* b = findBuffer(f);
      ASSERT_NE(b, nullptr) << f;
      // With a buffer of its own, an alias can hold one row while the table's buffer holds
      // another; a shared buffer would let reading one overwrite the other.
      EXPECT_NE(b->threadBuffer(), b->table->threadBuffer()) << f << " must be a buffer of its own";
    } else {
      EXPECT_TRUE(names.count(f)) << f;
    }
  }
  // No table registers twice.
  EXPECT_EQ(names.size(), tables.size());
}

// Labels and prefixes are compared in upper case because lookups ignore case: two that differ only
// in case would be ambiguous. Each table must then be found by its name, its label and its prefix.
TEST(DataTables, NamesLabelsAndPrefixesAreUniqueAndResolve) {
  std::set<std::string> labels, prefixes;
  for (const auto* t : everyTable()) {
    SCOPED_TRACE(t->name);
    EXPECT_FALSE(t->fields.empty());
    EXPECT_TRUE(labels.insert(upper(t->label)).second) << "label " << t->label;
    EXPECT_TRUE(prefixes.insert(upper(t->prefix)).second) << "prefix " << t->prefix;
    EXPECT_EQ(findTable(t->name), t);
    EXPECT_EQ(findTable(t->label), t);
    const BufferDef* own = findBuffer(t->prefix);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->table, t);
    EXPECT_EQ(own->threadBuffer(), t->threadBuffer());
    // The text-line tables have no keys, so a primary key is not asked of them.
    if (t->name != "EXPORT" && t->name != "IMPORT") {
      EXPECT_NE(t->primaryKey(), nullptr);
    }
    // The loop must take each key by reference: the next check subtracts the start of the vector
    // from the key's address to get its position, which a copy would spoil.
    for (const auto& k : t->keys) {
      EXPECT_EQ(t->keyIndex(k.name), &k - t->keys.data());
      for (const auto& part : k.parts) EXPECT_LT(static_cast<std::size_t>(part.field), t->fields.size());
    }
  }
  // An alias prefix may not shadow a table's own buffer.
  for (const char* alias : {"ARI1", "ARIB1", "CSHA", "INM1", "APIB1"})
    EXPECT_TRUE(prefixes.insert(alias).second) << alias;
}

// An alias answers to its full name and to its prefix, and both must give the same buffer
// definition, pointing at the table it doubles.
TEST(DataTables, AliasBuffersReachTheirTable) {
  struct Case {
    const char* alias;
    const char* prefix;
    const TableDef& table;
  };
  const Case cases[] = {
      {"ARINVALIAS", "ARI1", ARINV_Rec::def()},   {"ARINVBALIAS", "ARIB1", ARINVB_Rec::def()},
      {"CSHEADBALIAS", "CSHA", CSHEADB_Rec::def()}, {"INMASTERALIAS", "INM1", INMASTER_Rec::def()},
      {"APIBALIAS", "APIB1", APINVB_Rec::def()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    const BufferDef* byAlias = findBuffer(c.alias);
    ASSERT_NE(byAlias, nullptr);
    EXPECT_EQ(byAlias, findBuffer(c.prefix));
    EXPECT_EQ(byAlias->table, &c.table);
  }
  // Different amounts go into the two buffers of one table; reading both back by text shows that
  // neither write reached the other. The lookup of "amount" in lower case also shows that case
  // does not matter.
  ARI.Amount = Decimal::fromText("100.00");
  ARI1.Amount = Decimal::fromText("250.50");
  auto own = findField("ARI:Amount");
  auto alias = findField("ARINVALIAS:amount");
  ASSERT_TRUE(own && alias);
  EXPECT_EQ(alias.record, &ARI1);
  EXPECT_EQ(own.field->io->getText(own.address()), "100.00");
  EXPECT_EQ(alias.field->io->getText(alias.address()), "250.50");
  CSHA.BatchID = 100;
  auto batch = findField("CSHA:BatchID");
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch.field->io->getInt(batch.address()), 100);
  // The table's own buffer must still hold 0 after 100 went into the alias.
  EXPECT_EQ(CSHB.BatchID, 0u);
}

// Buffers and request globals exist once per thread. The second thread must start with a blank
// customer name although the first has set one, and what it writes must not come back. Without
// this, sessions on different threads would overwrite each other's rows.
TEST(DataTables, RecordBuffersBelongToTheirThread) {
  ARC.CustomerName = "Main thread";
  std::string seen;
  std::thread other([&] {
    seen = ARC.CustomerName.str();
    ARC.CustomerName = "Other thread";
    GLOBALREQUEST = SelectRecord;
  });
  // The thread has to end before its result is read, or reading `seen` would race with the write.
  other.join();
  EXPECT_EQ(seen, "");
  EXPECT_EQ(ARC.CustomerName, "Main thread");
  EXPECT_EQ(GLOBALREQUEST, 0);
}

// An unposted table and its posted partner draw ids from one sequence, so a row can keep its id
// when it is posted without meeting an id already given out there. Separate sequences could both
// hand out the same number.
TEST(DataTables, PostingKeepsIdsThroughSharedSequences) {
  const std::pair<const TableDef*, const TableDef*> pairs[] = {
      {&ARINVB_Rec::def(), &ARINV_Rec::def()},
      {&ARDETB_Rec::def(), &ARDETAIL_Rec::def()},
      {&ARRCPTB_Rec::def(), &ARRCPT_Rec::def()},
  };
  std::set<std::string> sequences;
  for (const auto& [unposted, posted] : pairs) {
    SCOPED_TRACE(posted->name);
    EXPECT_FALSE(posted->sequence.empty());
    EXPECT_EQ(unposted->sequence, posted->sequence);
    sequences.insert(posted->sequence);
    ASSERT_NE(unposted->autoincKey(), nullptr);
    ASSERT_NE(posted->autoincKey(), nullptr);
    // The last part of the autoinc key is the field that gets the number; it must have the same
    // name on both sides for the id to carry over.
    EXPECT_EQ(unposted->fields[unposted->autoincKey()->parts.back().field].name,
              posted->fields[posted->autoincKey()->parts.back().field].name);
  }
  // Each pair needs a sequence of its own: three pairs, three different names.
  EXPECT_EQ(sequences.size(), 3u);
  EXPECT_EQ(ARINV_Rec::def().sequence, "arinvoice");
  EXPECT_EQ(ARDETAIL_Rec::def().sequence, "ardetail");
}

// Pins the type, size and decimal places of fields from many tables, so that a changed declaration
// shows here before data is cut or rounded differently.
TEST(DataTables, FieldsHaveTheStatedTypesAndSizes) {
  struct Case {
    const char* label;
    FieldType type;
    int size;
    int places;
  };
  const Case cases[] = {
      {"ARC:CustomerName", FieldType::String, 50, 0},
      {"ARC:FinanceCharge", FieldType::Decimal, 5, 2},
      {"ARC:DueDays", FieldType::Decimal, 3, 0},
      {"ARC:TaxRate", FieldType::Real, 0, 0},
      {"ARC:UD15", FieldType::String, 40, 0},
      {"ARC:CustomerID", FieldType::Long, 0, 0},
      {"ARDB:ItemID", FieldType::String, 15, 0},
      {"ARDB:Description", FieldType::String, 150, 0},
      {"ARDB:Quantity", FieldType::Decimal, 17, 4},
      {"ARDB:UnitPrice", FieldType::Decimal, 31, 15},
      {"ARDB:TotalAmount", FieldType::String, 20, 0},
      {"ARDB:CostCode", FieldType::String, 14, 0},
      {"ARDB:Text", FieldType::Memo, 1000, 0},
      {"ARD:UnitPrice", FieldType::Decimal, 31, 15},
      {"ARIB:Memo", FieldType::String, 250, 0},
      {"ARIB:RetentionRate", FieldType::Real, 0, 0},
      {"ARIB:InvoiceDate", FieldType::Date, 0, 0},
      {"ARI:PendingPayments", FieldType::Decimal, 15, 2},
      {"ARIP:ShipTo6", FieldType::String, 53, 0},
      {"ARIP:Memo", FieldType::String, 350, 0},
      {"ARIP:PriorBillingsPercent", FieldType::Decimal, 5, 2},
      {"ARDP:UnitPrice", FieldType::Decimal, 15, 4},
      {"ARIC:CommissionPercent", FieldType::Decimal, 7, 4},
      {"ARRB:MiscSource", FieldType::String, 35, 0},
      {"ARRB:BatchID", FieldType::UShort, 0, 0},
      {"ARL:FPFrom", FieldType::Decimal, 5, 0},
      {"ARL:RefFrom", FieldType::Decimal, 15, 2},
      {"ARL:CustomerList", FieldType::String, 100, 0},
      {"CMM:Name", FieldType::String, 50, 0},
      {"NOTE:Note", FieldType::Memo, 1000, 0},
      {"USD:U15", FieldType::String, 40, 0},
      {"USR:UserID", FieldType::String, 3, 0},
      {"SYS:NextARInvoice", FieldType::ULong, 0, 0},
      {"JCP:AIARetainage", FieldType::Real, 0, 0},
      {"CML:TopMargin", FieldType::Decimal, 5, 2},
      {"EML:Text", FieldType::Memo, 10000, 0},
      {"XPT:Record", FieldType::String, 256, 0},
      {"IMP:Record", FieldType::String, 1024, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto f = findField(c.label);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.field->type, c.type);
    // A size of 0 in a case means that the size is not checked, as for dates, reals and whole
    // numbers; the places are compared in every case.
    if (c.size) {
      EXPECT_EQ(f.field->size, c.size);
    }
    EXPECT_EQ(f.field->places, c.places);
  }
  // Text is cut to its width, and amounts round to their places.
  auto name = findField("ARC:CustomerName");
  // Sixty characters go into a field of 50, and 50 must remain.
  name.field->io->setText(name.address(), std::string(60, 'x'));
  EXPECT_EQ(ARC.CustomerName.str().size(), 50u);
  auto price = findField("ARDP:UnitPrice");
  // At four places 12.345678 rounds up to 12.3457; cutting it off would give 12.3456.
  price.field->io->setText(price.address(), "12.345678");
  EXPECT_EQ(price.field->io->getText(price.address()), "12.3457");
}

// The order of the parts matters as much as the parts: CustomerID before InvoiceDate lists one
// customer's invoices by date, and the other way round would not.
TEST(DataTables, KeysFollowTheirComponents) {
  struct Case {
    const TableDef& table;
    const char* key;
    std::vector<std::string> parts;
    bool nocase;
  };
  const Case cases[] = {
      {CMMASTER_Rec::def(), "KEYENTITYID", {"Type", "EntityID", "RecordID"}, true},
      {ARCUST_Rec::def(), "KEYCUSTOMERNAME", {"CustomerName", "CustomerID"}, true},
      {ARINV_Rec::def(), "KEYCUSTOMERID", {"CustomerID", "InvoiceID"}, false},
      {ARINV_Rec::def(), "KEYCUSTOMERDATE", {"CustomerID", "InvoiceDate", "InvoiceID"}, false},
      {ARINVREB_Rec::def(), "KEYINVOICERECEIPT", {"InvoiceID", "ReceiptNumber"}, false},
      {NOTES_Rec::def(), "KEYENTITYID", {"FileName", "EntityID", "RecordID"}, true},
      {IMAGES_Rec::def(), "KEYTYPENUMERICID", {"Type", "NumericID", "RecordID"}, true},
      {INITEM_Rec::def(), "KEYITEMLOCBIN", {"ItemID", "LocationID", "BinID"}, true},
      {NETUSER_Rec::def(), "KEYUSERCOMPANY", {"UserID", "CompanyID"}, true},
      {NETUSER_Rec::def(), "KEYCOMPANYUSER", {"CompanyID", "UserID"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table.name + ":" + c.key);
    int k = c.table.keyIndex(c.key);
    ASSERT_GE(k, 0);
    const KeyDef& key = c.table.keys[static_cast<std::size_t>(k)];
    // Stops the case on a different number of parts, as the loop below would otherwise read past
    // the end of the key.
    ASSERT_EQ(key.parts.size(), c.parts.size());
    for (std::size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(c.table.fields[key.parts[i].field].name, c.parts[i]);
    EXPECT_EQ(key.nocase, c.nocase);
  }
  // The key that runs downwards must say so on its first part, which a check of field names alone
  // would miss.
  EXPECT_TRUE(GLF.KEYFISCALPERIODDOWN.def().parts[0].descending);
  EXPECT_TRUE(ARC.KEYCUSTOMERID.def().primary && ARC.KEYCUSTOMERID.def().autoinc);
  EXPECT_TRUE(USR.KEYUSERID.def().unique);
}

// An account's type letter names its kind in either case, as the suite's windows type it;
// a blank type or a letter that is no kind is of none.
TEST(DataTables, AnAccountsTypeNamesItsKindInEitherCase) {
  // A blank after the letter is ignored, so "r " is a receivable, but "LL" is no kind. "X" gives
  // the kind Other, which is not the same as no kind.
  const std::pair<const char*, std::optional<AccountKind>> cases[] = {
      {"L", AccountKind::Liability}, {"l", AccountKind::Liability}, {"r ", AccountKind::Receivable},
      {"C", AccountKind::Checking},  {"X", AccountKind::Other},      {"", std::nullopt},
      {" ", std::nullopt},           {"Z", std::nullopt},           {"LL", std::nullopt}};
  for (const auto& [type, kind] : cases) EXPECT_EQ(accountKindOf(type), kind) << '"' << type << '"';
}

// Work files hold rows of several users side by side, so each needs a key that begins with UserID.
TEST(DataTables, PerUserWorkFilesAreKeyedByTheUser) {
  for (const char* name : {"ARINVPRT", "ARDETPRT", "ARSPCUST", "ARSPINV", "ORPHEAD", "ORPDET", "ORQPHEAD", "ORQPDET"}) {
    SCOPED_TRACE(name);
    const TableDef* t = findTable(name);
    ASSERT_NE(t, nullptr);
    int user = t->fieldIndex("UserID");
    ASSERT_GE(user, 0);
    // The primary key does not count here, and UserID further along a key does not either: only as
    // the first part does it bring one user's rows together.
    bool led = std::any_of(t->keys.begin(), t->keys.end(),
                           [&](const KeyDef& k) { return !k.primary && k.parts.front().field == user; });
    EXPECT_TRUE(led) << "a key must start with the user so one user's rows are read and cleared alone";
  }
}

// Fills a record with the highest values, copies it and expects each element of each field to be
// equal, arrays included. Then the copy is blanked, and the first record must compare greater in
// its fields. A field missed by clear, copy or compare shows up by name.
TEST(DataTables, EveryRecordClearsCopiesAndCompares) {
  for (const auto* t : everyTable()) {
    SCOPED_TRACE(t->name);
    void* hi = t->newRecord();
    void* copy = t->newRecord();
    t->clearRecord(hi, ClearMode::Highest);
    t->copyRecord(copy, hi);
    for (const auto& f : t->fields)
      for (int i = 0; i < f.dim; ++i) EXPECT_EQ(f.io->compare(f.element(hi, i), f.element(copy, i)), 0) << f.name;
    t->clearRecord(copy, ClearMode::Blank);
    for (const auto& f : t->fields) {
      // Memos and blobs are left out of the order check only; the copy check above does include
      // them.
      if (f.type == FieldType::Memo || f.type == FieldType::Blob) continue;
      EXPECT_GT(f.io->compare(f.element(hi), f.element(copy)), 0) << f.name;
    }
    // The checks above are EXPECTs, which do not leave the test, so both records are freed even
    // after a failure.
    t->deleteRecord(copy);
    t->deleteRecord(hi);
  }
}

// Shows how much the shared globals hold: whole ids of nine digits, long queue lines and unsigned
// limits must pass through unchanged or be cut at a known width.
TEST(DataGlobals, HandOffsHoldWhatCallersPutInThem) {
  // Sample documents and unposted invoice ids ride in DECIMALVARIABLE.
  DECIMALVARIABLE = Decimal::fromText("999999999");
  EXPECT_EQ(DECIMALVARIABLE.toString(), "999999999.00");
  DECIMALVARIABLE = Decimal::fromText("123456.9");
  EXPECT_EQ(DECIMALVARIABLE.toString(), "123456.90");
  DECIMALVARIABLE = Decimal::fromText("90909.094");
  // Two places are kept, so 90909.094 rounds down to 90909.09.
  EXPECT_EQ(DECIMALVARIABLE.toString(), "90909.09");
  // Put back to 0, as the global outlives this test.
  DECIMALVARIABLE = 0;

  // Emptied first, so the count of 3 below covers only the rows added here.
  FREE(TAGQUE);
  for (Long id : {7, 3, 2000000000}) {
    TAG.ID = id;
    ADD(TAGQUE);
  }
  ASSERT_EQ(RECORDS(TAGQUE), 3);
  // Positions count from 1 and follow the order of adding, so the third row holds 2000000000,
  // close to the LONG limit of 2147483647.
  GET(TAGQUE, 3);
  EXPECT_EQ(TAG.ID, 2000000000);
  FREE(TAGQUE);

  RXQ.Line = std::string(2100, 'p');
  ADD(RXQUEUE);
  GET(RXQUEUE, 1);
  // The line of 2100 characters is cut to the field's 2000.
  EXPECT_EQ(RXQ.Line.str().size(), 2000u);
  FREE(RXQUEUE);

  // 4000000000 is above the signed limit of 2147483647, so the global must be unsigned to hold it.
  GlobalReportLimit = 4000000000u;
  EXPECT_EQ(GlobalReportLimit, 4000000000u);
  GlobalReportLimit = 0;
  // Nothing in this test sets it: 1 must be the starting value.
  EXPECT_EQ(GLO.PRINTPREVIEW, 1);
}
