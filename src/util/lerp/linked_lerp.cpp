/*
 * Moves values toward their targets in two passes per frame. In the first pass a value measures
 * its remaining distance and lowers a portion in the shared LerpData; in the second it reads the
 * final portion back and covers that fraction of the distance, so the whole group must finish the
 * first pass before the second begins. The base class picks the portion by mode, and derived
 * classes supply the distance and the write. Some classes repeat the base logic to resolve their
 * object once, so a change to the base rules has to be carried into them too. The rest stores and
 * reads settings as nested runs.
 */
#include "util/lerp/linked_lerp.hpp"

#include <cmath>
#include <utility>

#include "platform/system/time_source.hpp"
#include "util/lerp/mb_math.hpp"

namespace util::LinkedLerp {

namespace {
// Below this squared distance a vector or colour counts as arrived.
constexpr float kArrived = 9.99999944e-11f;

// Squared to spare a root: the kArrived limit of about 1e-10 stands for a distance of about 1e-5.
// A single channel off by 0.001 gives 1e-6 and so still counts as moving.
float sqrDistance(dw::Color a, dw::Color b) {
    float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
    return r * r + g * g + bl * bl + al * al;
}

// Modes of this version other than LerpDisabled; any other number read from a text behaves as LerpDisabled.
bool movingMode(LerpSpeedMode mode) {
    return mode == LerpSpeedMode::SpeedThreshold || mode == LerpSpeedMode::Unlimited ||
           mode == LerpSpeedMode::UnlinkedSpeed;
}
}  // namespace

// --- BaseAnyValue ---

bool BaseAnyValue::UsingLinkedThreshold() const { return lerpMode == LerpSpeedMode::SpeedThreshold && Playing(); }

bool BaseAnyValue::Enabled() const { return movingMode(lerpMode); }

// In SpeedThreshold mode the shared portion goes in by reference, so each value starts from what
// earlier ones left. While the application is not running that branch is skipped and the portion
// stays at 1, which makes the following Lerp a jump. Unlimited adds nothing here.
void BaseAnyValue::Portion(LerpData& ld) {
    if (UsingLinkedThreshold()) {
        if (Portion(ld.linkedPortion)) ld.dominantParameter = Name();
    } else if (lerpMode == LerpSpeedMode::UnlinkedSpeed) {
        // A fresh 1 keeps the linked portion from holding back a value that moves at its own
        // speed; the result goes to _minPortion and leaves linkedPortion alone.
        float p = 1;
        Portion(p);
        ld.MinPortion(p);
    }
}

float BaseAnyValue::LerpPortion(const LerpData& ld, bool canTeleport) {
    if (lerpMode != LerpSpeedMode::UnlinkedSpeed) return ld.Portion(canTeleport);
    float p = 1;
    if (Playing()) Portion(p);
    return canTeleport && ld.teleportPortion > p ? ld.teleportPortion : p;
}

void BaseAnyValue::Lerp(LerpData& ld, bool canTeleport) {
    if (!Enabled()) return;
    LerpInternal(LerpPortion(ld, canTeleport));
    // Set after the step, because LerpInternal tests the flag: setting it earlier would suppress
    // the first write of a value that already stands at its target.
    defaultSet = true;
}

// With allowChangeParameters off, "ch" is the whole run, so reading it back leaves the reader's
// mode and speed as they were. The speed is likewise left out in modes other than SpeedThreshold.
CfgEncoder BaseAnyValue::Encode() const {
    CfgEncoder encoder;
    encoder.Add_Bool("ch", allowChangeParameters);
    if (!allowChangeParameters) return encoder;
    if (EaseInOutImplemented()) encoder.Add_Bool("eio", easeInOut);
    encoder.Add("lm", static_cast<int32_t>(lerpMode));
    if (lerpMode == LerpSpeedMode::SpeedThreshold) encoder.Add("sp", speedLimit);
    return encoder;
}

// Returns false for a tag it does not know. The mode number is cast unchecked, which is how an
// unknown mode survives until it is written again; movingMode keeps such a value still.
bool BaseAnyValue::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "ch") allowChangeParameters = ToBool(data);
    else if (tg == "eio") easeInOut = ToBool(data);
    else if (tg == "lm") lerpMode = static_cast<LerpSpeedMode>(ToInt(data));
    else if (tg == "sp") speedLimit = ToFloat(data);
    else return false;
    return true;
}

// --- 2-vectors ---

bool BaseVector2Lerp::UsingLinkedThreshold() const { return BaseAnyValue::UsingLinkedThreshold() && Enabled(); }

bool BaseVector2Lerp::Portion(float& linkedPortion) { return PortionAt(CurrentValue(), linkedPortion); }

// Not a pure query: with easeInOut set, each call also advances _easePortion by one step of the
// frame time.
bool BaseVector2Lerp::PortionAt(dw::Vec2 current, float& linkedPortion) {
    float dist = (current - targetValue).length();
    float speed = speedLimit;
    if (easeInOut) {
        // Speeds up to the full limit while far, slows to a tenth of it near the end.
        float goal = dist > speedLimit * 0.5f ? 1.0f : 0.1f;
        // Closes part of the gap to the goal each time, and the clamp stops a long frame from
        // overshooting it. With a limit of 100 and a distance of 60 the goal is 1 (60 > 50); from
        // 0.1, a frame of 0.02 s gives 0.1 + 0.9 * 0.04 = 0.136, so the speed is 13.6.
        _easePortion += (goal - _easePortion) * dw::clamp01(2 * MbMath::FrameClock::DeltaTime());
        speed = speedLimit * _easePortion;
    }
    return MbMath::SpeedToMinPortion(speed, dist, linkedPortion);
}

bool BaseVector2Lerp::LerpInternal(float linkedPortion) {
    dw::Vec2 current = CurrentValue();
    // Being close enough ends the work only once the value has been applied; before that the
    // object is written even at the target.
    if ((current - targetValue).sqrLength() < kArrived && defaultSet) return false;
    CurrentValue(MbMath::MoveBy(current, targetValue, linkedPortion));
    return true;
}

CfgEncoder BaseVector2Lerp::Encode() const {
    CfgEncoder encoder;
    encoder.Add("b", BaseAnyValue::Encode());
    // Stores where the value stands now, not where it was heading, so a reader gets this position
    // as its target.
    if (allowChangeParameters) encoder.Add("t", CurrentValue());
    return encoder;
}

// The nested call names BaseAnyValue explicitly. A virtual call would land back in this override,
// which does not know "ch" or "lm", and the base settings would be lost. The other readers with a
// nested run follow the same pattern.
bool BaseVector2Lerp::Decode(std::string_view tg, std::string_view data) {
    if (tg == "b")
        DecodeBase(data, tg, [this](std::string_view t, std::string_view d) { return BaseAnyValue::Decode(t, d); });
    else if (tg == "t") targetValue = DecodeExtensions::ToVector2(data);
    else return false;
    return true;
}

// Falling back to the target makes the remaining distance zero when there is no rectangle, so
// callers need no separate case.
dw::Vec2 RectangleTransformAnchoredPositionValue::CurrentValue() const {
    dw::LayoutRect* rect = rectTransform.get();
    return rect ? Field(*rect) : targetValue;
}

void RectangleTransformAnchoredPositionValue::CurrentValue(dw::Vec2 value) {
    if (dw::LayoutRect* rect = rectTransform.get()) Field(*rect) = value;
}

// The same test as Enabled(), split so that the rectangle is resolved once. Without one the method
// leaves before defaultSet changes, so a rectangle supplied later still gets its first write.
void RectangleTransformAnchoredPositionValue::Lerp(LerpData& ld, bool canTeleport) {
    dw::LayoutRect* rect = rectTransform.get();
    if (!rect || !BaseVector2Lerp::Enabled()) return;
    moveOn(rect, LerpPortion(ld, canTeleport));
    defaultSet = true;
}

// BaseAnyValue's with the rectangle reached once: the linked threshold needs a rectangle, the own speed does not.
void RectangleTransformAnchoredPositionValue::Portion(LerpData& ld) {
    dw::LayoutRect* rect = rectTransform.get();
    if (lerpMode == LerpSpeedMode::SpeedThreshold) {
        // Rectangle, mode and Playing together stand in for UsingLinkedThreshold(); the two
        // conditions must stay equal.
        if (rect && Playing() && PortionAt(Field(*rect), ld.linkedPortion)) ld.dominantParameter = Name();
    } else if (lerpMode == LerpSpeedMode::UnlinkedSpeed) {
        float p = 1;
        PortionAt(rect ? Field(*rect) : targetValue, p);
        ld.MinPortion(p);
    }
}

bool RectangleTransformAnchoredPositionValue::LerpInternal(float linkedPortion) {
    return moveOn(rectTransform.get(), linkedPortion);
}

// A 2-vector does not test Enabled here: without a rectangle it reads its target and writes nothing.
bool RectangleTransformAnchoredPositionValue::moveOn(dw::LayoutRect* rect, float linkedPortion) {
    dw::Vec2 current = rect ? Field(*rect) : targetValue;
    if ((current - targetValue).sqrLength() < kArrived && defaultSet) return false;
    if (rect) Field(*rect) = MbMath::MoveBy(current, targetValue, linkedPortion);
    return true;
}

// --- floats ---

bool BaseFloatLerp::Portion(float& linkedPortion) {
    return MbMath::SpeedToMinPortion(speedLimit, Value() - TargetValue(), linkedPortion);
}

// Compares exactly, where vectors and colours use kArrived: a float goes on moving until it equals
// its target.
bool BaseFloatLerp::LerpInternal(float linkedPortion) {
    if (!CanLerp()) return false;
    float current = Value(), target = TargetValue();
    if (defaultSet && current == target) return false;
    Value(MbMath::MoveBy(current, target, linkedPortion));
    return true;
}

CfgEncoder BaseFloatLerp::Encode() const {
    CfgEncoder encoder;
    encoder.Add("b", BaseAnyValue::Encode());
    return encoder;
}

bool BaseFloatLerp::Decode(std::string_view tg, std::string_view data) {
    if (tg != "b") return false;
    DecodeBase(data, tg, [this](std::string_view t, std::string_view d) { return BaseAnyValue::Decode(t, d); });
    return true;
}

// The base run is nested twice: "b" here holds the BaseFloatLerp run, whose own "b" holds the
// BaseAnyValue run. The current value is not stored, just the target, and the range limits are
// left out while minMax is off.
CfgEncoder FloatValue::Encode() const {
    CfgEncoder encoder;
    encoder.Add("b", BaseFloatLerp::Encode()).Add("trgf", targetValue).Add_Bool("rng", minMax);
    if (minMax) encoder.Add("min", min).Add("max", max);
    return encoder;
}

bool FloatValue::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "b")
        DecodeBase(data, tg, [this](std::string_view t, std::string_view d) { return BaseFloatLerp::Decode(t, d); });
    else if (tg == "trgf") targetValue = ToFloat(data);
    else if (tg == "rng") minMax = ToBool(data);
    else if (tg == "min") min = ToFloat(data);
    else if (tg == "max") max = ToFloat(data);
    else return false;
    return true;
}

// The flag makes this a one-time step: a second graphic assigned later keeps its alpha. As
// setZeroOnStart starts out true, constructing a GraphicAlpha from a graphic already sets that
// graphic's alpha to 0.
void GraphicAlpha::Graphic(dw::Graphic* g) {
    graphic = dw::Ref<dw::Graphic>(g);
    if (g && setZeroOnStart && !defaultSet) {
        g->setAlpha(0);
        defaultSet = true;
    }
}

float GraphicAlpha::Value() const {
    const dw::Graphic* g = graphic.get();
    return g ? g->color.a : targetValue;
}

// Skips the call when the alpha already matches, so a graphic resting at its value is not touched
// every frame.
void GraphicAlpha::Value(float v) {
    dw::Graphic* g = graphic.get();
    if (g && g->color.a != v) g->setAlpha(v);
}

CfgEncoder GraphicAlpha::Encode() const {
    CfgEncoder encoder;
    encoder.Add("bb", BaseFloatLerp::Encode()).Add_Bool("zero", setZeroOnStart);
    return encoder;
}

// The alpha is reset after all entries because "zero" may switch setZeroOnStart on or off anywhere
// in the text. Unlike the Graphic setter, this leaves defaultSet alone, so the next Lerp still
// treats the value as unapplied.
void GraphicAlpha::Decode(std::string_view data) {
    AbstractCfg::Decode(data);
    dw::Graphic* g = graphic.get();
    if (g && setZeroOnStart && !defaultSet) g->setAlpha(0);
}

bool GraphicAlpha::Decode(std::string_view tg, std::string_view data) {
    if (tg == "bb")
        DecodeBase(data, tg, [this](std::string_view t, std::string_view d) { return BaseFloatLerp::Decode(t, d); });
    else if (tg == "zero") setZeroOnStart = DecodeExtensions::ToBool(data);
    else return false;
    return true;
}

// --- texture cross-fades ---

dw::Texture* BaseMaterialTextureTransition::TargetTexture() const {
    return _targetTextures.empty() ? nullptr : _targetTextures.back().get();
}

// The queue's rules, for a texture X:
//   empty queue             -> [none, X]; the material shows nothing and fades to X
//   X is shown ([0])        -> fade back: [0] and [1] swap, the position mirrors (1 - position), cut to 2
//   X is faded to ([1])     -> cut to 2 (drops a texture queued after it)
//   one texture             -> X is appended and faded to
//   otherwise               -> X is queued at [2]; the fade in progress goes on
void BaseMaterialTextureTransition::TargetTexture(dw::Texture* texture) {
    dw::Material* m = Material();
    if (!texture || !m) return;
    auto& queue = _targetTextures;
    if (queue.empty()) {
        // The empty first slot stands for showing nothing. It cannot match a later request, since
        // null textures were turned away above.
        queue.emplace_back();
        queue.emplace_back(texture);
        currentTexturePrTextureValue->SetOn(m, nullptr);
        nextTexturePrTextureValue->SetOn(m, texture);
    } else if (queue[0].get() == texture) {
        if (queue.size() < 2) return;
        std::swap(queue[0], queue[1]);
        _portion = std::max(1 - _portion, 0.0f);
        // The old next texture has to be read before the following line overwrites that slot. For
        // a queue [A, B, C] at position 0.3, asking for A gives [B, A] at position 0.7.
        currentTexturePrTextureValue->SetOn(m, nextTexturePrTextureValue->Get(*m));
        nextTexturePrTextureValue->SetOn(m, texture);
        queue.resize(2);
    } else if (queue.size() > 1 && queue[1].get() == texture) {
        // On [A, B, C], asking for B drops C and lowers the target from 2 to 1; the fade from A to
        // B continues from its present position.
        queue.resize(2);
    } else if (queue.size() == 1) {
        queue.emplace_back(texture);
        nextTexturePrTextureValue->SetOn(m, texture);
    } else {
        // The queue holds two or three textures here. Two are padded to make room for the third;
        // with three, the waiting one is replaced, so [A, B, C] asked for D becomes [A, B, D].
        if (queue.size() < 3) queue.resize(3);
        queue[2] = dw::Ref<dw::Texture>(texture);
    }
}

// One unit per texture still to come: a queue of three has target 2, so the fade runs through the
// middle texture to the last.
float BaseMaterialTextureTransition::TargetValue() const {
    return _targetTextures.empty() ? 0.0f : static_cast<float>(_targetTextures.size() - 1);
}

// Dropping a texture lowers the position and the target by 1 together, so the remaining distance
// is unchanged. On [A, B, C], Value(1.3) drops A and leaves [B, C] at 0.3 with target 1: 0.7 to
// go, the same as 2 - 1.3. On [A, B], Value(1) leaves [B] at 0 with target 0, and the fade rests.
// The queue moves on even without a material.
void BaseMaterialTextureTransition::Value(float v) {
    _portion = v;
    dw::Material* m = Material();
    auto& queue = _targetTextures;
    // Each whole step past 1 shows the next texture. Only as many steps as there are textures to move on to are
    // taken: the position alone would never drop below 1 for +infinity or from 2^24 up, where x - 1 == x.
    while (_portion >= 1 && queue.size() > 1) {
        _portion -= 1;
        queue.erase(queue.begin());
        if (m) {
            currentTexturePrTextureValue->SetOn(m, queue[0].get());
            if (queue.size() > 1) nextTexturePrTextureValue->SetOn(m, queue[1].get());
        }
    }
    // Reached with a position still past 1 when the textures ran out: 2.25 keeps 0.25. Infinity is
    // handled apart because infinity minus its floor is not a number.
    if (_portion >= 1) _portion = std::isfinite(_portion) ? _portion - std::floor(_portion) : 0.0f;
    if (m) transitionProperty->SetOn(m, _portion);
}

CfgEncoder BaseMaterialTextureTransition::Encode() const {
    CfgEncoder encoder;
    encoder.Add("b", BaseFloatLerp::Encode());
    if (allowChangeParameters) {
        encoder.Add_IfNotZero("onStart", static_cast<int32_t>(_onStart));
        // The last queued texture is enough to restore the end state; a fade in progress and the
        // textures before it are not stored.
        if (_onStart == OnStart::LoadCurrent) encoder.Add_Reference("s", TargetTexture());
    }
    return encoder;
}

void BaseMaterialTextureTransition::Decode(std::string_view data) {
    // Encode leaves "onStart" out when it is Nothing, so without this reset an earlier setting
    // would survive a text that lacks the entry.
    _onStart = OnStart::Nothing;
    AbstractCfg::Decode(data);
    if (_onStart != OnStart::ClearTexture) return;
    if (dw::Material* m = Material()) {
        currentTexturePrTextureValue->SetOn(m, nullptr);
        nextTexturePrTextureValue->SetOn(m, nullptr);
    }
    // Clearing waits until every entry is read, so an "s" entry in the same text cannot refill the
    // queue afterwards.
    _targetTextures.clear();
}

bool BaseMaterialTextureTransition::Decode(std::string_view tg, std::string_view data) {
    using namespace DecodeExtensions;
    if (tg == "b") {
        DecodeBase(data, tg, [this](std::string_view t, std::string_view d) { return BaseFloatLerp::Decode(t, d); });
    } else if (tg == "onStart") {
        _onStart = static_cast<OnStart>(ToInt(data));
    } else if (tg == "s") {
        dw::Ref<dw::Texture> texture;
        Decode_Reference(data, texture);
        // Goes through the queue's rules, so the material must be reachable at this moment;
        // without one the texture is dropped.
        TargetTexture(texture.get());
    } else if (tg == "clear") {
        _onStart = OnStart::ClearTexture;
    } else {
        return false;
    }
    return true;
}

// Assigning the same graphic again returns early, so the material is requested once per change of
// graphic.
void GraphicMaterialTextureTransition::Graphic(dw::Graphic* graphic) {
    if (graphic == _graphic.get()) return;
    _graphic = dw::Ref<dw::Graphic>(graphic);
    if (graphic && Playing()) graphic->ownMaterial();
}

dw::Material* GraphicMaterialTextureTransition::Material() {
    dw::Graphic* g = _graphic.get();
    return g ? g->currentMaterial() : nullptr;
}

void RendererMaterialTextureTransition::Renderer(dw::Renderer* renderer) {
    if (renderer == _graphic.get()) return;
    _graphic = dw::Ref<dw::Renderer>(renderer);
    if (renderer && Playing()) renderer->ownMaterial();
}

dw::Material* RendererMaterialTextureTransition::Material() {
    dw::Renderer* r = _graphic.get();
    if (!r) return nullptr;
    // Outside a running application the shared material is used, so previewing a fade does not ask
    // the renderer for a copy of its own.
    return Playing() ? r->ownMaterial() : r->sharedMaterial();
}

// --- colours ---

bool BaseColorValue::Portion(float& linkedPortion) {
    return MbMath::SpeedToMinPortion(speedLimit, MbMath::DistanceRgba(Value(), targetValue), linkedPortion);
}

bool BaseColorValue::LerpInternal(float linkedPortion) {
    // Tested here as well as in Lerp, since LerpInternal is public and can be called directly.
    if (!Enabled()) return false;
    dw::Color current = Value();
    if (sqrDistance(current, targetValue) < kArrived && defaultSet) return false;
    Value(MbMath::MoveBy(current, targetValue, linkedPortion));
    return true;
}

CfgEncoder BaseColorValue::Encode() const {
    CfgEncoder encoder;
    // The target colour is written even when allowChangeParameters is off, unlike the "t" entry of
    // the 2-vector values.
    encoder.Add("b", BaseAnyValue::Encode()).Add("col", targetValue);
    return encoder;
}

bool BaseColorValue::Decode(std::string_view tg, std::string_view data) {
    if (tg == "b")
        DecodeBase(data, tg, [this](std::string_view t, std::string_view d) { return BaseAnyValue::Decode(t, d); });
    else if (tg == "col") targetValue = DecodeExtensions::ToColor(data);
    else return false;
    return true;
}

dw::Color GraphicColor::Value() const {
    const dw::Graphic* g = graphic.get();
    return g ? g->color : targetValue;
}

void GraphicColor::Value(dw::Color v) {
    if (dw::Graphic* g = graphic.get()) g->color = v;
}

bool GraphicColor::Portion(float& linkedPortion) {
    const dw::Graphic* g = graphic.get();
    return MbMath::SpeedToMinPortion(speedLimit, MbMath::DistanceRgba(g ? g->color : targetValue, targetValue),
                                     linkedPortion);
}

// Handles the linked mode itself and leaves the others to the base, which calls back into
// Portion(float&). The distance formula therefore stands in both overloads and must be kept the
// same.
void GraphicColor::Portion(LerpData& ld) {
    if (lerpMode != LerpSpeedMode::SpeedThreshold) {
        BaseAnyValue::Portion(ld);
        return;
    }
    if (!Playing()) return;
    const dw::Graphic* g = graphic.get();
    if (MbMath::SpeedToMinPortion(speedLimit, MbMath::DistanceRgba(g ? g->color : targetValue, targetValue),
                                  ld.linkedPortion))
        ld.dominantParameter = Name();
}

void GraphicColor::Lerp(LerpData& ld, bool canTeleport) {
    if (!BaseAnyValue::Enabled()) return;
    // Naming the class bypasses virtual dispatch, so a subclass that overrides LerpInternal would
    // have to override Lerp as well.
    GraphicColor::LerpInternal(LerpPortion(ld, canTeleport));
    defaultSet = true;
}

bool GraphicColor::LerpInternal(float linkedPortion) {
    if (!Enabled()) return false;
    dw::Graphic* g = graphic.get();
    dw::Color current = g ? g->color : targetValue;
    if (sqrDistance(current, targetValue) < kArrived && defaultSet) return false;
    if (g) g->color = MbMath::MoveBy(current, targetValue, linkedPortion);
    return true;
}

// --- transforms ---

bool TransformLocalPosition::Portion(float& linkedPortion) {
    const dw::Transform* t = transform.get();
    // Leaves linkedPortion as it came in, so a value without a transform cannot slow the rest of
    // the group.
    if (!t) return false;
    return MbMath::SpeedToMinPortion(speedLimit, (Read(*t) - targetValue).length(), linkedPortion);
}

void TransformLocalPosition::Portion(LerpData& ld) {
    if (lerpMode != LerpSpeedMode::SpeedThreshold) {
        BaseAnyValue::Portion(ld);
        return;
    }
    if (!Playing()) return;
    const dw::Transform* t = transform.get();
    if (t && MbMath::SpeedToMinPortion(speedLimit, (Read(*t) - targetValue).length(), ld.linkedPortion))
        ld.dominantParameter = Name();
}

// A missing transform ends the call before defaultSet is touched.
void TransformLocalPosition::Lerp(LerpData& ld, bool canTeleport) {
    dw::Transform* t = transform.get();
    if (!t || !BaseAnyValue::Enabled()) return;
    moveOn(*t, LerpPortion(ld, canTeleport));
    defaultSet = true;
}

bool TransformLocalPosition::LerpInternal(float linkedPortion) {
    dw::Transform* t = transform.get();
    return t && BaseAnyValue::Enabled() && moveOn(*t, linkedPortion);
}

// Arrival is judged from the transform alone, without defaultSet: one already within about 1e-5 of
// the target is not written, even on the first Lerp. Read and Write are virtual, which lets
// position and scale share this step.
bool TransformLocalPosition::moveOn(dw::Transform& t, float linkedPortion) {
    dw::Vec3 current = Read(t);
    if ((current - targetValue).sqrLength() < kArrived) return false;
    Write(t, MbMath::MoveBy(current, targetValue, linkedPortion));
    return true;
}

// --- material parameters ---

dw::Material* BaseShaderValue::Material() const {
    // An explicitly given material takes precedence, and the renderer is then not consulted.
    if (dw::Material* m = material.get()) return m;
    dw::Renderer* r = rendy.get();
    if (!r) return nullptr;
    return Playing() ? r->ownMaterial() : r->sharedMaterial();
}

// LerpSubInternal changes just the kept value; Set carries it to the material, and is skipped when
// nothing moved.
bool BaseShaderValue::LerpInternal(float linkedPortion) {
    if (!LerpSubInternal(linkedPortion)) return false;
    Set(Material());
    return true;
}

MaterialFloat::MaterialFloat(std::string parameterName, float startValue, float startSpeed, dw::Renderer* renderer,
                             dw::Material* material)
    : _property(std::move(parameterName)), targetValue(startValue) {
    _property.lastValue = startValue;
    speedLimit = startSpeed;
    rendy = dw::Ref<dw::Renderer>(renderer);
    this->material = dw::Ref<dw::Material>(material);
    // Start value and target are equal, so nothing would need to move; the cleared flag is what
    // makes the first Lerp write the parameter.
    defaultSet = false;
}

// Measures from the kept value, not from the material, so a parameter changed on the material by
// other code goes unnoticed here.
bool MaterialFloat::Portion(float& linkedPortion) {
    return MbMath::SpeedToMinPortion(speedLimit, _property.lastValue - targetValue, linkedPortion);
}

void MaterialFloat::Portion(LerpData& ld) {
    if (lerpMode != LerpSpeedMode::SpeedThreshold) {
        BaseAnyValue::Portion(ld);
        return;
    }
    if (Playing() && MbMath::SpeedToMinPortion(speedLimit, _property.lastValue - targetValue, ld.linkedPortion))
        ld.dominantParameter = Name();
}

void MaterialFloat::Lerp(LerpData& ld, bool canTeleport) {
    if (!BaseAnyValue::Enabled()) return;
    // Does the work of BaseShaderValue::LerpInternal with direct calls. Material() is resolved
    // only if the value moved.
    if (MaterialFloat::LerpSubInternal(LerpPortion(ld, canTeleport))) MaterialFloat::Set(Material());
    defaultSet = true;
}

bool MaterialFloat::LerpSubInternal(float portion) {
    if (!Enabled()) return false;
    if (defaultSet && _property.lastValue == targetValue) return false;
    _property.lastValue = MbMath::MoveBy(_property.lastValue, targetValue, portion);
    return true;
}

void MaterialFloat::Set(dw::Material* m) {
    if (m) _property.SetOn(*m);
    else _property.GlobalValue(_property.lastValue);
}

// Takes the material before the renderer, the reverse of MaterialFloat. startColor sets the
// current value alone; targetValue keeps its default of all zeros until it is assigned.
MaterialColor::MaterialColor(std::string parameterName, dw::Color startColor, float startSpeed, dw::Material* material,
                             dw::Renderer* renderer)
    : _property(std::move(parameterName)) {
    _property.lastValue = startColor;
    speedLimit = startSpeed;
    this->material = dw::Ref<dw::Material>(material);
    rendy = dw::Ref<dw::Renderer>(renderer);
    defaultSet = false;
}

bool MaterialColor::Portion(float& linkedPortion) {
    return MbMath::SpeedToMinPortion(speedLimit, MbMath::DistanceRgba(_property.lastValue, targetValue), linkedPortion);
}

// Has no Enabled test of its own, unlike the float version: in the frame path BaseAnyValue::Lerp
// has already made it.
bool MaterialColor::LerpSubInternal(float portion) {
    if (sqrDistance(_property.lastValue, targetValue) < kArrived && defaultSet) return false;
    _property.lastValue = MbMath::MoveBy(_property.lastValue, targetValue, portion);
    return true;
}

void MaterialColor::Set(dw::Material* m) {
    // Without a material the colour goes out under the same parameter name as a global, so its
    // reach is wider than one object.
    if (m) _property.SetOn(*m);
    else _property.GlobalValue(_property.lastValue);
}

}  // namespace util::LinkedLerp
