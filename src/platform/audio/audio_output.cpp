#include "platform/audio/audio_output.hpp"

namespace dw {

void AudioRecorder::add(const AudioEvent& e) {
    if (events_.size() >= capacity_) {
        events_.pop_front();
        ++dropped_;
    }
    events_.push_back(e);
}

std::vector<AudioEvent> AudioRecorder::plays(std::string_view source) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : events_)
        if (e.kind == AudioEvent::Kind::play && (source.empty() || e.source == source)) out.push_back(e);
    return out;
}

}  // namespace dw
