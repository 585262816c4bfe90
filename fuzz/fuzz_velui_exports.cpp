// velui's exported functions with what applications hand them, and the status agent's answers,
// from arbitrary bytes. The first byte chooses the path:
//   0  DrvConvertDevMode of a record (the mode from the input)
//   1  DevQueryPrintEx of a record, with the error buffer's size from the input
//   2  DrvDeviceCapabilities of a record (the question from the input)
//   3  DOCUMENTEVENT_CREATEDCPRE, CREATEDCPOST with a record, a page (the watermark prepared from
//      the record's settings) and DELETEDC
//   4  the agent writes printer-data values of any type and size, read in the store's answers
// A record is the input's bytes in a buffer of exactly dmSize + dmDriverExtra bytes (dmSize at
// least the 72 bytes that hold the two size words), as an application would allocate it.
//
// Nothing may crash, read or write outside a buffer, or end the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/MPersistentComposite.h"
#include "fuzz/VeluiFuzzPrinter.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/winspool.h"
#include "rw/RWError.h"
#include "tests/support/FakeStatusAgent.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GOSBProvider.h"
#include "winnt40/GOSBStatusChannel.h"
#include "winnt40/nt40qddi.h"

namespace {

using vel::fuzz::kFuzzPrinter;

class AgentSession : public GUIDeviceSession {
 public:
  AgentSession() : GDeviceSession(kFuzzPrinter, u"vel-laser", u"LPT1:") {}
  GUIDriverInterface* GetUIInterface() override { return nullptr; }
  GAttributeComposite* CreateDefaultAttributes() override { return nullptr; }
  GAttributeComposite* CreateAttributeGroup() override { return nullptr; }
  GPrinterKey* GetPrinterKey() override { return nullptr; }
  GAttributeComposite* DelegateToOwner() override { return nullptr; }
};

struct Host {
  HANDLE printer = nullptr;
};

Host& Setup() {
  static Host host = [] {
    vel::fuzz::InstallFuzzPrinter("fuzz_velui_exports");
    if (LoadLibraryW(u"velui.dll") == nullptr) {
      std::abort();
    }
    Host made;
    std::u16string name = kFuzzPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    OpenPrinterW(name.data(), &made.printer, &defaults);
    return made;
  }();
  return host;
}

std::uint32_t Word(const std::uint8_t* data, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < size; ++i) {
    value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  }
  return value;
}

void AgentAnswers(const std::uint8_t* data, std::size_t size) {
  static const char16_t* const kNames[] = {
      u"MODEL_NAME",     u"prtMediaPathType2",  u"hrMemorySize",        u"CPYX_MODE",
      u"PHD1-MODEL",     u"PHD1-DEVICE-MEMORY", u"PHD2-MODEL",          u"PHD2-DEVICE-MEMORY",
      u"MEDIA1-NAME",    u"MEDIA2-NAME",        u"hrDiskStorageMedia1", u"hrDiskStorageMedia2",
      u"prtOutputName1", u"prtOutputName2",     u"OrbdbUpdateRequest"};
  vel::test::FakeAgentOptions agent;
  agent.printer = kFuzzPrinter;
  // Records of: name index, type, length, bytes.
  std::size_t at = 0;
  while (at + 3 <= size) {
    vel::test::FakeAgentAnswer answer;
    answer.name = kNames[data[at] % (sizeof(kNames) / sizeof(kNames[0]))];
    answer.type = data[at + 1] % 5;
    const std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
    answer.bytes.assign(data + at + 3, data + at + 3 + length);
    agent.answers.push_back(answer);
    at += 3 + length;
  }
  vel::test::StartFakeStatusAgent(agent);
  std::unique_ptr<GConfiguration> configuration(
      vel::data::BuildPrinterConfiguration(vel::data::kDefaultModel));
  AgentSession session;
  GOSBProvider provider;
  std::unique_ptr<GStatusChannel> channel(
      provider.OpenStatusChannel(&session, "ORBAG 1.0", 0x10000, nullptr));
  if (channel != nullptr && configuration != nullptr) {
    (void)channel->Write(configuration.get(), data[0] & 1);
  }
  vel::test::StopFakeStatusAgent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  Host& host = Setup();
  vel::platform::ClearCallLog();
  const std::uint8_t path = data[0] % 5;
  data += 1;
  size -= 1;
  std::u16string name = kFuzzPrinter;
  switch (path) {
    case 0: {
      std::vector<std::uint8_t> input = vel::fuzz::ApplicationRecord(data, size);
      std::vector<std::uint8_t> output(2884, 0);
      LONG needed = static_cast<LONG>(output.size());
      const DWORD mode = size > 4 ? data[4] % 6 : 1;
      DrvConvertDevMode(name.data(), reinterpret_cast<DEVMODEW*>(input.data()),
                        reinterpret_cast<DEVMODEW*>(output.data()), &needed, mode);
      break;
    }
    case 1: {
      std::vector<std::uint8_t> input = vel::fuzz::ApplicationRecord(data, size);
      const DWORD claimed = Word(data + std::min<std::size_t>(size, 8), size > 8 ? size - 8 : 0);
      // The application's buffer holds what it claims, up to a sane size.
      const std::size_t characters = std::min<std::size_t>((claimed & 0x7FFFFFFF) / 2, 4096);
      std::vector<char16_t> buffer(characters);
      DEVQUERYPRINT_INFO query{};
      query.cbSize = sizeof(query);
      query.Level = 1;
      query.hPrinter = host.printer;
      query.pDevMode = reinterpret_cast<DEVMODEW*>(input.data());
      query.pszErrorStr = characters > 0 ? buffer.data() : nullptr;
      query.cchErrorStr = (claimed & 0x80000000) | static_cast<DWORD>(2 * characters);
      DevQueryPrintEx(&query);
      break;
    }
    case 2: {
      std::vector<std::uint8_t> input = vel::fuzz::ApplicationRecord(data, size);
      const WORD capability = size > 2 ? data[2] % 20 : 2;
      std::vector<std::uint8_t> output(1 << 16);
      DrvDeviceCapabilities(host.printer, name.data(), capability, output.data(),
                            reinterpret_cast<DEVMODEW*>(input.data()));
      break;
    }
    case 3: {
      std::vector<std::uint8_t> input = vel::fuzz::ApplicationRecord(data, size);
      DEVMODEW* record = reinterpret_cast<DEVMODEW*>(input.data());
      DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, record, FALSE};
      DEVMODEW* out = nullptr;
      DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, &pre, 0, &out);
      DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, &record, 0, nullptr);
      for (const INT event : {DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTPAGE,
                              DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOCPOST}) {
        DrvDocumentEvent(host.printer, nullptr, event, 0, nullptr, 0, nullptr);
      }
      DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
      break;
    }
    default:
      if (size > 0) {
        AgentAnswers(data, size);
      }
      break;
  }
  return 0;
}
