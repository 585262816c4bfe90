// The size of a paper in inches.
#include "ui/pages/MediaSize.h"

#include <algorithm>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::rules {
namespace {

const GMediaPool* FindPool(GUISession& session) {
  for (const GSettingsRef& ref : {session.GetSettings(), session.GetConfiguration()}) {
    GBaseObject* found = ref.Find(vel::key::kMediaPool);
    if (found != nullptr && found->IsKindOf(GMediaPool::ClassId())) {
      return static_cast<const GMediaPool*>(found);
    }
  }
  return nullptr;
}

}  // namespace

PaperInches MediaSizeInInches(GUISession& session, std::uint16_t media_id) {
  PaperInches inches;
  const GSettingsRef settings = session.GetSettings();
  const std::uint16_t resolution = std::min(settings.ValueOr(vel::key::kResolutionX, 600),
                                            settings.ValueOr(vel::key::kResolutionY, 600));
  const GMediaPool* pool = FindPool(session);
  if (pool == nullptr || resolution == 0) {
    return inches;
  }
  const GMedia* media = pool->FindByPaperId(static_cast<std::int16_t>(media_id), 0, resolution);
  if (media == nullptr || media->GetResolutionX() == 0 || media->GetResolutionY() == 0) {
    return inches;
  }
  inches.known = true;
  inches.width = static_cast<double>(media->GetSize()[0]) / media->GetResolutionX();
  inches.height = static_cast<double>(media->GetSize()[1]) / media->GetResolutionY();
  return inches;
}

}  // namespace vel::rules
