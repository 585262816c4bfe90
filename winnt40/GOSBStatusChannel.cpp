// The status agent's exchange and the handlers that read its answers into the configuration.
#include "winnt40/GOSBStatusChannel.h"

#include <cstdio>
#include <string>

#include "common/SettingsAccess.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBin.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/text.h"
#include "platform/win32/winspool.h"
#include "winnt40/GOSBProvider.h"

namespace {

// Exchanges values with the status agent through the printer's printer data and copies its answers
// into a printer configuration. Write finds the device group and walks it twice through Dispatch,
// which routes each attribute by class and key to a handler and walks other composites. In the
// request pass handlers write placeholders: a single blank for text, kNotAnswered for numbers,
// empty bytes. The channel then sets OrbdbUpdateRequest and sends the start and update requests.
// In the answer pass handlers read what the agent wrote and update the configuration, ignoring
// values still at their placeholder. configuration_ and match_model_, set by Write, are shared by
// all handlers.
constexpr ACCESS_MASK kAgentAccess = 0xF000C;
// The answer pass ignores a number still equal to this placeholder, so its attribute keeps its old
// value.
constexpr std::uint32_t kNotAnswered = 6400;
// IsBlank recognises exactly this one-character string as "not answered".
constexpr char16_t kBlank[] = u" ";
constexpr DWORD kNumberType = 4;  // REG_DWORD
constexpr DWORD kTextType = 1;    // REG_SZ
constexpr DWORD kBytesType = 3;   // REG_BINARY
constexpr DWORD kMoreData = 234;
constexpr LPARAM kRequestStart = 6;
constexpr LPARAM kRequestUpdate = 1;
// For example a range of 1 to 1000 is cut to 1 to 256.
constexpr std::int32_t kRangeLimit = 256;  // the most names of one range the store asks for

// "PHD%d-MODEL" and the others with the number put in.
std::u16string Numbered(const char* pattern, std::int32_t n) {
  // The pattern is expanded in narrow characters and each byte widened, so Numbered("PHD%d-MODEL",
  // 2) gives u"PHD2-MODEL".
  char text[64];
  std::snprintf(text, sizeof(text), pattern, n);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Only a single space counts; an empty string or two spaces do not.
bool IsBlank(const RWWString& text) { return text.Length() == 1 && text.Data()[0] == u' '; }

// The agent's wide text in code page 1252, as the configuration's strings hold it.
RWCString Narrow1252(const RWWString& wide) {
  if (wide.Length() == 0) {
    return RWCString();
  }
  const int count = static_cast<int>(wide.Length());
  // The first call only measures, and the explicit count keeps any terminator out of the result.
  const int size = WideCharToMultiByte(1252, 0, wide.Data(), count, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    return RWCString();
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(1252, 0, wide.Data(), count, bytes.data(), size, nullptr, nullptr);
  return RWCString(bytes.data(), bytes.size());
}

bool ContainsIgnoringCase(const RWCString& text, const RWCString& part) {
  // An empty part matches nothing, so a device with an empty name is never found among the
  // reported models.
  if (part.Length() == 0) {
    return false;
  }
  // Both sides are lowered before the substring search, so a reported model "ABC Finisher X"
  // contains a device named "finisher".
  return ToLower(text).Index(ToLower(part).Data()) != RW_NPOS;
}

template <typename Visit>
void ForEachChild(GBaseObject* group, const Visit& visit) {
  // The wrapper always continues, so every child is visited.
  vel::settings::ForEachChild(group, [&](GBaseObject* child) {
    visit(child);
    return true;
  });
}

// Depth-first search for an object of that key and class.
GBaseObject* FindTyped(GBaseObject* in, std::uint32_t key, RWClassID id, int depth = 0) {
  // The depth limit of 32 ends the search in a tree nested too deeply.
  if (in == nullptr || depth > 32) {
    return nullptr;
  }
  if (in->GetKey() == key && in->IsA() == id) {
    return in;
  }
  GBaseObject* found = nullptr;
  vel::settings::ForEachChild(in, [&](GBaseObject* child) {
    found = FindTyped(child, key, id, depth + 1);
    // Returning false stops the walk at the first match.
    return found == nullptr;
  });
  return found;
}

// Any answer other than the placeholder becomes 1.
std::uint32_t FlagWhenAnswered(std::uint32_t) { return 1; }
// For example 65536 becomes 64, and anything below 1024 becomes 0.
std::uint32_t Megabytes(std::uint32_t kilobytes) { return kilobytes >> 10; }
// Only modes 3, 4 and 5 give 1.
std::uint32_t ReplicaFlag(std::uint32_t mode) { return mode >= 3 && mode < 6 ? 1 : 0; }

// The option a device-memory record selects, 0 for none.
std::uint16_t MemoryOption(const std::vector<std::uint8_t>& record) {
  // The record needs at least 3 bytes with a first byte of 1, and only its second byte selects the
  // option; any other second byte gives 0.
  if (record.size() < 3 || record[0] != 1) {
    return 0;
  }
  switch (record[1]) {
    case 1:
      return 4;
    case 2:
      return 3;
    case 3:
      return 5;
    case 4:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

GOSBStatusChannel::GOSBStatusChannel(GOSBProvider* provider, GDeviceSession* session)
    : GStatusChannel(provider, session, session != nullptr ? session->GetPrinterName() : RWWString()),
      provider_(provider) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, kAgentAccess};
  // A failed open leaves printer_ null, and the destructor then skips ClosePrinter.
  if (OpenPrinterW(PrinterName().Data(), &printer_, &defaults) == FALSE) {
    printer_ = nullptr;
  }
  // The agent's name is written and the update flag cleared before any request is made.
  SetText(u"RegistryAgentName", RWWString(u"ORBAG"));
  SetNumber(u"OrbdbUpdateRequest", 0);
  RWWString model;
  if (GetText(u"MODEL_NAME", &model)) {
    model_copy_ = model;
  }
}

GOSBStatusChannel::~GOSBStatusChannel() {
  if (printer_ != nullptr) {
    ClosePrinter(printer_);
  }
}

std::uint16_t GOSBStatusChannel::Write(GBaseObject* configuration, std::int32_t match_model) {
  configuration_ = configuration;
  match_model_ = match_model;
  // Without a device group the channel answers kNoUpdate and sends nothing to the agent.
  GBaseObject* model_group =
      FindTyped(configuration_, vel::key::kDeviceGroup, vel::classid::kGAttributeComposite);
  if (model_group == nullptr) {
    return kNoUpdate;
  }
  std::uint16_t status = Dispatch(model_group, Mode::kRequest);
  // Only kDone or kNoHandler from the request pass go on; any other status stops before the agent
  // is asked.
  if (status != kDone && status != kNoHandler) {
    return status;
  }
  // The chain short-circuits: the update request is sent only after the flag is set and the start
  // request succeeds.
  const bool exchanged = SetNumber(u"OrbdbUpdateRequest", 1) &&
                         provider_->SendRequest(kRequestStart) &&
                         provider_->SendRequest(kRequestUpdate);
  if (!exchanged) {
    // The flag is cleared again so the agent is not left with a pending request.
    SetNumber(u"OrbdbUpdateRequest", 0);
    return kExchangeFailed;
  }
  answered_ = 1;
  status = Dispatch(model_group, Mode::kAnswer);
  return status;
}

std::uint16_t GOSBStatusChannel::Dispatch(GBaseObject* attribute, Mode mode) {
  if (attribute == nullptr) {
    return kNoHandler;
  }
  const std::uint32_t key = attribute->GetKey();
  const RWClassID id = attribute->IsA();
  if (id == vel::classid::kGAttributeComposite) {
    switch (key) {
      case vel::key::kDeviceGroup:
        return ModelGroup(attribute, mode);
      case vel::key::kPaperHandlingDevices:
        return PaperHandlingDevices(attribute, mode);
      case vel::key::kMediaNames:
        return MediaNames(attribute, mode);
      default:
        return WalkChildren(attribute, mode);
    }
  }
  // The memory range is only read by the handlers, so here it counts as handled and does not turn
  // into kNoHandler.
  if (id == vel::classid::kGRangeAttribute && key == vel::key::kDeviceMemory) {
    return kDone;
  }
  if (id == vel::classid::kGValueAttribute) {
    switch (key) {
      case vel::key::kDeviceDuplexPath:
        return ValueAnswer(attribute, u"prtMediaPathType2", mode, &FlagWhenAnswered);
      case vel::key::kDeviceMemorySize:
        return ValueAnswer(attribute, u"hrMemorySize", mode, &Megabytes);
      case vel::key::kDeviceCollates:
        return ValueAnswer(attribute, u"CPYX_MODE", mode, &ReplicaFlag);
      case vel::key::kDeviceDiskCount:
        return Disks(attribute, mode);
      default:
        break;
    }
  }
  return kNoHandler;
}

std::uint16_t GOSBStatusChannel::WalkChildren(GBaseObject* group, Mode mode) {
  // Any status other than kDone or kNoHandler wins, the last one seen: children answering kDone,
  // kNoUpdate, kNoHandler give kNoUpdate, while kDone, kNoHandler give kNoHandler.
  std::uint16_t last = kDone;
  bool unhandled = false;
  ForEachChild(group, [&](GBaseObject* child) {
    const std::uint16_t status = Dispatch(child, mode);
    if (status == kNoHandler) {
      unhandled = true;
    } else if (status != kDone) {
      last = status;
    }
  });
  if (last != kDone) {
    return last;
  }
  return unhandled ? kNoHandler : kDone;
}

std::uint16_t GOSBStatusChannel::ModelGroup(GBaseObject* group, Mode mode) {
  if (mode == Mode::kRequest) {
    // The blank written here is what the answer pass uses to tell whether the agent reported a
    // model.
    if (!SetText(u"MODEL_NAME", RWWString(kBlank))) {
      return kNoUpdate;
    }
    const std::uint16_t status = WalkChildren(group, mode);
    // Unhandled children do not fail the model group.
    return status == kNoHandler ? kDone : status;
  }
  std::uint16_t status = kNoUpdate;
  RWWString model;
  if (GetText(u"MODEL_NAME", &model) && !IsBlank(model)) {
    const RWCString narrow = Narrow1252(model);
    // With match_model_ 0 any model is accepted; otherwise it must equal one of the accepted names
    // exactly, case included.
    bool accepted = match_model_ == 0;
    if (!accepted) {
      GBaseObject* names = configuration_ != nullptr
                               ? configuration_->FindByKey(vel::key::kAcceptedModels)
                               : nullptr;
      vel::settings::ForEachChild(names, [&](GBaseObject* child) {
        if (child->IsA() == vel::classid::kGStringAttribute &&
            static_cast<GStringAttribute*>(child)->GetValue() == narrow) {
          accepted = true;
        }
        // The walk stops at the first accepted name.
        return !accepted;
      });
    }
    if (accepted) {
      auto* reported = dynamic_cast<GStringAttribute*>(
          configuration_->FindByKey(vel::key::kReportedModel));
      if (reported != nullptr) {
        reported->SetValue(narrow);
      } else {
        configuration_->Add(new GStringAttribute(narrow, vel::key::kReportedModel));
      }
      // The children's answers are read only for an accepted model; otherwise status stays
      // kNoUpdate.
      status = WalkChildren(group, mode);
      if (status == kNoHandler) {
        status = kDone;
      }
    }
  }
  // The result stands beside the detected values in the model group, where the hand-over to the
  // settings reads it (the document part's device settings further on hold a 313 of their own).
  const std::uint16_t result = status == kDone ? 2 : 1;
  if (auto* value = static_cast<GValueAttribute*>(
          FindTyped(group, vel::key::kStatusAgentAvailable, vel::classid::kGValueAttribute))) {
    value->SetValue(result);
  } else if (auto* composite = dynamic_cast<GAttributeComposite*>(group)) {
    composite->Add(new GValueAttribute(result, vel::key::kStatusAgentAvailable));
  }
  return status;
}

std::uint16_t GOSBStatusChannel::ValueAnswer(GBaseObject* attribute, const char16_t* name,
                                             Mode mode,
                                             std::uint32_t (*convert)(std::uint32_t answer)) {
  if (mode == Mode::kRequest) {
    return SetNumber(name, kNotAnswered) ? kDone : kNoUpdate;
  }
  std::uint32_t answer = 0;
  // A missing value, one of another type or size, or one still at the placeholder leaves the
  // attribute unchanged; converted values are cut to 16 bits.
  if (GetNumber(name, &answer) && answer != kNotAnswered) {
    static_cast<GValueAttribute*>(attribute)->SetValue(
        static_cast<std::uint16_t>(convert(answer)));
  }
  return kDone;
}

std::uint16_t GOSBStatusChannel::Disks(GBaseObject* attribute, Mode mode) {
  std::int32_t first = 0;
  std::int32_t last = -1;
  // A missing range gives 0 to -1, so both loops run zero times.
  Range(vel::key::kDiskRange, &first, &last);
  if (mode == Mode::kRequest) {
    for (std::int32_t n = first; n <= last; ++n) {
      if (!SetNumber(Numbered("hrDiskStorageMedia%d", n).c_str(), kNotAnswered)) {
        return kNoUpdate;
      }
    }
    return kDone;
  }
  std::uint16_t disks = 0;
  for (std::int32_t n = first; n <= last; ++n) {
    std::uint32_t kind = 0;
    // A disk counts only when its answer is exactly 3, and the count is stored even when it is 0.
    if (GetNumber(Numbered("hrDiskStorageMedia%d", n).c_str(), &kind) && kind == 3) {
      ++disks;
    }
  }
  static_cast<GValueAttribute*>(attribute)->SetValue(disks);
  return kDone;
}

std::uint16_t GOSBStatusChannel::MediaNames(GBaseObject* group, Mode mode) {
  std::int32_t first = 0;
  std::int32_t last = -1;
  Range(vel::key::kMediaNames, &first, &last);
  if (mode == Mode::kRequest) {
    for (std::int32_t n = first; n <= last; ++n) {
      if (!SetText(Numbered("MEDIA%d-NAME", n).c_str(), RWWString(kBlank))) {
        return kNoUpdate;
      }
    }
    return kDone;
  }
  // The list is rebuilt, so each non-blank reported name becomes a string attribute with key 0, in
  // range order.
  group->Clear();
  for (std::int32_t n = first; n <= last; ++n) {
    RWWString name;
    if (GetText(Numbered("MEDIA%d-NAME", n).c_str(), &name) && !IsBlank(name)) {
      group->Add(new GStringAttribute(Narrow1252(name), 0));
    }
  }
  return kDone;
}

std::uint16_t GOSBStatusChannel::PaperHandlingDevices(GBaseObject* group, Mode mode) {
  std::int32_t first = 0;
  std::int32_t last = -1;
  Range(vel::key::kPaperDeviceRange, &first, &last);
  std::int32_t first_output = 0;
  std::int32_t last_output = -1;
  Range(vel::key::kOutputNameRange, &first_output, &last_output);
  if (mode == Mode::kRequest) {
    for (std::int32_t n = first; n <= last; ++n) {
      if (!SetText(Numbered("PHD%d-MODEL", n).c_str(), RWWString(kBlank)) ||
          !SetBytes(Numbered("PHD%d-DEVICE-MEMORY", n).c_str(), {})) {
        return kNoUpdate;
      }
    }
    for (std::int32_t n = first_output; n <= last_output; ++n) {
      if (!SetText(Numbered("prtOutputName%d", n).c_str(), RWWString(kBlank))) {
        return kNoUpdate;
      }
    }
    return kDone;
  }

  struct Reported {
    RWCString model;
    std::vector<std::uint8_t> memory;
  };
  std::vector<Reported> reported;
  for (std::int32_t n = first; n <= last; ++n) {
    RWWString model;
    // Only numbers whose model was replaced by something other than the blank are recorded, each
    // with its memory record.
    if (GetText(Numbered("PHD%d-MODEL", n).c_str(), &model) && !IsBlank(model)) {
      Reported entry{Narrow1252(model), {}};
      GetBytes(Numbered("PHD%d-DEVICE-MEMORY", n).c_str(), &entry.memory);
      reported.push_back(std::move(entry));
    }
  }

  std::vector<GPaperHandlingDevice*> outputs;
  ForEachChild(group, [&](GBaseObject* child) {
    if (child->IsA() != vel::classid::kGPaperHandlingDevice) {
      return;
    }
    auto* device = static_cast<GPaperHandlingDevice*>(child);
    // Only optional devices are marked, and a device counts as installed when any reported model
    // contains its name, ignoring case; the first such model wins.
    if (device->IsOptional() == 0) {
      return;
    }
    RWCString name;
    device->GetName(name);
    const Reported* naming = nullptr;
    for (const Reported& entry : reported) {
      if (ContainsIgnoringCase(entry.model, name)) {
        naming = &entry;
        break;
      }
    }
    device->SetInstalled(naming != nullptr ? 1 : 0);
    // For installed devices of type 1 the memory record chooses the option, falling back to option
    // 0, and these devices are kept in walk order for bin naming.
    if (naming != nullptr && device->GetDeviceType() == 1) {
      const std::uint16_t option = MemoryOption(naming->memory);
      if (option != 0 && device->HasOption(option)) {
        device->SelectOption(option);
      } else {
        device->SelectOption(0);
      }
      outputs.push_back(device);
    }
  });

  std::vector<RWCString> names;
  for (std::int32_t n = first_output; n <= last_output; ++n) {
    RWWString name;
    // If any output name cannot be read, no bin is renamed, though the installed flags above are
    // already set.
    if (!GetText(Numbered("prtOutputName%d", n).c_str(), &name)) {
      return kDone;
    }
    names.push_back(Narrow1252(name));
  }
  // One position runs across all kept devices: devices with 2 and 3 bins take names 0 to 1 and 2
  // to 4.
  std::size_t position = 0;
  for (GPaperHandlingDevice* device : outputs) {
    GBaseObject* bins = device->GetOption(device->GetSelectedOption());
    vel::settings::ForEachChild(bins, [&](GBaseObject* child) {
      if (child->IsA() == vel::classid::kGBin && position < names.size()) {
        // An empty or blank name leaves its bin unchanged but still uses up its position.
        if (names[position].Length() != 0 && names[position] != " ") {
          static_cast<GBin*>(child)->SetName(names[position].Data());
        }
        ++position;
      }
      return true;
    });
  }
  return kDone;
}

bool GOSBStatusChannel::Range(std::uint32_t key, std::int32_t* first, std::int32_t* last) const {
  const auto* range = static_cast<const GRangeAttribute*>(
      FindTyped(configuration_, key, vel::classid::kGRangeAttribute));
  // A missing range reports no numbers, so callers' loops from 0 to -1 do nothing.
  if (range == nullptr) {
    *first = 0;
    *last = -1;
    return false;
  }
  *first = range->GetMin();
  // A range is a handful of device numbers; a damaged one must not make the store ask thousands.
  *last = std::min<std::int32_t>(range->GetMax(), range->GetMin() + kRangeLimit - 1);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Printer data

bool GOSBStatusChannel::SetNumber(const char16_t* name, std::uint32_t value) {
  // The number is stored little-endian, so 0x12345678 becomes the bytes 78 56 34 12.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return SetPrinterDataW(printer_, name, kNumberType, bytes, 4) == ERROR_SUCCESS;
}

bool GOSBStatusChannel::SetText(const char16_t* name, const RWWString& value) {
  // The text is stored as little-endian UTF-16 without a terminator, so an empty string writes
  // zero bytes.
  std::vector<BYTE> bytes(2 * value.Length());
  for (std::size_t i = 0; i < value.Length(); ++i) {
    bytes[2 * i] = static_cast<BYTE>(value.Data()[i]);
    bytes[2 * i + 1] = static_cast<BYTE>(value.Data()[i] >> 8);
  }
  return SetPrinterDataW(printer_, name, kTextType, bytes.data(),
                         static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool GOSBStatusChannel::SetBytes(const char16_t* name, const std::vector<std::uint8_t>& value) {
  return SetPrinterDataW(printer_, name, kBytesType, value.data(),
                         static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

bool GOSBStatusChannel::GetNumber(const char16_t* name, std::uint32_t* value) {
  DWORD type = 0;
  DWORD needed = 0;
  BYTE bytes[4] = {};
  // Only a number-typed value of exactly 4 bytes is accepted.
  if (GetPrinterDataW(printer_, name, &type, bytes, sizeof(bytes), &needed) != ERROR_SUCCESS ||
      type != kNumberType || needed != 4) {
    return false;
  }
  *value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

bool GOSBStatusChannel::GetText(const char16_t* name, RWWString* value) {
  DWORD type = 0;
  DWORD needed = 0;
  // A probe without a buffer gives the size; a zero-length text value reads as an empty string.
  const DWORD probe = GetPrinterDataW(printer_, name, &type, nullptr, 0, &needed);
  if (probe == ERROR_SUCCESS && needed == 0 && type == kTextType) {
    *value = RWWString();
    return true;
  }
  // Any other probe result than kMoreData with the text type means the value is absent or of
  // another type.
  if (probe != kMoreData || type != kTextType) {
    return false;
  }
  std::vector<BYTE> bytes(needed);
  DWORD size = 0;
  if (GetPrinterDataW(printer_, name, &type, bytes.data(), needed, &size) != ERROR_SUCCESS ||
      type != kTextType || size > needed) {
    return false;
  }
  RWWString text;
  // Characters are rebuilt two bytes at a time until the first NUL; an odd last byte is dropped.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const auto c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (c == 0) {
      break;
    }
    text.Append(c);
  }
  *value = text;
  return true;
}

bool GOSBStatusChannel::GetBytes(const char16_t* name, std::vector<std::uint8_t>* value) {
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD probe = GetPrinterDataW(printer_, name, &type, nullptr, 0, &needed);
  // As for text, a zero-length binary value reads as an empty record.
  if (probe == ERROR_SUCCESS && needed == 0 && type == kBytesType) {
    value->clear();
    return true;
  }
  if (probe != kMoreData || type != kBytesType) {
    return false;
  }
  std::vector<BYTE> bytes(needed);
  DWORD size = 0;
  if (GetPrinterDataW(printer_, name, &type, bytes.data(), needed, &size) != ERROR_SUCCESS ||
      type != kBytesType || size > needed) {
    return false;
  }
  // The buffer is cut to the size the second call reported.
  bytes.resize(size);
  *value = std::move(bytes);
  return true;
}
