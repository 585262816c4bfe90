// The PPD of a model: collected from its printer configuration and the vocabulary, then written.
#include "tools/veldata/PpdWriter.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GMedia.h"
#include "framework/core/GPaperHandlingDevice.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GTray.h"
#include "framework/core/SettingRead.h"
#include "tools/vocabulary/Accessories.h"
#include "tools/vocabulary/JobRetention.h"
#include "tools/vocabulary/MediaTypes.h"
#include "tools/vocabulary/Papers.h"
#include "tools/vocabulary/PpdNumbers.h"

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

// The print systems' keyword of a paper of the model (another paper by its name's letters and
// digits).
std::string PaperKeyword(const std::string& name) {
  const vocabulary::PaperName* known = vocabulary::PaperByDriverName(name);
  return known == nullptr ? Keyword(name) : std::string(known->keyword);
}

std::string TrayKeyword(const std::string& name) {
  if (name == "Auto Select") return "Auto";
  return Keyword(name);
}

// Dots at kDpi as the PPD's points.
std::string Points(double dots) { return vocabulary::PointsText(dots * 72.0 / kDpi); }

struct PaperEntry {
  std::string keyword, name;
  int width = 0, height = 0;     // dots at kDpi
  int left = 0, top = 0, printable_width = 0, printable_height = 0;
};

struct TrayEntry {
  std::string keyword, name;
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

// What the PPD lists of a model, collected before anything is written: the papers, trays and
// installable options of its configuration, and the bins.
struct Listing {
  std::vector<PaperEntry> papers;
  PaperEntry min_size, max_size;
  std::vector<TrayEntry> trays;
  std::vector<TrayEntry> bins;
  std::vector<PpdInstallable> installables;
  bool has_duplex = false;
};

// An installable option of the PPD for an accessory of the vocabulary.
PpdInstallable Installable(const vocabulary::AccessoryName& accessory) {
  return {std::string(accessory.ppd_keyword), std::string(accessory.ppd_text), accessory.control,
          std::string(accessory.entry)};
}

// The papers: the media of one orientation at kDpi; MinSize and MaxSize bound custom sizes.
void ListPapers(const GConfiguration& configuration, Listing* listing) {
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
    // Quarto is 215 x 275 mm in the driver's forms, within a millimetre of the 8.5 x 10.83 in
    // that print systems know by the name: the PPD gives the print systems' size, so that they
    // take the paper for theirs, with the driver's margins.
    if (entry.keyword == "Quarto") {
      constexpr int kWidth = 612 * kDpi / 72, kHeight = 780 * kDpi / 72;
      entry.printable_width += kWidth - entry.width;
      entry.printable_height += kHeight - entry.height;
      entry.width = kWidth;
      entry.height = kHeight;
    }
    if (entry.name == "MinSize") {
      listing->min_size = entry;
    } else if (entry.name == "MaxSize") {
      listing->max_size = entry;
    } else {
      listing->papers.push_back(entry);
    }
    return true;
  });
}

// The trays of the paper-handling devices (type 0) and the installable options of the optional
// ones. Of the input accessories (named by their configuration strings) the PPD offers the
// smallest, Tray 3, and the largest, the input tower, under the names their installable options
// have always had; the others give no installable option of their own. A device the vocabulary
// does not know is offered by its own name. A tray is listed once; which accessories offer it is
// the sheets' to say.
void ListDevices(const GConfiguration& configuration, Listing* listing) {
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
        if (device->IsOptional() != 0) {
          const std::string name = Text(device_name);
          const vocabulary::AccessoryName* known = vocabulary::AccessoryByDevice(name);
          if (known == nullptr) {
            listing->installables.push_back({"Option" + Keyword(name), name, 0, ""});
          } else if (!known->ppd_keyword.empty()) {
            listing->installables.push_back(Installable(*known));
          }
        }
        vel::ForEachChild(device->GetOption(1), [&](GBaseObject* item) {
          if (const auto* tray = dynamic_cast<const GTray*>(item)) {
            const std::string name = Text(tray->GetName());
            TrayEntry entry{TrayKeyword(name), name};
            std::vector<TrayEntry>& trays = listing->trays;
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
}

Listing ListModel(const GConfiguration& configuration) {
  Listing listing;
  ListPapers(configuration, &listing);
  const auto* duplex =
      dynamic_cast<const GRangeAttribute*>(configuration.FindByKey(vel::key::kDuplexRange));
  listing.has_duplex = duplex != nullptr && duplex->GetMax() > 0;
  if (listing.has_duplex) {
    listing.installables.push_back(Installable(*vocabulary::AccessoryByName("duplex")));
  }
  ListDevices(configuration, &listing);
  // The printer's own bins (the Destination tab's), and the stapler's.
  listing.bins = {{"Top", "Top Bin (Face-Down)"}, {"Left", "Left Bin (Face-Up)"},
                  {"Stapler", "Stapler"}};
  // The output accessory and the disk, which the model has no device of before they are
  // installed.
  listing.installables.push_back(Installable(*vocabulary::AccessoryByName("stapler")));
  listing.installables.push_back(Installable(*vocabulary::AccessoryByName("disk")));
  return listing;
}

}  // namespace

std::vector<PpdInstallable> PpdInstallables(const GConfiguration& configuration) {
  return ListModel(configuration).installables;
}

std::vector<PpdChoice> PpdConstrainableChoices(const GConfiguration& configuration) {
  const Listing listing = ListModel(configuration);
  std::vector<PpdChoice> choices;
  for (const TrayEntry& tray : listing.trays) {
    choices.push_back({"InputSlot", tray.keyword, tray.name});
  }
  if (listing.has_duplex) {
    choices.push_back({"Duplex", "DuplexNoTumble", ""});
    choices.push_back({"Duplex", "DuplexTumble", ""});
  }
  choices.push_back({"Booklet", "Left", ""});
  choices.push_back({"Booklet", "Right", ""});
  choices.push_back({"Staple", "True", ""});
  for (const TrayEntry& bin : listing.bins) {
    choices.push_back({"OutputBin", bin.keyword, ""});
  }
  for (const vocabulary::RetentionModeName& mode : vocabulary::RetentionModes()) {
    choices.push_back({"JobRetention", std::string(mode.keyword), ""});
  }
  return choices;
}

namespace {

// The PPD's opening: the file's identity, the product and the filter that prints through the
// driver.
void WriteHeader(Writer& w, const PpdModel& model, bool colour) {
  const std::string product =
      "Vel " + model.model + (colour ? " Colour " : " ") + model.language;
  w.Line("*PPD-Adobe: \"4.3\"");
  w.Line("*% The PPD of the printer model " + model.model + ", written by velsheet ppd from its");
  w.Line("*% driver data and its sheets. The filter velfilter prints through the driver with these");
  w.Line("*% options.");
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
  // A model that prints colour (the colour flag of its configuration) says so, and offers the
  // print system's colour option; every other model is sent grey, as the driver sends it.
  w.Line(std::string("*ColorDevice: ") + (colour ? "True" : "False"));
  w.Line(std::string("*DefaultColorSpace: ") + (colour ? "RGB" : "Gray"));
  w.Line("*FileSystem: False");
  w.Line("*Throughput: \"20\"");
  w.Line("*TTRasterizer: Type42");
  w.Line("*DefaultResolution: " + std::to_string(kDpi) + "dpi");
  w.Line("*% The driver does copies, collation, n-up, booklets and page ranges itself, from the PDF.");
  w.Line("*cupsVersion: 2.4");
  w.Line("*cupsManualCopies: False");
  // The filter takes PDF, the PDF the print system makes of pictures and text
  // (application/vnd.cups-pdf), and PostScript, so that nothing goes through raster first.
  w.Line("*cupsFilter2: \"application/pdf application/vnd.vel-printer 0 velfilter\"");
  w.Line("*cupsFilter2: \"application/vnd.cups-pdf application/vnd.vel-printer 0 velfilter\"");
  w.Line("*cupsFilter2: \"application/postscript application/vnd.vel-printer 0 velfilter\"");
  w.Line("*velModel: \"" + model.driver_data + "\"");
  w.Line("");
}

// The installable options, first: the constraints name them.
void WriteInstallables(Writer& w, const std::vector<PpdInstallable>& installables) {
  w.Line("*OpenGroup: InstallableOptions/Installed Options");
  for (const PpdInstallable& installable : installables) {
    const std::string& keyword = installable.keyword;
    w.Line("*OpenUI *" + keyword + "/" + installable.text + ": Boolean");
    w.Line("*Default" + keyword + ": False");
    w.Line("*" + keyword + " True/Installed: \"\"");
    w.Line("*" + keyword + " False/Not Installed: \"\"");
    w.Line("*CloseUI: *" + keyword);
  }
  w.Line("*CloseGroup: InstallableOptions");
  w.Line("");
}

// The papers, with the same choices for the region, their sizes and imageable areas.
void WritePapers(Writer& w, const std::vector<PaperEntry>& papers) {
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
}

// Custom sizes between the model's smallest and largest paper, with its margins; nothing for a
// model without both.
void WriteCustomSize(Writer& w, const PaperEntry& min_size, const PaperEntry& max_size) {
  if (max_size.width <= 0 || min_size.width <= 0) return;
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

std::vector<std::pair<std::string, std::string>> Choices(const std::vector<TrayEntry>& entries) {
  std::vector<std::pair<std::string, std::string>> choices;
  for (const TrayEntry& entry : entries) choices.emplace_back(entry.keyword, entry.name);
  return choices;
}

// The job's choices: the model's trays and bins, the driver's media types, two-sided printing
// where the model has a duplex unit, and the driver's own features.
void WriteJobChoices(Writer& w, const Listing& listing) {
  w.PickOne("InputSlot", "Paper Source", "Auto", Choices(listing.trays), 20);
  w.PickOne("OutputBin", "Destination Bin", "Top", Choices(listing.bins), 20);
  std::vector<std::pair<std::string, std::string>> media_types;
  for (const vocabulary::MediaTypeName& type : vocabulary::MediaTypes()) {
    media_types.emplace_back(type.keyword, type.text);
  }
  w.PickOne("MediaType", "Paper Type", "Auto", media_types, 20);
  if (listing.has_duplex) {
    w.PickOne("Duplex", "Print on Both Sides", "None",
              {{"None", "Off"}, {"DuplexNoTumble", "Long Edge"}, {"DuplexTumble", "Short Edge"}},
              20);
  }
  // The Finishing tab's quality presets (draft is 600 dpi with the toner saved) and the driver's
  // features, which every model has: the PPD names them as the sheets do.
  w.PickOne("cupsPrintQuality", "Print Quality", "Normal",
            {{"Draft", "Draft (EconoMode)"}, {"Normal", "600 dpi"}, {"High", "ProRes 1200"}}, 20);
  w.PickOne("Booklet", "Booklet Printing", "None",
            {{"None", "Off"}, {"Left", "Left Binding"}, {"Right", "Right Binding"}}, 20);
  // Two of the driver's predefined watermarks; a user's own are the user's sheet's, not the
  // printer's.
  w.PickOne("Watermark", "Watermark", "None",
            {{"None", "(none)"}, {"Confidential", "Confidential"}, {"Draft", "Draft"}}, 20);
  w.PickOne("Staple", "Staple", "False", {{"True", "On"}, {"False", "Off"}}, 20, "Boolean");
  // The IPP finishings the printer does, as the stapler does them (one staple, at the top left
  // corner): the print system offers them to IPP clients (finishings-supported) and maps a
  // job's finishings to the choice.
  w.Line("*cupsIPPFinishings 4/staple: \"*Staple True\"");
  w.Line("*cupsIPPFinishings 20/staple-top-left: \"*Staple True\"");
}

// Job retention: the mode, and the job's name and PIN as the sheet takes them (a name of up to
// 16 printable characters, the user's name when none is given; four digits, for a private job),
// as custom values: lp -o RetainedJobName=Custom.REPORT -o RetainedJobPIN=Custom.0123. No keyword
// may begin with another's, so they are not JobRetentionName and JobRetentionPin.
void WriteJobRetention(Writer& w) {
  std::vector<std::pair<std::string, std::string>> modes = {{"Off", "Off"}};
  for (const vocabulary::RetentionModeName& mode : vocabulary::RetentionModes()) {
    modes.emplace_back(mode.keyword, mode.text);
  }
  w.PickOne("JobRetention", "Job Retention", "Off", modes, 20);
  w.Line("*OpenUI *RetainedJobName/Job Name: PickOne");
  w.Line("*OrderDependency: 20 AnySetup *RetainedJobName");
  w.Line("*DefaultRetainedJobName: None");
  w.Line("*RetainedJobName None/User Name: \"\"");
  w.Line("*CloseUI: *RetainedJobName");
  // A custom value is declared outside its option's OpenUI, where the print system reads it.
  w.Line("*CustomRetainedJobName True/Job Name: \"\"");
  w.Line("*ParamCustomRetainedJobName Name/Job Name: 1 string 1 16");
  w.Line("");
  w.Line("*OpenUI *RetainedJobPIN/PIN: PickOne");
  w.Line("*OrderDependency: 20 AnySetup *RetainedJobPIN");
  w.Line("*DefaultRetainedJobPIN: None");
  w.Line("*RetainedJobPIN None/None: \"\"");
  w.Line("*CloseUI: *RetainedJobPIN");
  w.Line("*CustomRetainedJobPIN True/PIN: \"\"");
  w.Line("*ParamCustomRetainedJobPIN Pin/PIN: 1 passcode 1 4");
  w.Line("");
}

// What the sheets withhold while no accessory that offers a choice is installed: one accessory,
// as a pair of constraints; several, as one constraint that holds while none of them is
// installed, with the print system's way out of it (the option back to its default).
void WriteConstraints(Writer& w, const std::vector<PpdNeed>& needs) {
  int alternatives = 0;
  for (const PpdNeed& need : needs) {
    if (need.any_of.size() == 1) {
      w.Needs(need.option, need.choice, need.any_of.front());
      continue;
    }
    if (need.any_of.empty()) continue;
    std::string condition;
    for (const std::string& installable : need.any_of) condition += "*" + installable + " False ";
    const std::string name = "needs" + std::to_string(++alternatives);
    w.Line("*cupsUIConstraints " + name + ": \"" + condition + "*" + need.option + " " +
           need.choice + "\"");
    w.Line("*cupsUIResolver " + name + ": \"*" + need.option + " " +
           (need.option == "InputSlot" ? "Auto" : need.option == "OutputBin" ? "Top" : "None") +
           "\"");
  }
  w.Line("");
}

void WriteFooter(Writer& w, const PpdModel& model) {
  w.Line("*DefaultFont: Courier");
  w.Line("*Font Courier: Standard \"(002.004S)\" Standard ROM");
  w.Line("*% End of the PPD of " + model.model);
}

// The paper sources and the papers they do not feed, each pair both ways round, for the paper
// as a page size and as a page region.
void WriteTrayPapers(Writer& w, const std::vector<PpdTrayPaper>& refused) {
  for (const PpdTrayPaper& pair : refused) {
    for (const char* paper_option : {"PageSize", "PageRegion"}) {
      const std::string paper = std::string("*") + paper_option + " " + pair.paper;
      w.Line("*UIConstraints: *InputSlot " + pair.tray + " " + paper);
      w.Line("*UIConstraints: " + paper + " *InputSlot " + pair.tray);
    }
  }
}

}  // namespace

std::vector<PpdPaper> PpdPapers(const GConfiguration& configuration) {
  std::vector<PpdPaper> papers;
  for (const PaperEntry& paper : ListModel(configuration).papers) {
    papers.push_back({paper.keyword, paper.name});
  }
  return papers;
}

bool PpdColour(const GConfiguration& configuration) {
  return vel::SettingOr(configuration.FindByKey(vel::key::kColourCapable), 0) != 0;
}

std::string WritePpd(const GConfiguration& configuration, const PpdModel& model,
                     const std::vector<PpdNeed>& needs,
                     const std::vector<PpdTrayPaper>& refused) {
  const Listing listing = ListModel(configuration);
  Writer w;
  const bool colour = PpdColour(configuration);
  WriteHeader(w, model, colour);
  if (colour) {
    w.PickOne("ColorModel", "Color Mode", "RGB", {{"Gray", "Grayscale"}, {"RGB", "Color"}}, 10);
  }
  WriteInstallables(w, listing.installables);
  WritePapers(w, listing.papers);
  WriteCustomSize(w, listing.min_size, listing.max_size);
  WriteJobChoices(w, listing);
  WriteJobRetention(w);
  WriteConstraints(w, needs);
  WriteTrayPapers(w, refused);
  WriteFooter(w, model);
  return w.Result();
}

}  // namespace vel::data
