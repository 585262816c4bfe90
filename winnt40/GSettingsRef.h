// GSettingsRef: the typed handle through which pages, bindings and rules read and write one
// attribute composite of a sheet: the settings being edited, the UI-state group inside them, or
// the printer configuration (read only). Keys are found depth first in the composite (an
// attribute group or the configuration).
//
// Every writer answers 0 on a read-only handle and for a missing key, except in the UI-state
// group, where a missing key is created with the value written (announcing nothing). An equal
// value answers 1 and changes nothing. Otherwise the session records the attribute as it was
// (GUISession::AnnounceChange), a new attribute of the same key takes its place, and the answer
// is 1.
//
// Wide texts are kept as narrow string attributes in code page 1252.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rw/RWCString.h"
#include "winnt40/GAttributeList.h"

class GAttribute;
class GBaseObject;
class GUISession;

class GSettingsRef {
 public:
  GSettingsRef() = default;
  GSettingsRef(GBaseObject* composite, GUISession* session, std::int32_t read_only)
      : composite_(composite), session_(session), read_only_(read_only) {}

  // A 16-bit value attribute (or the current value of a range attribute).
  std::int32_t SetValue(std::uint32_t key, std::uint16_t value);
  std::int32_t SetString(std::uint32_t key, std::string_view text);
  std::int32_t SetWideString(std::uint32_t key, std::u16string_view text);

  // The value under the key: 1, or out 0 and 0 when absent or not a value.
  std::int32_t GetValue(std::uint32_t key, std::uint16_t* out) const;
  // The value, or `absent` when there is none.
  std::uint16_t ValueOr(std::uint32_t key, std::uint16_t absent) const;
  RWCString GetString(std::uint32_t key) const;
  std::u16string GetWideString(std::uint32_t key) const;
  // The four fields of a range attribute (minimum, maximum, step, current value): 1, or 0 with
  // out unchanged when the key holds no range.
  std::int32_t GetRangeMinimum(std::uint32_t key, std::int16_t* out) const;
  std::int32_t GetRangeMaximum(std::uint32_t key, std::int16_t* out) const;
  std::int32_t GetRangeStep(std::uint32_t key, std::int16_t* out) const;
  std::int32_t GetRangeValue(std::uint32_t key, std::int16_t* out) const;

  // Adds a GState under `key` holding a value 0 for each key of the list: 1, or 0.
  std::int32_t AddGroup(std::uint32_t key, const GAttributeList& keys);
  // Adds a value attribute unless the key is present: 1 when added.
  std::int32_t AddValue(std::uint32_t key, std::uint16_t value);

  // Makes the choice `value` current in the enumeration under `key` and announces the change: 1,
  // or 0 (read-only handle, no enumeration, no such choice); the current choice again answers 1
  // and announces nothing. A choice is named by its value (a value attribute), else by its key.
  // Two enumerations have their own handling:
  // - the media pool (189): media are named by paper id; the medium of the settings' orientation
  //   (265) and resolution (322 and 323 of group 249; any without the group) is chosen, else the
  //   first of that paper id;
  // - the paper sources (81) belong to the configuration and are never changed there: a copy of
  //   the configuration's list goes into the session's UI-state group in place of an earlier copy
  //   (announcing nothing, from any handle of the session), with `value` current when the list
  //   holds it (1), else with its first choice current (0). The option rules narrow the copy.
  std::int32_t SetEnumSelection(std::uint32_t key, std::uint16_t value);
  // The ids of the choices of the enumeration under `key`, in its order (as SetEnumSelection
  // names them), appended to `ids`: 1, or 0 when the key holds no enumeration.
  std::int32_t GetEnumIds(std::uint32_t key, GAttributeList* ids) const;
  // A medium for a media id, owned by the caller, or null. Ids 16384 to 17383 are spooler forms
  // and go through the session's form mapping (a medium of the pool of the form's size, else a
  // custom size of the form); other ids are the media pool's (189 of the handle's composite, else
  // of the session's configuration), chosen as SetEnumSelection chooses them, and copied.
  std::unique_ptr<GAttribute> GetMediaItem(std::uint16_t id) const;

  bool Has(std::uint32_t key) const;
  GBaseObject* Find(std::uint32_t key) const;
  // Moves the handle into the child group of that key: 1, or 0 (the handle stays) when absent.
  std::int32_t Descend(std::uint32_t key);
  // True when the session holds a change record for the key.
  bool HasChanged(std::uint32_t key) const;
  // The UI-state group of the session.
  GSettingsRef FindUIStateGroup() const;

  GBaseObject* Composite() const { return composite_; }
  GUISession* Session() const { return session_; }
  bool IsReadOnly() const { return read_only_ != 0; }

 private:
  bool IsUIState() const;
  // The paper sources' own handling of SetEnumSelection.
  std::int32_t SelectPaperSource(std::uint16_t value);
  // Replaces the attribute found under the key by `replacement`, announcing the old one.
  std::int32_t Replace(const GBaseObject& old_attribute, const GBaseObject& replacement);
  template <typename Field>
  std::int32_t RangeField(std::uint32_t key, std::int16_t* out, Field field) const;

  GBaseObject* composite_ = nullptr;
  GUISession* session_ = nullptr;
  std::int32_t read_only_ = 1;
};
