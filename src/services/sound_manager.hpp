// The game's audio sources and its roster of sound clips.
//
// A singleton that survives scene loads (a second copy destroys itself at creation). Every sound of the game names
// a clip of the roster and one of the four effect operations, which pick the source and give each play a random
// pitch, so repeated sounds do not sound identical.
#pragma once

#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/content/reflect.hpp"

namespace game {

class SoundManager : public dw::Component {
    DW_COMPONENT(SoundManager)
public:
    static inline dw::Ref<SoundManager> instance;

    // Sources (content).
    dw::Ref<dw::AudioSource> efxSource;         // interface sounds and general effects
    dw::Ref<dw::AudioSource> efxSource2;        // station conversions, helpers, rewards beside a button sound
    dw::Ref<dw::AudioSource> playerEfxSource;   // the player's pick-ups and drops
    dw::Ref<dw::AudioSource> playerEfxSource2;  // a bought object being created
    dw::Ref<dw::AudioSource> musicSource;
    dw::Ref<dw::AudioSource> waterSource;

    // The roster (content).
    std::vector<dw::ClipRef> ambientSound;  // music tracks
    dw::ClipRef button, pickMoney, pickItem, pay, dropItem, newObject, car, bonus, door, upgrade, review, win, reward,
        water, fail;
    float lowPitchRange = 0.95f;
    float highPitchRange = 1.05f;
    int randomIndex = 0;    // clip chosen by the last effect play
    float randomPitch = 1;  // pitch chosen by the last effect play

    // Effect operations: a random clip of the list (callers pass one) at a random pitch; an empty list plays nothing.
    void RandomizeSfx(const std::vector<dw::ClipRef>& clips) { Play(efxSource.get(), clips); }
    void RandomizeSfx2(const std::vector<dw::ClipRef>& clips) { Play(efxSource2.get(), clips); }
    void RandomizePlayerSfx(const std::vector<dw::ClipRef>& clips) { Play(playerEfxSource.get(), clips); }
    void RandomizePlayerSfx2(const std::vector<dw::ClipRef>& clips) { Play(playerEfxSource2.get(), clips); }
    // The same with a list of one clip, without making the list.
    void RandomizeSfx(const dw::ClipRef& clip) { Play(efxSource.get(), &clip, 1); }
    void RandomizeSfx2(const dw::ClipRef& clip) { Play(efxSource2.get(), &clip, 1); }
    void RandomizePlayerSfx(const dw::ClipRef& clip) { Play(playerEfxSource.get(), &clip, 1); }
    void RandomizePlayerSfx2(const dw::ClipRef& clip) { Play(playerEfxSource2.get(), &clip, 1); }

    // At launch: a random track of ambientSound on the music source, the water clip on the water source; water
    // starts first, then music.
    void StartLaunchMusic();

    static void describe(dw::Fields<SoundManager>& f);

protected:
    void onCreate() override;

private:
    void Play(dw::AudioSource* source, const std::vector<dw::ClipRef>& clips) {
        Play(source, clips.data(), clips.size());
    }
    void Play(dw::AudioSource* source, const dw::ClipRef* clips, size_t count);
};

}  // namespace game
