#pragma once
// The open-as-of invoice analysis: what each customer still owed at a past fiscal period and
// date, rebuilt from the receipt links, the retention released by later billings and the
// refunds that belong to that period or an earlier one.
namespace crv::ar {

void PrintAROpenAsOf();

}  // namespace crv::ar
