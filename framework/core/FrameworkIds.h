// The class ids and attribute keys of the whole framework, in one place: every subsystem names them
// from here, never as bare numbers.
//
// Class ids (vel::classid) and attribute keys (vel::key) are separate namespaces of numbers: class
// id 101 is the graphic bundle, key 101 the language peripheral. Both are stored in object graphs
// and in the driver data file, so a value here never changes once written.
#pragma once

#include <cstdint>

#include "rw/RWDefs.h"

namespace vel::classid {

// Framework root and containers.
inline constexpr RWClassID kGBaseObject = 751;  // abstract, never registered
inline constexpr RWClassID kMPersistentComposite = 752;
inline constexpr RWClassID kGConfiguration = 759;
inline constexpr RWClassID kGCountedPtr = 773;
inline constexpr RWClassID kGPersistableLong = 777;
inline constexpr RWClassID kGPersistableULong = 778;
inline constexpr RWClassID kMPersistentAssociation = 771;
inline constexpr RWClassID kMAssociationList = 772;
inline constexpr RWClassID kMPersistentCompositeOnDisk = 781;
inline constexpr RWClassID kMPersistentCompositeOnDiskImp = 782;
inline constexpr RWClassID kGRecord = 783;
inline constexpr RWClassID kGRecordProxy = 784;
inline constexpr RWClassID kGRecordComposite = 785;

// Attributes.
inline constexpr RWClassID kGBinaryData = 4;
inline constexpr RWClassID kGAttribute = 753;  // abstract
inline constexpr RWClassID kGAttributeComposite = 757;
inline constexpr RWClassID kGState = 758;
inline constexpr RWClassID kGRangeAttribute = 762;
inline constexpr RWClassID kGValueAttribute = 763;
inline constexpr RWClassID kGEnumAttribute = 764;
inline constexpr RWClassID kGStringAttribute = 776;
inline constexpr RWClassID kGSelectionString = 1008;

// Locale, mappings and version information.
inline constexpr RWClassID kGLocaleInfo = 3;
inline constexpr RWClassID kGResourceMapping = 1004;
inline constexpr RWClassID kGResourceMappingList = 1005;
inline constexpr RWClassID kGPMDVersionInfo = 1051;

// Paper handling.
inline constexpr RWClassID kGCustomMediaSize = 775;
inline constexpr RWClassID kGTray = 1001;
inline constexpr RWClassID kGMedia = 1002;
inline constexpr RWClassID kGCapabilities = 1003;
inline constexpr RWClassID kGMediaPool = 1006;
inline constexpr RWClassID kGTrayPool = 1007;
inline constexpr RWClassID kGBin = 1009;
inline constexpr RWClassID kGPaperHandlingDevice = 1010;

// Peripherals.
inline constexpr RWClassID kGPeripheral = 760;  // abstract
inline constexpr RWClassID kGPrinter = 761;
inline constexpr RWClassID kGLanguagePeripheral = 765;
inline constexpr RWClassID kGKestrix = 767;
inline constexpr RWClassID kGPostScript = 768;
inline constexpr RWClassID kGPJL = 769;
inline constexpr RWClassID kGPeripheralComposite = 770;
inline constexpr RWClassID kGPeripheralProxy = 779;
inline constexpr RWClassID kGDynamicLibrary = 780;

// Page pipeline: graphics and clips.
inline constexpr RWClassID kGClipToRectangle = 501;
inline constexpr RWClassID kGClipToPath = 502;
inline constexpr RWClassID kGClipToPage = 503;
inline constexpr RWClassID kGClipToSingleRectangle = 504;
inline constexpr RWClassID kGGraphic = 602;  // abstract, never registered
inline constexpr RWClassID kGPathGraphic = 603;
inline constexpr RWClassID kGGraphicComposite = 607;
inline constexpr RWClassID kGShapeGraphic = 651;  // abstract, never registered
inline constexpr RWClassID kGPolyBezierGraphic = 653;
inline constexpr RWClassID kGEllipseGraphic = 655;
inline constexpr RWClassID kGPolyLineGraphic = 658;
inline constexpr RWClassID kGRectangleGraphic = 659;
inline constexpr RWClassID kGPolyBezierToGraphic = 662;
inline constexpr RWClassID kGPolyLineToGraphic = 663;
inline constexpr RWClassID kGTextGraphic = 801;
inline constexpr RWClassID kGTextStringGraphic = 804;
inline constexpr RWClassID kGClipAttribute = 756;  // abstract; the category of every clip

// Page pipeline: graphic state and commands.
inline constexpr RWClassID kGGraphicBundle = 101;
inline constexpr RWClassID kGTransformAttribute = 103;
inline constexpr RWClassID kGCommand = 601;
inline constexpr RWClassID kGCommandComposite = 605;
inline constexpr RWClassID kGCommandCompositeOnDisk = 606;
inline constexpr RWClassID kGPassThroughCommand = 608;
inline constexpr RWClassID kGDocumentCommand = 704;  // abstract, never registered
inline constexpr RWClassID kGDocumentStart = 705;
inline constexpr RWClassID kGDocumentEnd = 706;
inline constexpr RWClassID kGPageCommand = 708;  // abstract, never registered
inline constexpr RWClassID kGPageStart = 709;
inline constexpr RWClassID kGPageEnd = 710;
inline constexpr RWClassID kGNullCommand = 712;
inline constexpr RWClassID kGJobAbort = 713;
inline constexpr RWClassID kGErrorCommand = 714;
inline constexpr RWClassID kGNoCommand = 715;

// Page filters.
inline constexpr RWClassID kGNupFilter = 1101;
inline constexpr RWClassID kGWatermarkFilter = 1102;
inline constexpr RWClassID kGFitToSizeFilter = 1103;
inline constexpr RWClassID kGScalePageFilter = 1104;
inline constexpr RWClassID kGBookletFilter = 1105;

// Page pipeline: raster images.
inline constexpr RWClassID kGBitmap = 551;
inline constexpr RWClassID kGBitmapImp = 552;
inline constexpr RWClassID kGPaletteTable = 553;
// A hatch keeps an id of its own, apart from 554 (a pattern that output scales by the resolution).
inline constexpr RWClassID kGHatchPattern = 555;
// The kind a bitmap reports when output scales it by the resolution as a pattern.
inline constexpr RWClassID kResolutionScaledPattern = 554;
inline constexpr RWClassID kGRasterGraphic = 604;
inline constexpr RWClassID kGDitherMatrix = 774;

// Graphic-state attributes, colours and paints.
inline constexpr RWClassID kGColor = 51;  // abstract
inline constexpr RWClassID kGRGBColor = 53;
inline constexpr RWClassID kGFillMode = 102;
inline constexpr RWClassID kGPaint = 151;  // abstract
inline constexpr RWClassID kGColorPaint = 152;
inline constexpr RWClassID kGRasterPaint = 153;
inline constexpr RWClassID kGRasterPaintImp = 154;
inline constexpr RWClassID kGPen = 201;
inline constexpr RWClassID kGNoPen = 202;
inline constexpr RWClassID kGDashedPen = 203;
inline constexpr RWClassID kGBrush = 251;
inline constexpr RWClassID kGNoBrush = 252;
inline constexpr RWClassID kGCap = 301;
inline constexpr RWClassID kGJoint = 351;
inline constexpr RWClassID kGMiterJoint = 352;
inline constexpr RWClassID kGRasterOperation = 401;
inline constexpr RWClassID kGGraphicStateAttribute = 754;  // abstract

// Text values and printer-resident fonts.
inline constexpr RWClassID kGTextString = 802;
inline constexpr RWClassID kGTextEscapements = 803;
inline constexpr RWClassID kGDeviceFontDescription = 855;
inline constexpr RWClassID kGDeviceFontList = 856;
inline constexpr RWClassID kGDeviceFontListComposite = 873;

// Providers of status and output channels.
inline constexpr RWClassID kGStatusProvider = 952;
inline constexpr RWClassID kGSpoolerProvider = 953;
inline constexpr RWClassID kGPMLDescriptor = 956;
inline constexpr RWClassID kGOSBProvider = 957;

// TrueType fonts: the font file handle, its reader and the reader's caches.
inline constexpr RWClassID kGTTFontFile = 859;
inline constexpr RWClassID kGTTFontReader = 860;  // abstract, never registered
inline constexpr RWClassID kGGlyphCache = 869;
inline constexpr RWClassID kGGlyphCacheNode = 870;
inline constexpr RWClassID kGTTTableCache = 872;

// Fonts of the text commands: the font handle, its shared implementation and its metrics (all
// abstract: the render module registers the working classes).
inline constexpr RWClassID kGFont = 851;
inline constexpr RWClassID kGFontImp = 852;
inline constexpr RWClassID kGFontMetrics = 866;

// The render module's fonts: its TrueType file over engine memory, the bitmap and TrueType fonts
// with their implementations, the bitmap glyph manager and its cache nodes, and its metrics.
inline constexpr RWClassID kGTTFont = 853;
inline constexpr RWClassID kGTTFontImp = 854;
inline constexpr RWClassID kGBitmapFont = 857;
inline constexpr RWClassID kGBitmapFontImp = 858;
inline constexpr RWClassID kGTTFontFileNT = 862;
inline constexpr RWClassID kGBitmapFontManager = 863;  // abstract, never registered
inline constexpr RWClassID kGBitmapFontManagerNT40 = 865;
inline constexpr RWClassID kGFontMetricsNT40 = 868;
inline constexpr RWClassID kGBitmapGlyphCacheNode = 871;

}  // namespace vel::classid

namespace vel::key {

// Parts of the driver data file and of a device session.
inline constexpr std::uint32_t kTrayMappingList = 84;
inline constexpr std::uint32_t kMediaMappingList = 191;
inline constexpr std::uint32_t kHeadPeripheral = 353;  // the peripheral chain's head

// Peripherals and their states.
inline constexpr std::uint32_t kPrinterPeripheral = 76;    // the GPrinter inside the head
inline constexpr std::uint32_t kLanguagePeripheral = 101;  // child of the printer, and job state
inline constexpr std::uint32_t kPJLPeripheral = 106;       // child of the printer, and job state
inline constexpr std::uint32_t kPeripheralConfiguration = 198;
inline constexpr std::uint32_t kPeripheralState = 243;  // a peripheral's job and page states
inline constexpr std::uint32_t kGraphicsGroup = 244;    // bundle of a graphic command
inline constexpr std::uint32_t kDocumentGroup = 246;    // bundle of a document command
inline constexpr std::uint32_t kPageGroup = 256;        // bundle of a page command
inline constexpr std::uint32_t kLanguageName = 373;     // a language peripheral's name

// The kinds of attribute a graphic bundle holds, each under its own key.
inline constexpr std::uint32_t kBundleBrush = 154;
inline constexpr std::uint32_t kBundlePen = 160;
inline constexpr std::uint32_t kBundleCap = 166;
inline constexpr std::uint32_t kBundleJoint = 172;
inline constexpr std::uint32_t kBundleClip = 177;
inline constexpr std::uint32_t kBundleFillMode = 182;
inline constexpr std::uint32_t kBundleRasterOperation = 183;

// The printer configuration.
inline constexpr std::uint32_t kPaperHandlingDevices = 90;
inline constexpr std::uint32_t kMediaPool = 189;
inline constexpr std::uint32_t kMedia = 190;           // a media attribute
inline constexpr std::uint32_t kCopiesLimit = 199;     // range whose upper bound limits copies
inline constexpr std::uint32_t kScaleRange = 200;      // range of the scale 269 (percent)
inline constexpr std::uint32_t kDeviceMemory = 202;    // range set from detected value 307
inline constexpr std::uint32_t kDeviceDuplexPath = 204;  // device group: 1 a duplex path, from 308
inline constexpr std::uint32_t kSupportedModes = 206;  // groups of (315, 316) pairs
inline constexpr std::uint32_t kDeviceDiskCount = 226;  // device group: disks, from 239
inline constexpr std::uint32_t kDeviceGroup = 228;
// Device group: non-zero when the printer makes the copies and so collates them, from 310.
inline constexpr std::uint32_t kDeviceCollates = 231;
inline constexpr std::uint32_t kStatusAgentAvailable = 313;
// What the UI module reads of the configuration for the per-job hook and the status agent.
inline constexpr std::uint32_t kDeviceMemorySize = 201;    // megabytes, answered by the agent
inline constexpr std::uint32_t kReportedModel = 229;       // the model the agent reported
inline constexpr std::uint32_t kAcceptedModels = 230;      // string attributes
inline constexpr std::uint32_t kPaperDeviceRange = 232;    // n of "PHD%d-..."
inline constexpr std::uint32_t kOutputNameRange = 234;     // n of "prtOutputName%d"
inline constexpr std::uint32_t kMediaNames = 235;          // group, and the range of "MEDIA%d-NAME"
inline constexpr std::uint32_t kDiskRange = 236;           // n of "hrDiskStorageMedia%d"
inline constexpr std::uint32_t kJobHookParameter = 434;    // third field of the job hook's record
inline constexpr std::uint32_t kColourCapable = 339;       // non-zero: the printer prints colour
inline constexpr std::uint32_t kConfigurationText = 401;
inline constexpr std::uint32_t kDeviceFontLists = 414;  // the printer's device font composite
// The PostScript interpreter's language level (2 when absent) and version (the whole number that
// its `version` operator answers, 2013 for "2013.114"; 0 when absent). Type 42 fonts go to Level
// 3, and to Level 2 from version 2015 (the first to add glyphs to a defined Type 42 font).
inline constexpr std::uint32_t kPostScriptLevel = 0x40000070;
inline constexpr std::uint32_t kPostScriptVersion = 0x40000071;

// Device font lists, one per printer-resident font location.
inline constexpr std::uint32_t kROMAddOnFonts1 = 0x1a0;
inline constexpr std::uint32_t kROMAddOnFonts2 = 0x1a1;
inline constexpr std::uint32_t kFlashFonts1 = 0x1a2;
inline constexpr std::uint32_t kFlashFonts2 = 0x1a3;
inline constexpr std::uint32_t kDiskFonts1 = 0x1a4;
inline constexpr std::uint32_t kDiskFonts2 = 0x1a5;
inline constexpr std::uint32_t kDIMMFonts1 = 0x1a6;
inline constexpr std::uint32_t kDIMMFonts2 = 0x1a7;
inline constexpr std::uint32_t kDIMMFonts3 = 0x1ac;
inline constexpr std::uint32_t kDIMMFonts4 = 0x1ad;

// Job settings that the PJL envelope and the language back ends read (in the document group,
// 246, unless noted), and their configuration entries.
inline constexpr std::uint32_t kTrayToMediaSource = 85;  // configuration: tray -> XL media source
inline constexpr std::uint32_t kPaperToName = 192;  // configuration: paper id -> PJL / XL name
inline constexpr std::uint32_t kRawPJL = 240;
inline constexpr std::uint32_t kOutputBin = 248;
inline constexpr std::uint32_t kResolutionEnhancement = 250;
inline constexpr std::uint32_t kPageProtection = 251;
inline constexpr std::uint32_t kTonerSaving = 252;
inline constexpr std::uint32_t kDuplex = 253;
inline constexpr std::uint32_t kCollateFlag = 254;  // the PostScript back end's collate
inline constexpr std::uint32_t kScalePatterns = 277;
inline constexpr std::uint32_t kStapling = 278;
inline constexpr std::uint32_t kUserName = 282;
inline constexpr std::uint32_t kPrivateJobKey = 284;
inline constexpr std::uint32_t kJobRetention = 287;
inline constexpr std::uint32_t kDitherMatrices = 329;  // configuration: GDitherMatrix group
inline constexpr std::uint32_t kOutputBinFlag = 213;    // job state: output-bin flag

// The detected device configuration (what the status agent reports).
inline constexpr std::uint32_t kDetectedOption = 213;  // selected option of a device, 0..4
inline constexpr std::uint32_t kPrinterHardDisk = 239;  // 1 a hard disk is installed
inline constexpr std::uint32_t kDetectedTrayFlag = 275;
inline constexpr std::uint32_t kDetectedMemory = 307;
inline constexpr std::uint32_t kDuplexUnitInstalled = 308;
inline constexpr std::uint32_t kFontDimm = 317;  // a font DIMM is installed
inline constexpr std::uint32_t kDetectedConfiguration = 365;

// The job attribute group: document settings parts and their attributes.
inline constexpr std::uint32_t kCustomMediaSizes = 276;
inline constexpr std::uint32_t kDocumentBundleSettings = 362;
inline constexpr std::uint32_t kPageBundleSettings = 363;
inline constexpr std::uint32_t kJobOptions = 364;
inline constexpr std::uint32_t kFurtherSettings = 366;
inline constexpr std::uint32_t kDocumentCopies = 247;
inline constexpr std::uint32_t kPageStartGroup = 249;  // also holds resolution x and y
inline constexpr std::uint32_t kPageCopies = 257;
inline constexpr std::uint32_t kTraySelection = 258;
inline constexpr std::uint32_t kSelectedMedia = 259;
inline constexpr std::uint32_t kPaperId = 260;
inline constexpr std::uint32_t kFirstPageMediaType = 261;
inline constexpr std::uint32_t kLaterPagesMediaType = 262;
inline constexpr std::uint32_t kLaterPagesTraySelection = 263;
inline constexpr std::uint32_t kUseLaterPagesTray = 264;
inline constexpr std::uint32_t kOrientation = 265;
inline constexpr std::uint32_t kScalePercentage = 269;     // "% of normal size"
inline constexpr std::uint32_t kSecondMediaRequest = 270;  // "print document on": 1 = on
inline constexpr std::uint32_t kScaleToFit = 271;          // print document on: scale to fit
inline constexpr std::uint32_t kSecondMediaPaperId = 272;
inline constexpr std::uint32_t kSecondMedia = 273;  // the paper a document is printed on
inline constexpr std::uint32_t kThirdMediaRequest = 279;
inline constexpr std::uint32_t kThirdMediaPaperId = 280;
inline constexpr std::uint32_t kThirdMedia = 281;
inline constexpr std::uint32_t kRequestedCopies = 291;
inline constexpr std::uint32_t kCollate = 292;
// Three job options that the document start carries to the back ends.
inline constexpr std::uint32_t kTrueTypeAsBitmaps = 293;
inline constexpr std::uint32_t kGreyPictures = 296;       // 0 colour pictures; 1 or absent grey
inline constexpr std::uint32_t kImageCompression = 297;   // 0 none, 3 RLE
inline constexpr std::uint32_t kDeviceMakesCopies = 310;  // also detected, copied into 231
inline constexpr std::uint32_t kModeFirst = 315;          // also a detected device name
inline constexpr std::uint32_t kModeSecond = 316;         // also a detected device name
inline constexpr std::uint32_t kResolutionX = 322;
inline constexpr std::uint32_t kResolutionY = 323;
inline constexpr std::uint32_t kBitsPerPixel = 324;
inline constexpr std::uint32_t kMargins = 330;
inline constexpr std::uint32_t kLeftMargin = 331;
inline constexpr std::uint32_t kTopMargin = 332;
inline constexpr std::uint32_t kRightMargin = 333;
inline constexpr std::uint32_t kBottomMargin = 334;

// The document settings and the DEVMODE record (common/GDocumentSettings.h, GDriverObject.h).
inline constexpr std::uint32_t kDuplexRange = 203;          // configuration: range of 253
inline constexpr std::uint32_t kAllowedOrientations = 205;  // configuration: degree values
inline constexpr std::uint32_t kUIState = 283;              // page-local values of the UI session
inline constexpr std::uint32_t kColourMode = 294;           // 4 monochrome; 0 or 3 colour
inline constexpr std::uint32_t kDocumentPart = 359;         // configuration: default settings
inline constexpr std::uint32_t kDefaultSettings = 360;      // the copy of 359 a driver object makes
// The device sheet's two parts beside 365 (the detected configuration) and 366 (the further
// settings), which the system carries without reading them: the printer keeps them as they are
// stored and a document's record does not fill them in. The device's attribute group takes in
// the first beside 365 and 366; the second is only stored and loaded.
inline constexpr std::uint32_t kDeviceGroupPart = 367;
inline constexpr std::uint32_t kDeviceStoredPart = 368;
inline constexpr std::uint32_t kResourceModuleName = 402;  // configuration: the resource module

// The render module's device (winnt/GDeviceNT40.h).
inline constexpr std::uint32_t kTextCapabilities = 112;  // configuration: holds 126 and 127
inline constexpr std::uint32_t kVerticalTextCaps = 126;  // bit set: bit 3 vertical text
inline constexpr std::uint32_t kOtherTextCaps = 127;     // bit set: the other text capabilities
inline constexpr std::uint32_t kBandingGroup = 300;      // in kJobOptions
inline constexpr std::uint32_t kBandingOn = 301;         // in 300: banding when non-zero
inline constexpr std::uint32_t kBandStep = 302;          // in 300: the band step

// The n-up settings (a group in the document bundle).
inline constexpr std::uint32_t kNupGroup = 328;
inline constexpr std::uint32_t kPagesPerSheet = 266;
inline constexpr std::uint32_t kNupFrames = 267;
inline constexpr std::uint32_t kPageOrder = 268;

// The booklet settings of the document bundle: the mode (0 off, 2 binding on the right, any other
// value binding on the left; the key the document settings know as the third media request), the
// sheet media (a GMedia; the third media) and the sheet order (1 inner sheet first).
inline constexpr std::uint32_t kBookletMode = 279;
inline constexpr std::uint32_t kBookletSheetMedia = 281;
inline constexpr std::uint32_t kBookletSheetOrder = 288;

// A page kept on disk: its bundle record, and in its bundle the font file written beside it and
// the cookie of the render device whose downloaded-font table selects that file.
inline constexpr std::uint32_t kRecordedBundle = 406;
inline constexpr std::uint32_t kRecordedFontFile = 407;
inline constexpr std::uint32_t kRecordedDeviceCookie = 408;
inline constexpr std::uint32_t kNamedJobOptions = 378;
inline constexpr std::uint32_t kJobOptionsGroup = 379;
inline constexpr std::uint32_t kJobOptionsTakeNamed = 381;  // 0 = take a named entry
inline constexpr std::uint32_t kJobOptionsMode = 382;       // 2 = no job options
inline constexpr std::uint32_t kJobOptionsName = 383;
inline constexpr std::uint32_t kJobOptionsEntryName = 384;

// The watermark: the job options group (379) holds the chosen watermark, 382 says on which pages
// (0 every page, 1 the first page, anything else none) and 381 = 0 that a named watermark was
// taken; the rest describes it.
inline constexpr std::uint32_t kWatermarkGroup = kJobOptionsGroup;
inline constexpr std::uint32_t kWatermarkNamed = kJobOptionsTakeNamed;
inline constexpr std::uint32_t kWatermarkPages = kJobOptionsMode;
inline constexpr std::uint32_t kWatermarkText = 385;
inline constexpr std::uint32_t kWatermarkFontName = 386;
inline constexpr std::uint32_t kWatermarkCharSet = 387;  // the font's character set; 1 unknown
inline constexpr std::uint32_t kWatermarkStyle = 388;  // bit 0 bold, bits 1 to 3 style flags
inline constexpr std::uint32_t kWatermarkSize = 390;   // points
inline constexpr std::uint32_t kWatermarkSizeRange = 391;  // smallest and largest point size
inline constexpr std::uint32_t kWatermarkFontWidth = 392;
// The angle: 1 diagonal rising, 2 vertical, 3 diagonal falling, 4 custom (394), else horizontal.
inline constexpr std::uint32_t kWatermarkAngle = 393;
inline constexpr std::uint32_t kWatermarkCustomAngle = 394;  // degrees, signed
// Two further numbers a watermark carries to the device as they are, which the system does not
// read: the first is preset (to 0) in every record of the default list, the second is only passed
// on.
inline constexpr std::uint32_t kWatermarkPresetValue = 396;
inline constexpr std::uint32_t kWatermarkPassedValue = 397;
inline constexpr std::uint32_t kWatermarkRed = 398;
inline constexpr std::uint32_t kWatermarkGreen = 399;
inline constexpr std::uint32_t kWatermarkBlue = 400;

// The property sheets of the UI module: configuration attributes they read and the keys of their
// UI-state group (283).
inline constexpr std::uint32_t kOutputBinNames = 314;    // the output accessory's bin names
inline constexpr std::uint32_t kHelpFileName = 374;      // configuration: the help file's name
inline constexpr std::uint32_t kPageModules = 63;  // the page plug-in modules (string attributes)
inline constexpr std::uint32_t kStaplerInstalled = 311;
// The state and message-id pairs that the option-conflict rules leave for the Feature Tip buttons
// (the message id under the state key + 1).
inline constexpr std::uint32_t kDuplexTipState = 0x4000001C;
inline constexpr std::uint32_t kPagesPerSheetTipState = 0x4000001F;
inline constexpr std::uint32_t kScalePercentTipState = 0x40000022;
inline constexpr std::uint32_t kBookletTipState = 0x40000025;
inline constexpr std::uint32_t kFitToPaperTipState = 0x40000028;
inline constexpr std::uint32_t kStapleTipState = 0x4000002E;
inline constexpr std::uint32_t kPaperHandlingTipState = 0x40000031;
inline constexpr std::uint32_t kAutoConfigTipState = 0x40000034;
inline constexpr std::uint32_t kDestinationBinTipState = 0x40000037;
inline constexpr std::uint32_t kPaperSizeNoteTipState = 0x4000003A;
inline constexpr std::uint32_t kSystemSettingsTipState = 0x4000003D;
inline constexpr std::uint32_t kWatermarkListTipState = 0x4000004E;
inline constexpr std::uint32_t kUIStateSnapshot = 0x40000017;
// Enumerations of the configuration: lists of 16-bit ids in their stored order.
inline constexpr std::uint32_t kPaperSources = 81;               // the paper sources offered
inline constexpr std::uint32_t kOfferedOutputAccessories = 211;  // output accessory indices
inline constexpr std::uint32_t kOfferedOperationModes = 212;     // output operation modes
inline constexpr std::uint32_t kOfferedInputAccessories = 214;   // input accessory indices
inline constexpr std::uint32_t kQuicksetPool = 0x4000004C;  // key of the Quick Sets pool
inline constexpr std::uint32_t kQuickSetTemplate = 375;     // configuration: the captured keys
inline constexpr std::uint32_t kQuickSetName = 376;         // settings and sets: the set's name
inline constexpr std::uint32_t kQuickSetEditing = 377;      // 1 while differing or renaming
inline constexpr std::uint32_t kPredefinedQuickSets = 431;  // configuration: the predefined sets
inline constexpr std::uint32_t kQuickSetNameId = 432;       // in a predefined set: its name's id
inline constexpr std::uint32_t kQuickSetPaperName = 0x40000018;  // in a set: its custom paper
// Slots of the records that the pages of one sheet share: the first key holds a token while the
// record exists, the second stays 0.
inline constexpr std::uint32_t kQuickSetsRecordSlot = 0x4000005A;
inline constexpr std::uint32_t kQuickSetsRecordSlotHigh = 0x4000005B;
inline constexpr std::uint32_t kWatermarkRecordSlot = 0x4000005D;
inline constexpr std::uint32_t kWatermarkRecordSlotHigh = 0x4000005E;

// The paper-type, accessory and Configure-tab controls: settings they write and read.
inline constexpr std::uint32_t kOutputOperationMode = 213;     // 0 mailbox, 2 collator, 3, 4
inline constexpr std::uint32_t kFontDimmSlot = 237;            // configuration: 1 a slot exists
inline constexpr std::uint32_t kEnvelopeFeeder = kDetectedTrayFlag;  // 275
inline constexpr std::uint32_t kOptimizeForSpeed = 303;        // in the banding group 300
inline constexpr std::uint32_t kDriverWorkSpace = kDetectedMemory;  // 307, hundredths
inline constexpr std::uint32_t kInputAccessory = kModeFirst;   // 315
inline constexpr std::uint32_t kOutputAccessory = kModeSecond;  // 316
inline constexpr std::uint32_t kPaperTabPageSet = 0x40000043;  // UI state: 0 first or all pages
inline constexpr std::uint32_t kDestinationChanged = 0x4000004A;  // UI state: cleared on changes
inline constexpr std::uint32_t kPictureMarkFirst = 0x40000051;  // UI state: 0x40000051-58
inline constexpr std::uint32_t kPictureMarkLast = 0x40000058;

// What the option-conflict rules write besides, and the message ids of their Feature Tip pairs
// (each under its state key + 1), with the states that have no message.
inline constexpr std::uint32_t kOutBinProcess = kRawPJL;  // the PJL line sent with the job
inline constexpr std::uint32_t kBookletMakerInUse = kBookletSheetOrder;
inline constexpr std::uint32_t kDuplexTipMessage = kDuplexTipState + 1;
inline constexpr std::uint32_t kPagesPerSheetTipMessage = kPagesPerSheetTipState + 1;
inline constexpr std::uint32_t kScalePercentTipMessage = kScalePercentTipState + 1;
inline constexpr std::uint32_t kBookletTipMessage = kBookletTipState + 1;
inline constexpr std::uint32_t kFitToPaperTipMessage = kFitToPaperTipState + 1;
inline constexpr std::uint32_t kStapleTipMessage = kStapleTipState + 1;
inline constexpr std::uint32_t kPaperHandlingTipMessage = kPaperHandlingTipState + 1;
inline constexpr std::uint32_t kAutoConfigTipMessage = kAutoConfigTipState + 1;
inline constexpr std::uint32_t kDestinationBinTipMessage = kDestinationBinTipState + 1;
inline constexpr std::uint32_t kPaperSizeNoteTipMessage = kPaperSizeNoteTipState + 1;
inline constexpr std::uint32_t kSystemSettingsTipMessage = kSystemSettingsTipState + 1;
inline constexpr std::uint32_t kResolutionState = 0x40000040;
inline constexpr std::uint32_t kTrayMediaState = 0x40000042;
// The paper sources the installed accessories leave (a group of one value per source id); when
// present it replaces the configuration's list 81.
inline constexpr std::uint32_t kOfferedSources = 0x40000048;

}  // namespace vel::key
