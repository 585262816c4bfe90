// The size of a paper in inches.
#include "ui/pages/MediaSize.h"

#include "framework/core/GAttribute.h"
#include "framework/core/GMedia.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::rules {

PaperInches MediaSizeInInches(GUISession& session, std::uint16_t media_id) {
  PaperInches inches;
  const std::unique_ptr<GAttribute> item = session.GetSettings().GetMediaItem(media_id);
  const auto* media = dynamic_cast<const GMedia*>(item.get());
  if (media == nullptr || media->GetResolutionX() == 0 || media->GetResolutionY() == 0) {
    return inches;
  }
  inches.known = true;
  inches.width = static_cast<double>(media->GetSize()[0]) / media->GetResolutionX();
  inches.height = static_cast<double>(media->GetSize()[1]) / media->GetResolutionY();
  return inches;
}

}  // namespace vel::rules
