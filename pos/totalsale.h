#pragma once
// The tender window ("Sale Total"): the sale in the CSHEADB buffer is paid in cash, check,
// credit, debit or gift card in any mix; card payments go through the company's processor and
// stay as the sale's CSAUTHB rows. Finish && Print opens the drawer when cash moved, tells the
// change, prints the register receipt and sets SaleFinished (the sale window then saves the
// sale with the tenders in its buffer). A cancel reverses the card payments already taken;
// what the processor will not reverse waits in the reversal queue.
//
// Keys: F3 cash, F4 check, F5 credit card, F6 gift card, F8 preview, F9 cancel, F10 finish;
// with the focus off the amount fields, the digit keys and Backspace work the keypad. With
// the first card processor, a card swiped through a reader that types ("%" track one, ";"
// track two) is read to its Enter and presses Credit Card or Gift Card with the stripe waiting
// for the card form.
namespace crv::pos {

void TotalSale();

}  // namespace crv::pos
