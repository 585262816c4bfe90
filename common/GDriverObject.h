// GDriverObject: the per-printer driver object that both modules build on their device session.
// It owns the document settings (the DEVMODE record), keeps the device settings as named parts in
// printer data (one per configuration part, named by the part's decimal key), and ties the
// framework's paper model to the spooler's forms:
//
// - spooler paper ids are 1-based form positions (built-in forms first, in paper-code order);
// - the media id of a custom paper is 16384 + the form's 0-based position, so paper id p of a
//   form that is not built-in is media id p + 16383;
// - the media pool holds the largest (17384, "MaxSize") and smallest (17385, "MinSize") size the
//   printer accepts; a form fits when its size lies between them at the resolution and rotation
//   asked (a built-in form instead when the media mapping list maps its paper id);
// - a form matches a medium when both sides agree within 100 micrometres (the medium's pixels
//   converted with MulDiv(pixels, 25400, dpi)).
//
// What it asks of the spooler goes through the pure operations of the spooler seam below, in the
// platform calls' own shapes: the UI module fills them over the Win32 spooler, the render module
// over the engine (which writes no forms). Printer data goes through the operating-system
// services with this object as the session.
//
// One thread at a time uses a driver object.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/GDeviceSession.h"
#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

class GAttribute;
class GAttributeComposite;
class GCustomMediaSize;
class GDocumentSettings;
class GMedia;

namespace vel {

// One spooler form as the driver object reads it.
struct SpoolerForm {
  RWWString name;
  std::uint32_t flags = 0;  // FORM_USER, FORM_BUILTIN or FORM_PRINTER
  std::int32_t cx = 0;      // micrometres
  std::int32_t cy = 0;
};

// Media ids of the largest and smallest custom size, and the custom-paper range.
inline constexpr std::uint16_t kMaxSizeMediaId = 17384;
inline constexpr std::uint16_t kMinSizeMediaId = 17385;
inline constexpr std::uint16_t kFirstFormMediaId = 16384;
inline constexpr std::uint16_t kLastFormMediaId = 17383;
// Tolerance of a size match, micrometres.
inline constexpr std::int32_t kFormSizeTolerance = 100;

// A medium's extent in micrometres as the device has it at the medium's orientation, width first
// (MulDiv(pixels, 25400, dpi)).
void MediaExtentMicrometres(const GMedia& media, std::int32_t* width, std::int32_t* height);
// The same turned back to portrait when the medium's orientation is 90 or 270.
void MediaSizeMicrometres(const GMedia& media, std::int32_t* width, std::int32_t* height);
// a x b / c rounded to the nearest (0 when c is 0).
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c);
// 1 when the form's size matches (width, height) within the tolerance.
std::int32_t FormMatchesSize(const SpoolerForm& form, std::int32_t width, std::int32_t height);
// 1 when the form matches the medium (MediaSizeMicrometres).
std::int32_t FormMatchesMedia(const SpoolerForm& form, const GMedia& media);

}  // namespace vel

class GDriverObject : public virtual GDeviceSession {
 public:
  GDriverObject();
  ~GDriverObject() override;

  // The settings object (made without a printer handle when Initialise has not run yet; null only
  // when memory is short).
  GDocumentSettings* GetDocumentSettings();
  // Deletes the settings object (the next GetDocumentSettings makes a fresh one).
  void DropDocumentSettings();

  // --- Own operations -------------------------------------------------------------------------
  // A new settings object for the printer handle. Without a stored default record the default
  // configuration is saved with its parts; otherwise kDetectedConfiguration is loaded and applied
  // and the collate fix-up runs. An incoming record is then merged. 1, or 0 when memory is short.
  virtual std::int32_t Initialise(const DEVMODEW* incoming);
  // Saves a deep copy of `settings` (never changing the given composite): list 276 cleared, the
  // UI-state group 283 left out, the attributes applied to the session, the groups 367, 368, 366
  // and 365 found or made and, with store_parts 1, stored as named parts (but settings without a
  // watermark list leave a stored kFurtherSettings as it is; when one part cannot be stored, those
  // stored before it get their earlier values back); the copy then goes into the DEVMODE. A copy
  // that does not fit the blob is written with kFurtherSettings (the watermark list) left empty,
  // its contents then kept only in the printer's named part "366". 1 when the DEVMODE was written
  // and every part store succeeded (store_parts 1), or nothing was left out of the blob
  // (store_parts 0). A list written nowhere (the parts not stored) leaves the record's choice of
  // watermark (383) only when the printer's stored list names it, else none is chosen (383 empty,
  // 382 = 2). When even the reduced copy does not fit, 0 and the blob stays as it was.
  virtual std::int32_t SaveSettings(GAttributeComposite* settings, std::int32_t store_parts);
  // True when the settings, written as SaveSettings writes them, fit the record whole (the
  // watermark list included).
  bool FitsRecord(const GAttributeComposite& settings);
  // The named part "<key>" from printer data (owned by the caller), or null when it is missing,
  // unsound or not a composite.
  virtual GAttributeComposite* LoadNamedPart(std::uint32_t key);
  // Stores the part under its key in decimal: 1 or 0.
  virtual std::int32_t StoreNamedPart(const GAttributeComposite* part);
  // The watermark list (378) of the settings. Settings without one (their record could not hold
  // it) take a copy of the list of the printer's named part "366" into their kFurtherSettings
  // (made, or remade when it is no group); the list then, or null when the printer's part has none
  // either. A list of the settings' own always wins.
  GBaseObject* RestoreWatermarkList(GAttributeComposite* settings);
  // Empties the choice of watermark (383; 382 becomes 2) unless the printer's stored part "366"
  // lists a watermark of that name.
  void DropChoiceMissingFromStoredList(GAttributeComposite& settings);
  // kFurtherSettings of the settings, made (or remade in place of one that is no group) when
  // missing; null only when memory is short.
  static GAttributeComposite* FurtherSettingsOf(GAttributeComposite& settings);
  // True when the printer's data holds a value of the part's name (its contents not read).
  bool HasNamedPart(std::uint32_t key);
  // The stored bytes of the part's value: true when there is one and it was read whole.
  bool StoredPartBytes(std::uint32_t key, std::vector<std::uint8_t>& bytes);
  // Merges an application's record into the settings (GDocumentSettings::CopyIn) as a document
  // may merge: what is installed is the printer's, never the record's. The record's blob carries
  // the device kDetectedConfiguration, kDeviceGroupPart and kDeviceStoredPart of the time it was
  // written; those are replaced by the printer's (its stored named parts, else the parts the
  // settings held before the merge), and the record is written again when any differed, so that the
  // record only chooses among what the printer has. What the settings then ask of accessories that
  // are not installed is taken away (vel::installed::FitToInstalled), and the record written again
  // for that too. 1 when the record was merged, else 0.
  std::int32_t MergeRecord(const DEVMODEW* incoming);
  // Puts the printer's stored kDetectedConfiguration, kDeviceGroupPart and kDeviceStoredPart (the
  // device sheet's) into default settings in place of the configuration's; the next SaveSettings
  // writes them into the record but does not store them again (they are the printer's as stored).
  void TakeStoredParts(GAttributeComposite& defaults);
  virtual HANDLE GetPrinterHandle() = 0;

  // --- Session operations ---------------------------------------------------------------------
  // A deep copy of kDocumentPart of the printer configuration keyed 360, holding a copy of the page
  // state's group 246 (keyed 362, its medium 259 replaced by 260 = the default media id) and of
  // group 256 (keyed 363); then RefreshCustomSizes. Null without kDocumentPart.
  GAttributeComposite* CreateDefaultAttributes() override;
  // A group of the configuration's kDetectedConfiguration, kFurtherSettings and kDeviceGroupPart
  // (copies).
  GAttributeComposite* CreateAttributeGroup() override;
  // 1 when the form of that 1-based paper id exists and fits at the resolution and rotation.
  std::int32_t GetFormRect(std::int32_t rotation, std::int16_t x, std::int16_t y,
                           std::uint16_t paper_id) override;
  // 1 when the printer is a connection (a server name or the network attribute), else 0.
  std::int32_t QueryPrinterInfo(std::uint32_t argument) override;
  // In place, 1 when mapped: a form that is not built-in and fits gives paper id + 16383; a
  // built-in form goes through the media mapping list.
  std::int32_t DeviceMediaIdFromPaperId(std::uint16_t& id) override;
  // In place, 1 when mapped: 16384 and above give id - 16383; below, the mapping list, else the
  // first form that is not built-in and matches the pool's medium of that id by size.
  std::int32_t PaperIdFromDeviceMediaId(std::uint16_t& id) override;
  // Offers each form once to the callback (built-in forms when their paper id is mapped, others
  // when they fit at the settings' resolution and orientation, or the DEVMODE's without
  // settings); an answer other than 1 stops the walk. 1 when the forms could be read.
  std::int32_t MapFormToMedia(FormCallback callback, void* context,
                              GAttributeComposite* settings) override;
  // The restored settings of the DEVMODE (owned by the caller), or null.
  GAttributeComposite* DelegateToOwner() override;

  // --- Forms and custom sizes -----------------------------------------------------------------
  // Stores the size as a user form (an existing form of that name is overwritten only when asked
  // and it is not built-in) and gives it media id 16384 + the form's position: 1 or 0.
  std::int32_t SaveCustomMediaSize(GCustomMediaSize& size, std::int32_t overwrite);
  // Deletes the form of the size's name and collects list 276 of `settings` again: 1 or 0.
  std::int32_t DeleteCustomMediaSize(const GCustomMediaSize& size, GAttributeComposite* settings);
  // Empties list 276 of the settings and fills it at the resolution of group 249 and the
  // orientation 265. 1, or 0 without settings.
  std::int32_t RefreshCustomSizes(GAttributeComposite* settings);
  // Adds a GCustomMediaSize for every form that is not built-in and fits; the number added.
  std::int32_t CollectCustomSizes(GAttributeComposite* list, std::int16_t x, std::int16_t y,
                                  std::int32_t rotation);
  // At the record's resolution and orientation: 1 when a medium of the pool has the form's size,
  // else 2 when it fits as a custom size, else 0 (also for a form that cannot be read).
  std::int32_t ClassifyForm(const RWWString& name);
  // The fit test alone at the record's resolution and orientation.
  std::int32_t FormFitsDevice(const RWWString& name);
  // A new medium (a GMedia or a GCustomMediaSize, owned by the caller) for the media id, or null.
  GAttribute* GetMediaForId(std::uint16_t id, std::int16_t x, std::int16_t y,
                            std::int32_t rotation);
  // Ids 16384 to 17383: ClassifyForm of the form at position id - 16383 (0 without one); any
  // other id: 1 when the media pool holds it, else 0.
  std::int32_t GetMediaClass(std::uint16_t media_id);

  // --- Spooler seam ---------------------------------------------------------------------------
  // The platform calls' shapes: FALSE with 122 and *needed when the buffer is short.
  virtual BOOL SpoolerGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                 DWORD* needed) = 0;
  virtual BOOL SpoolerEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size,
                                DWORD* needed, DWORD* returned) = 0;
  virtual BOOL SpoolerGetForm(HANDLE printer, const char16_t* name, DWORD level, BYTE* buffer,
                              DWORD size, DWORD* needed) = 0;
  virtual BOOL SpoolerAddForm(HANDLE printer, const FORM_INFO_1W& form) = 0;
  virtual BOOL SpoolerSetForm(HANDLE printer, const char16_t* name, const FORM_INFO_1W& form) = 0;
  virtual BOOL SpoolerDeleteForm(HANDLE printer, const char16_t* name) = 0;

  // --- Reading through the seam ---------------------------------------------------------------
  // The forms in spooler order, or null when they cannot be read. The list stays valid until the
  // next call; inside a FormListScope it is read once and shared by every lookup. Only the bytes
  // the spooler reported are read, and names must end inside them.
  const std::vector<vel::SpoolerForm>* Forms();
  // One form by name: true when it could be read.
  bool ReadForm(const RWWString& name, vel::SpoolerForm& form);
  // The level-2 record of the printer behind `printer` into `buffer` (the size protocol: a
  // probe, then the size it reported; false when the second call still fails). The record's
  // pointers point into `buffer`.
  bool ReadPrinterInfo(HANDLE printer, std::vector<std::uint8_t>& buffer);
  // 1 when the form at 1-based `paper_id` fits the device at the resolution and rotation (the
  // first resolution group when x or y is not positive).
  std::int32_t FormFits(const vel::SpoolerForm& form, std::uint16_t paper_id, std::int16_t x,
                        std::int16_t y, std::int32_t rotation);
  // The custom-size fit alone (the limits 17385 and 17384).
  std::int32_t FitsCustomLimits(const vel::SpoolerForm& form, std::int16_t x, std::int16_t y,
                                std::int32_t rotation);
  // Times the forms were enumerated through the seam.
  std::uint32_t FormEnumerations() const { return form_enumerations_; }

  // While one exists, the form list is read at most once.
  class FormListScope {
   public:
    explicit FormListScope(GDriverObject* owner);
    FormListScope(const FormListScope&) = delete;
    FormListScope& operator=(const FormListScope&) = delete;
    ~FormListScope();

   private:
    GDriverObject* owner_;
  };

 protected:
  // The resolution and rotation of the settings' DEVMODE (the first resolution group when the
  // record names none; 90 for landscape, else 0).
  void RecordResolution(std::int16_t* x, std::int16_t* y, std::int32_t* rotation);
  // The resolution (group 249: 322, 323) and orientation (265) of a settings composite, the
  // DEVMODE's where they are missing.
  void SettingsResolution(const GAttributeComposite* settings, std::int16_t* x, std::int16_t* y,
                          std::int32_t* rotation);
  // The first resolution group of the printer (300 x 300 without one).
  void DefaultResolution(std::int16_t* x, std::int16_t* y);
  void ForgetForms();

 private:
  GDocumentSettings* settings_ = nullptr;
  // Parts that the next SaveSettings leaves as the printer stores them (TakeStoredParts).
  std::vector<std::uint32_t> stored_parts_taken_;
  std::uint32_t form_enumerations_ = 0;
  int form_scope_depth_ = 0;
  bool forms_cached_ = false;
  std::vector<vel::SpoolerForm> form_cache_;
};
