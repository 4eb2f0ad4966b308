#pragma once
// The invoice formats: procedures without parameters that print the current user's rows of
// the invoice print work file. The trade formats (ART…) print invoices with their lines, the
// progress formats (ARP…) progress and final retention billings.
namespace crv::ar {

void ART13006C();
void ARP13006C();
void ART13006Formatted();
void ARP13006Formatted();
void ART9050();
void ARP9050();
void ARP9040();
void ART13006();
void ART13405();
void ART9040();
void ARP13006();
void ARP13405();
void ART66L();
void ARP66L();

}  // namespace crv::ar
