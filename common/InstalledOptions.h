// InstalledOptions: what the printer's installed accessories allow of the document settings. The
// sheet's option rules decide with these tests while the user edits; the driver object applies
// the same decisions to a record merged at print time or converted by the spooler, so that a
// record written while an accessory was installed never asks for it once it is gone.
//
// The accessories are the settings' own device parts: duplex unit (308), stapler (311), hard disk
// (239), Envelope Feeder (275), input accessory (315) and output accessory (316).
#pragma once

#include <cstdint>

#include "rw/RWCString.h"

class GAttributeComposite;

namespace vel::installed {

// Paper sources (tray ids of 258 and 263).
inline constexpr std::uint16_t kEnvelopeFeederSource = 5;
inline constexpr std::uint16_t kLowerTraySource = 13;
inline constexpr std::uint16_t kAutomaticSource = 19;
// Output bins (248).
inline constexpr std::uint16_t kTopBin = 1;
inline constexpr std::uint16_t kBookletMakerBin = 4;
// Job retention (287): the kinds that keep the job on the printer's disk.
inline constexpr std::uint16_t kQuickCopy = 1;
inline constexpr std::uint16_t kStoredJob = 3;
// The output accessory whose bin 4 makes booklets and staples them.
inline constexpr char kBookletMaker[] = "KBM-20";

// True when the source needs an accessory that is not installed: the Envelope Feeder (source 5)
// without the feeder, the optional sources 13 and 20 to 26 beyond those the input accessory has
// (none without one; "X5101" has 13, "X5102" 13 and 20, the FEEDSPIRE towers 13 and 20 up to
// 21, 22, 24 or 25). An accessory of another name removes no optional source.
bool SourceRemoved(std::uint16_t source, const RWCString& input_accessory, bool envelope_feeder);

// True when the output accessory offers only the face-down and face-up bins (1 and 2): none
// installed, or the 2500-sheet output tray.
bool OnlyFaceBins(const RWCString& output_accessory);

// Corrects the document settings to what their device parts say is installed, as the sheet's
// rules do: two-sided printing and booklets off without the duplex unit; Staple off without the
// stapler; a paper source of a missing accessory (first and later pages) back to automatic
// selection; an accessory's bin without that accessory back to the top bin; job retention that
// needs the hard disk off without one; the booklet maker's bin and its process line only with the
// booklet maker. Keys the settings do not hold are left out. True when anything changed.
bool FitToInstalled(GAttributeComposite& settings);

}  // namespace vel::installed
