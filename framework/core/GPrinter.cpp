// GPrinter.
#include "framework/core/GPrinter.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/DocumentChannel.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/StoredFields.h"
#include "framework/output/GKestrix.h"
#include "framework/output/GOutputPort.h"
#include "framework/output/GPJL.h"
#include "framework/output/GPostScript.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GJobAbort.h"
#include "framework/pipeline/GPageCommand.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

bool IsLanguagePeripheral(const GBaseObject* object) {
  return object != nullptr && object->IsKindOf(vel::classid::kGLanguagePeripheral);
}

}  // namespace

VEL_DEFINE_CLASS(GPrinter, GPeripheralComposite)

GPrinter::GPrinter() {
  // Update runs at construction so that the configuration, the shared states and the two child
  // pointers are set up before any command is routed.
  Update(this);
}

GPrinter::GPrinter(std::uint32_t key) : GPeripheralComposite(key) {
  Update(this);
}

GPrinter::GPrinter(const RWCString& name,
                   GState* page_state,
                   GConfiguration* configuration,
                   std::uint32_t key)
    : GPeripheralComposite(name, page_state, configuration, key, 0, kAddOnNone, kNoAddOns) {
  Update(this);
}

// The child pointers are copied as they stand, not looked up again through FindChildren.
GPrinter::GPrinter(const GPrinter& other)
    : GPeripheralComposite(other),
      flag_value_(other.flag_value_),
      pjl_(other.pjl_),
      language_(other.language_) {}

GPrinter& GPrinter::operator=(const GPrinter& other) {
  // An assignment from an object with the same key is skipped entirely: neither the composite
  // part, nor the flag value, nor the child pointers change.
  if (this == &other || !IsDifferentKey(&other)) {
    return *this;
  }
  GPeripheralComposite::operator=(other);
  flag_value_ = other.flag_value_;
  pjl_ = other.pjl_;
  language_ = other.language_;
  return *this;
}

GPrinter::~GPrinter() {
  // The pointers are only cleared here; no child is deleted through them.
  pjl_ = nullptr;
  language_ = nullptr;
}

bool GPrinter::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The class check comes before the cast below, so the static_cast to GPrinter only ever sees an
  // object of this class.
  if (other == nullptr || other->IsA() != IsA()) {
    return false;
  }
  return GPeripheral::IsSameKey(other) &&
         static_cast<const GPrinter*>(other)->flag_value_ == flag_value_;
}

// ---------------------------------------------------------------------------------------------
// Children

void GPrinter::FindChildren() {
  // dynamic_cast gives null both when no child has the key and when the child under it is not a
  // GPeripheral, so every later use of the pointers checks for null.
  pjl_ = dynamic_cast<GPeripheral*>(FindByKey(vel::key::kPJLPeripheral));
  language_ = dynamic_cast<GPeripheral*>(FindByKey(vel::key::kLanguagePeripheral));
}

void GPrinter::ForgetLanguageName(const GBaseObject* child) {
  if (!IsLanguagePeripheral(child)) {
    return;
  }
  // The removed attribute is deleted here; when the job state holds none under that key, the
  // delete is of null and does nothing.
  const auto* peripheral = dynamic_cast<const GPeripheral*>(child);
  GState* job_state = peripheral != nullptr ? peripheral->JobState() : nullptr;
  if (job_state != nullptr) {
    delete job_state->RemoveByKey(vel::key::kLanguageName);
  }
}

void GPrinter::GiveLanguageName(GBaseObject* child) {
  if (!IsLanguagePeripheral(child)) {
    return;
  }
  auto* peripheral = dynamic_cast<GPeripheral*>(child);
  GState* job_state = peripheral != nullptr ? peripheral->JobState() : nullptr;
  if (job_state != nullptr) {
    // On an allocation failure the peripheral simply goes in without its name attribute; the
    // insertion itself still happens.
    auto* name = new (std::nothrow) GStringAttribute(peripheral->GetName(), vel::key::kLanguageName);
    if (name != nullptr) {
      job_state->Add(name);
    }
  }
}

void GPrinter::Add(GBaseObject* object) {
  // The printer added to itself gets no name attribute; the composite's Add still decides what
  // becomes of it.
  if (object != this) {
    GiveLanguageName(object);
  }
  GPeripheralComposite::Add(object);
}

void GPrinter::RemoveChildAt(std::uint32_t index) {
  // An index out of range changes no name but still reaches the composite, which decides how to
  // treat it.
  if (index < Count()) {
    ForgetLanguageName(Children().ChildAt(index));
  }
  GPeripheralComposite::RemoveChildAt(index);
}

bool GPrinter::ReplaceChildAt(std::uint32_t index, const GCountedPtr& child) {
  GBaseObject* stage = child.Get();
  // A rejected replacement (index out of range, null, the printer itself, or not a peripheral)
  // returns false before any name attribute is touched, so the states stay as they were.
  if (index >= Count() || stage == nullptr || stage == this ||
      !stage->IsKindOf(vel::classid::kGPeripheral)) {
    return false;
  }
  GBaseObject* old = Children().ChildAt(index);
  // Putting a child in its own place keeps its name attribute instead of removing and adding it
  // again.
  if (old != stage) {
    ForgetLanguageName(old);
    GiveLanguageName(stage);
  }
  return GPeripheralComposite::ReplaceChildAt(index, child);
}

// A language peripheral loses its name before the composite's removal runs Update, so that the
// rebuilt states no longer carry it: the children share the printer's job state, and the name
// would come back from theirs.
GBaseObject* GPrinter::RemoveObject(const GBaseObject* object) {
  // Only a direct child loses its name; an object that is not among the children goes to the
  // composite untouched.
  for (std::uint32_t i = 0; i < Count(); ++i) {
    if (ChildAt(i) == object) {
      ForgetLanguageName(object);
      break;
    }
  }
  return GPeripheralComposite::RemoveObject(object);
}

GBaseObject* GPrinter::RemoveByKey(std::uint32_t key) {
  // FindByKey may give null or a non-language child; ForgetLanguageName ignores both, and the
  // composite's removal runs either way.
  ForgetLanguageName(FindByKey(key));
  return GPeripheralComposite::RemoveByKey(key);
}

GBaseObject* GPrinter::RemoveByClassId(RWClassID id) {
  ForgetLanguageName(FindByClassId(id));
  return GPeripheralComposite::RemoveByClassId(id);
}

std::uint16_t GPrinter::ReplaceChild(std::uint32_t key, GPeripheral* replacement) {
  if (GState* job_state = JobState()) {
    delete job_state->RemoveByKey(key);
  }
  // The child goes out through this class's RemoveByKey, so a language child loses its name before
  // it is deleted. For example, HandlePostScript with key 101 deletes the old language child, adds
  // the copy under 101, and Update then points language_ at the copy.
  delete RemoveByKey(key);
  ClearGroupCache();
  // A null replacement (a failed copy) leaves the key empty, and the status is still 0.
  if (replacement != nullptr) {
    Add(replacement);
  }
  Update(this);
  return 0;
}

// The copy stands under the key of the child it replaces, where the routing looks for it.
template <typename Peripheral>
std::uint16_t GPrinter::ReplaceChildByCopy(std::uint32_t key, const Peripheral& object) {
  // When the copy cannot be allocated, ReplaceChild still removes and deletes the old child and
  // adds nothing.
  auto* copy = new (std::nothrow) Peripheral(object);
  if (copy != nullptr) {
    copy->SetKey(key);
  }
  return ReplaceChild(key, copy);
}

std::uint16_t GPrinter::HandlePJL(GPJL& object) {
  return ReplaceChildByCopy(vel::key::kPJLPeripheral, object);
}

std::uint16_t GPrinter::HandleKestrix(GKestrix& object) {
  return ReplaceChildByCopy(vel::key::kLanguagePeripheral, object);
}

std::uint16_t GPrinter::HandlePostScript(GPostScript& object) {
  return ReplaceChildByCopy(vel::key::kLanguagePeripheral, object);
}

void GPrinter::Update(GPeripheral* /*changed*/) {
  RebuildConfiguration();
  // The children are looked up after the configuration is rebuilt and before the states are.
  // GPeripheral::Update is called directly, and last, so listeners are told once the states are
  // finished.
  FindChildren();
  (void)RebuildSharedStates();
  GPeripheral::Update(this);
}

bool GPrinter::IsColor() const {
  const RWCString name = GetName();
  const std::string_view text(name.Data(), name.Length());
  constexpr std::string_view kWord = "color";
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Only the name's ASCII capitals are lowered, since the searched word is already lower-case.
  // "Office COLOR 5" matches, "Colour" does not, and an empty name gives false.
  return std::search(text.begin(), text.end(), kWord.begin(), kWord.end(),
                     [&](char a, char b) { return lower(a) == b; }) != text.end();
}

// ---------------------------------------------------------------------------------------------
// Commands

GCommand* GPrinter::ProcessCommand(GCommand* command) {
  // The stage's processing as GPeripheral::ProcessCommand does it, less its hold of the command:
  // a command its caller holds (the reference word is not below 0) stays alive while it is routed.
  // A command nobody holds, a composite, and a disabled printer take the general way.
  if (command == nullptr || !IsEnabled() || command->References() < 0 ||
      command->AsComposite() != nullptr) {
    return GPeripheral::ProcessCommand(command);
  }
  const RWClassID id = command->IsA();
  // A no-op or an error command is returned unchanged, with no merge and no routing, so an error
  // from an earlier stage passes through the printer.
  if (id == vel::classid::kGNoCommand || id == vel::classid::kGErrorCommand) {
    return command;
  }
  std::uint32_t key = 0;
  // Without a bundle the key stays 0, which selects no page-group handling in Route and is what
  // the children's AttachState receives.
  if (GState* bundle = command->GetGraphicBundle()) {
    MergeGraphicBundle(bundle);
    key = bundle->GetKey();
  }
  AttachState(key);
  return Route(command, id, key);
}

void GPrinter::AttachState(std::uint32_t /*key*/) {}

inline void GPrinter::Routed::Answer(GCommand* result) {
  // A child that answers the current command changes nothing.
  if (result == Current()) {
    return;
  }
  // A child that answers with the handled command itself drops any held replacement, so Current
  // falls back to the handled command.
  if (result == handled) {
    other.Reset();
  } else {
    other = result;
  }
}

inline void GPrinter::Pass(GPeripheral* child, bool attach, std::uint32_t key, Routed& routed) {
  if (child == nullptr) {
    return;
  }
  if (attach) {
    child->AttachState(key);
  }
  // Each child processes the current answer, so the second child sees whatever the first one put
  // in place of the command.
  routed.Answer(child->ProcessCommand(routed.Current()));
}

inline void GPrinter::Fail(std::uint16_t status, Routed& routed) {
  GCommand* command = routed.Current();
  // A zero status, no command, or a current answer that is already an error leaves things as they
  // are, so a child's earlier error stays the one reported.
  if (status == 0 || command == nullptr || command->IsA() == vel::classid::kGErrorCommand) {
    return;
  }
  // If the error command cannot be allocated, the failure goes unreported and the current command
  // goes on.
  if (auto* error = new (std::nothrow) GErrorCommand(status, command, 0)) {
    routed.Answer(error);
  }
}

GCommandRef GPrinter::HandleCommand(GCommandRef command) {
  GCommand* handled = command.Get();
  if (handled == nullptr) {
    return command;
  }
  const GState* bundle = handled->GetGraphicBundle();
  GCommand* answer = Route(handled, handled->IsA(), bundle != nullptr ? bundle->GetKey() : 0);
  // An unchanged answer returns the caller's own reference, with no change to any count.
  if (answer == handled) {
    return command;
  }
  // The answer was handed over unheld (as ProcessCommand answers); the handled command goes with
  // `command` unless something else holds it.
  return GCommandRef(answer);
}

GCommand* GPrinter::Route(GCommand* handled, RWClassID id, std::uint32_t key) {
  Routed routed{handled, GCommandRef()};
  switch (id) {
    case vel::classid::kGDocumentStart:
      if (pjl_ != nullptr) {
        // BeginUpdate reaches both children before the printer's own handler and before either
        // child processes the start.
        pjl_->BeginUpdate();
      }
      if (language_ != nullptr) {
        language_->BeginUpdate();
      }
      Fail(HandleDocumentStart(static_cast<GDocumentStart&>(*handled)), routed);
      Pass(pjl_, true, key, routed);
      Pass(language_, true, key, routed);
      break;
    case vel::classid::kGDocumentEnd:
      // At the end the children go first and in reverse order, so both finish with the channel
      // before HandleDocumentEnd ends its job and drops it.
      Pass(language_, true, key, routed);
      Pass(pjl_, true, key, routed);
      Fail(HandleDocumentEnd(static_cast<GDocumentEnd&>(*handled)), routed);
      if (language_ != nullptr) {
        language_->EndUpdate();
      }
      if (pjl_ != nullptr) {
        pjl_->EndUpdate();
      }
      break;
    case vel::classid::kGPageEnd:
      Pass(language_, true, key, routed);
      Pass(pjl_, true, key, routed);
      Fail(HandlePageEnd(static_cast<GPageEnd&>(*handled)), routed);
      break;
    case vel::classid::kGJobAbort:
      // The abort is passed on without attaching any state to the children.
      Pass(language_, false, key, routed);
      Pass(pjl_, false, key, routed);
      Fail(HandleJobAbort(static_cast<GJobAbort&>(*handled)), routed);
      if (language_ != nullptr) {
        language_->EndUpdate();
      }
      if (pjl_ != nullptr) {
        pjl_->EndUpdate();
      }
      break;
    default:
      // Without a language child, any other command comes back as it went in; the PJL child never
      // sees it.
      if (language_ == nullptr) {
        break;
      }
      language_->AttachState(key);
      if (key == vel::key::kPageGroup) {
        // The job state's page group, as the merge of this command's bundle found it.
        if (GState* page_group = InitStates(vel::key::kPageGroup)) {
          page_group->DisableAll();
        }
      }
      routed.Answer(language_->ProcessCommand(routed.Current()));
      break;
  }
  // A replacement is released to the caller unheld; otherwise the handled command itself is
  // returned.
  return routed.other ? routed.other.Release() : handled;
}

std::uint16_t GPrinter::HandleDocumentStart(GDocumentStart& command) {
  // The old channel is dropped before the language check, so a start that fails at once still
  // leaves no channel from the previous document.
  DropOutputChannel();
  // Without a back end nothing could be printed: the job fails at once.
  if (language_ == nullptr) {
    return kOutputNoChannel;
  }
  if (GOutputPort* carried = command.GetOutputChannel()) {
    SetOutputChannel(carried, false);
    // A carried channel is kept as not owned, and its earlier failure is cleared for this
    // document.
    carried->ClearFailure();
  } else {
    GOutputPort* opened = nullptr;
    const std::uint16_t status = vel::OpenDocumentChannel(command, opened);
    // An opened channel is kept, and owned, even when the status is non-zero, so the document end
    // or abort can still drop it; SetInDocument is then never reached.
    if (opened != nullptr) {
      SetOutputChannel(opened, true);
    }
    if (status != 0) {
      return status;
    }
  }
  SetInDocument();
  return 0;
}

std::uint16_t GPrinter::HandleDocumentEnd(GDocumentEnd& /*command*/) {
  std::uint16_t status = 0;
  // Only an owned channel gets a job end, and its status is what this handler returns; a carried
  // channel's job is left alone.
  if (OwnsOutputChannel() && GetOutputChannel() != nullptr) {
    status = GetOutputChannel()->JobEnd();
  }
  // The children are told before DropOutputChannel, because the channel they must forget is read
  // through GetOutputChannel.
  ForgetChannelInChildren();
  DropOutputChannel();
  SetIdle();
  return status;
}

std::uint16_t GPrinter::HandlePageEnd(GPageEnd& /*command*/) {
  GOutputPort* channel = GetOutputChannel();
  return channel == nullptr || channel->IsClosed() ? 1 : 0;
}

std::uint16_t GPrinter::HandleJobAbort(GJobAbort& /*command*/) {
  // Unlike the document end, the printer goes idle before its owned channel is closed.
  SetIdle();
  std::uint16_t status = 0;
  if (OwnsOutputChannel() && GetOutputChannel() != nullptr) {
    status = GetOutputChannel()->Close();
  }
  ForgetChannelInChildren();
  DropOutputChannel();
  return status;
}

void GPrinter::ForgetChannelInChildren() {
  // A child that missed the document end (an earlier stage failed it) would keep the channel.
  for (GPeripheral* child : {pjl_, language_}) {
    if (child != nullptr) {
      child->ForgetOutputChannel(GetOutputChannel());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GPrinter::StoredByteCount() const {
  // The version word and the 4-byte flag value; this must stay in step with Save and Restore.
  return GPeripheralComposite::StoredByteCount() + vel::kClassVersionSize + 4;
}

template <typename Carrier>
void GPrinter::Save(Carrier& carrier) const {
  GPeripheralComposite::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteField(carrier, flag_value_);
}

template <typename Carrier>
void GPrinter::Restore(Carrier& carrier) {
  GPeripheralComposite::RestoreContents(carrier);
  // A bad carrier or another version word leaves the flag value as it was. FindChildren runs in
  // every case, because the composite's restore may have changed the children.
  if (vel::CarrierGood(carrier) && vel::ReadClassVersion(carrier)) {
    (void)vel::ReadField(carrier, flag_value_);
  }
  FindChildren();
}

void GPrinter::ForgetRestoredMembers() {
  GPeripheralComposite::ForgetRestoredMembers();
  // After the composite forgets its restored children, the lookup sets the pointers again, to null
  // where a child is gone.
  FindChildren();
}

void GPrinter::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPrinter::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

void GPrinter::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GPrinter::SaveContents(RWBinaryFile& file) const {
  Save(file);
}
