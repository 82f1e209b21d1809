/*
 * Fills a component registry with the types that content files may name, and along the way
 * registers the checks that content has to pass. Component types go into the registry handed in,
 * while the rule functions take no argument and so do not depend on which registry that is. The
 * call belongs before any content is checked or opened, as the scene fuzzer does in its one-time
 * setup.
 */
#include "game_components.hpp"

#include "dressing/dressing.hpp"
#include "interface/balance_manager.hpp"
#include "interface/game_settings.hpp"
#include "interface/level_button.hpp"
#include "interface/play_games_controller.hpp"
#include "interface/rate_script.hpp"
#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "level/bonus.hpp"
#include "level/level_manager.hpp"
#include "platform/content/reflect.hpp"
#include "platform/render/model.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "progress/loader.hpp"
#include "services/ad_manager.hpp"
#include "services/language_manager.hpp"
#include "services/sound_manager.hpp"
#include "services/text_font.hpp"
#include "services/text_keys.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/door.hpp"
#include "world/follow_camera.hpp"
#include "world/npc_controller.hpp"
#include "world/npc_ui.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"
#include "world/projectile.hpp"
#include "world/rotate_controller.hpp"
#include "world/staff_spawner.hpp"
#include "world/ui_look_at_camera.hpp"
#include "world/worker.hpp"

namespace game {

// Explicit and ordered: content names these types, and the list is the one place that says which exist.
void registerGameComponents(dw::ComponentRegistry& registry) {
    registry.add<GlobalControl>();
    registry.add<DataToSave>();
    registry.add<Loader>();
    registry.add<SoundManager>();
    registry.add<LevelManager>();
    registry.add<UI_Manager>();
    registry.add<BalanceManager>();
    // Goes with BalanceManager just above: it checks that the price arrays cover each upgrade
    // step, since those arrays are indexed by level.
    registerUpgradeContentRules();
    registry.add<AdManager>();
    registry.add<PlayGamesController>();
    registry.add<RateScript>();
    registry.add<LevelButton>();
    // This and the next four are the scene dressing types. GodMode can be named by content, but
    // EnableGodMode also adds it from code to a scene's main camera.
    registry.add<skyController>();
    registry.add<DepthTexture>();
    registry.add<ChangeResolution>();
    registry.add<SpriteAtlasScript>();
    registry.add<GodMode>();
    registerLevelButtonContentRules();
    registerGameSettingsCheck();
    registry.add<TutorialObject>();
    registry.add<TutorialFlow>();
    registry.add<TutorialFinale>();
    registry.add<Bonus>();
    registerBonusContentRules();
    registry.add<CameraControl>();
    registry.add<NPC_UI>();
    registry.add<UILookAtCamera>();
    registry.add<FollowCamera>();
    registry.add<RotateController>();
    registry.add<Worker>();
    registry.add<Controller>();
    registry.add<NPCController>();
    registry.add<StaffSpawner>();
    registry.add<Door>();
    registry.add<Projectile>();
    registry.add<PlaceToUse>();
    registerStationContentRules();
    registerRouteContentRules();
    registerSaveLayoutRule();
    registry.add<ObjectsToCreate>();
    registry.add<LanguageManager>();
    registry.add<TextFont>();
    // Content must give every text key it uses a text in every language.
    RegisterTextKeyCheck();
    // This check comes from the platform rather than the game, yet it is registered here with the
    // rest, so one call sets up both.
    dw::registerModelCheck();
}

}  // namespace game
