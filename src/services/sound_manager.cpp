/*
 * Effects and launch sounds take separate paths to the audio sources here. The header's effect
 * operations all end in the pointer-and-count Play, which records its draws in the component and
 * sets up the source before starting it. StartLaunchMusic assigns clips directly and leaves pitch
 * alone.
 */
#include "services/sound_manager.hpp"

#include "platform/core/single_instance.hpp"
#include "platform/core/world.hpp"

namespace game {

void SoundManager::describe(dw::Fields<SoundManager>& f) {
    f.field("efxSource", &SoundManager::efxSource);
    f.field("efxSource2", &SoundManager::efxSource2);
    f.field("playerEfxSource", &SoundManager::playerEfxSource);
    f.field("playerEfxSource2", &SoundManager::playerEfxSource2);
    f.field("musicSource", &SoundManager::musicSource);
    f.field("waterSource", &SoundManager::waterSource);
    f.field("ambientSound", &SoundManager::ambientSound);
    f.field("button", &SoundManager::button);
    f.field("pickMoney", &SoundManager::pickMoney);
    f.field("pickItem", &SoundManager::pickItem);
    f.field("pay", &SoundManager::pay);
    f.field("dropItem", &SoundManager::dropItem);
    f.field("newObject", &SoundManager::newObject);
    f.field("car", &SoundManager::car);
    f.field("bonus", &SoundManager::bonus);
    f.field("door", &SoundManager::door);
    f.field("upgrade", &SoundManager::upgrade);
    f.field("review", &SoundManager::review);
    f.field("win", &SoundManager::win);
    f.field("reward", &SoundManager::reward);
    f.field("water", &SoundManager::water);
    f.field("fail", &SoundManager::fail);
    f.field("lowPitchRange", &SoundManager::lowPitchRange);
    f.field("highPitchRange", &SoundManager::highPitchRange);
    // State, not content: Play overwrites both values.
    f.state("randomIndex", &SoundManager::randomIndex);
    f.state("randomPitch", &SoundManager::randomPitch);
}

void SoundManager::onCreate() { dw::keepSingleInstance(*this, instance); }

void SoundManager::Play(dw::AudioSource* source, const dw::ClipRef* clips, size_t count) {
    if (count == 0) return;
    // The upper bound must be exclusive: with one clip the call is range(0, 1) and the index has
    // to be 0.
    randomIndex = world().random().range(0, static_cast<int>(count));
    randomPitch = world().random().range(lowPitchRange, highPitchRange);
    // Tested after both draws, so a missing source still updates randomIndex and randomPitch and
    // uses up random numbers.
    if (!source) return;
    source->pitch = randomPitch;
    source->clip = clips[static_cast<size_t>(randomIndex)];
    source->play();
}

void SoundManager::StartLaunchMusic() {
    // With no tracks the source keeps the clip it already has, and play() below still runs.
    if (musicSource && !ambientSound.empty())
        musicSource->clip =
            ambientSound[static_cast<size_t>(world().random().range(0, static_cast<int>(ambientSound.size())))];
    if (waterSource) waterSource->clip = water;
    if (waterSource) waterSource->play();
    if (musicSource) musicSource->play();
}

}  // namespace game
