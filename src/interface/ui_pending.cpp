// Interface operations of subjects that come later: bonus panels, the tutorial's text and final lock, and
// rating. Until each subject is built, its operations do nothing.
#include "interface/ui_manager.hpp"

namespace game {

// Bonus panels come with the bonus pickups.
void UI_Manager::ShowMoneyBonusUI() {}
void UI_Manager::Btn_GetBonusForAd() {}
void UI_Manager::GetBonusReward() {}
void UI_Manager::Btn_CloseBonusUI() {}
void UI_Manager::ShowWheelBonusUI() {}
void UI_Manager::Btn_GetWheelBonusForAd() {}
void UI_Manager::GetWheelBonusReward() {}
void UI_Manager::Btn_CloseWheelBonusUI() {}
void UI_Manager::ShowCapacityBonusUI() {}
void UI_Manager::Btn_GetCapacityBonusForAd() {}
void UI_Manager::GetCapacityBonusReward() {}
void UI_Manager::Btn_CloseCapacityBonusUI() {}
void UI_Manager::ShowProfitsBonusUI() {}
void UI_Manager::Btn_GetProfitsBonusForAd() {}
void UI_Manager::GetProfitsBonusReward() {}
void UI_Manager::Btn_CloseProfitsBonusUI() {}

// The tutorial's text routine and final lock come with the tutorial.
dw::Routine UI_Manager::HideTutText(float) { co_return; }
void UI_Manager::FinalTutStep() {}
void UI_Manager::CloseFinalTutStep() {}

// Rating and review come with the rating dialog.
void UI_Manager::ShowRateUI() {}
void UI_Manager::ShowRateQuestion() {}
void UI_Manager::ShowRateStars() {}
dw::Routine UI_Manager::CloseRateQuestion() { co_return; }
void UI_Manager::OpenRateUI() {}
void UI_Manager::OpenBadRateQuestionUI() {}
void UI_Manager::SendBadRateQuestionUI() {}
void UI_Manager::CloseBadRateQuestionUI() {}
void UI_Manager::RateGame() {}

}  // namespace game
