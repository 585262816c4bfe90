// How a page's drawing calls reach the sink device: straight from the reader, then, when it must,
// from the page's display list.
//
// Recording a page into a display list costs as much again as drawing it (the list bounds every
// glyph), so a page first runs straight from the reader into the device, in the page's own space,
// each call moved to the device's space as a list's playback moves it (the call's transform, then
// the page's). That holds while the page draws only plain fills, strokes and text outside any
// clip, mask or group: the list plays each such call back as it came. At the first call of any
// other kind, or one that makes a region, the straight run stops and the page is recorded into a
// list after all; the list's playback passes over the calls already drawn and goes on from there,
// and its regions are drawn from the same list.
//
// No exception leaves a callback (MuPDF's frames around it are C): one that a callback lets out,
// out of memory mostly, becomes the page's note of what did not print, as other failures do.
#pragma once

#include "tools/velpdf/SinkDevice.h"

namespace vel::pdfin {

// Sets the device's calls for the straight run, from the page's space to the device's (the
// page's state has its transform).
void UseStraightCalls(SinkDevice* d);
// Sets the device's calls for the list's playback after the straight run was given up: the calls
// the straight run drew pass over.
void UseListCalls(SinkDevice* d);
// The page has ended: a region it ends in (or one a damaged page left open) prints, and so do the
// strokes waiting.
void FinishPage(SinkDevice* d);

}  // namespace vel::pdfin
