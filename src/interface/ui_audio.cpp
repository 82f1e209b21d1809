// The sound and music switches of the settings panel.
#include "interface/ui_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/world.hpp"
#include "platform/text/localization.hpp"
#include "platform/text/localized_text.hpp"
#include "services/sound_manager.hpp"

namespace game {
namespace {

// Paints one switch; the callers pass brown for on and brown50 for off, with the matching text
// key. Image and label may each be missing.
void showSwitch(dw::World& w, dw::Image* img, dw::Label* label, dw::Color color, std::string_view key) {
    if (img) img->color = color;
    if (!label) return;
    // A label that follows the language keeps the switch's key, so it does not fall back to another one later.
    if (auto* localized = label->object().getComponent<dw::LocalizedText>()) localized->setKey(std::string(key));
    else w.service<dw::Localization>().apply(key, label->text);
}

// Switches the one music source, unlike sound, which is switched through the listener's volume.
void enableMusic(bool on) {
    if (SoundManager* sm = SoundManager::instance.get())
        if (dw::AudioSource* music = sm->musicSource.get()) music->setEnabled(on);
}

}  // namespace

// Brings audio and switches in line with the stored preferences; runs at start-up and again when
// the settings panel opens. Repeating it does no harm, since it sets states and toggles nothing.
void UI_Manager::ActivateAudioButtons() {
    auto& prefs = world().prefs();
    // A first run stores 1, so both are on and the toggles below find a value to flip.
    if (!prefs.hasKey("sound")) {
        prefs.setInt("sound", 1);
        prefs.flush();
    }
    if (!prefs.hasKey("music")) {
        prefs.setInt("music", 1);
        prefs.flush();
    }
    auto& audio = world().service<dw::Audio>();
    int sound = prefs.getInt("sound");
    // A value other than 0 or 1 matches neither branch and leaves volume and switch as they are.
    if (sound == 0) {
        audio.setListenerVolume(0);
        showSwitch(world(), soundButtonImg.get(), soundText.get(), brown50, "so_of");
    } else if (sound == 1) {
        audio.setListenerVolume(1);
        showSwitch(world(), soundButtonImg.get(), soundText.get(), brown, "so_o_n");
    }
    int music = prefs.getInt("music");
    if (music == 0) {
        enableMusic(false);
        showSwitch(world(), musicButtonImg.get(), musicText.get(), brown50, "musicoff");
    } else if (music == 1) {
        enableMusic(true);
        showSwitch(world(), musicButtonImg.get(), musicText.get(), brown, "musicon");
    }
}

void UI_Manager::OnOffSound() {
    if (SoundManager* sm = SoundManager::instance.get()) sm->RandomizeSfx({sm->button});
    auto& prefs = world().prefs();
    auto& audio = world().service<dw::Audio>();
    // A missing key reads as -1, which matches neither branch, so nothing is flipped or written.
    // With 1 stored, the volume goes to 0, 0 is stored and the switch turns brown50.
    int sound = prefs.getInt("sound", -1);
    if (sound == 1) {
        audio.setListenerVolume(0);
        prefs.setInt("sound", 0);
        showSwitch(world(), soundButtonImg.get(), soundText.get(), brown50, "so_of");
    } else if (sound == 0) {
        audio.setListenerVolume(1);
        prefs.setInt("sound", 1);
        showSwitch(world(), soundButtonImg.get(), soundText.get(), brown, "so_o_n");
    }
    // sound still holds the value read above, so this is true exactly when a branch stored its
    // opposite.
    if (sound == 0 || sound == 1) prefs.flush();
    if (languageWindow) languageWindow->setActive(false);
}

void UI_Manager::OnOffMusic() {
    if (SoundManager* sm = SoundManager::instance.get()) sm->RandomizeSfx({sm->button});
    auto& prefs = world().prefs();
    // Same rule as for sound: only a stored 0 or 1 is flipped.
    int music = prefs.getInt("music", -1);
    if (music == 1) {
        enableMusic(false);
        prefs.setInt("music", 0);
        showSwitch(world(), musicButtonImg.get(), musicText.get(), brown50, "musicoff");
    } else if (music == 0) {
        enableMusic(true);
        prefs.setInt("music", 1);
        showSwitch(world(), musicButtonImg.get(), musicText.get(), brown, "musicon");
    }
    if (music == 0 || music == 1) prefs.flush();
    if (languageWindow) languageWindow->setActive(false);
}

}  // namespace game
