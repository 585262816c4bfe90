// GDocumentSettings: the driver's DEVMODE record (common/DevModeLayout.h) and the conversions
// between its public fields and the document-settings composite, which the record's private part
// keeps as a portable-format persistence stream. Both modules build it: the UI module to show and
// apply settings, the render module to read a job's settings.
//
// Class chain: GDevModeBuffer holds the 2884-byte record; GDocumentSettingsBase fills the header
// and adds the conversions and checks that need only the device session; GDocumentSettings adds
// the owner (the driver object) with the spooler forms behind dmFormName and dmPaperSize, and the
// printer's stored record.
//
// Records handed in (by applications, by the spooler) are untrusted. They are read through
// vel::DevModeView: the first 72 bytes (name, spec and driver version, dmSize, dmDriverExtra) must
// be there; a public field whose bytes lie beyond dmSize counts as absent (its dmFields bit clear),
// and nothing is read beyond dmSize + dmDriverExtra.
//
// Document-settings keys: 265 orientation in degrees, 260 device media id, 291 copies, 258 tray,
// 322 and 323 resolution, 294 colour mode (4 monochrome), 253 duplex, 292 collate; 296 in the job
// options (364), the back ends' colour switch (0 colour, 1 or absent grey), follows dmColor.
// Printer configuration keys: 205 allowed orientations, 206 resolution groups, 199 copies range,
// 203 duplex range, 231 the device collates, 339 the colour flag.
#pragma once

#include <cstdint>
#include <string>

#include "common/DevModeLayout.h"
#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

class GAttributeComposite;
class GDeviceSession;
class GDriverObject;
class RWCollectable;

namespace vel {

struct SpoolerForm;

// A bounded view of a record from outside the driver.
class DevModeView {
 public:
  // `record` must hold at least devmode::kFixedPrefix bytes; the view then trusts at most
  // dmSize + dmDriverExtra of them.
  explicit DevModeView(const DEVMODEW* record);

  bool IsNull() const { return bytes_ == nullptr; }
  std::uint16_t SpecVersion() const { return spec_version_; }
  std::uint16_t DriverVersion() const { return driver_version_; }
  std::uint16_t Size() const { return size_; }
  std::uint16_t DriverExtra() const { return driver_extra_; }
  std::uint32_t TotalSize() const { return static_cast<std::uint32_t>(size_) + driver_extra_; }
  // dmFields with the bits of fields beyond dmSize cleared (0 when dmFields itself is beyond).
  std::uint32_t Fields() const { return fields_; }
  bool Has(std::uint32_t bit) const { return (fields_ & bit) != 0; }
  // A 16-bit public field (0 when it lies beyond dmSize).
  std::int16_t Short(std::uint32_t offset) const;
  // A 32-bit word of the private part (0 when it lies beyond the record).
  std::uint32_t Word(std::uint32_t offset) const;
  // A public name of 32 wide characters, up to its first NUL (empty beyond dmSize).
  RWWString Name(std::uint32_t offset) const;
  // `length` bytes at `offset`, or null when they are not all inside the record.
  const std::uint8_t* Bytes(std::uint32_t offset, std::uint32_t length) const;

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::uint16_t spec_version_ = 0;
  std::uint16_t driver_version_ = 0;
  std::uint16_t size_ = 0;
  std::uint16_t driver_extra_ = 0;
  std::uint32_t fields_ = 0;
};

}  // namespace vel

namespace vel::devmode {

// The names of the public fields whose dmFields bits are set, as a person knows them ("copies,
// resolution"), for telling what a record asked for that the one rule of each field replaced.
std::string FieldNames(std::uint32_t fields);

}  // namespace vel::devmode

// The record's storage.
class GDevModeBuffer {
 public:
  // A zero-filled record of 2884 bytes that this object owns (null when memory is short).
  explicit GDevModeBuffer(GDeviceSession* session);
  // A new record holding the smaller of the source's buffer size and 2884 bytes, the rest zero.
  GDevModeBuffer(const GDevModeBuffer& other);
  GDevModeBuffer& operator=(const GDevModeBuffer&) = delete;
  virtual ~GDevModeBuffer();

 protected:
  GDeviceSession* session_;
  std::uint8_t* record_ = nullptr;
  bool owns_record_ = false;
  std::uint32_t buffer_size_ = 0;
  std::int32_t loaded_ = 0;
};

class GDocumentSettingsBase : public GDevModeBuffer {
 public:
  // Fills the header: total size 2884, header size 80, the words 4 and 46.
  explicit GDocumentSettingsBase(GDeviceSession* session);
  GDocumentSettingsBase(const GDocumentSettingsBase& other) = default;
  ~GDocumentSettingsBase() override;

  // The device name from the session's printer name and the model name from its driver name,
  // each written only where it differs.
  virtual void SetNames();
  // The whole record into `target` (2884 bytes): 0 for null, else 1.
  virtual std::int32_t CopyOut(DEVMODEW* target);
  // Merges an incoming record (MergePublic), then takes its blob when it is of this format, holds
  // it whole and restores to a settings composite (an empty or damaged blob leaves this record's
  // own); never its tail. 0 for null, else 1.
  virtual std::int32_t CopyIn(const DEVMODEW* incoming);
  // The whole record of another settings object: 1, or 0 for null.
  virtual std::int32_t CopyFrom(const GDocumentSettingsBase* other);
  // The composite into the public fields and the blob. The blob is written into a scratch buffer
  // and taken only when the whole stream fitted; otherwise the previous blob stays and the answer
  // is 0.
  virtual std::int32_t StoreSettings(GAttributeComposite* settings);
  // One object into the 16-byte tail (kept only when it fits): 1 or 0.
  virtual std::int32_t StoreTailObject(const RWCollectable* object);
  virtual void SettingsToPublic(const GAttributeComposite* settings, DEVMODEW* record);
  // The flagged public fields of `record` into `settings`: 1, or 0 without settings or record.
  virtual std::int32_t PublicToSettings(const DEVMODEW* record, GAttributeComposite* settings);
  virtual RWWString GetDeviceName();
  virtual RWWString GetModelName();
  virtual std::int32_t IsAvailable();
  // The 2884-byte record.
  virtual DEVMODEW* GetRecord();
  // The blob as a new composite (owned by the caller) with the public fields merged into it;
  // null when the blob is empty or holds no sound composite.
  virtual GAttributeComposite* RestoreSettings();
  // The tail's object (owned by the caller), or null.
  virtual GAttributeComposite* RestoreTailObject();
  virtual std::uint32_t RecordSize();
  virtual std::uint32_t PublicSize();
  virtual std::uint32_t HeaderSize();
  virtual std::uint32_t BlobFieldSize();
  virtual std::uint32_t TailFieldSize();
  virtual std::uint32_t ExtraLimit();
  virtual std::int32_t GetLoadedFlag();
  // `length` bytes of the record from `offset` into `target`, or from `source` into the record:
  // 1, or 0 when the range is not inside the record.
  virtual std::int32_t CopyBytesOut(std::uint8_t* target, std::uint32_t offset,
                                    std::uint32_t length);
  virtual std::int32_t CopyBytesIn(const std::uint8_t* source, std::uint32_t offset,
                                   std::uint32_t length);
  // The object record into `buffer` through a portable-format memory writer: 1 when the stream
  // stayed good.
  virtual std::int32_t SaveObject(std::uint8_t* buffer, std::uint32_t size,
                                  const RWCollectable* object);
  // One composite record from the bytes (a reader bounded to `size`): the composite, owned by the
  // caller, or null (an object of another class, or what a stream that failed on the way gave, is
  // deleted).
  virtual GAttributeComposite* RestoreObject(const std::uint8_t* buffer, std::uint32_t size);
  // The public part into `target`: 0 for null, else 1.
  virtual std::int32_t CopyPublicOut(DEVMODEW* target);
  // Merges the public fields of an incoming record; *size gets its dmSize + dmDriverExtra. 1 when
  // the record is of this driver's format (its private part may be taken).
  virtual std::int32_t MergePublic(const DEVMODEW* incoming, std::uint32_t* size);
  // The public part of an incoming record, as far as its dmSize reaches: 0 for null, else 1.
  virtual std::int32_t CopyPublicIn(const DEVMODEW* incoming);
  virtual void FixCollate();
  virtual std::uint16_t SpecVersion();
  virtual std::uint16_t DriverVersion();
  // 1 when the record is valid; *bad_fields (when given) collects the dmFields bits of the
  // failing fields. After the first failure the later checks run only when check_all is 1.
  // `settings` (may be null) are the printer's: two-sided printing needs their duplex unit.
  virtual std::int32_t Validate(GAttributeComposite* settings, const DEVMODEW* record,
                                std::int32_t check_all, std::uint32_t* bad_fields);
  virtual void SetDefaults();
  // The field merges: 1 when the incoming value was taken.
  virtual std::int32_t MergeOrientation(const vel::DevModeView& incoming);
  virtual std::int32_t MergePrintQuality(const vel::DevModeView& incoming);
  virtual std::int32_t MergePaperSize(const vel::DevModeView& incoming);
  virtual std::int32_t MergeDefaultSource(const vel::DevModeView& incoming);
  virtual std::int32_t MergeCopies(const vel::DevModeView& incoming);
  virtual std::int32_t MergeColor(const vel::DevModeView& incoming);
  virtual std::int32_t MergeDuplex(const vel::DevModeView& incoming);
  virtual std::int32_t MergeCollate(const vel::DevModeView& incoming);
  virtual std::int32_t MergeFormName(const vel::DevModeView& incoming);
  // x and y of the resolution group that the class -4..-1 names (the last group found standing in
  // for missing ones): 1, or 0 for any other value.
  virtual std::int32_t ResolutionFromQualityClass(std::int16_t quality, std::int16_t* x,
                                                  std::int16_t* y);
  // The 1-based position of the spooler form of that name (compared ignoring case) when it fits
  // the device at the resolution and rotation: 1, else 0.
  virtual std::int32_t FindFormIndex(const RWWString& name, std::uint16_t* index, std::int16_t x,
                                     std::int16_t y, std::int32_t rotation);
  // FindFormIndex for the record's form name, resolution and orientation.
  virtual std::int32_t FindFormForRecord(const vel::DevModeView& record, std::uint16_t* index);
  // Takes the printer's stored record when it is of this format: 1, else 0.
  virtual std::int32_t LoadPrinterDefault(HANDLE printer);
  // 1 when the record is of this driver's format and size.
  virtual std::int32_t MatchesRecord(const DEVMODEW* record);

  // The one rule of each public field, for every record that is read (the printer's stored
  // default when it is taken, an application's record before it is merged or checked): a value
  // that its field cannot hold is replaced where it stands, by the nearest valid value (copies
  // within the printer's range) or by the default (portrait, colour, one side, collation off; a
  // resolution that is neither a class nor a pair the printer has loses its flags, so that the
  // settings keep their own). A positive x resolution without a y one is the pair (x, x). Only the
  // fields inside the record's dmSize and `length` are judged; a paper, tray or accessory the
  // printer does not have is not this rule's (the check refuses it). Answers the dmFields bits of
  // the fields replaced.
  std::uint32_t SettleFields(std::uint8_t* record, std::size_t length);
  // The fields SettleFields replaced in what this object read: the stored default it took and
  // the records merged into it since.
  std::uint32_t SettledFields() const { return settled_; }
  // True when the paper id names a custom form (not built in) of that width and length in tenths
  // of a millimetre, within one tenth. Without the spooler's forms: false.
  virtual bool MatchesCustomForm(std::uint16_t paper_id, std::int16_t width, std::int16_t length) {
    (void)paper_id, (void)width, (void)length;
    return false;
  }

 protected:
  DEVMODEW& Public() { return *reinterpret_cast<DEVMODEW*>(record_); }
  std::uint32_t ReadWord(std::uint32_t offset) const;
  void WriteWord(std::uint32_t offset, std::uint32_t value);
  // The resolution and rotation at which this record's paper is tested.
  void RecordResolution(std::int16_t* x, std::int16_t* y);
  std::int32_t RecordRotation();
  // The value of a document setting or printer attribute (false when missing).
  bool ReadSetting(const GAttributeComposite* settings, std::uint32_t key, std::int32_t* value);
  bool ReadPrinterAttribute(std::uint32_t key, std::int32_t* value);
  // 1 when the printer's range attribute `key` exists and contains `value`.
  bool PrinterRangeContains(std::uint32_t key, std::int32_t value);
  void WriteSetting(GAttributeComposite* settings, std::uint32_t key, std::int32_t value);
  // The field merges of MergePublic, from a record already settled.
  void MergeSettledPublic(const vel::DevModeView& in);

  std::uint32_t settled_ = 0;
};

// A custom paper (a spooler form that is not built in) also fills dmPaperWidth and dmPaperLength
// with the form's size in tenths of a millimetre (DM_PAPERWIDTH | DM_PAPERLENGTH); other papers
// leave them 0 and their bits clear.
class GDocumentSettings : public GDocumentSettingsBase {
 public:
  // With a printer handle the printer's stored record is taken when it is sound; otherwise the
  // defaults are built.
  GDocumentSettings(GDriverObject* owner, HANDLE printer);
  GDocumentSettings(const GDocumentSettings& other) = default;
  ~GDocumentSettings() override;

  GDriverObject* Owner() const { return owner_; }

  // Each of these reads the spooler's form list at most once.
  std::int32_t CopyIn(const DEVMODEW* incoming) override;
  std::int32_t StoreSettings(GAttributeComposite* settings) override;
  GAttributeComposite* RestoreSettings() override;
  std::int32_t MergePublic(const DEVMODEW* incoming, std::uint32_t* size) override;
  std::int32_t Validate(GAttributeComposite* settings, const DEVMODEW* record,
                        std::int32_t check_all, std::uint32_t* bad_fields) override;
  void SettingsToPublic(const GAttributeComposite* settings, DEVMODEW* record) override;
  std::int32_t PublicToSettings(const DEVMODEW* record, GAttributeComposite* settings) override;
  std::int32_t MergeFormName(const vel::DevModeView& incoming) override;
  std::int32_t FindFormIndex(const RWWString& name, std::uint16_t* index, std::int16_t x,
                             std::int16_t y, std::int32_t rotation) override;
  std::int32_t LoadPrinterDefault(HANDLE printer) override;
  bool MatchesCustomForm(std::uint16_t paper_id, std::int16_t width,
                         std::int16_t length) override;

 private:
  // The form of a paper id when it is a custom one (not built in) whose size the public fields
  // can carry.
  bool CustomForm(std::uint16_t paper_id, vel::SpoolerForm* form);

  GDriverObject* owner_;
};
