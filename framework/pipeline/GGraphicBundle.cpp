// GGraphicBundle.
#include "framework/pipeline/GGraphicBundle.h"

#include <utility>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipAttribute.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRasterOperation.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

// Every bundle starts under kGraphicsGroup, whatever key a caller passes to the other constructor.
GGraphicBundle::GGraphicBundle() : GState(vel::key::kGraphicsGroup) {}

GGraphicBundle::GGraphicBundle(std::uint32_t /*key*/) : GState(vel::key::kGraphicsGroup) {}

VEL_DEFINE_CLASS(GGraphicBundle, GState)

RWClassID GGraphicBundle::CategoryId() const {
  return vel::classid::kGState;
}

std::uint32_t GGraphicBundle::StoredByteCount() const {
  // One size pass, so that the attribute records count as nested ones (no file magic).
  const vel::StoredSizeScope scope(this);
  // The version word that SaveVersionAfter writes after the GState part.
  return GState::StoredByteCount() + vel::kClassVersionSize;
}

void GGraphicBundle::SaveContents(RWVirtualOutStream& stream) const {
  vel::SaveVersionAfter<GState>(*this, stream);
}

void GGraphicBundle::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GState>(*this, file);
}

void GGraphicBundle::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GState>(*this, stream);
}

void GGraphicBundle::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GState>(*this, file);
}

void GGraphicBundle::SetKind(GBaseObject* attribute, std::uint32_t key) {
  // Null is ignored, so callers may pass an unset part without checking it.
  if (attribute == nullptr) {
    return;
  }
  // The key is set before filing because SetAttribute picks the attribute to replace by category
  // and key. A part keyed otherwise would not replace the old one of its kind.
  attribute->SetKey(key);
  SetAttribute(attribute);
}

void GGraphicBundle::SetNewParts(const NewParts& parts) {
  // A bundle that already holds attributes goes through the setters, so each new part replaces any
  // attribute of its kind. The calls run in the same order as the empty-bundle path below.
  if (Count() != 0) {
    SetClip(parts.clip);
    SetBrush(parts.brush);
    SetPen(parts.pen);
    SetJoint(parts.joint);
    SetCap(parts.cap);
    SetRasterOperation(parts.raster_operation);
    return;
  }
  // An empty bundle has nothing to replace, so each non-null part is appended under its kind's key
  // in this fixed order. Fill mode is not among the parts; it is filed only through SetFillMode.
  const std::pair<GBaseObject*, std::uint32_t> filed[] = {
      {parts.clip, vel::key::kBundleClip},   {parts.brush, vel::key::kBundleBrush},
      {parts.pen, vel::key::kBundlePen},     {parts.joint, vel::key::kBundleJoint},
      {parts.cap, vel::key::kBundleCap},     {parts.raster_operation, vel::key::kBundleRasterOperation}};
  for (const auto& [part, key] : filed) {
    if (part == nullptr) {
      continue;
    }
    part->SetKey(key);
    // As SetAttribute files an attribute of a kind the bundle does not hold.
    if (part->AsAttribute() == nullptr || !Append(part)) {
      // A part that is not an attribute, or that Append refuses, is destroyed. The second argument
      // tells DestroyRefused whether the children list holds the part even so.
      vel::DestroyRefused(part, Children().IndexOf(part) != GCountedPtrArray::kNotFound);
    }
  }
}

// Each setter hands its attribute and its kind's key to SetKind. The parameter type keeps an
// attribute of another kind from being filed under this key.
void GGraphicBundle::SetBrush(GBrush* brush) {
  SetKind(brush, vel::key::kBundleBrush);
}

void GGraphicBundle::SetCap(GCap* cap) {
  SetKind(cap, vel::key::kBundleCap);
}

void GGraphicBundle::SetClip(GClipAttribute* clip) {
  SetKind(clip, vel::key::kBundleClip);
}

void GGraphicBundle::SetFillMode(GFillMode* fill_mode) {
  SetKind(fill_mode, vel::key::kBundleFillMode);
}

void GGraphicBundle::SetJoint(GJoint* joint) {
  SetKind(joint, vel::key::kBundleJoint);
}

void GGraphicBundle::SetPen(GPen* pen) {
  SetKind(pen, vel::key::kBundlePen);
}

void GGraphicBundle::SetRasterOperation(GRasterOperation* operation) {
  SetKind(operation, vel::key::kBundleRasterOperation);
}

// A child of another type filed under the key makes FindKind answer null, so the take returns null
// and that child stays in the bundle.
GBrush* GGraphicBundle::TakeBrush() {
  return TakeKind<GBrush>(vel::key::kBundleBrush);
}

GCap* GGraphicBundle::TakeCap() {
  return TakeKind<GCap>(vel::key::kBundleCap);
}

GClipAttribute* GGraphicBundle::TakeClip() {
  return TakeKind<GClipAttribute>(vel::key::kBundleClip);
}

GFillMode* GGraphicBundle::TakeFillMode() {
  return TakeKind<GFillMode>(vel::key::kBundleFillMode);
}

GJoint* GGraphicBundle::TakeJoint() {
  return TakeKind<GJoint>(vel::key::kBundleJoint);
}

GPen* GGraphicBundle::TakePen() {
  return TakeKind<GPen>(vel::key::kBundlePen);
}

GRasterOperation* GGraphicBundle::TakeRasterOperation() {
  return TakeKind<GRasterOperation>(vel::key::kBundleRasterOperation);
}

// The lookup goes by key first and then by type, so a child of another type filed under the brush
// key answers null here.
GBrush* GGraphicBundle::GetBrush() const {
  return FindKind<GBrush>(vel::key::kBundleBrush);
}

GCap* GGraphicBundle::GetCap() const {
  return FindKind<GCap>(vel::key::kBundleCap);
}

GClipAttribute* GGraphicBundle::GetClip() const {
  return FindKind<GClipAttribute>(vel::key::kBundleClip);
}

GFillMode* GGraphicBundle::GetFillMode() const {
  return FindKind<GFillMode>(vel::key::kBundleFillMode);
}

GJoint* GGraphicBundle::GetJoint() const {
  return FindKind<GJoint>(vel::key::kBundleJoint);
}

GPen* GGraphicBundle::GetPen() const {
  return FindKind<GPen>(vel::key::kBundlePen);
}

GRasterOperation* GGraphicBundle::GetRasterOperation() const {
  return FindKind<GRasterOperation>(vel::key::kBundleRasterOperation);
}
