// GTrayMediaRule: the offered sources, and the type and size checks of the paper source.
#include "ui/pages/GTrayMediaRule.h"

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "resources/ResourceIds.h"
#include "winnt40/GUISession.h"

using vel::rules::IsOneOf;

namespace {

constexpr std::uint16_t kTray1 = 6;
constexpr std::uint16_t kAutomaticSelection = 19;

}  // namespace

void GTrayMediaRule::Reset() {
  ClearState(vel::key::kTrayMediaState);
}

bool GTrayMediaRule::SourceRefusesType(std::uint16_t source, const RWCString& type) {
  using namespace vel::rules;
  if (source == 1 || source == 3) {
    return IsOneOf(type, {kTransparency, kLabels});
  }
  if (source == 5) {
    return type == kTransparency;
  }
  if (source == 13 || source == 20) {
    return IsOneOf(type, {kTransparency, kLabels, kCardStock});
  }
  return false;
}

bool GTrayMediaRule::SourceRefusesSize(std::uint16_t source, std::uint16_t size) {
  switch (source) {
    case 1:
      return !IsOneOf(size, {1, 6, 23, 39});
    case 5:
      return !IsOneOf(size, {8, 13, 14, 15, 16, 41});
    case 6:
    case 18:
    case 19:
      return false;
    default:
      break;
  }
  const RWCString accessory = Text(vel::key::kInputAccessory);
  const auto like_source_3 = [this, size] {
    return !IsOneOf(size, {1, 6, 21, 22, 23, 39}) && session_->GetMediaClass(size) != 2;
  };
  if (source == 3) {
    return like_source_3();
  }
  if (accessory == "X5101" && source == 13) {
    return !IsOneOf(size, {1, 6, 21, 22, 23, 39});
  }
  if (accessory == "X5102" && source == 13) {
    return !IsOneOf(size, {1, 6, 23, 39});
  }
  if (accessory == "X5102" && source == 20) {
    return like_source_3();
  }
  if (accessory == "FEEDSPIRE 4-BIN" || accessory == "FEEDSPIRE 6-BIN") {
    return !IsOneOf(size, {1, 6, 21, 22, 23});
  }
  return false;
}

bool GTrayMediaRule::Offered(std::uint16_t source) const {
  const GBaseObject* list = session_->FindUIStateItem(vel::key::kOfferedSources);
  if (list == nullptr) {
    return true;
  }
  // The group's entries are keyed by the source ids.
  return list->FindByKey(source) != nullptr;
}

void GTrayMediaRule::Evaluate(const GAttributeList& changed, std::int32_t force) {
  using namespace vel::key;
  if (Triggered(changed, force,
                {kInputAccessory, kTraySelection, kLaterPagesTraySelection,
                 kEnvelopeFeeder, kOfferedSources}) &&
      !Offered(Value(kTraySelection))) {
    Set(kTraySelection, kAutomaticSelection);
  }

  // Type: asked when the paper changed, told (and undone) when the tray changed.
  bool shown = false;
  const auto type_refused = [this] {
    const std::uint16_t source = Value(kTraySelection);
    return source != kTray1 && SourceRefusesType(source, Text(kFirstPageMediaType));
  };
  if (Triggered(changed, force, {kFirstPageMediaType, kTraySelection}) && type_refused()) {
    shown = true;
    if (Changed(kTraySelection)) {
      Tell(IDS_TRAY_REFUSES_TYPE);
    } else {
      (void)Ask(IDS_TYPE_NEEDS_TRAY_1);
    }
  }
  if (type_refused()) {
    Set(kTraySelection, kTray1);
    RaiseState(kTrayMediaState, 1);
  }

  if (!Triggered(changed, force,
                 {kPaperId, kTraySelection, kSecondMediaRequest, kSecondMediaPaperId})) {
    return;
  }
  const auto size_refused = [this] {
    const std::uint16_t source = Value(kTraySelection);
    return source != kTray1 && SourceRefusesSize(source, EffectiveSize());
  };
  if (!shown && size_refused()) {
    if (Changed(kTraySelection)) {
      Tell(IDS_TRAY_REFUSES_SIZE);
    } else {
      (void)Ask(IDS_SIZE_NEEDS_TRAY_1);
    }
  }
  if (size_refused()) {
    Set(kTraySelection, kTray1);
    RaiseState(kTrayMediaState, 1);
  }
}
