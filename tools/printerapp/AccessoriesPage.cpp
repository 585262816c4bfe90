// The printer's accessories page: a check box for each accessory the model's PPD lists (the
// duplex unit, the trays, the finisher, the disk), behind the administrator's authorisation as
// PAPPL gives it. What is saved changes what the printer advertises at once.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/printerapp/AppState.h"

namespace vel::printerapp {
namespace {

constexpr const char* kAccessoriesPath = "/accessories";

// The page's path for a printer. PAPPL takes resources before it runs only, so the one page
// serves every printer, named by its id.
std::string PagePath(int id) {
  return std::string(kAccessoriesPath) + "?" + std::to_string(id);
}

// The page's form field of an accessory.
std::string Field(const OfferAccessory& accessory) {
  return "accessory-" + accessory.keyword;
}

// The page of the printer whose id the query names ("/accessories?3").
bool Page(pappl_client_t* client, void*) {
  pappl_system_t* system = papplClientGetSystem(client);
  const char* query = papplClientGetOptions(client);
  const int id = query != nullptr ? std::atoi(query) : 0;
  pappl_printer_t* printer =
      id > 0 ? papplSystemFindPrinter(system, nullptr, id, nullptr) : nullptr;
  if (printer == nullptr)
    return false;
  if (!papplClientHTMLAuthorize(client))
    return true;
  AppState& app = App();
  const Driver* driver = app.FindDriver(papplPrinterGetDriverName(printer));
  if (driver == nullptr)
    return false;
  const ModelOffer& model = driver->model;
  Installed installed = app.AccessoriesOf(id);
  const char* status = nullptr;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) {
    cups_option_t* form = nullptr;
    const int num_form = papplClientGetForm(client, &form);
    if (!papplClientIsValidForm(client, num_form, form)) {
      status = "Invalid form data.";
    } else {
      for (const OfferAccessory& accessory : model.accessories) {
        installed[accessory.keyword] =
            cupsGetOption(Field(accessory).c_str(), num_form, form) != nullptr;
      }
      app.SetAccessories(id, installed);
      app.Readvertise(printer);
      status = app.SaveAccessories() ? "Accessories saved." : "The accessories could not be saved.";
    }
    cupsFreeOptions(num_form, form);
  }
  papplClientHTMLPrinterHeader(client, printer, "Accessories", 0, nullptr, nullptr);
  if (status != nullptr) {
    papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", status);
  }
  const std::string path = PagePath(id);
  papplClientHTMLStartForm(client, path.c_str(), false);
  papplClientHTMLPuts(client, "<table class=\"form\">\n<tbody>\n");
  for (const OfferAccessory& accessory : model.accessories) {
    const std::string field = Field(accessory);
    papplClientHTMLPrintf(client, "<tr><th><label for=\"%s\">", field.c_str());
    papplClientHTMLEscape(client, accessory.text.c_str(), 0);
    papplClientHTMLPrintf(client,
                          ":</label></th><td><input type=\"checkbox\" id=\"%s\" name=\"%s\"%s>"
                          "</td></tr>\n",
                          field.c_str(), field.c_str(),
                          IsInstalled(model, installed, accessory.keyword) ? " checked" : "");
  }
  papplClientHTMLPuts(client,
                      "<tr><th></th><td><input type=\"submit\" id=\"save\" value=\"Save\"></td>"
                      "</tr>\n</tbody>\n</table>\n</form>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

void AddAccessoriesPage(pappl_system_t* system) {
  papplSystemAddResourceCallback(system, kAccessoriesPath, "text/html", Page, nullptr);
}

void LinkAccessoriesPage(pappl_printer_t* printer) {
  papplPrinterAddLink(
      printer, "Accessories", PagePath(papplPrinterGetID(printer)).c_str(),
      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_CONFIGURATION));
}

}  // namespace vel::printerapp
