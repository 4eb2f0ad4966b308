#pragma once
// Envelopes and mailing labels of one record, or of a contact group's members.
#include <string>
#include <vector>

namespace crv {

// One address as it prints: its lines, blank ones left out.
struct EnvelopeAddress {
  std::string name;
  std::vector<std::string> lines;  // the name first, then contact, street lines, city line
};

// The addresses BROWSEENVELOPE prints for what ReportFilter names: the owner table's name
// padded to 10 characters and the record's id ("ARCust    12", "CMMaster  42", "ARShipTo  7",
// "APVendor  3", "PREmp     5"), or "CMGroup" for the members of GLOGroupQue (each by its
// entity type and id). A record of the caller's buffer with that id is taken as the window
// shows it (the forms put their values into the buffer first); others are read from the
// table. Records that are not there are left out.
std::vector<EnvelopeAddress> envelopeAddresses();

// `BROWSEENVELOPE`: the window "Print Envelope / Label" lists the addresses and prints them
// on #10 envelopes (with the company's return address when asked) or on Avery 5160 labels
// (from a chosen label of the first sheet), through the previewer when GLO:PRINTPREVIEW is 1.
// Nothing to address tells the user so.
void BROWSEENVELOPE();

}  // namespace crv
