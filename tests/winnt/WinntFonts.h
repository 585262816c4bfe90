// Engine fonts for the render module's tests: a font object of the stand-in engine that lets go
// of itself as DrvDestroyFont and the engine would, and font files written for it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "framework/output/fonts/GTTFontPool.h"
#include "platform/engine/EngineFonts.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/GRenderFontPool.h"

namespace vel::test {

// A font object of the stand-in engine (null when the file cannot be read). The destructor runs
// the DrvDestroyFont path (registry, then consumer record) and deletes the object.
class EngineFont {
 public:
  explicit EngineFont(const vel::platform::engine::FontSpec& spec)
      : font_(vel::platform::engine::CreateFontObject(spec)) {}
  ~EngineFont() {
    if (font_ != nullptr) {
      vel::ReleaseEngineFont(font_);
      vel::platform::engine::DeleteFontObject(font_);
    }
  }
  EngineFont(const EngineFont&) = delete;
  EngineFont& operator=(const EngineFont&) = delete;

  FONTOBJ* Get() const { return font_; }
  // The consumer record, made on first use as the text path makes it.
  GFontConsumerRecord* Record() const { return vel::MakeConsumerRecord(font_); }

 private:
  FONTOBJ* font_;
};

// Writes the bytes to `path`; answers the path.
inline std::string WriteFontFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline vel::platform::engine::FontSpec FontAt(const std::string& path, double em_pixels = 50,
                                              std::uint32_t face = 0) {
  vel::platform::engine::FontSpec spec;
  spec.path = path;
  spec.face_index = face;
  spec.em_pixels = em_pixels;
  return spec;
}

// The module's runtime and services, and the render module's font pool as the process's pool.
class FontPoolTest : public WinntTest {
 protected:
  void SetUp() override {
    WinntTest::SetUp();
    StartModule();
    GTTFontPool::SetInstance(new GRenderFontPool);
  }
  void TearDown() override {
    GTTFontPool::DestroyInstance();
    WinntTest::TearDown();
  }
};

}  // namespace vel::test
