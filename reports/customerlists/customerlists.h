#pragma once
// The customer listings and mailing labels: each prints the saved customer list format whose
// id stands in ReportFilter. PrintARCustServer starts the one the format in the ARLIMITS
// buffer asks for.
namespace crv::ar {

void PrintARCustServer();
void PrintARCustName();
void PrintARCustPhone();
void PrintARCustAddress();
void PrintARCustDetail();
void ARAvery5160();
void ARAvery5161();
void ARAvery5366();
void ARAvery5385();
void ARAvery4143();
void ARAvery4144();
void ARAvery4145();
void ARAvery5196();
void ARAveryL7163();

}  // namespace crv::ar
