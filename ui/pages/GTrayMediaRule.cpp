// GTrayMediaRule: the offered sources, and the type and size checks of the paper source.
#include "ui/pages/GTrayMediaRule.h"

#include "common/InstalledOptions.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "resources/ResourceIds.h"
#include "winnt40/GUISession.h"

using vel::rules::IsOneOf;

namespace {

// kTray1 is the fallback source. CheckSource never counts it as refusing anything, so moving the
// selection here ends a type or size conflict.
constexpr std::uint16_t kTray1 = 6;
constexpr std::uint16_t kAutomaticSelection = vel::installed::kAutomaticSource;

}  // namespace

// Clears this rule's state key, so a later RaiseState starts from nothing.
void GTrayMediaRule::Reset() {
  ClearState(vel::key::kTrayMediaState);
}

// Decided by the source number alone. Only the five sources named in the branches refuse anything;
// every other source returns false for any type.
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

// Sources 1 and 5 accept only their listed sizes, while 6, 18 and 19 accept every size without
// reading the accessory. For example, source 1 with size 6 finds 6 in the list and returns false
// (accepted); source 1 with size 2 returns true (refused).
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
  // Read only after the switch has not answered, because the accessory decides the lists for
  // sources 13 and 20.
  const RWCString accessory = Text(vel::key::kInputAccessory);
  // Like the plain list, but it also accepts any size that the session classes as 2.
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
  // With either of these two accessory names, every source that reaches this line is checked
  // against this list, not just 13 and 20.
  if (accessory == "FEEDSPIRE 4-BIN" || accessory == "FEEDSPIRE 6-BIN") {
    return !IsOneOf(size, {1, 6, 21, 22, 23});
  }
  return false;
}

// When the offered-sources item is absent there is no restriction, and every source counts as
// offered.
bool GTrayMediaRule::Offered(std::uint16_t source) const {
  const GBaseObject* list = session_->FindUIStateItem(vel::key::kOfferedSources);
  if (list == nullptr) {
    return true;
  }
  // The group's entries are keyed by the source ids.
  return list->FindByKey(source) != nullptr;
}

// The refusal test runs twice. The first test decides whether a box goes up; the second runs even
// without `ask`, so a refused paper always ends with the source at kTray1.
template <typename Refuses>
bool GTrayMediaRule::CheckSource(bool ask,
                                 const Refuses& refuses,
                                 std::uint32_t tell_id,
                                 std::uint32_t ask_id) {
  const auto refused = [this, &refuses] {
    const std::uint16_t source = Value(vel::key::kTraySelection);
    return source != kTray1 && refuses(source);
  };
  // Reports only whether a box was shown. Evaluate uses it to keep a second box away in the same
  // pass.
  bool shown = false;
  if (ask && refused()) {
    shown = true;
    // Told (and undone) when the user picked the tray, asked when the paper changed.
    if (Changed(vel::key::kTraySelection)) {
      Tell(tell_id);
    } else {
      (void)Ask(ask_id);
    }
  }
  // Checked again after the message, against the selection as it stands now.
  if (refused()) {
    Set(vel::key::kTraySelection, kTray1);
    RaiseState(vel::key::kTrayMediaState, 1);
  }
  return shown;
}

// The offered checks run first, so the paper tests see a source that is offered. The size test
// asks only when the type test showed no box. One change therefore raises at most one box, though
// both corrections still apply.
void GTrayMediaRule::Evaluate(const GAttributeList& changed, std::int32_t force) {
  using namespace vel::key;
  if (Triggered(changed, force,
                {kInputAccessory, kTraySelection, kLaterPagesTraySelection, kEnvelopeFeeder,
                 kOfferedSources}) &&
      !Offered(Value(kTraySelection))) {
    Set(kTraySelection, kAutomaticSelection);
  }
  // The later pages' source is no different: a tray that is gone feeds no page.
  if (Triggered(changed, force,
                {kInputAccessory, kLaterPagesTraySelection, kEnvelopeFeeder, kOfferedSources}) &&
      !Offered(Value(kLaterPagesTraySelection, kAutomaticSelection))) {
    Set(kLaterPagesTraySelection, kAutomaticSelection);
  }

  // The type question comes first; the size test runs only with its triggers.
  const bool shown = CheckSource(
      Triggered(changed, force, {kFirstPageMediaType, kTraySelection}),
      [this](std::uint16_t source) { return SourceRefusesType(source, Text(kFirstPageMediaType)); },
      IDS_TRAY_REFUSES_TYPE, IDS_TYPE_NEEDS_TRAY_1);
  if (Triggered(changed, force,
                {kPaperId, kTraySelection, kSecondMediaRequest, kSecondMediaPaperId})) {
    (void)CheckSource(
        !shown, [this](std::uint16_t source) { return SourceRefusesSize(source, EffectiveSize()); },
        IDS_TRAY_REFUSES_SIZE, IDS_SIZE_NEEDS_TRAY_1);
  }
}
