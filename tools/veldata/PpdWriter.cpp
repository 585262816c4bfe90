// The PPD of a model from its printer configuration.
#include "tools/veldata/PpdWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GMedia.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GTray.h"

namespace vel::data {
namespace {

// The resolution whose media the PPD describes, and the printable margin's unit.
constexpr int kDpi = 600;

std::string Text(const RWCString& text) { return text.Data() == nullptr ? "" : text.Data(); }

// A PPD keyword of a name: letters and digits only.
std::string Keyword(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The print systems' keywords of the model's papers (others are their names' letters and digits).
std::string PaperKeyword(const std::string& name) {
  static const std::map<std::string, std::string> names = {
      {"11x17", "Tabloid"},           {"B5 (JIS)", "B5"},           {"B4 (JIS)", "B4"},
      {"Envelope #10", "Env10"},      {"Envelope #9", "Env9"},      {"Envelope Monarch", "EnvMonarch"},
      {"Envelope DL", "EnvDL"},       {"Envelope C5", "EnvC5"},     {"Envelope C6", "EnvC6"},
      {"Envelope C65", "EnvC65"},     {"Envelope B5", "EnvISOB5"},  {"Envelope 6 3/4", "EnvPersonal"},
      {"Envelope Italy", "EnvItalian"}, {"B5 (ISO) Extra", "ISOB5Extra"},
      {"Executive (JIS)", "216x330mm"}, {"Folio", "FanFoldGermanLegal"}};
  auto it = names.find(name);
  return it == names.end() ? Keyword(name) : it->second;
}

std::string TrayKeyword(const std::string& name) {
  if (name == "Auto Select") return "Auto";
  return Keyword(name);
}

std::string Points(double dots) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", dots * 72.0 / kDpi);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

struct PaperEntry {
  std::string keyword, name;
  int width = 0, height = 0;     // dots at kDpi
  int left = 0, top = 0, printable_width = 0, printable_height = 0;
};

struct TrayEntry {
  std::string keyword, name;
  std::string accessory;  // the installable option of an optional device, else ""
};

class Writer {
 public:
  void Line(const std::string& line) { text_ += line + "\n"; }
  // A pick-one option with its choices (keyword, text, code).
  void PickOne(const std::string& keyword, const std::string& text, const std::string& group_default,
               const std::vector<std::pair<std::string, std::string>>& choices, int order,
               const std::string& kind = "PickOne") {
    Line("*OpenUI *" + keyword + "/" + text + ": " + kind);
    Line("*OrderDependency: " + std::to_string(order) + " AnySetup *" + keyword);
    Line("*Default" + keyword + ": " + group_default);
    for (const auto& [choice, label] : choices) {
      Line("*" + keyword + " " + choice + "/" + label + ": \"\"");
    }
    Line("*CloseUI: *" + keyword);
    Line("");
  }
  // The option `keyword` loses `choice` while `accessory` is not installed.
  void Needs(const std::string& keyword, const std::string& choice, const std::string& accessory) {
    Line("*UIConstraints: *" + accessory + " False *" + keyword + " " + choice);
    Line("*UIConstraints: *" + keyword + " " + choice + " *" + accessory + " False");
  }
  const std::string& Result() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::string WritePpd(const GConfiguration& configuration, const PpdModel& model) {
  // The papers: the media of one orientation at kDpi; MinSize and MaxSize bound custom sizes.
  std::vector<PaperEntry> papers;
  PaperEntry min_size, max_size;
  vel::ForEachChild(configuration.FindByKey(vel::key::kMediaPool), [&](GBaseObject* child) {
    const auto* media = dynamic_cast<const GMedia*>(child);
    if (media == nullptr || media->GetOrientation() != 0 || media->GetResolutionX() != kDpi ||
        media->GetResolutionY() != kDpi) {
      return true;
    }
    PaperEntry entry;
    entry.name = Text(media->GetName());
    entry.keyword = PaperKeyword(entry.name);
    entry.width = media->GetSize()[0];
    entry.height = media->GetSize()[1];
    entry.left = media->GetPrintableOrigin()[0];
    entry.top = media->GetPrintableOrigin()[1];
    entry.printable_width = media->GetPrintableSize()[0];
    entry.printable_height = media->GetPrintableSize()[1];
    if (entry.name == "MinSize") {
      min_size = entry;
    } else if (entry.name == "MaxSize") {
      max_size = entry;
    } else {
      papers.push_back(entry);
    }
    return true;
  });
  // The trays of the paper-handling devices (type 0), an optional device's under its option.
  // Of the input accessories (named by their configuration strings) the PPD offers the smallest,
  // Tray 3, and the largest, the input tower, under the names its installable options have always
  // had; a tray is listed once, under the first offered device that gives it.
  struct InstallableName {
    const char* device;
    const char* keyword;
    const char* text;
  };
  static constexpr InstallableName kInputAccessories[] = {
      {"X5101", "OptionTray3", "Tray 3"},
      {"X5102", nullptr, nullptr},
      {"FEEDSPIRE 3-BIN", nullptr, nullptr},
      {"FEEDSPIRE 4-BIN", nullptr, nullptr},
      {"FEEDSPIRE 6-BIN", nullptr, nullptr},
      {"FEEDSPIRE 7-BIN", "OptionInputTower", "Input Tower"},
  };
  std::vector<TrayEntry> trays;
  // The printer's own bins, and the stapler's, under its option.
  const std::vector<TrayEntry> bins = {{"Top", "Top Bin (Face-Down)", ""},
                                       {"Left", "Left Bin (Face-Up)", ""},
                                       {"Stapler", "Stapler", "OptionStapler"}};
  std::vector<std::pair<std::string, std::string>> accessories;  // option keyword, its text
  const GBaseObject* group = configuration.FindByKey(vel::key::kDeviceGroup);
  vel::ForEachChild(
      group == nullptr ? nullptr : group->FindByKey(vel::key::kPaperHandlingDevices),
      [&](GBaseObject* child) {
        // Type 0 devices feed paper; the output accessory's options (type 1) are its operation
        // modes, which are no bins of their own.
        const auto* device = dynamic_cast<const GPaperHandlingDevice*>(child);
        if (device == nullptr || device->GetDeviceType() != 0) return true;
        RWCString device_name;
        device->GetName(device_name);
        std::string accessory;
        if (device->IsOptional() != 0) {
          std::string text = Text(device_name);
          accessory = "Option" + Keyword(text);
          for (const InstallableName& input : kInputAccessories) {
            if (text != input.device) continue;
            if (input.keyword == nullptr) return true;
            accessory = input.keyword;
            text = input.text;
          }
          accessories.emplace_back(accessory, text);
        }
        vel::ForEachChild(device->GetOption(1), [&](GBaseObject* item) {
          if (const auto* tray = dynamic_cast<const GTray*>(item)) {
            const std::string name = Text(tray->GetName());
            TrayEntry entry{TrayKeyword(name), name, accessory};
            if (std::any_of(trays.begin(), trays.end(),
                            [&](const TrayEntry& t) { return t.keyword == entry.keyword; })) {
              return true;
            }
            (entry.keyword == "Auto" ? trays.insert(trays.begin(), entry)
                                     : trays.insert(trays.end(), entry));
          }
          return true;
        });
        return true;
      });
  const auto* duplex = dynamic_cast<const GRangeAttribute*>(configuration.FindByKey(vel::key::kDuplexRange));
  const bool has_duplex = duplex != nullptr && duplex->GetMax() > 0;

  Writer w;
  const std::string product = "Vel " + model.model + " " + model.language;
  w.Line("*PPD-Adobe: \"4.3\"");
  w.Line("*% The PPD of the printer model " + model.model + ", written by veldata --ppd from its");
  w.Line("*% driver data. The filter velfilter prints through the driver with these options.");
  w.Line("*FormatVersion: \"4.3\"");
  w.Line("*FileVersion: \"1.0\"");
  w.Line("*LanguageVersion: English");
  w.Line("*LanguageEncoding: ISOLatin1");
  w.Line("*PCFileName: \"" + model.file_name + "\"");
  w.Line("*Manufacturer: \"Vel\"");
  w.Line("*Product: \"(" + product + ")\"");
  w.Line("*ModelName: \"" + product + "\"");
  w.Line("*ShortNickName: \"" + product + "\"");
  w.Line("*NickName: \"" + product + ", velfilter\"");
  w.Line("*PSVersion: \"(3010.000) 0\"");
  w.Line("*LanguageLevel: \"3\"");
  w.Line("*ColorDevice: False");
  w.Line("*DefaultColorSpace: Gray");
  w.Line("*FileSystem: False");
  w.Line("*Throughput: \"20\"");
  w.Line("*TTRasterizer: Type42");
  w.Line("*DefaultResolution: " + std::to_string(kDpi) + "dpi");
  w.Line("*% The driver does copies, collation, n-up, booklets and page ranges itself, from the PDF.");
  w.Line("*cupsVersion: 2.4");
  w.Line("*cupsManualCopies: False");
  w.Line("*cupsFilter2: \"application/pdf application/vnd.vel-printer 0 velfilter\"");
  w.Line("*cupsFilter2: \"application/postscript application/vnd.vel-printer 0 velfilter\"");
  w.Line("*velModel: \"" + model.driver_data + "\"");
  w.Line("");

  // Installable options first: the constraints below name them.
  w.Line("*OpenGroup: InstallableOptions/Installed Options");
  std::vector<std::pair<std::string, std::string>> installable;
  if (has_duplex) installable.emplace_back("OptionDuplex", "Duplex Unit");
  installable.insert(installable.end(), accessories.begin(), accessories.end());
  installable.emplace_back("OptionStapler", "Stapler");
  installable.emplace_back("OptionDisk", "Printer Hard Disk");
  for (const auto& [keyword, text] : installable) {
    w.Line("*OpenUI *" + keyword + "/" + text + ": Boolean");
    w.Line("*Default" + keyword + ": False");
    w.Line("*" + keyword + " True/Installed: \"\"");
    w.Line("*" + keyword + " False/Not Installed: \"\"");
    w.Line("*CloseUI: *" + keyword);
  }
  w.Line("*CloseGroup: InstallableOptions");
  w.Line("");

  // Papers, with the same choices for the region, their sizes and imageable areas.
  const std::string default_paper = "Letter";
  for (const char* keyword : {"PageSize", "PageRegion"}) {
    w.Line(std::string("*OpenUI *") + keyword + "/Media Size: PickOne");
    w.Line(std::string("*OrderDependency: 10 AnySetup *") + keyword);
    w.Line(std::string("*Default") + keyword + ": " + default_paper);
    for (const PaperEntry& paper : papers) {
      w.Line(std::string("*") + keyword + " " + paper.keyword + "/" + paper.name +
             ": \"<</PageSize[" + Points(paper.width) + " " + Points(paper.height) +
             "]/ImagingBBox null>>setpagedevice\"");
    }
    w.Line(std::string("*CloseUI: *") + keyword);
    w.Line("");
  }
  w.Line("*DefaultImageableArea: " + default_paper);
  for (const PaperEntry& paper : papers) {
    w.Line("*ImageableArea " + paper.keyword + "/" + paper.name + ": \"" + Points(paper.left) + " " +
           Points(paper.height - paper.top - paper.printable_height) + " " +
           Points(paper.left + paper.printable_width) + " " + Points(paper.height - paper.top) +
           "\"");
  }
  w.Line("*DefaultPaperDimension: " + default_paper);
  for (const PaperEntry& paper : papers) {
    w.Line("*PaperDimension " + paper.keyword + "/" + paper.name + ": \"" + Points(paper.width) +
           " " + Points(paper.height) + "\"");
  }
  w.Line("");
  if (max_size.width > 0 && min_size.width > 0) {
    // Custom sizes between the model's smallest and largest paper, with its margins.
    w.Line("*VariablePaperSize: True");
    w.Line("*MaxMediaWidth: \"" + Points(max_size.width) + "\"");
    w.Line("*MaxMediaHeight: \"" + Points(max_size.height) + "\"");
    w.Line("*HWMargins: " + Points(max_size.left) + " " + Points(max_size.top) + " " +
           Points(max_size.left) + " " + Points(max_size.top));
    w.Line("*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>"
           "setpagedevice\"");
    w.Line("*ParamCustomPageSize Width: 1 points " + Points(min_size.width) + " " +
           Points(max_size.width));
    w.Line("*ParamCustomPageSize Height: 2 points " + Points(min_size.height) + " " +
           Points(max_size.height));
    w.Line("*ParamCustomPageSize WidthOffset: 3 points 0 0");
    w.Line("*ParamCustomPageSize HeightOffset: 4 points 0 0");
    w.Line("*ParamCustomPageSize Orientation: 5 int 0 0");
    w.Line("");
  }

  std::vector<std::pair<std::string, std::string>> slot_choices;
  for (const TrayEntry& tray : trays) slot_choices.emplace_back(tray.keyword, tray.name);
  w.PickOne("InputSlot", "Paper Source", "Auto", slot_choices, 20);
  std::vector<std::pair<std::string, std::string>> bin_choices;
  for (const TrayEntry& bin : bins) bin_choices.emplace_back(bin.keyword, bin.name);
  w.PickOne("OutputBin", "Destination Bin", "Top", bin_choices, 20);
  w.PickOne("MediaType", "Paper Type", "Auto",
            {{"Auto", "Auto Select"}, {"Plain", "Plain"}, {"Preprinted", "Preprinted"},
             {"Letterhead", "Letterhead"}, {"Transparency", "Transparency"},
             {"Prepunched", "Prepunched"}, {"Labels", "Labels"}, {"Bond", "Bond"},
             {"Recycled", "Recycled"}, {"Color", "Color"}, {"Cardstock", "Cardstock"},
             {"Rough", "Rough"}},
            20);
  if (has_duplex) {
    w.PickOne("Duplex", "Print on Both Sides", "None",
              {{"None", "Off"}, {"DuplexNoTumble", "Long Edge"}, {"DuplexTumble", "Short Edge"}},
              20);
  }
  w.PickOne("cupsPrintQuality", "Print Quality", "Normal",
            {{"Draft", "Draft (EconoMode)"}, {"Normal", "600 dpi"}, {"High", "ProRes 1200"}}, 20);
  w.PickOne("Booklet", "Booklet Printing", "None",
            {{"None", "Off"}, {"Left", "Left Binding"}, {"Right", "Right Binding"}}, 20);
  w.PickOne("Watermark", "Watermark", "None",
            {{"None", "(none)"}, {"Confidential", "Confidential"}, {"Draft", "Draft"}}, 20);
  w.PickOne("Staple", "Staple", "False", {{"True", "On"}, {"False", "Off"}}, 20, "Boolean");
  w.PickOne("JobRetention", "Job Retention", "Off", {{"Off", "Off"}, {"On", "Quick Copy"}}, 20);

  // What each accessory's absence takes away.
  for (const TrayEntry& tray : trays) {
    if (!tray.accessory.empty()) w.Needs("InputSlot", tray.keyword, tray.accessory);
  }
  for (const TrayEntry& bin : bins) {
    if (!bin.accessory.empty()) w.Needs("OutputBin", bin.keyword, bin.accessory);
  }
  if (has_duplex) {
    w.Needs("Duplex", "DuplexNoTumble", "OptionDuplex");
    w.Needs("Duplex", "DuplexTumble", "OptionDuplex");
    w.Needs("Booklet", "Left", "OptionDuplex");
    w.Needs("Booklet", "Right", "OptionDuplex");
  }
  w.Needs("Staple", "True", "OptionStapler");
  w.Needs("JobRetention", "On", "OptionDisk");
  w.Line("");
  w.Line("*DefaultFont: Courier");
  w.Line("*Font Courier: Standard \"(002.004S)\" Standard ROM");
  w.Line("*% End of the PPD of " + model.model);
  return w.Result();
}

}  // namespace vel::data
