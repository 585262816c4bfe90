// GRasterRowSource: the defaults of a row stage, which ask the source below.
#include "framework/pipeline/GRasterRowSource.h"

// The base Prepare only sets ready_, so IsReady turns true; it allocates nothing and never answers
// 0, so a stage that keeps this default always enters the chain.
std::int32_t GRasterRowSource::Prepare() {
  ready_ = 1;
  return 1;
}

std::uint32_t GRasterRowSource::GetRowBytes() const {
  return inner_ == nullptr ? 0 : inner_->GetRowBytes();
}

// With no source below, the caller's rect is overwritten with a default GRect and its address is
// answered. Otherwise the answer is whatever the source below answers.
GRect* GRasterRowSource::GetRect(GRect& rect) const {
  if (inner_ == nullptr) {
    rect = GRect{};
    return &rect;
  }
  return inner_->GetRect(rect);
}

std::uint8_t GRasterRowSource::GetBitsPerPixel() const {
  return inner_ == nullptr ? 0 : inner_->GetBitsPerPixel();
}

const GPaletteTable* GRasterRowSource::GetPalette() const {
  return inner_ == nullptr ? nullptr : inner_->GetPalette();
}

std::uint32_t GRasterRowSource::GetNarrowFactor() const { return 1; }

bool GRasterRowSource::UseNarrowRows() { return false; }

// This stage answers its own rect_ and never asks the source below.
GRect* GRectRowStage::GetRect(GRect& rect) const {
  rect = rect_;
  return &rect;
}
