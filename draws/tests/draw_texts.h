/*
 * Message texts shared by the draw tests, which pass them to Script::expectMessage; the bars and
 * odd spaces belong to the text.
 */
#pragma once
// What the draw windows ask, word for word, for the tests that answer them.

namespace drawtest {

inline constexpr const char* kAddChangeOrders =
    "Corvane will now retrieve information from the change order file.|This process will change the appearance of "
    "the continuation sheet|by adding new change orders.||If this draw request has been submitted for approval, but "
    "no A/R|Billing has been created, this process should be postponed until|after the billing.||Do you wish to add "
    "change orders now?";
// Answer 1 leads to the invoice window, answer 2 to kNoBilling.
inline constexpr const char* kCreateInvoice =
    "This procedure will post the current billing figures for|this draw by moving them from the 'This Application' "
    "|column to the 'Previous Application' column.  In |conjunction with this posting, Corvane can create an "
    "|Invoice in an Accounts Receivable invoice batch.  |Do you wish to create this Accounts Receivable billing?";

// After answer 1, a phase with stored material brings up the transfer window first; otherwise
// kFinishNoBilling follows directly.
inline constexpr const char* kNoBilling =
    "This process will 'Post' the application, moving the figures from|the 'Completed This App' column to the "
    "'Completed Previous App'|column.  Are you sure you wish to post the application WITHOUT|CREATING AN AR BILLING "
    "at this time?";
// Answer 1 finishes the posting and brings kPostingDone.
inline constexpr const char* kFinishNoBilling =
    "The draw has been posted WITHOUT creating a billing record in|an accounts receivable invoice batch.|Do you wish "
    "to finish or undo this process?";
// draw_road_test.cpp defines its own copy of this text, so a new wording must go into both.
inline constexpr const char* kBillingDone =
    "The billing has been completed successfully and the draw figures|have been moved from the Current column to the "
    "Prior column.";
// Breaks its lines differently from kBillingDone, so neither can stand in for the other.
inline constexpr const char* kPostingDone =
    "The draw posting has been completed successfully and the draw figures|have been moved from the Current column "
    "to the Prior column.";

}  // namespace drawtest
