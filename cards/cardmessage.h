#pragma once
// Two small windows of the first processor's path; neither writes a table.
//
// `CardMessage`: the notice after a card call. CARDMOD.CardNoticeKind 1 shows the approval
// (DECIMALVARIABLE, GLO.REFNO and GLO.AUTHCODE as the processor returned them); 0 shows
// the decline ("This transaction in the amount of … was declined by the server.") with no
// reference or authorisation code.
//
// `GetVoiceAuth`: asks for the authorisation code the card issuer read out by telephone.
// The caller blanks GLO.AUTHCODE first; OK leaves the code typed there, Cancel blanks it.
namespace crv::ar {

void CardMessage();
void GetVoiceAuth();

}  // namespace crv::ar
