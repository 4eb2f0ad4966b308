/*
 * Lays out ARBATCH as a column list and a key list, then declares the table from them.
 */
#pragma once
// The ARBatch table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARBATCH_FIELDS(F, FA)      \
  F(BatchID, USHORT)               \
  F(Description, STRING, 25)       \
  F(UserID, STRING, 10)            \
  F(Secure, BYTE)                  \
  F(InUseBy, STRING, 3)            \
  F(DefaultInvoiceType, STRING, 1) \
  F(ARAccount, STRING, 12)         \
  F(ReInsert, BYTE)                \
  F(RelieveInventory, BYTE)        \
  F(WarnPrepaid, BYTE)             \
  F(Repeating, BYTE)               \
  F(FrequencyType, BYTE)           \
  F(Frequency, DECIMAL, 3, 0)      \
  F(Frequency2, USHORT)            \
  F(DateLastPosting, DATE)         \
  F(Proofed, BYTE)                 \
  F(SortID, ULONG)
// SortID is unique, so two rows can't hold the same position even briefly: swapping 1 and 2 one
// row at a time needs a spare value in between.
#define ARBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary") \
  K(KEYSORTID, "+SortID", "unique")
CRV_DECLARE_TABLE(ARBATCH, ARB)

}  // namespace crv
