// GTextGraphic.
#include "framework/pipeline/GTextGraphic.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

// Registered with GGraphicComposite as its base, whose part the version helpers below store before
// this class's word.
VEL_DEFINE_CLASS(GTextGraphic, GGraphicComposite)

std::uint16_t GTextGraphic::Accept(GTypedHandlers& handlers) {
  // Double dispatch: the handlers' text-graphic entry decides the result.
  return handlers.HandleTextGraphic(*this);
}

std::uint32_t GTextGraphic::StoredByteCount() const {
  // The composite's size plus this class's version word, since nothing else is stored.
  return GGraphicComposite::StoredByteCount() + vel::kClassVersionSize;
}

void GTextGraphic::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GGraphicComposite>(*this, stream);
}

void GTextGraphic::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GGraphicComposite>(*this, file);
}

// Reads the composite part and then the version word, the order SaveContents writes them in.
void GTextGraphic::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GGraphicComposite>(*this, stream);
}

void GTextGraphic::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GGraphicComposite>(*this, file);
}
