// A PPD in the form veldata writes, cut down to what the readers of a PPD and of a print request
// read, for the tests of both.
#pragma once

namespace vel::vocabulary::test {

// Holds a whole PPD as one raw string literal, so a reader can be fed it without a file. It has
// four Boolean installable options, of which only OptionDuplex lists its True and False choices.
// It also has a PageSize group whose sizes each have a matching PaperDimension, and choice groups
// that each open with their default. The CustomPageSize value's quotes span two lines, so the
// *Watermark line between them is text inside that string, not a Watermark choice. The OptionDisk
// and JobRetention QuickCopy constraint appears in both orders, and the cupsUIConstraints entry
// ties three choices together in one quoted value.
inline constexpr const char* kSamplePpd = R"(*PPD-Adobe: "4.3"
*velModel: "@pclxl"
*OpenUI *OptionDuplex/Duplex Unit: Boolean
*DefaultOptionDuplex: False
*OptionDuplex True/Installed: ""
*OptionDuplex False/Not Installed: ""
*CloseUI: *OptionDuplex
*OpenUI *OptionTray3/Tray 3: Boolean
*DefaultOptionTray3: True
*CloseUI: *OptionTray3
*OpenUI *OptionInputTower/Input Tower: Boolean
*DefaultOptionInputTower: False
*CloseUI: *OptionInputTower
*OpenUI *OptionDisk/Printer Hard Disk: Boolean
*DefaultOptionDisk: False
*CloseUI: *OptionDisk
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595.2 841.92]>>setpagedevice"
*PageSize Env9/Envelope #9: "<</PageSize[278.88 638.88]>>setpagedevice"
*PageSize Quarto/Quarto: "<</PageSize[612 780]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595.2 841.92"
*PaperDimension Env9/Envelope #9: "278.88 638.88"
*PaperDimension Quarto/Quarto: "612 780"
*CustomPageSize True: "pop pop pop
*Watermark None/not a choice line: inside a string"
*DefaultInputSlot: Auto
*InputSlot Auto/Auto Select: ""
*InputSlot Tray2/Tray 2: ""
*InputSlot Tray3/Tray 3: ""
*DefaultOutputBin: Top
*OutputBin Top/Top Bin (Face-Down): ""
*OutputBin Left/Left Bin (Face-Up): ""
*OutputBin Stapler/Stapler: ""
*DefaultMediaType: Auto
*MediaType Auto/Auto Select: ""
*MediaType Letterhead/Letterhead: ""
*DefaultDuplex: DuplexNoTumble
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*Duplex DuplexTumble/Short Edge: ""
*DefaultWatermark: None
*Watermark None/(none): ""
*Watermark Confidential/Confidential: ""
*DefaultBooklet: None
*Booklet None/Off: ""
*Booklet Left/Left Binding: ""
*DefaultJobRetention: Off
*JobRetention Off/Off: ""
*JobRetention QuickCopy/Quick Copy: ""
*JobRetention ProofAndHold/Proof and Hold: ""
*JobRetention Stored/Stored Job: ""
*JobRetention Private/Private Job: ""
*UIConstraints: *OptionDuplex False *Duplex DuplexTumble
*UIConstraints: *OptionDisk False *JobRetention QuickCopy
*UIConstraints: *JobRetention QuickCopy *OptionDisk False
*cupsUIConstraints needs1: "*OptionTray3 False *OptionInputTower False *InputSlot Tray3"
)";

}  // namespace vel::vocabulary::test
