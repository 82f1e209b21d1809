// Interface operations of subjects that come later: hiring and upgrades, bonus panels, the tutorial's text and
// locks, and rating. Until each subject is built, its operations do nothing.
#include "interface/ui_manager.hpp"

namespace game {

// Hiring and upgrades come with the hiring and upgrade tables.
void UI_Manager::ShowStaffUI() {}
void UI_Manager::HideStaffUI() {}
void UI_Manager::ShowUpgradeUI() {}
void UI_Manager::HideUpgradeUI() {}
void UI_Manager::UpdateStaffPrices() {}
void UI_Manager::UpdatePlayerPrices() {}
void UI_Manager::HireStaff() {}
void UI_Manager::UpgradeStaffSpeed() {}
void UI_Manager::UpgradeStaffCapacity() {}
void UI_Manager::UpgradePlayerSpeed() {}
void UI_Manager::UpgradePlayerCapacity() {}
void UI_Manager::UpgradeProfits() {}
void UI_Manager::Ad_HireStaff() {}
void UI_Manager::Ad_UpgradeStaffSpeed() {}
void UI_Manager::Ad_UpgradeStaffCapacity() {}
void UI_Manager::Ad_UpgradePlayerSpeed() {}
void UI_Manager::Ad_UpgradePlayerCapacity() {}
void UI_Manager::Ad_UpgradeProfits() {}
void UI_Manager::HireStaffResult() {}
void UI_Manager::UpgradeStaffSpeedResult() {}
void UI_Manager::UpgradeStaffCapacityResult() {}
void UI_Manager::UpgradePlayerSpeedResult() {}
void UI_Manager::UpgradePlayerCapacityResult() {}
void UI_Manager::UpgradeProfitsResult() {}
void UI_Manager::CheckLockObjectsToCreate() {}
std::string UI_Manager::Format_Hire_Upgrade_Price(int price) { return std::to_string(price); }

}  // namespace game
