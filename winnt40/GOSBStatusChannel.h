// GOSBStatusChannel: one update of a printer's configuration through the status agent. The store
// writes a request value for each object it wants (a DWORD 6400 or a string of one blank mean "not
// answered"), asks the agent through its window to answer, and reads the answers back into the
// configuration:
//
//   key  class  what                       request                     answer
//   228  757    model group                "MODEL_NAME" = " "          model check, then children
//   202  762    -                          -                           -
//   204  763    duplex path                "prtMediaPathType2" = 6400  1 when answered
//   201  763    memory                     "hrMemorySize" = 6400       kilobytes >> 10
//   231  763    replica-device mode        "CPYX_MODE" = 6400          1 for 3, 4 and 5, else 0
//   90   757    paper-handling devices     "PHD%d-MODEL", "PHD%d-DEVICE-MEMORY", "prtOutputName%d"
//   235  757    media names                "MEDIA%d-NAME" = " "        one string attribute each
//   226  763    disks                      "hrDiskStorageMedia%d"      the number answering 3
//
// The numbers n of the "%d" names come from the ranges 232 (devices), 234 (outputs), 235 (media)
// and 236 (disks) of the configuration. Answers are untrusted: every read checks the value's type
// and size.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/GStatusChannel.h"
#include "platform/PlatformTypes.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GAttributeComposite;
class GBaseObject;
class GOSBProvider;

class GOSBStatusChannel : public GStatusChannel {
 public:
  // Statuses of Write.
  static constexpr std::uint16_t kDone = 0;
  static constexpr std::uint16_t kNoUpdate = 1;
  static constexpr std::uint16_t kNoHandler = 6;
  static constexpr std::uint16_t kExchangeFailed = 602;

  // Opens the session's printer and announces the store to the agent.
  GOSBStatusChannel(GOSBProvider* provider, GDeviceSession* session);
  ~GOSBStatusChannel() override;

  std::int32_t IsAnswered() const override { return answered_; }
  // Runs the update of `configuration` (a composite holding 228): 0, 1, 6, 602 or a handler's
  // status.
  std::uint16_t Write(GBaseObject* configuration, std::int32_t match_model) override;

  // The model the agent reported when the channel was made (empty when none).
  const RWWString& ModelCopy() const { return model_copy_; }
  HANDLE PrinterHandle() const { return printer_; }

  enum class Mode { kRequest, kAnswer };
  // Runs the handler of one attribute (a group without one walks its children).
  std::uint16_t Dispatch(GBaseObject* attribute, Mode mode);

 private:
  std::uint16_t WalkChildren(GBaseObject* group, Mode mode);
  std::uint16_t ModelGroup(GBaseObject* group, Mode mode);
  std::uint16_t PaperHandlingDevices(GBaseObject* group, Mode mode);
  std::uint16_t MediaNames(GBaseObject* group, Mode mode);
  std::uint16_t Disks(GBaseObject* attribute, Mode mode);
  std::uint16_t ValueAnswer(GBaseObject* attribute, const char16_t* name, Mode mode,
                            std::uint32_t (*convert)(std::uint32_t answer));

  // The range (first and last n) of key `key` in the configuration: false when missing.
  bool Range(std::uint32_t key, std::int32_t* first, std::int32_t* last) const;

  // Printer data of the exchange.
  bool SetNumber(const char16_t* name, std::uint32_t value);
  bool SetText(const char16_t* name, const RWWString& value);
  bool SetBytes(const char16_t* name, const std::vector<std::uint8_t>& value);
  bool GetNumber(const char16_t* name, std::uint32_t* value);
  bool GetText(const char16_t* name, RWWString* value);
  bool GetBytes(const char16_t* name, std::vector<std::uint8_t>* value);

  GOSBProvider* provider_;
  HANDLE printer_ = nullptr;
  RWWString model_copy_;
  // The configuration under update: an attribute composite or the printer's configuration.
  GBaseObject* configuration_ = nullptr;
  std::int32_t match_model_ = 0;
  std::int32_t answered_ = 0;
};
