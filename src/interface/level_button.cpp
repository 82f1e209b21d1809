/*
 * Draws a map button from the player's progress and turns a click into the right dialog. Enabling
 * the button repaints it from GlobalControl and LevelManager, and may move unlockedLevel on. A
 * click changes no progress and takes no coins: it leaves the target level, and for a higher level
 * its price, in UI_Manager for the dialog's answer. A separate rule tests the buttons' level
 * numbers and prices for the content check.
 */
#include "interface/level_button.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "services/sound_manager.hpp"

namespace game {

// The four manager links are not registered, since CheckButton takes them anew.
void LevelButton::describe(dw::Fields<LevelButton>& f) {
    f.field("levelNumber", &LevelButton::levelNumber);
    f.field("price", &LevelButton::price);
    f.field("button", &LevelButton::button);
    f.field("buttonBack", &LevelButton::buttonBack);
    f.field("yellowBack", &LevelButton::yellowBack);
    f.field("blueBack", &LevelButton::blueBack);
    f.field("lockImg", &LevelButton::lockImg);
    f.field("levelText", &LevelButton::levelText);
    f.field("cupImg", &LevelButton::cupImg);
    f.field("priceHolder", &LevelButton::priceHolder);
    f.field("priceText", &LevelButton::priceText);
    f.op("LoadLevel", &LevelButton::LoadLevel);
}

void LevelButton::onEnable() { CheckButton(); }

namespace {
void show(dw::Ref<dw::Object>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

void LevelButton::OpenedLook() {
    if (buttonBack) buttonBack->sprite = blueBack;
    show(lockImg, false);
    if (levelText) {
        levelText->object().setActive(true);
        levelText->text = std::to_string(levelNumber);
    }
    if (button) button->interactable = true;
}

void LevelButton::CheckButton() {
    soundManager = SoundManager::instance;
    globalControl = GlobalControl::instance;
    levelManager = LevelManager::instance;
    uI_Manager = UI_Manager::instance;
    // Locked look first.
    if (button) button->interactable = false;
    if (buttonBack) buttonBack->sprite = yellowBack;
    show(lockImg, true);
    if (levelText) levelText->object().setActive(false);
    show(cupImg, false);
    show(priceHolder, false);
    GlobalControl* gc = globalControl.get();
    if (!gc) return;
    // With savedLevel and openedLevels both 2, buttons 1 and 2 open here and button 2 gets the
    // cup; once level 2 is complete, button 3 is offered below and button 4 stays locked.
    if (gc->openedLevels >= levelNumber) OpenedLook();
    if (levelNumber == gc->savedLevel) show(cupImg, true);
    // The level being played is complete and is the newest opened: the next one is offered (and stays offered,
    // since the player file keeps it).
    LevelManager* lm = levelManager.get();
    // Whichever button gets here first makes this step, and the others write the same number, so
    // the order in which they are enabled does not matter. It precedes the test below, so the
    // offered button shows its price in the same pass.
    if (lm && gc->unlockedObjects >= lm->maxObjectToUnlock && gc->savedLevel == gc->openedLevels)
        gc->unlockedLevel = gc->savedLevel + 1;
    // unlockedLevel can still name a level after it was bought; the second test keeps the price
    // off it then.
    if (levelNumber == gc->unlockedLevel && levelNumber != gc->openedLevels) {
        OpenedLook();
        show(priceHolder, true);
        if (priceText) priceText->text = std::to_string(price);
    }
}

void LevelButton::LoadLevel() {
    GlobalControl* gc = GlobalControl::instance.get();
    UI_Manager* ui = UI_Manager::instance.get();
    if (!gc || !ui) return;
    int n = levelNumber;
    if (n < gc->savedLevel) {
        ui->ShowPrevLevellUI();
    } else if (n > gc->savedLevel) {
        // With savedLevel 2 and openedLevels 4, level 3 costs nothing and level 5 needs its price;
        // holding exactly the price is enough.
        if (n > gc->openedLevels) {
            if (gc->coins < price) {
                ui->NoMoneyUI();
                // Leaves before loadLevelNumber is set, so the earlier target stays.
                return;
            }
            ui->priceLevel = price;
        } else {
            ui->priceLevel = 0;
        }
        ui->ShowNextLevellUI();
    } else {
        ui->ShowCurrentLevellUI();
    }
    ui->loadLevelNumber = n;
}

namespace {
void checkLevelButtons(dw::World& world, const std::string& scene, std::vector<dw::ContentError>& errors) {
    const std::string file = "scenes/" + scene + ".json";
    for (LevelButton* b : world.findObjectsOfType<LevelButton>(true)) {
        const dw::Object& o = b->object();
        const std::string label = o.id().empty() ? o.name() : o.id();
        std::string wanted = "Level_" + std::to_string(b->levelNumber);
        // A number below 1 skips the scene test, so one wrong number gives one error; the price is
        // judged separately.
        if (b->levelNumber < 1)
            errors.push_back({file, label, "LevelButton.levelNumber",
                              fmt::format("{} is not a level; levels count from 1", b->levelNumber)});
        else if (!std::filesystem::exists(world.service<dw::Content>().path("scenes/" + wanted + ".json")))
            errors.push_back({file, label, "LevelButton.levelNumber",
                              fmt::format("level {} has no scene {}; add scenes/{}.json or remove the button",
                                          b->levelNumber, wanted, wanted)});
        if (b->price < 0) errors.push_back({file, label, "LevelButton.price", fmt::format("{} is below 0", b->price)});
    }
}
}  // namespace

void registerLevelButtonContentRules() {
    static bool done = false;
    if (done) return;
    done = true;
    dw::contentRules().push_back(checkLevelButtons);
}

}  // namespace game
