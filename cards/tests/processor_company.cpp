/*
 * Sets up a company for card processor tests and fills the global card request that
 * ProcessCardTransaction reads. A test builds the company, fills a request, runs the card under a
 * script and then looks at the globals and the messages sent. The request lives in globals, so it
 * is blanked at both ends of the company's life.
 */
#include "cards/tests/processor_company.h"

#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/editors.h"

namespace processortest {

using namespace crv;

CardCompany::CardCompany(const std::string& operatorId) {
  TestCompany::add(SYSTEMS, [] {
    SYS.MERCHANTNO = "88430001";
    SYS.CreditCardSystem = 1;
  });
  PUTINI("Quillon Corvane", "Merchant User Name", operatorId, company.file("TempValues.tps"));
  clearRequest();
}

CardCompany::~CardCompany() { clearRequest(); }

// The state is found by the company's folder, so each company has its own.
cards::sim::StateFile CardCompany::processor() const { return cards::DSIClientX::state(company.dir()); }

void clearRequest() {
  ar::CARDMOD = ar::CardModGroup{};
  GLO.CARDNUMBER = "";
  GLO.REFNO = "";
  GLO.AUTHCODE = "";
  GLO.AVSRESULT = "";
  GLO.CVVRESULT = "";
  GLO.MEMO = "";
  GLO.AcqRefData = "";
  ReportFilter = "";
  DECIMALVARIABLE = Decimal(0);
  // Clears the record buffer only; stored rows stay.
  CLEAR(CSAB);
}

// Sets only the fields of a keyed sale. A swipe or result left by an earlier request stays unless
// clearRequest() runs first.
void keyedCredit(const std::string& code, const char* amount, const std::string& card, const std::string& invoice) {
  ReportFilter = "Credit Card";
  ar::CARDMOD.CardTranCode = code;
  ar::CARDMOD.CardInvoiceNo = invoice;
  ar::CARDMOD.CardExpMonth = "12";
  ar::CARDMOD.CardExpYear = "29";
  GLO.CARDNUMBER = card;
  DECIMALVARIABLE = Decimal::fromText(amount);
}

void giftCard(const std::string& code, const char* amount, const std::string& card, const std::string& invoice) {
  ReportFilter = "Gift Card";
  ar::CARDMOD.CardTranCode = code;
  ar::CARDMOD.CardInvoiceNo = invoice;
  GLO.CARDNUMBER = card;
  DECIMALVARIABLE = Decimal::fromText(amount);
}

// The observer lives until the script ends. Messages are copied and appended to `sent`, which is
// not emptied first; with null they are dropped.
void runCard(ui::Script& s, std::vector<std::string>* sent) {
  cards::MessageObserver watch([sent](std::string_view m) {
    if (sent) sent->emplace_back(m);
  });
  ui::runWithScript(s, [] { abc::openProcedure("ProcessCardTransaction"); });
}

std::string cur(const char* amount) { return EDITCURRENCY(Decimal::fromText(amount), "Amount", "").clip(); }

}  // namespace processortest
