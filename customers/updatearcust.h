#pragma once
// The customer form: one customer of ARCUST, opened for insert, change, delete or view
// according to GlobalRequest, with its tabs of details and the customer's record lists.
// Sets GlobalResponse (RequestCompleted when the record was written) as the callers expect.

namespace crv::ar {

void UpdateARCust();

}  // namespace crv::ar
