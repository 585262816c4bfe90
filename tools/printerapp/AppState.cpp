// The models, the printers' accessories and what a printer advertises.
#include "tools/printerapp/AppState.h"

#include <cups/cups.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vel::printerapp {
namespace {

// 2540 hundredths of a millimetre per inch over 72 points per inch gives about 35.28. A US Letter
// width of 612 points becomes 21590, and a 12.24 point margin becomes 432.
constexpr double kHundredthMmPerPoint = 2540.0 / 72.0;

int Hundredths(double points) {
  return static_cast<int>(std::lround(points * kHundredthMmPerPoint));
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The PWG name of a paper: the print system's own for a PPD keyword it knows, else one made of
// its size.
std::string PwgName(const OfferPaper& paper) {
  // A known PPD keyword is used only when its PWG size is within 1 mm (under 100 hundredths) of
  // the PPD's own width and height. Otherwise a custom name is built, so a PPD that gives a known
  // keyword an odd size is not advertised under the standard name.
  if (const pwg_media_t* known = pwgMediaForPPD(paper.keyword.c_str())) {
    if (std::abs(known->width - Hundredths(paper.width)) < 100 &&
        std::abs(known->length - Hundredths(paper.height)) < 100) {
      return known->pwg;
    }
  }
  // PWG names hold lower-case letters, digits, '-' and '.' only.
  std::string own;
  // Keeps letters and digits in lower case plus '.' and '-', and drops everything else, so
  // "A4Small" becomes "a4small" before it is put into a custom PWG size name.
  for (const char c : paper.keyword) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      own += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (c == '.' || c == '-') {
      own += c;
    }
  }
  char name[128] = "";
  if (!pwgFormatSizeName(name, sizeof name, "custom", own.c_str(), Hundredths(paper.width),
                         Hundredths(paper.height), nullptr)) {
    return "";
  }
  return name;
}

// Builds a "custom" class name with the given prefix and the size in hundredths of a millimetre.
// Used for the min and max entries of the custom range.
std::string CustomName(const char* prefix, double width, double height) {
  char name[128];
  pwgFormatSizeName(name, sizeof name, "custom", prefix, Hundredths(width), Hundredths(height),
                    nullptr);
  return name;
}

// The model's own copy of a choice's IPP name: PAPPL keeps the pointers of the driver data for
// as long as the printer lives, and the model lives as long as the process.
const char* Kept(const std::vector<OfferChoice>& model_choices, const OfferChoice& choice) {
  // The offer passed in is a temporary built in FillDriverData, so its strings would dangle.
  // Looking the keyword up in the model's own list returns a pointer that lives as long as the
  // driver. Gives nullptr when the model has no choice with that keyword.
  for (const OfferChoice& kept : model_choices) {
    if (kept.keyword == choice.keyword)
      return kept.ipp.c_str();
  }
  return nullptr;
}

// The vendor attributes: the driver's own choices a job may make.
constexpr const char* kNumberUp = "number-up";
constexpr const char* kBooklet = "booklet";
constexpr const char* kWatermark = "watermark";
constexpr const char* kRetention = "job-retention";
constexpr const char* kRetentionPin = "job-retention-pin";

}  // namespace

// The object is made on the first call; initialising a function-local static this way is
// thread-safe in C++11.
AppState& App() {
  static AppState* state = new AppState;  // never destroyed: PAPPL's threads may still call
  return *state;
}

// Lists only the ".ppd" files of the folder and sorts them, so drivers_ comes out in path order
// whatever order the directory gives. A file that fails to parse is skipped with a line in
// *problems, so problems must point at a string whenever a file can fail.
void AppState::LoadDrivers(const std::string& ppd_folder, std::string* problems) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // With an error_code, a missing or unreadable folder ends the loop at once and leaves no drivers
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(ppd_folder, error)) {
    if (entry.path().extension() == ".ppd")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string problem;
    std::optional<ModelOffer> model = ReadModelOffer(ReadWhole(file.string()), &problem);
    if (!model) {
      *problems += file.string() + ": " + problem + "\n";
      continue;
    }
    auto driver = std::make_unique<Driver>();
    // The driver's name: the model and its language, whether the file is named by the
    // language alone (the build's pclxl.ppd) or by both (the install's vel-laser-pclxl.ppd).
    std::string stem = file.stem().string();
    // A stem without a dash gets the prefix, so "pclxl" becomes "vel-laser-pclxl", while
    // "vel-laser-pclxl" stays as it is.
    driver->name = stem.find('-') == std::string::npos ? "vel-laser-" + stem : stem;
    driver->ppd = file.string();
    driver->description = model->nick_name.empty() ? driver->name : model->nick_name;
    // Any language other than "postscript" is treated as PCL XL for the format and the device ID.
    const bool postscript = model->language == "postscript";
    driver->format = postscript ? "application/vnd.vel-postscript" : "application/vnd.hp-pclxl";
    driver->device_id =
        std::string("MFG:Vel;MDL:Laser;CMD:") + (postscript ? "POSTSCRIPT" : "PCLXL") + ";";
    // The papers come first and in the model's order, so driver.media[k] is the name of
    // model.papers[k]; FillDriverData relies on this to find the default paper.
    for (const OfferPaper& paper : model->papers)
      driver->media.push_back(PwgName(paper));
    // The custom_min and custom_max pair, which marks the custom size range, is added only when
    // the PPD gives a maximum width.
    if (model->max_width > 0) {
      driver->media.push_back(CustomName("min", model->min_width, model->min_height));
      driver->media.push_back(CustomName("max", model->max_width, model->max_height));
    }
    // The model is moved only after its fields have been read above.
    driver->model = std::move(*model);
    drivers_.push_back(std::move(driver));
  }
}

const Driver* AppState::FindDriver(const std::string& name) const {
  for (const auto& driver : drivers_) {
    if (driver->name == name)
      return driver.get();
  }
  return nullptr;
}

// A failure to create the folder is ignored here; the file names are set all the same, and reads
// and writes on them fail later instead.
void AppState::SetStateFolder(const std::string& folder) {
  folder_ = folder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  state_file_ = folder + "/vel-printer-app.state";
  accessories_file_ = folder + "/vel-printer-app.accessories";
}

// The accessories file: one line a printer, "ID KEYWORD=0|1,KEYWORD=0|1,...".
void AppState::LoadAccessories() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A missing file leaves the stream failed, so the loop reads nothing and the map stays as it
  // was. Entries already in the map are not cleared.
  std::ifstream in(accessories_file_);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos)
      continue;
    // "3 duplex=1,tray3=0" stores "duplex=1,tray3=0" under id 3. atoi gives 0 for a line that does
    // not start with a number, so the id > 0 check drops it. When an id appears twice, its last
    // line wins.
    const int id = std::atoi(line.substr(0, space).c_str());
    if (id > 0)
      accessories_[id] = line.substr(space + 1);
  }
}

bool AppState::SaveAccessories() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Before SetStateFolder there is no file to write, so this counts as a success with nothing
  // written.
  if (accessories_file_.empty())
    return true;
  // The lines are written to a ".new" file that is then renamed over the old one, so the
  // accessories file is always either the old whole file or the new whole file.
  const std::string temporary = accessories_file_ + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    // The map is ordered by id, so the lines come out in ascending id order.
    for (const auto& [id, text] : accessories_)
      out << id << ' ' << text << '\n';
    // The flush comes before the state check, so write errors are seen before the rename. On
    // failure the old file is kept and false is returned.
    out.flush();
    if (!out)
      return false;
  }
  return std::rename(temporary.c_str(), accessories_file_.c_str()) == 0;
}

Installed AppState::AccessoriesOf(int printer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = accessories_.find(printer_id);
  // A printer with no saved line has nothing installed; this is the empty map.
  if (it == accessories_.end())
    return {};
  // Read against any model: the keywords are checked when a printer's model reads them.
  Installed installed;
  // Parses the stored text back into a map: "duplex=1,tray3=0" gives duplex true and tray3 false.
  // A value other than "1" reads as false.
  std::string_view text = it->second;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The item is cut off before it is checked, so the continue below for an item with no '='
    // still moves on. Without a comma, the rest of the text is taken and the loop ends.
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      continue;
    installed[std::string(item.substr(0, equals))] = item.substr(equals + 1) == "1";
  }
  return installed;
}

void AppState::SetAccessories(int printer_id, const Installed& installed) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored in the same text form that AccessoriesOf parses and SaveAccessories writes; nothing
  // reaches disk until SaveAccessories.
  accessories_[printer_id] = InstalledText(installed);
}

// data may hold the printer's current values (Readvertise passes them in). The trays' loaded media
// and the sides default carry over from them. Every string pointer stored in data points into the
// driver or its model, never into the temporary offer.
void AppState::FillDriverData(const Driver& driver,
                              const Installed& installed,
                              pappl_pr_driver_data_t* data,
                              ipp_t** attrs) const {
  const ModelOffer& model = driver.model;
  const PrinterOffer offer = OfferFor(model, installed);
  // The extension lets later callbacks get the Driver back; the const_cast is needed because the
  // field is a plain void pointer.
  data->extension = const_cast<Driver*>(&driver);
  data->format = driver.format.c_str();
  std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s",
                driver.description.c_str());
  data->ppm = 30;
  // No colour in the offer means a speed of 0 for colour pages and no colour mode below.
  data->ppm_color = offer.colour ? 30 : 0;
  data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_ENVELOPE;
  data->has_supplies = true;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME |
                          (offer.colour ? PAPPL_COLOR_MODE_COLOR : 0);
  data->color_default = offer.colour ? PAPPL_COLOR_MODE_AUTO : PAPPL_COLOR_MODE_MONOCHROME;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->scaling_default = PAPPL_SCALING_AUTO;
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
  data->duplex = offer.duplex ? PAPPL_DUPLEX_NORMAL : PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  if (offer.duplex) {
    data->sides_supported |= PAPPL_SIDES_TWO_SIDED_LONG_EDGE | PAPPL_SIDES_TWO_SIDED_SHORT_EDGE;
  }
  // When the duplex unit is unchecked, a two-sided default is no longer supported and falls back
  // to one-sided. A zero default also ends here, since 0 ANDed with anything is 0.
  if (!(data->sides_supported & data->sides_default))
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->finishings = offer.staple ? PAPPL_FINISHINGS_STAPLE : PAPPL_FINISHINGS_NONE;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = 600;
  data->x_default = data->y_default = 600;
  data->borderless = false;
  // One value covers both opposite sides, so the larger of the two PPD margins is taken to be safe
  // for both.
  data->left_right = Hundredths(std::max(model.margins[0], model.margins[2]));
  data->bottom_top = Hundredths(std::max(model.margins[1], model.margins[3]));

  data->num_media = 0;
  for (const std::string& name : driver.media) {
    // Media past PAPPL_MAX_MEDIA are left out without any message.
    if (data->num_media < PAPPL_MAX_MEDIA)
      data->media[data->num_media++] = name.c_str();
  }
  // The trays, each holding the model's default paper until the user says otherwise (the
  // media page); a tray that stays keeps what it held.
  pappl_media_col_t default_media{};
  std::string default_name;
  // The default paper is looked up by index, which works because driver.media starts with the
  // papers in model order.
  for (std::size_t k = 0; k < model.papers.size(); ++k) {
    if (model.papers[k].keyword == model.default_paper)
      default_name = driver.media[k];
  }
  if (default_name.empty())
    default_name = driver.media.front();
  // For a name the PWG table does not know, the size fields stay zero from the value-initialised
  // struct.
  if (const pwg_media_t* pwg = pwgMediaForPWG(default_name.c_str())) {
    std::snprintf(default_media.size_name, sizeof default_media.size_name, "%s", pwg->pwg);
    default_media.size_width = pwg->width;
    default_media.size_length = pwg->length;
  }
  default_media.left_margin = default_media.right_margin = data->left_right;
  default_media.top_margin = default_media.bottom_margin = data->bottom_top;
  std::snprintf(default_media.type, sizeof default_media.type, "%s", "stationery");

  // The current media_ready is copied aside first because the loop below overwrites data in place.
  pappl_media_col_t ready[PAPPL_MAX_SOURCE];
  const int had_sources = data->num_source;
  for (int k = 0; k < had_sources && k < PAPPL_MAX_SOURCE; ++k)
    ready[k] = data->media_ready[k];
  data->num_source = 0;
  // Each offered tray takes over the media it held before, matched by its IPP source name. A newly
  // installed tray starts with the default paper.
  for (const OfferChoice& source : offer.sources) {
    if (data->num_source >= PAPPL_MAX_SOURCE)
      break;
    const int at = data->num_source++;
    data->source[at] = Kept(model.sources, source);
    pappl_media_col_t media = default_media;
    for (int k = 0; k < had_sources; ++k) {
      if (ready[k].source[0] != '\0' && source.ipp == ready[k].source)
        media = ready[k];
    }
    // The source name is written even onto copied media, so each slot names its own tray.
    std::snprintf(media.source, sizeof media.source, "%s", source.ipp.c_str());
    data->media_ready[at] = media;
  }
  // Slots past the last offered tray are cleared, so a removed tray leaves no old entry behind.
  for (int k = data->num_source; k < PAPPL_MAX_SOURCE; ++k)
    data->media_ready[k] = {};
  data->media_default = default_media;
  // The default media is fed from the first offered tray.
  if (data->num_source > 0) {
    std::snprintf(data->media_default.source, sizeof data->media_default.source, "%s",
                  data->source[0]);
  }
  data->num_type = 0;
  for (const OfferChoice& type : offer.types) {
    if (data->num_type < PAPPL_MAX_TYPE)
      data->type[data->num_type++] = Kept(model.types, type);
  }
  // When the model lists no types, plain stationery is the one type, so the list is never empty.
  if (data->num_type == 0)
    data->type[data->num_type++] = "stationery";
  data->num_bin = 0;
  for (const OfferChoice& bin : offer.bins) {
    if (data->num_bin < PAPPL_MAX_BIN)
      data->bin[data->num_bin++] = Kept(model.bins, bin);
  }
  // The PPD's default bin, where the printer offers it.
  data->bin_default = 0;
  const auto default_bin = model.ppd.defaults.find("OutputBin");
  // bin[k] was filled from offer.bins[k] in order, so the index matches. The default stays bin 0
  // when the PPD has no OutputBin default or the printer does not offer that bin.
  for (int k = 0; k < data->num_bin && default_bin != model.ppd.defaults.end(); ++k) {
    if (offer.bins[static_cast<std::size_t>(k)].keyword == default_bin->second)
      data->bin_default = k;
  }

  data->num_vendor = 0;
  // number-up and watermark are always listed. booklet is listed only with a booklet offer, and
  // the two retention names only when some retention mode is offered, so at most five names.
  for (const char* name : {kNumberUp, kBooklet, kWatermark, kRetention, kRetentionPin}) {
    if (std::strcmp(name, kBooklet) == 0 && !offer.booklet)
      continue;
    if ((std::strcmp(name, kRetention) == 0 || std::strcmp(name, kRetentionPin) == 0) &&
        offer.retention.empty()) {
      continue;
    }
    data->vendor[data->num_vendor++] = name;
  }

  // With no attrs pointer, only the driver data is filled.
  if (attrs == nullptr)
    return;
  // A list the caller already has gets the attributes added to it; otherwise a new list is made
  // that the caller must delete.
  if (*attrs == nullptr)
    *attrs = ippNew();
  ipp_t* a = *attrs;
  static const int kNumberUps[] = {1, 2, 4, 6, 9, 16};
  ippAddIntegers(a, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "number-up-supported", 6, kNumberUps);
  ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "number-up-default", 1);
  if (offer.booklet) {
    static const char* const kBooklets[] = {"none", "left", "right"};
    ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "booklet-supported", 3, nullptr, kBooklets);
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "booklet-default", nullptr, "none");
  }
  // ippAddStrings copies its strings, so pointers into the temporary offer are enough here, unlike
  // the pointers in data's fields.
  std::vector<const char*> watermarks = {"none"};
  for (const OfferChoice& watermark : offer.watermarks)
    watermarks.push_back(watermark.ipp.c_str());
  ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "watermark-supported",
                static_cast<int>(watermarks.size()), nullptr, watermarks.data());
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "watermark-default", nullptr, "none");
  if (!offer.retention.empty()) {
    std::vector<const char*> modes = {"none"};
    for (const OfferChoice& mode : offer.retention)
      modes.push_back(mode.ipp.c_str());
    ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "job-retention-supported",
                  static_cast<int>(modes.size()), nullptr, modes.data());
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "job-retention-default", nullptr, "none");
    // Only PINs from 0 to 9999 are advertised.
    ippAddRange(a, IPP_TAG_PRINTER, "job-retention-pin-supported", 0, 9999);
    ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "job-retention-pin-default", 0);
  }
  // What IPP Everywhere clients look for that the driver data has no field for.
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr,
               "auto");
  static const char* const kIntents[] = {"auto", "relative", "perceptual"};
  ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", 3, nullptr,
                kIntents);
  ippAddBoolean(a, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  static const char* const kOverrides[] = {"document-number", "pages"};
  ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "overrides-supported", 2, nullptr, kOverrides);
  // PAPPL names the back side's orientation for a printer that prints two-sided only.
  if (!offer.duplex) {
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr,
                 "normal");
  }
}

// Starts from the printer's current driver data so FillDriverData can keep the trays' media and
// the sides default. For an unknown driver, the printer is left unchanged.
void AppState::Readvertise(pappl_printer_t* printer) {
  const Driver* driver = FindDriver(papplPrinterGetDriverName(printer));
  if (driver == nullptr)
    return;
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  ipp_t* attrs = nullptr;
  // AccessoriesOf takes the mutex itself; FillDriverData takes no lock.
  FillDriverData(*driver, AccessoriesOf(papplPrinterGetID(printer)), &data, &attrs);
  papplPrinterSetDriverData(printer, &data, attrs);
  ippDelete(attrs);
}

}  // namespace vel::printerapp
