#pragma once
// The invoice formats made for particular customers: a trade format (ART…) and a progress
// format (ARP…) per customer, procedures without parameters that print the current user's
// rows of the invoice print work file. The print server runs the pair an installation
// chooses for the company format code "Custom".
namespace crv::ar {

void ARTRavlin();
void ARPRavlin();
void ARTPellam();
void ARPPellam();
void ARTGrindell();
void ARPGrindell();
void ARTTelk();
void ARPTelk();
void ARTMorbeck();
void ARPMorbeck();

}  // namespace crv::ar
