#pragma once
// Start-up of the suite's note, attachment, contact and remembered-entry services. The host
// calls it once, after the data library's tables are registered and before the module runs:
// - remembered field entries (EasyAutoEntryClass) are kept in the company database;
// - a cascade that deletes attachments (a customer with its attachments) removes their
//   stored files once the delete has been committed;
// - the relations of the invoice files, and the posting run of invoice batches (POSTTYPE 2);
// Calling it again changes nothing.
namespace crv {

void registerMiscServices();

}  // namespace crv
