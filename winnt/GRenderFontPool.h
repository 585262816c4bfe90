// GRenderFontPool: the render module's TrueType font pool, the process's instance while the module
// is enabled. It keeps one GTTFontFileNT reader per GTTFontKey (family name, weight, italic flag
// and the size of the font's file), so that every engine font object of one face and file shares
// one reader and its glyph cache.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "framework/output/fonts/GTTFontPool.h"
#include "winnt/GTTFontKey.h"

class GRenderFontPool : public GTTFontPool {
 public:
  // A new handle on the pooled reader of the engine font object (a FONTOBJ whose consumer record
  // holds its file view), made and added on first use of its key; null without a font object or
  // when memory is short.
  GTTFontFile* OpenFontFile(void* font_object) override;

 private:
  // Key to font id. Taken before the pool's lock, never inside it.
  std::mutex mutex_;
  std::map<GTTFontKey, std::uint32_t> ids_;
};
