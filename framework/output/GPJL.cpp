// The PJL job envelope.
//
// The job settings, in header order, each a "@PJL SET " line (document group 246 unless noted):
//   247  copies above 1            QTY=<n>
//   240  raw PJL text              appended as it stands (no prefix, no line end)
//   250  resolution enhancement    ELX=OFF|LIGHT|MEDIUM|DARK|ON for 0..4, "ELX=" alone otherwise
//   253  duplex                    DUPLEX=OFF (0); DUPLEX=ON + BINDING=SHORTEDGE (1) / LONGEDGE (2)
//   252  toner saving              TONERSAVE=OFF (0) / ON (1)
//   248  output bin                OUTBIN=<name>, see OutputBinName (configuration 90 decides)
//   278  stapling, non-zero        FINISH=STAPLE
//   251  page protection           PAGEPROTECT=ON (0) / AUTO (other)
//   259  media                     PAPER=<name of its paper id in configuration list 192>
//   287  job retention             HOLD=..., see AppendRetention (282 user name, 284 key)
//   249  resolution group          RESOLUTION=<322, default 600>, BITSPERPIXEL=<324, default 1>
// then, after the children have seen the document start, ENTER LANGUAGE=<job state's 373>.
#include "framework/output/GPJL.h"

#include <memory>
#include <new>
#include <string>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/DocumentChannel.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GIterator.h"
#include "framework/core/GMedia.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GSelectionString.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MAssociationList.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"
#include "framework/core/StringWidth.h"
#include "framework/output/GOutputPort.h"
#include "framework/output/PJLText.h"
#include "framework/output/SettingValues.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GCommandRef.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GJobAbort.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

// Writes one complete line: the PJL prefix, the SET keyword, the text and the line end.
void AppendSet(RWCString& header, const char* text) {
  header.Append(kPJLPrefix);
  header.Append(kPJLSet);
  header.Append(text);
  header.Append(kPJLLineEnd);
}

void AppendSet(RWCString& header, const std::string& text) {
  AppendSet(header, text.c_str());
}

// A "@PJL SET NAME="value"" line.
void AppendQuoted(RWCString& header, const char* name, const RWCString& value) {
  header.Append(kPJLPrefix);
  header.Append(kPJLSet);
  header.Append(name);
  header.Append(kPJLQuote);
  header.Append(value);
  header.Append(kPJLQuote);
  header.Append(kPJLLineEnd);
}

// The first paper-handling device of `devices` that is optional, installed and of type 1 (an
// output accessory whose option the printer reports), or null.
const GPaperHandlingDevice* OptionalOutputDevice(const GBaseObject* devices) {
  // Without a device list or an iterator the answer is null, and OUTBIN then uses the names for no
  // accessory.
  if (devices == nullptr) {
    return nullptr;
  }
  const std::unique_ptr<GIterator> it(devices->CreateIterator());
  if (!it) {
    return nullptr;
  }
  // The first matching device in iteration order wins; any later ones are ignored.
  while (it->Advance() != 0) {
    const auto* device = dynamic_cast<const GPaperHandlingDevice*>(it->Current());
    if (device != nullptr && device->IsOptional() != 0 && device->IsInstalled() != 0 &&
        device->GetDeviceType() == 1) {
      return device;
    }
  }
  return nullptr;
}

// The OUTBIN name of bin `bin`: the optional output accessory, when there is one, renames the
// second and third bins.
std::string OutputBinName(std::uint16_t bin, const GPaperHandlingDevice* accessory) {
  // Without an accessory the option counts as 2. For example, bin 3 gives OPTIONALOUTBIN7 then,
  // and also with an accessory whose option is 2; with option 3 it gives OPTIONALOUTBIN3. Bins
  // above 4 count down by 3, so bin 7 gives OPTIONALOUTBIN4.
  const std::uint16_t option = accessory != nullptr ? accessory->GetSelectedOption() : 2;
  switch (bin) {
    case 1:
      return "UPPER";
    case 2:
      return accessory != nullptr ? "OPTIONALOUTBIN1" : "LOWER";
    case 3:
      return option == 2 ? "OPTIONALOUTBIN7" : "OPTIONALOUTBIN3";
    case 4:
      return "OPTIONALOUTBIN2";
    default:
      return "OPTIONALOUTBIN" + std::to_string(static_cast<int>(bin) - 3);
  }
}

// The text of a string setting when it may stand between quotes and is not empty, else null.
const RWCString* QuotableText(const GBaseObject* object) {
  // Null for a missing, empty or unquotable text, so the caller falls back to its default ("?" for
  // the user, empty for the key).
  const RWCString* text = vel::SettingText(object);
  return text != nullptr && !text->IsNull() && IsPJLQuotable(*text) ? text : nullptr;
}

}  // namespace

VEL_DEFINE_CLASS(GPJL, GPeripheralComposite)

GPJL::GPJL() {
  // The default construction adds the three groups to the page state and the job state, whether or
  // not they are there already.
  AddGroups(false);
}

GPJL::GPJL(std::uint32_t key) : GPeripheralComposite(key) {
  AddGroups(false);
}

GPJL::GPJL(const RWCString& name,
           GState* page_state,
           GConfiguration* configuration,
           std::uint32_t key,
           std::uint32_t add_on_list_key,
           std::int32_t add_on_kind,
           std::int32_t add_on_mode)
    : GPeripheralComposite(name, page_state, configuration, key, add_on_list_key, add_on_kind,
                           add_on_mode) {
  // Only job-state groups that are missing are added here; the page state is left as the composite
  // built it.
  AddGroups(true);
}

GPJL::GPJL(const GPJL& other)
    : GPeripheralComposite(other), media_state_(other.media_state_), job_name_(other.job_name_) {}

GPJL& GPJL::operator=(const GPJL& other) {
  if (this != &other) {
    GPeripheralComposite::operator=(other);
    media_state_ = other.media_state_;
    job_name_ = other.job_name_;
  }
  return *this;
}

GPJL::~GPJL() = default;

GBaseObject* GPJL::DeepCopy() const {
  // The media the copy took over from the copy constructor are cleared, and the copy is given its
  // own deep copy of each medium; null entries are skipped.
  auto* copy = dynamic_cast<GPJL*>(GPeripheralComposite::DeepCopy());
  if (copy == nullptr) {
    return nullptr;
  }
  copy->media_state_.Clear();
  for (std::uint32_t i = 0; i < media_state_.Count(); ++i) {
    if (const GBaseObject* media = media_state_.ChildAt(i)) {
      copy->media_state_.Add(media->DeepCopy());
    }
  }
  return copy;
}

// The three groups are graphics, page and document. With only_missing false, a group the job state
// already has is added a second time.
void GPJL::AddGroups(bool only_missing) {
  static constexpr std::uint32_t kGroups[] = {vel::key::kGraphicsGroup, vel::key::kPageGroup,
                                              vel::key::kDocumentGroup};
  if (!only_missing) {
    if (GState* page_state = PageState()) {
      for (const std::uint32_t key : kGroups) {
        // A group that cannot be allocated is skipped without a status.
        if (auto* group = new (std::nothrow) GState(key)) {
          page_state->Add(group);
        }
      }
    }
  }
  if (GState* job_state = JobState()) {
    for (const std::uint32_t key : kGroups) {
      if (only_missing && job_state->FindByKey(key) != nullptr) {
        continue;
      }
      if (auto* group = new (std::nothrow) GState(key)) {
        job_state->Add(group);
      }
    }
  }
  // Cleared after the groups change, so that no cached group lookup outlives it.
  ClearGroupCache();
}

bool GPJL::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // Equal only for the same class, an equal composite part, equal media states and the same job
  // name.
  if (other == nullptr || other->IsA() != IsA() || !GPeripheralComposite::IsSameKey(other)) {
    return false;
  }
  const auto* pjl = static_cast<const GPJL*>(other);
  return media_state_.IsSameKey(&pjl->media_state_) && job_name_ == pjl->job_name_;
}

std::uint16_t GPJL::Accept(GTypedHandlers& handlers) {
  return handlers.HandlePJL(*this);
}

// ---------------------------------------------------------------------------------------------
// Commands

void GPJL::PassToChildren(GCommand& command) {
  // Held here, so that a child's answer can be let go of without taking the command with it.
  GCommandRef self(&command);
  // Each child is held by a counted pointer for the length of its call, so it cannot go away while
  // handling the command.
  for (std::uint32_t i = 0; i < Count(); ++i) {
    const GCountedPtr held = Children().Children().At(i);
    if (auto* child = static_cast<GPeripheral*>(held.Get())) {
      // Each child's answer, whether the command itself or an error command, is let go at once: a
      // child's failure is not reported to the caller.
      GCommandRef(child->ProcessCommand(&command)).Reset();
    }
  }
  (void)self.Release();
}

GCommand* GPJL::ProcessCommand(GCommand* command) {
  if (command == nullptr) {
    return command;
  }
  // Only document start, document end and job abort are handled; any other command is answered
  // unchanged, and neither the handlers nor the children see it.
  const RWClassID id = command->IsA();
  if (id != vel::classid::kGDocumentStart && id != vel::classid::kGDocumentEnd &&
      id != vel::classid::kGJobAbort) {
    return command;
  }
  GCommandRef held(command);
  const std::uint16_t status = command->Accept(*this);
  // A non-zero status answers an error command in the command's place; when that cannot be
  // allocated, the command itself is answered despite the status.
  if (status != 0) {
    if (auto* error = new (std::nothrow) GErrorCommand(status, command, 0)) {
      held = GCommandRef(error);
    }
  }
  // Release hands the reference held here over to the caller with the answer.
  return held.Release();
}

void GPJL::Update(GPeripheral* /*changed*/) {
  // The changed peripheral is ignored. The configuration and the shared states are rebuilt before
  // the base update is sent out with this stage as the changed one.
  RebuildConfiguration();
  (void)RebuildSharedStates();
  GPeripheral::Update(this);
}

void GPJL::AppendSettings(RWCString& header) {
  GState* settings = InitStates(vel::key::kDocumentGroup);
  GConfiguration* configuration = Configuration();
  std::uint16_t value = 0;

  // Copies are read as signed 16 bits, so 1, 0 or a value above 32767 writes no QTY; for example,
  // 3 gives "QTY=3".
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kDocumentCopies), value) &&
      static_cast<std::int16_t>(value) > 1) {
    AppendSet(header, "QTY=" + std::to_string(static_cast<std::int16_t>(value)));
  }
  // The raw text gets no prefix and no line end of its own, so it has to bring its own line ends.
  if (const RWCString* raw = vel::SettingText(vel::FindSetting(settings, vel::key::kRawPJL))) {
    header.Append(*raw);
  }
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kResolutionEnhancement), value)) {
    static constexpr const char* kLevels[] = {"OFF", "LIGHT", "MEDIUM", "DARK", "ON"};
    // A level outside 0..4 gives "ELX=" with nothing after it; for example, 65535 reads as -1.
    const auto level = static_cast<std::int16_t>(value);
    AppendSet(header, std::string("ELX=") + (level >= 0 && level <= 4 ? kLevels[level] : ""));
  }
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kDuplex), value)) {
    // Duplex values above 2 write no duplex line at all.
    if (value == 0) {
      AppendSet(header, "DUPLEX=OFF");
    } else if (value == 1 || value == 2) {
      AppendSet(header, "DUPLEX=ON");
      AppendSet(header, value == 1 ? "BINDING=SHORTEDGE" : "BINDING=LONGEDGE");
    }
  }
  // Values above 1 write no toner line.
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kTonerSaving), value) &&
      value <= 1) {
    AppendSet(header, value == 0 ? "TONERSAVE=OFF" : "TONERSAVE=ON");
  }
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kOutputBin), value)) {
    const GPaperHandlingDevice* accessory =
        OptionalOutputDevice(vel::FindSetting(configuration, vel::key::kPaperHandlingDevices));
    AppendSet(header, "OUTBIN=" + OutputBinName(value, accessory));
  }
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kStapling), value) &&
      value != 0) {
    AppendSet(header, "FINISH=STAPLE");
  }
  // Any non-zero value writes AUTO.
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kPageProtection), value)) {
    AppendSet(header, value == 0 ? "PAGEPROTECT=ON" : "PAGEPROTECT=AUTO");
  }
  if (const GBaseObject* media = vel::FindSetting(settings, vel::key::kSelectedMedia)) {
    // Paper id 1 is used when the selected-media setting is not a GMedia. Without a name for the
    // id in the configuration's list, no PAPER line is written.
    std::uint16_t paper_id = 1;
    if (media->IsA() == vel::classid::kGMedia) {
      paper_id = static_cast<std::uint16_t>(static_cast<const GMedia*>(media)->GetPaperId());
    }
    auto* names =
        dynamic_cast<MAssociationList*>(vel::FindSetting(configuration, vel::key::kPaperToName));
    const GValueAttribute lookup(paper_id, 0);
    const auto* name = names != nullptr
                           ? dynamic_cast<const GSelectionString*>(names->FindValue(&lookup))
                           : nullptr;
    if (name != nullptr) {
      AppendSet(header, std::string("PAPER=") + name->GetString().Data());
    }
  }
  // The user and key fall back to "?" and an empty text when they are missing or cannot stand
  // between quotes.
  if (vel::ReadSettingValue(vel::FindSetting(settings, vel::key::kJobRetention), value)) {
    const RWCString* user = QuotableText(vel::FindSetting(settings, vel::key::kUserName));
    const RWCString* key = QuotableText(vel::FindSetting(settings, vel::key::kPrivateJobKey));
    const RWCString user_text = user != nullptr ? *user : RWCString("?");
    const RWCString key_text = key != nullptr ? *key : RWCString();
    switch (value) {
      case 1:
        AppendSet(header, "HOLD=ON");
        AppendSet(header, "HOLDTYPE=PUBLIC");
        break;
      case 2:
        AppendSet(header, "HOLD=PROOF");
        break;
      case 3:
        AppendSet(header, "HOLD=STORE");
        break;
      case 4:
        AppendSet(header, "HOLD=ON");
        AppendSet(header, "HOLDTYPE=PRIVATE");
        AppendQuoted(header, "HOLDKEY=", key_text);
        break;
      default:
        AppendSet(header, "HOLD=OFF");
        break;
    }
    // Only the four holding values name the user and the job; any other value writes HOLD=OFF
    // alone.
    if (value >= 1 && value <= 4) {
      AppendQuoted(header, "USERNAME=", user_text);
      // The job's own (checked) name, so that the retained jobs of one user stay apart.
      AppendQuoted(header, "JOBNAME=", job_name_);
    }
  }
  // The media that HandleMedia collected are dropped at each document header.
  media_state_.Clear();
  std::uint16_t resolution = 600;
  std::uint16_t bits = 1;
  // Without the page-start group, the lines read RESOLUTION=600 and BITSPERPIXEL=1. Only the x
  // resolution is used.
  if (const GBaseObject* group = vel::FindSetting(settings, vel::key::kPageStartGroup)) {
    resolution = vel::SettingValueOr(group, vel::key::kResolutionX, resolution);
    bits = vel::SettingValueOr(group, vel::key::kBitsPerPixel, bits);
  }
  AppendSet(header, "RESOLUTION=" + std::to_string(resolution));
  AppendSet(header, "BITSPERPIXEL=" + std::to_string(bits));
}

std::uint16_t GPJL::HandleDocumentStart(GDocumentStart& object) {
  // A channel this stage opened for an earlier job is done with.
  if (OwnsOutputChannel()) {
    DropOutputChannel();
  }
  if (GOutputPort* carried = object.GetOutputChannel()) {
    // A carried channel is held but not owned: the document end lets it go, and this stage never
    // deletes it.
    SetOutputChannel(carried, false);
  } else {
    GOutputPort* opened = nullptr;
    const std::uint16_t status = vel::OpenDocumentChannel(object, opened);
    // An opened channel is stored as owned even when opening reported a status, so the next
    // document start still deletes it.
    if (opened != nullptr) {
      SetOutputChannel(opened, true);
    }
    if (status != 0) {
      return status;
    }
  }
  RWCString narrow;
  (void)NarrowString(object.GetJobName(), narrow);
  // The same quoted-value check as the channel's own framing: a name with a double quote becomes
  // empty, so the JOB and EOJ lines cannot end early.
  job_name_ = PJLQuotedValue(narrow);

  RWCString header;
  header.Append(kPJLUniversalExit);
  header.Append(kPJLPrefix);
  header.Append(kPJLJobName);
  header.Append(job_name_);
  header.Append(kPJLQuote);
  header.Append(kPJLLineEnd);
  // The settings are composed from the document group before the children see the start.
  AppendSettings(header);

  // The language name is read from the job state only after the children have handled the start,
  // so a value a child leaves there is what ENTER LANGUAGE names.
  PassToChildren(object);

  header.Append(kPJLEnterLanguage);
  // Without a job state or a language name, the header ends with ENTER LANGUAGE= and no value.
  if (GState* job_state = JobState()) {
    if (const RWCString* language =
            vel::SettingText(job_state->FindByKey(vel::key::kLanguageName))) {
      header.Append(*language);
    }
  }
  header.Append(kPJLLineEnd);

  GOutputPort* channel = GetOutputChannel();
  std::uint32_t written = 0;
  // The whole header goes out in one write. A failing write answers its status without marking the
  // document as started, so a following abort writes no trailer.
  const std::uint16_t status = channel->WriteString(header, &written);
  if (status != 0) {
    return status;
  }
  (void)channel->IsClosed();
  // Marks the header as written; HandleJobAbort checks this to decide whether a trailer is due.
  SetInDocument();
  return 0;
}

// The same end-of-job text as GOutputPort's own framing end: an EOJ line with the job name, then a
// closing UEL.
RWCString GPJL::Trailer() const {
  RWCString trailer;
  trailer.Append(kPJLUniversalExit);
  trailer.Append(kPJLPrefix);
  trailer.Append(kPJLEndOfJobName);
  trailer.Append(job_name_);
  trailer.Append(kPJLQuote);
  trailer.Append(kPJLLineEnd);
  trailer.Append(kPJLUniversalExit);
  return trailer;
}

std::uint16_t GPJL::HandleDocumentEnd(GDocumentEnd& object) {
  // The children handle the end before the trailer, so anything they write then comes before the
  // end-of-job line.
  SetIdle();
  PassToChildren(object);
  GOutputPort* channel = GetOutputChannel();
  if (channel == nullptr) {
    return kOutputNoChannel;
  }
  std::uint32_t written = 0;
  std::uint16_t status = channel->WriteString(Trailer(), &written);
  // Only an owned channel has its job ended, and only after the trailer was written; JobEnd's
  // status then replaces the write's status.
  if (status == 0 && OwnsOutputChannel()) {
    status = channel->JobEnd();
  }
  // A carried channel is let go even when the trailer failed. An owned channel stays until the
  // next document start.
  if (!OwnsOutputChannel()) {
    // A channel of the command's: done with at the end of its job.
    DropOutputChannel();
  }
  return status;
}

std::uint16_t GPJL::HandleJobAbort(GJobAbort& object) {
  // A job whose header went out is closed as a finished one is: the end-of-job line and the
  // closing UEL return the printer to PJL, so that whatever the language wrote last cannot take
  // the next job's bytes for its own. A channel whose write failed is not written again: its job
  // is already cut, and the device answered that it takes no more.
  const bool header_written = IsInDocument();
  // Idle before the trailer, so a second abort writes no second trailer.
  SetIdle();
  if (GOutputPort* channel = GetOutputChannel();
      header_written && channel != nullptr && !channel->HasFailed()) {
    std::uint32_t written = 0;
    (void)channel->WriteString(Trailer(), &written);
  }
  (void)GPeripheral::HandleJobAbort(object);
  return 0;
}

// Attributes reach this stage without effect, and each answers 0.
std::uint16_t GPJL::HandleValueAttribute(GValueAttribute& /*object*/) {
  return 0;
}

std::uint16_t GPJL::HandleStringAttribute(GStringAttribute& /*object*/) {
  return 0;
}

std::uint16_t GPJL::HandleEnumAttribute(GEnumAttribute& /*object*/) {
  return 0;
}

std::uint16_t GPJL::HandleRangeAttribute(GRangeAttribute& /*object*/) {
  return 0;
}

// The language back ends' own commands are accepted here without effect.
std::uint16_t GPJL::HandleKestrix(GKestrix& /*object*/) {
  return 0;
}

std::uint16_t GPJL::HandlePostScript(GPostScript& /*object*/) {
  return 0;
}

std::uint16_t GPJL::HandleMedia(GMedia& object) {
  // A clone that fails or is not a GMedia is not kept, and the answer is still 0.
  if (auto* copy = dynamic_cast<GMedia*>(object.Clone())) {
    media_state_.Add(copy);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GPJL::StoredByteCount() const {
  // The job name counts 4 bytes plus its length; for example, a 7-character name adds 11 bytes.
  const vel::StoredSizeScope scope(this);
  return GPeripheralComposite::StoredByteCount() + vel::kClassVersionSize +
         RWTotalStoredSize(&media_state_) + 4 + static_cast<std::uint32_t>(job_name_.Length());
}

template <typename Carrier>
void GPJL::Save(Carrier& carrier) const {
  // The field order here (composite part, version word, media state, job name) is the order
  // Restore reads.
  const vel::SaveScope scope(this);
  GPeripheralComposite::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  carrier << static_cast<const RWCollectable*>(&media_state_);
  vel::WriteString(carrier, job_name_);
}

void GPJL::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GPJL::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GPJL::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GPeripheralComposite::RestoreContents(carrier);
  // A bad carrier or an unknown version word stops the restore, leaving the media state and the
  // job name as they were.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  media_state_.Clear();
  RWCollectable* read = carrier >> static_cast<RWCollectable&>(media_state_);
  if (!vel::CarrierGood(carrier)) {
    return;
  }
  // The media state is read into the existing object; getting a different object back means the
  // stream held something else, so the carrier is failed.
  if (read != &media_state_) {
    vel::FailCarrier(carrier);
    return;
  }
  RWCString name;
  // A failed string read leaves the previous job name in place.
  if (!vel::ReadString(carrier, name)) {
    return;
  }
  job_name_ = name;
}

void GPJL::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPJL::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
