// GWatermarkListBinding: the watermark model that the Effects tab's watermark controls and the
// Watermark Details dialog share.
//
// Settings: 382 (first page only: 0 off, 1 on, 2 no watermark), 383 (the selected name, empty for
// none) and the list 378, a composite of watermark records (composites) found by their names
// (384). A record holds its text (385), face (386) and character set (387), style (388), point
// size (390) with its range (391), angle (393: 1 diagonal, 0 horizontal), 396, and the shading as
// one gray level in 398, 399 and 400.
//
// One editing record per sheet, kept in the session's slot 0x4000005D: the list's capacity (31),
// the selection state, a use count and the record being edited. The first binding makes it, the
// last one frees it and empties the slot.
//
// Selection states: 0 none selected; 1 a new watermark with its text not yet changed; 2 a new
// watermark with changed text; 3 a saved watermark, unchanged; 4 a saved watermark with changes.
//
// The list is restored data: entries that are not composites or carry no name are skipped, and the
// first of two entries of one name is the one found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/pages/WatermarkValues.h"
#include "winnt40/GBinding.h"

class GAttributeComposite;
class GBaseObject;

class GWatermarkListBinding : public GBinding {
 public:
  static constexpr std::uint16_t kNone = 0;
  static constexpr std::uint16_t kNewUnchanged = 1;
  static constexpr std::uint16_t kNewChanged = 2;
  static constexpr std::uint16_t kSaved = 3;
  static constexpr std::uint16_t kSavedChanged = 4;
  static constexpr std::uint16_t kCapacity = 31;
  // Characters of a message text that are read.
  static constexpr std::size_t kTextLimit = 256;

  explicit GWatermarkListBinding(GUISession* session);
  ~GWatermarkListBinding() override;

  // Reloads the selected watermark by the name in 383 (the default list is built first when there
  // is none): state 3 when a watermark of that name exists, else 0 with a fresh record.
  void Refresh();
  std::uint16_t GetSelectionState() const;
  void SetSelectionState(std::uint16_t state);

  // Edits of the record; each turns state 3 into 4. A new text also moves 0 and 1 to 2 and
  // renames the record. The text and the name are kept in the code page of the record's
  // character set (387; framework/core/CharSetText.h): a text that the set cannot hold moves the
  // record to a set that can, and one that no set here holds is refused (false, nothing changed).
  // A font's set (SetCharSet) is taken only when it holds the text and the name.
  bool SetText(const std::u16string& text);
  void SetFont(const std::u16string& face);
  void SetCharSet(std::uint16_t char_set);
  void SetStyle(std::uint16_t style);
  void SetShading(std::uint16_t level);
  void SetSize(std::uint16_t points);
  void SetAngle(std::uint16_t angle);

  // States 1, 2 and 4: the record goes into the list under its name (in state 4 the old record of
  // that name goes first) and is selected; the state becomes 3.
  void Commit();
  // Starts a new watermark: a commit first in states 1, 2 and 4, then state 1 with the text
  // "Untitled" under its generated name.
  void New();
  // Removes the selected watermark (states 3 and 4) and selects none.
  void Remove();
  // " (none)" (or an empty name) selects none (383 empty, 382 = 2); any other name is stored in
  // 383 and 382 = 2 becomes 0. The model is not refreshed.
  void SelectByName(const std::u16string& name);
  // True when a new watermark fits; sets the Feature Tip pair 0x4000004E/0x4000004F. The list has
  // room while it holds fewer than 31 records (the template and a pending new one counted). A
  // sheet that may not store the printer's parts keeps the list only in the record it writes, so
  // there the list is full too when the record could not hold it with a further watermark.
  bool HasRoom();

  // The names of the list's named records, in the list's order.
  std::vector<std::u16string> Names() const;
  bool Exists(const std::u16string& name) const;
  std::u16string SelectedName() const;
  std::u16string NoneText() const;

  // Fields of the edited record (defaults when it lacks them).
  std::u16string Text() const;
  std::u16string Name() const;
  std::u16string Face() const;
  std::uint16_t CharSet() const;
  std::uint16_t Style() const;
  std::uint16_t Size() const;
  std::uint16_t Shading() const;
  std::uint16_t Angle() const;
  // The size range: from 391 of the record, else of the configuration, else 1 to 999.
  void SizeRange(std::int32_t* minimum, std::int32_t* maximum) const;

  // The name a record of this text gets: empty for an empty text; a saved record whose name
  // already comes from this text keeps it; else the text, and " #2", " #3", ... while taken.
  std::u16string GenerateName(const std::u16string& text) const;

  // The list (378), null when the settings have none.
  GBaseObject* List() const;
  // The record of that name in the list (the first of its name), or null.
  GAttributeComposite* FindRecord(const std::u16string& name) const;
  // The edited record (may be null before the first refresh).
  GAttributeComposite* Edited() const;

  // The four default watermarks in a font (its face and character set).
  static std::unique_ptr<GAttributeComposite> BuildDefaultList(const vel::WatermarkFont& font,
                                                               const GBaseObject* size_range);
  // The font of the default list: by the code page of velui's first translation.
  static vel::WatermarkFont DefaultFont();

 private:
  struct Shared;
  void Modified();
  void EnsureList();
  void AnnounceList();
  void SetRecordValue(std::uint32_t key, std::uint16_t value);
  void SetRecordString(std::uint32_t key, const std::u16string& text);
  // True unless the sheet may not store the printer's parts and the settings, with the list after
  // a further "New", would not fit the record.
  bool RecordKeepsAnotherOne() const;

  Shared* shared_ = nullptr;
};
