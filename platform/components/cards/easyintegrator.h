#pragma once
// The second card processor's control (programmatic id "cipwin32.EasyIntegrator"),
// simulated: the control reads the card itself, so the module hands it only the amount and
// the cashier, calls the method of the card kind and reads the result fields. The processor
// behind it keeps a journal and gift-card balances in the company's data folder
// ("CardProcessor2.json", see cardsim.h for the test cards and queued outcomes).
//
//   LoadSetup(xml)   <Document><Params MachineNameIP=".." Port="9010" ScreenNumber="1"
//                    ServerID=".." DisplayResultScreen="True"/></Document>; -1 when the
//                    server answers, else an error number (10061: no server — a blank
//                    MachineNameIP, one ending in ".offline", or the processor off line;
//                    10022: a setup that is not such XML)
//   TransFields      AmountTotal (money text, a leading minus for money back), Cashier,
//                    UniqueTransRef (the transaction a GenericVoid reverses)
//   CreditSale, GiftRedeem, GiftAddValue (issues a card not yet issued, else reloads it),
//   GiftBalance, GenericVoid   -1 approved; 2 declined; 3 error; 4 no answer
//   ResultsFields    ApprovalNumberResult, UniqueTransId (20 characters), AVSResponseCode,
//                    CVVResponseCode, MaskedAccount ("X" for each digit but the last four,
//                    as long as the card number), ResultMessage, AccountCardType
//
// Credit card numbers of 12 to 20 digits are known to this processor.
// The card read is the one presented with PresentCard (the simulated reader, in memory
// only, used once), else the standard test card of the kind: "4111111111111111" for
// credit, "6050110000001234" for gift cards.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/components/cards/cardsim.h"

namespace crv::cards {

class EasyIntegrator {
 public:
  static constexpr std::string_view StateName = "CardProcessor2";
  static constexpr int Success = -1;

  explicit EasyIntegrator(const std::filesystem::path& dataFolder);
  ~EasyIntegrator();
  EasyIntegrator(const EasyIntegrator&) = delete;
  EasyIntegrator& operator=(const EasyIntegrator&) = delete;

  int LoadSetup(std::string_view setupXml);

  struct {
    std::string AmountTotal;
    std::string Cashier;
    std::string UniqueTransRef;
  } TransFields;
  struct {
    std::string ApprovalNumberResult;
    std::string UniqueTransId;
    std::string AVSResponseCode;
    std::string CVVResponseCode;
    std::string MaskedAccount;
    std::string ResultMessage;
    std::string AccountCardType;
  } ResultsFields;

  int CreditSale();
  int GiftRedeem();
  int GiftAddValue();
  int GiftBalance();
  int GenericVoid();

  // The card the next transaction of this process reads (the simulated reader).
  static void PresentCard(std::string_view number);

  static sim::StateFile state(const std::filesystem::path& dataFolder);

 private:
  int run(std::string_view method);

  sim::StateFile state_;
  bool setUp_ = false;
};

}  // namespace crv::cards
