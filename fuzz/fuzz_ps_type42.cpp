// Font bytes from outside, printed as text through the PostScript back end of a Level 3 printer,
// so that a face that can go as a Type 42 font does and its glyphs are added as the texts need
// them (the input and the job as fuzz/FontTextFuzz.h lays them out). Every font string must be
// well-formed ASCII85; every sfnts string must stay within a PostScript string's limit; every
// outline sent must be a sound glyph; every code must name a glyph added before it; and every
// font selected must be defined before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GValueAttribute.h"
#include "framework/output/GPostScript.h"
#include "framework/output/PSType42Font.h"
#include "fuzz/FontTextFuzz.h"
#include "tests/support/PSCodedBodies.h"
#include "tools/veldata/DriverData.h"

namespace {

[[noreturn]] void Fail(const char* why, const std::string& near) {
  std::fprintf(stderr, "%s near: %.200s\n", why, near.c_str());
  std::abort();
}

// The bytes of the ASCII85 string that starts at text[at] == "<~"; sets `end` past its "~>".
std::vector<std::uint8_t> ReadASCII85(const std::string& text, std::size_t at, std::size_t* end) {
  const std::size_t close = text.find("~>", at + 2);
  if (close == std::string::npos) {
    Fail("ASCII85 string without its end", text.substr(at));
  }
  std::optional<std::vector<std::uint8_t>> bytes =
      vel::test::FromASCII85(text.substr(at + 2, close - at - 2));
  if (!bytes) {
    Fail("ASCII85 string with a stray or lone last character", text.substr(at));
  }
  *end = close + 2;
  return std::move(*bytes);
}

// The decimal number at text[at] (skipping blanks), or -1.
long NumberAt(const std::string& text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  long value = -1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
  }
  return value;
}

void Check(const std::string& job) {
  // sfnts strings.
  for (std::size_t at = job.find("/sfnts ["); at != std::string::npos;
       at = job.find("/sfnts [", at + 1)) {
    const std::size_t close = job.find("] def end definefont", at);
    if (close == std::string::npos) {
      Fail("sfnts without its end", job.substr(at));
    }
    for (std::size_t s = job.find("<~", at); s != std::string::npos && s < close;
         s = job.find("<~", s + 2)) {
      std::size_t end = 0;
      if (ReadASCII85(job, s, &end).size() > 65535) {
        Fail("an sfnts string over 65,535 bytes", job.substr(s));
      }
    }
  }
  // Glyphs added (with their font's glyph count from 'maxp' unknown here: 65,535) before codes
  // name them, and fonts defined before they are selected.
  std::set<std::string> defined;
  std::set<std::pair<std::string, long>> glyphs;
  const std::string add = " findfont dup /GlyphDirectory get ";
  const std::string code = " findfont /Encoding get ";
  std::size_t line_start = 0;
  while (line_start < job.size()) {
    std::size_t line_end = job.find("\r\n", line_start);
    if (line_end == std::string::npos) {
      line_end = job.size();
    }
    const std::string line = job.substr(line_start, line_end - line_start);
    const std::size_t name_end = line.find(' ');
    const std::string name = line.size() > 1 && line[0] == '/' && name_end != std::string::npos
                                 ? line.substr(1, name_end - 1)
                                 : std::string();
    if (line.find("dict dup begin /FontType 42 def") != std::string::npos ||
        line.find("findfont dup length dict copy dup /FID undef") != std::string::npos ||
        line.find("dict dup begin /FontType 3 def") != std::string::npos) {
      defined.insert(name);
    } else if (line.find(add) != std::string::npos) {
      const long glyph = NumberAt(line, line.find(add) + add.size());
      const std::size_t data = line_start + line.find(add) + add.size();
      const std::size_t s = job.find_first_of("<(", data);
      if (s != std::string::npos && job.compare(s, 2, "<~") == 0) {
        std::size_t end = 0;
        const std::vector<std::uint8_t> outline = ReadASCII85(job, s, &end);
        if (outline.size() > 65535 ||
            !vel::IsSoundGlyph(outline.data(), static_cast<std::uint32_t>(outline.size()),
                               65535)) {
          Fail("an unsound outline", line);
        }
        line_end = job.find("\r\n", end);
        if (line_end == std::string::npos) {
          line_end = job.size();
        }
      }
      glyphs.insert({name, glyph});
    } else if (line.find(code) != std::string::npos) {
      const std::size_t g = line.find("/g");
      const long glyph = g == std::string::npos ? -1 : NumberAt(line, g + 2);
      // Parts name their first part's outlines: "<n>TT<face>-<k>" shares "<n>TT<face>-0".
      const std::string base = name.substr(0, name.rfind('-')) + "-0";
      if (defined.count(name) == 0 || glyphs.count({base, glyph}) == 0) {
        Fail("a code of a glyph not added", line);
      }
    }
    const std::size_t mf = line.rfind(" MF");
    if (mf != std::string::npos && mf + 3 == line.size()) {
      const std::size_t slash = line.rfind('/', mf);
      const std::string selected = line.substr(slash + 1, mf - slash - 1);
      if (selected.find("TT") != std::string::npos && defined.count(selected) == 0) {
        Fail("a font selected before it was defined", line);
      }
    }
    line_start = line_end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const vel::test::JobOutput job = vel::fuzz::PrintFontTexts(
      data, size, vel::fuzz::VerticalFaces::kNo,
      [] {
        auto harness = std::make_unique<vel::test::JobHarness>(vel::data::BuildPostScript(nullptr));
        harness->Configuration().Add(new GValueAttribute(3, vel::key::kPostScriptLevel));
        return harness;
      },
      [](vel::test::JobHarness& harness, GFont& font, const GTextString& text,
         GTextEscapements& escapements) {
        (void)dynamic_cast<GPostScript&>(*harness.BackEnd())
            .WriteText(&font, &text, &escapements, GPoint{100, 200});
      });
  Check(job.Text());
  return 0;
}
