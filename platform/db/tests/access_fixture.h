#pragma once
// Tables and a fresh company database for the keyed-access and view tests, on SQLite (a file
// in a temporary folder) and on PostgreSQL (a schema of its own on the server CRV_PG_URL
// names). Other processes are this test program started afresh (fork + exec).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/db/dictionary.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"

namespace kt {

#define KTCUST_FIELDS(F, FA)   \
  F(CustomerID, LONG)          \
  F(Name, STRING, 30)          \
  F(City, STRING, 20)          \
  F(Active, BYTE)              \
  F(Balance, DECIMAL, 11, 2)   \
  F(Opened, DATE)              \
  F(Phone, STRING, 15)         \
  F(Rate, REAL)                \
  F(Note, MEMO, 200)           \
  FA(Aging, 3, DECIMAL, 9, 2)
#define KTCUST_KEYS(K)                              \
  K(KEYID, "+CustomerID", "primary autoinc")        \
  K(KEYNAME, "+Name,+CustomerID", "nocase")         \
  K(KEYCITY, "+City,-Balance", "")                  \
  K(KEYPHONE, "+Phone", "unique opt")
CRV_DECLARE_TABLE(KTCUST, KTC)

#define KTINV_FIELDS(F, FA)   \
  F(InvoiceID, LONG)          \
  F(CustomerID, LONG)         \
  F(Number, STRING, 10)       \
  F(Amount, DECIMAL, 11, 2)   \
  F(InvDate, DATE)
#define KTINV_KEYS(K)                                   \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")      \
  K(KEYCUSTOMER, "+CustomerID,+InvoiceID", "")          \
  K(KEYNUMBER, "+Number", "unique nocase opt")
CRV_DECLARE_TABLE(KTINV, KTI)
CRV_DECLARE_ALIAS(KTINV, KTI1, KTINVALIAS)

#define KTINVB_FIELDS(F, FA) KTINV_FIELDS(F, FA)
#define KTINVB_KEYS(K)                                  \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")      \
  K(KEYNUMBER, "+Number", "unique nocase opt")
CRV_DECLARE_TABLE(KTINVB, KTIB)

#define KTLINE_FIELDS(F, FA) \
  F(InvoiceID, LONG)         \
  F(LineNo, LONG)            \
  F(Item, STRING, 20)
#define KTLINE_KEYS(K) K(KEYLINE, "+InvoiceID,+LineNo", "unique autoinc")
CRV_DECLARE_TABLE(KTLINE, KTL)

// A table whose declaration grew a field after its rows were written.
#define KTGROW_FIELDS(F, FA) \
  F(Code, STRING, 10)        \
  F(Added, DECIMAL, 7, 2)    \
  F(Label, STRING, 20)
#define KTGROW_KEYS(K) K(KEYCODE, "+Code", "unique nocase")
CRV_DECLARE_TABLE(KTGROW, KTG)

#define KTEXPORT_FIELDS(F, FA) F(Record, STRING, 256)
#define KTEXPORT_KEYS(K)
CRV_DECLARE_TABLE(KTEXPORT, KTX)

#define KTIMPORT_FIELDS(F, FA) F(Record, STRING, 12)
#define KTIMPORT_KEYS(K)
CRV_DECLARE_TABLE(KTIMPORT, KTM)

}  // namespace kt

namespace kt {

using crv::db::Engine;

// Another process of this program, running one of the child parts (access_fixture.cpp) on
// the database `url`; `fd` is a pipe's write end it signals on, `k` a number for the part.
pid_t spawn(const std::string& part, const std::string& url, int fd = -1, int k = 0, int waitFd = -1);
int waitExit(pid_t pid);

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe();
  ~Pipe();
  void closeRead();
  void closeWrite();
  bool awaitSignal();
  bool signal();
};

class AccessTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a customer; the id the row got.
  std::int32_t addCustomer(const std::string& name, const std::string& city = "", int active = 1,
                           const char* balance = "0", const std::string& phone = "");
  // The database's own view of a table, for checks beside the runtime's.
  std::int64_t count(const std::string& table);
  crv::db::Connection& raw();

  std::string url_;
  std::string dir_;
  std::string schema_;
  std::unique_ptr<crv::db::Connection> admin_;
  std::unique_ptr<crv::db::Connection> raw_;
};

std::string engineLabel(const ::testing::TestParamInfo<Engine>& info);

}  // namespace kt
