#pragma once
// The GLBank table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The address and the numbers of the MICR line belong to the deposit ticket of the
// receivables' receipts.
#define GLBANK_FIELDS(F, FA)        \
  F(Account, STRING, 12)            \
  F(BankName, STRING, 40)           \
  F(Address1, STRING, 40)           \
  F(Address2, STRING, 40)           \
  F(City, STRING, 40)               \
  F(State, STRING, 2)               \
  F(Zip, STRING, 10)                \
  F(BankAccountNumber, STRING, 20)  \
  F(RoutingNumber, STRING, 20)
#define GLBANK_KEYS(K)                        \
  K(KEYACCOUNT, "+Account", "primary nocase")
CRV_DECLARE_TABLE(GLBANK, GLBK)

}  // namespace crv
