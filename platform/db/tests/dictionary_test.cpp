#include "platform/db/dictionary.h"

#include <gtest/gtest.h>

#define DICTTEST_FIELDS(F, FA)      \
  F(ID, LONG)                       \
  F(Name, STRING, 20)               \
  F(Balance, DECIMAL, 15, 2)        \
  F(Opened, DATE)                   \
  F(Note, MEMO, 1000)               \
  F(Flag, BYTE)                     \
  FA(Aging, 3, DECIMAL, 11, 2)
#define DICTTEST_KEYS(K)                              \
  K(KEYID, "+ID", "primary autoinc")                  \
  K(KEYNAME, "+Name,-Opened", "nocase")
CRV_DECLARE_TABLE(DICTTEST, DT)
CRV_DECLARE_ALIAS(DICTTEST, DT1)
CRV_DEFINE_TABLE(DICTTEST, DT, "DictTest", "sequence=shared")
CRV_DEFINE_ALIAS(DICTTEST, DT1, "DICTTESTALIAS")

using namespace crv;
using namespace crv::db;

TEST(Dictionary, DeclarationGivesRecordKeysAndReflection) {
  const TableDef& t = DICTTEST_Rec::def();
  EXPECT_EQ(t.name, "DICTTEST");
  EXPECT_EQ(t.label, "DictTest");
  EXPECT_EQ(t.sequence, "shared");
  ASSERT_EQ(t.fields.size(), 7u);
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
  EXPECT_EQ(t.fields[static_cast<std::size_t>(k.parts[1].field)].name, "Opened");
  EXPECT_TRUE(k.parts[1].descending);
  EXPECT_TRUE(DT.KEYID.def().primary && DT.KEYID.def().autoinc);
}

TEST(Dictionary, FieldsByLabelReachTheThreadsBuffers) {
  DT.Name = "Acme";
  DT1.Name = "Other";
  DT.Aging[1] = Decimal::fromText("12.50");
  auto f = findField("dt:name");
  ASSERT_TRUE(f);
  EXPECT_EQ(f.field->io->getText(f.address()), "Acme");
  auto g = findField("DICTTESTALIAS:Name");
  ASSERT_TRUE(g);
  EXPECT_EQ(g.field->io->getText(g.address()), "Other");
  auto a = findField("DT:Aging[2]");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.field->io->getText(a.address()), "12.50");
  EXPECT_FALSE(findField("DT:Aging[4]"));
  EXPECT_FALSE(findField("DT:Nope"));
  EXPECT_FALSE(findField("XX:Name"));

  // Writes through reflection land in the typed field, rounded as the field rounds.
  auto b = findField("DT:Balance");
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
    if (f.type == FieldType::Memo || f.type == FieldType::Blob) continue;
    EXPECT_LE(f.io->compare(f.element(&lo), f.element(&mid)), 0) << f.name;
    EXPECT_GE(f.io->compare(f.element(&hi), f.element(&mid)), 0) << f.name;
  }
}

TEST(Dictionary, TablesAreFoundByNameOrLabel) {
  EXPECT_EQ(findTable("dicttest"), &DICTTEST_Rec::def());
  EXPECT_EQ(findTable("DictTest"), &DICTTEST_Rec::def());
  EXPECT_EQ(findTable("nothing"), nullptr);
}
