// GRenderFontPool.
#include "winnt/GRenderFontPool.h"

GTTFontFile* GRenderFontPool::OpenFontFile(void* /*font_object*/) {
  return nullptr;
}
