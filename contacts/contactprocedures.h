#pragma once
// The contact manager's procedures (opened by name through the procedure table).
namespace crv::cm {

void BrowseCMMasterAct();  // the contacts and activities window
void SearchContact();      // finds a contact by a piece of its company or contact name
void UpdateCMMaster();     // the contact form
void SelectEntity();       // the kind of a new contact; bulk creation of mirrored contacts
void BrowseCMMaster();     // the contact list and look-up
void UpdateCMAct();        // the activity form
void UpdateCMGroup();      // the group form
void BrowseCMGroup();      // the groups and their members
void ExportContacts();     // writes the tagged contacts to an exchange file
void ImportContacts();     // reads an exchange file and adds what is new
void SetupEmail();         // the outgoing mail server
void SendMessage();        // writes and sends an e-mail to a contact, a group or a list
void BrowseCMLetter();     // the message templates; a picker with SelectRecord
void SelectMessageType();  // whether a new template is a letter or an e-mail
void UpdateCMLetter();     // the letter template form
void UpdateCMEMail();      // the e-mail template form
void SetMargins();         // the printed letter's margins
void PrintFormLetter();    // a letter template printed for a contact or each member of a group

}  // namespace crv::cm
