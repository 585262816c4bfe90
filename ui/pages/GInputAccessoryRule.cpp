// GInputAccessoryRule: the offered paper sources.
#include "ui/pages/GInputAccessoryRule.h"

#include "common/InstalledOptions.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "winnt40/GUISession.h"

// Reads the stored list 0x40000048 back as source ids, one per child, taken from the child's key.
// The ids are appended to what `sources` already holds, so callers pass an empty vector.
bool GInputAccessoryRule::StoredSources(GUISession& session, std::vector<std::uint16_t>* sources) {
  const GBaseObject* stored = session.FindUIStateItem(vel::key::kOfferedSources);
  if (stored == nullptr) {
    return false;
  }
  // The callback answers true for each child, so the walk goes over every entry.
  vel::ForEachChild(stored, [sources](GBaseObject* child) {
    sources->push_back(static_cast<std::uint16_t>(child->GetKey()));
    return true;
  });
  return true;
}

std::vector<std::uint16_t> GInputAccessoryRule::OfferedSources() {
  const RWCString accessory = Text(vel::key::kInputAccessory);
  const bool envelope_feeder = Value(vel::key::kEnvelopeFeeder) == 1;
  // The printer's sources, as copied into the UI state with the current source selected.
  GAttributeList sources;
  (void)Settings().SetEnumSelection(vel::key::kPaperSources, Value(vel::key::kTraySelection));
  if (session_->GetUIState().GetEnumIds(vel::key::kPaperSources, &sources) == 0) {
    return {};
  }
  std::vector<std::uint16_t> offered;
  for (const std::uint32_t source : sources) {
    const auto id = static_cast<std::uint16_t>(source);
    // A source that SourceRemoved reports for the current input accessory and Envelope Feeder
    // value is dropped. The others keep the printer's order.
    if (!vel::installed::SourceRemoved(id, accessory, envelope_feeder)) {
      offered.push_back(id);
    }
  }
  return offered;
}

void GInputAccessoryRule::Evaluate(const GAttributeList& /*changed*/, std::int32_t /*force*/) {
  // Without the printer's list there is nothing to narrow: an empty list would offer no source.
  if (session_->GetConfiguration().Find(vel::key::kPaperSources) == nullptr) {
    return;
  }
  const std::vector<std::uint16_t> offered = OfferedSources();
  std::vector<std::uint16_t> kept;
  // When the stored list already equals the offered one, nothing is written and no change is
  // announced.
  if (StoredSources(*session_, &kept) && kept == offered) {
    return;
  }
  GBaseObject* stored = session_->FindUIStateItem(vel::key::kOfferedSources);
  GAttributeList keys(offered.begin(), offered.end());
  // First pass: the group is added, then looked up again so that the new attribute can be
  // announced.
  if (stored == nullptr) {
    (void)session_->GetUIState().AddGroup(vel::key::kOfferedSources, keys);
    stored = session_->FindUIStateItem(vel::key::kOfferedSources);
    if (GAttribute* added = stored != nullptr ? stored->AsAttribute() : nullptr) {
      session_->AnnounceChange(*added, {});
    }
    return;
  }
  // The old list is announced and then replaced. The replacement holds one GValueAttribute per
  // offered source, keyed by the source id with value 0, which is the form StoredSources reads
  // back.
  if (GAttribute* previous = stored->AsAttribute()) {
    session_->AnnounceChange(*previous, {});
  }
  GState replacement(vel::key::kOfferedSources);
  for (const std::uint32_t key : keys) {
    replacement.Add(new GValueAttribute(0, key));
  }
  session_->ApplyToUIState(replacement);
}
