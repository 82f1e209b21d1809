#include "platform/audio/audio_output.hpp"

#include <algorithm>

namespace dw {

void AudioRecorder::add(const AudioEvent& e) {
    auto& ring = events_.ring_;
    if (ring.size() < capacity_) {
        if (ring.empty()) ring.reserve(std::min<size_t>(capacity_, 4096));  // grown once, not by doubling
        ring.push_back(e);
        return;
    }
    // Full: the oldest gives its place (and its strings' storage) to the newest.
    ring[events_.oldest_] = e;
    events_.oldest_ = (events_.oldest_ + 1) % ring.size();
    ++dropped_;
}

std::vector<AudioEvent> AudioRecorder::plays(std::string_view source) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : events_)
        if (e.kind == AudioEvent::Kind::play && (source.empty() || e.source == source)) out.push_back(e);
    return out;
}

}  // namespace dw
