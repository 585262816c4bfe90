// GRenderFontPool: the render module's TrueType font pool, the process's instance while the module
// is enabled. Opening the file of an engine font answers none until the module reads engine
// fonts.
#pragma once

#include "framework/output/fonts/GTTFontPool.h"

class GRenderFontPool : public GTTFontPool {
 public:
  GTTFontFile* OpenFontFile(void* font_object) override;
};
