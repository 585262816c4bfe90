// The size of a paper in inches.
#include "ui/pages/MediaSize.h"

#include "framework/core/GAttribute.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GMedia.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::rules {

PaperInches MediaSizeInInches(GUISession& session, std::uint16_t media_id) {
  PaperInches inches;
  // The unique_ptr frees the medium item on every return path.
  const std::unique_ptr<GAttribute> item = session.GetSettings().GetMediaItem(media_id);
  // The custom size is tested before GMedia, and it gives its own size rather than dots over a
  // resolution.
  if (const auto* custom = dynamic_cast<const GCustomMediaSize*>(item.get())) {
    // A spooler form that no medium of the pool matches: its own size.
    std::uint32_t size[2] = {};
    // The size comes in ten-thousandths of an inch, so 85000 becomes 8.5 inches.
    custom->GetSizeInUnit(size, vel::kUnitTenThousandthInch);
    // A zero dimension leaves the size unknown, but both fields are still filled.
    inches.known = size[0] != 0 && size[1] != 0;
    inches.width = size[0] / 10000.0;
    inches.height = size[1] / 10000.0;
    return inches;
  }
  const auto* media = dynamic_cast<const GMedia*>(item.get());
  // A zero resolution would divide by zero, so it answers unknown with both sizes 0.
  if (media == nullptr || media->GetResolutionX() == 0 || media->GetResolutionY() == 0) {
    return inches;
  }
  inches.known = true;
  // Dots are divided by dots per inch, so 5100 dots at 600 is 8.5. The cast keeps the fraction.
  inches.width = static_cast<double>(media->GetSize()[0]) / media->GetResolutionX();
  inches.height = static_cast<double>(media->GetSize()[1]) / media->GetResolutionY();
  return inches;
}

}  // namespace vel::rules
