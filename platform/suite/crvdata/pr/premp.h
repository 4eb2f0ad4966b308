/*
 * Describes the PREmp table as a field list and a key list, from which the declaration at the end
 * makes the table's type.
 */
#pragma once
// The PREmp table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// FullName is a column of its own: the four name parts can hold 20 + 20 + 8 + 20 = 68 characters,
// but FullName stops at 50.
#define PREMP_FIELDS(F, FA)       \
  F(EmployeeID, USHORT)           \
  F(FirstName, STRING, 20)        \
  F(Middle, STRING, 20)           \
  F(Suffix, STRING, 8)            \
  F(LastName, STRING, 20)         \
  F(FullName, STRING, 50)         \
  F(Address1, STRING, 50)         \
  F(Address2, STRING, 50)         \
  F(City, STRING, 30)             \
  F(State, STRING, 2)             \
  F(Zip, STRING, 10)              \
  F(Phone, STRING, 20)            \
  F(Phone2, STRING, 20)           \
  F(Email, STRING, 60)            \
  F(JobTitle, STRING, 15)         \
  F(Status, BYTE)                 \
  F(ProjectManager, BYTE)         \
  F(AssistantManager, BYTE)       \
  F(Commission, BYTE)             \
  F(CommissionRate, REAL)         \
  F(RegularRate, DECIMAL, 15, 2)  \
  F(OvertimeRate, DECIMAL, 15, 2) \
  F(PremiumRate, DECIMAL, 15, 2)  \
  F(UD1, STRING, 40)              \
  F(UD2, STRING, 40)              \
  F(UD3, STRING, 40)              \
  F(UD4, STRING, 40)              \
  F(UD5, STRING, 40)              \
  F(UD6, STRING, 40)              \
  F(UD7, STRING, 40)              \
  F(UD8, STRING, 40)              \
  F(UD9, STRING, 40)              \
  F(UD10, STRING, 40)             \
  F(UD11, STRING, 40)             \
  F(UD12, STRING, 40)             \
  F(UD13, STRING, 40)             \
  F(UD14, STRING, 40)             \
  F(UD15, STRING, 40)
// The primary key has no autoinc, so whoever adds a row must supply EmployeeID. KEYEMPLOYEENAME
// ignores case and ends in EmployeeID, which keeps people of the same name in a fixed order.
#define PREMP_KEYS(K)                                   \
  K(KEYEMPLOYEEID, "+EmployeeID", "primary")            \
  K(KEYEMPLOYEENAME, "+FullName,+EmployeeID", "nocase")
CRV_DECLARE_TABLE(PREMP, PRE)

}  // namespace crv
