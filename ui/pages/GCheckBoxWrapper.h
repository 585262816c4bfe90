// The two-state check boxes that bind one numeric setting each: a checked box writes one value,
// an unchecked box another, and the box shows checked for one stored value.
//
//   wrapper / binding                   item  key  checked  unchecked  shown checked at
//   GTrueTypeBitmapsWrapper             3021  293  1        0          1
//   GScalePatternsWrapper               9015  277  1        0          1
//   GOptimizeForSpeedWrapper            9016  303  2        1          2 (unavailable while 0)
//   GEnvelopeFeederWrapper              7022  275  1        0          1
//   GReplicorEnabledWrapper             7024  310  1        0          1 (292 follows 310)
//   GDuplexUnitWrapper                  7023  308  1        0          1
//   GPrinterHardDiskWrapper        7045, 7046  239  1        0          1 (307 follows 239)
//   GFontDimmWrapper                    7047  317  1        0          1 (only with slot 237 = 1)
#pragma once

#include <cstddef>
#include <cstdint>

#include "winnt40/GAttributeBinding.h"
#include "winnt40/GWrapper.h"

class GCheckBoxBinding : public GAttributeBinding {
 public:
  GCheckBoxBinding(GUISession* session, std::uint32_t key, std::uint16_t checked,
                   std::uint16_t unchecked)
      : GAttributeBinding(session, key), checked_(checked), unchecked_(unchecked) {}

  // The box's state written as the checked or unchecked value.
  virtual void SetChecked(bool checked) { (void)SetValue(checked ? checked_ : unchecked_); }
  virtual bool IsChecked() { return GetValue() == checked_; }

 protected:
  std::uint16_t checked_;
  std::uint16_t unchecked_;
};

// A check box over a GCheckBoxBinding; the box is the table's entry `box_index`.
class GCheckBoxWrapper : public GWrapper {
 public:
  GCheckBoxWrapper(const GItemEntry* table, GCheckBoxBinding* binding, std::size_t box_index = 0)
      : GWrapper(table, binding), box_index_(box_index) {}

  // BN_CLICKED of the box: Read and answer 1; anything else 0.
  std::int32_t HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Display(std::int32_t force) override;
  void Read() override;
  void UpdateState() override;

 protected:
  GCheckBoxBinding* Box() const { return static_cast<GCheckBoxBinding*>(Binding()); }
  int BoxId() const { return static_cast<int>(GetItemId(box_index_)); }

  std::size_t box_index_;
};

class GTrueTypeBitmapsBinding : public GCheckBoxBinding {
 public:
  explicit GTrueTypeBitmapsBinding(GUISession* session);
};
class GTrueTypeBitmapsWrapper : public GCheckBoxWrapper {
 public:
  GTrueTypeBitmapsWrapper(const GItemEntry* table, GTrueTypeBitmapsBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

class GScalePatternsBinding : public GCheckBoxBinding {
 public:
  explicit GScalePatternsBinding(GUISession* session);
};
class GScalePatternsWrapper : public GCheckBoxWrapper {
 public:
  GScalePatternsWrapper(const GItemEntry* table, GScalePatternsBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

// 303 lives in the banding group (300); without a value (0) the box is unavailable and nothing
// is written.
class GOptimizeForSpeedBinding : public GCheckBoxBinding {
 public:
  explicit GOptimizeForSpeedBinding(GUISession* session);
  std::int32_t GetState() override;
  void SetChecked(bool checked) override;
};
class GOptimizeForSpeedWrapper : public GCheckBoxWrapper {
 public:
  GOptimizeForSpeedWrapper(const GItemEntry* table, GOptimizeForSpeedBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

class GEnvelopeFeederBinding : public GCheckBoxBinding {
 public:
  explicit GEnvelopeFeederBinding(GUISession* session);
};
class GEnvelopeFeederWrapper : public GCheckBoxWrapper {
 public:
  GEnvelopeFeederWrapper(const GItemEntry* table, GEnvelopeFeederBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

// The document's Replicor mode (292) follows the printer's (310).
class GReplicorEnabledBinding : public GCheckBoxBinding {
 public:
  explicit GReplicorEnabledBinding(GUISession* session);
  void SetChecked(bool checked) override;
};
class GReplicorEnabledWrapper : public GCheckBoxWrapper {
 public:
  GReplicorEnabledWrapper(const GItemEntry* table, GReplicorEnabledBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

class GDuplexUnitBinding : public GCheckBoxBinding {
 public:
  explicit GDuplexUnitBinding(GUISession* session);
};
class GDuplexUnitWrapper : public GCheckBoxWrapper {
 public:
  GDuplexUnitWrapper(const GItemEntry* table, GDuplexUnitBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
};

// Installing or removing the disk first moves the driver work space (307) to its default for
// the new state: 1157 with a disk, 414 without.
class GPrinterHardDiskBinding : public GCheckBoxBinding {
 public:
  static constexpr std::uint16_t kWorkSpaceWithDisk = 1157;
  static constexpr std::uint16_t kWorkSpaceWithoutDisk = 414;

  explicit GPrinterHardDiskBinding(GUISession* session);
  std::int32_t SetValue(std::uint16_t value) override;
  // 307 set from the stored disk state.
  void SetWorkSpaceFromDisk();
};
// Items: the "Other Options" frame, then the box.
class GPrinterHardDiskWrapper : public GCheckBoxWrapper {
 public:
  GPrinterHardDiskWrapper(const GItemEntry* table, GPrinterHardDiskBinding* binding)
      : GCheckBoxWrapper(table, binding, 1) {}
};

// Hidden unless the configuration has the font DIMM slot (237 = 1); a hidden box is neither
// shown nor read.
class GFontDimmBinding : public GCheckBoxBinding {
 public:
  explicit GFontDimmBinding(GUISession* session);
  std::int32_t GetState() override;
};
class GFontDimmWrapper : public GCheckBoxWrapper {
 public:
  GFontDimmWrapper(const GItemEntry* table, GFontDimmBinding* binding)
      : GCheckBoxWrapper(table, binding) {}
  void Display(std::int32_t force) override;
  void Read() override;
};
