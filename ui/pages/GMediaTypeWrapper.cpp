// GMediaTypeWrapper: the paper-type combo box and its binding.
#include "ui/pages/GMediaTypeWrapper.h"

#include <memory>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GIterator.h"
#include "framework/core/GStringAttribute.h"
#include "platform/win32/text.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"
#include "winnt40/PageUtilities.h"

namespace {

// The fixed types by display string id, from IDS_MEDIA_TYPE_BASE ("automatic" is the empty
// name).
constexpr std::string_view kFixedNames[] = {"",          "Plain",  "Preprinted", "Letterhead",
                                            "Transparency", "Prepunched", "Labels", "Bond",
                                            "Recycled",  "Color",  "Card Stock", "Rough"};
// Twelve entries, so the fixed display ids run from IDS_MEDIA_TYPE_BASE to IDS_MEDIA_TYPE_BASE +
// 11.
constexpr std::uint32_t kFixedCount = sizeof(kFixedNames) / sizeof(kFixedNames[0]);

// The view spans Length() bytes of the RWCString's data.
std::string_view View(const RWCString& text) {
  return std::string_view(text.Data(), text.Length());
}

}  // namespace

GMediaTypeBinding::GMediaTypeBinding(GUISession* session) : GBinding(session) {}

GMediaTypeBinding::~GMediaTypeBinding() {
  // The binding owns the iterator that ResetNames creates.
  delete names_;
}

bool GMediaTypeBinding::FixedName(std::uint32_t string_id, std::string_view* name) {
  // For example, IDS_MEDIA_TYPE_BASE + 3 gives "Letterhead". Any id outside the twelve, such as a
  // user type's data, returns false and leaves *name untouched.
  if (string_id < IDS_MEDIA_TYPE_BASE || string_id >= IDS_MEDIA_TYPE_BASE + kFixedCount) {
    return false;
  }
  *name = kFixedNames[string_id - IDS_MEDIA_TYPE_BASE];
  return true;
}

std::uint32_t GMediaTypeBinding::FixedStringId(std::string_view name) {
  // Linear search over the fixed names. The empty stored name matches entry 0 ("automatic"), and
  // any other unknown name returns 0.
  for (std::uint32_t i = 0; i < kFixedCount; ++i) {
    if (kFixedNames[i] == name) {
      return IDS_MEDIA_TYPE_BASE + i;
    }
  }
  return 0;
}

std::uint32_t GMediaTypeBinding::EditedKey() {
  // A UI-state value of 0, or no value at all, selects the first-page key.
  const std::uint16_t page_set = session_->GetUIState().ValueOr(vel::key::kPaperTabPageSet, 0);
  return page_set != 0 ? vel::key::kLaterPagesMediaType : vel::key::kFirstPageMediaType;
}

std::u16string GMediaTypeBinding::GetText() {
  const RWCString stored = session_->GetSettings().GetString(EditedKey());
  const std::uint32_t id = FixedStringId(View(stored));
  // A fixed name is shown by its localized resource text. A user type is shown as its stored name,
  // widened from ANSI.
  if (id != 0) {
    return vel::LoadResourceString(id);
  }
  return vel::platform::WidenAnsi(View(stored));
}

void GMediaTypeBinding::SetText(std::u16string_view text, std::uint32_t data) {
  std::string_view fixed;
  // The entry's data decides what is stored: a fixed id stores the fixed name whatever the shown
  // text is, and any other data stores the shown text narrowed to ANSI.
  const std::string name =
      FixedName(data, &fixed) ? std::string(fixed) : vel::platform::NarrowAnsi(text);
  GSettingsRef settings = session_->GetSettings();
  if (EditedKey() == vel::key::kFirstPageMediaType) {
    (void)settings.SetString(vel::key::kFirstPageMediaType, name);
    // While the later-pages tray is off, the later pages follow the first page's type.
    if (settings.ValueOr(vel::key::kUseLaterPagesTray, 0) == 0) {
      (void)settings.SetString(vel::key::kLaterPagesMediaType, name);
    }
    return;
  }
  (void)settings.SetString(vel::key::kLaterPagesMediaType, name);
}

bool GMediaTypeBinding::HasChanged() {
  const GSettingsRef settings = session_->GetSettings();
  // The page-set key is watched because switching it changes which key GetText reads.
  for (const std::uint32_t key :
       {vel::key::kPaperTabPageSet, vel::key::kFirstPageMediaType, vel::key::kLaterPagesMediaType,
        vel::key::kUseLaterPagesTray, vel::key::kMediaNames}) {
    if (settings.HasChanged(key)) {
      return true;
    }
  }
  return false;
}

bool GMediaTypeBinding::ResetNames() {
  // The previous iterator is freed first. names_ stays null when the session has no media names or
  // they give no iterator.
  delete names_;
  names_ = nullptr;
  GBaseObject* names = session_->GetMediaNames();
  names_ = names != nullptr ? names->CreateIterator() : nullptr;
  return names_ != nullptr;
}

bool GMediaTypeBinding::NextName(std::u16string* name) {
  // Entries that are not string attributes are skipped and take no data number.
  while (names_ != nullptr && names_->Advance() != 0) {
    const GBaseObject* entry = names_->Current();
    if (entry != nullptr && entry->IsKindOf(GStringAttribute::ClassId())) {
      *name = vel::platform::WidenAnsi(View(static_cast<const GStringAttribute*>(entry)->GetValue()));
      return true;
    }
  }
  return false;
}

GMediaTypeWrapper::GMediaTypeWrapper(const GItemEntry* table, GMediaTypeBinding* binding)
    : GWrapper(table, binding) {}

void GMediaTypeWrapper::InitControls() {
  combo_.Attach(window_, static_cast<std::uint16_t>(GetItemId(0)));
  Fill();
}

void GMediaTypeWrapper::Fill() {
  combo_.ResetContent();
  // A fixed entry whose resource text is empty is left out; each added fixed entry keeps its
  // string id as data.
  for (std::uint32_t id = IDS_MEDIA_TYPE_BASE; id < IDS_MEDIA_TYPE_BASE + kFixedCount; ++id) {
    const std::u16string text = vel::LoadResourceString(id);
    if (!text.empty()) {
      (void)combo_.AddItem(text, id);
    }
  }
  // User types get data kFirstUserType, kFirstUserType + 1, ... in iteration order. SetText stores
  // a user type by its text, not by this number.
  std::uint32_t data = GMediaTypeBinding::kFirstUserType;
  std::u16string name;
  if (TypeBinding()->ResetNames()) {
    while (TypeBinding()->NextName(&name)) {
      (void)combo_.AddItem(name, data++);
    }
  }
  (void)combo_.SelectByText(TypeBinding()->GetText());
}

std::int32_t GMediaTypeWrapper::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ReadOnSelectionChange(message, wparam, lparam);
}

void GMediaTypeWrapper::Display(std::int32_t force) {
  // Unless forced, the combo is refilled only after a pending change of one of the watched keys.
  if (force == 0 && !TypeBinding()->HasChanged()) {
    return;
  }
  Fill();
}

void GMediaTypeWrapper::Read() {
  const std::uint32_t data = combo_.GetSelectedData();
  // With nothing selected, nothing is stored.
  if (data == vel::ListControl::kNone) {
    return;
  }
  // Both text and data are passed, because SetText chooses fixed names by their data and user
  // types by their text.
  TypeBinding()->SetText(combo_.GetSelectedText(), data);
}

void GMediaTypeWrapper::UpdateState() {
  SetState(Binding()->GetState());
}
