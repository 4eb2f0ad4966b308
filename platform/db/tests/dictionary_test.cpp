/*
 * Checks that a table declared once through field and key macros yields typed record buffers and a
 * runtime description that agree with each other. Two small tables are declared here, one of them
 * with two aliases, and the tests read them both through C++ members and through the definition's
 * field, key and lookup functions. The named buffers belong to the running thread and outlive a
 * single test, so each test sets the values it later reads or works on local records. No database
 * is opened.
 */
#include "platform/db/dictionary.h"

#include <gtest/gtest.h>

#include <thread>

// Order matters: the tests reach fields by position, so Balance must stay at index 2, Note at 4
// and Aging at 6. FA takes the element count before the type.
#define DICTTEST_FIELDS(F, FA)      \
  F(ID, LONG)                       \
  F(Name, STRING, 20)               \
  F(Balance, DECIMAL, 15, 2)        \
  F(Opened, DATE)                   \
  F(Note, MEMO, 1000)               \
  F(Flag, BYTE)                     \
  FA(Aging, 3, DECIMAL, 11, 2)
// A key's place in this list becomes its zero-based index, which makes KEYNAME 1.
#define DICTTEST_KEYS(K)                              \
  K(KEYID, "+ID", "primary autoinc")                  \
  K(KEYNAME, "+Name,-Opened", "nocase")
CRV_DECLARE_TABLE(DICTTEST, DT)
CRV_DECLARE_ALIAS(DICTTEST, DT1)
CRV_DECLARE_ALIAS(DICTTEST, DT2, DICTTESTOTHER)
CRV_DEFINE_TABLE(DICTTEST, DT, "DictTest", "sequence=shared")
CRV_DEFINE_ALIAS(DICTTEST, DT1, "DICTTESTALIAS")
CRV_DEFINE_ALIAS(DICTTEST, DT2, "DICTTESTOTHER")

// Another shape of some of the same fields, and a table whose prefix is its own name.
#define DICTCOPY_FIELDS(F, FA)      \
  F(Name, STRING, 5)                \
  F(Balance, DECIMAL, 7, 1)         \
  F(ID, SHORT)                      \
  F(Extra, STRING, 10)              \
  FA(Aging, 2, STRING, 12)
#define DICTCOPY_KEYS(K) K(KEYEXTRA, "+Extra", "")
CRV_DECLARE_TABLE(DICTCOPY, DICTCOPY)
CRV_DEFINE_TABLE(DICTCOPY, DICTCOPY, "DictCopy", "file=Copy.txt")

using namespace crv;
using namespace crv::db;

TEST(Dictionary, DeclarationGivesRecordKeysAndReflection) {
  const TableDef& t = DICTTEST_Rec::def();
  EXPECT_EQ(t.name, "DICTTEST");
  EXPECT_EQ(t.label, "DictTest");
  EXPECT_EQ(t.sequence, "shared");
  ASSERT_EQ(t.fields.size(), 7u);
  // Labels are built from the buffer prefix, not from the table name.
  EXPECT_EQ(t.fields[2].label, "DT:Balance");
  EXPECT_EQ(t.fields[2].type, FieldType::Decimal);
  EXPECT_EQ(t.fields[2].size, 15);
  EXPECT_EQ(t.fields[2].places, 2);
  EXPECT_EQ(t.fields[4].type, FieldType::Memo);
  EXPECT_EQ(t.fields[6].dim, 3);

  EXPECT_EQ(DT.KEYNAME.index, 1);
  const KeyDef& k = DT.KEYNAME.def();
  EXPECT_TRUE(k.nocase);
  EXPECT_FALSE(k.unique);
  ASSERT_EQ(k.parts.size(), 2u);
  // A key part stores its field as an index into the table's field list, so the name is looked up
  // there.
  EXPECT_EQ(t.fields[static_cast<std::size_t>(k.parts[1].field)].name, "Opened");
  EXPECT_TRUE(k.parts[1].descending);
  EXPECT_TRUE(DT.KEYID.def().primary && DT.KEYID.def().autoinc);
}

TEST(Dictionary, FieldsByLabelReachTheThreadsBuffers) {
  // Both buffers share one table definition; different values show which of them a label reached.
  DT.Name = "Acme";
  DT1.Name = "Other";
  DT.Aging[1] = Decimal::fromText("12.50");
  auto f = findField("dt:name");
  ASSERT_TRUE(f);
  EXPECT_EQ(f.field->io->getText(f.address()), "Acme");
  auto g = findField("DICTTESTALIAS:Name");
  ASSERT_TRUE(g);
  EXPECT_EQ(g.field->io->getText(g.address()), "Other");
  // Subscripts in labels count from one: "DT:Aging[2]" is the C++ element Aging[1], and with three
  // elements "[4]" finds nothing.
  auto a = findField("DT:Aging[2]");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.field->io->getText(a.address()), "12.50");
  EXPECT_FALSE(findField("DT:Aging[4]"));
  EXPECT_FALSE(findField("DT:Nope"));
  EXPECT_FALSE(findField("XX:Name"));

  // Writes through reflection land in the typed field, rounded as the field rounds.
  auto b = findField("DT:Balance");
  // 10.005 is halfway between two values of a two-place field and goes up to 10.01; cutting it off
  // would leave 10.00.
  b.field->io->setText(b.address(), "10.005");
  EXPECT_EQ(DT.Balance, Decimal::fromText("10.01"));
}

TEST(Dictionary, ClearToLowestAndHighestBracketsEveryValue) {
  DICTTEST_Rec lo, hi, mid;
  const TableDef& t = DICTTEST_Rec::def();
  t.clearRecord(&lo, ClearMode::Lowest);
  t.clearRecord(&hi, ClearMode::Highest);
  mid.ID = 5;
  mid.Name = "zzz";
  mid.Balance = Decimal::fromText("-99999.99");
  for (const auto& f : t.fields) {
    // Memos and blobs are left out of the bracket, so nothing here promises an order for them.
    if (f.type == FieldType::Memo || f.type == FieldType::Blob) continue;
    // Fields not set above are compared too, so the bounds must also hold for a new record's
    // initial values.
    EXPECT_LE(f.io->compare(f.element(&lo), f.element(&mid)), 0) << f.name;
    EXPECT_GE(f.io->compare(f.element(&hi), f.element(&mid)), 0) << f.name;
  }
}

TEST(Dictionary, TablesAreFoundByNameOrLabel) {
  // Comparing addresses shows that a lookup returns the one shared definition, not an equal copy.
  EXPECT_EQ(findTable("dicttest"), &DICTTEST_Rec::def());
  EXPECT_EQ(findTable("DictTest"), &DICTTEST_Rec::def());
  EXPECT_EQ(findTable("nothing"), nullptr);
}

TEST(Dictionary, FileObjectsAndKeysKnowTheirBuffers) {
  // The file objects name the table and this thread's buffer.
  EXPECT_EQ(&DICTTEST.table(), &DICTTEST_Rec::def());
  EXPECT_EQ(DICTTEST.buffer(), &DT);
  EXPECT_STREQ(DICTTEST.declaredName(), "DICTTEST");
  EXPECT_EQ(DICTTESTOTHER.buffer(), &DT2);
  // A key named through a buffer leads back to that buffer, whichever it is.
  const Key viaAlias = DT1.KEYNAME;
  EXPECT_EQ(viaAlias.buffer, &DT1);
  EXPECT_EQ(viaAlias.index, 1);
  EXPECT_EQ(static_cast<Key>(DT.KEYID).buffer, &DT);
  DICTTEST_Rec local;
  EXPECT_EQ(static_cast<Key>(local.KEYNAME).buffer, &local);
  // A prefix that is the table's own name: the name is the buffer, the file is in FILES.
  EXPECT_EQ(FILES::DICTCOPY.buffer(), static_cast<void*>(&::DICTCOPY));
  ::DICTCOPY.Extra = "buffer";
  // The "file=" option in the table's definition supplies this name; DICTTEST has no such option
  // and so is no line file.
  EXPECT_EQ(DICTCOPY_Rec::def().lineFile, "Copy.txt");
  EXPECT_TRUE(DICTCOPY_Rec::def().isLineFile());
  EXPECT_FALSE(DICTTEST_Rec::def().isLineFile());
  // The buffer thread's own: another thread's file object points at its buffer.
  void* other = nullptr;
  // The lambda names DICTTEST inside the new thread, so it gets that thread's buffer. The join
  // comes first so that the pointer is written before it is compared; it is never dereferenced, as
  // its thread has ended.
  std::thread([&] { other = DICTTEST.buffer(); }).join();
  EXPECT_NE(other, DICTTEST.buffer());
}

TEST(Dictionary, DeepAssignCopiesFieldsOfTheSameName) {
  DICTTEST_Rec from;
  // Chosen to exceed a SHORT's largest value, 32767: the low 16 bits of 70000 are 4464.
  from.ID = 70000;
  from.Name = "Longer than five";
  from.Balance = Decimal::fromText("12.35");
  from.Aging[0] = Decimal::fromText("1.50");
  from.Aging[1] = Decimal::fromText("-2");
  from.Aging[2] = Decimal::fromText("3");
  DICTCOPY_Rec to;
  to.Extra = "kept";
  // Fields pair by name, not position: ID is first in the source and third in the target. Aging's
  // third element has no place in the two-element target.
  deepAssign(to, from);
  EXPECT_EQ(to.Name, "Longe");                          // cut to the field
  EXPECT_EQ(to.Balance, Decimal::fromText("12.4"));     // rounded to its places
  EXPECT_EQ(to.ID, static_cast<Short>(70000 - 65536));  // as a SHORT takes it
  EXPECT_EQ(to.Extra, "kept");                          // no namesake
  EXPECT_EQ(to.Aging[0], "1.50");
  // The text carries the source field's two places, so -2 arrives as "-2.00".
  EXPECT_EQ(to.Aging[1], "-2.00");
}
