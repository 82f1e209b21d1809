// The launch scene's loader: shows the loading background, reads the saved progress and opens the saved level.
//
// Every change of scene passes through the launch scene, so the saved progress is always read by this sequence.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class GlobalControl;
class SoundManager;

class Loader : public dw::Component {
    DW_COMPONENT(Loader)
public:
    dw::Ref<GlobalControl> globalControl;
    dw::Ref<SoundManager> soundManager;
    dw::Ref<dw::Object> webglBack;   // content
    dw::Ref<dw::Object> mobileBack;  // content

    // The scene of a level number; 0 opens the first level.
    static std::string SceneOfLevel(int level);

    static void describe(dw::Fields<Loader>& f) {
        f.field("webglBack", &Loader::webglBack);
        f.field("mobileBack", &Loader::mobileBack);
    }

protected:
    void onStart() override;

private:
    dw::Routine Launch();
    void StartMusic();
};

}  // namespace game
